#pragma once
// The symbol choices of the conditional procedures, as point symbol numbers, apart from the drawing so
// that every row can be checked without a library holding the symbols.

namespace s57
{
class CListValue;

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
} // namespace s57
