/*
 * Keeps the set of included stations in step with menu commands and filter files. An inclusion
 * change goes from a single station, an area or a file to each station's flag, and the host then
 * receives hints so that its views can follow. Reading gathers every record before it touches a
 * flag, then includes the named stations and excludes the rest; writing walks only the included
 * ones. Both end by putting the path on the shared recent list, which is loaded on construction
 * and stored on destruction.
 */
#include "doc/DocFilters.h"

#include "doc/Feature_Point.h"
#include "doc/Selection.h"

#include "file/DirectoryMap.h"
#include "file/DirectorySaver.h"
#include "file/FileName.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/FileDialog.h"
#include "mfcx/widgets/Interaction.h"
#include "pmx/ProfileFile.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>

#include <QHash>

#include <vector>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
const QString kExtension = u"zlvfilter"_s;
// The file-location table's spelling of the filter kind's extension.
const QString kKindExtension = u"zlvFilter"_s;
constexpr int kFilterKind = 0;
constexpr int kRecentSize = 6;
constexpr int kRecentDisplayLength = 30;

// Area text and station number as the file spells them: "015" is not area 15.
using FilterKey = std::pair<QString, QString>;

// Area 15 with station "0002A" gives {"15", "0002A"}. Both parts compare exactly, so a record with
// "0002a" finds nothing.
FilterKey KeyOf(const CFeature_Point& station)
{
    return {QString::number(station.GetArea().GetNumber()), station.GetStationNumber()};
}

// The format holds one %1, which takes the path.
void ShowFileError(const QString& format, const QString& path)
{
    mfcx::AfxMessageBox(format.arg(path), mfcx::MB_OK);
}

// A whole number in decimal, as the writer spells an area ("015" is one, though it matches no area).
bool IsAreaText(const QString& text)
{
    bool ok = false;
    // A number outside the range of int fails here as well, and the whole file is then refused.
    text.toInt(&ok, 10);
    return ok;
}
} // namespace

CDocFilters::CDocFilters(CStationFilterHost& host)
    : m_host(host), m_recent(kFirstRecentCommand, u"Recent Files"_s, u"File%d"_s, kRecentSize, kRecentDisplayLength)
{
    m_recent.ReadList();
}

CDocFilters::~CDocFilters()
{
    m_recent.WriteList();
}

const QString& CDocFilters::GetDialogFilter()
{
    static const QString filter = u"Filter Files (*.zlvfilter)|*.zlvfilter|All Files (*.*)|*.*||"_s;
    return filter;
}

bool CDocFilters::Exclude(CFeature_Point& station)
{
    // A station that was already excluded leaves here, with its sheet and selection untouched and
    // no change reported.
    if (!station.SetIncludedFlag(false))
        return false;
    station.ClosePropertySheet();
    station.SetSelected(false);
    return true;
}

void CDocFilters::IncludeFeature(CFeature_Point* station, bool include)
{
    // A null station or a flag that already has the wanted value sends no hint.
    if (!station || station->IsIncluded() == include)
        return;
    if (station->IsIncluded())
    {
        // Sent while the flag is still set, so a receiver finds the station included.
        m_host.SendHint(kHintExcluding, station);
        station->SetSelected(false);
    }
    station->SetIncludedFlag(include);
    if (station->IsIncluded())
    {
        // An existing selection is left alone; the new station is selected only when there is
        // none.
        if (CSelection::GetGlobal().IsEmpty())
            station->Select(true);
        m_host.SendHint(kHintIncluded, station);
    }
}

void CDocFilters::IncludeArea(int area, bool include)
{
    bool changed = false;
    // The return inside the visitor skips one station, not the walk. An area that is not loaded
    // visits nothing, so no hint follows.
    m_host.ForEachStationOfArea(area,
                                [&](CFeature_Point& station)
                                {
                                    if (station.IsIncluded() == include)
                                        return;
                                    if (include)
                                        station.SetIncludedFlag(true);
                                    else
                                        Exclude(station);
                                    changed = true;
                                });
    if (changed)
        m_host.SendHint(kHintFilterChanged, nullptr);
}

bool CDocFilters::ReadFilterFile(const QString& path)
{
    QHash<FilterKey, CFeature_Point*> stations;
    stations.reserve(10007);
    // A later station with the same key replaces an earlier one.
    m_host.ForEachStation(false, [&](CFeature_Point& station) { stations.insert(KeyOf(station), &station); });

    pmx::CProfileFile file(path, pmx::CProfileFile::kRead);
    if (!file.GetErrorText().isEmpty())
    {
        ShowFileError(u"Unable to read filter from\n\n%1"_s, path);
        return false;
    }
    // Read whole before anything changes: a file with a line that is no station record is not a filter,
    // and is refused with the current filter kept. An empty file is one (the writer's, with nothing
    // included) and excludes every station.
    std::vector<FilterKey> records;
    bool isFilter = true;
    // The first record is current once the file is open, so NextRecord comes after the reading. A
    // continue goes to the loop condition, which still advances past the ignored record.
    do
    {
        const QString first = file.ReadString(QString());
        const QString second = file.ReadString(QString());
        if (first.compare(u"U"_s, Qt::CaseInsensitive) == 0 || first.isEmpty())
            continue;
        // The bad record is still added, but the loop stops and the list is dropped unused.
        if (!IsAreaText(first))
            isFilter = false;
        records.push_back({first, second});
    } while (isFilter && file.NextRecord());
    if (!isFilter)
    {
        ShowFileError(u"Unable to read filter from\n\n%1\n\nThe file is not a filter file; the current filter is kept."_s,
                      path);
        return false;
    }
    bool changed = false;
    // With five stations and the single record "3,0001", one is taken out and included, and the
    // four left in the hash are excluded below. The |= still calls the right side when a change
    // was already seen.
    for (const FilterKey& key : records)
        // Taken out once matched, so a second record of the same station finds nothing.
        if (CFeature_Point* station = stations.take(key))
            changed |= station->SetIncludedFlag(true);

    for (CFeature_Point* station : std::as_const(stations))
        changed |= Exclude(*station);
    if (changed)
        m_host.SendHint(kHintFilterChanged, nullptr);
    // Reached also when no flag changed, so reading a file again moves it to the top.
    m_recent.Add(path);
    return true;
}

bool CDocFilters::WriteFilterFile(const QString& path)
{
    pmx::CProfileFile file(path, pmx::CProfileFile::kWrite);
    bool first = true;
    m_host.ForEachStation(true,
                          [&](CFeature_Point& station)
                          {
                              // Ends the previous record before the next one starts. Two stations
                              // give write, end, write, and the last end comes after the walk; no
                              // station gives an empty file.
                              if (!first)
                                  file.NextRecord();
                              first = false;
                              file.WriteInt(station.GetArea().GetNumber());
                              file.WriteString(station.GetStationNumber());
                          });
    // Every line ends with its line end, the last one too.
    if (!first)
        file.NextRecord();
    // The one place where failure is checked, covering a path that could not be opened too.
    if (!file.Close())
    {
        ShowFileError(u"Unable to save filter to\n\n%1"_s, path);
        return false;
    }
    m_recent.Add(path);
    return true;
}

void CDocFilters::OnLoadFilter()
{
    const file::CDirectorySaver saver;
    mfcx::CFileOpenDialog dialog(QString(), u"Load the filter from a file"_s, QString(),
                                 mfcx::OFN_FILEMUSTEXIST | mfcx::OFN_HIDEREADONLY, GetDialogFilter(), kFilterKind);
    if (dialog.DoModal() == mfcx::IDOK)
        ReadFilterFile(dialog.GetSelectedPaths());
}

void CDocFilters::OnSaveFilter()
{
    const file::CDirectorySaver saver;
    const QString proposed = file::GetDirectoryMap().GetNewFileName(u"Filter"_s, kFilterKind, QString());
    mfcx::CFileSaveDialog dialog(u"Save the filter to a file"_s, proposed, GetDialogFilter(), kFilterKind, false);
    if (dialog.DoModal() != mfcx::IDOK)
        return;
    const QString path = dialog.GetPathWithExtension();
    if (!WriteFilterFile(path))
        return;
    // "a.ZLVFILTER" yields ".ZLVFILTER", loses its dot, and becomes the table's spelling below.
    // Another extension, such as "txt", is passed on as typed.
    QString extension = file::CFileName(path).GetExtension();
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    if (extension.compare(kExtension, Qt::CaseInsensitive) == 0)
        extension = kKindExtension;
    file::GetDirectoryMap().SetFolderByExtension(extension, path);
}

void CDocFilters::OnOpenRecentFilter(int id)
{
    // Command 57616 is entry 0, 57617 entry 1.
    const int index = id - kFirstRecentCommand;
    const QString path = m_recent.GetPath(index);
    if (path.isEmpty())
        return;
    // An entry with another extension is dropped without a message. A missing file with the right
    // one is reported by ReadFilterFile and stays listed.
    if (file::CFileName(path).GetExtension().compare(u"."_s + kExtension, Qt::CaseInsensitive) == 0)
        ReadFilterFile(path);
    else
        m_recent.Remove(index);
}

void CDocFilters::OnUpdateRecentFilterMenu(mfcx::CCmdUI& ui)
{
    // An action that holds a submenu is not an entry to be filled in.
    if (ui.m_pAction && ui.m_pAction->menu())
        return;
    m_recent.UpdateMenu(ui);
}
} // namespace hv
