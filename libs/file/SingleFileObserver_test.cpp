#include "file/SingleFileObserver.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
using file::CSingleFileObserver;
using namespace std::chrono_literals;

class CManualDriver : public winx::ITickerTimerDriver
{
public:
    winx::TickerTimerId SetTimer(int) override { return id = 7; }
    void KillTimer(winx::TickerTimerId) override { id = 0; }
    winx::TickerTimerId id = 0;
};

std::int64_t g_now = 0;
std::int64_t FakeClock()
{
    return g_now;
}

// The watcher runs on its own thread at a short poll; the ticks are sent by hand.
class ObserverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(u"properties.xml"_qs);
        previousDriver = winx::SetTickerTimerDriver(&driver);
        previousClock = winx::SetTickerClock(FakeClock);
        winx::CTicker_Base::SetExceptionHandler([this](const env::CExceptionBase& e, winx::CTicker_Base&)
                                                { problems.push_back(e.GetDetails()); });
    }
    void TearDown() override
    {
        winx::CTicker_Base::SetExceptionHandler([](const env::CExceptionBase&, winx::CTicker_Base&) {});
        winx::SetTickerClock(previousClock);
        winx::SetTickerTimerDriver(previousDriver);
    }

    std::unique_ptr<CSingleFileObserver> Observe(bool reportInitialState)
    {
        return std::make_unique<CSingleFileObserver>(
            path, [this](CSingleFileObserver::Change c) { changes.push_back(c); }, reportInitialState, 10ms);
    }

    // Sends 200 ms ticks until count changes have arrived. The watcher is a thread of its own, so on a
    // loaded machine it may be late by far more than its poll interval: wait up to ten seconds.
    bool TickUntil(std::size_t count)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (changes.size() < count && std::chrono::steady_clock::now() < end)
        {
            g_now += 201;
            winx::TickerTimerProc(driver.id);
            std::this_thread::sleep_for(2ms);
        }
        return changes.size() == count;
    }
    // Ticks for a while and says whether anything arrived.
    bool QuietFor(std::chrono::milliseconds time)
    {
        const std::size_t before = changes.size();
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
        {
            g_now += 201;
            winx::TickerTimerProc(driver.id);
            std::this_thread::sleep_for(2ms);
        }
        return changes.size() == before;
    }

    void Touch(std::int64_t seconds)
    {
        if (!QFile::exists(path))
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }

    QTemporaryDir dir;
    QString path;
    CManualDriver driver;
    winx::ITickerTimerDriver* previousDriver = nullptr;
    winx::TickerClock previousClock = nullptr;
    std::vector<CSingleFileObserver::Change> changes;
    std::vector<QString> problems;
};

TEST_F(ObserverTest, ReportsTheInitialStateOnlyWhenAsked)
{
    Touch(1'000'000);
    {
        const auto observer = Observe(true);
        ASSERT_TRUE(TickUntil(1));
        EXPECT_EQ(changes[0], CSingleFileObserver::eFileChanged);
        EXPECT_TRUE(QuietFor(50ms));
    }
    changes.clear();
    const auto observer = Observe(false);
    EXPECT_TRUE(QuietFor(50ms));
    Touch(2'000'000);
    ASSERT_TRUE(TickUntil(1));
    EXPECT_EQ(changes[0], CSingleFileObserver::eFileChanged);
}

TEST_F(ObserverTest, DeletionAndReappearanceAreChanges)
{
    // Missing at the start and not reported then; its appearance is a change all the same.
    const auto observer = Observe(false);
    EXPECT_TRUE(QuietFor(30ms));
    Touch(1'000'000);
    ASSERT_TRUE(TickUntil(1));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(TickUntil(2));
    EXPECT_EQ(changes[1], CSingleFileObserver::eFileMissing);
    Touch(3'000'000);
    ASSERT_TRUE(TickUntil(3));
    EXPECT_EQ(changes[2], CSingleFileObserver::eFileChanged);
}

TEST_F(ObserverTest, OneChangeIsPendingAtATime)
{
    Touch(1'000'000);
    const auto observer = Observe(false);
    EXPECT_TRUE(QuietFor(30ms));
    // Two changes while nothing ticks: the first is pending, the second waits for it to be taken.
    // The pauses give the watcher time to see each change even when the machine is busy.
    Touch(2'000'000);
    std::this_thread::sleep_for(400ms);
    Touch(3'000'000);
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(TickUntil(2));
    EXPECT_TRUE(QuietFor(50ms));
}

TEST_F(ObserverTest, AnEmptyCallbackFailsInTheTickAndDestructionStopsEverything)
{
    Touch(1'000'000);
    {
        CSingleFileObserver observer(path, nullptr, true, 10ms);
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (problems.empty() && std::chrono::steady_clock::now() < end)
        {
            g_now += 201;
            winx::TickerTimerProc(driver.id);
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_TRUE(problems[0].contains(u"bad_function_call"_qs));
    }
    EXPECT_EQ(driver.id, 0u); // the ticker stopped with the observer
}
} // namespace
