/*
 * Forwards lookups by number or name to the symbol tables, which apply the fallback to QUESMRK1
 * themselves. The one function that adds to the answer is GetPointSymbol, which builds a whole
 * reference from the symbol it gets back.
 */
#include "s57/SymbolLookup.h"

namespace s57
{
const CSymbol* GetPatternSymbol(const CSymbolDBArea& table, int value)
{
    return table.GetSymbol(value);
}

const CSymbol* GetLineStyleSymbol(const CSymbolDBLine& table, int value)
{
    return table.GetSymbol(value);
}

SSymbolRef GetPointSymbol(const CSymbolDBPoint& table, int value)
{
    SSymbolRef reference;
    reference.symbol = table.GetSymbol(value);
    if (reference.symbol)
    {
        // Name and number come from the symbol found, not from the value asked for, so after a
        // fallback they still match it: 100000 gives QUESMRK1 and 258. Without a symbol the
        // reference keeps its defaults.
        reference.name = reference.symbol->GetName();
        reference.number = table.FindValue(reference.name);
    }
    return reference;
}

int FindPatternByName(const CSymbolDBArea& table, const QString& name)
{
    return table.FindValue(name);
}

int FindLineStyleByName(const CSymbolDBLine& table, const QString& name)
{
    return table.FindValue(name);
}

int FindPointSymbolByName(const CSymbolDBPoint& table, const QString& name)
{
    return table.FindValue(name);
}

QString GetPatternName(const CSymbolDBArea& table, int value)
{
    return table.GetBuiltinName(value);
}

QString GetLineStyleName(const CSymbolDBLine& table, int value)
{
    return table.GetBuiltinName(value);
}

QString GetPointSymbolName(const CSymbolDBPoint& table, int value)
{
    return table.GetBuiltinName(value);
}

bool HasPointSymbols(const CSymbolDBPoint& table)
{
    return table.IsBuilt();
}

// The symbol is passed by value, so the caller has given it up even when the answer is false.
bool AddPointSymbol(CSymbolDBPoint& table, std::unique_ptr<CSymbol> symbol, const QString& name, int* value)
{
    return table.AddExtra(std::move(symbol), name, value);
}
} // namespace s57
