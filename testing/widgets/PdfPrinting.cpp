#include "testing/widgets/PdfPrinting.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace zvtest
{
CScopedPdfPrinter::CScopedPdfPrinter(const QString& file)
{
    mfcx::CPrinterSettings& settings = mfcx::CPrinterSettings::Get();
    m_output = settings.GetOutput();
    m_printer = settings.GetPrinterName();
    m_pdf = settings.GetPdfFile();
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
        if (!settings.SelectPrinter(m_printer))
            settings.SelectNone();
        break;
    case mfcx::CPrinterSettings::EOutput::PdfFile:
        settings.SelectPdfFile(m_pdf);
        break;
    }
    settings.SetOrientation(m_orientation);
}

namespace
{
// The tool's standard output; empty when it could not run or failed.
QByteArray Run(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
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
    Run(u"pdftoppm"_s,
        {u"-r"_s, QString::number(dpi), u"-f"_s, p, u"-l"_s, p, u"-singlefile"_s, u"-png"_s, file, stem});
    return QImage(stem + u".png"_s);
}
} // namespace zvtest
