/*
 * Compares the text of the height and depth formatters with expected strings. The first test
 * drives a table in which a factory makes the formatter anew for metres and for feet, so one input
 * is checked in both units. The second covers a German locale, sign words, values that are no
 * number, part layouts and reading text back.
 */
#include "core/HeightFmt.h"

#include "pmx/LocaleProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using pvc::CDistance;

namespace
{
using Factory = std::function<std::unique_ptr<pvcui::CDistanceFormatter>(int unit)>;

// A formatter takes its unit in the constructor, so a table row stores how to build one; the class
// number is captured by value and outlives the call to Make.
template <class Fmt> Factory Make(int resolutionClass)
{
    return [resolutionClass](int unit) { return std::make_unique<Fmt>(resolutionClass, unit); };
}

QString Format(const pvcui::CDistanceFormatter& formatter, double metres)
{
    QString text;
    return formatter.Format(text, CDistance(metres, CDistance::Metres));
}

class HeightFmtTest : public testing::Test
{
protected:
    // Grouping and decimal characters in the expected texts, as in 12,345.0, come from this
    // locale.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
};

TEST_F(HeightFmtTest, HeightsAndDepthsAreCutToTheShownResolution)
{
    // Inputs are in metres, and the cut is made after conversion: 1.59 m is 5.2165 ft and shows as
    // 5.2 ft. Cutting goes toward minus infinity, so -0.01 m gives -0.1 in both units.
    const struct
    {
        const char* what;
        Factory make;
        double metres;
        const char16_t* inMetres;
        const char16_t* inFeet;
    } cases[] = {
        {"height", Make<hv::CHeightFmt>(1), 1.57, u"1.5 m", u"5.1 ft"},
        {"height", Make<hv::CHeightFmt>(1), -0.34, u"-0.4 m", u"-1.2 ft"},
        {"height", Make<hv::CHeightFmt>(1), 0.04, u"0.0 m", u"0.1 ft"},
        {"height", Make<hv::CHeightFmt>(1), -0.04, u"-0.1 m", u"-0.2 ft"},
        {"height", Make<hv::CHeightFmt>(1), 12.345, u"12.3 m", u"40.5 ft"},
        {"height", Make<hv::CHeightFmt>(1), 1.59, u"1.5 m", u"5.2 ft"},
        {"height", Make<hv::CHeightFmt>(1), -0.01, u"-0.1 m", u"-0.1 ft"},
        {"height", Make<hv::CHeightFmt>(1), 0, u"0.0 m", u"0.0 ft"},
        {"height", Make<hv::CHeightFmt>(1), -0.0, u"0.0 m", u"0.0 ft"},
        // A value that shows as 0 has no sign, however it was reached.
        {"height", Make<hv::CHeightFmt>(1), -1e-10, u"0.0 m", u"0.0 ft"},
        {"difference", Make<hv::CSignedHeightFmt>(1), -1e-10, u"0.0 m", u"0.0 ft"},
        {"depth", Make<hv::CDepthFmt>(1), -1e-10, u"0.0 m", u"0.0 ft"},
        {"height", Make<hv::CHeightFmt>(1), 12345.67, u"12,345.0 m", u"40,504.0 ft"},
        {"no units", Make<hv::CHeightFmt_NoUnits>(1), 1.57, u"1.5", u"5.1"},
        {"no units", Make<hv::CHeightFmt_NoUnits>(1), -0.34, u"-0.4", u"-1.2"},
        {"difference", Make<hv::CSignedHeightFmt>(1), 0.34, u"+0.3 m", u"+1.1 ft"},
        {"difference", Make<hv::CSignedHeightFmt>(1), 0.04, u"0.0 m", u"+0.1 ft"},
        {"difference", Make<hv::CSignedHeightFmt>(1), -0.34, u"-0.4 m", u"-1.2 ft"},
        {"mean sea level", Make<hv::CHeightFmt>(0), 12.345, u"12.34 m", u"40.50 ft"},
        // 0.29 × 100 is 28.999999999999996: the tolerance keeps the step.
        {"mean sea level", Make<hv::CHeightFmt>(0), 0.29, u"0.29 m", u"0.95 ft"},
        {"harmonic H", Make<hv::CHeightFmt>(6), 1.57, u"1.570 m", u"5.150 ft"},
        {"depth", Make<hv::CDepthFmt>(1), 12.34, u"+12.3 m", u"+40.4 ft"},
        {"depth", Make<hv::CDepthFmt>(1), -1.25, u"-1.3 m", u"-4.2 ft"},
        {"depth", Make<hv::CDepthFmt>(1), 0, u"0.0 m", u"0.0 ft"},
        // Four significant digits leave no decimal above 1000.
        {"depth", Make<hv::CDepthFmt>(1), 1234.56, u"+1,234.0 m", u"+4,050.0 ft"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Format(*c.make(CDistance::Metres), c.metres), QString::fromUtf16(c.inMetres))
            << c.what << " " << c.metres;
        EXPECT_EQ(Format(*c.make(CDistance::Feet), c.metres), QString::fromUtf16(c.inFeet))
            << c.what << " " << c.metres;
    }
}

TEST_F(HeightFmtTest, LocaleSignsLayoutsAndValuesThatAreNoNumber)
{
    {
        // Hides the fixture's locale until the block ends. -1234.56 has four integer digits, so
        // one decimal is left and the cut goes down to -1234.6.
        const pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
        EXPECT_EQ(Format(hv::CHeightFmt(1, CDistance::Metres), -1234.56), u"-1.234,6 m");
    }
    const hv::CDepthFmt depth(1, CDistance::Metres);
    QString sign;
    EXPECT_EQ(depth.SignText(sign, true, true), u"water");
    EXPECT_EQ(depth.SignText(sign, false, true), u"drying");
    EXPECT_EQ(depth.SignText(sign, false, false), u"-");
    EXPECT_EQ(depth.GetSignificantDigits(), 4);
    EXPECT_EQ(hv::CSignedHeightFmt(1, CDistance::Metres).GetSignificantDigits(), 5);

    // The minus here belongs to the number formatter's text; a sign added by Format would show as
    // a second one.
    EXPECT_EQ(Format(hv::CHeightFmt(1, CDistance::Metres), pvc::InvalidValue), u"-1.#IND m");
    EXPECT_EQ(Format(hv::CSignedHeightFmt(1, CDistance::Metres), pvc::InvalidValue), u"-1.#IND m");
    EXPECT_EQ(Format(depth, -std::numeric_limits<double>::infinity()), u"-1.#INF m");
    // Beyond the int range the cut stays exact.
    EXPECT_EQ(Format(hv::CHeightFmt_NoUnits(1, CDistance::Metres), 5e12), u"5,000,000,000,000.0");

    const auto layout = [](const pvcui::CDistanceFormatter& formatter)
    {
        mfcx::CMultiWordFormatter::CA parts;
        formatter.DescribeParts(parts);
        QString text;
        // Type 135 is literal text and goes in as it is; other parts appear as their type in
        // brackets, which makes order and spacing visible in one string.
        for (const auto& part : parts)
            text += part.type == 135 ? part.text : u'[' + QString::number(part.type) + u']';
        return text;
    };
    EXPECT_EQ(layout(hv::CHeightFmt(1, 5)), u"[132] [133]");
    EXPECT_EQ(layout(hv::CHeightFmt_NoUnits(1, 5)), u"[132] [133]");
    // Type 134, the sign, comes first in the signed forms; the height form has no such part.
    EXPECT_EQ(layout(hv::CSignedHeightFmt(1, 5)), u"[134] [132] [133]");
    EXPECT_EQ(layout(depth), u"[134] [132] [133]");

    // What they write reads back.
    EXPECT_NEAR(hv::CHeightFmt(1, CDistance::Feet).Parse(u"-1.2 ft"_s).GetValue(CDistance::Feet), -1.2,
                1e-12);
    // Reading back gives the cut value: 12.34 m is written as +12.3 m, and the lost 0.04 does not
    // return. The plus sign is accepted.
    EXPECT_NEAR(depth.Parse(u"+12.3 m"_s).GetValue(CDistance::Metres), 12.3, 1e-12);
}
} // namespace
