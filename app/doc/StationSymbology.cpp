/*
 * Adds the look-up entries through which stations and areas are drawn by the procedures named in
 * their CS instructions. Both functions build their entries with Entry, which fixes the plain
 * table, over-radar drawing, display category 2 and an empty attribute combination. They differ in
 * the last argument of AddSymbology: true replaces the entries of the class, false puts the new
 * one in front and keeps the others.
 */
#include "doc/StationSymbology.h"

#include "s57/PresentationLibrary.h"
#include "s57/Symbology.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr int ClassTideHarmonic = 140;      // T_HMON
constexpr int ClassTideNonHarmonic = 141;   // T_NHMN
constexpr int ClassStreamHarmonic = 136;    // TS_PRH
constexpr int SymbolClassStreamNonHarmonic = 137; // TS_PNH
constexpr int ClassArea = 45001;

// Plain tables, over radar, standard display.
std::shared_ptr<s57::CSymbology> Entry(const s57::CPresentationLibrary& library, int primitive, int priority,
                                       unsigned viewingGroup, const QString& instruction)
{
    return std::make_shared<s57::CSymbology>(primitive, true, priority, true, 2, viewingGroup,
                                             s57::CSymbology::AttributeCombination(), instruction, &library);
}
} // namespace

void RegisterStationSymbology(s57::CPresentationLibrary& library)
{
    const struct
    {
        int objectCode;
        QString instruction;
    } entries[] = {
        {ClassTideHarmonic, u"CS(hvport01)"_s},
        {ClassTideNonHarmonic, u"CS(hvport01)"_s},
        {ClassStreamHarmonic, u"CS(hvstrm01)"_s},
        {SymbolClassStreamNonHarmonic, u"CS(hvstrm01)"_s},
    };
    // Primitive 1 is the S-57 point. Since entries are replaced, a repeated call leaves their
    // number unchanged.
    for (const auto& e : entries)
        library.AddSymbology(e.objectCode, Entry(library, 1, 8, 33050, e.instruction), 0, true);
}

void RegisterAreaSymbology(s57::CPresentationLibrary& library)
{
    // Primitive 3 is the S-57 area. Each call stacks one more entry, so a second call on the same
    // library leaves a duplicate.
    library.AddSymbology(ClassArea, Entry(library, 3, 3, 12010, u"CS(hvarea01)"_s), 0, false);
}
} // namespace hv
