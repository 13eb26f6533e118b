/*
 * Stores a path with "/" as separator and splits it on demand by searching for the last "/" and
 * the last ".". Nothing is cached: the getters work out their positions anew through NameStart and
 * ExtensionStart, so directory, title and extension joined give back the path. Existence and size
 * ask the file system at each call. MakeUniqueFileName claims a name by creating the file, with
 * numbers from a counter shared by the process's threads.
 */
#include "file/FileName.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

using namespace Qt::StringLiterals;

namespace file
{
namespace
{
QString Normalised(const QString& path)
{
    QString text = path;
    text.replace(u'\\', u'/');
    return text;
}

// Milliseconds since the system started, as a tick count.
std::uint32_t TickCount()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

// Pads to six digits but never cuts: 0x2a becomes 00002a, and a thread id above 0xffffff takes
// more than six digits.
QString Hex6(std::uint32_t value)
{
    return QString::number(value, 16).rightJustified(6, u'0');
}
} // namespace

CFileName::CFileName(const QString& path) : m_path(Normalised(path)) {}

CFileName::CFileName(const char16_t* text) : m_path(Normalised(text ? QString::fromUtf16(text) : QString()))
{
}

CFileName::CFileName(const CFolderName& folder, const QString& name)
    : m_path(Normalised(folder.AsString() + name))
{
}

qsizetype CFileName::NameStart() const
{
    // Without a "/" the search gives -1, so the name starts at 0.
    return m_path.lastIndexOf(u'/') + 1;
}

qsizetype CFileName::ExtensionStart() const
{
    const qsizetype dot = m_path.lastIndexOf(u'.');
    // A dot before the name belongs to a folder: in /a.d/name the dot is at 2 and the name starts
    // at 5, so there is no extension. With no dot at all, -1 is below the start too.
    return dot >= NameStart() ? dot : m_path.size();
}

QString CFileName::GetDrive() const
{
    return QString();
}

QString CFileName::GetDirectory() const
{
    return m_path.left(NameStart());
}

QString CFileName::GetTitle() const
{
    const qsizetype start = NameStart();
    return m_path.mid(start, ExtensionStart() - start);
}

QString CFileName::GetExtension() const
{
    return m_path.mid(ExtensionStart());
}

QString CFileName::GetName() const
{
    return m_path.mid(NameStart());
}

CFolderName CFileName::FolderName() const
{
    return CFolderName(GetDrive() + GetDirectory());
}

bool CFileName::Exists() const
{
    struct stat info = {};
    return !m_path.isEmpty() && ::stat(QFile::encodeName(m_path).constData(), &info) == 0 &&
           !S_ISDIR(info.st_mode);
}

std::uint64_t CFileName::GetSize() const
{
    struct stat info = {};
    if (m_path.isEmpty() || ::stat(QFile::encodeName(m_path).constData(), &info) != 0 ||
        S_ISDIR(info.st_mode))
        return ~std::uint64_t{0};
    return static_cast<std::uint64_t>(info.st_size);
}

QString MakeUniqueFileName(QString extension, const CFolderName& folder, const QString& prefix)
{
    static std::atomic<std::uint32_t> counter{TickCount() & 0xFFFFFFu};
    qsizetype dots = 0;
    while (dots < extension.size() && extension[dots] == u'.')
        ++dots;
    extension.remove(0, dots);
    const QString head = prefix + u'_' + Hex6(static_cast<std::uint32_t>(gettid()));
    // Testing for a name and then creating the file would let another process take the name in between
    // (or plant a link there): the file is created exclusively instead, and the name it got is the result.
    for (int attempt = 0; attempt <= 1000000; ++attempt)
    {
        // Reduced to 24 bits to fit six digits, so ffffff is followed by 000000. 2^32 is a
        // multiple of 2^24, so the counter's own wrap leaves no jump in the sequence.
        const std::uint32_t value = (counter.fetch_add(1) + 1) % 16777216u;
        const QString path = folder.AsString() + head + Hex6(value) + u'.' + extension;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number; a missing folder or a refused right would
        // fail again.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}
} // namespace file
