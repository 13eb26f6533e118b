// The maker's own procedures: its overlay objects, the quality areas of one survey source and the
// distance marks of its own agencies.
#include "pmx/NumberText.h"
#include "s57/Feature.h"
#include "s57/ListOfAttributes.h"
#include "s57/SymbolNames.h"
#include "s57/draw/DrawingList.h"

#include <algorithm>
#include <climits>

namespace s57
{
namespace
{
enum : std::uint32_t
{
    eCATDIS = 21,
    eCATZOC = 72,
    eOBJNAM = 116,
    eSCVAL1 = 134,
    eSCVAL2 = 135,
    eSORDAT = 147,
    eSORIND = 148,
    eSUREND = 151,
};

enum : int
{
    eNODTA = 21,
    eCHRED = 28,
    eUINFB = 75,
};

enum : std::uint16_t
{
    eM_QUAL = 308,
    eM_SREL = 310,
    eNoInfo = 21384,
    eTempNm = 21385,
    ePrelNm = 21386,
};

constexpr unsigned kPreliminaryNoticeGroup = 50003;
constexpr int kAlwaysShownGroup = 1;

// An absent attribute comes back as an empty string, so callers need no separate test for its
// presence before isEmpty or startsWith.
QString AttributeText(const CFeature* feature, std::uint32_t code)
{
    const char16_t* value = nullptr;
    return feature->GetAttributes().FindValue(code, value) ? BlockText(value) : QString();
}

// The first four characters when they are digits (a year), else nothing.
QString LeadingYear(const QString& text)
{
    // Checked first because the loop below reads four characters without looking at the length
    // again.
    if (text.size() < 4)
        return {};
    for (int i = 0; i < 4; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return {};
    return text.left(4);
}

// The fallback also replaces whatever a failed read may have left in value. Callers pass a
// fallback that their own tests can tell from real data: 0 for a category, INT_MAX for a scale.
int IntOr(const CFeature* feature, std::uint32_t code, int absent)
{
    int value = absent;
    return feature->GetAttributes().GetInt(value, code) ? value : absent;
}
} // namespace

void CDrawingList::CSP_bio___01(const CFeature* feature)
{
    const bool accepted = AcceptOverlayFeature(feature);
    // An accepted overlay draws whatever viewing groups the settings show.
    m_ViewingGroup = accepted ? kAlwaysShownGroup : 0;
    if (!accepted)
        return;
    m_DisplayPriority = 7;
    int colour = 0;
    switch (feature->GetObjectClass())
    {
    case eNoInfo:
        colour = eNODTA;
        break;
    case eTempNm:
        colour = eCHRED;
        break;
    case ePrelNm:
        // With the group off, a preliminary notice looks just like a temporary one.
        colour = IsViewingGroupShown(kPreliminaryNoticeGroup) ? eUINFB : eCHRED;
        break;
    default:
        // The viewing group and priority are already set here, but nothing is staged.
        return;
    }
    AddAreaColour(feature, colour, 3);
    AddLineStyle(feature, 0, 2, colour);
    const QString name = AttributeText(feature, eOBJNAM);
    if (!name.isEmpty())
        AddText(feature, name, 1, 2, 2, u"15110", 0, 0, colour, 1);
}

void CDrawingList::CSP_sdd___01(const CFeature* feature)
{
    const ObjectCode objectClass = feature->GetObjectClass();
    if (objectClass != eM_QUAL && objectClass != eM_SREL)
        return;
    // The comma belongs to the prefix: "US,US,graph" passes, while "USA" does not.
    if (!AttributeText(feature, eSORIND).startsWith(u"US,"))
        return;
    // A hit pass fills the area so that a click anywhere inside finds it.
    if (m_RecordHits && feature->GetPrimitive() == ePrimitiveArea)
        AddAreaColour(feature, eCHRED, 3);
    else
        AddLineStyle(feature, 0, 1, eCHRED);
    QString text;
    if (objectClass == eM_QUAL)
    {
        static const char16_t* const zones[] = {u"A1", u"A2", u"B", u"C", u"D", u"U"};
        const int catzoc = IntOr(feature, eCATZOC, 0);
        // The range test guards the table index. Category 3 reads zones[2], "B"; 0 (absent) or 7
        // falls through to the year, so a source date of "19920315" gives "1992".
        text = catzoc >= 1 && catzoc <= 6 ? QString::fromUtf16(zones[catzoc - 1])
                                          : LeadingYear(AttributeText(feature, eSORDAT));
    }
    else
    {
        text = LeadingYear(AttributeText(feature, eSUREND));
        if (text.isEmpty())
        {
            // INT_MAX lets a missing scale lose to a present one: 20000 and 10000 give 10000, and
            // 25000 alone gives 25000. If both are missing the result stays INT_MAX and no label
            // is made.
            const int scale = std::min(IntOr(feature, eSCVAL1, INT_MAX), IntOr(feature, eSCVAL2, INT_MAX));
            if (scale != INT_MAX)
                text = QStringLiteral("1:") + pmx::FormatNumberWhole(scale, LOCALE_USER_DEFAULT);
        }
    }
    if (!text.isEmpty())
        AddText(feature, text, 1, 2, 3, u"16112", 0, 0, eCHRED, 1);
}

void CDrawingList::CSP_dismar01(const CFeature* feature)
{
    // An absent or unreadable category reads as 0 and so counts as minor.
    const bool major = IntOr(feature, eCATDIS, 0) == 1;
    const std::uint16_t agency = feature->GetLongName().AGEN;
    // Both ends are included: 550 and 559 get the own pictures, 549 and 560 the standard ones.
    const bool ownAgency = agency >= 550 && agency <= 559;
    SymbolPoint symbol = major ? SymbolPoint::DISMAR04 : SymbolPoint::DISMAR03;
    if (ownAgency)
        symbol = major ? SymbolPoint::dismar14 : SymbolPoint::dismar13;
    AddSimpleSymbol(feature, static_cast<int>(symbol));
}
} // namespace s57
