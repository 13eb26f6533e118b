/*
 * Exercises subscription, notification passes and the lifetime of the current subject with a
 * minimal interface, subject and observer. Observers write themselves to a shared log when told,
 * so a test can compare the exact order of a pass. Their optional actions run inside the notice
 * and let a test change subscribers, notify again or throw in the middle of a pass.
 */
#include "pmx/Subject.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pmx;

namespace
{
class CTestInterface;

class CTestObserver : public CInterestObserver<CTestInterface>
{
public:
    void OnInterestChanged(void* hint) override
    {
        EXPECT_EQ(hint, nullptr);
        ++calls;
        // Logged before the action runs, so the entries of a nested pass come after this one, and
        // an observer that throws is still recorded.
        if (log)
            log->push_back(this);
        if (action)
            action();
    }

    int calls = 0;
    std::vector<CTestObserver*>* log = nullptr;
    std::function<void()> action;
};

class CTestInterface : public CInterestSubject<CTestInterface>
{
public:
    virtual int GetState() const = 0;
};

class CTestSubject : public CInterestSubjectImpl<CTestInterface>
{
public:
    int GetState() const override { return state; }
    // Only counts, which shows when the base class asks for an update.
    void Refresh() override { ++refreshes; }

    int state = 0;
    int refreshes = 0;
};

// Observers at known, rising addresses.
struct Observers : ::testing::Test
{
    // Declared before the observers and so destroyed after them: their destructors still find a
    // live subject to unsubscribe from.
    CTestSubject subject;
    // Array elements lie at rising addresses, so the order of the pending set is the order of the
    // indexes.
    std::array<CTestObserver, 4> o;
    std::vector<CTestObserver*> log;

    void SetUp() override
    {
        for (auto& observer : o)
            observer.log = &log;
    }
};

TEST_F(Observers, SubscribersAreToldOncePerPassInAddressOrderAndTheFirstRefreshes)
{
    // Subscribed in the order 2, 0, 1 so that the expected order 0, 1, 2 cannot come from the
    // order of subscription.
    EXPECT_TRUE(subject.Subscribe(&o[2]));
    EXPECT_EQ(subject.refreshes, 1);
    EXPECT_TRUE(subject.Subscribe(&o[0]));
    EXPECT_FALSE(subject.Subscribe(&o[2]));
    EXPECT_TRUE(subject.Subscribe(&o[1]));
    // Still 1: only the subscription that brings the list to one entry refreshes.
    EXPECT_EQ(subject.refreshes, 1);

    subject.NotifyAll();
    EXPECT_EQ(subject.refreshes, 2);
    EXPECT_EQ(log, (std::vector<CTestObserver*>{&o[0], &o[1], &o[2]}));

    log.clear();
    subject.Notify(&o[1]);
    EXPECT_EQ(log, (std::vector<CTestObserver*>{&o[0], &o[2]}));

    EXPECT_TRUE(subject.Unsubscribe(&o[0]));
    EXPECT_FALSE(subject.Unsubscribe(&o[0]));
    EXPECT_FALSE(subject.Unsubscribe(&o[3]));
}

TEST_F(Observers, ChangesToTheSubscribersDuringAPass)
{
    for (auto& observer : o)
        subject.Subscribe(&observer);

    // o[0] takes o[2] off and o[1] itself; a newcomer subscribed now is not told in this pass.
    CTestObserver late;
    o[0].action = [&]
    {
        // o[0] is told first, so o[2] is still pending and Unsubscribe takes it out of the running
        // pass as well as off the list. The newcomer enters only the list, as the pending set was
        // filled before.
        subject.Unsubscribe(&o[2]);
        subject.Subscribe(&late);
    };
    // o[1] has already left the pending set when it is called, so removing itself does not disturb
    // the loop.
    o[1].action = [&] { subject.Unsubscribe(&o[1]); };
    subject.NotifyAll();
    EXPECT_EQ(log, (std::vector<CTestObserver*>{&o[0], &o[1], &o[3]}));
    EXPECT_EQ(late.calls, 0);

    o[0].action = nullptr;
    log.clear();
    subject.NotifyAll();
    // late has no log, so its call count is what shows that the second pass reached it.
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(o[1].calls, 1);
    EXPECT_EQ(o[2].calls, 0);
}

TEST_F(Observers, ANestedNotifyTellsEveryoneAgainAndEndsTheOuterPass)
{
    for (auto& observer : o)
        subject.Subscribe(&observer);
    // The change o[1] makes must reach everyone, o[0] included.
    bool changed = false;
    o[1].action = [&]
    {
        if (changed)
            return;
        // Set before the nested NotifyAll, which calls this same action again; set afterwards, the
        // recursion would not end.
        changed = true;
        ++subject.state;
        subject.NotifyAll();
    };
    subject.NotifyAll();
    // The outer pass tells o[0] and o[1]; the nested one refills the set, tells all four and
    // leaves it empty, so the outer loop ends without telling o[2] and o[3] twice.
    EXPECT_EQ(log, (std::vector<CTestObserver*>{&o[0], &o[1], &o[0], &o[1], &o[2], &o[3]}));
    // One refresh from the first subscription and one from each of the two passes.
    EXPECT_EQ(subject.refreshes, 1 + 2);
}

TEST_F(Observers, AFailingObserverStopsThePassAndTheNextPassTellsEveryone)
{
    for (auto& observer : o)
        subject.Subscribe(&observer);
    o[1].action = [] { throw std::runtime_error("observer failed"); };
    // The exception leaves o[2] and o[3] pending. The next Notify clears the set and fills it from
    // the subscribers, so all four are told again.
    EXPECT_THROW(subject.NotifyAll(), std::runtime_error);
    EXPECT_EQ(log, (std::vector<CTestObserver*>{&o[0], &o[1]}));

    o[1].action = nullptr;
    log.clear();
    subject.NotifyAll();
    EXPECT_EQ(log, (std::vector<CTestObserver*>{&o[0], &o[1], &o[2], &o[3]}));
}

TEST(InterestSubject, TheSubjectIsCurrentForItsLifeAndObserversLeaveItWhenDestroyed)
{
    EXPECT_EQ(CTestInterface::GetCurrentSubject(), nullptr);
    // Declared outside the subject's block so that it outlives the subject; its destructor then
    // finds no current subject.
    CTestObserver survivor;
    {
        CTestSubject subject;
        EXPECT_EQ(CTestInterface::GetCurrentSubject(), &subject);
        {
            // Never unsubscribes explicitly; its destructor does that at the end of this block,
            // while the subject is still current.
            CTestObserver forgetful;
            subject.Subscribe(&forgetful);
            subject.Subscribe(&survivor);
        }
        // The destroyed observer took itself off: only the survivor is told.
        subject.NotifyAll();
        EXPECT_EQ(survivor.calls, 1);
        // True shows that the other observer's departure left this subscription in place.
        EXPECT_TRUE(subject.Unsubscribe(&survivor));
    }
    EXPECT_EQ(CTestInterface::GetCurrentSubject(), nullptr);
    // With no subject left, destroying an observer touches nothing.
}
} // namespace
