// Fixed symbologies of the drawing list: the green highlight over selected features, the new-object
// symbology for features without a usable one, the filter of the maker's overlay features, and the
// maker's light attributes that the light procedure asks.
#include "s57/Feature.h"
#include "s57/PresentationLibrary.h"
#include "s57/Symbology.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "s57/draw/DrawingList.h"

#include <cmath>
#include <memory>

namespace s57
{
namespace
{
constexpr std::uint32_t kXarcrd = 45106;
constexpr std::uint32_t kFloatv = 45102;
constexpr std::uint32_t kMuuslt = 45107;
constexpr std::uint32_t kMusltr = 45115;
constexpr std::uint32_t kEncaff = 22284;
constexpr int kNewObjectSymbol = 226; // NEWOBJ01 point symbol
constexpr int kNewObjectLine = 35;    // NEWOBJ01 complex line
constexpr int kCHMGD = 31;
constexpr unsigned kOverlayOfLoadedCell = 50001;
constexpr unsigned kOverlayOfBand = 50002;

std::unique_ptr<CSymbology> MakeHighlight(int primitive, const char* instructions,
                                          const CPresentationLibrary* library)
{
    return std::make_unique<CSymbology>(primitive, true, 9, false, 0, 1, CSymbology::AttributeCombination{},
                                        QString::fromLatin1(instructions), library);
}

const CListOfAttributes* PointVectorAttributes(const CFeature* feature)
{
    // The primitive is checked before the cast, since only a point feature has the point whose
    // attributes are asked for. For others the result is null.
    if (!feature || feature->GetPrimitive() != ePrimitivePoint)
        return nullptr;
    return &static_cast<const CFeature_Point*>(feature)->GetPoint().GetAttributes();
}

// Whether the text holds a run of capitals and digits whose third character is the band's digit.
bool NamesCellOfBand(const QString& text, std::uint8_t band)
{
    const auto isName = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); };
    for (qsizetype i = 0; i < text.size();)
    {
        if (!isName(text[i]))
        {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isName(text[end]))
            ++end;
        // The length check keeps the third character inside both the run and the text. For band 5,
        // AB5XY matches but XAB5 does not, as its third character is a B.
        if (end - i >= 3 && text[i + 2].isDigit() && text[i + 2].unicode() - u'0' == band)
            return true;
        // Goes on behind the whole run, so a match can't start in the middle of a name.
        i = end;
    }
    return false;
}
} // namespace

// The entries are made with the library of the first call; they name symbols and colours by number,
// so they serve every library after it.
const CSymbology* CDrawingList::GetHighlightSymbologyArea(const CPresentationLibrary* library)
{
    // Has to come before the static entry: a first call without a library would otherwise fix an
    // entry made without one for good. The entry stays owned here, and callers only borrow it.
    if (!library)
        return nullptr;
    static const std::unique_ptr<CSymbology> entry =
        MakeHighlight(3, "AC(LITGN,3);LS(SOLD,2,CHGRN)", library);
    return entry.get();
}

const CSymbology* CDrawingList::GetHighlightSymbologyLine(const CPresentationLibrary* library)
{
    if (!library)
        return nullptr;
    static const std::unique_ptr<CSymbology> entry = MakeHighlight(2, "LS(SOLD,2,CHGRN)", library);
    return entry.get();
}

const CSymbology* CDrawingList::GetHighlightSymbologySounding(const CPresentationLibrary* library)
{
    if (!library)
        return nullptr;
    static const std::unique_ptr<CSymbology> entry = MakeHighlight(4, "SY(QUESMRK1)", library);
    return entry.get();
}

const CSymbology* CDrawingList::GetHighlightSymbology(int primitive) const
{
    switch (primitive)
    {
    case ePrimitiveArea:
        return GetHighlightSymbologyArea(GetPresentationLibrary());
    case ePrimitiveLine:
        return GetHighlightSymbologyLine(GetPresentationLibrary());
    case ePrimitiveSounding:
        return GetHighlightSymbologySounding(GetPresentationLibrary());
    // Points and unknown primitives have no highlight symbology, so callers have to expect null.
    default:
        return nullptr;
    }
}

void CDrawingList::SetHighlighted(const HighlightMap& keys)
{
    m_Highlighted.clear();
    for (const auto& [key, depth] : keys)
        m_Highlighted.emplace(key, depth);
}

bool CDrawingList::IsHighlighted(const SHighlightKey& key) const
{
    if (m_Highlighted.empty())
        return false;
    if (m_Highlighted.count(key) != 0)
        return true;
    // A key stored without a cell highlights that name in every cell, so a miss on the full key is
    // tried again with the name alone.
    return !key.cell.isEmpty() && m_Highlighted.count(SHighlightKey{key.name, QString()}) != 0;
}

bool CDrawingList::IsHighlighted(const CFeature* feature) const
{
    if (!feature || m_Highlighted.empty())
        return false;
    return IsHighlighted(SHighlightKey{feature->GetLongName(), m_Cell ? m_Cell->key : QString()});
}

// Looks up the exact key only, without the name-only second try of IsHighlighted. On false, depth
// is left untouched.
bool CDrawingList::GetHighlightDepth(const CFeature* feature, double& depth) const
{
    if (!feature)
        return false;
    const auto found =
        m_Highlighted.find(SHighlightKey{feature->GetLongName(), m_Cell ? m_Cell->key : QString()});
    if (found == m_Highlighted.end())
        return false;
    depth = found->second;
    return true;
}

bool CDrawingList::AddNewObjectSymbology(const CFeature* feature)
{
    // With its viewing group hidden the feature is not drawn and what was staged for it is
    // released, but while hits are recorded it is still committed, so that it can be found. False
    // tells the caller that no symbology was added.
    if (!IsViewingGroupShown(static_cast<unsigned>(m_ViewingGroup)))
    {
        ReleaseCurrent();
        if (m_RecordHits)
        {
            RecordKeyedFeature(feature, 1);
            CommitFeature(feature, m_DisplayPriority, m_Radar != 0);
        }
        return false;
    }
    switch (feature->GetPrimitive())
    {
    case ePrimitivePoint:
        AddSymbol(feature, kNewObjectSymbol, 0.0, false, 1.0);
        break;
    case ePrimitiveLine:
        AddComplexLine(feature, kNewObjectLine);
        break;
    // Areas, and whatever else is neither point nor line, get the symbol and an outline.
    default:
        AddSymbol(feature, kNewObjectSymbol, 0.0, false, 1.0);
        AddLineStyle(feature, 1, 2, kCHMGD);
        break;
    }
    return true;
}

bool CDrawingList::AcceptOverlayFeature(const CFeature* feature)
{
    return m_Coverage.AcceptOverlayFeature(feature, m_Settings);
}

bool CDrawingList::CCoverageState::AcceptOverlayFeature(const CFeature* feature,
                                                        const SChartDrawSettings* settings)
{
    // Outside the replay the feature is only queued, because which cells are loaded is not settled
    // until then. The same feature is judged when it is passed in again.
    if (!replaying)
    {
        waitingOverlays.push_back(feature);
        return false;
    }
    const char16_t* value = nullptr;
    const QString text = feature->GetAttributes().FindValue(kEncaff, value) ? BlockText(value) : QString();
    unsigned group = 0;
    // A feature that names no cell counts as belonging to a loaded one.
    bool loaded = text.isEmpty();
    // Empty keys are skipped, as every text contains the empty string and one such key would make
    // any overlay match.
    for (const QString& key : cellKeys)
        if (!loaded && !key.isEmpty() && text.contains(key))
            loaded = true;
    // A loaded cell takes precedence over the band, so a text that fits both depends on the first
    // viewing group alone.
    if (loaded)
        group = kOverlayOfLoadedCell;
    else if (NamesCellOfBand(text, usageBand))
        group = kOverlayOfBand;
    if (group == 0 || !settings || !SChartDrawSettings::TestBit(settings->viewingGroups, group))
        return false;
    // Only an accepted feature leaves the queue; a rejected one keeps waiting for a later replay.
    // A caller must not hold an iterator to it across this call.
    std::erase(waitingOverlays, feature);
    return true;
}

bool HasExtendedArcRadius(const CFeature* feature)
{
    return feature && feature->GetAttributes().Has(kXarcrd);
}

// Asks the attributes of the point and not those of the feature, so anything but a point feature
// gives false.
bool IsFloatingLight(const CFeature* feature)
{
    const CListOfAttributes* attributes = PointVectorAttributes(feature);
    return attributes && attributes->Has(kFloatv);
}

bool HasMultipleUnsectoredLights(const CFeature* feature)
{
    const CListOfAttributes* attributes = PointVectorAttributes(feature);
    return attributes && attributes->Has(kMuuslt);
}

int GetUnsectoredLightRank(const CFeature* feature)
{
    int rank = 0;
    // A missing attribute and a stored rank of 0 look the same to the caller.
    if (!feature || !feature->GetAttributes().GetInt(rank, kMusltr))
        return 0;
    return rank;
}
} // namespace s57
