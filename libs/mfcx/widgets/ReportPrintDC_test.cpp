/*
 * Checks the report layout on blank 100 dpi images: where body and footer lie, when a new page
 * starts, where cell texts are cut and what gets drawn. Page makes the image and Info the print
 * settings, and the layout under test borrows both. Tests of positions and counts run without a
 * painter or with current page 0; the drawing tests paint and then look at pixels, through Inked
 * or against a picture drawn by hand. A page has to be begun with Advance before a cell can appear
 * on it.
 */
#include "mfcx/widgets/ReportPrintDC.h"

#include "pvcui/Clock.h"
#include "pvcui/DateTimeFormatterDB.h"

#include "testing/widgets/WidgetTest.h"

#include <QImage>
#include <QPainter>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
using ReportPrintDC = zvtest::WidgetTest;

// A page at 100 dpi: 10 points are 14 device units, the margins of a report (20 mm sides, 10 mm top
// and bottom) 79 and 39.
constexpr int kDpi = 100;
const SMargins kMargins{2000, 1000, 2000, 1000};

QImage Page(int width = 850, int height = 1100)
{
    QImage page(width, height, QImage::Format_RGB32);
    // QImage keeps its resolution in dots per metre: 100 / 0.0254 rounds to 3937, which Qt reports
    // back as 100 dpi. Without it the expected pixel sizes would depend on the screen's default
    // resolution.
    page.setDotsPerMeterX(qRound(kDpi / 0.0254));
    page.setDotsPerMeterY(qRound(kDpi / 0.0254));
    page.fill(Qt::white);
    return page;
}

SReportPrintInfo Info(int currentPage, const QImage& page)
{
    SReportPrintInfo info;
    info.currentPage = currentPage;
    info.drawRect = page.rect();
    return info;
}

// The smallest rectangle around every pixel that is not pure white, so faint antialiased edges
// count as ink too. A blank image gives an empty rectangle, because uniting with a null one yields
// the other.
QRect Inked(const QImage& image)
{
    QRect inked;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                inked |= QRect(x, y, 1, 1);
    return inked;
}

TEST_F(ReportPrintDC, BodyAndFooterComeFromTheDrawingRectangleLessMarginsAndTwoLines)
{
    const QImage page = Page();
    struct CCase
    {
        const char* name;
        SMargins margins;
        bool metric;
        SPrintRect body;
        SPrintRect footer;
    };
    // The footer takes 28 units, two lines of 14, above the bottom margin: in the metric case it
    // runs from 1100 - 39 - 28 = 1033 to 1061, and the body ends exactly where it begins.
    const CCase cases[] = {
        {"metric",
         kMargins,
         true,
         {79, 39, 850 - 79, 1100 - 39 - 28},
         {79, 1100 - 39 - 28, 850 - 79, 1100 - 39}},
        // Thousandths of an inch: 1000 is 2540 hundredths of a millimetre, 100 units.
        {"inches", {1000, 500, 1000, 500}, false, {100, 50, 750, 1100 - 50 - 28}, {100, 1022, 750, 1050}},
        {"none", {0, 0, 0, 0}, true, {0, 0, 850, 1100 - 28}, {0, 1072, 850, 1100}},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SReportPrintInfo info = Info(1, page);
        CReportPrintDC dc(nullptr, page, &info, c.margins, c.metric, nullptr);
        EXPECT_EQ(dc.GetBodyRect(), c.body);
        EXPECT_EQ(dc.GetFooterRect(), c.footer);
        EXPECT_EQ(dc.GetPageCount(), 0);
        // Before the first Advance the position is already past the top of the body, even with no
        // margins, where the top is 0. This is what lets page 0 be told from a page that has just
        // been started.
        EXPECT_FALSE(dc.IsAtTopOfPage());
        EXPECT_EQ(dc.GetNormalFont().pixelSize(), 14);
        EXPECT_EQ(dc.GetTitleFont().pixelSize(), 21);
        EXPECT_TRUE(dc.GetTitleFont().bold());
        EXPECT_EQ(dc.GetSmallFont().pixelSize(), 10);
        EXPECT_TRUE(dc.GetUnderlinedFont().underline());
    }
}

TEST_F(ReportPrintDC, AdvanceBreaksOnlyWhenTheLineDoesNotFit)
{
    const QImage page = Page();
    SReportPrintInfo info = Info(0, page);
    CReportPrintDC dc(nullptr, page, &info, kMargins, true, nullptr);
    const SPrintRect body = dc.GetBodyRect();
    // The first line always starts page 1.
    EXPECT_EQ(dc.Advance(20), body.top);
    EXPECT_EQ(dc.GetPageCount(), 1);
    // Advance returns the line's top and leaves the position there; moving past the line is up to
    // the caller, through SetY.
    EXPECT_TRUE(dc.IsAtTopOfPage());
    // Exactly as high as the room left: it fits.
    dc.SetY(body.bottom - 20);
    EXPECT_EQ(dc.Advance(20), body.bottom - 20);
    EXPECT_EQ(dc.GetPageCount(), 1);
    // One unit more: a new page.
    EXPECT_EQ(dc.Advance(21), body.top);
    EXPECT_EQ(dc.GetPageCount(), 2);
}

TEST_F(ReportPrintDC, ABlankLineIsDroppedAtTheTopOfAPageOnly)
{
    const QImage page = Page();
    SReportPrintInfo info = Info(0, page);
    CReportPrintDC dc(nullptr, page, &info, kMargins, true, nullptr);
    const int line = dc.GetTextMetrics().height + dc.GetTextMetrics().externalLeading;
    dc.PrintLine(u"Title"_s, TA_CENTER, &dc.GetTitleFont());
    const int afterTitle = dc.GetY();
    EXPECT_GT(afterTitle, dc.GetBodyRect().top);
    dc.PrintLine(QString(), TA_LEFT, nullptr);
    // The blank line is as high as the normal font's line measured before the title, so printing
    // in the title font must not leave that font selected.
    EXPECT_EQ(dc.GetY(), afterTitle + line);

    dc.SetY(dc.GetBodyRect().top);
    dc.PrintLine(QString(), TA_LEFT, nullptr);
    EXPECT_EQ(dc.GetY(), dc.GetBodyRect().top);
    // The title and the first blank line; the one dropped at the top of the page is not counted.
    EXPECT_EQ(dc.GetCellCount(), 2);
}

// The part of the Part's cutting loop that halving replaces: drop the last character while the text
// is wider than the room.
qsizetype LoopPrefix(const QFontMetrics& metrics, QString text, int room)
{
    // One character stays however small the room is, so a negative room ends at 1 and not at an
    // empty text.
    while (text.size() > 1 && metrics.horizontalAdvance(text) > room)
        text.chop(1);
    return text.size();
}

TEST_F(ReportPrintDC, HalvingCutsWhereDroppingOneCharacterAtATimeDoes)
{
    const QImage page = Page();
    SReportPrintInfo info = Info(1, page);
    CReportPrintDC dc(nullptr, page, &info, kMargins, true, nullptr);
    const QFontMetrics metrics(dc.GetNormalFont(), &page);
    const QString texts[] = {u"Portsmouth Harbour (Broad Oak)"_s, u"W"_s,
                             u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"_s, u"ii iii iiii"_s,
                             u"Île-d'Aix, Fort Boyard"_s,         u"12 345.67"_s};
    // The room stands for what is left once the ellipsis is taken off, which is negative in a very
    // narrow cell; hence the start at -10. It stays below the full width, so each text here really
    // needs cutting. The texts mix narrow, wide and accented letters, digits and spaces.
    for (const QString& text : texts)
        for (int room = -10; room < metrics.horizontalAdvance(text); room += 3)
        {
            SCOPED_TRACE((text + u" in "_s + QString::number(room)).toStdString());
            EXPECT_EQ(CReportPrintDC::FitPrefix(metrics, text, room), LoopPrefix(metrics, text, room));
        }
}

TEST_F(ReportPrintDC, CellsAreCountedAndCutTextsEndInAnEllipsis)
{
    QImage page = Page();
    SReportPrintInfo pageInfo = Info(1, page);
    // Measured for the page image, since the same font may have other widths on a device of
    // another resolution.
    const QFontMetrics metrics(
        CReportPrintDC(nullptr, page, &pageInfo, kMargins, true, nullptr).GetNormalFont(), &page);
    const QString text = u"Southampton (Dock Head)"_s;
    const int w = metrics.horizontalAdvance(text);
    const int dots = metrics.horizontalAdvance(u"..."_s);
    const int wW = metrics.horizontalAdvance(u"W"_s);
    struct CCase
    {
        const char* name;
        UINT align;
        int cellWidth;
        QString text;
        bool cut;
        QString shown; // drawn at
        UINT shownAlign;
    };
    // The room is the cell's width less 4: w + 4 just holds the text, and w + 3 leaves w - 1, from
    // which the dots are taken before the prefix is sought. On the right 10 more go, so w + 14
    // fits and w + 13 does not.
    const CCase cases[] = {
        {"left fits exactly", TA_LEFT, w + 4, text, false, text, TA_LEFT},
        {"left one short", TA_LEFT, w + 3, text, true,
         text.left(LoopPrefix(metrics, text, w - 1 - dots)) + u"..."_s, TA_LEFT},
        // Right: room less a tenth of the width, at most 10.
        {"right fits", TA_RIGHT, w + 14, text, false, text, TA_RIGHT},
        {"right cut", TA_RIGHT, w + 13, text, true,
         text.left(LoopPrefix(metrics, text, w - 1 - dots)) + u"..."_s, TA_RIGHT},
        {"centred cut becomes left", TA_CENTER, w / 2, text, true,
         text.left(LoopPrefix(metrics, text, w / 2 - 4 - dots)) + u"..."_s, TA_LEFT},
        {"one character too wide", TA_LEFT, wW + 3, u"W"_s, true, u"W..."_s, TA_LEFT},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QImage printed = Page();
        QImage expected = Page();
        SReportPrintInfo info = Info(1, printed);
        {
            QPainter painter(&printed);
            CReportPrintDC dc(&painter, printed, &info, kMargins, true, nullptr);
            // Starts page 1, the current page; before this the page count is 0 and the cell would
            // count as being on another page and not be drawn.
            dc.Advance(1);
            const SPrintRect cell{100, 200, 100 + c.cellWidth, 220};
            EXPECT_TRUE(dc.DrawCellText(c.align, ETO_CLIPPED, cell, c.text));
            EXPECT_EQ(dc.GetCellCount(), 1);
            EXPECT_EQ(dc.GetCutCount(), c.cut ? 1 : 0);
        }
        {
            QPainter painter(&expected);
            CReportPrintDC layout(nullptr, expected, &info, kMargins, true, nullptr);
            painter.setFont(layout.GetNormalFont());
            const int width = metrics.horizontalAdvance(c.shown);
            // A right-aligned text ends a tenth of the cell's width before the right edge. The
            // others, including the centred text once it is cut, begin 2 units inside the left
            // edge at 100.
            const int x = c.shownAlign == TA_RIGHT ? 100 + c.cellWidth - c.cellWidth / 10 - width : 102;
            painter.setClipRect(QRect(100, 200, c.cellWidth, 20));
            painter.drawText(QPoint(x, 200 + metrics.ascent()), c.shown);
        }
        // The footer lies below; compare the cell's band only.
        const QRect band(0, 150, printed.width(), 100);
        // The band spans the page's full width and reaches beyond the cell above and below, so ink
        // that escapes the clipping also fails the comparison.
        EXPECT_EQ(printed.copy(band), expected.copy(band));
    }
}

TEST_F(ReportPrintDC, ARightAlignedTextEndsATenthOfTheCellInsideItsRightEdge)
{
    QImage page = Page();
    SReportPrintInfo info = Info(1, page);
    {
        QPainter painter(&page);
        CReportPrintDC dc(&painter, page, &info, kMargins, true, nullptr);
        dc.Advance(1);
        const QFontMetrics metrics(dc.GetNormalFont(), &page);
        // Exactly the room of a 300-unit cell: 300 - 4 - 10.
        QString text = u"|"_s;
        // Adds bars until one more would exceed 286, which fills the room to within one bar. The
        // four bars added for the second cell are therefore certain to overflow it.
        while (metrics.horizontalAdvance(text + u'|') <= 286)
            text += u'|';
        ASSERT_GE(metrics.horizontalAdvance(text), 280);
        EXPECT_TRUE(dc.DrawCellText(TA_RIGHT, ETO_CLIPPED, {100, 300, 400, 320}, text));
        EXPECT_EQ(dc.GetCutCount(), 0);
        EXPECT_TRUE(dc.DrawCellText(TA_RIGHT, ETO_CLIPPED, {100, 400, 400, 420}, text + u"||||"_s));
        EXPECT_EQ(dc.GetCutCount(), 1);
    }
    // Only rows 250 to 349 are examined, which leaves out the cut text at 400 and the footer.
    const QRect ink = Inked(page.copy(0, 250, page.width(), 100)).translated(0, 250);
    // The text ends at 400 - 300 / 10 = 370. The three units of slack to the left allow for the
    // blank space a glyph may carry on its right side.
    EXPECT_LE(ink.right(), 400 - 30);
    EXPECT_GE(ink.right(), 400 - 33);
}

TEST_F(ReportPrintDC, TheFooterShowsThePageTheTextAndTheTimeOfPrinting)
{
    const pvcui::CScopedNow now(pvc::CDateTime::FromIso8601(u"2026-03-04T15:06:00Z"_s));
    auto formats = std::make_shared<pvcui::CDateTimeFormatterDB>();
    QImage page = Page();
    SReportPrintInfo info = Info(2, page);
    {
        QPainter painter(&page);
        CReportPrintDC dc(&painter, page, &info, kMargins, true, formats);
        dc.SetFooterText(u"Station list"_s);
        dc.Advance(1); // page 1: measured only
        EXPECT_TRUE(Inked(page).isEmpty());
        // With the position at the body's bottom not even one unit fits, so the next Advance
        // starts page 2, the page being printed.
        dc.SetY(dc.GetBodyRect().bottom);
        dc.Advance(1);
        EXPECT_EQ(dc.GetPageCount(), 2);
        EXPECT_TRUE(dc.IsCurrentPage());
        dc.SetMaxPage();
        EXPECT_EQ(info.maxPage, 2);
    }
    // No line or cell was printed, so whatever ink there is belongs to the footer.
    const QRect ink = Inked(page);
    const SPrintRect footer{79, 1100 - 39 - 28, 850 - 79, 1100 - 39};
    EXPECT_TRUE(footer.ToQRect().contains(ink));
    // Left, middle and right parts.
    auto inkedIn = [&](int left, int right)
    { return !Inked(page.copy(left, footer.top, right - left, footer.Height())).isEmpty(); };
    EXPECT_TRUE(inkedIn(footer.left, footer.left + 60));
    // The footer's centre is (79 + 771) / 2 = 425, the middle of this window.
    EXPECT_TRUE(inkedIn(400, 450));
    EXPECT_TRUE(inkedIn(footer.right - 60, footer.right));
}

TEST_F(ReportPrintDC, ADryPassDrawsNothingButCountsEverything)
{
    QImage page = Page();
    SReportPrintInfo info = Info(0, page);
    QPainter painter(&page);
    CReportPrintDC dc(&painter, page, &info, kMargins, true, nullptr);
    const QString wide(200, u'W');
    // Every fourth row holds 200 letters W in a cell 100 units wide, so 50 of the 200 cells are
    // cut. Advance gives each row's top, and SetY moves below it for the next.
    for (int row = 0; row < 200; ++row)
    {
        SPrintRect cell = dc.GetBodyRect();
        cell.top = dc.Advance(dc.GetTextMetrics().height);
        cell.bottom = cell.top + dc.GetTextMetrics().height;
        cell.right = cell.left + 100;
        dc.DrawCellText(TA_LEFT, ETO_CLIPPED, cell, row % 4 == 0 ? wide : u"ok"_s);
        dc.SetY(cell.bottom);
    }
    painter.end();
    EXPECT_TRUE(Inked(page).isEmpty());
    EXPECT_EQ(dc.GetCellCount(), 200);
    EXPECT_EQ(dc.GetCutCount(), 50);
    // Only whole rows fit a page, and the last page may be partly filled, so the division for the
    // page count rounds up. With a text height of 16, for example, the body's 994 units hold 62
    // rows, and (200 + 61) / 62 gives 4 pages.
    const int perPage = dc.GetBodyRect().Height() / dc.GetTextMetrics().height;
    EXPECT_EQ(dc.GetPageCount(), (200 + perPage - 1) / perPage);
}
} // namespace
