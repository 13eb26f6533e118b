/*
 * Opens a file, locks it and maps it into memory, reporting failures as Windows error texts. Open
 * does all the work on local variables and hands them to the members only once the mapping stands;
 * the constructor wraps it and turns a failure into an exception. Close brings the object back to
 * its empty state and serves both the destructor and a repeated Open.
 */
#include "file/FileMapping.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "pmx/DescribeObject.h"
#include "win/LastError.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace file
{
namespace
{
QString Bool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString MappingDetail(bool bWritable, std::uint64_t dwLength, bool bCreateNew)
{
    return pmx::FormatNamedValue(u"bWritable", Bool(bWritable)) +
           pmx::FormatNamedValue(u"dwLength", QString::number(dwLength)) +
           pmx::FormatNamedValue(u"bCreateNew", Bool(bCreateNew));
}

// Also leaves the code as the last error, for callers that ask for it instead of reading the text.
QString ErrorText(DWORD code)
{
    win::SetLastError(code);
    return env::GetSystemErrorText(code);
}

QString ErrnoText()
{
    return ErrorText(win::Win32ErrorFromErrno(errno));
}
} // namespace

CFileMapping::CFileMapping(const QString& path, bool bWritable, std::uint64_t dwLength, bool bCreateNew)
{
    // Open makes a scope of its own, but that one has ended normally by the time the exception is
    // thrown here, so this one covers the throw.
    env::CContextScope scope(QStringLiteral("Creating file mapping ") + path,
                             MappingDetail(bWritable, dwLength, bCreateNew), __FILE__, __LINE__);
    QString error;
    if (!Open(error, path, bWritable, dwLength, bCreateNew))
        throw env::CExceptionUser(QStringLiteral("Unable to open file"), error, QStringLiteral(__FILE__),
                                  __LINE__);
}

CFileMapping::~CFileMapping()
{
    Close();
}

void CFileMapping::Close()
{
    // Each part is released only if present and then reset, so closing twice or without an open
    // file does nothing.
    if (m_view)
        munmap(m_view, m_mapped);
    if (m_file >= 0)
        ::close(m_file); // also drops the lock
    m_view = nullptr;
    m_mapped = 0;
    m_file = -1;
    m_size = 0;
    m_fullPath.clear();
}

bool CFileMapping::Open(QString& error, const QString& path, bool bWritable, std::uint64_t dwLength,
                        bool bCreateNew)
{
    env::CContextScope scope(QStringLiteral("Creating file mapping ") + path,
                             MappingDetail(bWritable, dwLength, bCreateNew), __FILE__, __LINE__);
    Close();

    const QByteArray native = QFile::encodeName(path);
    const int flags = bWritable ? (O_RDWR | (bCreateNew ? O_CREAT | O_TRUNC : 0)) : O_RDONLY;
    const int file = ::open(native.constData(), flags | O_CLOEXEC, 0666);
    if (file < 0)
    {
        error = ErrnoText();
        return false;
    }
    // The text is made from errno before fail is entered, so the close in here cannot replace the
    // reason.
    const auto fail = [&](QString text)
    {
        ::close(file);
        error = std::move(text);
        return false;
    };

    struct stat status
    {
    };
    if (fstat(file, &status) != 0)
        return fail(ErrnoText());
    // A folder can be opened for reading without an error, so it has to be turned away here.
    if (!S_ISREG(status.st_mode))
        return fail(ErrorText(ERROR_ACCESS_DENIED));
    // Readers share the file, a writer has it alone (among the processes that ask the same way).
    if (flock(file, (bWritable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? ErrorText(ERROR_SHARING_VIOLATION) : ErrnoText());

    std::uint64_t fileSize = static_cast<std::uint64_t>(status.st_size);
    std::uint64_t length = dwLength;
    if (bWritable)
    {
        if (length > fileSize)
        {
            if (ftruncate(file, static_cast<off_t>(length)) != 0)
                return fail(ErrnoText());
            fileSize = length;
        }
    }
    else if (length > fileSize)
        length = 0;
    // For a 10-byte file opened read-only, a length of 4 maps 4 bytes; a length of 11 was set to 0
    // above and maps all 10.
    const std::uint64_t mapped = length != 0 ? length : fileSize;
    if (mapped == 0)
        return fail(ErrorText(ERROR_HANDLE_EOF)); // an empty file has nothing to map

    void* view = mmap(nullptr, mapped, PROT_READ | (bWritable ? PROT_WRITE : 0), MAP_SHARED, file, 0);
    if (view == MAP_FAILED)
        return fail(ErrnoText());

    // The mapping would outlive the descriptor, but the lock would not, so the file is kept open
    // as long as the view.
    m_file = file;
    m_view = view;
    m_mapped = mapped;
    m_size = length != 0 && length < fileSize ? length : fileSize;
    m_fullPath = QFileInfo(path).absoluteFilePath();
    return true;
}
} // namespace file
