#pragma once
// Where the main frame's docking panels are: per panel (by object name) its dock area, whether it floats,
// whether it shows, and its rectangle (on the screen while floating, in the frame while docked). The
// frame keeps it in a settings record of our own; the record is outside text, read with full checks, and
// one that does not read leaves every panel where it was made.

#include "pmx/ProfileString.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QMainWindow;

namespace dockbase
{
// One panel's place. Panels are kept area by area, in their order along the area.
struct SPanelPlace
{
    QString name;
    // Qt::DockWidgetArea: 1 left, 2 right, 4 top, 8 bottom; a floating panel docks back there.
    int area = Qt::LeftDockWidgetArea;
    bool floating = false;
    bool visible = true;
    QRect rect;
    friend bool operator==(const SPanelPlace&, const SPanelPlace&) = default;
};

struct SDockState
{
    QList<SPanelPlace> panels;
    friend bool operator==(const SDockState&, const SDockState&) = default;
};

inline constexpr int kDockStateFormat = 1;
inline constexpr int kMaxDockPanels = 100;
// Bounds of a stored coordinate and of a stored width or height.
inline constexpr int kMaxDockCoordinate = 1000000;
inline constexpr int kMaxDockExtent = 16384;

void WriteDockState(pmx::CProfileString& record, const SDockState& state);
// None for a record of another format, a bad count, an empty or repeated name, an unknown area, a flag
// that is not 0 or 1, a coordinate or extent out of bounds, or a missing token.
std::optional<SDockState> ReadDockState(pmx::CProfileString& record);

// The frame's dock widgets that have a name of their own.
SDockState GetDockState(const QMainWindow& frame);
// Places the dock widgets it names; others, and names the frame lacks, are left alone, and no dock widget
// goes to an area it may not dock at. A floating panel whose rectangle is on no screen floats where the
// frame puts it.
void SetDockState(QMainWindow& frame, const SDockState& state);
} // namespace dockbase
