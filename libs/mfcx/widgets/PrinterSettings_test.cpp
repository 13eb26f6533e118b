#include "mfcx/widgets/PrinterSettings.h"

#include "mfcx/widgets/DoubleBuffer.h"
#include "mfcx/widgets/PrintPreview.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QWidget>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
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
    EXPECT_FALSE(settings.SelectPrinter(u"No printer of that name"_s));
    EXPECT_FALSE(settings.HasPrinterSettings());
}

TEST_F(PrinterSettings, TheTestHooksFolderIsTheDefaultPrinterAndTakesEachJobAsANewFile)
{
    zvtest::CScopedPdfPrinter restore{m_temp.filePath(u"unused.pdf"_s)};
    CPrinterSettings& settings = CPrinterSettings::Get();
    {
        zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(m_temp.path()).constData());
        settings.Reset();
    }
    EXPECT_EQ(settings.GetOutput(), CPrinterSettings::EOutput::PdfFolder);
    EXPECT_TRUE(settings.HasPrinterSettings());
    EXPECT_EQ(settings.GetPdfFolder(), m_temp.path());
    QFile(m_temp.filePath(u"print-0001.pdf"_s)).open(QIODevice::WriteOnly); // an earlier job's
    const auto printer = settings.CreatePrinter();
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer->outputFileName(), m_temp.filePath(u"print-0002.pdf"_s));

    // Without the hook the default printer is the system's again.
    settings.Reset();
    EXPECT_NE(settings.GetOutput(), CPrinterSettings::EOutput::PdfFolder);
    EXPECT_TRUE(settings.GetPdfFolder().isEmpty());
}

TEST_F(PrinterSettings, DoubleBufferedPrintingAndItsPreviewTakeTheApplicationsPrinter)
{
    zvtest::CScopedPdfPrinter pdf{m_temp.filePath(u"b.pdf"_s)};
    CEmptyView view;
    // 0.1 mm a unit with 10 mm margins: an A4 page holds 1900 x 2770 units, so 2600 x 1800 takes two
    // pages upright and one turned (2700 x 1830).
    auto pages = [&]
    {
        SPrintInfo info;
        EXPECT_TRUE(view.PreparePrinting(info, {0.0001, pvc::CDistance::Metres}, QRect(0, 0, 2600, 1800),
                                         1000, 1000, 1000, 1000, true, {}));
        return info.maxPage;
    };
    EXPECT_EQ(pages(), 2);
    CPrinterSettings::Get().SetOrientation(QPageLayout::Landscape);
    EXPECT_EQ(pages(), 1);

    CPrintPreviewWnd preview(view, &view);
    EXPECT_EQ(preview.GetPrinter().outputFileName(), m_temp.filePath(u"b.pdf"_s));
    EXPECT_EQ(preview.GetPrinter().pageLayout().orientation(), QPageLayout::Landscape);
}
