#pragma once
// Command routing. A command (an int id from a menu, toolbar button, accelerator or button) is offered
// to a chain of command targets; the first target with a handler for the id runs it. Before a menu
// shows, and on an idle timer for toolbars, each command is offered once more as an update: its handler
// enables, checks or renames the command's user-interface element through a CCmdUI.
//
// A target keeps its own handler table. An owner that routes further (a sheet: page, sheet, main
// window; a view: view, document) overrides OnCmdMsg and hands the message to a CCommandChain.

#include <QString>

#include <functional>
#include <unordered_map>
#include <vector>

class QAction;

namespace mfcx
{
// What is offered: run the command, update its element, or only ask whether a command handler exists
// (nothing runs; an element without an update handler is enabled exactly when one does).
enum class ECmdCode
{
    command,
    update,
    probe,
};

// The update object: stands for the user-interface element of one command id. For a QAction the state
// reaches every menu item, toolbar button and context-menu entry that shows the action.
class CCmdUI
{
public:
    explicit CCmdUI(int id, QAction* action = nullptr) : m_nID(id), m_pAction(action) {}
    virtual ~CCmdUI() = default;

    virtual void Enable(bool on = true);
    // 0 unchecked, 1 checked, 2 indeterminate (shown as checked on actions).
    virtual void SetCheck(int check = 1);
    // Checked with a radio mark: the action joins no group, the handler decides which one is on.
    virtual void SetRadio(bool on = true);
    virtual void SetText(const QString& text);
    // Lets the next target in the chain see the update as well.
    void ContinueRouting() { m_bContinueRouting = true; }

    // Whether the object stands for a user-interface element at all; derived update objects for other
    // elements (a dialog button, a status pane) answer true.
    virtual bool HasElement() const { return m_pAction != nullptr; }

    int m_nID;
    QAction* m_pAction;
    bool m_bContinueRouting = false;
    bool m_bEnableChanged = false; // a handler called Enable
};

class CCmdTarget
{
public:
    using CommandHandler = std::function<void(int id)>;
    using UpdateHandler = std::function<void(CCmdUI& ui)>;

    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers a command, an update (ui not null) or a probe; true when a handler of this target, or of a
    // target it routes to, took it. An update handler that asked to continue routing does not take it.
    virtual bool OnCmdMsg(int id, ECmdCode code, CCmdUI* ui);

    // Only this target's own table, without routing further.
    bool DispatchOwn(int id, ECmdCode code, CCmdUI* ui);

protected:
    // A later registration for the same id replaces the earlier one; single ids win over ranges, and of
    // two ranges the one registered first wins.
    void OnCommand(int id, CommandHandler handler);
    void OnCommandRange(int first, int last, CommandHandler handler);
    void OnUpdateCommandUI(int id, UpdateHandler handler);
    void OnUpdateCommandUIRange(int first, int last, UpdateHandler handler);

private:
    template <class H> struct SRange
    {
        int first;
        int last;
        H handler;
    };
    const CommandHandler* FindCommand(int id) const;
    const UpdateHandler* FindUpdate(int id) const;

    std::unordered_map<int, CommandHandler> m_commands;
    std::vector<SRange<CommandHandler>> m_commandRanges;
    std::unordered_map<int, UpdateHandler> m_updates;
    std::vector<SRange<UpdateHandler>> m_updateRanges;
};

// An ordered list of targets that an owner routes through. The owner itself appears in the list by
// its own table (it would otherwise call its own OnCmdMsg again); null entries are skipped, so a slot
// for an absent page or document may stay in place.
class CCommandChain
{
public:
    explicit CCommandChain(CCmdTarget* owner) : m_owner(owner) {}

    void SetTargets(std::vector<CCmdTarget*> targets) { m_targets = std::move(targets); }
    const std::vector<CCmdTarget*>& GetTargets() const { return m_targets; }

    bool Route(int id, ECmdCode code, CCmdUI* ui) const;

private:
    CCmdTarget* m_owner;
    std::vector<CCmdTarget*> m_targets;
};
} // namespace mfcx
