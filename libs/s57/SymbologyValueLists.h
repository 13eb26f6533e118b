#pragma once
// The constant value lists that the conditional symbology procedures test chart features' list attributes
// against (a feature's list meets a constant when they share a value, CListValue::Intersects). Built once
// before the program starts and never changed, so any thread may read them.

#include "s57/ListValue.h"

namespace s57::values
{
// COLOUR: white, yellow, orange.
inline const CListValue kLightColoursWhiteYellowOrange{QStringLiteral("1,6,11")};
// CATLIT: flood and spot lights.
inline const CListValue kLightCategoriesFloodSpot{QStringLiteral("8,11")};
// CATLIT: directional and moire lights.
inline const CListValue kLightCategoriesDirectional{QStringLiteral("1,16")};
// LITVIS: obscured, partially obscured, faint.
inline const CListValue kLightVisibilitiesObscured{QStringLiteral("7,8,3")};

// RESTRN: entry restricted or prohibited, area to be avoided.
inline const CListValue kRestrictionsEntry{QStringLiteral("7,8,14")};
// RESTRN: anchoring prohibited or restricted.
inline const CListValue kRestrictionsAnchoring{QStringLiteral("1,2")};
// RESTRN: fishing and trawling prohibited or restricted, and the like.
inline const CListValue kRestrictionsFishing{QStringLiteral("3,4,5,6,24")};
// RESTRN: what makes an entry restriction's symbol the strong one.
inline const CListValue kRestrictionsStrongForEntry{QStringLiteral("1,2,3,4,5,6,13,16,17,23,24,25,26,27")};
// RESTRN: what makes an anchoring restriction's symbol the strong one.
inline const CListValue kRestrictionsStrongForAnchoring{QStringLiteral("3,4,5,6,13,16,17,23,24,25,26,27")};
// RESTRN: what makes a fishing restriction's symbol of a restricted area the strong one.
inline const CListValue kRestrictionsStrongForFishing{QStringLiteral("13,16,17,23,24,25,26,27")};
// RESTRN: the other restrictions (dredging, diving, wake, ...).
inline const CListValue kRestrictionsOther{QStringLiteral("13,16,17,23,25,26,27")};
// RESTRN: the informative ones.
inline const CListValue kRestrictionsInformative{QStringLiteral("9,10,11,12,15,18,19,20,21,22")};

// CATREA: categories of a restricted area that call for the strong symbol.
inline const CListValue kAreaCategoriesStrong{QStringLiteral("1,8,9,12,14,18,19,21,24,25,26")};
// CATREA: categories that call for the informative symbol.
inline const CListValue kAreaCategoriesInformative{QStringLiteral("4,5,6,7,10,20,22,23")};

// QUASOU: a depth that is unknown, doubtful, unreliable, least depth known or maximum known.
inline const CListValue kSoundingQualitiesUncertain{QStringLiteral("3,4,5,8,9")};
// TECSOU: found by wire drag or swept.
inline const CListValue kSoundingTechniquesSwept{QStringLiteral("4,6")};
} // namespace s57::values
