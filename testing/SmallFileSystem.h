#pragma once
// A tmpfs of a few pages mounted on a new temporary folder for a test's lifetime, to show what writers do
// on a full disk. Mounting needs root (CAP_SYS_ADMIN): tests that use it are named "...NeedsMount" and
// skip, saying why, where the mount is refused.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zvtest
{
class CSmallFileSystem
{
public:
    explicit CSmallFileSystem(int kibibytes = 64)
    {
        if (!m_folder.isValid())
        {
            m_reason = "no temporary folder";
            return;
        }
        const std::string options = "size=" + std::to_string(kibibytes) + "k,mode=0777";
        if (::mount("zv-test", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.c_str()) != 0)
        {
            m_reason = std::string("cannot mount a tmpfs (needs root): ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~CSmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    CSmallFileSystem(const CSmallFileSystem&) = delete;
    CSmallFileSystem& operator=(const CSmallFileSystem&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Reason() const { return m_reason; }
    QString Path(const QString& name = QString()) const
    {
        return name.isEmpty() ? m_folder.path() : m_folder.path() + u'/' + name;
    }

    // Writes a filler file until not one byte more fits; whatever needs a new block then fails.
    void Fill() const
    {
        const int fd = ::open(QFile::encodeName(Path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0)
        {
        }
        while (::write(fd, "f", 1) > 0)
        {
        }
        ::close(fd);
    }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    std::string m_reason;
};
} // namespace zvtest

// Skips the test unless the small file system is mounted.
#define ZV_SKIP_UNLESS_MOUNTED(fs)                                                                           \
    do                                                                                                       \
    {                                                                                                        \
        if (!(fs).Mounted())                                                                                 \
            GTEST_SKIP() << (fs).Reason();                                                                   \
    } while (false)
