#include "winx/RuntimeFolder.h"

#include "testing/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{
QStringList g_qtMessages;

int Mode(const QString& path)
{
    struct stat facts
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &facts) == 0 ? int(facts.st_mode & 0777) : -1;
}

// The runtime folder's name as Qt would pick it, under a temporary folder of the test's own.
class RuntimeFolder : public ::testing::Test
{
protected:
    QTemporaryDir m_temporary;
    zvtest::CScopedEnv m_tmpdir{"TMPDIR", QFile::encodeName(m_temporary.path()).constData()};
    zvtest::CScopedEnv m_runtime{"XDG_RUNTIME_DIR", nullptr};
    QString m_expected =
        m_temporary.filePath(u"runtime-"_s + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
};

// Where the session set none, the folder Qt would pick is made private and set, and Qt then says nothing
// when it is used; a set one is left alone.
TEST_F(RuntimeFolder, IsSetWhereMissingSoThatQtDoesNotWarn)
{
    const std::string folder = winx::EnsureRuntimeFolder();
    EXPECT_EQ(QString::fromStdString(folder), m_expected);
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), m_expected);
    EXPECT_EQ(Mode(m_expected), 0700);

    g_qtMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { g_qtMessages << text; });
    const QString used = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qInstallMessageHandler(previous);
    EXPECT_EQ(used, m_expected);
    EXPECT_TRUE(g_qtMessages.isEmpty()) << g_qtMessages.join(u'\n').toStdString();

    EXPECT_EQ(winx::EnsureRuntimeFolder(), folder); // now set: kept
    const zvtest::CScopedEnv session("XDG_RUNTIME_DIR", "/run/user/4321");
    EXPECT_EQ(winx::EnsureRuntimeFolder(), "/run/user/4321");
    EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), u"/run/user/4321"_s);
}

// The name may already be taken: an own folder open to others is closed again; a file or a link there is
// not used, and a new private folder beside it is.
TEST_F(RuntimeFolder, ATakenNameIsNeverUsedAsItIs)
{
    const struct
    {
        const char* what;
        std::function<void(const QString&)> make;
        bool sameFolder;
    } cases[] = {
        {"own folder open to others",
         [](const QString& path)
         {
             ASSERT_TRUE(QDir().mkdir(path));
             ::chmod(QFile::encodeName(path).constData(), 0755);
         },
         true},
        {"a file",
         [](const QString& path)
         {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
        {"a link to an own folder",
         [this](const QString& path)
         {
             ASSERT_TRUE(QDir().mkdir(m_temporary.filePath(u"elsewhere"_s)));
             ::chmod(QFile::encodeName(m_temporary.filePath(u"elsewhere"_s)).constData(), 0700);
             ASSERT_TRUE(QFile::link(m_temporary.filePath(u"elsewhere"_s), path));
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QDir(m_temporary.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_temporary.path()));
        unsetenv("XDG_RUNTIME_DIR");
        c.make(m_expected);
        const QString folder = QString::fromStdString(winx::EnsureRuntimeFolder());
        EXPECT_EQ(folder == m_expected, c.sameFolder) << folder.toStdString();
        EXPECT_TRUE(folder.startsWith(m_expected)) << folder.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        EXPECT_EQ(Mode(folder), 0700);
        EXPECT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR"), folder);
    }
}
} // namespace
