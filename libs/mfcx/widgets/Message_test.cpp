/*
 * Checks how private messages travel from PostMessage and SendMessage through a receiver's event()
 * into its message table. The receiver's handlers write to a log or a text list, or throw, and the
 * tests compare those traces with what was sent. Posted messages wait until a test calls
 * sendPostedEvents, so each test chooses the moment of delivery and can look at the state before
 * it.
 */
#include "mfcx/widgets/Message.h"

#include "testing/widgets/WidgetTest.h"

#include "env/Boundary.h"

#include <QCoreApplication>
#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace mfcx;

namespace
{
constexpr UINT kValue = WM_APP + 1;
constexpr UINT kText = WM_APP + 2;
constexpr UINT kFail = WM_APP + 3;

// A copy of a message's number and parameters, because the event itself does not outlive its
// delivery.
struct SDelivery
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A receiver with a message table, as a window base has one.
class CReceiver : public QObject
{
public:
    // The log is held by reference, so a test declares it before the receiver and it outlives the
    // handlers.
    explicit CReceiver(std::vector<SDelivery>& log) : m_log(log)
    {
        m_table.OnMessage(kValue,
                          [this](const CMessageEvent& m)
                          {
                              m_log.push_back({m.m_message, m.m_wParam, m.m_lParam});
                              return LRESULT(m.m_wParam * 2);
                          });
        m_table.OnMessage(kText,
                          [this](const CMessageEvent& m)
                          {
                              // The cast matches the exact type only: a payload posted as
                              // shared_ptr<QString>, without the const, would throw here.
                              texts.push_back(*std::any_cast<std::shared_ptr<const QString>>(m.m_payload));
                              return LRESULT(1);
                          });
        m_table.OnMessage(
            kFail, [](const CMessageEvent&) -> LRESULT { throw std::runtime_error("receiver failed"); });
    }
    // Events the table does not take still reach QObject, which needs them for its own work.
    bool event(QEvent* e) override { return m_table.Dispatch(e) || QObject::event(e); }

    std::vector<QString> texts;

private:
    std::vector<SDelivery>& m_log;
    CMessageTable m_table;
};

class PrivateMessages : public zvtest::WidgetTest
{
};

TEST_F(PrivateMessages, PostsFromTwoSendersArriveInOrderPerSender)
{
    constexpr int kPerSender = 1000;
    std::vector<SDelivery> log;
    CReceiver receiver(log);
    auto send = [&](LPARAM sender)
    {
        for (int i = 0; i < kPerSender; ++i)
            PostMessage(&receiver, kValue, WPARAM(i), sender);
    };
    std::thread first(send, 1);
    std::thread second(send, 2);
    first.join();
    second.join();
    ASSERT_TRUE(log.empty()) << "posting never delivers at once";
    QCoreApplication::sendPostedEvents(&receiver);

    ASSERT_EQ(log.size(), 2u * kPerSender);
    // The next value expected from each sender, indexed by lParam; entry 0 is unused. The two
    // senders may interleave freely, but each one's values must run 0, 1, 2 and so on.
    WPARAM next[3] = {0, 0, 0};
    for (const SDelivery& d : log)
    {
        ASSERT_TRUE(d.lParam == 1 || d.lParam == 2);
        ASSERT_EQ(d.wParam, next[d.lParam]) << "sender " << d.lParam;
        ++next[d.lParam];
    }
}

TEST_F(PrivateMessages, PostsOfOneThreadKeepTheirOrderAcrossMessageNumbers)
{
    std::vector<SDelivery> log;
    CReceiver receiver(log);
    PostMessage(&receiver, kValue, 1);
    PostMessage(&receiver, kText, 0, 0, std::make_shared<const QString>(QStringLiteral("between")));
    PostMessage(&receiver, kValue, 2);
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].wParam, 1u);
    EXPECT_EQ(log[1].wParam, 2u);
    EXPECT_EQ(receiver.texts, std::vector<QString>{QStringLiteral("between")});
}

TEST_F(PrivateMessages, QueuedMessageWhoseReceiverDiedIsDropped)
{
    std::vector<SDelivery> log;
    // The local pointer is one owner and the queued message the other, so a count of 1 at the end
    // shows that the message is gone.
    auto text = std::make_shared<const QString>(QStringLiteral("late"));
    {
        CReceiver receiver(log);
        PostMessage(&receiver, kValue, 7);
        PostMessage(&receiver, kText, 0, 0, text);
    }
    // Without a receiver argument this delivers for every object of the thread; the receiver has
    // already been destroyed at the end of the inner scope.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(text.use_count(), 1) << "the dropped message released its payload";
}

TEST_F(PrivateMessages, SendDeliversAtOnceAndReturnsTheHandlersResult)
{
    std::vector<SDelivery> log;
    CReceiver receiver(log);
    // The handler doubles wParam, so 21 comes back as 42.
    EXPECT_EQ(SendMessage(&receiver, kValue, 21), 42);
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(SendMessage(&receiver, WM_APP + 99), 0) << "a message without handler answers 0";
}

TEST_F(PrivateMessages, FailingHandlerIsReportedAndAnswersZero)
{
    std::vector<QString> reports;
    env::Reporter previous = env::SetReporter([&](const env::SProblem& p) { reports.push_back(p.text); });
    std::vector<SDelivery> log;
    CReceiver receiver(log);
    EXPECT_EQ(SendMessage(&receiver, kFail), 0);
    PostMessage(&receiver, kFail);
    QCoreApplication::sendPostedEvents(&receiver);
    // Restored before the assertions, since a failing ASSERT returns at once and would leave a
    // reporter that refers to the local list.
    env::SetReporter(previous);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_TRUE(reports[0].contains(QStringLiteral("receiver failed")));
}

TEST_F(PrivateMessages, SendingFromAnotherThreadIsRefused)
{
    std::vector<SDelivery> log;
    CReceiver receiver(log);
    bool refused = false;
    std::thread other(
        [&]
        {
            // Caught inside the thread, because an exception leaving a thread function ends the
            // program.
            try
            {
                SendMessage(&receiver, kValue, 1);
            }
            catch (const std::logic_error&)
            {
                refused = true;
            }
        });
    other.join();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(log.empty());
}
} // namespace
