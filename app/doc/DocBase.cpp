/*
 * Gives a station document its chart background, its hints to the views, and the actions on
 * selection and property sheets. OpenChartData opens the world shoreline and then builds the
 * presentation library, which is stored once its station entries are defined. Trouble with the
 * shoreline is reported and the chart goes on without the part that failed. Actions on stations
 * walk them through ForEachStation, whose visitor returns true to go on and false to stop, and
 * reach the views through SendHint. The view tests, library hook and watcher are shared by all
 * documents.
 */
#include "doc/DocBase.h"

#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "doc/StationDrawingList.h"
#include "doc/StationSymbology.h"
#include "doc/Selection.h"

#include "env/Boundary.h"
#include "file/FileName.h"
#include "file/FolderName.h"
#include "geo/RhumbLine.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "s57/PresentationLibrary.h"
#include "s57/Senc.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace tide
{
namespace
{
// "<Help placeholder> World chart failed to load"
constexpr int kWorldFailedIcon = 253;
constexpr int kWorldFailedHelp = 4692;

const QString kWorldAdvice = u"Reinstall the program's world shoreline (or rebuild it), or check that the "
                             u"machine-wide setting \"WVS Path\" names the folder that holds it."_s;

// A damaged tile or directory of the world store would otherwise only leave open sea where land is:
// the first one of a run is reported, once the window's work allows, and the rest of the store is drawn.
void ReportWorldFileFailure(const std::shared_ptr<std::atomic<bool>>& told, const QString& path,
                            const QString& reason)
{
    // The exchange sets the flag and returns its old value in one step, so if several threads fail
    // at once just one of them gets past this line.
    if (told->exchange(true))
        return;
    env::SProblem problem;
    problem.description = u"The world shoreline file %1 is damaged or cannot be read"_s.arg(path);
    problem.details = reason + u"\n\nThe chart shows the rest of the shoreline. "_s + kWorldAdvice;
    problem.text = problem.description + u" - "_s + problem.details;
    problem.iconId = kWorldFailedIcon;
    problem.helpId = kWorldFailedHelp;
    // The problem is captured by copy because this function has returned by the time the queued
    // call runs. Without an application object there is no event loop to run it, and nothing is
    // reported.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [problem] { env::Report(problem); }, Qt::QueuedConnection);
}

// The station must not be null; the three callers check that beforehand.
void MakeOnlySelected(hv::CFeature_Point* station)
{
    CSelection& selection = CSelection::GetGlobal();
    selection.DeselectAllExcept(station);
    selection.SelectObject(station, true);
}

// Empty until SetViewKinds is called. Until then SetRememberedView can forget a view but finds no
// replacement for it.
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
    // A view passed in is simply remembered. Null means that the remembered view is going away,
    // and the rest looks for another of the same kind to take its place.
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
    // The floating views are added after the document's own, so one of those is preferred when
    // both lists hold a match.
    std::vector<mfcx::CView*> candidates = GetViews();
    for (mfcx::CView* floating : GetFloatingViews())
        candidates.push_back(floating);
    // The view that is going may still be in the lists at this point, so it has to be skipped or
    // it would be remembered again.
    for (mfcx::CView* candidate : candidates)
        if (candidate != going && isKind(candidate))
        {
            remembered = candidate;
            return;
        }
}

CDocBase::CDocBase() : m_senc(std::make_unique<s57::CSenc>())
{
    // The flag is made once for this store, so its first failure is the one reported. It sits
    // behind a shared_ptr because an atomic cannot be copied, while a stored callback may be.
    m_senc->SetFailureListener([told = std::make_shared<std::atomic<bool>>(false)](
                                   const QString& path, const QString&, const QString& reason)
                               { ReportWorldFileFailure(told, path, reason); });
    OnCommand(kCloseAllCommand, [this](int) { CloseAllPropertySheets(); });
    OnUpdateCommandUI(kCloseAllCommand, [this](mfcx::CCmdUI& ui) { OnUpdateCloseAll(ui); });
}

CDocBase::~CDocBase() = default;

void CDocBase::OnPublished(CNotices&)
{
    CloseAllPropertySheets();
}

bool CDocBase::OpenChartData(pmx::CProgressMonitor& monitor)
{
    bool loadWorld = true;
    bool loadLibrary = true;
    {
        pmx::CProfilePrivateDebug debug;
        loadWorld = debug.GetBool(u"Load S57 World"_s, true, true);
        loadLibrary = debug.GetBool(u"Load S57 prslib"_s, true, true);
    }
    if (loadLibrary)
        monitor.AddTasks(5);
    if (loadWorld)
        OpenWorld();
    if (loadLibrary)
    {
        auto library = std::make_shared<s57::CPresentationLibrary>(0, &monitor, 0, file::CFileName());
        // Runs one definition step and then tells the watcher, if one is set, the name of the step
        // just finished, so the watcher sees the library grow layer by layer.
        const auto define = [&](const char* name, const auto& definition)
        {
            definition();
            if (StationLayerWatcherSlot())
                StationLayerWatcherSlot()(name, *library);
        };
        // The colours, procedures and symbols first; the land entry needs the station attribute in the
        // catalogue; the station entries replace plain ones, so they come last.
        define("DefineStationColours", [&] { hv::CDrawingList::DefineStationColours(*library); });
        define("RegisterStationAttribute", [] { hv::RegisterStationAttribute(); });
        define("DefineStationSymbology", [&] { hv::CDrawingList::DefineStationSymbology(*library); });
        define("RegisterAreaSymbology", [&] { hv::RegisterAreaSymbology(*library); });
        define("RegisterStationSymbology", [&] { hv::RegisterStationSymbology(*library); });
        // Stored after the last step, so m_library does not point to a half-defined library. If a
        // step throws, the previous one stays in place.
        m_library = std::move(library);
        if (LibraryHookSlot())
            LibraryHookSlot()(m_library);
    }
    // True whatever was loaded: a setting that is off is no failure, and OpenWorld has already
    // reported its own.
    return true;
}

CDocBase::LibraryHook& CDocBase::LibraryHookSlot()
{
    static LibraryHook hook;
    return hook;
}

void CDocBase::SetLibraryHook(LibraryHook hook)
{
    LibraryHookSlot() = std::move(hook);
}

CDocBase::StationLayerWatcher& CDocBase::StationLayerWatcherSlot()
{
    static StationLayerWatcher watcher;
    return watcher;
}

void CDocBase::SetStationLayerWatcher(StationLayerWatcher watcher)
{
    StationLayerWatcherSlot() = std::move(watcher);
}

void CDocBase::OpenWorld()
{
    const QString path =
        pmx::CProfileLocalMachine(u"Directories"_s).GetString(u"WVS Path"_s, QString(), true);
    // No folder set means a chart without shoreline, which is accepted without a message.
    if (path.isEmpty())
        return;
    try
    {
        env::ConvertExceptions(__FILE__, __LINE__,
                               [&]
                               {
                                   const env::CContextScope scope(u"Opening World Vector Shoreline", path,
                                                                  __FILE__, __LINE__);
                                   m_senc->Open(file::CFolderName(path), true);
                               });
    }
    catch (const env::CExceptionBase& e)
    {
        // Start-up goes on without the background. The store's own words ("Not a valid SENC") follow
        // what the user can do.
        env::SProblem problem = env::MakeProblem(e);
        problem.description = u"The world shoreline in %1 is missing or cannot be read"_s.arg(path);
        // The store's description moves down into the details, since the line above replaces it
        // with one that names the folder.
        problem.details = e.GetDescription() + u"\n\n"_s + kWorldAdvice;
        problem.iconId = kWorldFailedIcon;
        problem.helpId = kWorldFailedHelp;
        env::Report(problem);
    }
}

void CDocBase::SendHint(int hint, arch::CObject* object)
{
    // The std::any holds exactly an arch::CObject*, so a receiver must ask for that type and cast
    // down from there; asking for a station pointer would fail. A null object gives an empty any,
    // not one that holds a null pointer.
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
    // The selection changes even when there is no main window; in that case just the scrolling is
    // left out.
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
    // A station already in the wanted state sends no hints, so repeated calls cost the views
    // nothing.
    if (!station || station->IsSelected() == select)
        return;
    // Called before and after the change, so views hear both states. Selecting an included station
    // sends kHintStationNotSelected and then kHintStationSelected. A station the filters leave out
    // changes state without any hint.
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
    // The wrapper lives on the stack, so receivers must take the rectangle out of it during the
    // call. CentreOnPoint works the same way.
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
                       // The walk is given the rectangle as well, but the position is tested here
                       // so that a station offered from outside it is not chosen.
                       if (!rect.Contains(position))
                           return true;
                       const pvc::CDistance length = geo::CGeoLine_Rhumb(centre, position).GetLength();
                       // The first station inside is taken because shortest is still empty. The
                       // strict comparison keeps the earlier of two equals: lengths 8, 5 and 5
                       // choose the second station.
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
                       // Each visit overwrites the flag, so the walk must stop at the first open
                       // sheet; going on to a station without one would set it back to false.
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
                       // Compares the whole name without regard to case: "dover" finds "Dover" but
                       // not "Dover Harbour". The walk ends at the first match, so of several
                       // stations with one name a single sheet opens, and an unknown name does
                       // nothing.
                       if (station.GetStationName().compare(name, Qt::CaseInsensitive) != 0)
                           return true;
                       station.ShowPropertySheet(mfcx::CDlgMonitor::GetMainWindow(), true);
                       return false;
                   });
}
} // namespace tide
