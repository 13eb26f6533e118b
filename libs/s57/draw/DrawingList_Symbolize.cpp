// One feature of a pass: its look-up entry, date validity, priorities and minimum scale, the execution of
// its symbology instructions, its boxes, and the marks of keyed features that drew nothing.
#include "pvc/Iso8601.h"
#include "s57/ColourTokens.h"
#include "s57/Feature.h"
#include "s57/PresentationLibrary.h"
#include "s57/VectorAreas.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/Prefetch.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace s57
{
namespace
{
// These must equal the codes stored in a feature's attribute list, since the list is matched
// against them by number.
enum : std::uint32_t
{
    eDATEND = 85,
    eDATSTA = 86,
    eINFORM = 102,
    ePEREND = 118,
    ePERSTA = 119,
    ePICREP = 120,
    eSCAMIN = 133,
    eTXTDSC = 158,
    eNINFOM = 300,
    eNTXTDS = 304,
};

// Two number spaces share this enum. The first six are colours, handed to fills and lines; the
// last three are symbol numbers, handed to AddSymbol and its relatives. Both are plain int, so the
// compiler does not notice when one is passed in place of the other.
enum : int
{
    eNODTA = 21,
    eCHGRF = 27,
    eCHGRN = 29,
    eCHWHT = 34,
    eDEPVS = 54,
    eUIBCK = 70,
    eCHDATD01 = 86,
    eINFORM01 = 200,
    eQUESMRK1 = 258,
};

// The largest unsigned value, so no display scale can exceed it and the feature is not limited by
// scale. Stored in the signed m_Scamin it becomes -1, the value other places assign directly.
constexpr std::uint32_t kNoScamin = 0xFFFFFFFFu;

// Whether any of the five information attributes is there, in one walk of the list: every feature of
// every frame asks.
bool HasInformation(const CListOfAttributes& attributes)
{
    const int count = attributes.GetCount();
    for (int i = 0; i < count; ++i)
        switch (attributes.GetCode(i))
        {
        case eINFORM:
        case eNINFOM:
        case eTXTDSC:
        case eNTXTDS:
        case ePICREP:
            return true;
        default:
            break;
        }
    return false;
}

// Leaves text untouched and returns false when the attribute is absent; an attribute that is
// present but empty still returns true, so callers that index into the text must test for that.
bool AttributeText(const CFeature* feature, int code, QString& text)
{
    const char16_t* value = nullptr;
    if (!feature->GetAttributes().FindValue(static_cast<std::uint32_t>(code), value))
        return false;
    text = BlockText(value);
    return true;
}

// An attribute's colour token, else the literal; false when neither is there.
bool ResolveColour(const CFeature* feature, const CSymbology::SArgument<int>& argument, int& colour)
{
    // An attribute that is present decides alone: the literal is not tried even if its token turns
    // out to be unknown. A true result therefore does not promise a usable colour, and callers
    // compare with -1 as well.
    QString text;
    if (argument.fromAttribute && AttributeText(feature, argument.attributeCode, text))
    {
        colour = FindColourToken(text);
        return true;
    }
    if (!argument.hasLiteral)
        return false;
    colour = argument.value;
    return true;
}

// A symbol, pattern or line-style name from an attribute through the table, else the literal value.
template <class T>
bool ResolveSymbol(const CFeature* feature, const CSymbology::SArgument<T>& argument, const CSymbolDB* table,
                   int& value)
{
    // Without a table, as when there is no presentation library, a name cannot be looked up and
    // only the literal can answer. With a table, a present attribute wins over the literal
    // whatever FindValue returns.
    QString text;
    if (argument.fromAttribute && table && AttributeText(feature, argument.attributeCode, text))
    {
        value = table->FindValue(text);
        return true;
    }
    if (!argument.hasLiteral)
        return false;
    value = static_cast<int>(argument.value);
    return true;
}

// The cast is valid only because the primitive was tested first; other kinds give null, which the
// caller has to check.
const CFeature_Point* AsPoint(const CFeature* feature)
{
    return feature->GetPrimitive() == ePrimitivePoint ? static_cast<const CFeature_Point*>(feature) : nullptr;
}

// Points and soundings come back with a default rectangle, so callers test IsEmpty before they
// trust a coordinate.
geo::SCylRect GeographicExtent(const CFeature* feature)
{
    if (feature->GetPrimitive() == ePrimitiveArea)
        return static_cast<const CFeature_Area*>(feature)->GetBoundingCylRect();
    if (feature->GetPrimitive() == ePrimitiveLine)
        return static_cast<const CFeature_Line*>(feature)->GetBoundingCylRect();
    return {};
}

// What the drawing of an area or line feature reads, one dependent load after another: the feature, its
// areas and edge list, the faces and edges, the faces' uses and the edges' nodes. Step s asks for level
// s of that chain and reads only what step s - 1 asked for one feature's drawing before, so no step
// waits for memory itself. Asking for more per feature, or further ahead, was not faster. Step 2 also
// hands the feature to askSlots, which can then ask for the pass's own look-ups of it from what step 1
// brought in (its areas and edge list).
template <class AskSlots>
class CFeatureChainAhead
{
public:
    // AddFeatures draws a feature this many positions after it entered step 0, so all five steps
    // have run for it by then.
    static constexpr std::size_t kSteps = 5;

    explicit CFeatureChainAhead(AskSlots askSlots)
        : m_askSlots(askSlots)
    {
    }

    // Steps 0 .. kSteps - 1 of the features at position - 0 .. position - (kSteps - 1), those there are.
    void AllSteps(std::span<const CFeature* const> features, std::size_t position) noexcept
    {
        // When this holds, all five positions lie inside the list and need no check of their own.
        // The slower path below serves the first four positions and those past the end.
        if (position >= kSteps - 1 && position < features.size()) [[likely]]
        {
            Step<0>(features[position], position);
            Step<1>(features[position - 1], position - 1);
            Step<2>(features[position - 2], position - 2);
            Step<3>(features[position - 3], position - 3);
            Step<4>(features[position - 4], position - 4);
            return;
        }
        // Gives null for a position before the start or past the end. At position 2, for example,
        // steps 3 and 4 get null, and their position - 3 and position - 4 wrap around; Step
        // returns on the null feature before it uses them.
        const auto at = [&](std::size_t back) {
            return position >= back && position - back < features.size() ? features[position - back] : nullptr;
        };
        Step<0>(at(0), position);
        Step<1>(at(1), position - 1);
        Step<2>(at(2), position - 2);
        Step<3>(at(3), position - 3);
        Step<4>(at(4), position - 4);
    }

private:
    // The first few are enough to cover the wait; a feature of more asks for the rest as it goes.
    static constexpr std::size_t kAhead = 8;

    // What step 1 read from the feature, kept so that the later steps can go on from these
    // pointers without reading the feature's kind again.
    struct SLinks
    {
        const CVector_Areas* areas = nullptr;
        const std::vector<CVector_Edge*>* edges = nullptr;
        int primitive = 0;
    };

    template <int S> void Step(const CFeature* feature, std::size_t position) noexcept
    {
        if (!feature)
            return;
        // Kept from step 1 to step 4, which comes kSteps - 2 features later.
        SLinks& links = m_links[position % m_links.size()];
        if constexpr (S == 0)
        {
            // The kind is not known before the object is read: as many lines as the largest one.
            const char* p = reinterpret_cast<const char*>(feature);
            // For a smaller kind of feature this runs past the end of the object, which is allowed
            // because a prefetch is only a hint and does not fault.
            for (std::size_t offset = 0; offset < sizeof(CFeature_Area); offset += 64)
                __builtin_prefetch(p + offset);
            // The object need not start on a cache line, so strides of 64 can miss its tail. With
            // 100 bytes starting 48 into a line, offsets 0 and 64 touch the first two lines, while
            // the last byte lies in a third.
            __builtin_prefetch(p + sizeof(CFeature_Area) - 1);
        }
        else if constexpr (S == 1)
        {
            // The slot still holds the links of the feature eight positions earlier. Cleared, it
            // makes steps 2 to 4 do nothing for points and soundings, which set neither pointer.
            links = {};
            const int primitive = feature->GetPrimitive();
            links.primitive = primitive;
            if (primitive == ePrimitiveArea)
            {
                const auto* area = static_cast<const CFeature_Area*>(feature);
                links.areas = &area->GetAreas();
                links.edges = &area->GetEdges();
                PrefetchObject(links.areas);
            }
            else if (primitive == ePrimitiveLine)
                links.edges = &static_cast<const CFeature_Line*>(feature)->GetEdges();
            if (links.edges)
                __builtin_prefetch(links.edges->data());
        }
        else if constexpr (S == 2)
        {
            // Edges are set for lines and areas alone, so the callback is not run for other kinds.
            if (links.edges)
                m_askSlots(feature, links.primitive);
            if (links.areas)
                __builtin_prefetch(links.areas->GetAreas().data());
            for (const CVector_Edge* edge : Edges(links))
                if (edge)
                    PrefetchObject(edge);
        }
        else if constexpr (S == 3)
        {
            // The face and edge pointers are read from the arrays that step 2 asked for, and the
            // node pointers from the edges it asked for. Reading them a step earlier would stall
            // on memory.
            for (const CVector_Area* face : Faces(links))
                if (face)
                    PrefetchObject(face);
            for (const CVector_Edge* edge : Edges(links))
                if (edge)
                    for (const vc::CNode* node : {edge->GetStartNode(), edge->GetEndNode()})
                        if (node)
                            __builtin_prefetch(&node->GetPosition());
        }
        else
        {
            for (const CVector_Area* face : Faces(links))
                if (face)
                    __builtin_prefetch(face->GetEdgeUses().data());
        }
    }

    static std::span<const CVector_Area* const> Faces(const SLinks& links) noexcept
    {
        if (!links.areas)
            return {};
        const std::vector<CVector_Area*>& faces = links.areas->GetAreas();
        return {faces.data(), std::min(faces.size(), kAhead)};
    }
    static std::span<const CVector_Edge* const> Edges(const SLinks& links) noexcept
    {
        if (!links.edges)
            return {};
        return {links.edges->data(), std::min(links.edges->size(), kAhead)};
    }

    AskSlots m_askSlots;
    // Four features are between steps 1 and 4 at a time, so fewer than four slots would let one
    // overwrite another's links. Feature 10 uses slot 2 from position 11 to 14, and the next user
    // of that slot is feature 18, which writes it at position 19.
    std::array<SLinks, 8> m_links{};
};
} // namespace

// Collects one box per geographic position: whatever is drawn at the same place is merged into a
// single rectangle. {10, 10, 20, 20} followed by {15, 5, 30, 18} becomes {10, 5, 30, 20}.
void CDrawingList::CBoxSet::Include(const geo::SCylPoint& position, const geo::RECT& rect)
{
    // Empty rectangles add no entry, so a feature that drew nothing leaves the set empty.
    // SymbolizeFeature relies on this to decide whether a highlighted feature needs a substitute
    // box.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const auto [it, inserted] = boxes.emplace(position, rect);
    if (inserted)
        return;
    geo::RECT& box = it->second;
    // An empty stored box is replaced, not merged, because a union with a zero rectangle would
    // stretch to the pixel origin.
    if (box.right <= box.left || box.bottom <= box.top)
    {
        box = rect;
        return;
    }
    box = {std::min(box.left, rect.left), std::min(box.top, rect.top), std::max(box.right, rect.right),
           std::max(box.bottom, rect.bottom)};
}

// Symbolizes the feature with its slaves first and draws the collected boxes afterwards, since a
// box's size is known only once its symbols and texts exist. m_HitKey stays on this feature
// throughout, so code working on a slave can still tell which feature it was reached from.
void CDrawingList::AddFeature(const CFeature* feature)
{
    if (!feature)
        return;
    m_HitKey = feature;
    SymbolizeFeature(feature);
    if (m_Boxes.mode != 0)
    {
        // Copied: symbolizing the point again below may add boxes of its own.
        const CBoxSet boxes = m_Boxes;
        for (const auto& [position, box] : boxes.boxes)
        {
            // Three pixels of margin on each side: a box of {100, 100, 120, 130} is drawn as {97,
            // 97, 123, 133}.
            const geo::RECT r{box.left - 3, box.top - 3, box.right + 3, box.bottom + 3};
            // Covers the interior as well when hits are recorded; the outline of mode 1 alone
            // would leave it empty.
            if (m_RecordHits)
                AddRectangleFill(r, eNODTA, 0);
            const auto x0 = static_cast<float>(r.left);
            const auto y0 = static_cast<float>(r.top);
            const auto x1 = static_cast<float>(r.right);
            const auto y1 = static_cast<float>(r.bottom);
            const std::vector<geo::SPixelF> outline{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
            // Symbolizing left the values of the last feature or slave here. The box gets group 1
            // and no scale limit instead, or it would inherit theirs.
            m_ViewingGroup = 1;
            m_Scamin = -1;
            if (boxes.mode == 1)
            {
                AddPixelPolyline(outline, 0, static_cast<float>(boxes.width), boxes.colour);
                CommitFeature(feature, 9, true);
            }
            else
            {
                // Fill and outline are committed separately because a commit carries one priority:
                // the fill goes to 8, the outline to 9. Added together they would share one.
                AddRectangleFill(r, eUIBCK, boxes.transparency);
                CommitFeature(feature, 8, true);
                AddPixelPolyline(outline, 0, static_cast<float>(boxes.width), boxes.colour);
                CommitFeature(feature, 9, true);
                if (feature->GetPrimitive() == ePrimitivePoint)
                {
                    // Its texts lie over the box already (texts go to the top priorities); again they
                    // would be drawn twice.
                    m_NoTexts = true;
                    // Boxes this call collects land in m_Boxes and not in the copy being walked,
                    // so they do not extend the loop; the reset below discards them.
                    SymbolizeFeature(feature);
                    m_NoTexts = false;
                }
            }
        }
        // Without the reset the next feature would start with a box mode and with these boxes, and
        // draw them a second time.
        m_Boxes.Reset();
    }
    m_HitKey = nullptr;
}

// Runs kSteps rounds past the end so that the last features are drawn too. With three features k
// goes from 0 to 7: feature 0 takes its five steps at k = 0 to 4 and is drawn at k = 5, feature 2
// is drawn at k = 7. Null entries are skipped both by the chain and by AddFeature.
void CDrawingList::AddFeatures(std::span<const CFeature* const> features)
{
    CFeatureChainAhead ahead([this](const CFeature* feature, int primitive) {
        PrefetchFeatureSlots(feature, primitive);
    });
    constexpr std::size_t kSteps = decltype(ahead)::kSteps;
    // Tells SymbolizeFeature that the slots of the listed features are already asked for. Slaves
    // do not pass through the chain, so it still asks for theirs, and the flag has to be cleared
    // again for features added one at a time.
    m_SlotsAskedAhead = true;
    // Feature k enters the chain's first step while feature k - kSteps is drawn.
    for (std::size_t k = 0; k < features.size() + kSteps; ++k)
    {
        ahead.AllSteps(features, k);
        if (k >= kSteps)
            AddFeature(features[k - kSteps]);
    }
    m_SlotsAskedAhead = false;
}

// Asks for the table entries keyed by the feature's areas object and by its edges. These are hints
// only: leaving them out changes the speed but not the drawing. Points and soundings have neither
// and return early.
void CDrawingList::PrefetchFeatureSlots(const CFeature* feature, int primitive) const noexcept
{
    const CFeatureEdges* edges = nullptr;
    if (primitive == ePrimitiveArea)
    {
        const auto* area = static_cast<const CFeature_Area*>(feature);
        m_PixelAreas.Prefetch(&area->GetAreas());
        edges = area;
    }
    else if (primitive == ePrimitiveLine)
        edges = static_cast<const CFeature_Line*>(feature);
    if (!edges)
        return;
    // The first few are enough to cover the wait; a long line asks for the rest as it goes.
    constexpr std::size_t kAhead = 8;
    const std::vector<CVector_Edge*>& list = edges->GetEdges();
    for (std::size_t i = 0; i < list.size() && i < kAhead; ++i)
        m_EdgeLines.Prefetch(list[i]);
}

// Takes one of three ways: nothing is drawn without an entry or outside the feature's dates,
// otherwise the entry runs normally or in its highlighted form. The slaves follow in each case,
// with their own entry, dates and highlight, even if the master drew nothing. The feature must not
// be null, and slave links must not form a cycle, as the recursion has no other end.
void CDrawingList::SymbolizeFeature(const CFeature* feature)
{
    const int primitive = feature->GetPrimitive();
    // The look-ups of the feature's areas and edges come after the symbology's own work: their slots
    // can be on the way meanwhile.
    if (!m_SlotsAskedAhead || feature != m_HitKey)
        PrefetchFeatureSlots(feature, primitive);
    // Areas follow the boundary setting, while lines, points and soundings follow the point
    // setting. Without settings both give true.
    const bool plain = primitive == ePrimitiveArea ? !(m_Settings && m_Settings->symbolizedBoundaries)
                                                   : (m_Settings ? m_Settings->simplifiedPoints : true);
    CPresentationLibrary* const library = GetPresentationLibrary();
    // The look-up caches its answer in the feature's working word, which is meant to be written while
    // drawing.
    const CSymbology* entry = library ? library->LookUp(const_cast<CFeature&>(*feature), plain) : nullptr;
    // The date test comes before the highlight test, so a highlighted feature outside its dates is
    // not drawn either. Stage 3 marks this case; stages 1 and 2 come from ExecuteSymbology.
    if (!entry || GetDateValidity(feature) == 2)
    {
        if (m_RecordHits)
            RecordKeyedFeature(feature, 3);
    }
    else if (!IsHighlighted(feature))
    {
        m_DisplayPriority = std::clamp(entry->GetDisplayPriority(), 0, kPriorityCount - 1);
        m_Radar = entry->IsOverRadar() ? 1 : 0;
        m_ViewingGroup = static_cast<int>(entry->GetViewingGroup());
        // The minimum scale comes from the settings' entry for the object class if there is one,
        // then from the feature's SCAMIN attribute, else there is no limit. ReadPlainDigits is
        // tried first and GetUnsigned takes the values it declines; if both fail, the limit is set
        // back to none, whatever they left in the variable.
        std::uint32_t scamin = kNoScamin;
        const auto* entries = m_HasScaminEntries && m_Settings ? &m_Settings->scaminEntries : nullptr;
        // The default iterator only gives the expression a type when there are no entries. It must
        // not be compared with anything, which is why the next test checks entries first.
        const auto found = entries ? entries->find(feature->GetObjectClass()) : decltype(entries->end()){};
        if (entries && found != entries->end())
            scamin = static_cast<std::uint32_t>(found->second);
        else if (const char16_t* text = nullptr; !feature->GetAttributes().FindValue(eSCAMIN, text))
            scamin = kNoScamin;
        else if (!ReadPlainDigits(text, scamin) && !feature->GetAttributes().GetUnsigned(scamin, eSCAMIN))
            scamin = kNoScamin;
        m_Scamin = static_cast<int>(scamin);
        ExecuteSymbology(feature, *entry);
    }
    else
    {
        // Points and soundings are highlighted by a box around them, lines and areas by running a
        // second symbology over their normal one. Group 1 and no scale limit replace the entry's
        // own values for both.
        const bool point = primitive == ePrimitivePoint || primitive == ePrimitiveSounding;
        if (point)
        {
            // The mode has to be set before ExecuteSymbology, which collects boxes only while it
            // is not 0.
            m_Boxes.mode = 2;
            m_Boxes.transparency = 2;
            m_Boxes.colour = eCHGRN;
            m_Boxes.width = 2;
            m_DisplayPriority = 9;
            m_Radar = 1;
        }
        else
        {
            m_DisplayPriority = std::clamp(entry->GetDisplayPriority(), 0, kPriorityCount - 1);
            m_Radar = entry->IsOverRadar() ? 1 : 0;
        }
        m_ViewingGroup = 1;
        m_Scamin = -1;
        ExecuteSymbology(feature, *entry);
        if (const CSymbology* highlight = GetHighlightSymbology(primitive))
        {
            m_DisplayPriority = 9;
            m_Radar = 1;
            m_ViewingGroup = 1;
            m_Scamin = -1;
            ExecuteSymbology(feature, *highlight);
        }
        // A highlighted point or sounding that yielded no box would not be visible as highlighted,
        // so it gets one computed from its position.
        if (m_Boxes.mode == 2 && m_Boxes.boxes.empty())
        {
            if (const CFeature_Point* p = AsPoint(feature); p && m_Projection)
            {
                geo::SPixelF pixel;
                m_Projection->GeoToPixel(pixel, p->GetPoint().GetPosition());
                // At 100 dpi h is 5, so a point at pixel (200, 300) gets {195, 295, 206, 306}:
                // eleven pixels each way, the right and bottom edges being exclusive.
                const int h = m_PassSymbolDpi / 20;
                m_Boxes.Include(p->GetPoint().GetPosition(),
                                {static_cast<std::int32_t>(pixel.x - h), static_cast<std::int32_t>(pixel.y - h),
                                 static_cast<std::int32_t>(pixel.x + h + 1), static_cast<std::int32_t>(pixel.y + h + 1)});
            }
            else if (primitive == ePrimitiveSounding && m_Projection && ShowsSmallTexts())
                AddHighlightedSoundingBoxes(feature);
        }
    }
    CFeature::CSlaveIterator slaves(*feature);
    while (slaves.Next())
        if (slaves.GetSlave())
            SymbolizeFeature(slaves.GetSlave());
}

// Estimates each label's size from its number of figures instead of measuring what was drawn. The
// caller must have checked that the feature is a sounding and that m_Projection is set, since both
// are used here without a test.
void CDrawingList::AddHighlightedSoundingBoxes(const CFeature* feature)
{
    // The highlight's depth picks the soundings (within 1 cm) that get a box the size of their label.
    double wanted = 0;
    if (!GetHighlightDepth(feature, wanted))
        return;
    const int unit = m_Settings ? m_Settings->heightUnit : 12;
    const auto away = [](double x) { return static_cast<long long>(std::round(x)); }; // half away from zero
    CVector_Sounding::CSoundingIterator soundings(static_cast<const CFeature_Sounding*>(feature)->GetSounding(),
                                                 m_Projection->GetCylRect());
    while (soundings.Next())
    {
        const CVector_Sounding::SSounding& sounding = soundings.Get();
        // The cast truncates towards zero, so a difference below 1 cm either way matches: 12.345
        // against 12.34 gives 0 and is kept, 12.36 gives 2 and is skipped.
        if (static_cast<long long>((sounding.depth - wanted) / 0.01) != 0)
            continue;
        geo::SPixelF p;
        if (!m_Projection->GeoToPixel(p, sounding.position))
            continue;
        geo::RECT rect;
        if (unit == 12)
        {
            // Works in tenths of a metre without the sign. left and right count the symbol widths
            // on each side of the position: 7.4 m gives m = 74 and 1 + 1, 12.3 m gives 123 and 2 +
            // 1, 12.0 m gives 120 and 1 + 1, 45.6 m gives 456 and 1 + 1, 1234 m gives 12340 and 2
            // + 2.
            const long long m = std::llabs(away(sounding.depth * 10));
            int left = 1, right = 1;
            if (m < 100)
                left = right = 1;
            else if (m < 310)
                left = m % 10 == 0 ? 1 : 2;
            else if (m < 1000)
                left = 1;
            else if (m < 10000)
                left = 2;
            else if (m < 100000)
                left = right = 2;
            else
                left = 3, right = 2;
            const int r = m_PassSymbolDpi;
            // Integer division throughout. At 150 dpi w is 10, so a label of 2 + 1 widths at pixel
            // (100, 100) gets {80, 93, 111, 110}.
            const int w = r / 15;
            rect = {static_cast<std::int32_t>(p.x - w * left), static_cast<std::int32_t>(p.y - r / 20),
                    static_cast<std::int32_t>(p.x + w * right + 1), static_cast<std::int32_t>(p.y + r / 16 + 1)};
        }
        else
        {
            const double d = pvc::CDistance(sounding.depth, pvc::CDistance::Metres).GetValue(unit);
            // m is in tenths for each unit so that one set of limits serves all. Unit 7 is rounded
            // to whole units first: 23.4 becomes 230 there and 234 in the others.
            const long long m = std::llabs(unit == 7 ? away(d) * 10 : away(d * 10));
            // Counts the figures before the decimal point: 74 gives 1, 234 gives 2, 12340 gives 4,
            // and from 100000 on it stays at 5.
            int n = m < 100 ? 1 : m < 1000 ? 2 : m < 10000 ? 3 : m >= 100000 ? 5 : 4;
            bool tall = false;
            // Adds a figure for the tenths, always below 10 and from there to below 31 only when
            // they are not zero. 7.4 takes two figures and 23.4 three, while 23.0 and 45.6 take
            // two without a tenth.
            if (unit != 7 && (m < 100 || (m < 310 && m % 10 != 0)))
            {
                ++n;
                tall = true;
            }
            const int size = std::clamp(static_cast<int>(std::lround(m_NumberDpi * 0.13818897637795274)), 1, 255);
            CFontCache::SFontEntry& font = m_Fonts.GetFont(size, 0);
            const double w = font.GetWidth(n);
            const double h = font.GetHeight();
            // The box is centred on the position for the plain height; a label with tenths keeps
            // the same top and reaches 1.3 heights down.
            const double x0 = p.x - w / 2, y0 = p.y - h / 2;
            rect = {static_cast<std::int32_t>(away(x0)), static_cast<std::int32_t>(away(y0)),
                    static_cast<std::int32_t>(away(x0 + w)), static_cast<std::int32_t>(away(y0 + (tall ? h * 1.3 : h)))};
        }
        m_Boxes.Include(sounding.position, rect);
    }
}

// Returns 0 when no date could be used, 1 when the feature is in force by its dates and 2 when it
// is outside them. A date that cannot be parsed counts as absent, so it does not hide the feature.
int CDrawingList::GetDateValidity(const CFeature* feature) const
{
    // The four dates are found in one walk of the list, the first of each code as a look-up finds it: most
    // features have none, and every feature of every frame asks.
    const CListOfAttributes& attributes = feature->GetAttributes();
    const char16_t* periodStart = nullptr;
    const char16_t* periodEnd = nullptr;
    const char16_t* dateStart = nullptr;
    const char16_t* dateEnd = nullptr;
    const int count = attributes.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const std::uint16_t code = attributes.GetCode(i);
        const char16_t** found = code == ePERSTA   ? &periodStart
                                 : code == ePEREND ? &periodEnd
                                 : code == eDATSTA ? &dateStart
                                 : code == eDATEND ? &dateEnd
                                                   : nullptr;
        if (found && !*found)
            *found = attributes.GetValue(i);
    }
    if (!periodStart && !periodEnd && !dateStart && !dateEnd)
        return 0;
    // In this mode the first date that parses settles the answer as 1, and no date can hide the
    // feature.
    const bool allInForce = m_Settings && m_Settings->dateMode == 2;
    int result = 0;
    // A period counts only with both ends; one end alone is ignored, unlike the fixed dates below,
    // which each work alone.
    if (periodStart && periodEnd)
    {
        const QString start = BlockText(periodStart);
        const QString end = BlockText(periodEnd);
        pvc::CDateTime from;
        pvc::CDateTime to;
        // The end is parsed with the start as its reference, so the start must succeed first; the
        // && keeps that order.
        if (pvc::ParseIso8601Date(from, m_PassDate, start, false, m_PassDate, true) &&
            pvc::ParseIso8601Date(to, from, end, true, m_PassDate, true))
        {
            if (allInForce)
                return 1;
            // Both comparisons are strict, so a pass date equal to the noon of either end is still
            // inside the period.
            if (GetLocalNoon(from) > m_PassDate || GetLocalNoon(to) < m_PassDate)
                return 2;
            // Not returned yet: a fixed date below can still put the feature outside, and 2 wins
            // over 1.
            result = 1;
        }
    }
    pvc::CDateTime when;
    if (dateStart && pvc::ParseIso8601DateTime(when, BlockText(dateStart), m_PassDate, true))
    {
        if (allInForce)
            return 1;
        if (GetLocalNoon(when) > m_PassDate)
            return 2;
        result = 1;
    }
    if (dateEnd && pvc::ParseIso8601DateTime(when, BlockText(dateEnd), m_PassDate, true))
    {
        if (allInForce)
            return 1;
        if (GetLocalNoon(when) < m_PassDate)
            return 2;
        result = 1;
    }
    return result;
}

// The first record stays. A feature seen again, for another stage or in another cell, does not
// replace what is already known about it.
void CDrawingList::RecordKeyedFeature(const CFeature* feature, int stage)
{
    if (m_KeyedFeatures.Lookup(feature))
        return;
    SKeyedFeature keyed;
    keyed.stage = stage;
    keyed.cell = m_Cell;
    m_KeyedFeatures.SetAt(feature, keyed);
}

// Adds a substitute mark where the drawing of the feature's own kind is missing: a question mark
// for a point, a line, a fill, or marks at the soundings. A priority of 255 in the record means
// that nothing of that kind was drawn. Nothing is committed here; that is left to the caller.
void CDrawingList::AddHiddenFeatureMarks(const CFeature* feature)
{
    SKeyedFeature keyed;
    if (const SKeyedFeature* found = m_KeyedFeatures.Lookup(feature))
        keyed = *found;
    const bool anyDrawn = keyed.areaPriority != 255 || keyed.linePriority != 255 || keyed.pointPriority != 255;
    // Unless hidden features are to be marked, only one that drew something of another kind goes
    // on. An area whose symbol was drawn at priority 5 but whose areaPriority is 255, for
    // instance, still gets its fill.
    if (!m_MarkHidden && !anyDrawn)
        return;
    // Saved because the marks are added under group 1 and the caller's group has to be back in
    // place on return.
    const int viewingGroup = m_ViewingGroup;
    m_ViewingGroup = 1;
    m_Scamin = -1;
    switch (feature->GetPrimitive())
    {
    case ePrimitivePoint:
        if (keyed.pointPriority == 255)
            AddSymbolAt(static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition(), eQUESMRK1, 180, false, 1);
        break;
    case ePrimitiveLine:
        if (keyed.linePriority == 255)
            AddLineStyle(feature, 0, 3, eCHGRF);
        break;
    case ePrimitiveArea:
        if (keyed.areaPriority == 255)
            AddAreaColour(feature, eDEPVS, 0);
        break;
    case ePrimitiveSounding:
        // Metres are shown as sounding symbols, so the mark is a question mark among them; other units
        // as figures.
        if (keyed.pointPriority == 255 && m_ShowSmallTexts[0] && m_Projection)
        {
            const bool symbols = !m_Settings || m_Settings->heightUnit == 12;
            SNumberLabel label;
            label.mode = 1;
            // Every sounding gets the same two figures as its mark; the real depth travels
            // separately with each call.
            label.SetText(u"00");
            CVector_Sounding::CSoundingIterator it(static_cast<const CFeature_Sounding*>(feature)->GetSounding(),
                                                   m_Projection->GetCylRect());
            while (it.Next())
            {
                const pvc::CDistance depth(it.Get().depth, pvc::CDistance::Metres);
                if (symbols)
                    AddSoundingSymbols(it.Get().position, {eQUESMRK1}, depth);
                else
                    AddNumberLabel(it.Get().position, label, depth);
            }
        }
        break;
    default:
        break;
    }
    m_ViewingGroup = viewingGroup;
}

// Runs an entry's instructions in list order and commits the result, followed by the information
// and date marks. A conditional procedure at the front runs before the visibility test, so the
// test sees the viewing group and minimum scale as they stand after it. Returns false if the
// feature is hidden by either.
bool CDrawingList::ExecuteSymbology(const CFeature* feature, const CSymbology& entry)
{
    const CSymbology::DrawInfoList& list = entry.GetInstructions();
    std::size_t start = 0;
    if (!list.empty() && list.front()->GetKind() == CSymbology::CDrawInfo::CS)
    {
        ExecuteConditionalProcedure(feature, static_cast<const CSymbology::CDrawInfoCS&>(*list.front()), entry);
        start = 1;
    }
    // Stage 1 is a hidden viewing group, stage 2 a scale beyond the minimum. With a limit of
    // 50000, a display scale of 50000 still shows and 60000 does not. The comparison is unsigned
    // on purpose: as a signed number the -1 for no limit would hide everything.
    int stage = 0;
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        stage = 1;
    else if (static_cast<std::uint32_t>(m_DisplayScale) > static_cast<std::uint32_t>(m_Scamin) &&
             !(m_Settings && m_Settings->ignoreScamin))
        stage = 2;
    if (stage != 0)
    {
        // Drops what the leading procedure has already added; left in place, it would be committed
        // although the feature is hidden.
        ReleaseCurrent();
        if (m_RecordHits)
        {
            RecordKeyedFeature(feature, stage);
            CommitFeature(feature, m_DisplayPriority, m_Radar != 0);
        }
        return false;
    }
    CPresentationLibrary* const library = GetPresentationLibrary();
    const int primitive = feature->GetPrimitive();
    for (std::size_t i = start; i < list.size(); ++i)
    {
        const CSymbology::CDrawInfo& instruction = *list[i];
        switch (instruction.GetKind())
        {
        case CSymbology::CDrawInfo::AC:
        {
            const auto& ac = static_cast<const CSymbology::CDrawInfoAC&>(instruction);
            int colour = -1;
            if (!ResolveColour(feature, ac.colour, colour))
                break;
            // Only the first character counts and it must be 0 to 3: "2" gives 2. Other or empty
            // text falls back to the literal, and without one to 0.
            int transparency = 0;
            QString text;
            if (ac.transparency.fromAttribute && AttributeText(feature, ac.transparency.attributeCode, text) &&
                !text.isEmpty() && text[0] >= u'0' && text[0] <= u'3')
                transparency = text[0].unicode() - u'0';
            else if (ac.transparency.hasLiteral)
                transparency = ac.transparency.value;
            if (colour != -1 && primitive == ePrimitiveArea)
                AddAreaColour(feature, colour, transparency);
            break;
        }
        case CSymbology::CDrawInfo::AP:
            ExecuteAreaPattern(feature, static_cast<const CSymbology::CDrawInfoAP&>(instruction));
            break;
        case CSymbology::CDrawInfo::LC:
        {
            const auto& lc = static_cast<const CSymbology::CDrawInfoLC&>(instruction);
            int pattern = 0;
            if (ResolveSymbol(feature, lc.lineStyle, library ? &library->GetLineStyles() : nullptr, pattern) &&
                (primitive == ePrimitiveLine || primitive == ePrimitiveArea))
                AddComplexLine(feature, pattern);
            break;
        }
        case CSymbology::CDrawInfo::LS:
            ExecuteLineStyle(feature, static_cast<const CSymbology::CDrawInfoLS&>(instruction));
            break;
        case CSymbology::CDrawInfo::SY:
        {
            const auto& sy = static_cast<const CSymbology::CDrawInfoSY&>(instruction);
            int symbol = 0;
            if (!ResolveSymbol(feature, sy.symbol, library ? &library->GetPointSymbols() : nullptr, symbol))
                break;
            // An angle from the attribute is flagged geographic, a literal one is not. If the
            // attribute cannot be read, the rotation is set anew, so nothing is left over from the
            // failed attempt.
            double rotation = 0;
            bool geographic = false;
            if (sy.rotation.fromAttribute &&
                feature->GetAttributes().GetDouble(rotation, static_cast<std::uint32_t>(sy.rotation.attributeCode)))
                geographic = true;
            else
                rotation = sy.rotation.hasLiteral ? sy.rotation.value : 0.0;
            AddSymbol(feature, symbol, rotation, geographic, 1);
            break;
        }
        case CSymbology::CDrawInfo::TE:
            AddTextTE(feature, static_cast<const CSymbology::CDrawInfoTE&>(instruction));
            break;
        case CSymbology::CDrawInfo::TX:
            AddTextTX(feature, static_cast<const CSymbology::CDrawInfoTX&>(instruction));
            break;
        case CSymbology::CDrawInfo::CS:
            ExecuteConditionalProcedure(feature, static_cast<const CSymbology::CDrawInfoCS&>(instruction), entry);
            break;
        case CSymbology::CDrawInfo::SL:
        {
            const auto& sl = static_cast<const CSymbology::CDrawInfoSL&>(instruction);
            int width = 0;
            if (!(sl.width.fromAttribute &&
                  feature->GetAttributes().GetInt(width, static_cast<std::uint32_t>(sl.width.attributeCode))))
            {
                if (!sl.width.hasLiteral)
                    break;
                width = sl.width.value;
            }
            int colour = -1;
            if (ResolveColour(feature, sl.colour, colour) && colour != -1)
                SetBoxOutline(colour, width);
            break;
        }
        case CSymbology::CDrawInfo::WC:
        {
            if (primitive != ePrimitiveArea)
                break;
            const auto& wc = static_cast<const CSymbology::CDrawInfoWC&>(instruction);
            // Antarctic land shows white whatever the entry says.
            const geo::SCylRect extent = GeographicExtent(feature);
            int colour = -1;
            // Only the southern edge is tested, so an area that merely reaches beyond the limit
            // turns white as a whole. An empty extent goes to the entry's own colour.
            if (!extent.IsEmpty() && extent.south <= -600000000)
                colour = eCHWHT;
            else if (wc.colour.hasLiteral)
                colour = wc.colour.value;
            if (colour != -1)
                AddAreaColour(feature, colour, 0);
            break;
        }
        default:
            break;
        }
    }
    // Measures the boxes before the commit, while the feature's texts and symbols are still in
    // m_Current. If anything is highlighted, only highlighted points, or those reached from a
    // highlighted feature, contribute.
    if (m_Boxes.mode != 0 && primitive == ePrimitivePoint &&
        (m_Highlighted.empty() || IsHighlighted(feature) || IsHighlighted(m_HitKey)))
    {
        const geo::SCylPoint key = static_cast<const CFeature_Point*>(feature)->GetPoint().GetPosition();
        // Starts empty and grows to cover all texts, so they enter the box as one rectangle.
        // Without texts it stays empty and Include ignores it.
        geo::RECT texts{};
        for (const CTextObject* t = m_Current.texts.head; t; t = t->next)
            texts = texts.right <= texts.left ? t->rect
                                              : geo::RECT{std::min(texts.left, t->rect.left), std::min(texts.top, t->rect.top),
                                                          std::max(texts.right, t->rect.right),
                                                          std::max(texts.bottom, t->rect.bottom)};
        m_Boxes.Include(key, texts);
        for (const SChain<CSymbolObject>* chain : {&m_Current.symbols, &m_Current.upperSymbols})
            for (const CSymbolObject* s = chain->head; s; s = s->next)
                m_Boxes.Include(key, s->GetRect());
    }
    CommitFeature(feature, m_DisplayPriority, m_Radar != 0);
    // A box fill is committed at 8, so marks move up to 9 when there are boxes, to stay above it.
    const int markPriority = m_Boxes.mode != 0 ? 9 : 8;
    if (m_ShowInformationMarks && HasInformation(feature->GetAttributes()))
    {
        // Added after the boxes were measured, so the marks do not enlarge them, and committed
        // apart, since they have a priority of their own.
        AddSymbol(feature, eINFORM01, 0, false, 1);
        CommitFeature(feature, markPriority, true);
    }
    // When all dates are taken as in force, GetDateValidity gives 1 for each feature with a
    // readable date, so those outside their dates carry the mark too.
    if (m_Settings && m_Settings->dateDependentMarks && GetDateValidity(feature) == 1)
    {
        AddSymbol(feature, eCHDATD01, 0, false, 1);
        CommitFeature(feature, markPriority, true);
    }
    return true;
}

// Takes the procedure named by the attribute, else the literal number. An unknown name also falls
// through to the literal, unlike the colours and symbols, where a present attribute is final. With
// neither, nothing runs.
void CDrawingList::ExecuteConditionalProcedure(const CFeature* feature, const CSymbology::CDrawInfoCS& instruction,
                                               const CSymbology& entry)
{
    int number = CSymbology::kNoProcedure;
    QString text;
    if (instruction.procedure.fromAttribute && AttributeText(feature, instruction.procedure.attributeCode, text))
    {
        const int found = CSymbology::FindProcedure(text);
        number = found < 0 ? CSymbology::kNoProcedure : found;
    }
    if (number == CSymbology::kNoProcedure)
    {
        if (!instruction.procedure.hasLiteral)
            return;
        number = instruction.procedure.value;
    }
    // Numbers without a case of their own go to ExecuteExtensionProcedure, counted from
    // kNoProcedure, so one below it arrives there as a negative number. Negative numbers are
    // ignored.
    switch (number)
    {
    case 1: CSP_DATCVR03(feature); break;
    case 2: CSP_DEPARE03(feature); break;
    case 3: CSP_DEPCNT03(feature); break;
    case 5: CSP_LIGHTS06(feature); break;
    case 6: CSP_OBSTRN07(feature); break;
    case 9: CSP_QUAPOS01(feature); break;
    case 10: CSP_RESARE04(feature); break;
    case 11: CSP_RESTRN01(feature); break;
    case 12: CSP_SLCONS04(feature); break;
    case 13: CSP_SOUNDG03(feature); break;
    case 14: CSP_SYMINS02(feature, entry); break;
    case 15:
    case 16: CSP_TOPMAR01(feature); break;
    case 19: CSP_WRECKS05(feature); break;
    case 20: CSP_bio___01(feature); break;
    case 21: CSP_sdd___01(feature); break;
    case 22: CSP_dismar01(feature); break;
    case CSymbology::kNoProcedure: break;
    default:
        // CLRLIN01, LEGLIN01, OWNSHP02, PASTRK01, VESSEL02, VRMEBL02 and the application's own.
        if (number >= 0)
            ExecuteExtensionProcedure(feature, number - CSymbology::kNoProcedure);
        break;
    }
}

// Tests the viewing group itself, so a call that did not come through the test in ExecuteSymbology
// respects it as well. On anything but an area the instruction has no effect.
void CDrawingList::ExecuteAreaPattern(const CFeature* feature, const CSymbology::CDrawInfoAP& instruction)
{
    CPresentationLibrary* const library = GetPresentationLibrary();
    int pattern = 0;
    if (!ResolveSymbol(feature, instruction.pattern, library ? &library->GetAreaPatterns() : nullptr, pattern))
        return;
    if (feature->GetPrimitive() == ePrimitiveArea && IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
        AddAreaPattern(feature, pattern);
}
} // namespace s57
