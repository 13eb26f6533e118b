// Coverage, restriction, shoreline, position-quality, symbol-instruction and topmark procedures.
#include "s57/Feature.h"
#include "s57/SymbolNames.h"
#include "s57/draw/DrawingList.h"
#include "s57/draw/ProcedureTables.h"

#include <array>

namespace s57
{
namespace
{
enum : std::uint32_t
{
    eTOPSHP = 171,
};

int Symbol(SymbolPoint s)
{
    return static_cast<int>(s);
}
} // namespace

int GetTopmarkSymbol(int shape, bool floating)
{
    using enum SymbolPoint;
    struct SRow
    {
        SymbolPoint floating, rigid;
    };
    // By TOPSHP 1-32.
    static constexpr std::array<SRow, 32> rows{{
        {TOPMAR02, TOPMAR22}, {TOPMAR04, TOPMAR24}, {TOPMAR10, TOPMAR30}, {TOPMAR12, TOPMAR32},
        {TOPMAR13, TOPMAR33}, {TOPMAR14, TOPMAR34}, {TOPMAR65, TOPMAR85}, {TOPMAR17, TOPMAR86},
        {TOPMAR16, TOPMAR36}, {TOPMAR08, TOPMAR28}, {TOPMAR07, TOPMAR27}, {TOPMAR14, TOPMAR14},
        {TOPMAR05, TOPMAR25}, {TOPMAR06, TOPMAR26}, {TMARDEF2, TOPMAR88}, {TMARDEF2, TOPMAR87},
        {TMARDEF2, TMARDEF1}, {TOPMAR10, TOPMAR30}, {TOPMAR13, TOPMAR33}, {TOPMAR14, TOPMAR34},
        {TOPMAR13, TOPMAR33}, {TOPMAR14, TOPMAR34}, {TOPMAR14, TOPMAR34}, {TOPMAR02, TOPMAR22},
        {TOPMAR04, TOPMAR24}, {TOPMAR10, TOPMAR30}, {TOPMAR17, TOPMAR86}, {TOPMAR18, TOPMAR89},
        {TOPMAR02, TOPMAR22}, {TOPMAR17, TOPMAR86}, {TOPMAR14, TOPMAR14}, {TOPMAR10, TOPMAR30},
    }};
    if (shape < 1 || shape > static_cast<int>(rows.size()))
        return Symbol(floating ? TMARDEF2 : TMARDEF1);
    const SRow& row = rows[static_cast<std::size_t>(shape - 1)];
    return Symbol(floating ? row.floating : row.rigid);
}

void CDrawingList::CSP_TOPMAR01(const CFeature* feature)
{
    if (!feature)
        return;
    int shape = 0;
    if (!feature->GetAttributes().Has(eTOPSHP))
    {
        AddSimpleSymbol(feature, Symbol(SymbolPoint::QUESMRK1));
        return;
    }
    // An unreadable shape is no row of the table: the default mark.
    if (!feature->GetAttributes().GetInt(shape, eTOPSHP))
        shape = 0;
    AddSimpleSymbol(feature, GetTopmarkSymbol(shape, IsFloatingLight(feature)));
}
} // namespace s57
