/*
 * Checks when a context scope leaves a record, in which order and on which thread. Inner and Outer
 * form a two-level call chain that fails at the bottom, and the tests then read the thread's list;
 * the fixture empties that list before and after each test because it outlives them. The last
 * tests cover formatting, text lookup and the exception counter.
 */
#include "env/ContextScope.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace
{
struct ContextScopeTest : ::testing::Test
{
    void SetUp() override { env::GetThreadContexts().TakeAll(); }
    void TearDown() override { env::GetThreadContexts().TakeAll(); }
};

void Inner()
{
    env::CContextScope scope(u"inner", u"detail", "inner.cpp", 10);
    throw std::runtime_error("boom");
}

void Outer(const QString& what)
{
    env::CContextScope scope(what, u"(x)"_qs, "outer.cpp", 20);
    Inner();
}

TEST_F(ContextScopeTest, LeftNormallyRecordsNothing)
{
    {
        env::CContextScope scope(u"quiet", nullptr, "a.cpp", 1);
    }
    EXPECT_TRUE(env::GetThreadContexts().empty());
}

TEST_F(ContextScopeTest, UnwindingRecordsInnerFirst)
{
    EXPECT_THROW(Outer(u"outer"_qs), std::runtime_error);
    const env::CContextList list = env::GetThreadContexts().TakeAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(env::FormatContextLine(list.front()), u"inner.cpp(10): inner - detail"_qs);
    EXPECT_EQ(env::FormatContextLine(list.back()), u"outer.cpp(20): outer - (x)"_qs);
    EXPECT_TRUE(env::GetThreadContexts().TakeAll().empty());
}

struct SScopeInDestructor
{
    ~SScopeInDestructor()
    {
        // Made and left during one unwinding: must not record.
        env::CContextScope scope(u"cleanup", nullptr, "d.cpp", 5);
    }
};

// The scope is built with one exception in flight and left with the same one: 1 is not above 1, so
// nothing is added.
TEST_F(ContextScopeTest, ScopeMadeDuringUnwindingRecordsNothing)
{
    try
    {
        SScopeInDestructor guard;
        throw std::runtime_error("x");
    }
    catch (const std::exception&)
    {
    }
    EXPECT_TRUE(env::GetThreadContexts().empty());
}

// Entering the handler brings the count back to 0, so the scope starts at 0 and sees 1 when the
// second throw unwinds it.
TEST_F(ContextScopeTest, ScopeInsideAHandlerStillRecordsItsOwnUnwinding)
{
    try
    {
        throw std::runtime_error("first");
    }
    catch (const std::exception&)
    {
        // A new failure inside a handler is a new unwinding for this scope.
        EXPECT_THROW(
            {
                env::CContextScope scope(u"retry", nullptr, "h.cpp", 7);
                throw std::logic_error("second");
            },
            std::logic_error);
    }
    ASSERT_EQ(env::GetThreadContexts().size(), 1u);
}

TEST_F(ContextScopeTest, ListsOfThreadsNeverMix)
{
    // The record lands in the other thread's list, which ends with that thread.
    std::thread other([] { EXPECT_THROW(Inner(), std::runtime_error); });
    other.join();
    EXPECT_TRUE(env::GetThreadContexts().empty());
}

TEST_F(ContextScopeTest, LocallyHandledFailuresKeepOnlyTheNewestRecords)
{
    // Each call leaves two records, so 2000 are added and the last 100 remain, from calls 950 to
    // 999.
    for (int i = 0; i < 1000; ++i)
        EXPECT_THROW(Outer(QString::number(i)), std::runtime_error);
    const env::CContextList list = env::GetThreadContexts().TakeAll();
    ASSERT_EQ(list.size(), env::CContextList::kMaxRecords);
    EXPECT_EQ(list.back().what, u"999"_qs);
}

TEST(FormatContextLine, EmptyPartsLeaveTheirSeparatorsOut)
{
    EXPECT_EQ(env::FormatContextLine({u"what"_qs, QString(), u"f.cpp"_qs, 3}), u"f.cpp(3): what"_qs);
    // An empty what keeps its place, hence the two spaces after the colon.
    EXPECT_EQ(env::FormatContextLine({QString(), u"detail"_qs, u"f.cpp"_qs, 3}), u"f.cpp(3):  - detail"_qs);
}

TEST(TranslateText, ReturnsTheSameText)
{
    const char16_t* text = u"Sunrise";
    // Compares the pointers, not the characters.
    EXPECT_EQ(env::TranslateText(text, __FILE__, __LINE__), text);
}
} // namespace

namespace
{
TEST(CountUncaughtExceptions, AgreesWithTheStandardLibrary)
{
    EXPECT_EQ(env::CountUncaughtExceptions(), std::uncaught_exceptions());
    // A real count cannot be -1, so a destructor that did not run would show.
    int seen = -1;
    int standard = -1;
    try
    {
        // Counts from inside a destructor during unwinding, and writes through pointers because
        // the object is gone when the results are checked.
        struct SBoth
        {
            int* seen;
            int* standard;
            ~SBoth()
            {
                *seen = env::CountUncaughtExceptions();
                *standard = std::uncaught_exceptions();
            }
        } both{&seen, &standard};
        throw std::runtime_error("x");
    }
    catch (const std::exception&)
    {
        EXPECT_EQ(env::CountUncaughtExceptions(), 0);
    }
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(seen, standard);
    std::thread other([] { EXPECT_EQ(env::CountUncaughtExceptions(), 0); });
    other.join();
}
} // namespace
