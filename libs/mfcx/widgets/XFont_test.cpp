/*
 * Checks the shared font cache behind CXFont and the conversions between LOGFONTW descriptions and
 * Qt fonts. The first group acquires and releases handles and watches pointers, handle values and
 * the cache size to see which descriptions share an entry and when it goes away. The second group
 * covers default and standard descriptions, the mapping of face names to installed families, and
 * the round trip through QFont. Cache sizes are compared as absolute numbers, so the cache must be
 * empty when a test of the first group starts; the handles are locals and release their fonts on
 * leaving the test.
 */
#include "mfcx/widgets/XFont.h"

#include "mfcx/widgets/LogFont.h"
#include "testing/widgets/WidgetTest.h"
#include "testing/TestData.h"

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>

using namespace mfcx;

namespace
{
class FontCache : public zvtest::WidgetTest
{
protected:
    void SetUp() override { ASSERT_EQ(CXFont::GetCacheSize(), 0u) << "a test before this one kept a font"; }
    // Starts from the default description, so two calls with the same height give equal keys. A
    // negative height asks for that many pixels of character height, -13 meaning 13.
    static LOGFONTW Arial(LONG height)
    {
        LOGFONTW lf;
        SetDefaultLogFont(lf);
        lf.lfHeight = height;
        SetFaceName(lf, QStringLiteral("Arial"));
        return lf;
    }
};

TEST_F(FontCache, EqualDescriptionsShareOneFontUntilTheLastHolderLetsGo)
{
    CXFont first, second;
    ASSERT_TRUE(first.CreateFontIndirect(Arial(-13)));
    ASSERT_TRUE(second.CreateFontIndirect(Arial(-13)));
    EXPECT_EQ(first.GetFont(), second.GetFont());
    EXPECT_EQ(first.GetSafeHandle(), second.GetSafeHandle());
    EXPECT_EQ(CXFont::GetCacheSize(), 1u);

    // Remembered before the first release, to show that the remaining holder keeps the very same
    // object and not a new equal one.
    const QFont* shared = second.GetFont();
    EXPECT_TRUE(first.Release());
    EXPECT_EQ(first.GetFont(), nullptr);
    EXPECT_EQ(first.GetSafeHandle(), 0u);
    EXPECT_EQ(second.GetFont(), shared);
    EXPECT_EQ(QFontInfo(*second.GetFont()).pixelSize(), 13) << "the survivor still has a usable font";
    EXPECT_TRUE(second.Release());
    // The handle is already empty, so a second release reports false and must not lower any count
    // again.
    EXPECT_FALSE(second.Release());
    EXPECT_EQ(CXFont::GetCacheSize(), 0u);
}

// Neither the width nor the face enters the hash, so these three keys collide there and only the
// equality test keeps them apart.
TEST_F(FontCache, WidthAndFaceCaseMakeDistinctEntries)
{
    LOGFONTW narrow = Arial(-13);
    narrow.lfWidth = 5;
    LOGFONTW lower = Arial(-13);
    SetFaceName(lower, QStringLiteral("arial"));
    CXFont a, b, c;
    a.CreateFontIndirect(Arial(-13));
    b.CreateFontIndirect(narrow);
    c.CreateFontIndirect(lower);
    EXPECT_EQ(CXFont::GetCacheSize(), 3u);
    EXPECT_NE(a.GetFont(), b.GetFont());
    EXPECT_NE(a.GetFont(), c.GetFont());
}

TEST_F(FontCache, HandleThatHoldsAFontRefusesAnotherAndKeepsIt)
{
    CXFont font;
    ASSERT_TRUE(font.CreateFontIndirect(Arial(-13)));
    const QFont* held = font.GetFont();
    // A different height is asked for on purpose: the refusal must come before the cache is
    // touched, so no entry for -20 appears.
    EXPECT_FALSE(font.CreateFontIndirect(Arial(-20)));
    EXPECT_EQ(font.GetFont(), held);
    EXPECT_EQ(CXFont::GetCacheSize(), 1u);
}

TEST_F(FontCache, FaceNamesBeyondThirtyOneCharactersAreCut)
{
    LOGFONTW a = Arial(-13), b = Arial(-13);
    // The two names differ only in their last letter, far beyond the 31 characters that fit before
    // the terminator. Once cut they are equal and share one font.
    SetFaceName(a, QStringLiteral("A face name that is far longer than the field X"));
    SetFaceName(b, QStringLiteral("A face name that is far longer than the field Y"));
    EXPECT_EQ(GetFaceName(a).size(), 31);
    CXFont x, y;
    x.CreateFontIndirect(a);
    y.CreateFontIndirect(b);
    EXPECT_EQ(x.GetFont(), y.GetFont());
}

class LogFonts : public zvtest::WidgetTest
{
};

TEST_F(LogFonts, DefaultAndStandardDescriptionsWithoutArialUnicode)
{
    if (IsArialUnicodeInstalled())
        GTEST_SKIP() << "Arial Unicode MS is installed here";
    const CLogFont font;
    EXPECT_EQ(GetFaceName(font.m_logFont), QStringLiteral("Microsoft Sans Serif"));
    EXPECT_EQ(font.m_logFont.lfHeight, -13);
    EXPECT_EQ(font.m_logFont.lfWeight, 400);
    EXPECT_EQ(font.m_colour, 0);

    // Starts with colour 5 so that the 0 expected below proves GetStandardLogFont overwrites it.
    CLogFont standard(nullptr, 5);
    GetStandardLogFont(standard, 0);
    EXPECT_EQ(GetFaceName(standard.m_logFont), QStringLiteral("Microsoft Sans Serif"));
    EXPECT_EQ(standard.m_logFont.lfHeight, -13);
    EXPECT_EQ(standard.m_logFont.lfCharSet, ANSI_CHARSET);
    EXPECT_EQ(standard.m_colour, 0);
}

TEST_F(LogFonts, StandardHeightsFollowTheMenuAndStatusFonts)
{
    // The two sizes differ from each other and from the default 13, so a mixed-up selector would
    // show.
    QFont menu(QStringLiteral("DejaVu Sans"));
    menu.setPixelSize(17);
    QFont status(QStringLiteral("DejaVu Sans"));
    status.setPixelSize(11);
    QApplication::setFont(menu, "QMenu");
    QApplication::setFont(status, "QStatusBar");
    CLogFont out;
    // Selector 2 takes the menu font and 3 the status bar font; 9, which names neither, falls back
    // to height -13.
    GetStandardLogFont(out, 2);
    EXPECT_EQ(out.m_logFont.lfHeight, -17);
    GetStandardLogFont(out, 3);
    EXPECT_EQ(out.m_logFont.lfHeight, -11);
    GetStandardLogFont(out, 9);
    EXPECT_EQ(out.m_logFont.lfHeight, -13);
    // Class fonts are application-wide, so both go back to the general font for later tests.
    QApplication::setFont(QApplication::font(), "QMenu");
    QApplication::setFont(QApplication::font(), "QStatusBar");
}

TEST_F(LogFonts, FaceMapAgreesWithFontconfig)
{
    // Recorded once by tools/make_font_face_expectations.sh.
    QFile file(zvtest::SourceFile(QStringLiteral("libs/mfcx/widgets/testdata/fc-match-faces.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!file.atEnd())
    {
        // A row holds the requested face and the family expected for it, separated by a tab.
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 2);
        SCOPED_TRACE(fields[0].toStdString());
        EXPECT_EQ(MapFaceName(fields[0]), fields[1]);
        LOGFONTW lf;
        SetDefaultLogFont(lf);
        SetFaceName(lf, fields[0]);
        EXPECT_EQ(QFontInfo(MakeQFont(lf)).family(), fields[1]) << "the mapped family is installed";
        ++rows;
    }
    // Without the row count, an empty or shortened file would pass unnoticed.
    EXPECT_EQ(rows, 4);
    // A face that needs no mapping comes back unchanged.
    EXPECT_EQ(MapFaceName(QStringLiteral("Courier New")), QStringLiteral("Courier New"));
}

TEST_F(LogFonts, DescriptionsAndQtFontsConvertBothWays)
{
    QFont source(QStringLiteral("DejaVu Sans"));
    source.setPixelSize(15);
    source.setBold(true);
    source.setItalic(true);
    source.setUnderline(true);
    // Pixel size 15 becomes height -15, and the second argument is carried along as the colour.
    const CLogFont described(&source, 7);
    EXPECT_EQ(described.m_logFont.lfHeight, -15);
    EXPECT_EQ(described.m_logFont.lfWeight, FW_BOLD);
    EXPECT_EQ(described.m_logFont.lfItalic, 1);
    EXPECT_EQ(described.m_logFont.lfUnderline, 1);
    EXPECT_EQ(described.m_colour, 7);
    EXPECT_EQ(GetFaceName(described.m_logFont), QStringLiteral("DejaVu Sans"));

    const QFont back = MakeQFont(described.m_logFont);
    EXPECT_EQ(back.pixelSize(), 15);
    EXPECT_TRUE(back.bold());
    EXPECT_TRUE(back.italic());
    EXPECT_TRUE(back.underline());

    LOGFONTW cell = described.m_logFont;
    // A positive height covers ascent and descent together, unlike the negative -15 before. The
    // font is fitted to it, so its metrics may not exceed 24, yet its pixel size must come out
    // above 15.
    cell.lfHeight = 24; // a whole cell of 24 pixels
    const QFont fitted = MakeQFont(cell);
    EXPECT_LE(QFontMetrics(fitted).height(), 24);
    EXPECT_GT(fitted.pixelSize(), 15);
}
} // namespace
