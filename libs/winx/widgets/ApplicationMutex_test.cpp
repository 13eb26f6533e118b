#include "winx/widgets/ApplicationMutex.h"

#include "testing/widgets/WidgetTest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// Generous: the probes start a GUI application each, on a busy machine perhaps.
constexpr int kProcessMilliseconds = 60000;

// Every test gets a runtime folder of its own and a fresh name, so no run meets another's claims.
class ApplicationMutex : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_runtime.isValid());
        m_previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        m_name = u"zv test "_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_previous);
        zvtest::WidgetTest::TearDown();
    }

    // A probe (testdata/InstanceProbe.cpp) started on the test's name and folder.
    std::unique_ptr<QProcess> Start(const QStringList& files = {}) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QString::fromUtf8(ZV_INSTANCE_PROBE), QStringList{m_name} + files);
        EXPECT_TRUE(process->waitForStarted(kProcessMilliseconds));
        return process;
    }

    // The probe's next line of output, waiting for it.
    static QByteArray NextLine(QProcess& process)
    {
        while (!process.canReadLine() && process.waitForReadyRead(kProcessMilliseconds))
        {
        }
        return process.readLine().trimmed();
    }

    QTemporaryDir m_runtime;
    QByteArray m_previous;
    QString m_name;
};
} // namespace

TEST_F(ApplicationMutex, TheFirstClaimRecordsItsProcessAndEndsWithItsGuard)
{
    auto first = std::make_unique<CApplicationMutex>(m_name);
    EXPECT_FALSE(first->IsRunning(true));
    EXPECT_FALSE(QFile::exists(first->GetLockFilePath())); // testing leaves nothing behind
    QWidget window;
    ASSERT_TRUE(first->Lock(&window, true));
    EXPECT_EQ(QFileInfo(first->GetLockFilePath()).path(), m_runtime.path());

    QFile file(first->GetLockFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray record = file.readAll();
    ASSERT_EQ(record.size(), 12);
    qint64 id = 0;
    for (int i = 7; i >= 0; --i)
        id = id << 8 | static_cast<unsigned char>(record[i]);
    EXPECT_EQ(id, QCoreApplication::applicationPid());
    EXPECT_EQ(record.mid(8), QByteArray(4, '\0'));

    CApplicationMutex second(m_name);
    const auto found = second.FindRunningInstance();
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.processId, QCoreApplication::applicationPid());
    EXPECT_EQ(found.reserved, 0);
    EXPECT_TRUE(second.IsRunning(false));
    EXPECT_FALSE(second.Lock(&window, false));

    first.reset();
    EXPECT_FALSE(second.IsRunning(false));
    EXPECT_TRUE(second.Lock(&window, false));
}

TEST_F(ApplicationMutex, AnyNameStaysInTheRuntimeFolder)
{
    for (const QString& name : {u"../../etc/passwd"_s, u".."_s, QString(300, u'x'), u"a/b\\c"_s})
    {
        SCOPED_TRACE(name.toStdString());
        CApplicationMutex guard(name);
        EXPECT_EQ(QFileInfo(guard.GetLockFilePath()).absolutePath(),
                  QFileInfo(m_runtime.path()).absoluteFilePath());
        QWidget window;
        EXPECT_TRUE(guard.Lock(&window, false));
    }
    EXPECT_EQ(CApplicationMutex().GetName(), QCoreApplication::applicationName() + u" application mutex"_s);
}

TEST_F(ApplicationMutex, ActivatingRestoresAMinimisedWindow)
{
    QWidget window;
    window.showMinimized();
    EXPECT_TRUE(ActivateWindow(&window));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(ActivateWindow(nullptr));
}

// What a later start sends: file lines, then the request. Files count only with the request after them;
// anything else ends the call without an answer.
TEST_F(ApplicationMutex, FilesHandedOverReachTheHandlerOnlyWithTheRequest)
{
    CApplicationMutex guard(m_name);
    QWidget window;
    QStringList received;
    guard.SetFileHandler([&received](const QString& path) { received.append(path); });
    ASSERT_TRUE(guard.Lock(&window, false));

    const struct
    {
        const char* name;
        QByteArray sent;
        QByteArray answer;
        QStringList files;
        bool ends; // the guard answers or hangs up; otherwise it waits for the rest
    } cases[] = {
        {"files and request",
         "open /a%20b/c.zlvFilter\nopen /d/%C3%BC.txt\nactivate\n",
         "1\n",
         {u"/a b/c.zlvFilter"_s, u"/d/\u00fc.txt"_s},
         true},
        {"request alone", "activate\n", "1\n", {}, true},
        {"files without request", "open /a\n", "", {}, false},
        {"unknown line", "open /a\nhello\nactivate\n", "", {}, true},
        {"endless line", QByteArray("open /") + QByteArray(20000, 'x'), "", {}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        received.clear();
        QLocalSocket socket;
        socket.connectToServer(guard.GetSocketPath());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(c.sent);
        QByteArray answer;
        // The guard serves from this thread's event loop: wait for it to answer or hang up.
        EXPECT_EQ(QTest::qWaitFor(
                      [&]
                      {
                          answer += socket.readAll();
                          return socket.state() == QLocalSocket::UnconnectedState || answer.endsWith('\n');
                      },
                      c.ends ? 5000 : 200),
                  c.ends);
        EXPECT_EQ(answer, c.answer);
        QTest::qWait(20); // the files reach the handler on a later turn of the loop than the answer
        EXPECT_EQ(received, c.files);
    }
}

// A handler that shows a message runs its own loop; the later start has its answer before that and may be
// gone, with its connection, long before the user answers.
TEST_F(ApplicationMutex, AFileWhoseHandlerWaitsOutTheLaterStartIsHandledAfterTheAnswer)
{
    CApplicationMutex guard(m_name);
    QWidget window;
    window.showMinimized();
    std::unique_ptr<QProcess> second;
    QStringList received;
    bool gone = false;
    guard.SetFileHandler(
        [&](const QString& path)
        {
            received.append(path);
            gone = second->state() == QProcess::NotRunning || second->waitForFinished(kProcessMilliseconds);
            // As a message box: a loop of its own, on until the later start has gone and its hang-up has
            // reached this side.
            QEventLoop loop;
            QTimer::singleShot(500, &loop, &QEventLoop::quit);
            loop.exec();
        });
    ASSERT_TRUE(guard.Lock(&window, false));

    second = Start({u"/a/b.zlvFilter"_s});
    EXPECT_TRUE(QTest::qWaitFor([&]
                                { return !received.isEmpty() && second->state() == QProcess::NotRunning; },
                                kProcessMilliseconds));
    EXPECT_TRUE(gone);
    EXPECT_EQ(second->exitCode(), 3);
    EXPECT_TRUE(second->readAllStandardOutput().startsWith("running "));
    EXPECT_EQ(received, QStringList{u"/a/b.zlvFilter"_s});
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
}

TEST_F(ApplicationMutex, OfTwoStartsTogetherOneClaimsAndTheOtherBringsItForward)
{
    auto one = Start();
    auto two = Start();
    ASSERT_TRUE(one->waitForFinished(kProcessMilliseconds));
    ASSERT_TRUE(two->waitForFinished(kProcessMilliseconds));
    const QByteArray outOne = one->readAllStandardOutput(), outTwo = two->readAllStandardOutput();
    SCOPED_TRACE(outOne.toStdString() + "|" + outTwo.toStdString());

    QProcess& winner = one->exitCode() == 0 ? *one : *two;
    QProcess& loser = one->exitCode() == 0 ? *two : *one;
    const QByteArray winnerOut = &winner == one.get() ? outOne : outTwo;
    EXPECT_EQ(winner.exitCode(), 0);
    EXPECT_TRUE(winnerOut.startsWith("claimed "));
    EXPECT_TRUE(winnerOut.endsWith("activated\n"));
    EXPECT_TRUE(loser.exitCode() == 3 || loser.exitCode() == 4) << loser.exitCode();
}

TEST_F(ApplicationMutex, AKilledInstanceLeavesNoClaimAndItsSocketGoesToTheNext)
{
    auto first = Start();
    ASSERT_TRUE(NextLine(*first).startsWith("claimed"));
    first->kill(); // no destructor runs: the lock file and the socket file stay
    ASSERT_TRUE(first->waitForFinished(kProcessMilliseconds));
    const CApplicationMutex guard(m_name);
    EXPECT_TRUE(QFile::exists(guard.GetLockFilePath()));
    EXPECT_FALSE(guard.FindRunningInstance().found);

    auto second = Start();
    const QByteArray claim = NextLine(*second);
    ASSERT_TRUE(claim.startsWith("claimed")) << claim.toStdString();
    EXPECT_EQ(guard.FindRunningInstance().processId, claim.mid(8).toLongLong());

    // A third start reaches the second through the socket name the killed one had.
    auto third = Start();
    ASSERT_TRUE(third->waitForFinished(kProcessMilliseconds));
    EXPECT_EQ(third->exitCode(), 3);
    EXPECT_EQ(third->readAllStandardOutput(), "running " + claim.mid(8) + "\n");
    EXPECT_EQ(NextLine(*second), "activated");
    EXPECT_TRUE(second->waitForFinished(kProcessMilliseconds));
}
} // namespace winx
