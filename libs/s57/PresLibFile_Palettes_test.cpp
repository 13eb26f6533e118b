/*
 * Checks the colour conversion and the palette import against precomputed colours and small
 * hand-made texts. The converter tests build their own converters from explicit primaries, while
 * the import tests go through the process-wide one, whose primaries come from the registry. The
 * expected import colours therefore hold only while those settings equal the defaults.
 */
#include "s57/PresLibFile_Palettes.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>

namespace
{
using s57::CCieColourConverter;
using Primaries = CCieColourConverter::Primaries;

// The expectations file: colours under the primaries line before them (tools/make_cie_expectations.py).
struct SExpected
{
    std::string table;
    std::string token;
    double x, y, luminance;
    std::uint32_t colour;
};

// Splits the file on whitespace. The word "primaries" opens a new set with six numbers; any other
// leading word is dropped and the six fields after it form one colour. A primaries line has to
// come first, because colours are appended to the last set.
std::vector<std::pair<Primaries, std::vector<SExpected>>> ReadExpectations()
{
    std::istringstream file(zvtest::ReadSourceFile("libs/s57/testdata/cie_expectations.txt").toStdString());
    std::vector<std::pair<Primaries, std::vector<SExpected>>> sets;
    std::string word;
    while (file >> word)
    {
        if (word == "primaries")
        {
            Primaries p{};
            for (auto& primary : p)
                file >> primary[0] >> primary[1];
            sets.push_back({p, {}});
        }
        else
        {
            SExpected e;
            std::string hex;
            file >> e.table >> e.token >> e.x >> e.y >> e.luminance >> hex;
            // The colour is hexadecimal text; stoul throws when no digits were read, so a line cut
            // short at the end fails the test.
            e.colour = std::uint32_t(std::stoul(hex, nullptr, 16));
            sets.back().second.push_back(e);
        }
    }
    return sets;
}

TEST(CieColourConverter, MatchesAnIndependentCalculation)
{
    const auto sets = ReadExpectations();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].first, CCieColourConverter::kDefaultPrimaries);
    for (const auto& [primaries, colours] : sets)
    {
        const CCieColourConverter converter(primaries);
        // Keeps a nearly empty set from passing without comparing anything.
        ASSERT_GT(colours.size(), 20u);
        for (const auto& e : colours)
            EXPECT_EQ(converter.ToColorRef(e.x, e.y, e.luminance), e.colour)
                << e.table << ' ' << e.token << ' ' << e.x << ' ' << e.y << ' ' << e.luminance;
    }
}

TEST(CieColourConverter, ChannelsAreClampedAtWhiteAndZero)
{
    const CCieColourConverter converter(CCieColourConverter::kDefaultPrimaries);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Half of white's luminance gives 255 * 0.5^0.4 = 193.25, hence 0xC1 in each channel. Pure red
    // at luminance 20 exceeds red's share of the white, about 12.4 of 80, so it clamps to 255
    // while green and blue stay at 0. Minus infinity ends white, not black, because the matrix
    // mixes infinities of both signs into NaN.
    const struct
    {
        double x, y, luminance;
        std::uint32_t colour;
    } cases[] = {
        {0.28, 0.31, 80, 0xFFFFFF},
        {0.28, 0.31, 40, 0xC1C1C1},
        {0.28, 0.31, 0, 0},
        {0.64, 0.33, 20, 0x0000FF},
        {0.28, 0.31, 1e6, 0xFFFFFF}, // above white: 255
        {0.28, 0.31, -5, 0},         // negative: 0
        // y = 0: red and green are not numbers and take the white; blue is +inf (white) or -inf (0)
        {0.28, 0.0, 40, 0xFFFFFF},
        {0.28, 0.0, -40, 0x00FFFF},
        {0.28, 0.0, 0, 0xFFFFFF},
        {nan, 0.31, 40, 0xFFFFFF},
        {0.28, 0.31, inf, 0xFFFFFF},
        {0.28, 0.31, -inf, 0xFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(converter.ToColorRef(c.x, c.y, c.luminance), c.colour)
            << c.x << ' ' << c.y << ' ' << c.luminance;
}

TEST(CieColourConverter, SettingsThatCannotMakeAConverterFallBackToTheDefaults)
{
    const Primaries d = CCieColourConverter::kDefaultPrimaries;
    const Primaries wide{{{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}}};
    // The wide set differs from the defaults, so it shows that usable settings really are
    // returned. A zero x is accepted because only y is a divisor. Two equal primaries make two
    // equal matrix columns and a zero determinant, and NaN passes the zero checks but not the
    // finite one.
    const struct
    {
        const char* what;
        Primaries read;
        bool used;
    } cases[] = {
        {"the defaults", d, true},
        {"a wide gamut", wide, true},
        {"X Red 0, every y nonzero", {{{0, 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, true},
        {"a zero in the x and in the y", {{{0, 0.33}, {0.30, 0}, {0.15, 0.06}}}, false},
        {"all zero (an empty key)", {}, false},
        {"every x nonzero, a y zero", {{{0.64, 0.33}, {0.30, 0.60}, {0.15, 0}}}, false},
        {"two primaries alike", {{{0.64, 0.33}, {0.64, 0.33}, {0.15, 0.06}}}, false},
        {"not a number", {{{std::nan(""), 0.33}, {0.30, 0.60}, {0.15, 0.06}}}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCieColourConverter::ChoosePrimaries(c.read), c.used ? c.read : d) << c.what;
}

TEST(CieColourConverter, MissingSettingsAreWrittenBackWithTheirDefaults)
{
    zvtest::TemporaryRegistry registry;
    const QString path = QStringLiteral("Software\\Pellmark\\Common\\S57 Colours");
    {
        // Only one of the six values is stored beforehand; the inner block ends this key before
        // ReadPrimaries opens its own.
        pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE, path);
        key.SetDouble(QStringLiteral("Y Green"), 0.71);
    }
    const Primaries read = CCieColourConverter::ReadPrimaries();
    EXPECT_EQ(read[1][1], 0.71);
    EXPECT_EQ(read[2][0], 0.15);
    pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE, path);
    // Passing false reads without writing back, so the text found here must have been stored by
    // ReadPrimaries. It carries 18 significant digits, enough to restore the same double.
    EXPECT_EQ(key.GetString(QStringLiteral("X Red"), QString(), false), "0.640000000000000013");
    EXPECT_EQ(key.GetString(QStringLiteral("Y Blue"), QString(), false), "0.0599999999999999978");
}

TEST(ImportPalettes, ReadsEveryColourOfEveryTableInTextOrder)
{
    const QByteArray text = zvtest::ReadSourceFile("libs/s57/testdata/palettes.dai");
    pmx::CProgressMonitor monitor;
    const auto colours = s57::ImportPalettes(s57::CPresLibBuffer(text.toStdString()), monitor);
    // Position and range equal the byte count, so a text of this size is counted in single bytes.
    EXPECT_EQ(monitor.GetPosition(), text.size());
    EXPECT_EQ(monitor.GetRange(), text.size());
    EXPECT_EQ(monitor.GetCaption(), "Importing Palettes");

    const std::map<std::string, int> tables{{"DAY", 1}, {"DUSK", 3}, {"NIGHT", 4}};
    std::vector<s57::SPresLibColour> expected;
    const auto sets = ReadExpectations();
    // Rows with the table "-" serve the converter test alone and have no record in the palette
    // file.
    for (const auto& e : sets[0].second)
        if (e.table != "-")
            expected.push_back({tables.at(e.table), QString::fromStdString(e.token), e.colour});
    // Fixes the count, so that an empty expectation cannot match an empty import.
    ASSERT_EQ(expected.size(), 18u);
    EXPECT_EQ(colours, expected);
}

TEST(ImportPalettes, TableIndicesFollowTheLastHeader)
{
    // The number after each tag counts the bytes of the field, separators and \x1E included:
    // CHBLK, 0.28, 0.31 and 0 take 14, plus three control bytes makes 17. The literals break after
    // \x1F because a hex escape would swallow a digit that follows it. FOG is an unknown table, so
    // CHGRD gets 7 and not the 1 of the DAY before it.
    const std::string text = "CCIE   17CHBLK0.28\x1F"
                             "0.31\x1F"
                             "0\x1E\n"
                             "COLS   13CS00001NILDAY\n"
                             "CCIE   18CHWHT0.28\x1F"
                             "0.31\x1F"
                             "80\x1E\n"
                             "COLS   14CS00001NILFOG\x1E\n"
                             "CCIE   18CHGRD0.28\x1F"
                             "0.31\x1F"
                             "40\x1E\n"
                             "COLS   13CS00001NILDAY\n"
                             "CCIE    5CHBLK";
    pmx::CProgressMonitor monitor;
    const auto colours = s57::ImportPalettes(s57::CPresLibBuffer(text), monitor);
    const std::vector<s57::SPresLibColour> expected{{7, "CHBLK", 0},
                                                    {1, "CHWHT", 0xFFFFFF},
                                                    {7, "CHGRD", 0xC1C1C1},
                                                    {1, "CHBLK", 0xFFFFFF}}; // no numbers: 0 / 0
    EXPECT_EQ(colours, expected);
}

TEST(ImportPalettes, ABadLineEndsTheImportWithItsContext)
{
    // Clears contexts left on this thread by earlier tests, so that the ones taken at the end come
    // from this import.
    env::GetThreadContexts().TakeAll();
    pmx::CProgressMonitor monitor;
    try
    {
        // The first line takes 9 bytes of tag and length, 13 of data and a newline, so the second
        // starts at 23. Its 9 + 99 = 108 bytes run past the 37 of the whole text, and the details
        // report these three numbers.
        s57::ImportPalettes(s57::CPresLibBuffer("COLS   13CS00001NILDAY\nCCIE   99CHBLK"), monitor);
        FAIL() << "a field past the end was read";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), "Bad presentation library - data past end");
        EXPECT_EQ(e.GetDetails(), "dwStartPos(23) _bytesRead(108) length(37)");
    }
    const auto contexts = env::GetThreadContexts().TakeAll();
    ASSERT_FALSE(contexts.empty());
    EXPECT_EQ(contexts.back().what, "Building palettes");
}
} // namespace
