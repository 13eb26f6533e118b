/*
 * Registers the station and area entries in a fresh presentation library and checks the front
 * entry of each of the five object classes. The library keeps all symbologies in one list, and its
 * look-up tables, chosen by primitive and by plain or other style, hold indices into that list.
 * The test therefore goes from object code to indices to symbology. A second registration at the
 * end tells replacing from stacking.
 */
#include "doc/StationSymbology.h"

#include "file/FileName.h"
#include "s57/LookupTable.h"
#include "s57/PresentationLibrary.h"

#include <gtest/gtest.h>

namespace
{
// Looks in the plain table only and gives null when the class has no entry there. The front index
// is the one that matters, as the area entry has to come ahead of the others of its class. The
// library owns the result.
const s57::CSymbology* FirstEntry(const s57::CPresentationLibrary& library, int primitive, int objectCode)
{
    const std::vector<std::uint16_t>* indices =
        library.GetLookupTable(primitive, true)->FindIndices(objectCode);
    return indices && !indices->empty() ? library.GetSymbologies()[indices->front()].get() : nullptr;
}

TEST(StationSymbology, SendsStationsAndAreasToTheStationProcedures)
{
    s57::CPresentationLibrary library(0, nullptr, 0, file::CFileName());
    hv::RegisterAreaSymbology(library);
    hv::RegisterStationSymbology(library);
    struct Case
    {
        int primitive;
        int objectCode;
        const char* instruction;
        int priority;
        unsigned viewingGroup;
    };
    for (const Case c : {Case{1, 140, "CS(hvport01)", 8, 33050}, Case{1, 141, "CS(hvport01)", 8, 33050},
                         Case{1, 136, "CS(hvstrm01)", 8, 33050}, Case{1, 137, "CS(hvstrm01)", 8, 33050},
                         Case{3, 45001, "CS(hvarea01)", 3, 12010}})
    {
        SCOPED_TRACE(c.objectCode);
        const s57::CSymbology* entry = FirstEntry(library, c.primitive, c.objectCode);
        // Ends the test on a missing entry, since everything below reads through the pointer.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetInstructionText(), QString::fromLatin1(c.instruction));
        EXPECT_EQ(entry->GetPrimitive(), c.primitive);
        EXPECT_TRUE(entry->IsPlainTable());
        EXPECT_EQ(entry->GetDisplayPriority(), c.priority);
        EXPECT_TRUE(entry->IsOverRadar());
        EXPECT_EQ(entry->GetDisplayCategory(), 2);
        EXPECT_EQ(entry->GetViewingGroup(), c.viewingGroup);
        EXPECT_TRUE(entry->GetAttributes().empty());
        // Only the plain tables get them.
        const std::vector<std::uint16_t>* other =
            library.GetLookupTable(c.primitive, false)->FindIndices(c.objectCode);
        // The class may be absent from the other table, which is fine; if it has entries there,
        // none may carry the station instruction.
        if (other)
        {
            for (const std::uint16_t i : *other)
                EXPECT_NE(library.GetSymbologies()[i]->GetInstructionText(),
                          QString::fromLatin1(c.instruction));
        }
    }
    // Registering again replaces the stations' entries but stacks the area's.
    const std::size_t ports = library.GetLookupTable(1, true)->FindIndices(140)->size();
    const std::size_t areas = library.GetLookupTable(3, true)->FindIndices(45001)->size();
    hv::RegisterStationSymbology(library);
    hv::RegisterAreaSymbology(library);
    // Compared with the count taken before rather than with a fixed number, so entries the library
    // may hold on its own do not matter.
    EXPECT_EQ(library.GetLookupTable(1, true)->FindIndices(140)->size(), ports);
    EXPECT_EQ(library.GetLookupTable(3, true)->FindIndices(45001)->size(), areas + 1);
}
} // namespace
