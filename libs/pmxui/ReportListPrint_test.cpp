/*
 * Prints report lists to PDF files and reads the files back with the poppler tools to check pages,
 * texts and cut cells. A dry run lays out the report without a painter and gives the page and cell
 * counts that the real print, the dialog and the preview are compared with. The print dialog is
 * replaced by an override, and message boxes are answered and recorded by a scripted interaction,
 * so nothing waits for a user. Other tests cover failing prints, which must leave the list ready
 * for use and no damaged file behind.
 */
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/ReportPrintDC.h"
#include "pmxui/ReportListTesting.h"
#include "pmxui/ReportListView.h"
#include "pvcui/Clock.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QFile>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace pmxui;
using namespace pmxui::testing;
using namespace Qt::StringLiterals;

namespace
{
// The station list with the print dialog answered here: the whole report, or the selection.
class CPrintedList : public CStationList
{
public:
    // What the pretended user chooses; it takes effect only if the list allows a selection.
    bool selection = false;
    mfcx::SReportPrintInfo dialogInfo; // as the dialog saw it

protected:
    // Copies the info before changing it, so the tests see what the list offered. If the dialog is
    // never reached, dialogInfo keeps its defaults, and a maxPage of 0xFFFF then shows that it was
    // not asked.
    bool DoPrintDialog(QPrinter&, mfcx::SReportPrintInfo& info) override
    {
        dialogInfo = info;
        info.printSelection = selection && info.selectionAllowed;
        return true;
    }
};

// Fixture for the print tests, which are skipped as a whole where the poppler tools are missing,
// since the PDFs could not be read back.
class ReportListPrint : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        if (!zvtest::HasPoppler())
            GTEST_SKIP() << "pdfinfo, pdftotext and pdftoppm are not installed (poppler-utils)";
    }

    QString Pdf(const QString& name) { return m_dir.filePath(name); }

    // Rows "Station 0" ... with every eleventh name too long for its column.
    static void Fill(CStationList& list, int rows)
    {
        for (int i = 0; i < rows; ++i)
        {
            // The long names are at rows 5, 16, 27 and so on, which gives a number of cut cells
            // that can be worked out by hand.
            const QString name = i % 11 == 5
                                     ? u"Station %1 with a name far too long for its column on paper"_s.arg(i)
                                     : u"Station %1"_s.arg(i);
            // The numbers run on from 1000, so a number found in a page's text identifies its row.
            list.AppendItem(list.Add({name, 1000 + i, u"GB"_s, i % 5}));
        }
    }

    // The dry pass the print command makes, on the application's printer.
    struct SCounts
    {
        int pages;
        int cells;
        int cut;
    };
    // Counts pages, cells and cut cells without drawing. It uses the printer's own size, because
    // the counts match a real print only if both are laid out on the same page.
    static SCounts DryRun(CStationList& list)
    {
        auto printer = mfcx::CPrinterSettings::Get().CreatePrinter();
        mfcx::SReportPrintInfo info;
        info.currentPage = 0;
        info.drawRect = QRect(0, 0, printer->width(), printer->height());
        mfcx::CReportPrintDC dc(nullptr, *printer, &info, CReportListView::GetMargins(), true, nullptr);
        list.PrintReport(&dc);
        return {dc.GetPageCount(), dc.GetCellCount(), dc.GetCutCount()};
    }

    zvtest::CScopedProfile m_profile;
    zvtest::CScriptedInteraction m_interaction;
    QTemporaryDir m_dir;
    // Fixes the time, so that the "Printed on" footer is the same in each run and can be compared
    // as a picture.
    pvcui::CScopedNow m_now{pvc::CDateTime::FromIso8601(u"2026-03-04T15:06:00Z"_s)};
};

// Checks that dry run, dialog and file agree on the number of pages, and that no row is lost or
// moved at a page break.
TEST_F(ReportListPrint, EveryPageHasTheHeadingAndTheFooterAndThePagesAreTheDryRunsCount)
{
    zvtest::CScopedPdfPrinter pdf(Pdf(u"report.pdf"_s));
    CPrintedList list;
    list.Initialise(false, nullptr);
    list.resize(500, 300);
    Fill(list, 150);
    const auto dry = DryRun(list);
    // Fewer pages would leave no middle page between the first and the last to check.
    ASSERT_GE(dry.pages, 3);

    list.OnFilePrint(false);
    EXPECT_EQ(list.dialogInfo.maxPage, dry.pages);
    EXPECT_FALSE(list.dialogInfo.selectionAllowed);
    EXPECT_FALSE(list.IsPrinting());
    EXPECT_EQ(zvtest::PdfPageCount(Pdf(u"report.pdf"_s)), dry.pages);

    // pdftotext ends each page with a form feed; skipping empty parts drops the piece after the
    // last one.
    const QStringList pages = zvtest::PdfText(Pdf(u"report.pdf"_s)).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), dry.pages);
    for (int p = 0; p < pages.size(); ++p)
    {
        SCOPED_TRACE(p + 1);
        EXPECT_TRUE(pages[p].contains(u"Name"_s));
        EXPECT_TRUE(pages[p].contains(u"Number"_s));
        EXPECT_TRUE(pages[p].contains(u"Page %1"_s.arg(p + 1)));
        EXPECT_TRUE(pages[p].contains(u"Tidal stations"_s)); // the footer text
        EXPECT_TRUE(pages[p].contains(u"Printed on"_s));
    }
    // Every row once, in list order; the cut names end in "...", as many as the dry run counted.
    const QString all = pages.join(QString());
    int at = 0;
    for (int i = 0; i < 150; ++i)
    {
        // Searching from the previous row's place proves the order. "Station 1" also matches
        // inside "Station 10", but the rows come in order, so the right one is met first.
        const int found = int(all.indexOf(u"Station %1"_s.arg(i), at));
        ASSERT_GE(found, at) << i;
        at = found;
    }
    EXPECT_EQ(all.count(u"..."_s), dry.cut);
    EXPECT_EQ(dry.cut, 14); // rows 5, 16, ... 148
}

// Three rows from far apart in the list must come together on one page, under the usual heading.
TEST_F(ReportListPrint, ASelectionPrintsOnlyTheSelectedRows)
{
    zvtest::CScopedPdfPrinter pdf(Pdf(u"selection.pdf"_s));
    CPrintedList list;
    list.Initialise(false, nullptr);
    Fill(list, 120);
    list.selection = true;
    for (int i : {3, 60, 119})
        list.SelectItem(CStationList::Item(list.stations[size_t(i)]));
    list.OnFilePrint(false);
    EXPECT_TRUE(list.dialogInfo.selectionAllowed);
    EXPECT_EQ(zvtest::PdfPageCount(Pdf(u"selection.pdf"_s)), 1);
    const QString text = zvtest::PdfText(Pdf(u"selection.pdf"_s));
    // The space after the number keeps this from matching a row such as "Station 30".
    EXPECT_TRUE(text.contains(u"Station 3 "_s));
    EXPECT_TRUE(text.contains(u"Station 60"_s));
    EXPECT_TRUE(text.contains(u"Station 119"_s));
    EXPECT_FALSE(text.contains(u"Station 4 "_s));
    // The footer's "stations" has a small s and does not match, so the count is that of the
    // printed rows.
    EXPECT_EQ(text.count(u"Station "_s), 3);
    EXPECT_TRUE(text.contains(u"Name"_s));
}

TEST_F(ReportListPrint, AnEmptyListPrintsTheTitleWithoutAHeading)
{
    zvtest::CScopedPdfPrinter pdf(Pdf(u"empty.pdf"_s));
    CPrintedList list;
    list.Initialise(false, nullptr);
    list.OnFilePrint(true); // direct: no dialog, no dry run
    EXPECT_EQ(list.dialogInfo.maxPage, 0xFFFF);
    EXPECT_EQ(zvtest::PdfPageCount(Pdf(u"empty.pdf"_s)), 1);
    const QString text = zvtest::PdfText(Pdf(u"empty.pdf"_s));
    EXPECT_TRUE(text.contains(u"Tidal stations"_s));
    EXPECT_FALSE(text.contains(u"Number"_s));
    EXPECT_TRUE(text.contains(u"Page 1"_s));
}

// Checks both sides of the limit for the question about truncated fields, and that answering No
// stops the print.
TEST_F(ReportListPrint, TooManyCutCellsAskBeforeTheDialog)
{
    // Ten columns, one page: title, blank line, ten headings and 200 cells make 212 cells; 13 cut cells are
    // 6 %, times 10 columns 60 > 50; 11 are 5 %, 50, no question.
    class CTen : public CPrintedList
    {
    public:
        explicit CTen(int cut) : m_cut(cut)
        {
            for (int c = 0; c < 10; ++c)
                AddColumn(c, u"C%1"_s.arg(c), 60, true, 0);
        }
        QString GetItemText(ItemData item, UINT column) override
        {
            // Numbers the cells row by row, so a cut of 13 makes the whole first row and three
            // cells of the second too long.
            const int cell = int(item) * 10 + int(column);
            return cell < m_cut ? QString(80, u'W') : u"x"_s;
        }

    private:
        int m_cut;
    };
    struct CCase
    {
        int cut;
        int answer;
        bool asked;
        bool printed;
    };
    // The answer in the last case must not be used: the print goes through although it is No,
    // because no box comes up.
    const CCase cases[] = {
        {13, mfcx::IDNO, true, false}, {13, mfcx::IDYES, true, true}, {11, mfcx::IDNO, false, true}};
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.cut);
        SCOPED_TRACE(c.answer);
        // Each case has its own file, so a file left by one case cannot pass for the result of
        // another.
        const QString file = Pdf(u"ten-%1-%2.pdf"_s.arg(c.cut).arg(c.answer));
        zvtest::CScopedPdfPrinter pdf(file);
        CTen list(c.cut);
        list.SetProfileSection(u"Ten"_s);
        list.Initialise(false, nullptr);
        for (CReportListView::ItemData item = 0; item < 20; ++item)
            list.AppendItem(item);
        m_interaction.boxes.clear();
        m_interaction.Answer(c.answer);
        list.OnFilePrint(false);
        ASSERT_EQ(m_interaction.boxes.size(), c.asked ? 1 : 0);
        if (c.asked)
        {
            EXPECT_TRUE(m_interaction.boxes[0].text.startsWith(
                u"The current Page Setup and columns configuration result \nin 6% of the fields being truncated."_s));
            EXPECT_EQ(m_interaction.boxes[0].type, mfcx::MB_ICONWARNING | mfcx::MB_YESNO);
        }
        else
            m_interaction.boxes.clear();
        EXPECT_EQ(QFile::exists(file), c.printed);
    }
}

// Print and preview each stop with a box before they do anything else, which makes two boxes in
// all.
TEST_F(ReportListPrint, WithoutAPrinterOnlyTheWarningShows)
{
    zvtest::CScopedPdfPrinter none{QString()};
    CPrintedList list;
    list.Initialise(false, nullptr);
    Fill(list, 5);
    list.OnFilePrint(false);
    list.OnFilePrintPreview();
    EXPECT_EQ(list.dialogInfo.maxPage, 0xFFFF); // no dialog
    EXPECT_EQ(list.GetPreviewWindow(), nullptr);
    EXPECT_EQ(m_interaction.boxes.size(), 2);
}

// Asking for the preview again must reuse the open window, not put a second one beside it.
TEST_F(ReportListPrint, ThePreviewShowsTheDryRunsPagesInOneWindow)
{
    zvtest::CScopedPdfPrinter pdf(Pdf(u"preview.pdf"_s));
    CPrintedList list;
    list.Initialise(false, nullptr);
    Fill(list, 150);
    const auto dry = DryRun(list);
    list.OnFilePrintPreview();
    mfcx::CPrintPreviewWnd* preview = list.GetPreviewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetPageCount(), dry.pages);
    list.OnFilePrintPreview();
    EXPECT_EQ(list.GetPreviewWindow(), preview);
    EXPECT_EQ(list.findChildren<mfcx::CPrintPreviewWnd*>().size(), 1);
    EXPECT_FALSE(list.IsPrinting());
}

// Printed widths depend on the ratio of the screen columns, not on their size in pixels.
TEST_F(ReportListPrint, ColumnsFillTheBodyWidthInTheirScreenProportions)
{
    // The same proportions at four times the screen width print the same page; other proportions do not.
    auto print = [](const QString& section, std::array<int, 3> widths)
    {
        QImage page(1000, 1100, QImage::Format_RGB32);
        // Sets 100 dots per inch, with 0.0254 m to the inch, so the page measures 10 by 11 inches.
        page.setDotsPerMeterX(qRound(100 / 0.0254));
        page.setDotsPerMeterY(qRound(100 / 0.0254));
        page.fill(Qt::white);
        CStationList list;
        // A section for each print keeps the column widths of one list away from the next.
        list.SetProfileSection(section);
        list.Initialise(false, nullptr);
        for (int i = 0; i < 3; ++i)
            list.header()->resizeSection(i, widths[size_t(i)]);
        list.AppendItem(list.Add({u"Aberdeen"_s, 12345, {}, 3}));
        QPainter painter(&page);
        mfcx::SReportPrintInfo info;
        info.drawRect = page.rect();
        mfcx::CReportPrintDC dc(&painter, page, &info, CReportListView::GetMargins(), true, nullptr);
        list.PrintRows(&dc);
        // Three headings and three cells of the single row; PrintRows prints no title, so nothing
        // else is counted.
        EXPECT_EQ(dc.GetCellCount(), 6);
        EXPECT_EQ(dc.GetCutCount(), 0);
        return page;
    };
    const QImage narrow = print(u"Narrow"_s, {150, 60, 50});
    // 150:60:50 and 600:240:200 are the same ratio, so the pages must be equal pixel for pixel.
    EXPECT_EQ(print(u"Wide"_s, {600, 240, 200}), narrow);
    EXPECT_NE(print(u"Other"_s, {150, 150, 50}), narrow);
    // Text reaches past the middle of the body: the columns were spread over it.
    QRect ink;
    // Grows a rectangle around the pixels that are not white, to find how far the print reaches.
    for (int y = 0; y < narrow.height(); ++y)
        for (int x = 0; x < narrow.width(); ++x)
            if (narrow.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
    EXPECT_GT(ink.right(), 700);
    EXPECT_GE(ink.left(), 79);
}

// A list may skip costly texts for rows that are not drawn. IsPrintTextNeeded must be true for the
// rows of the page being printed and also for those of page one, whichever page that is.
TEST_F(ReportListPrint, TextsOfRowsOffThePageAndOffPageOneMayBePlaceholders)
{
    class CWatching : public CPrintedList
    {
    public:
        std::map<int, bool> needed; // station number: text needed when fetched
        QString GetItemText(ItemData item, UINT column) override
        {
            // Only one column is noted, so each row gives one entry per print.
            if (IsPrinting() && column == Number)
                needed[Station(item).number] = IsPrintTextNeeded();
            return CPrintedList::GetItemText(item, column);
        }
    };
    CWatching list;
    list.Initialise(false, nullptr);
    Fill(list, 200);
    // The numbers a page shows, from a print of that page alone.
    auto printPage = [&](int page)
    {
        const QString file = Pdf(u"page-%1.pdf"_s.arg(page));
        zvtest::CScopedPdfPrinter pdf(file);
        auto printer = mfcx::CPrinterSettings::Get().CreatePrinter();
        mfcx::SReportPrintInfo info;
        info.fromPage = info.toPage = page;
        // Starts afresh for each page, so after the second call the map describes the print of
        // page 3 alone.
        list.needed.clear();
        EXPECT_TRUE(list.PrintPages(*printer, info));
        std::set<int> numbers;
        const QString text = zvtest::PdfText(file);
        // The word boundaries keep a number from matching inside a longer one.
        for (int number = 1000; number < 1200; ++number)
            if (text.contains(QRegularExpression(u"\\b%1\\b"_s.arg(number))))
                numbers.insert(number);
        return numbers;
    };
    const std::set<int> first = printPage(1);
    const std::set<int> third = printPage(3);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(third.empty());
    ASSERT_EQ(list.needed.size(), 200u); // every row is laid out on every page
    for (const auto& [number, needed] : list.needed)
    {
        SCOPED_TRACE(number);
        // Rows seen on page one count as needed although page 3 was printed last; the rest may
        // return placeholders.
        EXPECT_EQ(needed, first.count(number) + third.count(number) > 0);
    }
    // Outside a print, texts are needed again, or the screen would show placeholders.
    EXPECT_TRUE(list.IsPrintTextNeeded());
    EXPECT_FALSE(list.IsPrinting());
}

// A start page past the end is no error: the layout finds the real page count, 1, and the file
// gets a single page without rows.
TEST_F(ReportListPrint, ARangeBeyondTheLastPageEndsAtOnce)
{
    zvtest::CScopedPdfPrinter pdf(Pdf(u"beyond.pdf"_s));
    CPrintedList list;
    list.Initialise(false, nullptr);
    Fill(list, 10);
    auto printer = mfcx::CPrinterSettings::Get().CreatePrinter();
    mfcx::SReportPrintInfo info;
    info.fromPage = 5;
    ASSERT_TRUE(list.PrintPages(*printer, info));
    EXPECT_EQ(info.maxPage, 1);
    EXPECT_EQ(zvtest::PdfPageCount(Pdf(u"beyond.pdf"_s)), 1);
    EXPECT_FALSE(zvtest::PdfText(Pdf(u"beyond.pdf"_s)).contains(u"Station"_s));
}

// The exception must pass through PrintPages to the caller, and on its way the printing state is
// reset and the unfinished file is not kept.
TEST_F(ReportListPrint, AFailingTextEndsThePrintUnfinished)
{
    class CFailing : public CPrintedList
    {
    public:
        QString GetItemText(ItemData item, UINT column) override
        {
            // Number 1040 is row 40 of 50, so the print is well under way when it fails.
            if (IsPrinting() && Station(item).number == 1040)
                throw std::runtime_error("no text");
            return CPrintedList::GetItemText(item, column);
        }
    };
    zvtest::CScopedPdfPrinter pdf(Pdf(u"failing.pdf"_s));
    CFailing list;
    list.Initialise(false, nullptr);
    Fill(list, 50);
    auto printer = mfcx::CPrinterSettings::Get().CreatePrinter();
    mfcx::SReportPrintInfo info;
    EXPECT_THROW(list.PrintPages(*printer, info), std::runtime_error);
    EXPECT_FALSE(list.IsPrinting());
    EXPECT_TRUE(list.IsPrintTextNeeded());
    EXPECT_FALSE(QFile::exists(Pdf(u"failing.pdf"_s)));
}

// File > Print into a file that cannot be written whole says so in one error box, naming the file and
// the reason, and leaves nothing behind; an older file of the name keeps its bytes.
TEST_F(ReportListPrint, APrintThatCannotBeWrittenSaysWhyAndLeavesNoFile)
{
    const struct
    {
        const char* what;
        // Whether to pretend a full disk during this case; the other case fails because its folder
        // does not exist.
        bool full;
        QString file;
        QString reason;
    } cases[] = {
        {"a full disk", true, Pdf(u"full.pdf"_s), u"No space left on device"_s},
        {"a folder that is gone", false, Pdf(u"gone/list.pdf"_s), u"No such file or directory"_s},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.what);
        QFile old(row.file);
        // Opening fails where the folder is missing, so only the first case gets an older file to
        // protect.
        if (old.open(QIODevice::WriteOnly))
            old.write("old");
        old.close();
        zvtest::CScopedPdfPrinter pdf(row.file);
        // An optional, so that the full disk lasts from here to the end of this case and does not
        // reach the next.
        std::optional<zvtest::CScopedFullPdfDisk> full;
        if (row.full)
            full.emplace();
        CPrintedList list;
        list.Initialise(false, nullptr);
        Fill(list, 80);
        m_interaction.boxes.clear();
        list.OnFilePrint(false);
        ASSERT_EQ(m_interaction.boxes.size(), 1);
        EXPECT_EQ(m_interaction.boxes[0].text,
                  u"Failed to print\n\nThe printout could not be written to \"%1\": %2."_s.arg(row.file,
                                                                                               row.reason));
        EXPECT_EQ(m_interaction.boxes[0].type, mfcx::MB_ICONERROR);
        EXPECT_FALSE(list.IsPrinting());
        // The older file of the first row only.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"full.pdf"_s});
        if (row.full)
        {
            QFile kept(row.file);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "old");
        }
    }
}

// Draws the first page straight to an image and compares that with the stored raster of a printed
// page.
TEST_F(ReportListPrint, PrintedPageMatchesADirectRender)
{
    // The first page rasterised at 60 dpi, made once by tools/make_print_rasters.sh.
    const QString keep = qEnvironmentVariable("ZV_KEEP_PRINT_PDFS");
    // With the variable set the PDF goes to the named folder and outlives the test; otherwise it
    // goes with the temporary directory.
    zvtest::CScopedPdfPrinter pdf(keep.isEmpty() ? Pdf(u"raster.pdf"_s) : keep + u"/report.pdf"_s);
    CPrintedList list;
    list.Initialise(false, nullptr);
    Fill(list, 80);
    list.OnFilePrint(false);

    auto printer = mfcx::CPrinterSettings::Get().CreatePrinter();
    const QImage page = zvtest::DrawPageAsPrinted(*printer,
                                                  [&](QPainter& painter)
                                                  {
                                                      // Laid out on the printer as the print was, drawn at
                                                      // the image's resolution.
                                                      const double scale =
                                                          double(painter.device()->logicalDpiX()) /
                                                          printer->resolution();
                                                      // Brings printer units down to image pixels. With a
                                                      // printer at 1200 dpi and an image at 60, the factor
                                                      // is 0.05. Laying out at the image's own size would
                                                      // break lines and cut texts differently.
                                                      painter.scale(scale, scale);
                                                      mfcx::SReportPrintInfo info;
                                                      info.drawRect = QRect(0, 0, printer->width(), printer->height());
                                                      // OnPrint is called directly here, so the begin and
                                                      // end calls that frame a print must be made by hand
                                                      // around it.
                                                      list.OnBeginPrinting();
                                                      list.OnPrint(&painter, *printer, info);
                                                      list.OnEndPrinting();
                                                  });
    EXPECT_TRUE(zvtest::MatchesPrintedRaster(*printer, page, u"libs/pmxui/testdata/print/report-1.png"_s));
}
} // namespace
