/*
 * Runs print jobs through CSimplePrintTides::Print and judges them by what they leave behind: PDF
 * files in a temporary folder, the problems handed to the reporter, and the thread's context
 * records. A small client draws numbered lines and can throw at a chosen page, which stands for a
 * failure in the middle of a job. The fixture makes the temporary folder the default printer and
 * swaps the reporter for one that collects, then puts the reporter back. Files are numbered by
 * what the folder already holds, so a job that leaves nothing lets the next one start again at
 * print-0001.pdf.
 */
#include "doc/widgets/SimplePrintTides.h"

#include "com/ComError.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/SampleStationTesting.h"
#include "doc/widgets/SimplePrintText.h"
#include "env/Boundary.h"
#include "mfcx/widgets/LogFont.h"
#include "testing/ScopedEnv.h"
#include "testing/SmallFileSystem.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{
// Numbered lines of text, as many on a page as fit; fail, when set, runs before each page is drawn.
class CLinesClient : public mfcx::CSimplePrinter
{
public:
    explicit CLinesClient(int lines) : m_lines(lines) {}

    // Continues at m_next, where the page before stopped, so the pages have to be drawn in order.
    // The result is true if this call drew at least one line.
    bool DrawPage(QPainter& dc, const QRect& rect, bool) override
    {
        // Counted before the callback runs, so a page whose callback throws is counted too: a
        // failure at page 2 leaves 2 here.
        ++pagesDrawn;
        if (fail)
            fail(pagesDrawn);
        dc.setFont(mfcx::MakeQFont(*GetFont(dc)));
        const QFontMetrics metrics(dc.font(), dc.device());
        const int start = m_next;
        for (int y = rect.top(); m_next < m_lines && y + metrics.height() <= rect.bottom() + 1;
             y += metrics.height())
            dc.drawText(rect.left(), y + metrics.ascent(), u"Tide line %1"_s.arg(++m_next));
        return m_next > start;
    }
    // The pointer returned is to a member, so it lasts as long as the client, and the next call
    // overwrites what it points to.
    const LOGFONTW* GetFont(QPainter& dc) override
    {
        std::memset(&m_font, 0, sizeof m_font);
        // A negative lfHeight asks for a character height rather than a cell height. Ten points at
        // 96 dpi give -960 / 72 = -13, the fraction being cut off.
        m_font.lfHeight = -dc.device()->logicalDpiY() * 10 / 72;
        mfcx::SetFaceName(m_font, u"DejaVu Sans"_s);
        return &m_font;
    }
    // Back to the first line, so that a client used for another job would not go on where the last
    // one ended.
    void BeginPrinting(const SPrintInfo&) override { m_next = 0; }
    bool HasMorePages() override { return m_next < m_lines; }

    int pagesDrawn = 0;
    std::function<void(int page)> fail;

private:
    int m_lines;
    // The number of lines drawn so far; the text shows it after the increment, so the first line
    // reads 1.
    int m_next = 0;
    LOGFONTW m_font{};
};

// The application's default printer is the test hook's folder; problems are collected.
class SimplePrintTides : public zvtest::SampleStations
{
protected:
    // The check for the PDF tools comes first, so a machine without them skips the test before any
    // printer setting or reporter is changed.
    void SetUp() override
    {
        if (!zvtest::HasPoppler())
            GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are needed to read the PDFs";
        SampleStations::SetUp();
        {
            // The variable exists only within this block, so the settings have to be reset inside
            // it to pick up the folder. They keep the folder after the variable is gone.
            zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(m_folder.path()).constData());
            mfcx::CPrinterSettings::Get().Reset();
        }
        m_previous =
            env::SetReporter([this](const env::SProblem& problem) { m_problems.push_back(problem); });
    }
    void TearDown() override
    {
        // The collecting reporter captures this fixture, so it must be replaced before the fixture
        // is destroyed.
        env::SetReporter(m_previous);
        SampleStations::TearDown();
    }

    QStringList Pdfs() const
    {
        return QDir(m_folder.path()).entryList({u"*.pdf"_s}, QDir::Files, QDir::Name);
    }
    QString Pdf(const QString& name) const { return m_folder.filePath(name); }

    zvtest::CScriptedInteraction m_interaction; // the warning of a job made without a printer
    QTemporaryDir m_folder;
    // Built before SetUp runs, so it sees the settings before they are pointed at the folder.
    // Declared after m_folder, it is destroyed first, while the folder still exists.
    zvtest::CScopedPdfPrinter m_restore{QString()}; // the settings as they were, at the end
    env::Reporter m_previous;
    std::vector<env::SProblem> m_problems;
};

// Reads the title from the output of pdfinfo, waiting up to a minute for it. The result is empty
// if no line starts with "Title:", which is also what a failed start of the tool gives.
QString PdfTitle(const QString& file)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {file});
    info.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Title:"))
            return line.mid(6).trimmed();
    return {};
}

// What the print command of a port's table does: the job, the station texts, print, all on the stack.
TEST_F(SimplePrintTides, EachJobIsAPdfOfTheFolderWithTheStationHeaderAndFooter)
{
    hv::CCell_AreaData& cell = Load(14);
    hv::CFeature_Point* port =
        Find<hv::CFeature_Port_Harmonic>(cell, [](hv::CFeature_Point&) { return true; });
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(GetDefaultPrinterName(), m_folder.path());

    // 150 lines need several pages and 20 fit on one. The order of the rows matters: the folder is
    // not emptied between them, so the first job writes print-0001.pdf and the second
    // print-0002.pdf.
    const struct
    {
        bool singlePage;
        int lines;
    } cases[] = {{false, 150}, {true, 20}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.singlePage);
        CLinesClient client(row.lines);
        {
            CSimplePrintTides job(&client, u"Zelvane Table"_s, row.singlePage);
            const CSimplePrintText text(port->GetPredictor(), &m_time);
            job.SetHeader(text.GetHeaderText());
            job.SetFooter(CSimplePrintText::GetFooterText(port->GetPredictor()));
            job.Print();
        }
        EXPECT_TRUE(m_problems.empty());
        const QString pdf = Pdf(row.singlePage ? u"print-0002.pdf"_s : u"print-0001.pdf"_s);
        ASSERT_TRUE(QFileInfo::exists(pdf)) << Pdfs().join(u' ').toStdString();
        const int pages = zvtest::PdfPageCount(pdf);
        EXPECT_EQ(pages, client.pagesDrawn);
        EXPECT_EQ(pages > 1, !row.singlePage);
        EXPECT_EQ(PdfTitle(pdf), u"Zelvane Table"_s);

        // The text has a form feed after each page, so two pages come as "A\fB\f". Skipping empty
        // parts drops the piece after the last feed and leaves one entry a page.
        const QStringList texts = zvtest::PdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
        ASSERT_EQ(texts.size(), pages);
        for (int page = 1; page <= pages; ++page)
        {
            SCOPED_TRACE(page);
            const QString& onPage = texts[page - 1];
            EXPECT_TRUE(onPage.contains(port->GetDisplayName(u" "_s))) << onPage.toStdString();
            EXPECT_TRUE(onPage.contains(port->GetRegionName()));
            EXPECT_TRUE(onPage.contains(u"Data Area "_s + hv::CAreaNumber::GetLongName(14)));
            EXPECT_TRUE(onPage.contains(u"Printed by Zelvane"_s));
            EXPECT_EQ(onPage.contains(u"Page %1"_s.arg(page)), !row.singlePage);
        }
    }
    EXPECT_EQ(Pdfs(), (QStringList{u"print-0001.pdf"_s, u"print-0002.pdf"_s}));
}

// A failure part way leaves no file, is reported once with the records of its way out, and the job
// returns; a cancel is not reported at all and drops those records.
TEST_F(SimplePrintTides, AFailureIsReportedOnceAndACancelSilentlyNeitherLeavingAFile)
{
    struct SCase
    {
        const char* what;
        std::function<void()> fail;
        QString description; // empty: cancelled
    };
    // The exceptions cover the program's own type, a standard one and a COM one, to show that
    // Print turns each into a problem, and the cancel that it treats apart.
    const SCase cases[] = {
        {"ours", [] { throw env::CExceptionUser(u"Out of paper"_s, u"Tray 1"_s, __FILE__, __LINE__); },
         u"Out of paper"_s},
        {"standard", [] { throw std::runtime_error("spooler gone"); }, u"spooler gone"_s},
        {"COM", [] { throw com::CComError(E_FAIL, u"Device not ready"_s, u"Spooler"_s); }, {}},
        {"cancelled",
         [] {
             throw mfcx::CSimplePrint::CExceptionCancelled(u"Printing was cancelled"_s, {}, __FILE__,
                                                           __LINE__);
         },
         {}},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.what);
        m_problems.clear();
        CLinesClient client(150);
        // Throwing at page 2 means that page 1 is already drawn, so the job has begun its output
        // and has something to remove.
        client.fail = [&row](int page)
        {
            if (page == 2)
                row.fail();
        };
        CSimplePrintTides job(&client, u"Zelvane Table"_s, false);
        job.SetFooter(u"Printed by Zelvane"_s);
        EXPECT_NO_THROW(job.Print());
        EXPECT_EQ(client.pagesDrawn, 2);
        EXPECT_TRUE(Pdfs().isEmpty()) << Pdfs().join(u' ').toStdString();
        // The records of a failure have gone into the problem and those of a cancel were dropped
        // by Print, so the next row starts with none.
        EXPECT_TRUE(env::GetThreadContexts().empty());
        // The row's name decides here, not its empty description: the COM row has an empty
        // description as well, yet must be reported and goes on to the checks below.
        if (std::strcmp(row.what, "cancelled") == 0)
        {
            EXPECT_TRUE(m_problems.empty());
            continue;
        }
        ASSERT_EQ(m_problems.size(), 1u);
        const env::SProblem& problem = m_problems.front();
        EXPECT_EQ(problem.iconId, CSimplePrintTides::kFailureIcon);
        EXPECT_EQ(problem.helpId, 0);
        if (!row.description.isEmpty())
        {
            EXPECT_EQ(problem.description, row.description);
        }
        // The records come from two levels, the job and the page being drawn, and both must have
        // reached the problem.
        QStringList contexts;
        for (const env::SContext& context : problem.contexts)
            contexts << context.what;
        EXPECT_TRUE(contexts.contains(u"Printing Zelvane Table"_s)) << contexts.join(u" | ").toStdString();
        EXPECT_TRUE(contexts.contains(u"Printing page 2"_s)) << contexts.join(u" | ").toStdString();
    }
}

// A file that cannot be written whole (a full disk, a folder that is gone) is reported once, naming the
// file and the reason, and leaves nothing in the folder.
TEST_F(SimplePrintTides, AFileThatCannotBeWrittenIsReportedWithItsNameAndReasonAndLeavesNothing)
{
    const struct
    {
        const char* what;
        bool full;
        QString folder;
        QString description;
        QString reason;
    } cases[] = {
        {"a full disk", true, m_folder.path(), u"Failed to complete printing"_s,
         u"No space left on device"_s},
        {"a folder that is gone", false, m_folder.filePath(u"gone"_s), u"Failed to print"_s,
         u"No such file or directory"_s},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.what);
        m_problems.clear();
        mfcx::CPrinterSettings::Get().SelectPdfFolder(row.folder);
        // Holds the full disk in force until the end of this row; the optional stays empty for the
        // other row, which must fail for its own reason.
        std::optional<zvtest::CScopedFullPdfDisk> full;
        if (row.full)
            full.emplace();
        CLinesClient client(150);
        CSimplePrintTides job(&client, u"Zelvane Table"_s, false);
        job.Print();
        ASSERT_EQ(m_problems.size(), 1u);
        const QString file = QDir(row.folder).filePath(u"print-0001.pdf"_s);
        // The arguments are filled into the sentence alone, before it is joined to the row's
        // description.
        EXPECT_EQ(m_problems.front().description,
                  row.description +
                      u"\n\nThe printout could not be written to \"%1\": %2."_s.arg(file, row.reason));
        EXPECT_TRUE(m_problems.front().details.isEmpty());
        // Checked for both rows: the folder that is gone would lie in this one, so a job that
        // created it would show up here too.
        EXPECT_TRUE(QDir(m_folder.path()).isEmpty())
            << QDir(m_folder.path()).entryList().join(u' ').toStdString();
    }
}

// A real full disk: the sheet's print says so, and leaves neither a part of a file nor an empty one.
TEST_F(SimplePrintTides, AFullDiskIsReportedAndLeavesNoFileNeedsMount)
{
    zvtest::CSmallFileSystem fs;
    ZV_SKIP_UNLESS_MOUNTED(fs);
    // The space is used up before the job starts, so its own writing is what fails.
    fs.Fill();
    mfcx::CPrinterSettings::Get().SelectPdfFolder(fs.Path());
    CLinesClient client(150);
    CSimplePrintTides job(&client, u"Zelvane Table"_s, false);
    job.Print();
    ASSERT_EQ(m_problems.size(), 1u);
    EXPECT_EQ(m_problems.front().description,
              u"Failed to complete printing\n\nThe printout could not be written to \"%1\": No space left on "
              u"device."_s.arg(fs.Path(u"print-0001.pdf"_s)));
    // Hidden files are listed as well, so a temporary file left under a hidden name would fail the
    // test.
    EXPECT_EQ(QDir(fs.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"filler"_s});
}

// Without any printer the print command is greyed; a job started all the same reports it.
TEST_F(SimplePrintTides, WithoutAPrinterThereIsNoDefaultPrinterAndAJobReportsIt)
{
    // Must come before the job is made, because the constructor already looks for a printer and
    // warns.
    mfcx::CPrinterSettings::Get().SelectNone();
    EXPECT_TRUE(GetDefaultPrinterName().isEmpty());
    CLinesClient client(10);
    CSimplePrintTides job(&client, u"Zelvane Table"_s, true);
    job.Print();
    ASSERT_EQ(m_problems.size(), 1u);
    EXPECT_EQ(m_problems.front().description, u"No printer found"_s);
    EXPECT_EQ(m_interaction.boxes.size(), 2); // the toolkit's warnings, as the job is made and started
    EXPECT_EQ(client.pagesDrawn, 0);
}
} // namespace
