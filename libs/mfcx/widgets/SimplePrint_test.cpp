/*
 * Prints whole jobs through CSimplePrint to a PDF file in a temporary folder and reads it back as
 * text, page count or raster; other checks look at the layout, the client's counters or the
 * exception thrown. Small clients play the display: one prints numbered lines and keeps its
 * position between pages, one takes nothing for ever, one throws part-way. The fixture gives each
 * test its own profile, scripted interaction, fixed locale and PDF printer. Tests that need
 * special margins or orientation set them before they make the job.
 */
#include "mfcx/widgets/SimplePrint.h"

#include "env/ContextScope.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/PrintTesting.h"
#include "pmx/LocaleProvider.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstring>

using namespace mfcx;
using namespace mfcx::testing;
using namespace Qt::StringLiterals;

namespace
{
// Prints numbered lines, as many as fit in the body, in 10-point DejaVu Sans of the device.
class CTextClient : public CSimplePrinter
{
public:
    explicit CTextClient(int lines, int points = 10) : m_points(points)
    {
        for (int i = 1; i <= lines; ++i)
            m_lines << u"Line %1 of the text"_s.arg(i);
    }

    bool DrawPage(QPainter& dc, const QRect& rect, bool) override
    {
        ++pagesDrawn;
        QFont font = MakeQFont(*GetFont(dc));
        // Unhinted, the lines have the same width at every resolution.
        font.setHintingPreference(QFont::PreferNoHinting);
        dc.setFont(font);
        const QFontMetrics metrics(dc.font(), dc.device());
        const int start = m_next;
        for (int y = rect.top(); m_next < m_lines.size() && y + metrics.height() <= rect.bottom() + 1;
             y += metrics.height())
            dc.drawText(rect.left(), y + metrics.ascent(), m_lines[m_next++]);
        // Clipping and a transform of the client's own must not reach the decoration.
        dc.setClipRect(rect.adjusted(10, 10, -10, -10));
        // Shifts the origin by a whole body width, so a header or footer drawn with this transform
        // still in force would miss its place, and the text and raster checks would notice.
        dc.translate(rect.width(), 0);
        // False when not even one line fitted, which is what makes Print stop a job that still has
        // lines left.
        return m_next > start;
    }
    const LOGFONTW* GetFont(QPainter& dc) override
    {
        std::memset(&m_font, 0, sizeof m_font);
        // Integer division cuts towards zero: 10 points at 1200 dpi give -166, and 400 points give
        // -6666.
        m_font.lfHeight = -dc.device()->logicalDpiY() * m_points / 72;
        SetFaceName(m_font, u"DejaVu Sans"_s);
        return &m_font;
    }
    void BeginPrinting(const SPrintInfo& info) override
    {
        ++begins;
        // Kept so that tests can compare the rectangle the job handed out with the margins they
        // set.
        body = info.body;
        singlePage = info.singlePage;
        m_next = 0;
    }
    void EndPrinting() override { ++ends; }
    bool HasMorePages() override { return m_next < m_lines.size(); }

    int begins = 0;
    int ends = 0;
    // Counts over the client's whole life: BeginPrinting resets the position in the text but not
    // this.
    int pagesDrawn = 0;
    QRect body;
    bool singlePage = false;

private:
    QStringList m_lines;
    int m_points;
    int m_next = 0;
    LOGFONTW m_font;
};

// Draws nothing and always has more.
class CNeverEndingClient : public CSimplePrinter
{
public:
    bool DrawPage(QPainter&, const QRect&, bool) override
    {
        ++pagesDrawn;
        // False here and true from HasMorePages is the pair of answers that Print has to refuse,
        // or it would go on to its page limit.
        return false;
    }
    void BeginPrinting(const SPrintInfo&) override { ++begins; }
    void EndPrinting() override { ++ends; }
    bool HasMorePages() override { return true; }
    int pagesDrawn = 0;
    int begins = 0;
    int ends = 0;
};

class SimplePrint : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test's body from running, so a machine without the tools
        // reports a skip and not a row of failures.
        if (!zvtest::HasPoppler())
            GTEST_SKIP() << "pdfinfo, pdftotext and pdftoppm (poppler-utils) are needed to read the PDFs";
    }
    QString Pdf() const { return m_temp.filePath(u"out.pdf"_s); }
    // The pages of the PDF's text.
    QStringList Pages() const
    {
        // A form feed closes each page, so the split leaves an empty piece after the last one. It
        // is dropped, or there would be one page too many.
        QStringList pages = zvtest::PdfText(Pdf()).split(u'\f');
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    zvtest::CScopedProfile m_profile;
    zvtest::CScriptedInteraction m_interaction;
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    // Must stand above m_printer, whose initialiser calls Pdf() and so needs the folder.
    // Destruction runs in reverse, so the printer selection ends while the folder, the locale, the
    // interaction and the profile still exist.
    QTemporaryDir m_temp;
    zvtest::CScopedPdfPrinter m_printer{Pdf()};
};
} // namespace

TEST_F(SimplePrint, TextJobPrintsEveryPageWithHeaderFooterAndPageLine)
{
    // More lines than a page holds, so the client's position has to survive the page breaks.
    CTextClient client(400);
    CSimplePrint job(&client, u"Heights"_s, false);
    job.SetHeader(u"Port of Zelvane\nHeights table"_s);
    job.SetFooter(u"Printed for testing"_s);
    job.Print();
    EXPECT_EQ(client.begins, 1);
    EXPECT_EQ(client.ends, 1);
    EXPECT_FALSE(client.singlePage);
    EXPECT_EQ(m_interaction.waitCursors, 1);
    // Depth 0 shows that the wait cursor was taken back by the time Print returned.
    EXPECT_EQ(m_interaction.waitDepth, 0);

    const int pages = zvtest::PdfPageCount(Pdf());
    EXPECT_GT(pages, 1);
    EXPECT_EQ(pages, client.pagesDrawn);
    const QStringList texts = Pages();
    ASSERT_EQ(texts.size(), pages);
    for (int p = 0; p < pages; ++p)
    {
        SCOPED_TRACE(p + 1);
        QStringList lines;
        // Blank lines and indents in the extracted text come from the spacing on the page, so only
        // trimmed lines with content are compared.
        for (const QString& line : texts[p].split(u'\n'))
            if (!line.trimmed().isEmpty())
                lines << line.trimmed();
        // Two header lines, at least one of the body, the footer and the page line make 5.
        // Asserted, because the indexes below rely on it.
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[0], u"Port of Zelvane");
        EXPECT_EQ(lines[1], u"Heights table");
        EXPECT_EQ(lines[lines.size() - 2], u"Printed for testing");
        EXPECT_EQ(lines.last(), u"Page %1"_s.arg(p + 1));
    }
    EXPECT_TRUE(texts.first().contains(u"Line 1 of the text"));
    EXPECT_TRUE(texts.last().contains(u"Line 400 of the text"));
}

TEST_F(SimplePrint, LayoutReservesTheDecorationsLinesInsideTheMargins)
{
    // The first four numbers are left, right, top and bottom in hundredths of a millimetre, as the
    // expectations below show: 2000, 1000, 1500 and 500.
    WritePageEntry(u"General Page Setup"_s, u"2000,1000,1500,500,0,1"_s);
    CTextClient client(1);
    CSimplePrint job(&client, u"Layout"_s, false);
    job.SetFooter(u"One\nTwo"_s);
    job.Print();
    // A4 at 1200 dpi on the PDF printer; margins from the printable area's edges.
    auto printer = CPrinterSettings::Get().CreatePrinter();
    const int width = printer->width();
    const int height = printer->height();
    const QRect body = client.body;
    // At 1200 dpi the left margin of 2000 comes to 945 pixels, and the top margin of 1500 to 709.
    EXPECT_EQ(body.left(), qRound(2000 * 1200 / 2540.0));
    EXPECT_EQ(body.top(), qRound(1500 * 1200 / 2540.0));
    EXPECT_EQ(body.right() + 1, width - qRound(1000 * 1200 / 2540.0));
    // Three footer lines: two of the footer and the page line.
    EXPECT_EQ(job.GetFooterRect().height(),
              3 * (height - qRound(500 * 1200 / 2540.0) - body.bottom() - 1) / 3);
    // The footer starts on the row right after the body and ends at the bottom margin, with
    // neither gap nor overlap.
    EXPECT_EQ(job.GetFooterRect().top(), body.bottom() + 1);
    EXPECT_EQ(job.GetFooterRect().bottom() + 1, height - qRound(500 * 1200 / 2540.0));
    // This one-line job never printed a page 2; the text depends on the number passed in, not on
    // the job's progress.
    EXPECT_EQ(job.GetFooterText(2), u"One\nTwo\nPage 2");
}

TEST_F(SimplePrint, PageNumbersFromAThousandAreGrouped)
{
    // 140 mm top and bottom margins leave room for one line a page.
    WritePageEntry(u"General Page Setup"_s, u"2000,2000,14000,14000,0,1"_s);
    // At one line a page, a thousand lines take the page number to 1,000, where the fixed US
    // English locale puts in its separator.
    CTextClient client(1000);
    CSimplePrint job(&client, u"Long"_s, false);
    job.Print();
    const QStringList texts = Pages();
    ASSERT_EQ(texts.size(), 1000);
    // The list counts from 0, so index 998 is page 999, the last number without a separator.
    EXPECT_TRUE(texts[998].contains(u"Page 999"));
    EXPECT_TRUE(texts[999].contains(u"Page 1,000"));
    EXPECT_TRUE(texts[999].contains(u"Line 1000 of the text"));
}

TEST_F(SimplePrint, SinglePageJobPrintsOnePageWithoutPageLine)
{
    CTextClient client(400);
    CSimplePrint job(&client, u"Graph"_s, true);
    job.Print();
    EXPECT_TRUE(client.singlePage);
    // Most of the 400 lines are left over, and yet the job ends well: Print leaves its loop after
    // one page of a single-page job without asking for more.
    EXPECT_EQ(zvtest::PdfPageCount(Pdf()), 1);
    EXPECT_FALSE(zvtest::PdfText(Pdf()).contains(u"Page 1"));
    EXPECT_TRUE(job.GetFooterText(1).isEmpty());
    // Without a header and footer the body is the printable area less the margins.
    auto printer = CPrinterSettings::Get().CreatePrinter();
    // The bottom margin of 1000 is 472 pixels at 1200 dpi. A line reserved for a footer would end
    // the body higher up.
    EXPECT_EQ(client.body.bottom() + 1, printer->height() - qRound(1000 * 1200 / 2540.0));
}

TEST_F(SimplePrint, ALandscapeRecordTurnsThePaper)
{
    // Set before the job is made, because its constructor reads the orientation into the page
    // set-up.
    CPrinterSettings::Get().SetOrientation(QPageLayout::Landscape);
    CTextClient client(10);
    CSimplePrint job(&client, u"Wide"_s, true);
    job.Print();
    EXPECT_GT(client.body.width(), client.body.height());
    EXPECT_EQ(ReadPageEntry(u"General Page Setup"_s), u"2000,2000,1000,1000,1,1");
}

TEST_F(SimplePrint, AClientThatTakesNothingIsStoppedOnItsFirstPage)
{
    CNeverEndingClient client;
    CSimplePrint job(&client, u"Stuck"_s, false);
    try
    {
        job.Print();
        FAIL() << "printed";
    }
    catch (const CSimplePrint::CExceptionCancelled&)
    {
        // This handler stands ahead of the one for the base class; otherwise a cancellation would
        // pass for the expected failure.
        FAIL() << "reported as cancelled";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Failed to complete printing");
        // The space after the number keeps "Page 10" and the like from matching.
        EXPECT_TRUE(e.GetDetails().contains(u"Page 1 "));
    }
    EXPECT_EQ(client.pagesDrawn, 1);
    // The failed job still ends the client's printing.
    EXPECT_EQ(client.begins, 1);
    EXPECT_EQ(client.ends, 1);
}

TEST_F(SimplePrint, ALineTallerThanTheBodyStopsTheJob)
{
    // Lines of 400 points: the footer line takes about 160 mm of the page, and the body of about 110 mm
    // left holds none.
    CTextClient client(3, 400);
    CSimplePrint job(&client, u"Tall"_s, false);
    EXPECT_THROW(job.Print(), env::CExceptionUser);
    // One call shows that Layout did leave a body: the job was stopped by the page that took no
    // line, not refused beforehand as with margins that are too wide.
    EXPECT_EQ(client.pagesDrawn, 1);
    EXPECT_EQ(client.ends, 1);
}

TEST_F(SimplePrint, MarginsThatLeaveNoBodyRefuseTheJob)
{
    // 20000 is 200 mm on each side, more than the paper's width. The entries with the largest int
    // check that huge margins do not overflow into a body that seems to fit.
    for (const QString& entry : {u"20000,20000,1000,1000,0,1"_s, u"2147483647,2147483647,0,0,0,0"_s,
                                 u"0,0,2147483647,2147483647,0,1"_s})
    {
        SCOPED_TRACE(entry.toStdString());
        WritePageEntry(u"General Page Setup"_s, entry);
        CTextClient client(3);
        CSimplePrint job(&client, u"Narrow"_s, false);
        try
        {
            job.Print();
            FAIL() << "printed";
        }
        catch (const env::CExceptionUser& e)
        {
            // Other failures begin with the same words, so the check for "margins" below is what
            // tells this one from a file or painter that could not start.
            EXPECT_TRUE(e.GetDescription().startsWith(u"Failed to print\n\n"));
            EXPECT_TRUE(e.GetDescription().contains(u"margins"));
        }
        // The layout is refused before BeginPrinting, so neither counter may move.
        EXPECT_EQ(client.begins, 0);
        EXPECT_EQ(client.ends, 0);
    }
}

// The PDF printer of a machine without a printer asks for its file through the print dialog as the job
// starts: the job goes to the file the user names, and a dialog closed without printing cancels it.
TEST_F(SimplePrint, ThePdfPrinterPrintsToTheFileTheUserNames)
{
    if (zvtest::CScopedPrinterlessMachine::HasSystemPrinter())
        GTEST_SKIP() << "this machine has a printer";
    zvtest::CScopedPrinterlessMachine machine;
    CTextClient client(3);
    {
        CSimplePrint job(&client, u"Named"_s, false);
        QString offered;
        // Arranged before Print, because the dialog runs modally inside it and the test cannot act
        // again until it has closed.
        zvtest::AnswerPrintDialog(Pdf(), &offered);
        job.Print();
        EXPECT_EQ(offered, QDir(machine.Home()).filePath(u"print-0001.pdf"_s));
        EXPECT_EQ(zvtest::PdfPageCount(Pdf()), 1);
        // The file first offered must not exist: the job opens its file only after the dialog has
        // settled the name.
        EXPECT_FALSE(QFileInfo::exists(offered));
    }
    CSimplePrint job(&client, u"Cancelled"_s, false);
    zvtest::AnswerPrintDialog(QString());
    EXPECT_THROW(job.Print(), CSimplePrint::CExceptionCancelled);
    EXPECT_TRUE(QDir(machine.Home()).entryList({u"*.pdf"_s}, QDir::Files).isEmpty());
}

TEST_F(SimplePrint, WithoutPrinterSettingsTheUserIsWarnedAndNoPrinterIsFound)
{
    zvtest::CScopedPdfPrinter none{QString()};
    CTextClient client(3);
    CSimplePrint job(&client, u"Nothing"_s, false);
    // The constructor alone has warned so far; the second box comes from Print, before it throws.
    EXPECT_EQ(m_interaction.boxes.size(), 1);
    try
    {
        job.Print();
        FAIL() << "printed";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"No printer found");
        EXPECT_TRUE(e.GetDetails().isEmpty());
    }
    ASSERT_EQ(m_interaction.boxes.size(), 2);
    EXPECT_EQ(m_interaction.boxes[1].text, CPrintPageInfo::GetNoPrinterWarning());
}

TEST_F(SimplePrint, AJobThatCannotStartFailsToPrint)
{
    // Takes the place of the fixture's printer for this test. The folder in the path is never
    // created, so no file can be made there.
    zvtest::CScopedPdfPrinter unwritable{m_temp.filePath(u"no such folder/out.pdf"_s)};
    CTextClient client(3);
    CSimplePrint job(&client, u"Nowhere"_s, false);
    try
    {
        job.Print();
        FAIL() << "printed";
    }
    catch (const env::CExceptionUser& e)
    {
        // The reason comes from CPrintFile, so the job was refused at Begin, before a painter was
        // started; ThrowStartFailure would have put a spooler text here and filled in the details.
        EXPECT_EQ(
            e.GetDescription(),
            u"Failed to print\n\nThe printout could not be written to \"%1\": No such file or directory."_s
                .arg(m_temp.filePath(u"no such folder/out.pdf"_s)));
        EXPECT_TRUE(e.GetDetails().isEmpty());
    }
    EXPECT_EQ(client.begins, 0);
    EXPECT_EQ(client.ends, 0);
}

TEST_F(SimplePrint, StartFailuresAreCancelledOnlyWhenTheUserOrSpoolerCancelled)
{
    // The three rows with -2 share one text and differ only in the last error, which alone makes
    // them a cancellation (1223, 63) or a failure (5). The rows with -6 and 0 lie on either side
    // of the known codes and get the same default text.
    struct CCase
    {
        int result;
        DWORD lastError;
        bool cancelled;
        const char16_t* text;
    } cases[] = {
        {-3, 0, true, u"Printing was cancelled"},
        {-2, 1223, true, u"Printing was abandoned"},
        {-2, 63, true, u"Printing was abandoned"},
        {-2, 5, false, u"Printing was abandoned"},
        {-1, 0, false, u"An error occurred"},
        {-4, 0, false, u"There was not enough disk space to complete printing"},
        {-5, 0, false, u"There was not enough memory to complete printing"},
        {-6, 0, false, u"There was an unrecognised error"},
        {0, 0, false, u"There was an unrecognised error"},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.result);
        SCOPED_TRACE(c.lastError);
        bool cancelled = false;
        QString description, details;
        try
        {
            CSimplePrint::ThrowStartFailure(c.result, c.lastError);
        }
        catch (const CSimplePrint::CExceptionCancelled& e)
        {
            // Only this handler sets the flag, so a plain env::CExceptionUser, caught below,
            // leaves it false.
            cancelled = true;
            description = e.GetDescription();
            details = e.GetDetails();
        }
        catch (const env::CExceptionUser& e)
        {
            description = e.GetDescription();
            details = e.GetDetails();
        }
        EXPECT_EQ(cancelled, c.cancelled);
        // The description goes on with the system's text for the last error, which is not checked
        // here, hence startsWith.
        EXPECT_TRUE(
            description.startsWith(u"Failed to print\n\n"_s + QString::fromUtf16(c.text) + u".\n\n"_s))
            << description.toStdString();
        // The details put the value in brackets after its name: result -3 reads nStartDocRet(-3).
        EXPECT_EQ(details, u"nStartDocRet(%1)"_s.arg(c.result));
    }
}

TEST_F(SimplePrint, PrintedPageMatchesADirectRender)
{
    // The first page rasterised at 60 dpi, made once by tools/make_print_rasters.sh.
    const QString keep = qEnvironmentVariable("ZV_KEEP_PRINT_PDFS");
    // With ZV_KEEP_PRINT_PDFS set to a folder, the PDF goes there and outlives the test instead of
    // vanishing with the temporary folder.
    zvtest::CScopedPdfPrinter printer{keep.isEmpty() ? Pdf() : keep + u"/simple.pdf"_s};
    CTextClient client(60);
    CSimplePrint job(&client, u"Raster"_s, false);
    job.SetHeader(u"Raster header"_s);
    job.Print();

    // The same page drawn straight onto an image of the printable area, placed on the paper where the PDF
    // printer has it.
    auto pdf = CPrinterSettings::Get().CreatePrinter();
    const QImage page = zvtest::DrawPageAsPrinted(*pdf,
                                                  [](QPainter& painter)
                                                  {
                                                      // A client of its own, because the job's client has
                                                      // moved past the first page's lines.
                                                      CTextClient direct(60);
                                                      CSimplePrintProcessor processor(&direct, u"Raster"_s, false);
                                                      processor.SetHeader(u"Raster header"_s);
                                                      // A bare processor has no page set-up to read, so
                                                      // the margins are given by hand; they have to equal
                                                      // those the job used, or the two pictures would not
                                                      // match.
                                                      processor.SetMargins({2000, 1000, 2000, 1000});
                                      ASSERT_TRUE(processor.Layout(painter));
                                      // Keeps Print's order: lay out, begin with the body just
                                      // found, then print the page.
                                      direct.BeginPrinting({processor.GetBodyRect(), false});
                                      processor.PrintPage(painter, 1);
                                  });
    EXPECT_TRUE(zvtest::MatchesPrintedRaster(*pdf, page, u"libs/mfcx/widgets/testdata/print/simple-1.png"_s));
}

TEST_F(SimplePrint, AClientsFailureEndsTheJobUnfinished)
{
    struct CFailing : CTextClient
    {
        CFailing() : CTextClient(400) {}
        bool DrawPage(QPainter& dc, const QRect& rect, bool paginate) override
        {
            // The base class raises pagesDrawn on each page, so it stands at 2 when page 3 begins:
            // the client throws with two pages already drawn.
            if (pagesDrawn == 2)
                throw env::CExceptionUser(u"Client failed"_s, QString(), __FILE__, __LINE__);
            return CTextClient::DrawPage(dc, rect, paginate);
        }
    } client;
    CSimplePrint job(&client, u"Failing"_s, false);
    EXPECT_THROW(job.Print(), env::CExceptionUser);
    EXPECT_EQ(client.ends, 1) << "the client is left printing";
    // The file is committed only after the last page, so the two pages drawn before the failure
    // must not turn up on disk.
    EXPECT_FALSE(QFileInfo::exists(Pdf())) << "half a job left behind";
    // The next job on the same settings prints as usual.
    CTextClient next(3);
    CSimplePrint again(&next, u"Next"_s, false);
    again.Print();
    EXPECT_EQ(zvtest::PdfPageCount(Pdf()), 1);
}
