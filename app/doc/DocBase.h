#pragma once
// The base of the station document: the view update hints through which it tells its views and panels
// what changed, and the operations that select stations, scroll the chart and the list to them, and open
// or close their property sheets. It owns the world cell store drawn behind the stations, and hands out
// iterators over the stations of the derived document's area cells.

#include "archive/Object.h"
#include "dockbase/DockDocBase.h"
#include "geo/CylRect.h"
#include "pvc/GeoPoint.h"

#include "pmx/Publisher.h"
#include "s57/FeatureSpatialIndex.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CNotices;
class QWidget;

namespace hv
{
class CCell_AreaData;
class CFeature_Point;
} // namespace hv

namespace pmx
{
class CProgressMonitor;
}

namespace s57
{
class CPresentationLibrary;
class CSenc;
class CSpatialFilter;
} // namespace s57

namespace tide
{
// A value sent as a view hint's object: built on the sender's stack and passed as an arch::CObject
// pointer for the time of the update; a view tests its type with dynamic_cast.
template <class T> class CViewUpdateHint_CObject : public arch::CObject, public T
{
public:
    explicit CViewUpdateHint_CObject(const T& value) : T(value) {}
};

// The hints the document sends; the object is an arch::CObject pointer (a station or a hint object) or
// nothing.
enum EViewHint : int
{
    kHintEverything = 0,
    kHintStationNotSelected = 1,
    kHintStationSelected = 2,
    kHintStationExcluding = 3,
    kHintStationIncluded = 4,
    kHintStationDestroying = 5,
    kHintShowRect = 7,
    kHintCentreOnPoint = 8,
    kHintShowStation = 9,
    kHintSearchText = 10,
    kHintIncludedSetChanged = 12,
};

class CDocBase : public dockbase::CDockDocBase, public pmx::CSubscriber<CNotices>
{
public:
    static constexpr int kCloseAllCommand = 32801;
    static constexpr int kScrollChartCommand = 32786;

    // Visits one station; false ends the walk.
    using StationVisit = std::function<bool(hv::CFeature_Point& station)>;
    // The loaded area cells in ascending area; a cell may be null.
    using AreaCells = std::vector<hv::CCell_AreaData*>;
    // Per identifier of a station held by several areas, the copy in use.
    using Duplicates = std::map<std::int64_t, hv::CFeature_Point*>;

    // Yields each station once: those held by one area (by cell, in list order), then the copies in use
    // of those held by several (by identifier). Valid until the document's cells change.
    class CFeatureIterator
    {
    public:
        virtual ~CFeatureIterator() = default;
        // False at the end.
        virtual bool Next() = 0;
        // Valid after Next returned true.
        virtual hv::CFeature_Point* GetFeature() const = 0;
    };

    // The stations as one more usage in front of the cell store's, for the chart draw.
    class CFeatureIteratorForChartView : public s57::CSpatialIterator_Usages
    {
    public:
        CFeatureIteratorForChartView();
        ~CFeatureIteratorForChartView() override;
        bool Next() override;
        s57::SUsage GetUsage() const override;
        s57::CSpatialIterator_Cells* GetCells() override;
        bool IsGroup1Pass() const override;
        // The last pushed runs first.
        void Push(std::unique_ptr<s57::CSpatialIterator_Usages> usages);

    private:
        std::deque<std::unique_ptr<s57::CSpatialIterator_Usages>> m_stack;
    };

    CDocBase();
    ~CDocBase() override;

    // Nothing for null; open shows the sheet (or brings the open one forward), else closes it.
    static void ShowPropertyWindow(hv::CFeature_Point* station, bool open, QWidget* owner, bool showNotice);
    // Makes the station the only selected object, then has the main window scroll the chart to the
    // selection (a queued command).
    static void SelectAndScrollChart(hv::CFeature_Point* station);

    // Brings the station into the list (hint 9) and makes it the only selected object.
    void SelectFeature(hv::CFeature_Point* station);
    // An included station's views hear of the change before and after it (hints 1 and 2 by the state at
    // the time); an excluded one changes silently.
    void SetFeatureSelected(hv::CFeature_Point* station, bool select);
    void ShowRect(const geo::SCylRect& rect);
    void CentreOnPoint(const pvc::CGeoPoint& point);
    // Selects and shows the included station inside the rectangle nearest its centre by rhumb line; the
    // first met wins a tie. Nothing when none is inside.
    void ScrollList(const geo::SCylRect& rect);

    void CloseAllPropertySheets();
    // The first station whose name equals the text ignoring case opens its sheet beside the main window.
    void ShowPropertyWindowByName(const QString& name);

    void SendHint(int hint, arch::CObject* object = nullptr);

    // Kind 0 the included stations, 1 all of them; any other kind null.
    std::unique_ptr<CFeatureIterator> CreateFeatureIterator(int kind) const;
    // The station usage over the query's rectangle, then the cell store's usages.
    virtual std::unique_ptr<CFeatureIteratorForChartView>
    CreateFeatureIteratorForChartView(const s57::CSpatialFilter& query);
    virtual const AreaCells& GetAreaCells() const = 0;
    virtual const Duplicates& GetDuplicates() const = 0;

    // Opens the world cell store named by the machine-wide "WVS Path"; a store that fails to open is
    // reported and start-up goes on without it. Debug switches "Load S57 World" and "Load S57 prslib".
    // Then, unless "Load S57 prslib" is off, builds the presentation library with the station layer,
    // keeps it and hands it to the chart view through the library hook.
    bool OpenChartData(pmx::CProgressMonitor& monitor);
    s57::CSenc& GetSenc() const { return *m_senc; }
    const std::shared_ptr<s57::CPresentationLibrary>& GetPresentationLibrary() const { return m_library; }
    // The chart view installs it to receive each library the document builds; none by default.
    using LibraryHook = std::function<void(const std::shared_ptr<s57::CPresentationLibrary>& library)>;
    static void SetLibraryHook(LibraryHook hook);
    // Told after each definition of the station layer, by the name of its function, with the library as
    // far as it is defined; none by default. The definitions depend on each other's order.
    using StationLayerWatcher =
        std::function<void(const char* definition, const s57::CPresentationLibrary& library)>;
    static void SetStationLayerWatcher(StationLayerWatcher watcher);

    // New notices: every open sheet closes.
    void OnPublished(CNotices& notices) override;

    // Whether a view is of the main frame's station tree (list) view class, or derives from it; the main
    // frame sets them.
    using ViewKindTest = std::function<bool(mfcx::CView* view)>;
    static void SetViewKinds(ViewKindTest isTreeView, ViewKindTest isListView);

    // A view becomes the remembered one; null (from a view that goes) hands the part to another view of
    // the kind, among the views and then the floating panels, or leaves none.
    void SetTreeView(mfcx::CView* view) { SetRememberedView(m_treeView, view, true); }
    void SetListView(mfcx::CView* view) { SetRememberedView(m_listView, view, false); }
    mfcx::CView* GetTreeView() const { return m_treeView; }
    mfcx::CView* GetListView() const { return m_listView; }

protected:
    // Every station once, in the document's order; with a rectangle only the included stations that meet
    // it.
    virtual void ForEachStation(const geo::SCylRect* includedIn, const StationVisit& visit);

private:
    void OnUpdateCloseAll(mfcx::CCmdUI& ui);
    void OpenWorld();
    static LibraryHook& LibraryHookSlot();
    static StationLayerWatcher& StationLayerWatcherSlot();
    void SetRememberedView(mfcx::CView*& remembered, mfcx::CView* view, bool tree);

    mfcx::CView* m_treeView = nullptr;
    mfcx::CView* m_listView = nullptr;
    std::unique_ptr<s57::CSenc> m_senc;
    std::shared_ptr<s57::CPresentationLibrary> m_library;
};

// All stations once, as CreateFeatureIterator(1) gives them; built on the caller's stack.
class CIterAll : public CDocBase::CFeatureIterator
{
public:
    explicit CIterAll(const CDocBase& doc);
    bool Next() override { return m_iterator->Next(); }
    hv::CFeature_Point* GetFeature() const override { return m_iterator->GetFeature(); }

private:
    std::unique_ptr<CDocBase::CFeatureIterator> m_iterator;
};
} // namespace tide
