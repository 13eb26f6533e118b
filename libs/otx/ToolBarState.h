#pragma once
// Where the frame's toolbars are: floating a toolbar, the toolbars the user made, and the saved layout
// of every bar. The saved layout is outside text: a record that does not read, or that the frame's
// layout refuses, leaves the bars as they were (the default bars at start-up).

#include "pmx/ProfileString.h"

#include <QList>
#include <QPoint>
#include <QString>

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

// One toolbar's place. Bars are kept in layout order: area by area, line by line, along each line.
struct SBarPlace
{
    QString name;
    // Made by the user: made again by name before it is placed.
    bool isNew = false;
    // Qt::ToolBarArea: 1 left, 2 right, 4 top, 8 bottom.
    int area = Qt::TopToolBarArea;
    // Starts a new line of its area.
    bool lineBreak = false;
    bool visible = true;
    bool floating = false;
    // Top-left of a floating bar, in screen coordinates.
    QPoint position;
    friend bool operator==(const SBarPlace&, const SBarPlace&) = default;
};

struct SBarState
{
    QList<SBarPlace> bars;
    friend bool operator==(const SBarState&, const SBarState&) = default;
};

inline constexpr int kBarStateFormat = 1;
inline constexpr int kMaxBars = 100;

void WriteBarState(pmx::CProfileString& record, const SBarState& state);
// None for a record of another format, a bad count, an empty or repeated name, an unknown area or a
// missing token.
std::optional<SBarState> ReadBarState(pmx::CProfileString& record);

// Bars without a name, or whose name an earlier bar has, are left out.
SBarState GetBarState(const QMainWindow& frame);
// Makes the missing user toolbars and places the bars it names; bars it does not name, and named ones
// the frame lacks, are left alone. A floating bar whose place is on no screen floats where a new one
// would.
void SetBarState(QMainWindow& frame, const SBarState& state);

// The entry "Bar State" of a profile section.
void SaveBarState(const QMainWindow& frame, const QString& section);
// False when there is no usable saved layout: the frame keeps its default bars.
bool LoadBarState(QMainWindow& frame, const QString& section);
} // namespace otx
