/*
 * Checks that a failure caught on one thread can be carried to another as a record and turned into
 * a problem report there. A helper runs a worker that throws inside a context scope, captures the
 * exception in its catch block and hands the record back after the join. The tests then read the
 * record on their own thread, for a user exception and for a fault of the Win32 kind. Contexts are
 * kept per thread: the capture must empty the worker's list, and the report must not pick up the
 * reader's.
 */
#include "env/InformationAboutException.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace
{
class CFault : public env::CExceptionWin32
{
public:
    QString GetDescription() const override { return u"Access Violation"_s; }
    QString GetDetails() const override { return u"at 0x10"_s; }
};

// Throws through a context scope on a thread of its own and captures there, as the chart's draw thread does.
template <class E>
std::shared_ptr<env::CInformationAboutException> CaptureOnThread(const E& exception,
                                                                 std::thread::id& caughtOn)
{
    std::shared_ptr<env::CInformationAboutException> captured;
    std::thread worker(
        [&]
        {
            caughtOn = std::this_thread::get_id();
            try
            {
                // Unwinding destroys this scope before the catch block runs, so the context has to
                // outlive its scope for the capture to find it.
                env::CContextScope scope(u"Drawing layer: S57", u"layerIndex++(1)", "Drawing.cpp", 166);
                throw exception;
            }
            catch (const E& e)
            {
                captured = std::make_shared<env::CInformationAboutException>(e);
            }
            // Taken by the capture: nothing is left for the next failure on this thread.
            EXPECT_TRUE(env::GetThreadContexts().empty());
        });
    // The worker writes captured and caughtOn by reference; neither may be read, or go out of
    // scope, before this join.
    worker.join();
    return captured;
}

TEST(InformationAboutException, CarriesTheWorkerThreadsContextsTextsAndThread)
{
    std::thread::id caughtOn;
    const auto failure =
        CaptureOnThread(env::CExceptionUser(u"Cannot draw"_s, u"no palette"_s, u"Layer.cpp"_s, 12), caughtOn);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->GetDescription(), u"Cannot draw"_s);
    EXPECT_EQ(failure->GetDetails(), u"no palette"_s);
    EXPECT_EQ(failure->GetSourceFile(), u"Layer.cpp"_s);
    EXPECT_EQ(failure->GetSourceLine(), 12);
    EXPECT_EQ(failure->GetThreadId(), caughtOn);
    EXPECT_NE(failure->GetThreadId(), std::this_thread::get_id());
    EXPECT_FALSE(failure->IsFatal());
    EXPECT_TRUE(failure->IsCaptured());
    ASSERT_EQ(failure->GetContexts().size(), 1u);
    EXPECT_EQ(failure->GetContexts().front().what, u"Drawing layer: S57"_s);
    EXPECT_EQ(failure->GetContexts().front().detail, u"layerIndex++(1)"_s);
    EXPECT_EQ(failure->GetContexts().front().line, 166);

    // Reported on this thread with the record's own lines, not this thread's.
    env::GetThreadContexts().Append({u"unrelated"_s, {}, u"Other.cpp"_s, 1});
    const env::SProblem problem = env::MakeProblem(*failure);
    // Empties this thread's list again, so the unrelated entry does not reach a later test on the
    // same thread.
    env::GetThreadContexts().TakeAll();
    EXPECT_EQ(problem.text, u"Layer.cpp(12): Cannot draw - no palette"_s);
    ASSERT_EQ(problem.contexts.size(), 1u);
    EXPECT_EQ(problem.contexts.front().what, u"Drawing layer: S57"_s);
    EXPECT_FALSE(problem.structured);
}

TEST(InformationAboutException, ATranslatedFaultIsFatal)
{
    std::thread::id caughtOn;
    const auto failure = CaptureOnThread(CFault(), caughtOn);
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->IsFatal());
    EXPECT_EQ(failure->GetDescription(), u"Access Violation"_s);
    EXPECT_EQ(failure->GetSourceLine(), 0);
    EXPECT_TRUE(env::MakeProblem(*failure).structured);
}
} // namespace
