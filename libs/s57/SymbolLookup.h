#pragma once
// Symbols, line styles and patterns by number and by name, as the drawing code and the symbologies ask
// for them. A number or name the table does not hold stands for QUESMRK1; when even that is missing
// the answer is no symbol (null) or the table's "none" number.

#include "s57/SymbolDB.h"

#include <QString>

#include <memory>

namespace s57
{
const CSymbol* GetPatternSymbol(const CSymbolDBArea& table, int value);
const CSymbol* GetLineStyleSymbol(const CSymbolDBLine& table, int value);
SSymbolRef GetPointSymbol(const CSymbolDBPoint& table, int value);

int FindPatternByName(const CSymbolDBArea& table, const QString& name);
int FindLineStyleByName(const CSymbolDBLine& table, const QString& name);
int FindPointSymbolByName(const CSymbolDBPoint& table, const QString& name);

QString GetPatternName(const CSymbolDBArea& table, int value);
QString GetLineStyleName(const CSymbolDBLine& table, int value);
QString GetPointSymbolName(const CSymbolDBPoint& table, int value);

// Whether the point symbols are read; called symbols can only be resolved afterwards.
bool HasPointSymbols(const CSymbolDBPoint& table);
// Enters a symbol under a new name with the next free number. False, and nothing entered, for a name
// the table already holds: the first symbol of a name stays.
bool AddPointSymbol(CSymbolDBPoint& table, std::unique_ptr<CSymbol> symbol, const QString& name, int* value = nullptr);
} // namespace s57
