/*
 * Checks the exception boundary from both sides: ConvertExceptions alone, for what a foreign
 * failure becomes and which place it carries, and RunAtBoundary, for what reaches the reporter and
 * which outcome is returned. The fixture swaps in a reporter that collects problems in a vector,
 * so tests that run the full boundary can inspect them afterwards.
 */
#include "env/Boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace
{
struct BoundaryTest : ::testing::Test
{
    std::vector<env::SProblem> reported;
    env::Reporter previous;

    void SetUp() override
    {
        // Records left on this thread by an earlier test would otherwise turn up in the first
        // problem reported.
        env::GetThreadContexts().TakeAll();
        previous = env::SetReporter([this](const env::SProblem& p) { reported.push_back(p); });
    }
    // The collecting reporter captures this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { env::SetReporter(previous); }
};

// Gives the Win32 exception a fixed description and no details, so the fault path can be tested
// without a real fault.
struct SWin32Fault : env::CExceptionWin32
{
    QString GetDescription() const override { return u"A Windows problem occurred (Int Divide By Zero)"_qs; }
    QString GetDetails() const override { return QString(); }
};

TEST_F(BoundaryTest, ForeignFailuresAreConvertedAndStampedWithTheBoundary)
{
    struct SCase
    {
        std::function<void()> raise;
        QString description;
        QString detailsStart;
    };
    const SCase cases[] = {
        {[] { throw win::CFileException::FromOsError(ERROR_ACCESS_DENIED, u"x.rgn"_qs); },
         u"Unable to access a file correctly"_qs, u"Access to x.rgn was denied."_qs},
        {[] {
             // The tab splits the text: the part before it is expected as the description, the
             // part after it as the start of the details.
             throw win::CArchiveException(win::CArchiveException::genericException, {},
                                          u"Bad cell\tschema 9"_qs);
         },
         u"Bad cell"_qs, u"schema 9"_qs},
        {[] { throw win::CNotSupportedException(); }, u"A problem occurred"_qs,
         u"MFC Request for an unsupported operation"_qs},
        {[] { throw com::CComError(E_POINTER); }, u"A problem with COM occurred"_qs,
         u"COM problem: HRESULT = 0x80004003"_qs},
        {[] { throw std::out_of_range("index"); }, u"index"_qs,
         u"std::exception of type std::out_of_range"_qs},
    };
    for (const auto& c : cases)
    {
        try
        {
            env::ConvertExceptions("boundary.cpp", 42, c.raise);
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const env::CExceptionBase& e)
        {
            EXPECT_EQ(e.GetDescription(), c.description);
            EXPECT_TRUE(e.GetDetails().startsWith(c.detailsStart)) << e.GetDetails().toStdString();
            EXPECT_EQ(e.GetSourceFile(), u"boundary.cpp"_qs);
            EXPECT_EQ(e.GetSourceLine(), 42);
        }
    }
}

TEST_F(BoundaryTest, SystemExceptionsKeepWhereTheyWereRaised)
{
    try
    {
        // The inner place raise.cpp(7) must win over the boundary's boundary.cpp(42).
        env::ConvertExceptions("boundary.cpp", 42,
                               [] { throw env::CExceptionUser(u"D"_qs, u"T"_qs, u"raise.cpp"_qs, 7); });
    }
    catch (const env::CExceptionBase& e)
    {
        EXPECT_EQ(e.GetSourceFile(), u"raise.cpp"_qs);
        EXPECT_EQ(e.GetSourceLine(), 7);
    }
}

TEST_F(BoundaryTest, ConvertPassesResultsThrough)
{
    EXPECT_EQ(env::ConvertExceptions(__FILE__, __LINE__, [] { return 5; }), 5);
}

TEST_F(BoundaryTest, RunReportsWithTheThreadsContextLines)
{
    const auto result =
        env::RunAtBoundary("loop.cpp", 9,
                           []
                           {
                               // Left by unwinding before the conversion begins, so its record is
                               // waiting in the thread's list when MakeProblem takes it.
                               env::CContextScope scope(u"Loading cell", u"file(a.000)", "cell.cpp", 30);
                               throw win::CArchiveException(win::CArchiveException::endOfFile, u"a.000"_qs);
                           });
    EXPECT_EQ(result, env::EBoundaryResult::reported);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].description, u"Unable to access an archive within a file"_qs);
    EXPECT_TRUE(reported[0].text.startsWith(u"loop.cpp(9): Unable to access an archive within a file - "_qs));
    EXPECT_FALSE(reported[0].structured);
    ASSERT_EQ(reported[0].contexts.size(), 1u);
    EXPECT_EQ(env::FormatContextLine(reported[0].contexts.front()),
              u"cell.cpp(30): Loading cell - file(a.000)"_qs);
    EXPECT_TRUE(env::GetThreadContexts().empty());
}

TEST_F(BoundaryTest, RunSeparatesFaultsAndSwallowsTheUnknown)
{
    EXPECT_EQ(env::RunAtBoundary("b.cpp", 1, [] {}), env::EBoundaryResult::completed);
    EXPECT_EQ(env::RunAtBoundary("b.cpp", 1, [] { throw SWin32Fault(); }),
              env::EBoundaryResult::reportedStructured);
    EXPECT_EQ(env::RunAtBoundary("b.cpp", 2, [] { throw 42; }), env::EBoundaryResult::reported);
    // Two problems from three runs: the one that completed reported nothing.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_TRUE(reported[0].structured);
    EXPECT_EQ(
        reported[0].text,
        u"Win32 exception (translated) << no source file >>(0): A Windows problem occurred (Int Divide By Zero)"_qs);
    EXPECT_EQ(reported[1].text, u"b.cpp(2): An unknown problem occurred"_qs);
}

TEST_F(BoundaryTest, AFailingReporterDoesNotEscape)
{
    // Replaces the fixture's reporter; TearDown still puts back the one saved in SetUp. The throw
    // leaves Report inside a handler, and the outer catch of RunAtBoundary absorbs it.
    env::SetReporter([](const env::SProblem&) { throw std::runtime_error("reporter broke"); });
    EXPECT_EQ(env::RunAtBoundary("b.cpp", 1, [] { throw std::runtime_error("x"); }),
              env::EBoundaryResult::reported);
}
} // namespace
