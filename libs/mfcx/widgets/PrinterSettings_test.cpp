/*
 * Checks which output CPrinterSettings::Get() holds and which file the printers from CreatePrinter
 * write to. The settings object is shared by the process, so each test first puts it into a known
 * state with a scoped PDF printer or Reset. Tests of the PrinterSettings fixture run anywhere,
 * with their files in a temporary folder, while those of PrinterlessMachine need a machine without
 * a system printer and skip themselves elsewhere. Several checks rest on files on disk, since the
 * next free "print-NNNN.pdf" depends on what the folder already holds.
 */
#include "mfcx/widgets/PrinterSettings.h"

#include "mfcx/widgets/DoubleBuffer.h"
#include "mfcx/widgets/PrintPreview.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
// Draws nothing: the tests need only a page count and a printer, and the count comes from the
// extent handed to PreparePrinting.
class CEmptyView : public QWidget, public CDoubleBuffer_View
{
protected:
    void OnDraw(QPainter&) override {}
};

class PrinterSettings : public zvtest::WidgetTest
{
protected:
    zvtest::CScopedProfile m_profile;
    QTemporaryDir m_temp;
};
} // namespace

TEST_F(PrinterSettings, APdfFileCountsAsPrinterSettingsAndNoneAsNone)
{
    zvtest::CScopedPdfPrinter pdf{m_temp.filePath(u"a.pdf"_s)};
    CPrinterSettings& settings = CPrinterSettings::Get();
    EXPECT_TRUE(settings.HasPrinterSettings());
    settings.SetOrientation(QPageLayout::Landscape);
    auto printer = settings.CreatePrinter();
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer->outputFileName(), m_temp.filePath(u"a.pdf"_s));
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Landscape);

    settings.SelectNone();
    EXPECT_FALSE(settings.HasPrinterSettings());
    EXPECT_FALSE(settings.CreatePrinter());
    // A failed selection must leave the state as it was, here no settings at all.
    EXPECT_FALSE(settings.SelectPrinter(u"No printer of that name"_s));
    EXPECT_FALSE(settings.HasPrinterSettings());
}

TEST_F(PrinterSettings, TheTestHooksFolderIsTheDefaultPrinterAndTakesEachJobAsANewFile)
{
    // No job prints into this file, because Reset below replaces it as the output.
    zvtest::CScopedPdfPrinter restore{m_temp.filePath(u"unused.pdf"_s)};
    CPrinterSettings& settings = CPrinterSettings::Get();
    {
        // The variable has to be set only while Reset runs: the folder stays selected after the
        // inner scope ends. encodeName gives the path in the file system's own encoding, as an
        // environment value needs it.
        zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(m_temp.path()).constData());
        settings.Reset();
    }
    EXPECT_EQ(settings.GetOutput(), CPrinterSettings::EOutput::PdfFolder);
    EXPECT_TRUE(settings.HasPrinterSettings());
    EXPECT_EQ(settings.GetPdfFolder(), m_temp.path());
    // The temporary QFile closes at the end of the statement and leaves an empty file, which is
    // enough to take number 1, so the printer below gets number 2.
    QFile(m_temp.filePath(u"print-0001.pdf"_s)).open(QIODevice::WriteOnly); // an earlier job's
    const auto printer = settings.CreatePrinter();
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer->outputFileName(), m_temp.filePath(u"print-0002.pdf"_s));

    // Without the hook the default printer is the system's again (the PDF printer without one).
    settings.Reset();
    // Only what the output is not can be checked, since the result depends on whether this machine
    // has a printer.
    EXPECT_NE(settings.GetOutput(), CPrinterSettings::EOutput::PdfFolder);
    EXPECT_NE(settings.GetPdfFolder(), m_temp.path());
}

TEST_F(PrinterSettings, DoubleBufferedPrintingAndItsPreviewTakeTheApplicationsPrinter)
{
    zvtest::CScopedPdfPrinter pdf{m_temp.filePath(u"b.pdf"_s)};
    CEmptyView view;
    // 0.1 mm a unit with 10 mm margins: an A4 page holds 1900 x 2770 units, so 2600 x 1800 takes two
    // pages upright and one turned (2700 x 1830).
    auto pages = [&]
    {
        // A new SPrintInfo for each count, so no page range carries over from the other
        // orientation. Upright, 2600 units need two pages of 1900 side by side, while 1800 fits
        // the height of 2770: two pages.
        SPrintInfo info;
        EXPECT_TRUE(view.PreparePrinting(info, {0.0001, pvc::CDistance::Metres}, QRect(0, 0, 2600, 1800),
                                         1000, 1000, 1000, 1000, true, {}));
        return info.maxPage;
    };
    EXPECT_EQ(pages(), 2);
    CPrinterSettings::Get().SetOrientation(QPageLayout::Landscape);
    EXPECT_EQ(pages(), 1);

    // Built after the orientation changed, so the preview has to pick up both the file and the
    // landscape page from the shared settings.
    CPrintPreviewWnd preview(view, &view);
    EXPECT_EQ(preview.GetPrinter().outputFileName(), m_temp.filePath(u"b.pdf"_s));
    EXPECT_EQ(preview.GetPrinter().pageLayout().orientation(), QPageLayout::Landscape);
}

namespace
{
// A machine without a printer: the user's home a folder of the test's own.
class PrinterlessMachine : public PrinterSettings
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the bodies may take it for
        // granted that the PDF printer is the default.
        if (zvtest::CScopedPrinterlessMachine::HasSystemPrinter())
            GTEST_SKIP() << "this machine has a printer";
    }
    zvtest::CScopedPrinterlessMachine m_machine;
    // Must stay declared after m_machine, because members are initialised in order of declaration
    // and this one asks it for the home folder.
    QDir m_home{m_machine.Home()};
};

// "Print to PDF" is the default printer, listed after the system's, and takes each job as a new file in
// the documents folder, or in the home folder where there is none.
TEST_F(PrinterlessMachine, ThePdfPrinterIsTheDefaultAndWritesNewFilesToTheDocuments)
{
    CPrinterSettings& settings = CPrinterSettings::Get();
    // The pass without a documents folder has to come first, since the second pass creates the
    // folder. Numbering starts at 1 again in the second pass because the new folder is empty.
    for (const bool documents : {false, true})
    {
        SCOPED_TRACE(documents);
        const QString folder = documents ? m_home.filePath(u"Documents"_s) : m_home.path();
        if (documents)
        {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        // Repeated in each pass, so that the folder is looked up again once Documents exists.
        settings.Reset();
        EXPECT_EQ(settings.GetOutput(), CPrinterSettings::EOutput::PdfPrinter);
        EXPECT_TRUE(settings.HasPrinterSettings());
        EXPECT_EQ(settings.GetPrinterName(), u"Print to PDF"_s);
        EXPECT_EQ(settings.GetPdfFolder(), folder);
        for (const char16_t* file : {u"print-0001.pdf", u"print-0002.pdf"})
        {
            const auto printer = settings.CreatePrinter();
            ASSERT_TRUE(printer);
            EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
            EXPECT_EQ(printer->outputFileName(), folder + u'/' + QString::fromUtf16(file));
            // The job must really be written before the next CreatePrinter: print-0001.pdf on disk
            // is what moves the second round on to print-0002.pdf.
            QPainter painter(printer.get());
            painter.drawText(100, 100, u"job"_s);
            painter.end();
            EXPECT_TRUE(QFileInfo::exists(printer->outputFileName()));
        }
    }
    EXPECT_EQ(CPrinterSettings::GetPrinterNames().last(), u"Print to PDF"_s);
    // Cleared first, so the PDF printer found afterwards can only come from SelectPrinter.
    settings.SelectNone();
    EXPECT_TRUE(settings.SelectPrinter(u"Print to PDF"_s));
    EXPECT_EQ(settings.GetOutput(), CPrinterSettings::EOutput::PdfPrinter);
}

// The print dialog offers the PDF printer's file, and the job goes to the file the user names there.
TEST_F(PrinterlessMachine, ThePrintDialogWritesThePdfTheUserNames)
{
    CPrinterSettings& settings = CPrinterSettings::Get();
    settings.Reset();
    const auto printer = settings.CreatePrinter();
    ASSERT_TRUE(printer);
    const QString named = m_temp.filePath(u"named by the user.pdf"_s);
    QString offered;
    QPrintDialog dialog(printer.get());
    // Set up before exec, which does not return until the dialog closes. The file the dialog
    // proposed comes back through the pointer.
    zvtest::AnswerPrintDialog(named, &offered);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // This test creates no documents folder, so the proposal lies in the home folder.
    EXPECT_EQ(offered, m_home.filePath(u"print-0001.pdf"_s));
    EXPECT_EQ(printer->outputFileName(), named);
    QPainter painter(printer.get());
    painter.drawText(100, 100, u"job"_s);
    painter.end();
    EXPECT_TRUE(QFileInfo::exists(named));
    // The proposed name was only an offer: no file may be left under it once the user has named
    // another.
    EXPECT_FALSE(QFileInfo::exists(offered));
}
} // namespace
