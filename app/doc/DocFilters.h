#pragma once
// The filtered set of stations: each station's included flag, changed one station or one area at a time,
// read from a filter file (which names the stations to include and excludes the others) and written to
// one, with the recent filters of the File menu.
//
// A filter file is a text of settings records, one a line: the area number ("%d") and the station
// number. A record "U", text, text and a record with an empty first token are ignored.

#include "mfcx/widgets/RecentFileList.h"

#include <QString>

#include <functional>

namespace mfcx
{
class CCmdUI;
}

namespace hv
{
class CFeature_Point;

// What the filters need of the document: its stations and its view hints.
class CStationFilterHost
{
public:
    using Visit = std::function<void(CFeature_Point& station)>;

    virtual ~CStationFilterHost() = default;
    // Every station once, in the document's order; with includedOnly only the included ones.
    virtual void ForEachStation(bool includedOnly, const Visit& visit) = 0;
    // The stations of the area's cell (its feature list); false when the area is not loaded.
    virtual bool ForEachStationOfArea(int area, const Visit& visit) = 0;
    virtual void SendHint(int hint, CFeature_Point* station) = 0;
};

class CDocFilters
{
public:
    static constexpr int kLoadFilterCommand = 32814;
    static constexpr int kSaveFilterCommand = 32815;
    static constexpr int kFirstRecentCommand = 57616;
    static constexpr int kLastRecentCommand = 57631;
    // Hints: an included station is about to be excluded; a station was included; the set changed.
    static constexpr int kHintExcluding = 3;
    static constexpr int kHintIncluded = 4;
    static constexpr int kHintFilterChanged = 12;

    // Reads the recent filters from the profile.
    explicit CDocFilters(CStationFilterHost& host);
    // Writes the recent filters back.
    ~CDocFilters();

    CDocFilters(const CDocFilters&) = delete;
    CDocFilters& operator=(const CDocFilters&) = delete;

    // Hint 3 and deselection before an exclusion; selection (when nothing is selected) and hint 4 after an
    // inclusion. An open property sheet stays open.
    void IncludeFeature(CFeature_Point* station, bool include);
    // Every station of the area; an excluded one loses its sheet and its selection. Hint 12 once when any
    // flag changed.
    void IncludeArea(int area, bool include);

    // Includes the stations the file names and excludes the others; hint 12 when any flag changed; the
    // path joins the recent filters. A file that cannot be read changes nothing and says so (false).
    bool ReadFilterFile(const QString& path);
    // Writes the included stations; the file is replaced only when all of it was written. On failure the
    // old file and the recent filters stay and the user is told (false).
    bool WriteFilterFile(const QString& path);

    // The File menu's commands.
    void OnLoadFilter();
    void OnSaveFilter();
    void OnOpenRecentFilter(int id);
    void OnUpdateRecentFilterMenu(mfcx::CCmdUI& ui);

    mfcx::CRecentFileList& GetRecentFilters() { return m_recent; }

    static const QString& GetDialogFilter();

private:
    // Clears the flag and lets go of the station's sheet and selection; true when the flag changed.
    static bool Exclude(CFeature_Point& station);

    CStationFilterHost& m_host;
    mfcx::CRecentFileList m_recent;
};
} // namespace hv
