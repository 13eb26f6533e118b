#include "mfcx/widgets/PrintPreview.h"

#include "mfcx/widgets/DoubleBuffer.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace mfcx;
using namespace Qt::StringLiterals;

namespace
{
const QColor kFill(20, 150, 60);

// Fills its area with one colour and frames it, so that every page of the printout has the colour on it.
class AreaView : public QWidget, public CDoubleBuffer_View
{
public:
    int m_draws = 0;

protected:
    void OnDraw(QPainter& painter) override
    {
        ++m_draws;
        painter.fillRect(QRect(0, 0, 1300, 1100), kFill);
        painter.setPen(QPen(Qt::black, 4));
        painter.drawRect(QRect(0, 0, 1300, 1100));
    }
};

// A5 at 150 dpi, full page: at 0.2 mm per unit and 5 mm margins a page holds 690 x 1000 units, so the
// 1300 x 1100 area takes 2 x 2 pages.
void SetUpA5(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(150);
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setFullPage(true);
    printer.setOutputFileName(file);
}

void PrepareArea(AreaView& view, double scale = 0.0002)
{
    SPrintInfo info;
    // Stored without a printer: the preview lays the area out on its own.
    view.PreparePrinting(info, {scale, pvc::CDistance::Metres}, QRect(0, 0, 1300, 1100), 500, 500, 500, 500,
                         true, {}, nullptr);
}

qsizetype PdfPages(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = in.readAll();
    return bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page ");
}

class PrintPreview : public zvtest::WidgetTest
{
protected:
    void SetUp() override { CDoubleBuffer_Base::ResetCachedSettings(); }
    void TearDown() override
    {
        CDoubleBuffer_Base::ResetCachedSettings();
        zvtest::WidgetTest::TearDown();
    }
    zvtest::CScopedProfile m_profile;
    QTemporaryDir m_temp;
};
} // namespace

TEST_F(PrintPreview, ShowsTheGridOfPagesAndNavigatesThem)
{
    AreaView view;
    PrepareArea(view);
    QPrinter printer(QPrinter::HighResolution);
    SetUpA5(printer, m_temp.filePath(u"preview.pdf"_s));
    CPrintPreviewWnd preview(view, &view, &printer);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // QTRY_COMPARE would only return from the test on failure: GoogleTest must see it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.GetPageCount() == 4; }, 5000)) << preview.GetPageCount();
    EXPECT_GT(view.m_draws, 0);
    EXPECT_FALSE(QFile::exists(printer.outputFileName())) << "a preview prints nothing";

    struct Step
    {
        CPrintPreviewWnd::EAction action;
        int page;
    };
    const Step steps[] = {{CPrintPreviewWnd::Next, 2},  {CPrintPreviewWnd::Last, 4},
                          {CPrintPreviewWnd::Next, 4},  {CPrintPreviewWnd::Previous, 3},
                          {CPrintPreviewWnd::First, 1}, {CPrintPreviewWnd::Previous, 1}};
    EXPECT_EQ(preview.GetStatusText(), u"Page 1 of 4"_s);
    for (const Step& step : steps)
    {
        preview.GetAction(step.action)->trigger();
        EXPECT_EQ(preview.GetCurrentPage(), step.page) << step.action;
        EXPECT_EQ(preview.GetStatusText(), u"Page %1 of 4"_s.arg(step.page)) << step.action;
        EXPECT_EQ(preview.GetAction(CPrintPreviewWnd::Previous)->isEnabled(), step.page > 1) << step.action;
        EXPECT_EQ(preview.GetAction(CPrintPreviewWnd::Next)->isEnabled(), step.page < 4) << step.action;
    }
    // Keys page through the preview as the toolbar does.
    QTest::keyClick(preview.GetPreview(), Qt::Key_PageDown);
    EXPECT_EQ(preview.GetCurrentPage(), 2);

    // Every page of the grid is drawn: all four show the area's colour side by side.
    preview.GetAction(CPrintPreviewWnd::AllPages)->trigger();
    QApplication::processEvents();
    const QImage shot = preview.GetPreview()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int filled = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            filled += QColor(shot.pixel(x, y)) == kFill;
    EXPECT_GT(filled, shot.width() * shot.height() / 20);
}

TEST_F(PrintPreview, PrintsThePagesForPaperFromThePreview)
{
    struct Case
    {
        const char* name;
        int doubleBuffer;
        int from, to; // page range; 0 for all
        qsizetype pages;
    };
    const Case cases[] = {
        {"all pages", 1, 0, 0, 4},
        {"a range", 1, 2, 3, 2},
        {"a range past the end", 1, 3, 9, 2},
        {"without the shared bitmap", 0, 0, 0, 4},
    };
    for (const Case& c : cases)
    {
        pmx::CProfilePrivateDebug().SetInt(u"Enable Double Buffer"_s, c.doubleBuffer);
        CDoubleBuffer_Base::ResetCachedSettings();
        AreaView view;
        PrepareArea(view);
        QPrinter previewPrinter(QPrinter::HighResolution);
        SetUpA5(previewPrinter, QString());
        CPrintPreviewWnd preview(view, &view, &previewPrinter);

        QPrinter paper(QPrinter::HighResolution);
        const QString file = m_temp.filePath(u"%1.pdf"_s.arg(QString::fromUtf8(c.name)));
        SetUpA5(paper, file);
        if (c.from > 0)
        {
            paper.setPrintRange(QPrinter::PageRange);
            paper.setFromTo(c.from, c.to);
        }
        EXPECT_TRUE(preview.PrintTo(paper)) << c.name << ": " << view.GetPrintError().toStdString();
        EXPECT_EQ(PdfPages(file), c.pages) << c.name;
    }

    // A range beyond the printout prints nothing and says so.
    AreaView view;
    PrepareArea(view);
    QPrinter previewPrinter(QPrinter::HighResolution);
    SetUpA5(previewPrinter, QString());
    CPrintPreviewWnd preview(view, &view, &previewPrinter);
    QPrinter paper(QPrinter::HighResolution);
    SetUpA5(paper, m_temp.filePath(u"beyond.pdf"_s));
    paper.setPrintRange(QPrinter::PageRange);
    paper.setFromTo(5, 6);
    EXPECT_FALSE(preview.PrintTo(paper));
    EXPECT_EQ(preview.GetStatusText(), u"The printout has pages 1 to 4 only."_s);
    EXPECT_FALSE(QFile::exists(paper.outputFileName()));
}

// A page of A5 holds 690 x 1000 units upright and 1000 x 690 turned. A drawing (a picture with its
// caption) that only the turned page holds whole is not split over two pages.
TEST_F(PrintPreview, ADrawingThatOneTurnedPageHoldsIsNotSplit)
{
    struct SCase
    {
        const char* why;
        QSize area;
        QPageLayout::Orientation lies;
        int pages;
        QPageLayout::Orientation shown;
    };
    const SCase cases[] = {
        {"wide: turned", {900, 600}, QPageLayout::Portrait, 1, QPageLayout::Landscape},
        {"tall on turned paper: turned back", {600, 900}, QPageLayout::Landscape, 1, QPageLayout::Portrait},
        {"fits as it lies", {600, 900}, QPageLayout::Portrait, 1, QPageLayout::Portrait},
        {"too large either way", {1300, 1100}, QPageLayout::Portrait, 4, QPageLayout::Portrait},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.why);
        AreaView view;
        SPrintInfo info;
        view.PreparePrinting(info, {0.0002, pvc::CDistance::Metres}, QRect(QPoint(0, 0), c.area), 500, 500,
                             500, 500, true, {}, nullptr);
        QPrinter printer(QPrinter::HighResolution);
        SetUpA5(printer, QString());
        printer.setPageOrientation(c.lies);
        CPrintPreviewWnd preview(view, &view, &printer);
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.GetPageCount() == c.pages; }, 5000))
            << preview.GetPageCount();
        EXPECT_EQ(printer.pageLayout().orientation(), c.shown);
    }
}

TEST_F(PrintPreview, AnUnprintableSettingShowsWhyInsteadOfPages)
{
    AreaView view;
    PrepareArea(view, 0); // no scale, as from a damaged settings store
    QPrinter printer(QPrinter::HighResolution);
    SetUpA5(printer, QString());
    CPrintPreviewWnd preview(view, &view, &printer);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return preview.GetStatusText() == u"The print scale must be greater than zero."_s; }, 5000))
        << preview.GetStatusText().toStdString();
    EXPECT_EQ(view.m_draws, 0);
    EXPECT_EQ(preview.GetPageCount(), 0);

    QPrinter paper(QPrinter::HighResolution);
    SetUpA5(paper, m_temp.filePath(u"refused.pdf"_s));
    EXPECT_FALSE(preview.PrintTo(paper));
    EXPECT_FALSE(QFile::exists(paper.outputFileName()));
}

// The preview's Print onto a full disk says why in a message box, leaves no file and keeps the preview
// open for another try.
TEST_F(PrintPreview, APrintOntoAFullDiskSaysWhyAndLeavesNoFile)
{
    zvtest::CScriptedInteraction interaction;
    AreaView view;
    PrepareArea(view);
    QPrinter printer(QPrinter::HighResolution);
    const QString file = m_temp.filePath(u"paper.pdf"_s);
    SetUpA5(printer, file);
    CPrintPreviewWnd preview(view, &view, &printer);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    zvtest::CScopedFullPdfDisk full;
    zvtest::AnswerPrintDialog(file);
    preview.GetAction(CPrintPreviewWnd::Print)->trigger();
    const QString why = u"The printout could not be written to \"%1\": No space left on device."_s.arg(file);
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_EQ(interaction.boxes[0].text, why);
    EXPECT_EQ(interaction.boxes[0].type, MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_TRUE(QDir(m_temp.path()).isEmpty()) << QDir(m_temp.path()).entryList().join(u' ').toStdString();
}

namespace
{
// Pages that are no drawing of a view: one band of colour per page, as many pages as asked.
class CBandPages : public CPrintPageSource
{
public:
    explicit CBandPages(int pages) : m_pages(pages) {}
    int CountPages(QPrinter&) override { return m_pages; }
    bool PrintPages(QPrinter& printer, bool preview) override
    {
        previews += preview ? 1 : 0;
        QPainter painter(&printer);
        for (int page = 1; page <= m_pages; ++page)
        {
            if (page > 1)
                printer.newPage();
            painter.fillRect(QRect(0, 50 * page, 200, 40), kFill);
        }
        return true;
    }
    QString GetPrintError() const override { return {}; }
    int previews = 0;

private:
    int m_pages;
};

TEST_F(PrintPreview, AnyPageSourceIsPreviewedAndPrintedPageByPage)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    SetUpA5(printer, dir.filePath(u"bands.pdf"_s));
    CBandPages pages(3);
    CPrintPreviewWnd preview(pages, &printer);
    preview.show();
    preview.GetPreview()->updatePreview();
    EXPECT_EQ(preview.GetPageCount(), 3);
    EXPECT_GE(pages.previews, 1);
    // A source that is no drawing keeps the paper as it lies.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    QPrinter paper(QPrinter::HighResolution);
    SetUpA5(paper, dir.filePath(u"paper.pdf"_s));
    EXPECT_TRUE(preview.PrintTo(paper));
    EXPECT_EQ(PdfPages(dir.filePath(u"paper.pdf"_s)), 3);
}
} // namespace
