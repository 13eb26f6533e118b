#pragma once
// The bridge between command routing and Qt: one QAction per command id, shared by every menu,
// toolbar and context menu that shows the command, so one update reaches all of them and an accelerator
// fires once however many toolbars show its button. Triggering an action routes the command from the
// root target; updates run when a watched menu is about to show and on an idle timer for toolbars.
// Handlers run inside the exception boundary: a failure is reported and the window lives on.

#include "mfcx/widgets/CmdTarget.h"

#include <QKeySequence>
#include <QObject>

#include <unordered_map>
#include <vector>

class QAction;
class QMenu;
class QTimer;
class QWidget;

namespace mfcx
{
// One entry of an accelerator table: a key that sends a command.
struct SAccelerator
{
    QKeySequence key;
    int command;
};

class CCommandManager : public QObject
{
public:
    // The host owns the actions; its window is the context of their shortcuts. The root is where
    // routing starts (a frame, a sheet, a view) and must outlive the manager's use of it.
    CCommandManager(QWidget* host, CCmdTarget* root);
    ~CCommandManager() override;

    void SetRoot(CCmdTarget* root) { m_root = root; }
    CCmdTarget* GetRoot() const { return m_root; }

    // The action of a command id, made on first use, with the status text and tooltip of its string.
    QAction* Action(int id);
    QAction* FindAction(int id) const;
    // The command id an action of any manager stands for; -1 for other actions.
    static int GetCommandId(const QAction* action);
    // Marks an action made outside a manager (a context menu's item) with the command it stands for.
    static void SetCommandId(QAction* action, int id);

    // Routes the command; false when no handler took it or the handler failed (it was reported).
    bool Execute(int id);

    // One update of one command, of a menu's items, and of every action of the manager that something
    // besides menus shows (a toolbar button, a window's shortcut).
    void UpdateCommand(int id);
    void UpdateMenu(QMenu* menu);
    void UpdatePass();

    // Updates the menu's items each time it is about to show (its sub-menus too).
    void WatchMenu(QMenu* menu);
    // The idle update pass for toolbars; 0 stops it. Starts at 200 ms.
    void SetIdleInterval(int milliseconds);

    // Replaces the window's accelerators: each key becomes a window-context shortcut of its command's
    // action, which the host carries so the key works with no menu or toolbar showing the command.
    void SetAccelerators(const std::vector<SAccelerator>& table);

private:
    void UpdateAction(QAction* action, int id);

    QWidget* m_host;
    CCmdTarget* m_root;
    std::unordered_map<int, QAction*> m_actions;
    std::vector<QAction*> m_acceleratorActions;
    QTimer* m_idle;
};
} // namespace mfcx
