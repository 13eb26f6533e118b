#include "doc/DocBase.h"

#include "doc/Feature_Point.h"
#include "doc/Selection.h"

#include "geo/RhumbLine.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"

#include <QMetaObject>
#include <QWidget>

#include <optional>

namespace tide
{
namespace
{
void MakeOnlySelected(hv::CFeature_Point* station)
{
    CSelection& selection = CSelection::GetGlobal();
    selection.DeselectAllExcept(station);
    selection.SelectObject(station, true);
}

CDocBase::ViewKindTest& TreeViewTest()
{
    static CDocBase::ViewKindTest test;
    return test;
}

CDocBase::ViewKindTest& ListViewTest()
{
    static CDocBase::ViewKindTest test;
    return test;
}
} // namespace

void CDocBase::SetViewKinds(ViewKindTest isTreeView, ViewKindTest isListView)
{
    TreeViewTest() = std::move(isTreeView);
    ListViewTest() = std::move(isListView);
}

void CDocBase::SetRememberedView(mfcx::CView*& remembered, mfcx::CView* view, bool tree)
{
    if (view)
    {
        remembered = view;
        return;
    }
    if (!remembered)
        return;
    const ViewKindTest& isKind = tree ? TreeViewTest() : ListViewTest();
    mfcx::CView* going = remembered;
    remembered = nullptr;
    if (!isKind)
        return;
    std::vector<mfcx::CView*> candidates = GetViews();
    for (mfcx::CView* floating : GetFloatingViews())
        candidates.push_back(floating);
    for (mfcx::CView* candidate : candidates)
        if (candidate != going && isKind(candidate))
        {
            remembered = candidate;
            return;
        }
}

CDocBase::CDocBase()
{
    OnCommand(kCloseAllCommand, [this](int) { CloseAllPropertySheets(); });
    OnUpdateCommandUI(kCloseAllCommand, [this](mfcx::CCmdUI& ui) { OnUpdateCloseAll(ui); });
}

void CDocBase::SendHint(int hint, arch::CObject* object)
{
    UpdateAllViewsAndPanels(nullptr, hint, object ? std::any(object) : std::any());
}

void CDocBase::ShowPropertyWindow(hv::CFeature_Point* station, bool open, QWidget* owner, bool showNotice)
{
    if (!station)
        return;
    if (open)
        station->ShowPropertySheet(owner, showNotice);
    else
        station->ClosePropertySheet();
}

void CDocBase::SelectAndScrollChart(hv::CFeature_Point* station)
{
    if (!station)
        return;
    MakeOnlySelected(station);
    QWidget* main = mfcx::CDlgMonitor::GetMainWindow();
    if (!main)
        return;
    for (QObject* child : main->children())
        if (auto* commands = dynamic_cast<mfcx::CCommandManager*>(child))
        {
            // Queued, as a posted command: the chart scrolls once the caller's work is done.
            QMetaObject::invokeMethod(
                commands, [commands] { commands->Execute(kScrollChartCommand); }, Qt::QueuedConnection);
            return;
        }
}

void CDocBase::SelectFeature(hv::CFeature_Point* station)
{
    if (!station)
        return;
    SendHint(kHintShowStation, station);
    MakeOnlySelected(station);
}

void CDocBase::SetFeatureSelected(hv::CFeature_Point* station, bool select)
{
    if (!station || station->IsSelected() == select)
        return;
    const auto tell = [&]
    {
        if (station->IsIncluded())
            SendHint(station->IsSelected() ? kHintStationSelected : kHintStationNotSelected, station);
    };
    tell();
    station->SetSelected(select);
    tell();
}

void CDocBase::ShowRect(const geo::SCylRect& rect)
{
    CViewUpdateHint_CObject<geo::SCylRect> hint(rect);
    SendHint(kHintShowRect, &hint);
}

void CDocBase::CentreOnPoint(const pvc::CGeoPoint& point)
{
    CViewUpdateHint_CObject<pvc::CGeoPoint> hint(point);
    SendHint(kHintCentreOnPoint, &hint);
}

void CDocBase::ScrollList(const geo::SCylRect& rect)
{
    if (rect.IsEmpty())
        return;
    const pvc::CGeoPoint centre = rect.GetCentreGeoPoint();
    hv::CFeature_Point* nearest = nullptr;
    std::optional<pvc::CDistance> shortest;
    ForEachStation(&rect,
                   [&](hv::CFeature_Point& station)
                   {
                       const pvc::CGeoPoint position = station.GetPosition();
                       if (!rect.Contains(position))
                           return true;
                       const pvc::CDistance length = geo::CGeoLine_Rhumb(centre, position).GetLength();
                       if (!shortest || length < *shortest)
                       {
                           nearest = &station;
                           shortest = length;
                       }
                       return true;
                   });
    if (!nearest)
        return;
    SendHint(kHintShowStation, nearest);
    MakeOnlySelected(nearest);
}

void CDocBase::CloseAllPropertySheets()
{
    ForEachStation(nullptr,
                   [](hv::CFeature_Point& station)
                   {
                       station.ClosePropertySheet();
                       return true;
                   });
}

void CDocBase::OnUpdateCloseAll(mfcx::CCmdUI& ui)
{
    bool open = false;
    ForEachStation(nullptr,
                   [&](hv::CFeature_Point& station)
                   {
                       open = station.GetPropertySheetWindow() != nullptr;
                       return !open;
                   });
    ui.Enable(open);
}

void CDocBase::ShowPropertyWindowByName(const QString& name)
{
    ForEachStation(nullptr,
                   [&](hv::CFeature_Point& station)
                   {
                       if (station.GetStationName().compare(name, Qt::CaseInsensitive) != 0)
                           return true;
                       station.ShowPropertySheet(mfcx::CDlgMonitor::GetMainWindow(), true);
                       return false;
                   });
}
} // namespace tide
