#pragma once
// The symbol choices of the conditional procedures, as point symbol numbers, apart from the drawing so
// that every row can be checked without a library holding the symbols.

namespace s57
{
class CFeature;
class CListOfAttributes;
class CListValue;

// Whether a record's QUAPOS (2-9) marks its position as of poor quality.
bool IsPoorPosition(const CListOfAttributes& attributes);

// The topmark for TOPSHP on a floating or a rigid structure; shapes without a row give the default mark.
int GetTopmarkSymbol(int shape, bool floating);

// The symbol a feature's RESTRN list shows.
int GetRestrictionSymbol(const CListValue& restrictions);

// A restricted area's centred symbol, its symbolized boundary (a complex line number) and whether it
// draws at display priority 6 rather than the look-up entry's. Null lists are absent attributes.
struct SRestrictedArea
{
    int symbol = 0;
    int boundary = 0;
    bool priority6 = false;
};
SRestrictedArea GetRestrictedAreaSymbology(const CListValue* restrictions, const CListValue* categories);

// The shoreline class of a shoreline construction: 1-2 by CONDTN, 3-5 by CATSLC, 6-8 by WATLEV, else 0.
int GetShorelineClass(const CFeature* feature);
} // namespace s57
