/*
 * Checks the state that a drawing list derives when a pass and then a cell begin: resolutions,
 * size factors, shown groups, library choice and the pass date. The tests build a projection with
 * a known pixel size and scale, fill in settings, call BeginPass and, where the cell matters,
 * BeginCell, then compare what the getters report. That order is needed because the cell values
 * start from the pass values. No chart data is loaded; cells are bare directory entries. Time zone
 * rules are built by hand, so daylight saving does not depend on the machine's own zone data.
 */
#include "s57/Feature.h"
#include "s57/draw/DrawingList.h"
#include "vc/GeoPixCylindrical.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using s57::CDrawingList;
using s57::SChartDrawSettings;

// Makes a projection whose pixel size and scale are the two inputs of the resolution formulas. The
// default window has an odd width and an even height, so the rounding of the centre pixel shows in
// one direction only.
std::unique_ptr<vc::CGeoPix_Cyl> View(double pixelMetres, std::int32_t zoom, geo::SIZE window = {801, 600})
{
    auto view = std::make_unique<vc::CGeoPix_Cyl>();
    view->SetScaleMode(1);
    view->SetWindowSize(window);
    view->SetPixelSize(pvc::CDistance(pixelMetres, pvc::CDistance::Metres));
    view->SetScale(zoom, geo::NoAnchor);
    return view;
}

// Covers the path from pixel size to resolution and the chaining of the two factors. The last row
// shows the chain: 72 dpi halved gives 36 for symbols, and doubling that gives 72 for texts.
TEST(DrawingListPass, ResolutionsFromPixelSizeAndFactors)
{
    struct SCase
    {
        double dpi;
        float symbolFactor;
        float textFactor;
        int symbolDpi;
        int textDpi;
    };
    for (const SCase c : {SCase{96, 1.0f, 1.0f, 96, 96}, SCase{120, 1.0f, 1.5f, 120, 180},
                          SCase{96, 1.5f, 1.0f, 144, 144}, SCase{72, 0.5f, 2.0f, 36, 72}})
    {
        // The inverse of the calculation in BeginPass, so the dpi of the case should come back.
        const auto view = View(0.0254 / c.dpi, 50000);
        SChartDrawSettings settings;
        settings.symbolSizeFactor = c.symbolFactor;
        settings.textSizeFactor = c.textFactor;
        CDrawingList list;
        list.BeginPass(true, false, true, view.get(), &settings);
        // Within a unit: the pixel size is stored to a micrometre.
        EXPECT_NEAR(list.GetResolutions().passSymbol, c.symbolDpi, 1) << c.dpi;
        // The margin is wider than for symbols because the text value multiplies the symbol value,
        // and with it the error, by up to 2 here.
        EXPECT_NEAR(list.GetResolutions().passText, c.textDpi, 2) << c.dpi;
        // Before a cell begins, the current values must equal those of the pass.
        EXPECT_EQ(list.GetResolutions().symbol, list.GetResolutions().passSymbol);
        EXPECT_EQ(list.GetResolutions().text, list.GetResolutions().passText);
        EXPECT_EQ(list.GetResolutions().number, list.GetResolutions().passText);
        EXPECT_EQ(list.GetDisplayScale(), 50000);
        EXPECT_EQ(list.GetCentrePixel(), (geo::POINT{401, 300}));
    }
    CDrawingList none;
    SChartDrawSettings settings;
    none.BeginPass(true, false, true, nullptr, &settings);
    // Without a projection there is no pixel size, so all five resolutions are 0, whatever the
    // factors in the settings.
    EXPECT_EQ(none.GetResolutions(), (CDrawingList::SResolutions{0, 0, 0, 0, 0}));
}

TEST(DrawingListPass, CellFactorInTheAlternativeStyle)
{
    struct SCase
    {
        std::uint32_t compilation;
        std::int32_t zoom;
        float f;
        bool smallTexts;
    };
    // The rows meet each branch of the factor: scales 0 and 1 take the fixed 0.9, 50000 at 500000
    // lands on the lower limit of 0.1, and 50000 at 25000 is cut from 2 to 1. The pair 0.25 and
    // 0.3 lies on either side of the point where small texts disappear.
    for (const SCase c : {SCase{1, 50000, 0.9f, true}, SCase{0, 50000, 0.9f, true}, SCase{50000, 500000, 0.1f, false},
                          SCase{50000, 25000, 1.0f, true}, SCase{25000, 100000, 0.25f, false},
                          SCase{30000, 100000, 0.3f, true}})
    {
        const auto view = View(0.0254 / 100, c.zoom);
        SChartDrawSettings settings;
        settings.alternativeStyle = true;
        // Clears all text groups, then sets one below the small-text limit of 20 and one on it.
        // Group 12 stays off and shows that the bit itself still counts.
        settings.textGroups.assign(settings.textGroups.size(), 0);
        SChartDrawSettings::SetBit(settings.textGroups, 11, true);
        SChartDrawSettings::SetBit(settings.textGroups, 20, true);
        CDrawingList list;
        list.BeginPass(true, false, true, view.get(), &settings);
        const int pass = list.GetResolutions().passSymbol;
        const s57::SCellDirectoryEntry cell{0, c.compilation};
        list.BeginCell(&cell, false);
        // Repeats the multiplication in float and the truncation of BeginCell, so an exact
        // comparison is possible.
        EXPECT_EQ(list.GetResolutions().symbol, static_cast<int>(static_cast<float>(pass) * c.f)) << c.compilation;
        EXPECT_EQ(list.ShowsSmallTexts(), c.smallTexts) << c.compilation << " " << c.zoom;
        EXPECT_EQ(list.IsTextGroupShown(20), c.smallTexts);
        EXPECT_TRUE(list.IsTextGroupShown(11));
        EXPECT_FALSE(list.IsTextGroupShown(12));
        // Taken from the compilation scale itself, not from the clamped factor.
        EXPECT_DOUBLE_EQ(list.GetCellMetresPerInch(), c.compilation * 0.0254);
        // The next cell starts from the pass values again.
        list.BeginCell(nullptr, false);
        EXPECT_EQ(list.GetResolutions().symbol, pass);
        EXPECT_TRUE(list.ShowsSmallTexts());
    }
    // Without the alternative style a cell changes nothing.
    const auto view = View(0.0254 / 100, 500000);
    // The style is left at its default here, so neither the cell's scale of 50000 nor the far
    // smaller display scale may alter the resolutions or the symbol factor.
    SChartDrawSettings settings;
    CDrawingList list;
    list.BeginPass(true, false, true, view.get(), &settings);
    const s57::SCellDirectoryEntry cell{0, 50000};
    list.BeginCell(&cell, false);
    EXPECT_EQ(list.GetResolutions().symbol, list.GetResolutions().passSymbol);
    EXPECT_DOUBLE_EQ(list.GetCellMetresPerInch(), 0.0);
    EXPECT_DOUBLE_EQ(list.GetSymbolScaleFactor(), 1.0);
}

TEST(DrawingListPass, SymbolScaleAndSizeFactors)
{
    // One scale for each outcome: the upper limit, the quotient itself, and the floor of 0.2.
    for (const auto& [zoom, expected] : {std::pair{100000, 1.0}, std::pair{1000000, 11112.0 / 26000.0},
                                         std::pair{5000000, 0.2}})
    {
        const auto view = View(0.0254 / 96, zoom);
        SChartDrawSettings settings;
        settings.alternativeStyle = true;
        CDrawingList list;
        list.BeginPass(true, false, true, view.get(), &settings);
        EXPECT_NEAR(list.GetSymbolScaleFactor(), expected, 1e-12) << zoom;
    }
    // 529 and 558 are the ends of a range and 559 is the first number past it; 575 comes after the
    // range but has its own case.
    for (const auto& [symbol, factor] : {std::pair{40, 0.8f}, std::pair{529, 0.8f}, std::pair{558, 0.8f},
                                         std::pair{559, 0.9f}, std::pair{109, 0.85f}, std::pair{201, 0.6f},
                                         std::pair{213, 0.71f}, std::pair{575, 0.8f}, std::pair{1, 0.9f}})
        EXPECT_EQ(s57::GetSymbolSizeFactor(symbol), factor) << symbol;
}

TEST(DrawingListPass, GroupsLibrariesAndReset)
{
    const auto view = View(0.0254 / 96, 50000);
    SChartDrawSettings settings;
    SChartDrawSettings::SetBit(settings.viewingGroups, 31030, true);
    SChartDrawSettings::SetBit(settings.viewingGroups, 99999, true);
    CDrawingList list;
    list.BeginPass(true, false, true, view.get(), &settings);
    EXPECT_TRUE(list.ShowsInformationMarks());
    EXPECT_TRUE(list.IsViewingGroupShown(99999));
    // The direct neighbour of a group that is on, which catches a bit position wrong by one.
    EXPECT_FALSE(list.IsViewingGroupShown(31031));
    EXPECT_FALSE(list.IsViewingGroupShown(200000));

    // The products test the edges of both ranges and the gap between them: 51 and 117 are inside,
    // while 58, 100 and 118 are outside.
    for (const auto& [product, alternate] : {std::pair{100, false}, std::pair{55, true}, std::pair{51, true},
                                             std::pair{58, false}, std::pair{117, true}, std::pair{118, false}})
    {
        // The product goes into the high byte, where BeginCell reads it back with a shift by 8.
        const s57::SCellDirectoryEntry cell{static_cast<std::uint16_t>(product << 8), 0};
        list.BeginCell(&cell, false);
        EXPECT_EQ(list.UsesAlternateLibrary(), alternate) << product;
    }
    EXPECT_EQ(list.GetPresentationLibrary(), nullptr); // no libraries set

    // A new pass drops the objects and records of the last one.
    auto* s = list.NewSymbolObject();
    list.Current().symbols.PushBack(s);
    const s57::CFeature_NoGeo feature;
    list.SetHitKey(&feature);
    list.CommitFeature(&feature, 2);
    // Ends the cell so that the committed feature shows up as one bucket and one hit record.
    // Without these counts the zeros after the next BeginPass would prove nothing.
    list.EndCell(1, 0);
    EXPECT_EQ(list.GetBucketCount(), 1);
    EXPECT_EQ(list.GetHitRecordCount(), 1u);
    list.SetClipRect({1, 2, 3, 4});
    list.BeginPass(false, false, false, view.get(), &settings);
    EXPECT_EQ(list.GetBucketCount(), 0);
    EXPECT_EQ(list.GetHitRecordCount(), 0u);
    EXPECT_EQ(list.KeyedFeatures().GetHashTableSize(), 117u);
    // The clip rectangle is not part of the pass state: BeginPass leaves it as it was set.
    EXPECT_EQ(list.GetClipRect(), (geo::RECT{1, 2, 3, 4}));
}

// Fills a recurring Windows time zone rule. With the year left at 0, wDay is not a date but the
// occurrence of the weekday in the month, where 5 means the last one, and weekday 0 is Sunday.
SYSTEMTIME Rule(int month, int occurrence, int weekday, int hour)
{
    SYSTEMTIME st{};
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(occurrence);
    st.wDayOfWeek = static_cast<WORD>(weekday);
    st.wHour = static_cast<WORD>(hour);
    return st;
}

TEST(DrawingListPass, PassDateIsLocalNoonAcrossDaylightSaving)
{
    // The British rule: daylight time from the last Sunday of March 01:00 to the last Sunday of October.
    TIME_ZONE_INFORMATION info{};
    // Windows adds the bias to local time to get UTC, so -60 puts summer time one hour ahead. The
    // standard bias stays 0 from the initialisation.
    info.DaylightBias = -60;
    info.DaylightDate = Rule(3, 5, 0, 1);
    // Each rule is given in the local time in force before the change, so 02:00 summer time here
    // and 01:00 standard time in March are both 01:00 UTC.
    info.StandardDate = Rule(10, 5, 0, 2);
    const pvc::CTimeZone london(&info);
    // The inputs and the expected hours count on this default zone being UTC.
    const pvc::CTimeZone& utc = pvc::CTimeZone::GetDefault();
    struct SCase
    {
        int day;
        int hour;
        int minute;
        int noonDay;
        int noonUtcHour;
    };
    // 2026-03-29 is the change. The local calendar date is what counts; noon is taken in standard time
    // (12:00 UTC here) so that the same day number comes out on both sides of the change.
    for (const SCase c : {SCase{28, 23, 30, 28, 12}, SCase{29, 0, 30, 29, 12}, SCase{29, 23, 30, 30, 12},
                          SCase{29, 22, 59, 29, 12}, SCase{29, 23, 0, 30, 12}})
    {
        const auto t = pvc::CDateTime::FromLocalDateTime(2026, 3, c.day, c.hour, c.minute, 0, 0, utc, 2);
        const pvc::CDateTime noon = s57::GetLocalNoon(t, london);
        EXPECT_EQ(noon.GetDay(utc, 2), c.noonDay) << c.day << " " << c.hour;
        EXPECT_EQ(noon.GetHour(utc, 2), c.noonUtcHour) << c.day << " " << c.hour;
        EXPECT_EQ(noon.GetDay(london, 2), c.noonDay);
        // On the 30th a London clock on summer time would show 13 at this moment. Reading with 1
        // gives 12, so that reading leaves out daylight saving.
        EXPECT_EQ(noon.GetHour(london, 1), 12);
        EXPECT_EQ(noon.GetMinute(london, 1), 0);
    }
    // A pass at a set date takes noon of it in the default zone.
    SChartDrawSettings settings;
    settings.dateMode = 1;
    settings.date = pvc::CDateTime::FromLocalDateTime(2026, 7, 4, 3, 0, 0, 0, utc, 2);
    CDrawingList list;
    // No projection is needed, as the pass date comes from the settings alone.
    list.BeginPass(true, false, true, nullptr, &settings);
    EXPECT_EQ(list.GetPassDate(), pvc::CDateTime::FromLocalDate(2026, 7, 4, 0.5, utc, 2));
}
} // namespace
