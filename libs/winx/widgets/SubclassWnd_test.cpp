#include "winx/widgets/SubclassWnd.h"

#include "testing/widgets/WidgetTest.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace winx
{
namespace
{
constexpr UINT kPing = 0x8001;
constexpr UINT kOther = 0x8002;

using SubclassWnd = zvtest::WidgetTest;

// A widget whose own handling answers every message with wParam + 1000 and records it.
class CWindow : public QWidget
{
public:
    explicit CWindow(std::vector<std::string>& log) : m_log(log) {}

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != CMessageEvent::EventType())
            return QWidget::event(e);
        auto* m = static_cast<CMessageEvent*>(e);
        m_log.push_back("window " + std::to_string(m->m_message) + " " + std::to_string(m->m_wParam));
        m->m_result = LRESULT(m->m_wParam + 1000);
        return true;
    }

private:
    std::vector<std::string>& m_log;
};

// A subclass that records, answers kPing itself with what the rest of the chain says + 1, and passes
// everything else on with wParam doubled.
class CHook : public CSubclassWnd
{
public:
    CHook(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        m_log.push_back(m_name + " " + std::to_string(message) + " " + std::to_string(wParam));
        if (message == kPing)
            return DefWindowProc(message, wParam, lParam) + 1;
        return DefWindowProc(message, wParam * 2, lParam);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};
} // namespace

TEST_F(SubclassWnd, MessagesReachTheNewestSubclassFirstAndPassDownTheChain)
{
    std::vector<std::string> log;
    CWindow window(log);
    CHook first("first", log), second("second", log);
    EXPECT_TRUE(first.Attach(&window));
    EXPECT_TRUE(second.Attach(&window));

    EXPECT_EQ(SendMessage(&window, kPing, 5), 1007);
    EXPECT_EQ(log, (std::vector<std::string>{"second 32769 5", "first 32769 5", "window 32769 5"}));

    // A changed message goes on as changed; a posted one takes the same way.
    log.clear();
    PostMessage(&window, kOther, 3);
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(log, (std::vector<std::string>{"second 32770 3", "first 32770 6", "window 32770 12"}));

    // Detached, the first is passed by.
    log.clear();
    first.Attach(nullptr);
    EXPECT_EQ(first.GetAttached(), nullptr);
    EXPECT_EQ(SendMessage(&window, kPing, 1), 1002);
    EXPECT_EQ(log, (std::vector<std::string>{"second 32769 1", "window 32769 1"}));
}

TEST_F(SubclassWnd, TheWidgetsEndDetachesAndLeavesTheObjectAlive)
{
    std::vector<std::string> log;
    CHook hook("hook", log);
    {
        auto window = std::make_unique<CWindow>(log);
        hook.Attach(window.get());
        EXPECT_EQ(hook.GetAttached(), window.get());
    }
    EXPECT_EQ(hook.GetAttached(), nullptr);
    EXPECT_EQ(hook.DefWindowProc(kPing, 0, 0), 0);
    // Its own end afterwards removes nothing: the sanitizer build would see a use after free.
}

TEST_F(SubclassWnd, AnObjectThatEndsFirstNoLongerHearsItsWidget)
{
    std::vector<std::string> log;
    CWindow window(log);
    {
        CHook hook("hook", log);
        hook.Attach(&window);
    }
    EXPECT_EQ(SendMessage(&window, kPing, 1), 1001);
    EXPECT_EQ(log, (std::vector<std::string>{"window 32769 1"}));
}

TEST_F(SubclassWnd, AttachingToAnotherWidgetLeavesTheFirst)
{
    std::vector<std::string> log;
    CWindow one(log), two(log);
    auto hook = std::make_unique<CHook>("hook", log);
    hook->Attach(&one);
    hook->Attach(&two);
    EXPECT_EQ(hook->GetAttached(), &two);
    hook.reset();
    EXPECT_EQ(SendMessage(&one, kPing, 1), 1001);
    EXPECT_EQ(SendMessage(&two, kPing, 1), 1001);
}
} // namespace winx
