/*
 * Checks FormatGuid against fixed texts and ParseGuid against the same GUIDs, so the two are
 * tested separately and not only as a round trip.
 */
#include "com/Guid.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
TEST(Guid, FormatsInBracesWithLowerCaseDigitsAndReadsBack)
{
    struct SCase
    {
        com::GUID guid;
        QString text;
    };
    // All zeros and all ones cover the extremes; the last case mixes small values, so a dropped
    // leading zero or swapped bytes would show.
    const SCase cases[] = {
        {com::GUID{}, u"{00000000-0000-0000-0000-000000000000}"_s},
        {com::GUID{0x25b0988du, 0xfa62, 0x11d7, {0x8b, 0x4e, 0x00, 0xb0, 0xd0, 0xf7, 0x0b, 0xcb}},
         u"{25b0988d-fa62-11d7-8b4e-00b0d0f70bcb}"_s},
        {com::GUID{0xffffffffu, 0xffff, 0xffff, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
         u"{ffffffff-ffff-ffff-ffff-ffffffffffff}"_s},
        {com::GUID{0x00000001u, 0x0020, 0x0300, {0x40, 0x05, 0x60, 0x07, 0x80, 0x09, 0xa0, 0x0b}},
         u"{00000001-0020-0300-4005-60078009a00b}"_s},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(com::FormatGuid(c.guid), c.text);
        EXPECT_EQ(com::ParseGuid(c.text), c.guid) << c.text.toStdString();
    }
}
} // namespace
