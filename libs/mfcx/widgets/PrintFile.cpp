#include "mfcx/widgets/PrintFile.h"

#include "env/ContextScope.h"
#include "win/AtomicFile.h"

#include <QByteArray>
#include <QFile>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPrinter>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
// Reads up to size bytes at offset; fewer at the end of the file, -1 on a failure (errno set).
qint64 ReadAt(int fd, char* data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size)
    {
        const ssize_t n = ::pread(fd, data + done, std::size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// Whether the bytes end as a whole PDF file does: "startxref", the offset of the cross-reference table
// and "%%EOF". The printer counts its offsets from what it meant to write, so a write it lost on the way
// moves the table away from its offset, and a lost tail has no "%%EOF".
bool IsWholePdf(int fd, qint64 size)
{
    constexpr qint64 kTail = 64;
    QByteArray tail(int(std::min(size, kTail)), '\0');
    if (ReadAt(fd, tail.data(), tail.size(), size - tail.size()) != tail.size())
        return false;
    const qsizetype start = tail.lastIndexOf("startxref");
    if (start < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool number = false;
    const qint64 table = tail.mid(start + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&number);
    if (!number || table < 0 || table + 4 > size)
        return false;
    char keyword[4] = {};
    return ReadAt(fd, keyword, 4, table) == 4 && std::memcmp(keyword, "xref", 4) == 0;
}
} // namespace

CPrintFile::CPrintFile(QPrinter& printer) : m_printer(printer) {}

CPrintFile::~CPrintFile()
{
    Release();
}

void CPrintFile::Release()
{
    if (m_memory < 0)
        return;
    m_printer.printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, m_file);
    ::close(m_memory);
    m_memory = -1;
}

bool CPrintFile::Fail(const QString& reason)
{
    m_reason = reason;
    Release();
    m_target.reset();
    return false;
}

QString CPrintFile::GetError() const
{
    return QString::fromUtf16(
               env::TranslateText(u"The printout could not be written to \"%1\": %2.", __FILE__, __LINE__))
        .arg(m_file, m_reason);
}

bool CPrintFile::Begin()
{
    if (m_printer.outputFormat() != QPrinter::PdfFormat || m_printer.outputFileName().isEmpty())
        return true;
    // The preview draws its pages through an engine of its own, into no file.
    const QPaintEngine* engine = m_printer.paintEngine();
    if (engine == nullptr || engine->type() != QPaintEngine::Pdf || m_printer.printEngine() == nullptr)
        return true;
    const QString file = m_printer.outputFileName();
    // A device or a pipe takes the bytes as they come, as it always did.
    struct stat existing
    {
    };
    if (::stat(QFile::encodeName(file).constData(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISDIR(existing.st_mode))
        return true;
    m_file = file;
    m_target = std::make_unique<win::CAtomicFile>(m_file);
    if (!m_target->Open())
        return Fail(m_target->ErrorText());
    m_memory = ::memfd_create("zelvane-print", MFD_CLOEXEC);
    if (m_memory < 0)
        return Fail(qt_error_string(errno));
    // The printer opens its file by name; this name is the memory file.
    m_printer.printEngine()->setProperty(QPrintEngine::PPK_OutputFileName,
                                         u"/proc/self/fd/%1"_s.arg(m_memory));
    return true;
}

bool CPrintFile::Commit()
{
    if (m_memory < 0)
        return m_reason.isEmpty();
    struct stat printed
    {
    };
    if (::fstat(m_memory, &printed) != 0)
        return Fail(qt_error_string(errno));
    if (printed.st_size == 0 || !IsWholePdf(m_memory, printed.st_size))
        return Fail(QString::fromUtf16(
            env::TranslateText(u"The printer did not finish the document", __FILE__, __LINE__)));
    QByteArray chunk(1 << 20, '\0');
    for (qint64 offset = 0; offset < printed.st_size;)
    {
        const qint64 n =
            ReadAt(m_memory, chunk.data(), std::min<qint64>(chunk.size(), printed.st_size - offset), offset);
        if (n <= 0)
            return Fail(qt_error_string(n < 0 ? errno : EIO));
        if (!m_target->Write(chunk.constData(), std::size_t(n)))
            return Fail(m_target->ErrorText());
        offset += n;
    }
    if (!m_target->Commit())
        return Fail(m_target->ErrorText());
    Release();
    m_target.reset();
    return true;
}
} // namespace mfcx
