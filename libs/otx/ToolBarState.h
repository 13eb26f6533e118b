#pragma once
// Where the frame's toolbars are: floating a toolbar, the toolbars the user made, and the saved layout
// of every bar. The saved layout is outside text: a record that does not read, or that the frame's
// layout refuses, leaves the bars as they were (the default bars at start-up).

#include "pmx/ProfileString.h"

#include <QByteArray>
#include <QPoint>
#include <QStringList>

#include <optional>

class QMainWindow;
class QToolBar;

namespace otx
{
// The control id of the frame's standard toolbar.
inline constexpr int AFX_IDW_TOOLBAR = 0xE800;

// Floats a toolbar of the frame, horizontally, with its top-left at a screen point.
void FloatToolBar(QMainWindow& frame, QToolBar& bar, QPoint screenPos);
// Where a new toolbar floats: 5 pixels right of and below the standard toolbar's bottom-left, or 5,5 in
// the frame when it has none (screen coordinates).
QPoint NewToolBarPosition(const QMainWindow& frame);
// A toolbar of the user's, named and kept in the saved layout; docked at the top until placed.
QToolBar* AddNewToolBar(QMainWindow& frame, const QString& name);

struct SBarState
{
    // The toolbars the user made, which must exist before the layout can place them.
    QStringList newBars;
    // The frame's own layout of its bars.
    QByteArray layout;
    friend bool operator==(const SBarState&, const SBarState&) = default;
};

inline constexpr int kBarStateFormat = 1;
inline constexpr int kMaxNewBars = 100;

void WriteBarState(pmx::CProfileString& record, const SBarState& state);
// None for a record of another format, a bad count, an empty or repeated name, or a layout that is not
// base64 text.
std::optional<SBarState> ReadBarState(pmx::CProfileString& record);

SBarState GetBarState(const QMainWindow& frame);
// Makes the missing user toolbars and lays out the bars; false (and the bars as they were, without any
// toolbar made here) when the layout does not fit the frame.
bool SetBarState(QMainWindow& frame, const SBarState& state);

// The entry "Bar State" of a profile section.
void SaveBarState(const QMainWindow& frame, const QString& section);
// False when there is no usable saved layout: the frame keeps its default bars.
bool LoadBarState(QMainWindow& frame, const QString& section);
} // namespace otx
