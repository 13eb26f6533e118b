/*
 * Pins the constant lists to the numbers the procedures rely on, then checks how a feature's list
 * is matched against them. The first test reads each constant back through GetValues and compares
 * it with numbers written out a second time here, so a slip in a quoted text shows up. The second
 * builds a list from a feature's attribute text and asks Intersects for a shared value. Both loop
 * over tables of cases, so a new constant needs a row in the first.
 */
#include "s57/SymbologyValueLists.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace s57;

namespace
{
std::vector<std::uint16_t> Values(std::initializer_list<std::uint16_t> values)
{
    return values;
}

TEST(SymbologyValueLists, HoldTheValuesTheProceduresTest)
{
    const struct
    {
        const char* name;
        // A reference is enough, as the constants live for the whole program.
        const CListValue& list;
        std::vector<std::uint16_t> values;
    } cases[] = {
        {"light colours", values::kLightColoursWhiteYellowOrange, Values({1, 6, 11})},
        {"flood and spot lights", values::kLightCategoriesFloodSpot, Values({8, 11})},
        {"directional lights", values::kLightCategoriesDirectional, Values({1, 16})},
        {"obscured lights", values::kLightVisibilitiesObscured, Values({7, 8, 3})},
        {"entry", values::kRestrictionsEntry, Values({7, 8, 14})},
        {"anchoring", values::kRestrictionsAnchoring, Values({1, 2})},
        {"fishing", values::kRestrictionsFishing, Values({3, 4, 5, 6, 24})},
        {"strong for entry", values::kRestrictionsStrongForEntry,
         Values({1, 2, 3, 4, 5, 6, 13, 16, 17, 23, 24, 25, 26, 27})},
        {"strong for anchoring", values::kRestrictionsStrongForAnchoring,
         Values({3, 4, 5, 6, 13, 16, 17, 23, 24, 25, 26, 27})},
        {"strong for fishing", values::kRestrictionsStrongForFishing,
         Values({13, 16, 17, 23, 24, 25, 26, 27})},
        {"other restrictions", values::kRestrictionsOther, Values({13, 16, 17, 23, 25, 26, 27})},
        {"informative restrictions", values::kRestrictionsInformative,
         Values({9, 10, 11, 12, 15, 18, 19, 20, 21, 22})},
        {"strong area categories", values::kAreaCategoriesStrong,
         Values({1, 8, 9, 12, 14, 18, 19, 21, 24, 25, 26})},
        {"informative area categories", values::kAreaCategoriesInformative,
         Values({4, 5, 6, 7, 10, 20, 22, 23})},
        {"uncertain soundings", values::kSoundingQualitiesUncertain, Values({3, 4, 5, 8, 9})},
        {"swept soundings", values::kSoundingTechniquesSwept, Values({4, 6})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Order counts as well as content: the text "7,8,3" must come back as 7, 8, 3 and not
        // sorted.
        EXPECT_EQ(c.list.GetValues(), c.values);
    }
}

TEST(SymbologyValueLists, AFeatureListMeetsAConstantWhenTheyShareAValue)
{
    // One shared value is enough: "2,300" meets the anchoring list "1,2" through the 2. The two
    // rows for 24 tell similar constants apart: the strong list for fishing has it, the list of
    // other restrictions does not.
    const struct
    {
        const char* feature;
        const CListValue& constant;
        bool meets;
    } cases[] = {
        {"6", values::kLightColoursWhiteYellowOrange, true}, // a yellow light
        {"2,3", values::kLightColoursWhiteYellowOrange, false},
        {"", values::kLightColoursWhiteYellowOrange, false},
        {"4,11", values::kLightCategoriesFloodSpot, true},
        {"16", values::kLightCategoriesDirectional, true},
        {"27", values::kRestrictionsOther, true},
        {"24", values::kRestrictionsOther, false},
        {"24", values::kRestrictionsStrongForFishing, true},
        {"2,300", values::kRestrictionsAnchoring, true},
        {"300,301", values::kRestrictionsInformative, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.feature);
        EXPECT_EQ(CListValue(QString::fromLatin1(c.feature)).Intersects(c.constant), c.meets);
    }
}
} // namespace
