/*
 * Loads the tide stations from data files into one cell per area and serves them to the other
 * windows through a single current document. LoadAreaData is the main path: it unloads the old
 * cells, runs the loader of the chosen mode, which fills m_areas, then settles duplicates,
 * rebuilds m_cells and tells the views. That order matters because m_cells and m_duplicates hold
 * bare pointers into the cells that m_areas owns. Loaders report trouble by throwing, and a load
 * that fails leaves an empty document. Static calls that need a document find it through Current
 * and do nothing while there is none.
 */
#include "doc/Doc.h"

#include "doc/Cell_AreaData.h"
#include "doc/StationDrawingList.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/ProgressWorldDlg.h"
#include "env/Boundary.h"
#include "env/ErrorText.h"
#include "file/DirectoryWalker.h"
#include "file/StandardFolder.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Message.h"
#include "pmx/DescribeObject.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "pmxui/ProgressMonitorDlg.h"
#include "registry/Registry.h"
#include "s57/LoadCell.h"

#include "archive/Archive.h"

#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>

#include <cstdlib>
#include <exception>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
CDoc*& Current()
{
    // Starts null and is handed out by reference, so SetCurrent can assign through the same
    // function that the readers use.
    static CDoc* current = nullptr;
    return current;
}

// The version in the first four characters of a data file's name: leading zeros skipped (not the zero
// of "0x"), the rest read as a whole number in C notation; 0 when it is not one.
std::uint32_t VersionOfName(const QString& name)
{
    // For "0012_07.hvArea" the text is "0012", the two zeros are skipped and the version is 12.
    // "0x1F" keeps its zero and gives 31.
    QByteArray text = name.left(4).toLatin1();
    qsizetype start = 0;
    // Without this skipping, base 0 below would take a leading zero as the mark of an octal
    // number: "0010" would give 8 instead of 10. "0000" is skipped entirely and ends as version 0.
    while (start < text.size() && text[start] == '0' &&
           !(start + 1 < text.size() && (text[start + 1] == 'x' || text[start + 1] == 'X')))
        ++start;
    text = text.mid(start);
    if (text.isEmpty())
        return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.constData(), &end, 0);
    // The number must use up the whole text. With "12a4" strtoul stops at the "a", so the name
    // counts as having no version rather than version 12.
    if (end != text.constData() + text.size())
        return 0;
    return static_cast<std::uint32_t>(value);
}

// The matching file of the highest version; of equal versions the first walked.
bool FindVersionedFile(const QString& pattern, QString& path, std::uint32_t& version)
{
    // Starting from 0 with a strict comparison means a file whose name gives no version is not
    // chosen. When nothing is chosen, path keeps what the caller had in it.
    version = 0;
    file::CDirectoryWalker walker(pattern, file::CDirectoryWalker::DefaultFilter(), false);
    while (walker.Next())
    {
        const std::uint32_t found = VersionOfName(walker.GetName());
        if (found > version)
        {
            version = found;
            path = walker.GetPath();
        }
    }
    return version > 0;
}

// A data file that is there but cannot be read, or is damaged: the user is told which file and what to
// do. The reader's own context lines (records, cells) say nothing to them and are dropped.
[[noreturn]] void ThrowUnusableDataFile(const QString& path, const QString& reason)
{
    env::GetThreadContexts().TakeAll();
    throw env::CExceptionUser(u"The station data file %1 is damaged or cannot be read"_s.arg(path),
                              reason + u"\n\nReinstall the program's station data, or check that the "
                                       u"machine-wide setting \"Areas Root\" names the folder that holds it."_s,
                              QString::fromUtf8(__FILE__), __LINE__);
}

// No data files in folder. When the machine-wide settings cannot be read, that is the reason: "Areas
// Root" is not known and the folder searched is only the default, so the details say which file and why.
[[noreturn]] void ThrowNoAreaFiles(const QString& description, const QString& folder)
{
    QString details = folder;
    reg::HKEY key = nullptr;
    const DWORD status = reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, u"Software"_s, reg::KEY_READ, &key);
    // The key is opened just to learn the status, so it is closed at once. ERROR_FILE_NOT_FOUND
    // counts as settings that do not exist, and the details remain the plain folder.
    if (status == ERROR_SUCCESS)
        reg::RegCloseKey(key);
    else if (status != ERROR_FILE_NOT_FOUND)
    {
        QString reason = env::GetSystemErrorText(status);
        // The system's text goes between brackets in the middle of a sentence, so its closing full
        // stop is dropped.
        if (reason.endsWith(u'.'))
            reason.chop(1);
        details = u"The machine-wide settings file %1 cannot be read (%2), so the setting \"Areas Root\" is "
                  u"not known and only %3 was searched.\n\nMake that file readable for every user, or move a "
                  u"damaged one away, then start the program again."_s.arg(
                      reg::HiveFile(reg::HKEY_LOCAL_MACHINE), reason, folder);
    }
    throw env::CExceptionUser(description, details, QString::fromUtf8(__FILE__), __LINE__);
}

// Joins description and details as "description: details", leaving out the colon when there are no
// details.
QString ReasonOf(const env::CExceptionBase& e)
{
    const QString details = e.GetDetails();
    return details.isEmpty() ? e.GetDescription() : e.GetDescription() + u": "_s + details;
}

// Reads the file through read, any failure of it made a user's message about the file.
template <class F> void ReadDataFile(const QString& path, F&& read)
{
    // The message for the user is thrown from inside the handler, so the reason is built as a
    // string of its own while the first exception still exists.
    try
    {
        env::ConvertExceptions(__FILE__, __LINE__, std::forward<F>(read));
    }
    catch (const env::CExceptionBase& e)
    {
        ThrowUnusableDataFile(path, ReasonOf(e));
    }
}

// Picks the stations by their type and skips the cell's other features. The cell is const but the
// pointers are not, so callers can change the stations. They stay good for as long as the cell
// does.
std::vector<CFeature_Point*> StationsOf(const CCell_AreaData& cell)
{
    std::vector<CFeature_Point*> stations;
    for (s57::CCell::CFeatureIterator it(cell, true); it.Next();)
        if (auto* station = dynamic_cast<CFeature_Point*>(it.GetFeature()))
            stations.push_back(station);
    return stations;
}
} // namespace

// The window menu is given a callback instead of a list, so it walks the stations loaded at the
// time it asks. The false asks for every station, including those the filters leave out.
CDoc::CDoc()
    : m_filters(*this),
      m_windowMenu([this](const CDocWindowMenu::Visit& visit) { ForEachStation(false, visit); })
{
    OnCommand(CDocFilters::kLoadFilterCommand, [this](int) { m_filters.OnLoadFilter(); });
    OnCommand(CDocFilters::kSaveFilterCommand, [this](int) { m_filters.OnSaveFilter(); });
    OnCommandRange(CDocFilters::kFirstRecentCommand, CDocFilters::kLastRecentCommand,
                   [this](int id) { m_filters.OnOpenRecentFilter(id); });
    OnUpdateCommandUIRange(CDocFilters::kFirstRecentCommand, CDocFilters::kLastRecentCommand,
                           [this](mfcx::CCmdUI& ui) { m_filters.OnUpdateRecentFilterMenu(ui); });
    OnCommandRange(CDocWindowMenu::kFirstCommand, CDocWindowMenu::kLastCommand,
                   [this](int id) { m_windowMenu.OnShowPropertyWindow(id); });
    OnUpdateCommandUIRange(CDocWindowMenu::kFirstCommand, CDocWindowMenu::kLastCommand,
                           [this](mfcx::CCmdUI& ui) { m_windowMenu.OnUpdateWindowList(ui); });
    OnCommand(CDocWindowMenu::kExportCommand, [](int) { CDocWindowMenu::OnExport(); });
    OnUpdateCommandUI(CDocWindowMenu::kExportCommand,
                      [](mfcx::CCmdUI& ui) { CDocWindowMenu::OnUpdateExport(ui); });
    // Done last, so the static calls cannot reach this document before its members and command
    // handlers are in place.
    SetCurrent(this);
}

CDoc::~CDoc()
{
    // Cleared before Unload, whose hints run code in the views: a static call made from there now
    // finds no document instead of one being destroyed.
    SetCurrent(nullptr);
    Unload();
    CDrawingList::ReleaseStationIcons();
}

bool CDoc::OnNewDocument()
{
    m_title = u"Zelvane"_s;
    return true;
}

void CDoc::LoadChartInformation(bool show)
{
    CProgressWorldDlg progress;
    progress.EnableContinuePrompt(true);
    // Takes the window down on every way out, including an exception from OpenChartData.
    const auto destroy = qScopeGuard([&] { progress.DestroyWindow(); });
    if (show)
    {
        progress.AttachLogOutput(false);
        progress.Begin(pmxui::IDD_PROGRESS_LOG, u"Loading Chart Information"_s,
                       mfcx::CDlgMonitor::GetMainWindow());
    }
    // The progress object serves as the monitor whether or not its window was begun, so the
    // loading code needs no second path for a silent start.
    OpenChartData(progress);
    RebuildCellList();
    SendHint(tide::kHintEverything);
}

// Pass tellViews as true when the stations are about to be deleted, so that views can drop their
// pointers, and as false when the stations stay and just their sheets close.
void CDoc::CloseSheetsOfCell(const CCell_AreaData& cell, bool tellViews)
{
    for (s57::CCell::CFeatureIterator it(cell, true); it.Next();)
    {
        s57::CFeature* feature = it.GetFeature();
        if (feature->GetPrimitive() == s57::ePrimitiveNone)
            continue;
        auto* station = dynamic_cast<CFeature_Point*>(feature);
        if (!station)
            continue;
        // The sheet closes before the hint goes out, and both happen while the station still
        // exists, so a view may still read it when handling the hint.
        station->ClosePropertySheet();
        if (tellViews)
            SendHint(tide::kHintStationDestroying, station);
    }
}

// Sheets and hints come first because they need live stations. The containers of bare pointers are
// emptied next, and m_areas, whose clearing deletes the cells, goes after them.
void CDoc::Unload()
{
    for (const auto& [area, cell] : m_areas)
        CloseSheetsOfCell(*cell, true);
    m_windowMenu.Clear();
    m_duplicates.clear();
    m_cells.clear();
    m_areas.clear();
    m_loadedMode = kModeNone;
}

void CDoc::LoadAreaData(int mode, const CAreaSet& preferred, bool force)
{
    // With this setting off nothing is touched: no unload, no hint, and the loaded mode stays as
    // it was.
    if (!pmx::CProfilePrivateDebug().GetBool(u"Load Area Data"_s, true, true))
        return;
    // The preferred areas are not looked at on this path, so a caller that has changed them must
    // pass force or call ResolveDuplicates itself. After a failed load the mode is kModeNone, so
    // asking again for the mode that failed does a real load.
    if (mode == m_loadedMode && !force)
    {
        for (const auto& [area, cell] : m_areas)
            CloseSheetsOfCell(*cell, false);
        SendHint(tide::kHintEverything);
        GetAreasInterest().AreasChanged();
        return;
    }
    Unload();
    try
    {
        // A wait cursor needs a QGuiApplication. With a plain QCoreApplication, or with no
        // application object, the cast gives null and the cursor is left alone.
        const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
        if (cursor)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard lives inside the try block, so the normal cursor is back before the handler
        // below shows its report.
        const auto restore = qScopeGuard(
            [cursor]
            {
                if (cursor)
                    QGuiApplication::restoreOverrideCursor();
            });
        env::ConvertExceptions(__FILE__, __LINE__,
                               [&]
                               {
                                   switch (mode)
                                   {
                                   case kModeArchive:
                                       LoadAreaArchive();
                                       break;
                                   case kModeSampleArea:
                                       LoadSampleArea();
                                       break;
                                   case kModeAreaFiles:
                                       LoadAreaFiles();
                                       break;
                                   // kModeNone comes here, which makes a load with that mode a
                                   // plain unload followed by the usual refresh.
                                   default:
                                       break;
                                   }
                               });
    }
    catch (const env::CExceptionBase& e)
    {
        env::SProblem problem = env::MakeProblem(e);
        problem.iconId = kLoadFailedIcon;
        problem.helpId = kLoadFailedHelp;
        // Nothing of a failed load stays.
        m_areas.clear();
        m_loadedMode = kModeNone;
        // Reported after the clearing, so code that runs while the message is shown finds no
        // half-loaded areas.
        env::Report(problem);
    }
    // These steps also run after a failure: with m_areas empty they produce empty lists, and the
    // views are told to refresh to that.
    ResolveDuplicates(preferred);
    RebuildCellList();
    SendHint(tide::kHintEverything);
    GetAreasInterest().AreasChanged();
}

void CDoc::LoadAreaFile(const file::CFolderName& folder, int area)
{
    pmx::CProgressMonitor monitor;
    monitor.AddTasks(1);
    QString path;
    std::uint32_t version = 0;
    if (!FindAreaFile(folder, area, path, version))
        throw env::CExceptionUser(u"Unable to locate suitable Area Data Files"_s, folder.AsString(),
                                  QString::fromUtf8(__FILE__), __LINE__);
    const env::CContextScope scope(u"Loading "_s + path,
                                   pmx::FormatNamedValue(u"dwDataVersion", QString::number(version)),
                                   __FILE__, __LINE__);
    // The cell goes into the map before it is read, so a failed read leaves a partly filled cell
    // there. LoadAreaFiles erases it and LoadAreaData clears the whole map; a new caller must do
    // one of these too.
    auto& cell = m_areas[area];
    cell = std::make_unique<CCell_AreaData>(area, static_cast<std::int32_t>(version));
    s57::SLoadCellRequest request;
    request.path = path;
    request.monitor = &monitor;
    request.tolerance = 3e-05;
    // Opened just to get the system's reason when the file cannot be read. LoadCell works from the
    // path, so this handle is closed again before the call.
    QFile data(path);
    if (!data.open(QIODevice::ReadOnly))
        ThrowUnusableDataFile(path, data.errorString());
    data.close();
    ReadDataFile(path, [&] { s57::LoadCell(*cell, request); });
}

void CDoc::LoadAreaFiles()
{
    const env::CContextScope scope(u"Loading home area data", u"", __FILE__, __LINE__);
    const file::CFolderName folder = GetAreasRoot();
    // One bad file keeps only its own stations out: it is reported, the other files still load. When
    // none loads, the first failure, with its context lines, is the load's.
    std::exception_ptr firstFailure;
    env::CContextList firstContexts;
    // Suppose the home areas are 3, 5 and 7. If 3 and 5 fail, 5 is reported inside the loop, 3
    // after it, and 7 stays loaded. If all three fail, 5 and 7 are reported here and 3 is thrown
    // on to LoadAreaData.
    for (CAreaSet::CIterator it(CAreaSet::HomeAreas()); it.Next();)
    {
        const int area = it.GetArea().GetNumber();
        try
        {
            env::ConvertExceptions(__FILE__, __LINE__, [&] { LoadAreaFile(folder, area); });
        }
        catch (const env::CExceptionBase& e)
        {
            // Drops the cell that LoadAreaFile may have left half read. When it failed before
            // making one, there is nothing to erase and this does nothing.
            m_areas.erase(area);
            if (!firstFailure)
            {
                firstFailure = std::current_exception();
                // Taking the context lines off the thread keeps them with the first failure and
                // out of the reports of later files.
                firstContexts = env::GetThreadContexts().TakeAll();
                continue;
            }
            env::SProblem problem = env::MakeProblem(e);
            problem.iconId = kLoadFailedIcon;
            problem.helpId = kLoadFailedHelp;
            env::Report(problem);
        }
    }
    if (firstFailure)
    {
        // Put back on the thread before either way of handling the failure, so that its report can
        // draw on them.
        for (env::SContext& context : firstContexts)
            env::GetThreadContexts().Append(std::move(context));
        if (m_areas.empty())
            std::rethrow_exception(firstFailure);
        try
        {
            // An exception_ptr gives no access to the exception it holds, so it is thrown again
            // and caught on the spot to build the report.
            std::rethrow_exception(firstFailure);
        }
        catch (const env::CExceptionBase& e)
        {
            env::SProblem problem = env::MakeProblem(e);
            problem.iconId = kLoadFailedIcon;
            problem.helpId = kLoadFailedHelp;
            env::Report(problem);
        }
    }
    // Reached when at least one file loaded, and also when the set of home areas is empty, which
    // counts as a successful load of no stations.
    m_loadedMode = kModeAreaFiles;
}

void CDoc::LoadSampleArea()
{
    const env::CContextScope scope(u"Loading sample area data", u"", __FILE__, __LINE__);
    LoadAreaFile(file::GetStandardFolder(4), kSampleArea);
    // Set after the file has loaded, so an exception leaves the kModeNone that Unload put there.
    // The other two loaders do the same.
    m_loadedMode = kModeSampleArea;
}

void CDoc::LoadAreaArchive()
{
    const env::CContextScope scope(u"Loading SOLAS area data", u"", __FILE__, __LINE__);
    const file::CFolderName folder = GetAreasRoot();
    QString path;
    std::uint32_t version = 0;
    if (!FindAreaArchiveFile(folder, path, version))
        ThrowNoAreaFiles(u"Unable to locate suitable Area Archive Files"_s, folder.AsString());
    const env::CContextScope file(u"Loading "_s + path,
                                  pmx::FormatNamedValue(u"dwDataVersion", QString::number(version)), __FILE__,
                                  __LINE__);
    QFile data(path);
    // Unlike in LoadAreaFile, this handle stays open, because the archive below reads through it.
    if (!data.open(QIODevice::ReadOnly))
        ThrowUnusableDataFile(path, data.errorString());
    ReadDataFile(path,
                 [&]
                 {
                     arch::CArchive ar(&data, arch::CArchive::load, 4096);
                     ar.SetFileName(path);
                     SerializeAreaCellMap(ar, m_areas);
                     // Closed inside the callback, so a failure while closing also becomes a
                     // message about this file.
                     ar.Close();
                 });
    m_loadedMode = kModeArchive;
}

bool CDoc::FindAreaFile(const file::CFolderName& folder, int area, QString& path, std::uint32_t& version)
{
    return FindVersionedFile(folder.AsString() + u"????_%1.hvArea"_s.arg(area, 2, 10, QLatin1Char('0')), path,
                             version);
}

bool CDoc::FindAreaArchiveFile(const file::CFolderName& folder, QString& path, std::uint32_t& version)
{
    if (FindVersionedFile(folder.AsString() + u"????_UK.tides"_s, path, version))
        return true;
    path = folder.AsString();
    return false;
}

file::CFolderName CDoc::GetAreasRoot()
{
    return file::CFolderName(pmx::CProfileLocalMachine(u"Directories"_s)
                                 .GetString(u"Areas Root"_s, file::GetStandardFolder(7).AsString(), true));
}

pvc::CDateTime CDoc::GetAreaCellDate(int area) const
{
    const auto found = m_areas.find(area);
    return found == m_areas.end() ? pvc::CDateTime() : found->second->GetIssueDate();
}

void CDoc::ResolveDuplicates(const CAreaSet& preferred)
{
    m_duplicates.clear();
    // Maps a station's key to the copy chosen so far. Areas are walked in ascending order, and
    // m_duplicates gets an entry just for keys met more than once.
    std::map<std::int64_t, std::pair<CFeature_Point*, int>> seen;
    for (const auto& [area, cell] : m_areas)
        for (CFeature_Point* station : StationsOf(*cell))
        {
            const std::int64_t id = station->GetLongName().GetKey();
            auto [at, added] = seen.try_emplace(id, station, area);
            if (added)
                continue;
            // Take a station held by areas 2, 5 and 9. With 5 and 9 preferred, 5 replaces 2 and
            // then 9 replaces 5. With 5 alone preferred, 5 replaces 2 and area 9 then records the
            // copy of 5 again. With none preferred, the copy of 2 stays.
            if (preferred.Contains(area))
            {
                m_duplicates[id] = station;
                at->second = {station, area};
            }
            else
                m_duplicates[id] = at->second.first;
        }
}

// Must be called after each change to m_areas, since the list does not follow the map by itself.
void CDoc::RebuildCellList()
{
    m_cells.clear();
    for (const auto& [area, cell] : m_areas)
        m_cells.push_back(cell.get());
}

void CDoc::AddFindPatternToHistory(const QString& pattern)
{
    // The message carries the address of the caller's string, which need not outlive this call, so
    // it has to be sent and not posted. ShowFindText depends on the same thing.
    if (QWidget* main = mfcx::CDlgMonitor::GetMainWindow())
        mfcx::SendMessage(main, kAddFindPatternMessage, reinterpret_cast<mfcx::WPARAM>(&pattern), 0);
}

void CDoc::ForEachStation(bool includedOnly, const Visit& visit)
{
    const std::unique_ptr<CFeatureIterator> it = CreateFeatureIterator(includedOnly ? 0 : 1);
    while (it->Next())
        visit(*it->GetFeature());
}

bool CDoc::ForEachStationOfArea(int area, const Visit& visit)
{
    const auto found = m_areas.find(area);
    if (found == m_areas.end())
        return false;
    // The stations are gathered into a list before the first visit. The result tells whether the
    // area is loaded, so a loaded area without stations still gives true.
    for (CFeature_Point* station : StationsOf(*found->second))
        visit(*station);
    return true;
}

void CDoc::SendHint(int hint, CFeature_Point* station)
{
    // The qualified name is needed: a plain SendHint with a station would choose this same
    // function and call itself without end.
    tide::CDocBase::SendHint(hint, station);
}

CDoc* CDoc::GetCurrent()
{
    return Current();
}

void CDoc::SetCurrent(CDoc* doc)
{
    Current() = doc;
}

void CDoc::SetFeatureIncluded(CFeature_Point* station, bool include)
{
    if (CDoc* doc = Current())
        doc->m_filters.IncludeFeature(station, include);
}

void CDoc::SetAreaIncluded(int area, bool include)
{
    if (CDoc* doc = Current())
        doc->m_filters.IncludeArea(area, include);
}

void CDoc::LoadFilter(const QString& path)
{
    if (CDoc* doc = Current())
        doc->m_filters.ReadFilterFile(path);
}

void CDoc::UseFeaturePredictor(CFeature_Point* station, bool take)
{
    // The document is not used here beyond having to exist; the call goes straight to the station.
    if (Current() && station)
        station->UsePredictor(take);
}

CFeature_Port_Harmonic* CDoc::UseReferencePortPredictor(CFeature_Point* station, bool take)
{
    if (!Current() || !station)
        return nullptr;
    // The reference is a station of the same cell, which the document may change.
    auto* reference =
        dynamic_cast<CFeature_Port_Harmonic*>(const_cast<CFeature_Point*>(station->GetReferenceFeature()));
    // The cast gives null both for a station without a reference and for one whose reference is of
    // another type, so both cases return null and take nothing.
    if (reference)
        reference->UsePredictor(take);
    return reference;
}

void CDoc::ShowPropertyWindow(CFeature_Point* station, bool open, QWidget* owner)
{
    if (Current())
        tide::CDocBase::ShowPropertyWindow(station, open, owner, false);
}

void CDoc::SelectAndScrollChart(CFeature_Point* station)
{
    if (Current())
        tide::CDocBase::SelectAndScrollChart(station);
}

void CDoc::SelectFeature(CFeature_Point* station)
{
    // The base class is named because this class has a static function of the same name, which
    // would otherwise be found first and call itself. The calls below do it for the same reason.
    if (CDoc* doc = Current())
        doc->tide::CDocBase::SelectFeature(station);
}

void CDoc::SetFeatureSelected(CFeature_Point* station, bool select)
{
    if (CDoc* doc = Current())
        doc->tide::CDocBase::SetFeatureSelected(station, select);
}

void CDoc::ShowRect(const geo::SCylRect& rect)
{
    if (CDoc* doc = Current())
        doc->tide::CDocBase::ShowRect(rect);
}

void CDoc::CentreOnPoint(const pvc::CGeoPoint& point)
{
    if (CDoc* doc = Current())
        doc->tide::CDocBase::CentreOnPoint(point);
}

void CDoc::ScrollList(const geo::SCylRect& rect)
{
    if (CDoc* doc = Current())
        doc->tide::CDocBase::ScrollList(rect);
}

void CDoc::ShowPropertyWindowByName(const QString& name)
{
    if (CDoc* doc = Current())
        doc->tide::CDocBase::ShowPropertyWindowByName(name);
}

void CDoc::SetSearchText(const QString& text)
{
    if (CDoc* doc = Current())
    {
        // The hint wraps the text in an object that can travel as a hint and lives on the stack,
        // so a receiver must not keep the pointer after the call.
        tide::CViewUpdateHint_CObject<QString> hint(text);
        doc->tide::CDocBase::SendHint(tide::kHintSearchText, &hint);
    }
}

void CDoc::ShowFindText(const QString& text)
{
    if (QWidget* main = mfcx::CDlgMonitor::GetMainWindow())
        mfcx::SendMessage(main, kShowFindTextMessage, reinterpret_cast<mfcx::WPARAM>(&text), 0);
}
} // namespace hv
