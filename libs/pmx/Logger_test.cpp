/*
 * Checks how a logger shares texts out among its destinations and how a buffer replays them into
 * another logger. CRecorder stands in as a destination and keeps what is written, while
 * CTestLogger keeps what reaches OnLog, so the two can be compared. The destinations are local
 * objects that the logger merely points to, and they have to exist for as long as texts are logged
 * to them.
 */
#include "pmx/LogBuffer.h"
#include "pmx/Logger.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct CRecorder : pmx::CLogger::CDestination
{
    std::vector<QString> texts;
    void Write(const QString& text) override { texts.push_back(text); }
};

struct CTestLogger : pmx::CLogger
{
    std::vector<std::pair<LevelSet, QString>> seen;
    void OnLog(LevelSet levels, const QString& text) override { seen.emplace_back(levels, text); }
};

TEST(Logger, EachDestinationReceivesATextOnceAndOnLogSeesEveryText)
{
    CRecorder pane;
    CRecorder problems;
    CTestLogger logger;
    logger.AddDestination(0, &pane);
    logger.AddDestination(2, &pane);
    logger.AddDestination(1, &problems);

    logger.LogToLevels(pmx::CLogger::LevelBit(0) | pmx::CLogger::LevelBit(2), u"both"_qs);
    logger.Log(1, u"problem"_qs);
    logger.Log(2, u"detail"_qs);
    EXPECT_EQ(pane.texts, (std::vector<QString>{u"both"_qs, u"detail"_qs}));
    EXPECT_EQ(problems.texts, (std::vector<QString>{u"problem"_qs}));

    // A level without a destination swallows its texts; a new destination replaces the old one.
    logger.RemoveDestination(2);
    logger.Log(2, u"lost"_qs);
    CRecorder other;
    logger.AddDestination(1, &other);
    logger.Log(1, u"second"_qs);
    // LevelBit(40) is 0, so no destination is tried, yet OnLog still runs with an empty set.
    logger.Log(40, u"no such level"_qs);
    EXPECT_EQ(pane.texts.size(), 2u);
    EXPECT_EQ(problems.texts.size(), 1u);
    EXPECT_EQ(other.texts, (std::vector<QString>{u"second"_qs}));

    ASSERT_EQ(logger.seen.size(), 6u);
    // Levels 0 and 2 give 1 | 4 = 5: OnLog gets the whole set in one call, though pane stands at
    // both levels.
    EXPECT_EQ(logger.seen[0].first, 5u);
    EXPECT_EQ(logger.seen[3].second, u"lost"_qs);
    EXPECT_EQ(logger.seen[5].first, 0u);
}

TEST(LogBuffer, ReplaysEachTextToItsLevelsInOrder)
{
    pmx::CLogBuffer buffer;
    // The buffer has no destinations, so these texts reach nothing but its OnLog, which stores
    // them with the sets 4, 3 and 1 << 1 = 2.
    buffer.Log(2, u"two"_qs);
    buffer.LogToLevels(pmx::CLogger::LevelBit(0) | pmx::CLogger::LevelBit(1), u"both"_qs);
    buffer.Log(1, u"one"_qs);
    pmx::CLogger log;
    CRecorder progress;
    CRecorder problems;
    CRecorder technical;
    log.AddDestination(0, &progress);
    log.AddDestination(1, &problems);
    log.AddDestination(2, &technical);
    buffer.ReplayTo(log);
    EXPECT_EQ(progress.texts, (std::vector<QString>{u"both"_qs}));
    EXPECT_EQ(problems.texts, (std::vector<QString>{u"both"_qs, u"one"_qs}));
    EXPECT_EQ(technical.texts, (std::vector<QString>{u"two"_qs}));
    EXPECT_TRUE(buffer.IsEmpty());
    // The first replay emptied the buffer, so a second one must add nothing.
    buffer.ReplayTo(log);
    EXPECT_EQ(technical.texts.size(), 1u);
}
} // namespace
