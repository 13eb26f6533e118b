/*
 * Redirects the application's printing for tests and turns the results into values that can be
 * checked. The scoped classes change process-wide state, the printer settings and the atomic-write
 * fault hook, and undo it in their destructors. AnswerPrintDialog works from a timer while the
 * dialog's own event loop runs. The PDF readers go through Run, which starts an external tool and
 * waits for it. DrawPageAsPrinted paints the expected page, which MatchesPrintedRaster then
 * compares with a stored raster by way of CompareImages.
 */
#include "testing/widgets/PdfPrinting.h"

#include "testing/widgets/GoldenImage.h"
#include "testing/TestData.h"
#include "win/AtomicFile.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QFile>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;

namespace zvtest
{
CScopedPdfPrinter::CScopedPdfPrinter(const QString& file)
{
    mfcx::CPrinterSettings& settings = mfcx::CPrinterSettings::Get();
    // Everything is saved before the first Select call, since the destructor needs the values from
    // before this scope.
    m_output = settings.GetOutput();
    m_printer = settings.GetPrinterName();
    m_pdf = settings.GetPdfFile();
    m_pdfFolder = settings.GetPdfFolder();
    m_orientation = settings.GetOrientation();
    if (file.isEmpty())
        settings.SelectNone();
    else
        settings.SelectPdfFile(file);
    settings.SetOrientation(QPageLayout::Portrait);
}

CScopedPdfPrinter::~CScopedPdfPrinter()
{
    mfcx::CPrinterSettings& settings = mfcx::CPrinterSettings::Get();
    switch (m_output)
    {
    case mfcx::CPrinterSettings::EOutput::None:
        settings.SelectNone();
        break;
    case mfcx::CPrinterSettings::EOutput::Printer:
        // The earlier printer may no longer be selectable; then no output is selected at all.
        if (!settings.SelectPrinter(m_printer))
            settings.SelectNone();
        break;
    case mfcx::CPrinterSettings::EOutput::PdfFile:
        settings.SelectPdfFile(m_pdf);
        break;
    case mfcx::CPrinterSettings::EOutput::PdfFolder:
        settings.SelectPdfFolder(m_pdfFolder);
        break;
    case mfcx::CPrinterSettings::EOutput::PdfPrinter:
        settings.SelectPdfPrinter();
        break;
    }
    settings.SetOrientation(m_orientation);
}

// Member order matters here. m_restore saves the settings first, then the folder is made, HOME
// points to it and the hook variable is changed; only then does the body reset the settings.
// Destruction runs backwards, so the environment is back before m_restore puts the settings back.
CScopedPrinterlessMachine::CScopedPrinterlessMachine()
    : m_homeEnv("HOME", QFile::encodeName(m_home.path()).constData())
{
    mfcx::CPrinterSettings::Get().Reset();
}

bool CScopedPrinterlessMachine::HasSystemPrinter()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

namespace
{
int FullPdfDisk(win::EAtomicWriteStep step, const QString& temporaryPath)
{
    // The test is on the temporary name, so "out.pdf.zvtmp-1" fails at the Written step while
    // "out.txt.zvtmp-1" gets 0, meaning no fault.
    const bool pdf = temporaryPath.contains(u".pdf.zvtmp-"_s, Qt::CaseInsensitive);
    return pdf && step == win::EAtomicWriteStep::Written ? ENOSPC : 0;
}
} // namespace

CScopedFullPdfDisk::CScopedFullPdfDisk()
{
    win::SetAtomicWriteFaultHook(&FullPdfDisk);
}

CScopedFullPdfDisk::~CScopedFullPdfDisk()
{
    win::SetAtomicWriteFaultHook(nullptr);
}

void AnswerPrintDialog(const QString& file, QString* offered)
{
    // The timer has no parent and deletes itself once it has finished. The lambda copies the
    // offered pointer, so its target must live until the dialog is answered.
    auto* poll = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [=]
                     {
                         auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
                         // At 10 ms a tick, the 500th try without a dialog gives up after about
                         // five seconds.
                         if (!dialog && ++*tries < 500)
                             return;
                         poll->deleteLater();
                         if (!dialog)
                             return;
                         QLineEdit* field = nullptr;
                         // The field is recognised by its visible text ending in ".pdf"; if
                         // several match, the last one is used.
                         for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                             if (edit->isVisible() && edit->text().endsWith(u".pdf"_s))
                                 field = edit;
                         if (field && offered)
                             *offered = field->text();
                         if (!field || file.isEmpty())
                         {
                             dialog->reject();
                             return;
                         }
                         field->setText(file);
                         dialog->accept();
                     });
    poll->start(10);
}

namespace
{
// The tool's standard output; empty when it could not run or failed.
QByteArray Run(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    // The wait also fails when the tool could not start or runs longer than 60 seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}
} // namespace

bool HasPoppler()
{
    for (const QString& tool : {u"pdfinfo"_s, u"pdftotext"_s, u"pdftoppm"_s})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

int PdfPageCount(const QString& file)
{
    const QString info = QString::fromUtf8(Run(u"pdfinfo"_s, {file}));
    // A line such as "Pages:          3" loses its six-character label and the padding, leaving 3.
    for (const QString& line : info.split(u'\n'))
        if (line.startsWith(u"Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString PdfText(const QString& file)
{
    return QString::fromUtf8(Run(u"pdftotext"_s, {u"-layout"_s, file, u"-"_s}));
}

QImage PdfPageImage(const QString& file, int page, int dpi)
{
    QTemporaryDir dir;
    const QString stem = dir.filePath(u"page"_s);
    const QString p = QString::number(page);
    // With -singlefile the tool adds no page number to the name, so the result is exactly
    // page.png. It is loaded before dir removes the folder.
    Run(u"pdftoppm"_s,
        {u"-r"_s, QString::number(dpi), u"-f"_s, p, u"-l"_s, p, u"-singlefile"_s, u"-png"_s, file, stem});
    return QImage(stem + u".png"_s);
}

namespace
{
constexpr int PageDpi = 300;

QImage WhitePage(const QRectF& inches)
{
    QImage out(qRound(inches.width() * PageDpi), qRound(inches.height() * PageDpi), QImage::Format_RGB32);
    // The resolution is set as well as the size, because fonts in points scale with it: 300 /
    // 0.0254 rounds to 11811 dots per metre.
    out.setDotsPerMeterX(qRound(PageDpi / 0.0254));
    out.setDotsPerMeterY(qRound(PageDpi / 0.0254));
    out.fill(Qt::white);
    return out;
}
} // namespace

QImage DrawPageAsPrinted(QPrinter& printer, const std::function<void(QPainter&)>& draw)
{
    const QRectF printable = printer.pageRect(QPrinter::Inch);
    QImage area = WhitePage(printable);
    {
        // The inner scope ends the painter before the area is copied onto the page.
        QPainter painter(&area);
        draw(painter);
    }
    QImage page = WhitePage(printer.paperRect(QPrinter::Inch));
    // The margins become pixels: a printable area starting 0.5 inch from the left lands at x =
    // 150.
    QPainter(&page).drawImage(QPointF(printable.left() * PageDpi, printable.top() * PageDpi), area);
    return page;
}

::testing::AssertionResult MatchesPrintedRaster(QPrinter& printer, const QImage& page, const QString& relativePath)
{
    QImage raster;
    if (!raster.load(SourceFile(relativePath)))
        return ::testing::AssertionFailure() << "cannot read " << relativePath.toStdString();
    // Both images are scaled to exactly this size, as CompareImages needs. A 2550x3300 raster
    // gives 850x1100, which is 935000 pixels.
    const QSize size = raster.size() / 3;
    auto shrink = [&](const QImage& in)
    {
        return in.convertToFormat(QImage::Format_RGB32)
            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const QImage printed = shrink(raster);
    const qsizetype pixels = qsizetype(size.width()) * size.height();
    const qsizetype differing = CompareImages(shrink(page), printed, 64).differing;
    // For those 935000 pixels the page fails from 4675 differing pixels on, and the blank page
    // below must differ in more than 9350.
    if (differing >= pixels / 200)
        return ::testing::AssertionFailure() << differing << " of " << pixels << " pixels differ from "
                                             << relativePath.toStdString();
    const qsizetype blank = CompareImages(shrink(WhitePage(printer.paperRect(QPrinter::Inch))), printed, 64).differing;
    if (blank <= pixels / 100)
        return ::testing::AssertionFailure() << "a blank page differs in only " << blank << " of " << pixels
                                             << " pixels from " << relativePath.toStdString();
    return ::testing::AssertionSuccess();
}
} // namespace zvtest
