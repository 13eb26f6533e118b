#pragma once
// The point symbols, line styles and area patterns of the presentation library text: each complete
// vector module becomes a CSymbol with its pivot at the origin. Raster modules are skipped.

#include "s57/PresLibLine.h"
#include "s57/PresLibRecord.h"
#include "s57/Symbol.h"
#include "s57/SymbolCommands.h"

#include <QString>

#include <vector>

namespace pmx
{
class CProgressMonitor;
}

namespace s57
{
std::vector<CSymbol> ImportPointSymbols(const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor,
                                        const CPointSymbolFinder& library);
std::vector<CSymbol> ImportLineSymbols(const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor,
                                       const CPointSymbolFinder& library);
std::vector<CSymbol> ImportAreaSymbols(const CPresLibBuffer& buffer, pmx::CProgressMonitor& monitor,
                                       const CPointSymbolFinder& library);

CSymbol CreatePointSymbol(const CPresLibRecord_SYMD& definition, const CPresLibRecord_Text& description,
                          const CPresLibRecord_xCRF& colours, const std::vector<QString>& texts,
                          const CPointSymbolFinder& library);
CSymbol CreateLineSymbol(const CPresLibRecord_LIND& definition, const CPresLibRecord_Text& description,
                         const CPresLibRecord_xCRF& colours, const std::vector<QString>& texts,
                         const CPointSymbolFinder& library);
CSymbol CreateAreaSymbol(const CPresLibRecord_PATD& definition, const CPresLibRecord_Text& description,
                         const CPresLibRecord_xCRF& colours, const std::vector<QString>& texts,
                         const CPointSymbolFinder& library);

QString JoinTexts(const std::vector<QString>& texts);
} // namespace s57
