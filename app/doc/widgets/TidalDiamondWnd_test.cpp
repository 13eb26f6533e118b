// The tidal diamond: its time texts, its copied texts in knots and metres per second with the 0.05-knot
// cut, what it shows for a diamond the server cannot give or gives as arrays of unequal lengths, that it
// reads the server once, half-hourly diamonds of 25 rows, and its one printed page.

#include "doc/widgets/TidalDiamondWnd.h"

#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Doc.h"
#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/StreamPageTidalDiamond.h"
#include "doc/widgets/StreamTesting.h"
#include "doc/widgets/TableWnd.h"
#include "doc/widgets/PageTestHelpers.h"
#include "pmx/LocaleProvider.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/widgets/Clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
namespace st = zvtest::stations;

namespace
{
using zvtest::pages::kKnot;

// Thirteen rows from six hours before to six after high water, one of them at 90 minutes; the third has
// both rates under 0.05 knot, the fourth only its neap rate at 0.05 knot.
zvtest::SDiamondScript Diamond()
{
    // Each column holds one entry per row, and entry i of every column belongs to hour i. The
    // hours are uneven on purpose: 2 is replaced by 1.5, so one row needs minutes while high water
    // (0) still sits in the middle, at index 6 of 13.
    zvtest::SDiamondScript d;
    d.hours = {-6, -5, -4, -3, -2, -1, 0, 1, 1.5, 3, 4, 5, 6};
    d.bearings = {200, 210, 220, 230, 240, 250, 45, 60, 70, 80, 90, 100, 110};
    // Rates are written in knots here and multiplied by kKnot below. Index 2 (-4 h) holds 0.02 and
    // 0.01, both under the cut. Index 3 (-3 h) holds 0.02 and 0.05, so one rate reaches it and the
    // row keeps its direction.
    const double springs[] = {1, 2, 0.02, 0.02, 1, 1, 1.5, 3, 1, 1, 1, 1, 1};
    const double neaps[] = {0.5, 1, 0.01, 0.05, 0.5, 0.5, 0.8, 1.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    for (std::size_t i = 0; i < 13; ++i)
    {
        d.springs.push_back(springs[i] * kKnot);
        d.neaps.push_back(neaps[i] * kKnot);
    }
    return d;
}

// A text that ends with a line end gives one extra empty string at the end, because split keeps
// empty pieces. The expected lists and line counts below include that piece.
QStringList Lines(const QString& text)
{
    return text.split(u"\r\n"_s);
}

class TidalDiamond : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The cell must be filled before Station can find a feature in it by number.
        st::Load(m_cell, zvtest::StreamCell());
        m_formats.registries = hv::CreateFormatterDBs();
        // Only the address of the fixture's own formats is handed over, so TearDown has to take it
        // back before the member is destroyed. The registries are set first so that texts made
        // after this point find their formatters.
        hv::SetApplicationValueFormats(&m_formats);
    }
    void TearDown() override
    {
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    hv::CFeature_Point* Station(const char16_t* number)
    {
        return st::ByNumber(m_cell, QString::fromUtf16(number));
    }
    // The heading and footer of the texts, for the station.
    QString Heading(hv::CPredictor* predictor) const
    {
        // Two line ends follow the header text: one closes its last line, the other makes the
        // blank line before the table. They belong to the heading, so its size is exactly the
        // number of characters the tests cut from the front of a copied text.
        const pvc::CDateTime now = pvc::CDateTime::Now();
        return CSimplePrintText(predictor, &now).GetHeaderText() + u"\r\n\r\n"_s;
    }

    // Declared first, so the locale is in place before the other members are built and goes away
    // after them. The expected texts depend on it for their decimal points.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    hv::CDoc m_doc;
    hv::SValueFormats m_formats;
    hv::CCell_AreaData m_cell{hv::CAreaNumber(1), 3};
};

TEST(DiamondTimes, SignHoursAndMinutes)
{
    // The signed time stays six characters wide: whole hours get two spaces where the minutes
    // would stand, which keeps table columns aligned. Minus six minutes is the edge case, as its
    // hour part is zero and the sign must still appear: "-00h06", and "-0.1" in hours.
    const struct
    {
        int minutes;
        const char16_t* time;
        const char16_t* hours;
    } cases[] = {
        {60, u"+01h  ", u"1"}, {-360, u"-06h  ", u"-6"}, {90, u"+01h30", u"1.5"}, {-90, u"-01h30", u"-1.5"},
        {0, u"+00h  ", u"0"},  {-6, u"-00h06", u"-0.1"}, {720, u"+12h  ", u"12"},
    };
    for (const auto& c : cases)
    {
        // A day has 1440 minutes, so 90 minutes are 0.0625 day. Minus six minutes have no exact
        // binary fraction of a day, so this case also shows that the formatters do not lose a
        // minute to the conversion.
        const auto span = pvc::CDateTimeSpan::FromDays(c.minutes / 1440.0);
        EXPECT_EQ(hv::FormatDiamondTime(span), QString::fromUtf16(c.time)) << c.minutes;
        EXPECT_EQ(hv::FormatDiamondHours(span), QString::fromUtf16(c.hours)) << c.minutes;
    }
}

TEST_F(TidalDiamond, TextsInBothUnitsWithTheCut)
{
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script().diamond = zvtest::DiamondAnswer(Diamond());
    hv::CTidalDiamondWnd wnd(&stream);
    const QString footer = CSimplePrintText::GetStreamFooter(&stream) + u"\r\n"_s;
    EXPECT_TRUE(footer.endsWith(u"Printed by Zelvane\r\n"_s));
    EXPECT_TRUE(footer.startsWith(Station(u"T1")->GetNotes(u"\r\n"_s) + u"\r\n"_s));
    // The full text fixes the order as well: the station's notes first, then the printed-by line,
    // with no blank line between them.
    EXPECT_EQ(footer, u"Keep clear of the buoy\r\nPrinted by Zelvane\r\n"_s);

    const QString csv = wnd.GetCsvText();
    ASSERT_TRUE(csv.startsWith(Heading(&stream))) << csv.toStdString();
    ASSERT_TRUE(csv.endsWith(footer));
    // What is left between heading and footer is the column line and the rows, compared as a whole
    // so that an extra or missing line also fails.
    QStringList lines =
        Lines(csv.mid(Heading(&stream).size(), csv.size() - Heading(&stream).size() - footer.size()));
    // In the -4 row both rates are below 0.05 knot, so the direction is left empty while the rates
    // still read 0.0. In the -3 row the neap rate of 0.05 is enough to keep 230, and it rounds up
    // to 0.1. Directions are padded to three digits, as in 045.
    EXPECT_EQ(lines, (QStringList{
                         u"Time (hrs from HW),Direction(°),Spring rate (kn),Neap Rate (kn)"_s,
                         u"-6,200,1.0,0.5"_s,
                         u"-5,210,2.0,1.0"_s,
                         u"-4,,0.0,0.0"_s,
                         u"-3,230,0.0,0.1"_s,
                         u"-2,240,1.0,0.5"_s,
                         u"-1,250,1.0,0.5"_s,
                         u"0,045,1.5,0.8"_s,
                         u"1,060,3.0,1.5"_s,
                         u"1.5,070,1.0,0.5"_s,
                         u"3,080,1.0,0.5"_s,
                         u"4,090,1.0,0.5"_s,
                         u"5,100,1.0,0.5"_s,
                         u"6,110,1.0,0.5"_s,
                         QString(),
                     }));

    const QString fixed = wnd.GetFixedText();
    ASSERT_TRUE(fixed.startsWith(Heading(&stream)));
    ASSERT_TRUE(fixed.endsWith(footer));
    lines = Lines(fixed.mid(Heading(&stream).size(), fixed.size() - Heading(&stream).size() - footer.size()));
    // One column line, thirteen rows and the empty piece after the last line end make 15. Row i
    // therefore stands at index i + 1, and the high-water row 6 is lines[7].
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[0], u"      Time  Direction Spring rate  Neap Rate"_s);
    EXPECT_EQ(lines[1], u"    -06h         200°     1.0 kn     0.5 kn"_s);
    EXPECT_EQ(lines[3], u"    -04h                  0.0 kn     0.0 kn"_s);
    EXPECT_EQ(lines[7], u"      HW         045°     1.5 kn     0.8 kn"_s);
    EXPECT_EQ(lines[9], u"    +01h30       070°     1.0 kn     0.5 kn"_s);

    // Metres per second: the units of the column line and every rate change, nothing else.
    ASSERT_TRUE(CAccess_ValueFormats(m_formats).ApplyStreamVelocityUnits(1));
    const QStringList metric = Lines(wnd.GetCsvText().mid(Heading(&stream).size()));
    EXPECT_EQ(metric[0], u"Time (hrs from HW),Direction(°),Spring rate (m/s),Neap Rate (m/s)"_s);
    EXPECT_EQ(metric[2], u"-5,210,1.00,0.51"_s);
    // 0.02 knot is about 0.0103 m/s and 0.01 knot about 0.0051 m/s, so both read 0.01 with two
    // decimals. The direction stays empty, because a change of unit does not move the cut.
    EXPECT_EQ(metric[3], u"-4,,0.01,0.01"_s);
    // The heading's split ends in an empty piece that takes the place of the column line. Its size
    // is therefore the index of the -06h row, and one more is the -05h row.
    EXPECT_TRUE(Lines(wnd.GetFixedText())[Lines(Heading(&stream)).size() + 1].endsWith(u"m/s"_s));
}

TEST_F(TidalDiamond, MissingOrUnequalDiamondsShowTheEmptyFrameAndAreAskedAgain)
{
    const zvtest::SDiamondScript empty;
    zvtest::SDiamondScript unequal = Diamond();
    // The spring rates now have 12 entries against 13 in the other columns. The whole diamond is
    // refused rather than cut to the shortest column.
    unequal.springs.pop_back();
    const struct
    {
        const char* name;
        std::function<HRESULT(VARIANT*, VARIANT*, VARIANT*, VARIANT*)> answer;
    } cases[] = {
        {"failed", nullptr},
        // What a server object answers before it is loaded.
        {"no rows", zvtest::DiamondAnswer(empty)},
        {"a column shorter than the others", zvtest::DiamondAnswer(unequal)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        zvtest::CTestStream stream(Station(u"T1"));
        zvtest::CScriptedStream& script = stream.Script();
        script.diamond = c.answer;
        hv::CTidalDiamondWnd wnd(&stream);
        wnd.resize(400, 400);
        QImage image(400, 400, QImage::Format_RGB32);
        {
            // The inner block ends this painter before the next one opens on the same image, as an
            // image can have only one active painter. DrawPage returns true even without rows,
            // because the empty frame counts as drawn.
            QPainter dc(&image);
            EXPECT_TRUE(wnd.DrawPage(dc, image.rect(), true));
        }
        EXPECT_FALSE(wnd.IsLoaded());
        EXPECT_TRUE(wnd.GetRows().empty());
        const QString csv = wnd.GetCsvText();
        // Without rows the column line is followed directly by the footer, so the copied text
        // keeps its shape.
        EXPECT_EQ(csv, Heading(&stream) +
                           u"Time (hrs from HW),Direction(°),Spring rate (kn),Neap Rate (kn)\r\n"_s +
                           CSimplePrintText::GetStreamFooter(&stream) + u"\r\n"_s);
        // One call came from DrawPage and one from GetCsvText. A failed answer is not remembered,
        // so each use that needs the rows asks again.
        EXPECT_EQ(script.diamondCalls, 2);
        // Once the server gives its rows they are kept.
        script.diamond = zvtest::DiamondAnswer(Diamond());
        {
            QPainter dc(&image);
            wnd.DrawPage(dc, image.rect(), true);
            wnd.DrawPage(dc, image.rect(), true);
        }
        EXPECT_TRUE(wnd.IsLoaded());
        EXPECT_EQ(wnd.GetRows().size(), 13u);
        wnd.GetFixedText();
        // The first of the two drawings makes the third call and succeeds. The second drawing and
        // the fixed text use the kept rows, so the count stays at 3.
        EXPECT_EQ(script.diamondCalls, 3);
    }
    // No server object at all.
    hv::CTidalDiamondWnd none(nullptr);
    // A null stream is allowed: construction succeeds and Load reports failure.
    EXPECT_FALSE(none.Load());
}

// The lowest row of the image with a dark pixel: the bottom of the frame.
int FrameBottom(const QImage& image)
{
    // The scan runs from the bottom row upwards and stops at the first pixel with a grey value
    // below 128, so light pixels are passed over. An image without a dark pixel gives -1. The
    // background must be light for the result to mean anything.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return y;
    return -1;
}

// A half-hourly diamond of 25 rows loads, its middle row 12 is the high-water row, its half hours read
// "+00h30" in the table and "0.5" in the CSV, and its frame is twelve lines taller than an hourly one's.
TEST_F(TidalDiamond, HalfHourlyDiamondsOfTwentyFiveRowsLoadDrawAndCopy)
{
    zvtest::SDiamondScript half;
    for (int i = 0; i < 25; ++i)
    {
        // Steps of 0.5 are exact in binary, so i = 12 gives exactly 0 and no rounding can shift
        // the high-water row.
        half.hours.push_back(-6 + i * 0.5);
        // Outside the middle row the direction carries the row number: 113 in a text can only be
        // row 13. Row 12 has its own direction and rates, so a middle row picked one too early or
        // late would show.
        half.bearings.push_back(i == 12 ? 45 : 100 + i);
        half.springs.push_back((i == 12 ? 1.5 : 1) * kKnot);
        half.neaps.push_back((i == 12 ? 0.8 : 0.5) * kKnot);
    }
    zvtest::CTestStream stream(Station(u"T1"));
    zvtest::CScriptedStream& script = stream.Script();
    script.diamond = zvtest::DiamondAnswer(half);
    hv::CTidalDiamondWnd wnd(&stream);
    ASSERT_TRUE(wnd.Load());
    ASSERT_EQ(wnd.GetRows().size(), 25u);
    EXPECT_EQ(hv::CTidalDiamondWnd::MiddleRow(25), 12u);

    const QStringList csv = Lines(wnd.GetCsvText().mid(Heading(&stream).size()));
    // The column line is csv[0], so csv[n] shows row n - 1: csv[13] is the high-water row 12 and
    // csv[25] the last row.
    EXPECT_EQ(csv[1], u"-6,100,1.0,0.5"_s);
    EXPECT_EQ(csv[2], u"-5.5,101,1.0,0.5"_s);
    EXPECT_EQ(csv[13], u"0,045,1.5,0.8"_s);
    EXPECT_EQ(csv[14], u"0.5,113,1.0,0.5"_s);
    EXPECT_EQ(csv[25], u"6,124,1.0,0.5"_s);
    const QStringList fixed = Lines(wnd.GetFixedText().mid(Heading(&stream).size()));
    EXPECT_EQ(fixed[12], u"    -00h30       111°     1.0 kn     0.5 kn"_s);
    EXPECT_EQ(fixed[13], u"      HW         045°     1.5 kn     0.8 kn"_s);
    EXPECT_EQ(fixed[14], u"    +00h30       113°     1.0 kn     0.5 kn"_s);

    // Draws the table on a white image tall enough for both frames and returns its lowest dark
    // row. L is taken from the same painter and the same table font as the drawing, since the
    // expected difference is counted in this line height.
    const auto bottom = [](hv::CTidalDiamondWnd& table, int& L)
    {
        QImage image(500, 1000, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter dc(&image);
        L = hv::CTableWnd::SelectTableFont(dc, *table.GetFont(dc)).L;
        table.DrawPage(dc, image.rect(), true);
        // The painter is ended before the image is read.
        dc.end();
        return FrameBottom(image);
    };
    zvtest::CTestStream hourlyStream(Station(u"T1"));
    hourlyStream.Script().diamond = zvtest::DiamondAnswer(Diamond());
    hv::CTidalDiamondWnd hourly(&hourlyStream);
    int L = 0;
    const int halfBottom = bottom(wnd, L);
    const int hourlyBottom = bottom(hourly, L);
    // With a line height of zero the comparison below could pass for two frames of equal height.
    ASSERT_GT(L, 0);
    // 25 rows against 13 are 12 more lines. Taking the difference removes the parts of the frame
    // that both tables share, so no other measure is needed.
    EXPECT_EQ(halfBottom - hourlyBottom, 12 * L);
    // Load, both copied texts and the drawing together cost a single call.
    EXPECT_EQ(script.diamondCalls, 1);
}

TEST_F(TidalDiamond, CentredOnLowWaterSaysLW)
{
    zvtest::CTestStream stream(Station(u"T1"));
    zvtest::CScriptedStream& script = stream.Script();
    script.diamond = zvtest::DiamondAnswer(Diamond());
    // Set before the window loads, as the answer is checked only after Load.
    script.centredOnLowWater = true;
    hv::CTidalDiamondWnd wnd(&stream);
    ASSERT_TRUE(wnd.Load());
    EXPECT_TRUE(wnd.IsCentredOnLowWater());
    EXPECT_TRUE(wnd.GetCsvText().contains(u"\r\nTime (hrs from LW),"_s));
    // The middle row keeps its values and its place, and only its label changes from HW to LW.
    EXPECT_TRUE(wnd.GetFixedText().contains(u"\r\n      LW         045°"_s));
}

TEST_F(TidalDiamond, CopyPutsPictureCsvAndText)
{
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script().diamond = zvtest::DiamondAnswer(Diamond());
    hv::CStreamPageTidalDiamond page(&stream);
    page.resize(560, 420);
    page.OnInitPage();
    hv::CTidalDiamondWnd* wnd = page.GetDiamond();
    ASSERT_NE(wnd, nullptr);
    wnd->OnCopy();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), wnd->size());
    // Carriage returns are removed so that a row can be matched with a line feed on both sides,
    // which proves it is a whole line and not part of a longer one.
    const QString csv = QString::fromUtf8(data->data(u"text/csv"_s)).remove(u'\r');
    EXPECT_TRUE(csv.contains(u"\n0,045,1.5,0.8\n"_s)) << csv.toStdString();
    EXPECT_TRUE(data->text().contains(u"      HW         045°"_s));
}

TEST_F(TidalDiamond, PrintsOnePageWithHeaderAndFooter)
{
    // The PDF is read back with outside tools, so the test is skipped, not failed, where they are
    // not installed.
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are needed to read the PDFs";
    QTemporaryDir folder;
    const QString file = folder.filePath(u"diamond.pdf"_s);
    zvtest::CScopedPdfPrinter pdf(file);
    zvtest::SDiamondScript half;
    for (int i = 0; i < 25; ++i)
    {
        half.hours.push_back(-6 + i * 0.5);
        half.bearings.push_back(90);
        half.springs.push_back(kKnot);
        half.neaps.push_back(kKnot);
    }
    const struct
    {
        const char* name;
        zvtest::SDiamondScript diamond;
        // A row with minutes, different for each case: the hourly diamond has its 1.5 h row, and
        // the half-hourly one reaches 5.5 h at i = 23, the last row but one.
        const char16_t* halfHour;
    } cases[] = {{"hourly", Diamond(), u"+01h30"}, {"half-hourly", half, u"+05h30"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        zvtest::CTestStream stream(Station(u"T1"));
        stream.Script().diamond = zvtest::DiamondAnswer(c.diamond);
        hv::CTidalDiamondWnd wnd(&stream);
        wnd.resize(400, 400);
        wnd.OnPrint();
        // Both cases print to the same file, so each one is read here before the next print.
        EXPECT_EQ(zvtest::PdfPageCount(file), 1);
        const QString text = zvtest::PdfText(file);
        EXPECT_TRUE(text.contains(u"DOVER STRAIT"_s, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"Printed by Zelvane"_s));
        // The print writes a capital R, unlike the "Spring rate" of the copied texts, and the
        // search respects case.
        EXPECT_TRUE(text.contains(u"Spring Rate"_s));
        EXPECT_TRUE(text.contains(QString::fromUtf16(c.halfHour))) << text.toStdString();
        // The last row of both diamonds, so finding it shows that the table is not cut off at the
        // bottom of the page.
        EXPECT_TRUE(text.contains(u"+06h"_s));
        EXPECT_FALSE(text.contains(u"Page 1"_s));
    }
}

// The table in the light palette and a dark one.
TEST_F(TidalDiamond, LooksAsItsGoldenInLightAndDarkPalettes)
{
    zvtest::CTestStream stream(Station(u"T1"));
    stream.Script().diamond = zvtest::DiamondAnswer(Diamond());
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    const struct
    {
        const char* name;
        std::optional<QPalette> palette;
    } cases[] = {{"light", std::nullopt}, {"dark", dark}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The application palette is shared by everything in the process. It is saved here and put
        // back right after the picture is taken, so the dark case cannot leak into later tests.
        const QPalette light = QApplication::palette();
        if (c.palette)
            QApplication::setPalette(*c.palette);
        QWidget page;
        // The page paints the palette's window colour behind the table, so the picture shows the
        // background too.
        page.setAutoFillBackground(true);
        page.resize(440, 360);
        auto* wnd = new hv::CTidalDiamondWnd(&stream);
        // The page becomes the owner and deletes the table at the end of this turn. The stream is
        // declared outside the loop and so outlives both tables.
        wnd->setParent(&page);
        wnd->setGeometry(10, 10, 420, 340);
        const QImage image = page.grab().toImage();
        QApplication::setPalette(light);
        EXPECT_TRUE(zvtest::MatchesGolden(image, u"app/doc/widgets/golden/tidal_diamond_"_s +
                                                     QString::fromLatin1(c.name) + u".png"_s));
    }
}
} // namespace
