#pragma once
// The station document: the area data loaded into one area cell per area, in one of three ways (the
// archive of all areas, the sample area beside the program, or the home areas' files), the choice of one
// copy of each station that several areas hold, the filters and the Window menu of open sheets, and
// the entry points other windows call on the current document.

#include "core/AreaSet.h"
#include "doc/AreaArchive.h"
#include "doc/DocBase.h"
#include "doc/DocFilters.h"
#include "doc/DocWindowMenu.h"
#include "file/FolderName.h"
#include "pvc/DateTime.h"

#include <QString>

#include <cstdint>

namespace hv
{
class CFeature_Port_Harmonic;

class CDoc : public tide::CDocBase, public CStationFilterHost
{
public:
    // Load modes.
    static constexpr int kModeNone = 0;
    static constexpr int kModeArchive = 1;
    static constexpr int kModeSampleArea = 2;
    static constexpr int kModeAreaFiles = 3;
    static constexpr int kSampleArea = 14;
    // Sent to the main window: a text to show in the status bar, a find pattern for its history.
    static constexpr unsigned kShowFindTextMessage = 32951;
    static constexpr unsigned kAddFindPatternMessage = 0x80B7;
    // The reporter's dialog icon and help prompt for a failed load.
    static constexpr int kLoadFailedIcon = 262;
    static constexpr int kLoadFailedHelp = 4695;

    // Becomes the current document.
    CDoc();
    // Tells the views of every station's end, then deletes the cells.
    ~CDoc() override;
    CDoc(const CDoc&) = delete;
    CDoc& operator=(const CDoc&) = delete;

    bool OnNewDocument();
    const QString& GetTitle() const { return m_title; }

    // Opens the chart data behind a progress window (shown when asked), then hint 0.
    void LoadChartInformation(bool show);
    // (Re)loads the stations; a failure is reported and leaves no stations. The same mode again without
    // force only closes every sheet and refreshes.
    void LoadAreaData(int mode, const CAreaSet& preferred, bool force);
    int GetLoadedMode() const { return m_loadedMode; }
    const CAreaCellMap& GetAreaMap() const { return m_areas; }
    // The area cell's issue date; uninitialised when the area is not loaded.
    pvc::CDateTime GetAreaCellDate(int area) const;

    const AreaCells& GetAreaCells() const override { return m_cells; }
    const Duplicates& GetDuplicates() const override { return m_duplicates; }

    // The data file of the highest version in the folder, its version read from the first four
    // characters of its name; false when none has a version above 0. The archive's path is the folder
    // when none was chosen.
    static bool FindAreaFile(const file::CFolderName& folder, int area, QString& path, std::uint32_t& version);
    static bool FindAreaArchiveFile(const file::CFolderName& folder, QString& path, std::uint32_t& version);
    // The machine-wide "Areas Root", by default the shared data folder.
    static file::CFolderName GetAreasRoot();

    // For a station held by several areas: the copy of the highest preferred area, else of the lowest.
    void ResolveDuplicates(const CAreaSet& preferred);
    void RebuildCellList();

    CDocFilters& GetFilters() { return m_filters; }
    CDocWindowMenu& GetWindowMenu() { return m_windowMenu; }
    // Has the main window add the pattern to its find history.
    void AddFindPatternToHistory(const QString& pattern);

    // On the current document; each does nothing without one.
    static CDoc* GetCurrent();
    static void SetCurrent(CDoc* doc);
    static void SetFeatureIncluded(CFeature_Point* station, bool include);
    static void SetAreaIncluded(int area, bool include);
    static void LoadFilter(const QString& path);
    static void UseFeaturePredictor(CFeature_Point* station, bool take);
    // The harmonic reference port of a secondary station, whose predictor use was taken or given back;
    // null when the station has no such reference.
    static CFeature_Port_Harmonic* UseReferencePortPredictor(CFeature_Point* station, bool take);
    static void ShowPropertyWindow(CFeature_Point* station, bool open, QWidget* owner);
    static void SelectAndScrollChart(CFeature_Point* station);
    static void SelectFeature(CFeature_Point* station);
    static void SetFeatureSelected(CFeature_Point* station, bool select);
    static void ShowRect(const geo::SCylRect& rect);
    static void CentreOnPoint(const pvc::CGeoPoint& point);
    static void ScrollList(const geo::SCylRect& rect);
    static void ShowPropertyWindowByName(const QString& name);
    static void SetSearchText(const QString& text);
    // Sent to the main window whether or not a document exists.
    static void ShowFindText(const QString& text);

    // The filters' view of the document.
    void ForEachStation(bool includedOnly, const Visit& visit) override;
    bool ForEachStationOfArea(int area, const Visit& visit) override;
    void SendHint(int hint, CFeature_Point* station) override;
    using tide::CDocBase::SendHint;

protected:
    using tide::CDocBase::ForEachStation;

private:
    // Hint 5 for every station (after closing its sheet), then the cells go.
    void Unload();
    void LoadAreaArchive();
    void LoadSampleArea();
    void LoadAreaFiles();
    void LoadAreaFile(const file::CFolderName& folder, int area);
    void CloseSheetsOfCell(const CCell_AreaData& cell, bool tellViews);

    AreaCells m_cells;
    CAreaCellMap m_areas;
    Duplicates m_duplicates;
    CDocFilters m_filters;
    CDocWindowMenu m_windowMenu;
    int m_loadedMode = kModeNone;
    QString m_title;
};
} // namespace hv
