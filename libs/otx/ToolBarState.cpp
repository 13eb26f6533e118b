/*
 * Carries toolbar layout between the live frame, an SBarState, a token record and a profile entry.
 * Saving runs GetBarState, then WriteBarState; loading runs ReadBarState, then SetBarState, and
 * the record is checked to its last bar before a toolbar is touched. The object name is the key
 * that ties a saved place to a bar, and a property on user-made bars tells the next start which
 * ones to create again.
 */
#include "otx/ToolBarState.h"

#include "mfcx/widgets/WindowFacts.h"
#include "pmx/ProfilePrivate.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSet>
#include <QToolBar>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace otx
{
namespace
{
// Set by AddNewToolBar and saved as isNew; without it a user's bar would be skipped on loading, as
// one the frame lacks.
constexpr const char* kNewBarProperty = "otxNewBar";
const QString kBarStateEntry = u"Bar State"_s;

// Floating bars are found too, since they stay children of the frame.
QList<QToolBar*> FrameBars(const QMainWindow& frame)
{
    return frame.findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

void FloatToolBar(QMainWindow& frame, QToolBar& bar, QPoint screenPos)
{
    // Even a floating bar needs a place in the frame's layout: GetBarState leaves out bars that
    // have no area.
    if (frame.toolBarArea(&bar) == Qt::NoToolBarArea)
        frame.addToolBar(Qt::TopToolBarArea, &bar);
    bar.setOrientation(Qt::Horizontal);
    // A toolbar of the frame's layout that is its own tool window is a floating one to the layout.
    bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bar.adjustSize();
    bar.move(screenPos);
    // Changing the window flags hid the bar, so it must be shown again; a caller that wants it
    // hidden does that afterwards.
    bar.show();
}

QPoint NewToolBarPosition(const QMainWindow& frame)
{
    // Found by control id, not by name. With the bar's top-left at 100,200 on screen and a height
    // of 30, the result is 105,235.
    for (const QToolBar* bar : FrameBars(frame))
        if (mfcx::GetDlgCtrlID(bar) == AFX_IDW_TOOLBAR)
            return bar->mapToGlobal(QPoint(5, bar->height() + 5));
    return frame.mapToGlobal(QPoint(5, 5));
}

QToolBar* AddNewToolBar(QMainWindow& frame, const QString& name)
{
    auto* bar = new QToolBar(name, &frame);
    bar->setObjectName(name);
    bar->setProperty(kNewBarProperty, true);
    frame.addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

void WriteBarState(pmx::CProfileString& record, const SBarState& state)
{
    // ReadBarState takes the tokens in this same order, so the two change together. One user bar
    // floating at 10,10 gives 1, 1, Mine, 1, 4, 0, 1, 1, 10, 10.
    record << kBarStateFormat << int(state.bars.size());
    for (const SBarPlace& bar : state.bars)
        record << bar.name << bar.isNew << bar.area << bar.lineBreak << bar.visible << bar.floating
               << bar.position.x() << bar.position.y();
}

std::optional<SBarState> ReadBarState(pmx::CProfileString& record)
{
    // Stands for an absent number. Neither 0 nor -1 would do, as both are real screen coordinates.
    constexpr int kMissing = std::numeric_limits<int>::min();
    auto readBool = [&record](bool& value)
    {
        const int token = record.ReadInt(kMissing);
        value = token == 1;
        return token == 0 || token == 1;
    };
    // The default of 0 is no valid format, so an empty record stops here.
    if (record.ReadInt(0) != kBarStateFormat)
        return std::nullopt;
    // A count of 0 is valid and gives an empty state; 100 is the last one accepted.
    const int count = record.ReadInt(-1);
    if (count < 0 || count > kMaxBars)
        return std::nullopt;
    SBarState state;
    QSet<QString> seen;
    for (int i = 0; i < count; ++i)
    {
        SBarPlace bar;
        bar.name = record.ReadString({});
        if (bar.name.isEmpty() || seen.contains(bar.name))
            return std::nullopt;
        seen.insert(bar.name);
        if (!readBool(bar.isNew))
            return std::nullopt;
        bar.area = record.ReadInt(kMissing);
        // Exactly one area: 3, left and right together, is refused.
        if (bar.area != Qt::LeftToolBarArea && bar.area != Qt::RightToolBarArea &&
            bar.area != Qt::TopToolBarArea && bar.area != Qt::BottomToolBarArea)
            return std::nullopt;
        if (!readBool(bar.lineBreak) || !readBool(bar.visible) || !readBool(bar.floating))
            return std::nullopt;
        // Read for docked bars as well, because the writer puts out a position for them too, 0,0.
        const int x = record.ReadInt(kMissing);
        const int y = record.ReadInt(kMissing);
        if (x == kMissing || y == kMissing)
            return std::nullopt;
        bar.position = QPoint(x, y);
        state.bars << bar;
    }
    return state;
}

SBarState GetBarState(const QMainWindow& frame)
{
    struct SOrdered
    {
        int area;
        int line;
        int along;
        SBarPlace place;
    };
    std::vector<SOrdered> ordered;
    QSet<QString> names;
    for (const QToolBar* bar : FrameBars(frame))
    {
        const Qt::ToolBarArea area = frame.toolBarArea(bar);
        if (area == Qt::NoToolBarArea)
            continue;
        // A bar without a name of its own cannot be found again, and the reader refuses a record naming
        // it: left out, so the other bars' places still come back.
        if (bar->objectName().isEmpty() || names.contains(bar->objectName()))
            continue;
        names.insert(bar->objectName());
        SBarPlace place;
        place.name = bar->objectName();
        place.isNew = bar->property(kNewBarProperty).toBool();
        place.area = area;
        place.lineBreak = frame.toolBarBreak(const_cast<QToolBar*>(bar));
        // The bar's own flag, not isVisible, which would be false for all bars while the frame
        // itself is not shown.
        place.visible = !bar->isHidden();
        place.floating = bar->isFloating();
        if (place.floating)
            place.position = bar->pos();
        const bool rows = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
        const QPoint at = bar->pos();
        ordered.push_back({area, rows ? at.y() : at.x(), rows ? at.x() : at.y(), place});
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const SOrdered& a, const SOrdered& b)
                     { return std::tie(a.area, a.line, a.along) < std::tie(b.area, b.line, b.along); });
    SBarState state;
    for (const SOrdered& o : ordered)
        state.bars << o.place;
    return state;
}

void SetBarState(QMainWindow& frame, const SBarState& state)
{
    for (const SBarPlace& place : state.bars)
    {
        QToolBar* bar = frame.findChild<QToolBar*>(place.name, Qt::FindDirectChildrenOnly);
        if (bar == nullptr && place.isNew)
            bar = AddNewToolBar(frame, place.name);
        if (bar == nullptr)
            continue;
        const auto area = Qt::ToolBarArea(place.area);
        if (place.floating)
        {
            // Only the top-left point is tested, so a bar that starts on a screen and runs off it
            // keeps its place.
            const bool onScreen = QGuiApplication::screenAt(place.position) != nullptr;
            FloatToolBar(frame, *bar, onScreen ? place.position : NewToolBarPosition(frame));
        }
        else
        {
            if (bar->isFloating())
                bar->setWindowFlags(Qt::Widget);
            // Breaks and bars are both appended to the end of the area, so the saved order
            // rebuilds the lines; the break has to come before the bar that starts the line.
            if (place.lineBreak)
                frame.addToolBarBreak(area);
            frame.addToolBar(area, bar);
        }
        // Last, because floating a bar shows it and turning a floating one back into a child hides
        // it.
        bar->setHidden(!place.visible);
    }
}

void SaveBarState(const QMainWindow& frame, const QString& section)
{
    pmx::CProfilePrivate profile(section);
    profile.SetEntry(kBarStateEntry);
    WriteBarState(profile, GetBarState(frame));
}

bool LoadBarState(QMainWindow& frame, const QString& section)
{
    pmx::CProfilePrivate profile(section);
    profile.SetEntry(kBarStateEntry);
    const auto state = ReadBarState(profile);
    if (state)
        SetBarState(frame, *state);
    return state.has_value();
}
} // namespace otx
