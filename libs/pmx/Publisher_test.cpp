/*
 * Tests how a publish pass behaves when subscribers join, leave, publish again or throw while
 * being told. A subscriber counts its calls, enters itself in a log if it has one and then runs an
 * action supplied by the test, so the log shows who was told and in what order. The fixture keeps
 * its subscribers in an array, whose rising addresses fix the expected order.
 */
#include "pmx/Publisher.h"

#include "env/ContextScope.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

using namespace pmx;

namespace
{
class CTestPublisher;

class CTestSubscriber : public CSubscriber<CTestPublisher>
{
public:
    void OnPublished(CTestPublisher& publisher) override;

    int calls = 0;
    std::vector<CTestSubscriber*>* log = nullptr;
    std::function<void()> action;
};

class CTestPublisher : public CPublisher<CTestPublisher>
{
};

void CTestSubscriber::OnPublished(CTestPublisher&)
{
    ++calls;
    // Logged before the action, so a subscriber that leaves or throws still appears.
    if (log)
        log->push_back(this);
    if (action)
        action();
}

// Subscribers at known, rising addresses, all subscribed.
struct Publishing : ::testing::Test
{
    CTestPublisher publisher;
    std::array<CTestSubscriber, 4> s;
    std::vector<CTestSubscriber*> log;

    void SetUp() override
    {
        // Subscribed from last to first, so that address order and subscription order differ and
        // the log can tell them apart.
        for (auto it = s.rbegin(); it != s.rend(); ++it)
        {
            it->log = &log;
            publisher.Subscribe(&*it);
        }
    }
    std::vector<CTestSubscriber*> All() { return {&s[0], &s[1], &s[2], &s[3]}; }
};

TEST_F(Publishing, EverySubscriberIsToldInAddressOrder)
{
    // Already subscribed: the set keeps one entry, so it is told once.
    publisher.Subscribe(&s[1]);
    publisher.Publish();
    EXPECT_EQ(log, All());
}

TEST_F(Publishing, SubscribersThatLeaveDuringAPass)
{
    // s[1] leaves under the cursor, s[0] takes s[2] off before its turn; the last one leaving ends the pass.
    s[1].action = [&] { publisher.Unsubscribe(&s[1]); };
    s[0].action = [&] { publisher.Unsubscribe(&s[2]); };
    s[3].action = [&] { publisher.Unsubscribe(&s[3]); };
    // When s[1] leaves, the cursor moves to s[3], since s[2] is already gone; the pass must not
    // advance again or it would skip s[3].
    publisher.Publish();
    EXPECT_EQ(log, (std::vector<CTestSubscriber*>{&s[0], &s[1], &s[3]}));

    log.clear();
    publisher.Publish();
    EXPECT_EQ(log, (std::vector<CTestSubscriber*>{&s[0]}));
}

TEST_F(Publishing, APublishFromASubscriberIsIgnoredAndThePassGoesOn)
{
    // Without the check for a running pass, this would call itself without end.
    s[1].action = [&] { publisher.Publish(); };
    publisher.Publish();
    EXPECT_EQ(log, All());
}

TEST_F(Publishing, SubscribersAddedDuringAPassAreToldFromTheNextOne)
{
    CTestSubscriber late;
    late.log = &log;
    // Held apart until the pass ends, so the result is the same wherever the address of late
    // falls.
    s[0].action = [&] { publisher.Subscribe(&late); };
    publisher.Publish();
    EXPECT_EQ(late.calls, 0);
    s[0].action = nullptr;
    publisher.Publish();
    EXPECT_EQ(late.calls, 1);
}

TEST_F(Publishing, OneThatSubscribesAgainDuringAPassAndThenLeavesIsGone)
{
    // In both sets for a while: leaving must take it out of both, or the pass would bring it back.
    s[0].action = [&]
    {
        publisher.Subscribe(&s[2]);
        publisher.Unsubscribe(&s[2]);
    };
    publisher.Publish();
    s[0].action = nullptr;
    log.clear();
    publisher.Publish();
    EXPECT_EQ(log, (std::vector<CTestSubscriber*>{&s[0], &s[1], &s[3]}));
}

TEST_F(Publishing, AFailingSubscriberLeavesThePublisherUsable)
{
    env::GetThreadContexts().TakeAll();
    CTestSubscriber late;
    s[1].action = [&]
    {
        // Subscribed before the throw, so it is still pending when the exception unwinds the pass.
        publisher.Subscribe(&late);
        throw std::runtime_error("subscriber failed");
    };
    EXPECT_THROW(publisher.Publish(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<CTestSubscriber*>{&s[0], &s[1]}));
    const env::CContextList contexts = env::GetThreadContexts().TakeAll();
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts.front().what, QStringLiteral("Publish()"));
    EXPECT_TRUE(contexts.front().detail.contains(QStringLiteral("CTestPublisher")))
        << contexts.front().detail.toStdString();

    s[1].action = nullptr;
    log.clear();
    // Telling anyone here requires that the unwinding also cleared the publishing flag.
    publisher.Publish();
    EXPECT_EQ(log, All());
    // The one added by the failed pass is not lost.
    EXPECT_EQ(late.calls, 1);
}
} // namespace
