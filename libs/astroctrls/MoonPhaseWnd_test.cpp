// The phase list: four phases from the start of the local day, icons that swap in the south, the blue
// moon only for a second full moon late in its month, and an equal zone that changes nothing.

#include "astroctrls/MoonPhaseWnd.h"

#include "astro/MoonPhase.h"
#include "testing/widgets/WidgetTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Icons = std::vector<int>;
constexpr int N = AstroCtrls::CMoonPhaseWnd::NewIcon;
constexpr int R = AstroCtrls::CMoonPhaseWnd::RightHalfIcon;
constexpr int F = AstroCtrls::CMoonPhaseWnd::FullIcon;
constexpr int L = AstroCtrls::CMoonPhaseWnd::LeftHalfIcon;
constexpr int B = AstroCtrls::CMoonPhaseWnd::BlueIcon;

pvc::CDateTime Utc(int y, int mo, int d, int h = 0)
{
    return pvc::CDateTime::FromLocalDateTime(y, mo, d, h, 0, 0, 0, pvc::CTimeZone::GetDefault(), 2);
}

pvc::CGeoPoint Place(double lat)
{
    pvc::CGeoPoint p;
    p.SetLatLon(lat, 10, 0, 0, false);
    return p;
}
} // namespace

class MoonPhaseWnd : public zvtest::WidgetTest
{
};

TEST_F(MoonPhaseWnd, IconsByPhaseHemisphereAndBlueMoon)
{
    struct SCase
    {
        pvc::CDateTime time;
        double latitude;
        Icons icons;
    };
    // Phases of 2023 (UTC): new 16 Jul, first 25 Jul, full 1 Aug, last 8 Aug, new 16 Aug, first 24 Aug,
    // full 31 Aug (the month's second: blue), last 6 Sep.
    const SCase cases[] = {
        {Utc(2023, 7, 14), 50, {N, R, F, L}}, {Utc(2023, 7, 14), -33, {N, L, F, R}},
        {Utc(2023, 8, 10), 50, {N, R, B, L}}, {Utc(2023, 8, 10), -33, {N, L, B, R}},
        {Utc(2023, 8, 10), 0, {N, R, B, L}}, // the equator counts as north
    };
    for (const SCase& c : cases)
    {
        AstroCtrls::CMoonPhaseWnd wnd;
        wnd.SetTimeZone(pvc::CTimeZone::GetDefault());
        wnd.SetPosition(Place(c.latitude));
        wnd.SetTime(c.time);
        EXPECT_EQ(wnd.GetIconIndexes(), c.icons) << c.time.ToText().toStdString() << " " << c.latitude;
        EXPECT_EQ(wnd.GetLabels().size(), 4u);
    }
}

TEST_F(MoonPhaseWnd, ListStartsAtTheLocalDayAndTheZoneDecidesTheBlueMoon)
{
    AstroCtrls::CMoonPhaseWnd wnd;
    wnd.SetTimeZone(pvc::CTimeZone::GetDefault());
    // Late on the day of the 31 August 2023 full moon (01:36 UTC): the phase still heads the list.
    wnd.SetTime(Utc(2023, 8, 31, 23));
    ASSERT_FALSE(wnd.GetIconIndexes().empty());
    EXPECT_EQ(wnd.GetIconIndexes().front(), B);
    // The full moon of 31 March 2018 (12:37 UTC) is the month's second in UTC; twelve hours ahead it
    // falls on 1 April, and is an ordinary one.
    wnd.SetTime(Utc(2018, 3, 28, 12));
    ASSERT_FALSE(wnd.GetIconIndexes().empty());
    EXPECT_EQ(wnd.GetIconIndexes().front(), B);
    wnd.SetTimeZone(pvc::CTimeZone::FromUtcOffset(pvc::CDateTimeSpan::FromDays(0.5)));
    ASSERT_FALSE(wnd.GetIconIndexes().empty());
    EXPECT_EQ(wnd.GetIconIndexes().front(), F);
}

TEST_F(MoonPhaseWnd, AnEqualZoneDoesNotRecalculate)
{
    AstroCtrls::CMoonPhaseWnd wnd;
    const pvc::CTimeZone utc = pvc::CTimeZone::GetDefault();
    wnd.SetTimeZone(utc);
    const int before = wnd.GetRecalculationCount();
    wnd.SetTimeZone(utc);
    EXPECT_EQ(wnd.GetRecalculationCount(), before);
    wnd.SetTimeZone(pvc::CTimeZone::FromUtcOffset(pvc::CDateTimeSpan::FromDays(0.125)));
    EXPECT_EQ(wnd.GetRecalculationCount(), before + 1);
}

TEST_F(MoonPhaseWnd, IconsShipInThreeSizesAndTheLineHeightPicksOne)
{
    AstroCtrls::CMoonPhaseWnd wnd;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(wnd.GetIcon(i).Images().size(), 3u) << i;
    struct SCase
    {
        int line, icon;
    };
    for (const SCase c : {SCase{10, 16}, {16, 16}, {17, 32}, {32, 32}, {33, 48}, {60, 48}})
        EXPECT_EQ(AstroCtrls::CMoonPhaseWnd::GetIconSize(c.line), c.icon) << c.line;
}
