// An idle update pass of a main window: 200 commands shown on five toolbars and in a menu bar, with
// update handlers at two levels of a three-target chain. Target: well under 0.2 ms a pass.
#include "mfcx/widgets/CommandManager.h"

#include "testing/widgets/WidgetTest.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <benchmark/benchmark.h>

namespace
{
constexpr int kFirst = 32800;
constexpr int kCommands = 200;

// Handles the ids of one parity, so two of these share the 200 commands, 100 each. Id 32800 goes
// to the even target, which enables it (remainder 1 by 3) and checks it (remainder 0 by 5).
class CTarget : public mfcx::CCmdTarget
{
public:
    explicit CTarget(int parity)
    {
        for (int id = kFirst; id < kFirst + kCommands; ++id)
        {
            if (id % 2 != parity)
                continue;
            OnCommand(id, [](int) {});
            OnUpdateCommandUI(id,
                              [](mfcx::CCmdUI& ui)
                              {
                                  ui.Enable(ui.m_nID % 3 != 0);
                                  ui.SetCheck(ui.m_nID % 5 == 0);
                              });
        }
    }
};

// Has no handlers of its own, so an odd id is looked up in the even target and the root before the
// third target takes it.
class CRoot : public mfcx::CCmdTarget
{
public:
    CRoot(CCmdTarget* a, CCmdTarget* b) : m_chain(this) { m_chain.SetTargets({a, this, b}); }
    bool OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui) override
    {
        return m_chain.Route(id, code, ui);
    }

private:
    mfcx::CCommandChain m_chain;
};

void BM_UpdatePass(benchmark::State& state)
{
    zvtest::EnsureApplication();
    CTarget even(0), odd(1);
    CRoot root(&even, &odd);
    QMainWindow window;
    // Declared after the window, so it is destroyed first, while its host still exists.
    mfcx::CCommandManager manager(&window, &root);
    manager.SetIdleInterval(0);
    QMenu* menus[4];
    for (int m = 0; m < 4; ++m)
        menus[m] = window.menuBar()->addMenu(QStringLiteral("Menu %1").arg(m));
    QToolBar* bars[5];
    for (int b = 0; b < 5; ++b)
        bars[b] = window.addToolBar(QStringLiteral("Bar %1").arg(b));
    // Each action lands in one menu and one toolbar, 50 to a menu and 40 to a bar. The toolbar is
    // what keeps all 200 in the pass, since actions shown by menus alone are skipped.
    for (int i = 0; i < kCommands; ++i)
    {
        QAction* action = manager.Action(kFirst + i);
        action->setText(QStringLiteral("Command %1").arg(i));
        menus[i % 4]->addAction(action);
        bars[i % 5]->addAction(action);
    }
    window.show();
    for (auto _ : state)
        manager.UpdatePass();
}
BENCHMARK(BM_UpdatePass)->Unit(benchmark::kMicrosecond);
} // namespace
