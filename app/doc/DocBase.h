#pragma once
// The base of the station document: the view update hints through which it tells its views and panels
// what changed, and the operations that select stations, scroll the chart and the list to them, and open
// or close their property sheets. The stations come from the derived document's walk.

#include "archive/Object.h"
#include "dockbase/DockDocBase.h"
#include "geo/CylRect.h"
#include "pvc/GeoPoint.h"

#include <QString>

#include <functional>

class QWidget;

namespace hv
{
class CFeature_Point;
}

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

class CDocBase : public dockbase::CDockDocBase
{
public:
    static constexpr int kCloseAllCommand = 32801;
    static constexpr int kScrollChartCommand = 32786;

    // Visits one station; false ends the walk.
    using StationVisit = std::function<bool(hv::CFeature_Point& station)>;

    CDocBase();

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
    virtual void ForEachStation(const geo::SCylRect* includedIn, const StationVisit& visit) = 0;

private:
    void OnUpdateCloseAll(mfcx::CCmdUI& ui);
    void SetRememberedView(mfcx::CView*& remembered, mfcx::CView* view, bool tree);

    mfcx::CView* m_treeView = nullptr;
    mfcx::CView* m_listView = nullptr;
};
} // namespace tide
