#pragma once
// The fixed numbers of the presentation library's symbols. Instructions store symbols by number, and the
// common symbols get the same number in every library because the numbering starts with these built-in
// name lists. A library's further names are numbered by its symbol tables after the list's end.

#include <QString>
#include <QStringView>

namespace s57
{
// Point symbols: the 614 built-in names, then None (614), the value for "no symbol".
enum class SymbolPoint : int
{
#define S57_SYMBOL(name) name,
#include "s57/tables/SymbolPoints.inc"
#undef S57_SYMBOL
    None
};

// Complex line styles: 56 built-in names, then None (56).
enum class SymbolLine : int
{
#define S57_SYMBOL(name) name,
#include "s57/tables/SymbolLines.inc"
#undef S57_SYMBOL
    None
};

// Area patterns: 25 built-in names, then None (25).
enum class SymbolArea : int
{
#define S57_SYMBOL(name) name,
#include "s57/tables/SymbolAreas.inc"
#undef S57_SYMBOL
    None
};

// The name of a built-in value; empty for None and for every value outside the list.
QString GetBuiltinName(SymbolPoint value);
QString GetBuiltinName(SymbolLine value);
QString GetBuiltinName(SymbolArea value);

// The value of a built-in name (case matters); QUESMRK1's value for any other name.
SymbolPoint FindBuiltinPointSymbol(QStringView name);
SymbolLine FindBuiltinLineStyle(QStringView name);
SymbolArea FindBuiltinPattern(QStringView name);
} // namespace s57
