#include "mfcx/widgets/PrintFile.h"

#include "testing/SmallFileSystem.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/WidgetTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>
#include <functional>

using namespace Qt::StringLiterals;

namespace
{
void SetUpPdf(QPrinter& printer, const QString& file)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(150);
    printer.setOutputFileName(file);
}

// Pages of text and a filled picture, some kilobytes of PDF.
void PrintPages(QPrinter& printer, int pages)
{
    QPainter painter(&printer);
    for (int page = 1; page <= pages; ++page)
    {
        if (page > 1)
            printer.newPage();
        painter.fillRect(QRect(100, 100, 600, 400), QColor(20, 150, 60));
        for (int line = 0; line < 40; ++line)
            painter.drawText(100, 600 + 30 * line, u"Page %1, line %2 of the printout"_s.arg(page).arg(line));
    }
}

QByteArray Read(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class PrintFile : public zvtest::WidgetTest
{
protected:
    QString File(const QString& name = u"print-0001.pdf"_s) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};

// The job's file is the whole document, put in place at the commit (over an older file of the name),
// and the printer names its file again afterwards.
TEST_F(PrintFile, ACommittedJobIsAWholePdfInItsFile)
{
    for (const bool replacing : {false, true})
    {
        SCOPED_TRACE(replacing);
        QPrinter printer(QPrinter::HighResolution);
        SetUpPdf(printer, File());
        mfcx::CPrintFile file(printer);
        ASSERT_TRUE(file.Begin());
        EXPECT_EQ(file.GetFile(), File());
        PrintPages(printer, 3);
        EXPECT_FALSE(QFileInfo::exists(File()) && !replacing);
        ASSERT_TRUE(file.Commit()) << file.GetError().toStdString();
        EXPECT_EQ(printer.outputFileName(), File());
        const QByteArray pdf = Read(File());
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(16).toStdString();
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        if (zvtest::HasPoppler())
        {
            EXPECT_EQ(zvtest::PdfPageCount(File()), 3);
        }
        EXPECT_EQ(Entries(m_folder.path()), QStringList{u"print-0001.pdf"_s});
    }
}

// A job that is never committed (cancelled, aborted or failed on the way) leaves nothing in the folder.
TEST_F(PrintFile, AJobThatIsNotCommittedLeavesNoFile)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdf(printer, File());
    {
        mfcx::CPrintFile file(printer);
        ASSERT_TRUE(file.Begin());
        PrintPages(printer, 2);
    }
    {
        mfcx::CPrintFile file(printer);
        ASSERT_TRUE(file.Begin());
        QPainter painter(&printer);
        painter.drawText(100, 100, u"Half a job"_s);
        printer.abort();
    }
    EXPECT_EQ(printer.outputFileName(), File());
    EXPECT_TRUE(Entries(m_folder.path()).isEmpty()) << Entries(m_folder.path()).join(u' ').toStdString();
}

// A file that cannot be written whole fails naming the file and the system's reason; an older file of
// the name keeps its bytes and no temporary file is left.
TEST_F(PrintFile, AFileThatCannotBeWrittenWholeNamesTheFileAndTheReason)
{
    struct SCase
    {
        const char* what;
        QString folder;
        std::function<void()> before; // runs before the job begins, and again after it with false
        bool failsAtBegin;
        QString reason;
    };
    const QString readOnly = m_folder.filePath(u"read-only"_s);
    ASSERT_TRUE(QDir().mkpath(readOnly));
    std::unique_ptr<zvtest::CScopedFullPdfDisk> full;
    const SCase cases[] = {
        {"a full disk", m_folder.path(), [&] { full = std::make_unique<zvtest::CScopedFullPdfDisk>(); },
         false, u"No space left on device"_s},
        {"a missing folder", m_folder.filePath(u"missing"_s), nullptr, true, u"No such file or directory"_s},
        {"a read-only folder", readOnly,
         [&] { QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner); }, true,
         u"Permission denied"_s},
    };
    for (const SCase& row : cases)
    {
        SCOPED_TRACE(row.what);
        const QString target = QDir(row.folder).filePath(u"print-0001.pdf"_s);
        if (QFileInfo(row.folder).isDir())
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        if (row.before)
            row.before();
        // Permissions do not stop every user.
        if (row.folder == readOnly && QFileInfo(readOnly).isWritable())
        {
            QFile::setPermissions(readOnly,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            continue;
        }
        QPrinter printer(QPrinter::HighResolution);
        SetUpPdf(printer, target);
        mfcx::CPrintFile file(printer);
        const bool began = file.Begin();
        EXPECT_EQ(began, !row.failsAtBegin);
        if (began)
        {
            PrintPages(printer, 2);
            EXPECT_FALSE(file.Commit());
        }
        EXPECT_EQ(file.GetReason(), row.reason);
        EXPECT_EQ(file.GetError(),
                  u"The printout could not be written to \"%1\": %2."_s.arg(target, row.reason));
        EXPECT_EQ(printer.outputFileName(), target);
        full.reset();
        QFile::setPermissions(readOnly,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (QFileInfo(row.folder).isDir())
        {
            EXPECT_EQ(Read(target), "old");
            EXPECT_EQ(Entries(row.folder), QStringList{u"print-0001.pdf"_s});
            QFile::remove(target);
        }
    }
}

// The printer's own writes are not checked by it: a document it could not write whole is refused.
TEST_F(PrintFile, ADocumentThePrinterCutShortIsRefused)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdf(printer, File());
    mfcx::CPrintFile file(printer);
    ASSERT_TRUE(file.Begin());
    {
        // Past a few kilobytes the printer's writes fail (and the signal a process would get is ignored).
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        PrintPages(printer, 3);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.GetReason(), u"The printer did not finish the document"_s);
    EXPECT_TRUE(Entries(m_folder.path()).isEmpty()) << Entries(m_folder.path()).join(u' ').toStdString();
}

// Output that is not a plain file (a device) takes the printer's bytes directly, as before.
TEST_F(PrintFile, ADeviceIsPrintedToDirectly)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdf(printer, u"/dev/null"_s);
    mfcx::CPrintFile file(printer);
    ASSERT_TRUE(file.Begin());
    EXPECT_TRUE(file.GetFile().isEmpty());
    PrintPages(printer, 1);
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(printer.outputFileName(), u"/dev/null"_s);
}

// A real full disk: the bytes that do not fit fail the commit and nothing of the job stays.
TEST_F(PrintFile, AFullDiskFailsTheJobAndLeavesNoFileNeedsMount)
{
    zvtest::CSmallFileSystem fs;
    ZV_SKIP_UNLESS_MOUNTED(fs);
    fs.Fill();
    QPrinter printer(QPrinter::HighResolution);
    SetUpPdf(printer, fs.Path(u"print-0001.pdf"_s));
    mfcx::CPrintFile file(printer);
    // The temporary file takes no block until it is written.
    ASSERT_TRUE(file.Begin()) << file.GetError().toStdString();
    PrintPages(printer, 3);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.GetReason(), u"No space left on device"_s);
    EXPECT_EQ(Entries(fs.Path()), QStringList{u"filler"_s});
}
} // namespace
