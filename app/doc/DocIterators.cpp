// The document's station iterators. A station held by several areas sits in each area's cell; every
// iterator yields the stations held by one area first, then, per duplicated identifier, the copy in use.
#include "doc/DocBase.h"

#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "s57/Cell.h"
#include "s57/CellDirectory.h"
#include "s57/ProductUsage.h"
#include "s57/Senc.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace tide
{
namespace
{
// Empty tag types that choose a filter at compile time. With this one only stations whose included
// flag is set are yielded; with the next the flag is not looked at.
struct TreeFiltered
{
};
struct NotTreeFiltered
{
};
// With this tag a station must meet the rectangle; with the next the rectangle is stored but not
// tested.
struct GeoFiltered
{
};
struct NotGeoFiltered
{
};

constexpr int kKindAllFeatures = s57::eKindDirectional;

// The stations of the document's cells, cell by cell; the geo-filtered one only those meeting a rectangle.
template <class Geo> class CIter_Cells : public s57::CSpatialIterator_Features
{
public:
    // Keeps a reference to the document's cells, so the document must outlive the iterator.
    CIter_Cells(const CDocBase& doc, const geo::SCylRect& rect) : m_cells(doc.GetAreaCells()), m_rect(rect) {}

    // Drains the open cell, then opens the next one. At the start no cell is open, so the inner
    // loop ends at once and NextCell opens the first.
    bool Next() override
    {
        for (;;)
        {
            while (NextInCell())
                // An archive may hold features of other classes; only stations are yielded.
                if ((m_station = dynamic_cast<hv::CFeature_Point*>(CellFeature())))
                    return true;
            if (!NextCell())
                return false;
        }
    }
    s57::CFeature* GetFeature() const override { return m_station; }
    hv::CFeature_Point* GetStation() const { return m_station; }

private:
    // Decides which of the two inner iterators is ever filled; the other stays empty for the whole
    // walk.
    static constexpr bool kGeo = std::is_same_v<Geo, GeoFiltered>;

    bool NextInCell()
    {
        // Empty before the first cell and after the last, which counts as nothing left in the
        // cell.
        if constexpr (kGeo)
            return m_spatial && m_spatial->Next();
        else
            return m_list && m_list->Next();
    }
    s57::CFeature* CellFeature() const
    {
        if constexpr (kGeo)
            return m_spatial->GetFeature();
        else
            return m_list->GetFeature();
    }
    bool NextCell()
    {
        // The finished cell's iterator is released before another cell is tried, so a false return
        // leaves both empty.
        m_list.reset();
        m_spatial.reset();
        while (m_next < m_cells.size())
        {
            // Advances before the checks, so a skipped cell is not tried again.
            const hv::CCell_AreaData* cell = m_cells[m_next++];
            // A null slot, or a cell with neither kind of feature, has nothing to iterate.
            if (!cell || (cell->GetDiscreteFeatures().empty() && cell->GetDependentFeatures().empty()))
                continue;
            if constexpr (kGeo)
            {
                // A cell whose index rules out the rectangle is skipped without building an
                // iterator for it.
                if (!cell->GetSpatialIndex().MayIntersect(m_rect, kKindAllFeatures))
                    continue;
                m_spatial.emplace(*cell, m_rect, kKindAllFeatures);
            }
            else
                m_list.emplace(*cell, false);
            return true;
        }
        return false;
    }

    const CDocBase::AreaCells& m_cells;
    std::size_t m_next = 0;
    geo::SCylRect m_rect;
    std::optional<s57::CCell::CFeatureIterator> m_list;
    std::optional<s57::CCell::CFeatureSpatialIterator> m_spatial;
    hv::CFeature_Point* m_station = nullptr;
};

// The stations held by one area only.
template <class Tree, class Geo> class CIter_Uniques : public CIter_Cells<Geo>
{
public:
    CIter_Uniques(const CDocBase& doc, const geo::SCylRect& rect)
        : CIter_Cells<Geo>(doc, rect), m_duplicates(doc.GetDuplicates())
    {
    }
    bool Next() override
    {
        while (CIter_Cells<Geo>::Next())
        {
            const hv::CFeature_Point* station = this->GetStation();
            // Skips every copy of a station held by several areas. One held by areas 3 and 15
            // turns up twice in the cells and is passed over both times; CIter_Duplicates then
            // yields it once.
            if (m_duplicates.contains(station->GetLongName().GetKey()))
                continue;
            if (std::is_same_v<Tree, TreeFiltered> && !station->IsIncluded())
                continue;
            return true;
        }
        return false;
    }

private:
    const CDocBase::Duplicates& m_duplicates;
};

// The copy in use of each station held by several areas, by identifier.
template <class Tree, class Geo> class CIter_Duplicates : public s57::CSpatialIterator_Features
{
public:
    // The map reference is declared before the position, so it is already bound when end() is
    // taken from it.
    CIter_Duplicates(const CDocBase& doc, const geo::SCylRect& rect)
        : m_duplicates(doc.GetDuplicates()), m_at(m_duplicates.end()), m_rect(rect)
    {
    }
    // The first call starts at the beginning and later ones step on from the last match. After a
    // false return the position is the end, from which it must not be stepped again, so a finished
    // iterator must not be asked once more.
    bool Next() override
    {
        m_at = m_first ? m_duplicates.begin() : std::next(m_at);
        m_first = false;
        for (; m_at != m_duplicates.end(); ++m_at)
            if (Qualifies(*m_at->second))
                return true;
        return false;
    }
    // Valid only after Next returned true, since it reads the entry at the current position.
    s57::CFeature* GetFeature() const override { return m_at->second; }

private:
    // These stations come from the map and not from a cell's spatial index, so each is tested
    // against the rectangle itself.
    bool Qualifies(const hv::CFeature_Point& station) const
    {
        if (std::is_same_v<Tree, TreeFiltered> && !station.IsIncluded())
            return false;
        return !std::is_same_v<Geo, GeoFiltered> || station.IntersectsRect(m_rect);
    }

    const CDocBase::Duplicates& m_duplicates;
    CDocBase::Duplicates::const_iterator m_at;
    geo::SCylRect m_rect;
    bool m_first = true;
};

// Runs the iterators it holds from the last pushed to the first.
class CFeatureIterator_Base : public CDocBase::CFeatureIterator
{
public:
    // An exhausted iterator is popped and the one below takes over in the same call. After a true
    // return the top is the one that found the station, and GetFeature relies on that; it must not
    // be called once the stack is empty.
    bool Next() override
    {
        while (!m_stack.empty())
        {
            if (m_stack.back()->Next())
                return true;
            m_stack.pop_back();
        }
        return false;
    }
    // Every iterator pushed yields stations only.
    hv::CFeature_Point* GetFeature() const override
    {
        return static_cast<hv::CFeature_Point*>(m_stack.back()->GetFeature());
    }

    // From the top down.
    ~CFeatureIterator_Base() override
    {
        // A container does not promise the order in which its destructor destroys its elements, so
        // they are popped one by one.
        while (!m_stack.empty())
            m_stack.pop_back();
    }

protected:
    // The duplicates go in first because the last pushed runs first, which puts the single-area
    // stations ahead.
    template <class Tree, class Geo> void PushStations(const CDocBase& doc, const geo::SCylRect& rect)
    {
        m_stack.push_back(std::make_unique<CIter_Duplicates<Tree, Geo>>(doc, rect));
        m_stack.push_back(std::make_unique<CIter_Uniques<Tree, Geo>>(doc, rect));
    }

private:
    std::deque<std::unique_ptr<s57::CSpatialIterator_Features>> m_stack;
};

template <class Tree> class CFeatureIterator_Impl final : public CFeatureIterator_Base
{
public:
    explicit CFeatureIterator_Impl(const CDocBase& doc)
    {
        // The rectangle only fills the parameter; with this tag neither iterator tests it.
        PushStations<Tree, NotGeoFiltered>(doc, geo::SCylRect::World());
    }
};

// The included stations that meet a rectangle.
class CIter_InRect final : public CFeatureIterator_Base
{
public:
    CIter_InRect(const CDocBase& doc, const geo::SCylRect& rect) { PushStations<TreeFiltered, GeoFiltered>(doc, rect); }
};

// Given out when no cell is left, so that a caller gets an iterator that ends at once instead of a
// null pointer.
class CDummyFeatureIterator final : public s57::CSpatialIterator_Features
{
public:
    bool Next() override { return false; }
    s57::CFeature* GetFeature() const override
    {
        static s57::CFeature_Point empty;
        return &empty;
    }
};

// The included stations over the query's rectangle, as two cells of one usage: the single-area
// stations, then the duplicated ones.
class CIter_AllCells final : public s57::CSpatialIterator_Cells
{
public:
    CIter_AllCells(const CDocBase& doc, const geo::SCylRect& rect)
    {
        m_stack.push_back(std::make_unique<CIter_Duplicates<TreeFiltered, GeoFiltered>>(doc, rect));
        m_stack.push_back(std::make_unique<CIter_Uniques<TreeFiltered, GeoFiltered>>(doc, rect));
    }
    // The first call leaves the stack as it is, and each later one drops the cell just finished.
    // Three calls give the single-area stations, the duplicated ones, then false. Dropping a cell
    // destroys its iterator, so a pointer from GetFeatures holds only until the next call.
    bool Next() override
    {
        if (std::exchange(m_first, false))
            return !m_stack.empty();
        if (!m_stack.empty())
            m_stack.pop_back();
        return !m_stack.empty();
    }
    // These cells are in no store's directory.
    const s57::CCellDirectoryEntry& GetDirectoryEntry() const override
    {
        static const s57::CCellDirectoryEntry none;
        return none;
    }
    s57::CSpatialIterator_Features* GetFeatures() override
    {
        static CDummyFeatureIterator dummy;
        return m_stack.empty() ? &dummy : m_stack.back().get();
    }

private:
    std::deque<std::unique_ptr<s57::CSpatialIterator_Features>> m_stack;
    bool m_first = true;
};

// Presents the stations as a single usage, in the shape the chart view expects.
class CIter_Usages final : public s57::CSpatialIterator_Usages
{
public:
    static constexpr s57::SUsage kStationUsage{1, 1};

    CIter_Usages(const CDocBase& doc, const geo::SCylRect& rect) : m_cells(doc, rect) {}
    // True on the first call and false from then on.
    bool Next() override { return std::exchange(m_first, false); }
    s57::SUsage GetUsage() const override { return kStationUsage; }
    // Hands out the same member each time, so the cells can be walked only once, and only while
    // this object lives.
    s57::CSpatialIterator_Cells* GetCells() override { return &m_cells; }
    bool IsGroup1Pass() const override { return false; }

private:
    CIter_AllCells m_cells;
    bool m_first = true;
};
} // namespace

// Kind 1, so excluded stations are visited too.
CIterAll::CIterAll(const CDocBase& doc) : m_iterator(doc.CreateFeatureIterator(1)) {}

// Kind 0 yields the included stations and kind 1 all of them. Another value gives null, which the
// caller has to check for.
std::unique_ptr<CDocBase::CFeatureIterator> CDocBase::CreateFeatureIterator(int kind) const
{
    switch (kind)
    {
    case 0:
        return std::make_unique<CFeatureIterator_Impl<TreeFiltered>>(*this);
    case 1:
        return std::make_unique<CFeatureIterator_Impl<NotTreeFiltered>>(*this);
    default:
        return nullptr;
    }
}

// A null rectangle visits all stations, excluded ones too, while a given one narrows the walk to
// the included stations that meet it. The visitor ends the walk early by returning false.
void CDocBase::ForEachStation(const geo::SCylRect* includedIn, const StationVisit& visit)
{
    std::unique_ptr<CFeatureIterator> iterator;
    if (includedIn)
        iterator = std::make_unique<CIter_InRect>(*this, *includedIn);
    else
        iterator = CreateFeatureIterator(1);
    while (iterator->Next())
        if (!visit(*iterator->GetFeature()))
            return;
}

CDocBase::CFeatureIteratorForChartView::CFeatureIteratorForChartView() = default;

CDocBase::CFeatureIteratorForChartView::~CFeatureIteratorForChartView()
{
    while (!m_stack.empty())
        m_stack.pop_back();
}

// Takes ownership. The last one pushed is iterated first.
void CDocBase::CFeatureIteratorForChartView::Push(std::unique_ptr<s57::CSpatialIterator_Usages> usages)
{
    m_stack.push_back(std::move(usages));
}

// Moves to the next usage, going down to the next source when the top one has none left. The
// getters below read the top, and after the end they return a default usage, null and false.
bool CDocBase::CFeatureIteratorForChartView::Next()
{
    while (!m_stack.empty())
    {
        if (m_stack.back()->Next())
            return true;
        m_stack.pop_back();
    }
    return false;
}

s57::SUsage CDocBase::CFeatureIteratorForChartView::GetUsage() const
{
    return m_stack.empty() ? s57::SUsage() : m_stack.back()->GetUsage();
}

s57::CSpatialIterator_Cells* CDocBase::CFeatureIteratorForChartView::GetCells()
{
    return m_stack.empty() ? nullptr : m_stack.back()->GetCells();
}

bool CDocBase::CFeatureIteratorForChartView::IsGroup1Pass() const
{
    return !m_stack.empty() && m_stack.back()->IsGroup1Pass();
}

// The chart's own features are pushed first and the stations second, so the stations come out
// ahead of the chart. Only the query's area reaches the stations; the chart iterator receives the
// whole query. The document's m_senc must be set before this is called.
std::unique_ptr<CDocBase::CFeatureIteratorForChartView> CDocBase::CreateFeatureIteratorForChartView(
    const s57::CSpatialFilter& query)
{
    auto iterator = std::make_unique<CFeatureIteratorForChartView>();
    iterator->Push(std::make_unique<s57::CSenc::CSpatialIterator>(*m_senc, query));
    iterator->Push(std::make_unique<CIter_Usages>(*this, query.area));
    return iterator;
}
} // namespace tide
