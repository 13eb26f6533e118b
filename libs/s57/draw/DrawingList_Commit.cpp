// Committing a feature's staged objects by kind and priority, the hit maps and the hit query.
#include "s57/Symbol.h"
#include "s57/draw/DrawingList.h"

#include <algorithm>
#include <cmath>

namespace s57
{
namespace
{
// Right and bottom are exclusive, so equal edges already mean no pixels, and {-1, -1, -1, -1}
// counts as empty too.
bool IsEmptyRect(const geo::RECT& r) noexcept
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Rects that merely share an edge do not meet: {0, 0, 5, 5} and {5, 0, 9, 5} compare 5 < 5. An
// empty rect fails the same way.
bool RectsMeet(const geo::RECT& a, const geo::RECT& b) noexcept
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

vc::SRectF ToRectF(const geo::RECT& r) noexcept
{
    return {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
            static_cast<float>(r.bottom - r.top)};
}

geo::RECT FromBounds(const vc::SRect& b) noexcept
{
    return {b.left, b.top, b.left + b.width, b.top + b.height};
}

// The pixels a line touches: a horizontal or vertical line still has an extent.
geo::RECT PixelsOf(const vc::SRectF& b) noexcept
{
    // The far edges are exclusive, hence the added one: a line from (0, 0) to (100, 0) gives {0,
    // 0, 101, 1}, not an empty rect that UniteExtent would drop.
    return {static_cast<std::int32_t>(std::floor(b.left)), static_cast<std::int32_t>(std::floor(b.top)),
            static_cast<std::int32_t>(std::floor(b.left + b.width)) + 1,
            static_cast<std::int32_t>(std::floor(b.top + b.height)) + 1};
}

// How far from a line a hit still counts: half a complex line's style height, or half the pen.
int LineTolerance(const CDrawingList::CLineData& line) noexcept
{
    if (line.complex != 0)
    {
        int h = 0;
        if (line.style)
        {
            const CSymbol::SBox& box = line.style->GetBox();
            // Scales the box height to pixels, rounded: a height of 100 at resolution 254 gives
            // 10, and so a tolerance of 7. Without a style it is 2.
            h = static_cast<int>((box.bottom - box.top) * 0.0003937008 * line.resolution + 0.5);
        }
        return h / 2 + 2;
    }
    return static_cast<int>(line.width1 * 0.5 + 2.0);
}

// Picks the priority of the feature's record that a kind writes. Symbols, upper symbols, numbers
// and texts share the last one, so the latest of them committed in sweep 0 decides it.
int PointByte(int kind) noexcept
{
    return kind == CDrawingList::eAreaFills                                   ? 0
           : kind == CDrawingList::eEdgeLines || kind == CDrawingList::eLines ? 1
                                                                              : 2;
}
} // namespace

geo::RECT CDrawingList::CSymbolObject::GetRect() const
{
    if (hasIcon)
    {
        const auto x = static_cast<std::int32_t>(std::lround(position.x));
        const auto y = static_cast<std::int32_t>(std::lround(position.y));
        return {iconRect.left + x, iconRect.top + y, iconRect.right + x, iconRect.bottom + y};
    }
    if (symbol)
        return symbol->GetExtent(position, rotation, size);
    return {-1, -1, -1, -1};
}

bool CDrawingList::CSymbolObject::IntersectsRect(const geo::RECT& r) const
{
    return RectsMeet(GetRect(), r);
}

void CDrawingList::UniteExtent(const geo::RECT& r) noexcept
{
    if (IsEmptyRect(r))
        return;
    // An empty extent must be replaced, not united: {0, 0, 0, 0} with {45, 45, 55, 55} would
    // otherwise give {0, 0, 55, 55}.
    if (IsEmptyRect(m_DrawnExtent))
    {
        m_DrawnExtent = r;
        return;
    }
    m_DrawnExtent.left = std::min(m_DrawnExtent.left, r.left);
    m_DrawnExtent.top = std::min(m_DrawnExtent.top, r.top);
    m_DrawnExtent.right = std::max(m_DrawnExtent.right, r.right);
    m_DrawnExtent.bottom = std::max(m_DrawnExtent.bottom, r.bottom);
}

// The casts follow kind unchecked, so it must name the list the object came from; a kind not
// listed is read as a number object.
geo::RECT CDrawingList::ExtentOf(int kind, const CDrawObjectBase* object) const
{
    switch (kind)
    {
    case eAreaFills:
    {
        const auto* fill = static_cast<const CAreaFillObject*>(object);
        return fill->area ? FromBounds(fill->area->polygons.GetBounds()) : geo::RECT{};
    }
    case eEdgeLines:
    case eLines:
    {
        const vc::CPixelPolylines& polylines = static_cast<const CLineData*>(object)->polylines;
        return polylines.IsEmpty() ? geo::RECT{} : PixelsOf(polylines.GetBounds());
    }
    case eSymbols:
    case eUpperSymbols:
        return static_cast<const CSymbolObject*>(object)->GetRect();
    case eTexts:
        return static_cast<const CTextObject*>(object)->rect;
    default:
        return GetNumberBox(*static_cast<const CNumberObject*>(object));
    }
}

void CDrawingList::InitPassMaps()
{
    // A pass mostly records about as many hits as the last one, so each table starts at the size the last
    // pass grew it to, not regrowing (and rehashing every entry) from the smallest size again.
    const auto init = [](auto& map) { map.InitHashTable(std::max(kPassTableSize, map.GetHashTableSize())); };
    init(m_ObjectValues);
    init(m_KeyedFeatures);
}

void CDrawingList::CommitSweep(const CFeature* feature, int p, int sweep)
{
    // Upper symbols, numbers and texts follow the display priority, not p, and go no lower than
    // set 8: priority 3 gives 8, priority 9 gives 9.
    const int upper = std::max(m_DisplayPriority, 8);
    // Every object of the sweep belongs to the one feature: its record is read before the first and
    // written back after the last, not looked up twice per object.
    SKeyedFeature keyed;
    bool keyedRead = false;
    const auto record = [&](int kind, CDrawObjectBase* object)
    {
        // The object is already in its set and will be drawn; it just stays out of the extent and
        // the hit records.
        if (!m_UniteUpperSymbols && (kind == eUpperSymbols || kind == eTexts))
            return;
        UniteExtent(ExtentOf(kind, object));
        // Tested after the extent has grown: an object without a hit key counts as drawn, but a
        // query cannot find it.
        if (!m_HitKey)
            return;
        // Must run before the next line overwrites the key, or the count would miss new records.
        m_HitRecordCount += object->hit.hitKey == nullptr;
        object->hit = SDrawObjectInfo{m_HitKey, feature};
        if (!keyedRead)
        {
            // An entry from an earlier commit is carried on, so its cell and the priorities of
            // other kinds survive this one.
            if (const SKeyedFeature* found = m_KeyedFeatures.Lookup(feature))
                keyed = *found;
            else
                keyed.cell = m_Cell;
            keyedRead = true;
        }
        if (sweep == 0)
        {
            // Sweep 1 skips this, so objects added after the feature's own ones can be hit without
            // changing its priorities.
            keyed.stage = 0;
            const auto b = static_cast<std::uint8_t>(m_DisplayPriority & 0xFF);
            const int which = PointByte(kind);
            (which == 0 ? keyed.areaPriority : which == 1 ? keyed.linePriority : keyed.pointPriority) = b;
        }
    };
    const auto move = [&](auto& staged, auto& destination, int kind)
    {
        // Taking from the front and putting to the front reverses the staged order: a, b becomes
        // b, a, ahead of what the set already held.
        while (auto* node = staged.PopFront())
        {
            destination.PushFront(node);
            record(kind, node);
        }
    };
    SDrawObjectLists& low = m_PendingByPriority.at(static_cast<std::size_t>(p));
    SDrawObjectLists& high = m_PendingByPriority.at(static_cast<std::size_t>(upper));
    move(m_Current.areaFills, low.areaFills, eAreaFills);
    move(m_Current.lines, low.lines, eLines);
    move(m_Current.symbols, low.symbols, eSymbols);
    move(m_Current.upperSymbols, high.upperSymbols, eUpperSymbols);
    move(m_Current.numbers, high.numbers, eNumbers);
    move(m_Current.texts, high.texts, eTexts);
    // Edge lines enter no priority set here; they gather in one list for the cell, reversed in the
    // same way.
    while (CEdgeLineObject* edge = m_Current.edgeLines.PopFront())
    {
        m_CellEdgeLines.push_front(edge);
        record(eEdgeLines, edge);
    }
    // A feature that recorded no object in this sweep gets no entry and changes none.
    if (keyedRead)
        m_KeyedFeatures.SetAt(feature, keyed);
}

void CDrawingList::CommitFeature(const CFeature* feature, int priority, bool)
{
    priority = std::clamp(priority, 0, kPriorityCount - 1);
    // Without recording, the staged lists are joined on whole: their order is kept, and no extent,
    // record or hidden mark is made.
    if (!m_RecordHits)
    {
        const int upper = std::max(m_DisplayPriority, 8);
        SDrawObjectLists& low = m_PendingByPriority.at(static_cast<std::size_t>(priority));
        SDrawObjectLists& high = m_PendingByPriority.at(static_cast<std::size_t>(upper));
        low.areaFills.Splice(m_Current.areaFills);
        low.lines.Splice(m_Current.lines);
        low.symbols.Splice(m_Current.symbols);
        high.upperSymbols.Splice(m_Current.upperSymbols);
        high.numbers.Splice(m_Current.numbers);
        high.texts.Splice(m_Current.texts);
        while (CEdgeLineObject* edge = m_Current.edgeLines.PopFront())
            m_CellEdgeLines.push_back(edge);
        return;
    }
    // The feature's own objects go first. This sweep empties the staged lists, so whatever
    // AddHiddenFeatureMarks stages is alone in sweep 1.
    CommitSweep(feature, priority, 0);
    AddHiddenFeatureMarks(feature);
    CommitSweep(feature, priority, 1);
}

// Gives 0 for no hit, 1 for a text, number or symbol, 2 for a line and 3 for an area. AddHit
// prefers the smaller, so a symbol on top of an area wins.
int CDrawingList::CHitIterator::HitKindAt(int listKind, const CDrawObjectBase& object, const geo::RECT& rect)
{
    switch (listKind)
    {
    case eTexts:
        return RectsMeet(static_cast<const CTextObject&>(object).rect, rect) ? 1 : 0;
    case eNumbers:
        return RectsMeet(GetNumberBox(static_cast<const CNumberObject&>(object)), rect) ? 1 : 0;
    case eUpperSymbols:
    case eSymbols:
        return static_cast<const CSymbolObject&>(object).IntersectsRect(rect) ? 1 : 0;
    case eLines:
    case eEdgeLines:
    {
        const auto& line = static_cast<const CLineData&>(object);
        return line.polylines.IsNear(LineTolerance(line), ToRectF(rect)) ? 2 : 0;
    }
    case eAreaFills:
    {
        const auto& fill = static_cast<const CAreaFillObject&>(object);
        return fill.area && fill.area->polygons.IntersectsRect(ToRectF(rect)) ? 3 : 0;
    }
    default:
        return 0;
    }
}

CDrawingList::CHitIterator::CHitIterator(const CDrawingList& list, const geo::RECT& rect)
    : m_list(list), m_rect(rect)
{
    // Mostly one key per feature the pass recorded, and a query over the whole view hits nearly all:
    // sized for that at once, the index is not rehashed a dozen times on the way.
    const std::size_t recorded = m_list.m_KeyedFeatures.GetCount();
    // The added one keeps the size above zero when the pass recorded nothing.
    m_keyIndex.InitHashTable(2 * recorded + 1);
    m_keys.reserve(recorded);
    m_firstHits.reserve(recorded);
    m_hits.reserve(recorded);
    const auto hit = [&](const CDrawObjectBase* object, int kind, bool valued)
    {
        const SDrawObjectInfo* info = HitRecordOf(*object);
        if (!info)
            return;
        AddHit(*info, kind);
        if (!valued)
            return;
        if (const pvc::CDistance* value = m_list.m_ObjectValues.Lookup(object))
        {
            // Values are kept by feature alone, so the smallest wins across its objects and across
            // the keys it was drawn under.
            if (pvc::CDistance* known = m_values.Lookup(info->feature))
            {
                if (*value < *known)
                    *known = *value;
            }
            else
                m_values.SetAt(info->feature, *value);
        }
    };
    const auto scan = [&](const auto* head, int listKind, bool valued)
    {
        for (const auto* object = head; object; object = object->next)
        {
            if (const int kind = HitKindAt(listKind, *object, rect))
                hit(object, kind, valued);
        }
    };
    // A key is listed at its first hit, so the order of buckets, and of the lists within each,
    // sets the order Next() gives.
    for (int b = 0; b < m_list.m_BucketCount; ++b)
    {
        const SDrawObjectLists& lists = m_list.m_Buckets[static_cast<std::size_t>(b)].lists;
        scan(lists.texts.head, eTexts, false);
        scan(lists.numbers.head, eNumbers, true);
        scan(lists.upperSymbols.head, eUpperSymbols, true);
        scan(lists.symbols.head, eSymbols, true);
        scan(lists.lines.head, eLines, false);
        scan(lists.edgeLines.head, eEdgeLines, false);
        scan(lists.areaFills.head, eAreaFills, false);
    }
}

// The index leads from a key to its place in m_keys and m_firstHits; from there the key's hits are
// chained through m_hits, one for each feature.
void CDrawingList::CHitIterator::AddHit(const SDrawObjectInfo& info, int kind)
{
    if (const std::uint32_t* index = m_keyIndex.Lookup(info.hitKey))
    {
        // The new index is written through link before the push_back below, which may move the
        // entry link points into.
        std::uint32_t* link = &m_firstHits[*index];
        for (; *link != kNoHit; link = &m_hits[*link].next)
        {
            SHit& hit = m_hits[*link];
            if (hit.feature == info.feature)
            {
                // Kind 0 counts as not set: 0 then 2 gives 2, 3 then 1 gives 1, and 1 then 3 stays
                // 1.
                if (hit.kind == 0 || hit.kind > kind)
                    hit.kind = kind;
                return;
            }
        }
        *link = static_cast<std::uint32_t>(m_hits.size());
    }
    else
    {
        m_keyIndex.SetAt(info.hitKey, static_cast<std::uint32_t>(m_keys.size()));
        m_keys.push_back(info.hitKey);
        m_firstHits.push_back(static_cast<std::uint32_t>(m_hits.size()));
    }
    m_hits.push_back(SHit{info.feature, kind, kNoHit});
}

bool CDrawingList::CHitIterator::Next()
{
    // The index stops one past the last key, so further calls keep returning false.
    if (m_index < static_cast<int>(m_keys.size()))
        ++m_index;
    return m_index < static_cast<int>(m_keys.size());
}

const CFeature* CDrawingList::CHitIterator::GetFeature() const
{
    if (m_index < 0 || m_index >= static_cast<int>(m_keys.size()))
        return nullptr;
    return m_keys[static_cast<std::size_t>(m_index)];
}

bool CDrawingList::CHitIterator::GetDetails(const CFeature* feature, int& pointPriority, int& linePriority,
                                            int& areaPriority, int& stage, const SCellDirectoryEntry*& cell,
                                            int& hitKind, pvc::CDistance& value) const
{
    // The record comes from the list, not the query: a feature the rect missed still answers true.
    // On false the outputs are untouched.
    const SKeyedFeature* keyed = m_list.m_KeyedFeatures.Lookup(feature);
    if (!keyed)
        return false;
    pointPriority = keyed->pointPriority;
    linePriority = keyed->linePriority;
    areaPriority = keyed->areaPriority;
    stage = keyed->stage;
    cell = keyed->cell;
    // hitKind is written just when the stage is 0 and the feature was hit under the current key;
    // otherwise the caller's value stays.
    if (stage == 0)
    {
        if (GetFeature())
            for (std::uint32_t i = m_firstHits[static_cast<std::size_t>(m_index)]; i != kNoHit;
                 i = m_hits[i].next)
                if (m_hits[i].feature == feature)
                {
                    hitKind = m_hits[i].kind;
                    break;
                }
    }
    const pvc::CDistance* found = m_values.Lookup(feature);
    value = found ? *found : pvc::CDistance();
    return true;
}
} // namespace s57
