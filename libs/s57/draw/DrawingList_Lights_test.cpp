// The light procedure on staged draw objects: which symbols, lines, arcs and texts a light gets.
#include "s57/draw/CoverageTesting.h"
#include "s57/draw/GuiTesting.h"

#include "s57/VectorPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// A named home for this file's codes and helpers, which other test files also define.
namespace lights_test
{
namespace
{
using namespace s57test;
using s57::CDrawingList;

constexpr std::uint16_t eLIGHTS = 75;

// Makes the procedure callable directly, without a symbology lookup in front of it, and shows the
// positions it records.
class CLightList : public CDrawingList
{
public:
    using CDrawingList::CSP_LIGHTS06;
    const std::vector<std::pair<int, int>>& LightPairs() const { return m_LightPairs; }
};

using Attributes = std::vector<std::pair<std::uint16_t, std::string>>;

// Screen bearing from the light's pixel to p, whole degrees.
int BearingTo(const geo::SPixelF& light, const geo::SPixelF& p)
{
    // The arguments are swapped against the usual atan2 order to measure clockwise from up, and y
    // is negated because pixel rows grow downwards. A point straight to the right gives 90.
    const double b = std::atan2(p.x - light.x, light.y - p.y) * 180.0 / M_PI;
    // The remainder comes after rounding: the all-round arc ends at 359.9, which rounds to 360 and
    // has to read 0.
    return static_cast<int>(std::lround(b < 0 ? b + 360.0 : b)) % 360;
}

class DrawingListLights : public CGuiTest
{
protected:
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::CPresentationLibraries libraries{Library(1)}; // the lights library
    s57::SChartDrawSettings settings = AllGroups();
    std::unique_ptr<s57::CCell> cell;
    // A member, not a local of Draw, so a test can inspect the staged objects after the call. They
    // last until the next Draw resets the list.
    CLightList list;
    // Set by Draw; the bearings and lengths measured from it mean nothing before the first call.
    geo::SPixelF lightPixel;

    // Draws one light at pixel (320, 180) and describes what it staged, one item a line:
    // (text y offsets are in sixteenths of a line)
    // "SY name rotation", "LEG colour dashed bearing", "ARC colour dashed width", "TX text colour group".
    std::string Draw(const Attributes& attributes, const Attributes& nodeAttributes = {})
    {
        cell = std::make_unique<s57::CCell>();
        // The middle of the 640 by 360 view. Node attributes are set separately because some light
        // properties are read from the point and not from the feature.
        SRing light{eLIGHTS, {{320, 180}}, attributes, 1};
        light.nodeAttributes = nodeAttributes;
        LoadBytes(*cell, RingCellBytes(*view, {light}));
        const s57::CFeature* feature = cell->GetDiscreteFeatures().at(0);
        // Clears what the previous light staged, so the text below describes this one alone.
        // Libraries, pass and cell must be set up before the procedure runs.
        list.Reset();
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(nullptr, false);
        list.CSP_LIGHTS06(feature);
        view->GeoToPixel(lightPixel,
                         static_cast<const s57::CFeature_Point*>(feature)->GetPoint().GetPosition());

        std::string out;
        // The output is grouped by kind, not by call order: the line of a directional light is
        // added before its flare but is listed after it.
        const auto& staged = list.Current();
        for (const auto* s = staged.symbols.head; s; s = s->next)
            out += "SY " + s->name.toStdString() + " " + std::to_string(std::lround(s->rotation)) + "\n";
        for (const auto* l = staged.lines.head; l; l = l->next)
        {
            const auto& points = l->polylines.points;
            const bool dashed = l->gap > 0;
            // Two points make a leg, more make an arc. For an arc the bearings of both ends are
            // given, which shows the side it lies on and its direction.
            if (points.size() == 2)
                out += "LEG " + std::to_string(l->colour1) + (dashed ? " dashed " : " solid ") +
                       std::to_string(BearingTo(lightPixel, points.back())) + "\n";
            else
                out += "ARC " + std::to_string(l->colour1) + (dashed ? " dashed " : " solid ") +
                       std::to_string(BearingTo(lightPixel, points.front())) + "-" +
                       std::to_string(BearingTo(lightPixel, points.back())) + "\n";
        }
        // The two numbers after the colour are the vertical justification and the y offset; the
        // text group is not printed.
        for (const auto* t = staged.texts.head; t; t = t->next)
            out += "TX " + t->text.toStdString() + " " + std::to_string(t->colour) + " " +
                   std::to_string(t->vJustify) + " " + std::to_string(t->yOffset) + "\n";
        return out;
    }
};

// Both text groups are switched on, so a text missing from an expected string is one that the
// procedure did not stage, not one that was filtered out.
TEST_F(DrawingListLights, WhatEachKindOfLightDraws)
{
    s57::SChartDrawSettings::SetBit(settings.textGroups, 23, true);
    s57::SChartDrawSettings::SetBit(settings.textGroups, 22, true);
    struct SCase
    {
        const char* name;
        Attributes attributes;
        // The complete output, so an extra item fails just like a missing one. Ranges decide most
        // cases: 5 miles is 9260 m and below the 18520 m limit, hence a flare; 20 miles is 37040
        // m, hence a circle unless category 5 or character 12 applies. Sector limits appear turned
        // by 180 degrees: 45 and 135 become 225 and 315.
        const char* expected;
    } const cases[] = {
        {"floodlight whatever its sectors", {{37, "8"}, {136, "10"}, {137, "100"}}, "SY LIGHTS82 0\n"},
        {"strip light", {{37, "9"}}, "SY LIGHTS81 0\n"},
        {"short-range white flare with its description",
         {{107, "2"}, {141, "(3)"}, {75, "1"}, {142, "10"}, {95, "12"}, {178, "5"}},
         "SY LIGHTS13 135\nTX Fl(3) W 10s 12m 5M 25 2 0\n"},
        {"red and green flares", {{75, "3"}, {178, "3"}}, "SY LIGHTS11 135\nTX R 3M 25 2 0\n"},
        {"green", {{75, "4,1"}, {178, "3"}}, "SY LIGHTS12 135\nTX GW 3M 25 2 0\n"},
        {"no colour: magenta default flare, no colour text", {{107, "1"}}, "SY LITDEF11 135\nTX F 25 2 0\n"},
        {"without a range: 9 miles, a flare, no range text",
         {{75, "1"}, {107, "7"}, {142, "4"}},
         "SY LIGHTS13 135\nTX Iso W 4s 25 2 0\n"},
        {"emergency light", {{37, "17"}, {75, "3"}, {107, "2"}}, "SY LIGHTS11 135\nTX Emer. Fl R 25 2 0\n"},
        {"long-range all-round light: a circle, no text",
         {{75, "1"}, {178, "20"}},
         "ARC 79 solid 0-0\nARC 39 solid 0-0\n"},
        // Without LITCHR the empty character keeps its blank.
        {"long-range aero light is a flare",
         {{37, "5"}, {75, "1"}, {178, "20"}},
         "SY LIGHTS13 135\nTX Aero  W 20M 25 2 0\n"},
        {"long-range Morse light is a flare",
         {{107, "12"}, {75, "1"}, {178, "20"}},
         "SY LIGHTS13 135\nTX Mo W 20M 25 2 0\n"},
        {"a 360 degree difference is no sector",
         {{75, "1"}, {136, "10"}, {137, "370"}, {178, "20"}},
         "ARC 79 solid 0-0\nARC 39 solid 0-0\n"},
        {"sector light: legs on the far side, arc between them, no flare or text",
         {{75, "3"}, {136, "45"}, {137, "135"}, {178, "5"}},
         "LEG 25 dashed 225\nLEG 25 dashed 315\nARC 79 solid 225-315\nARC 37 solid 225-315\n"},
        {"sector across north",
         {{75, "4"}, {136, "300"}, {137, "30"}},
         "LEG 25 dashed 120\nLEG 25 dashed 210\nARC 79 solid 120-210\nARC 38 solid 120-210\n"},
        {"obscured sector: one dashed black arc",
         {{75, "1"}, {136, "0"}, {137, "90"}, {108, "7"}},
         "LEG 25 dashed 180\nLEG 25 dashed 270\nARC 25 dashed 180-270\n"},
        {"directional light: line, flare along the beam, bearing text",
         {{37, "1"}, {75, "1"}, {117, "90"}, {107, "1"}, {178, "5"}},
         "SY LIGHTS13 270\nLEG 25 dashed 270\nTX 090 deg 25 3 16\nTX Dir F W 5M 25 2 0\n"},
        {"directional light without ORIENT: question mark, no line or bearing",
         {{37, "1"}, {75, "1"}, {178, "5"}},
         "SY QUESMRK1 0\nTX Dir  W 5M 25 2 0\n"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draw(c.attributes), c.expected);
    }
}

// Settings changed here carry over from one Draw to the next, so the order of the blocks matters.
TEST_F(DrawingListLights, SettingsAndTheMakersAttributes)
{
    s57::SChartDrawSettings::SetBit(settings.textGroups, 23, true);
    s57::SChartDrawSettings::SetBit(settings.textGroups, 22, true);
    // 45.25 lies halfway between two one-decimal values and is exact in binary, so it is rounded
    // to the even digit, 045.2. The flare and line point to 225.25, printed as 225.
    const Attributes directional{{37, "1"}, {75, "1"}, {117, "45.25"}, {178, "5"}};

    // A flare of several lights at one point leans the other way and its text moves by its rank.
    EXPECT_EQ(Draw({{75, "1"}, {178, "3"}, {45115, "2"}}, {{45107, "1"}}),
              "SY LIGHTS13 45\nTX W 3M 25 1 -16\n");
    // Without a rank the text moves by -1 line, just as with rank 2 above, where 2 - 3 is -1; in
    // sixteenths that is -16.
    EXPECT_EQ(Draw({{75, "1"}, {178, "3"}}, {{45107, "1"}}), "SY LIGHTS13 45\nTX W 3M 25 1 -16\n");
    // Colour 11 leans like white but adds no letter to the description.
    EXPECT_EQ(Draw({{75, "11"}, {178, "3"}}, {{45107, "1"}}), "SY LIGHTS13 45\nTX 3M 25 1 -16\n");
    // Red does not lean, even with several lights at the point. Its offset is rank 3 less 1, two
    // lines or 32 sixteenths.
    EXPECT_EQ(Draw({{75, "3"}, {178, "3"}, {45115, "3"}}, {{45107, "1"}}),
              "SY LIGHTS11 135\nTX R 3M 25 2 32\n");

    settings.oneDecimalBearings = true;
    EXPECT_EQ(Draw(directional),
              "SY LIGHTS13 225\nLEG 25 dashed 225\nTX 045.2 deg 25 3 16\nTX Dir  W 5M 25 2 0\n");
    // The program's own flares of the alternative style are not in this library: its fallback shows.
    settings.alternativeStyle = true;
    EXPECT_EQ(Draw(directional),
              "SY QUESMRK1 225\nLEG 25 dashed 225\nTX 045.2\u00B0 25 3 16\nTX Dir  W 5M 25 2 0\n");
    // Switched back while the alternative style stays on, which shows that the degree sign follows
    // the style and the decimal its own setting.
    settings.oneDecimalBearings = false;
    EXPECT_EQ(Draw(directional),
              "SY QUESMRK1 225\nLEG 25 dashed 225\nTX 045\u00B0 25 3 16\nTX Dir  W 5M 25 2 0\n");
    // Restored so that the library's own flare is expected again below.
    settings.alternativeStyle = false;

    // The description goes with text group 23, the bearing with 22.
    s57::SChartDrawSettings::SetBit(settings.textGroups, 23, false);
    EXPECT_EQ(Draw(directional), "SY LIGHTS13 225\nLEG 25 dashed 225\nTX 045 deg 25 3 16\n");
    // One position makes one pair, however many symbols, lines and texts the light staged.
    EXPECT_EQ(list.LightPairs().size(), 1u);
}

// Screen legs are 25 mm; full-length ones reach the range on the ground. An extended arc is 25 mm.
TEST_F(DrawingListLights, LegLengthsAndArcRadii)
{
    // A range of one mile, 1852 m on the ground, and limits that put the legs at 180 and 270.
    const Attributes sector{{75, "1"}, {136, "0"}, {137, "90"}, {178, "1"}};
    // Distance from the light to the last point of each staged line: the length of a leg, but the
    // radius of an arc. The order is that of the procedure, two legs and then the outline and the
    // coloured arc.
    const auto lengths = [&]
    {
        std::vector<long> found;
        for (const auto* l = list.Current().lines.head; l; l = l->next)
        {
            const geo::SPixelF p = l->polylines.points.back();
            found.push_back(std::lround(std::hypot(p.x - lightPixel.x, p.y - lightPixel.y)));
        }
        return found;
    };
    // Metres become inches and then pixels. At 100 pixels to the inch, 25 mm would be 98 pixels
    // and 20 mm 79.
    const long mm25 = std::lround(0.025 / 0.0254 * list.GetResolutions().passSymbol);
    const long mm20 = std::lround(0.020 / 0.0254 * list.GetResolutions().passSymbol);
    Draw(sector);
    EXPECT_EQ(lengths(), (std::vector<long>{mm25, mm25, mm20, mm20}));
    // Attribute 45106 widens only the arcs; the legs keep their 25 mm.
    Draw({{75, "1"}, {136, "0"}, {137, "90"}, {178, "1"}, {45106, "1"}});
    EXPECT_EQ(lengths(), (std::vector<long>{mm25, mm25, mm25, mm25}));
    // One nautical mile at 1:20000 with 0.254 mm pixels: 1852 / 5.08 pixels.
    settings.fullLightSectors = true;
    Draw(sector);
    const std::vector<long> full = lengths();
    // Guards the indexing below. Only the legs are compared, as the setting does not change the
    // arcs.
    ASSERT_EQ(full.size(), 4u);
    // About 365 pixels, more than the 320 from the light to the left edge: the staged leg is
    // measured at its full length, beyond the view.
    EXPECT_NEAR(full[0], 1852 / 5.08, 2);
    EXPECT_NEAR(full[1], 1852 / 5.08, 2);
}
} // namespace
} // namespace lights_test
