/*
 * Records where a frame's dock widgets are and puts them back. GetDockState collects and sorts the
 * panels, WriteDockState turns them into a flat run of tokens, ReadDockState checks and rebuilds
 * that run, and SetDockState docks, floats, sizes and hides panels in the stored order. Writer and
 * reader share one token order and have to change together, and the order of the list is what
 * rebuilds the order within an area.
 */
#include "dockbase/DockState.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace dockbase
{
namespace
{
bool IsDockArea(int area)
{
    // Exactly one area has to match: 0 (no area) and combinations such as 3 (left and right) are
    // refused.
    return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea || area == Qt::TopDockWidgetArea ||
           area == Qt::BottomDockWidgetArea;
}

bool IsOnAScreen(const QRect& rect)
{
    // Partial overlap with one screen is enough.
    const auto screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&rect](const QScreen* screen) { return screen->geometry().intersects(rect); });
}
} // namespace

void WriteDockState(pmx::CProfileString& record, const SDockState& state)
{
    // Two leading tokens, then eight per panel, so a single panel gives ten. The flags go out as
    // tokens that the reader takes back only as 0 or 1.
    record << kDockStateFormat << int(state.panels.size());
    for (const SPanelPlace& panel : state.panels)
        record << panel.name << panel.area << panel.floating << panel.visible << panel.rect.x() << panel.rect.y()
               << panel.rect.width() << panel.rect.height();
}

std::optional<SDockState> ReadDockState(pmx::CProfileString& record)
{
    // Lies outside every accepted range, so a missing token can't pass for a stored value.
    constexpr int kMissing = std::numeric_limits<int>::min();
    auto readBool = [&record](bool& value)
    {
        const int token = record.ReadInt(kMissing);
        value = token == 1;
        return token == 0 || token == 1;
    };
    auto readInt = [&record](int& value, int low, int high)
    {
        value = record.ReadInt(kMissing);
        return value != kMissing && value >= low && value <= high;
    };
    // The default 0 differs from the format number 1, so an empty record stops here.
    if (record.ReadInt(0) != kDockStateFormat)
        return std::nullopt;
    // Checked before the loop, which bounds the work at 100 panels; a count of 0 is a valid, empty
    // state.
    int count = 0;
    if (!readInt(count, 0, kMaxDockPanels))
        return std::nullopt;
    SDockState state;
    QSet<QString> seen;
    for (int i = 0; i < count; ++i)
    {
        SPanelPlace panel;
        panel.name = record.ReadString({});
        if (panel.name.isEmpty() || seen.contains(panel.name))
            return std::nullopt;
        seen.insert(panel.name);
        panel.area = record.ReadInt(kMissing);
        if (!IsDockArea(panel.area) || !readBool(panel.floating) || !readBool(panel.visible))
            return std::nullopt;
        // Zero width or height is accepted; SetDockState then leaves the size to the frame.
        int x = 0, y = 0, width = 0, height = 0;
        if (!readInt(x, -kMaxDockCoordinate, kMaxDockCoordinate) ||
            !readInt(y, -kMaxDockCoordinate, kMaxDockCoordinate) || !readInt(width, 0, kMaxDockExtent) ||
            !readInt(height, 0, kMaxDockExtent))
            return std::nullopt;
        panel.rect = QRect(x, y, width, height);
        state.panels << panel;
    }
    return state;
}

SDockState GetDockState(const QMainWindow& frame)
{
    struct SOrdered
    {
        bool floating;
        int area;
        int line;
        int along;
        SPanelPlace place;
    };
    std::vector<SOrdered> ordered;
    QSet<QString> names;
    for (QDockWidget* panel : frame.findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
    {
        // The reader refuses a record naming a panel twice or not at all.
        if (panel->objectName().isEmpty() || names.contains(panel->objectName()))
            continue;
        names.insert(panel->objectName());
        SPanelPlace place;
        place.name = panel->objectName();
        const Qt::DockWidgetArea area = frame.dockWidgetArea(panel);
        // A panel in none of the four areas is recorded as left, since the reader refuses anything
        // else.
        place.area = IsDockArea(area) ? area : Qt::LeftDockWidgetArea;
        place.floating = panel->isFloating();
        // Asks whether the panel itself was hidden, so one in a frame not yet shown still counts
        // as visible.
        place.visible = !panel->isHidden();
        // Kept within what the reader takes back.
        const QRect r = panel->geometry();
        place.rect = QRect(std::clamp(r.x(), -kMaxDockCoordinate, kMaxDockCoordinate),
                           std::clamp(r.y(), -kMaxDockCoordinate, kMaxDockCoordinate),
                           std::clamp(r.width(), 0, kMaxDockExtent), std::clamp(r.height(), 0, kMaxDockExtent));
        const bool rows = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
        ordered.push_back({place.floating, place.area, rows ? r.y() : r.x(), rows ? r.x() : r.y(), place});
    }
    // Docked panels first, area by area in layout order; floating ones dock back behind them.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SOrdered& a, const SOrdered& b) {
                         // false sorts before true, which puts the docked panels first.
                         return std::tie(a.floating, a.area, a.line, a.along) <
                                std::tie(b.floating, b.area, b.line, b.along);
                     });
    SDockState state;
    for (const SOrdered& o : ordered)
        state.panels << o.place;
    return state;
}

void SetDockState(QMainWindow& frame, const SDockState& state)
{
    // Sizes wait until every panel is placed, because each further docking shifts the layout.
    std::map<int, QList<std::pair<QDockWidget*, QSize>>> docked;
    for (const SPanelPlace& place : state.panels)
    {
        auto* panel = frame.findChild<QDockWidget*>(place.name, Qt::FindDirectChildrenOnly);
        if (panel == nullptr)
            continue;
        const auto area = Qt::DockWidgetArea(place.area);
        // A forbidden area skips a docked panel altogether, while a floating one still floats,
        // without docking first.
        const bool allowed = panel->isAreaAllowed(area);
        if (!allowed && !place.floating)
            continue;
        if (allowed)
        {
            if (panel->isFloating())
                panel->setFloating(false);
            // Done for a floating panel too, so that the frame knows the area it docks back to.
            frame.addDockWidget(area, panel);
        }
        if (place.floating)
        {
            panel->setFloating(true);
            if (!place.rect.isEmpty() && IsOnAScreen(place.rect))
                panel->setGeometry(place.rect);
        }
        else if (place.visible && !place.rect.isEmpty())
            docked[place.area].append({panel, place.rect.size()});
        // Comes after docking and floating, so the recorded visibility has the last word.
        panel->setHidden(!place.visible);
    }
    for (const auto& [area, panels] : docked)
    {
        QList<QDockWidget*> widgets;
        QList<int> widths, heights;
        for (const auto& [panel, size] : panels)
        {
            widgets << panel;
            widths << size.width();
            heights << size.height();
        }
        // resizeDocks works in one direction per call, so widths and heights go separately; the
        // three lists match by index.
        frame.resizeDocks(widgets, widths, Qt::Horizontal);
        frame.resizeDocks(widgets, heights, Qt::Vertical);
    }
}
} // namespace dockbase
