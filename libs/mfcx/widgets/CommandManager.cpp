/*
 * Keeps one QAction per command id and joins it to the routing chain in both directions. A trigger
 * runs Execute, which offers the id to the root target; menus about to show and the idle timer run
 * UpdateAction, which offers an update and, if no handler set the enabled state, a probe. The id
 * travels as a dynamic property on the action, so menu code can find it without the map. The
 * public routing and update methods do nothing while the root is null.
 */
#include "mfcx/widgets/CommandManager.h"

#include "mfcx/widgets/Resources.h"

#include "env/Boundary.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace mfcx
{
namespace
{
constexpr const char* kCommandIdProperty = "mfcxCommandId";
constexpr const char* kWatchedProperty = "mfcxWatchedBy";
constexpr int kIdleIntervalMs = 200;

// An action that only menus show is brought up to date when its menu is about to show; the idle pass,
// five times a second, leaves it alone.
bool ShownInMenusOnly(const QAction* action)
{
    // An action shown nowhere must not count as menu-only. Since all_of is true for an empty
    // range, the list is tested for emptiness first. An accelerator's action is also associated
    // with the host widget, which is no menu, so the idle pass keeps it current.
    const QObjectList shown = action->associatedObjects();
    return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(),
                                           [](const QObject* o) { return qobject_cast<const QMenu*>(o); });
}
} // namespace

CCommandManager::CCommandManager(QWidget* host, CCmdTarget* root)
    : QObject(host), m_host(host), m_root(root), m_idle(new QTimer(this))
{
    connect(m_idle, &QTimer::timeout, this, [this] { UpdatePass(); });
    m_idle->start(kIdleIntervalMs);
}

CCommandManager::~CCommandManager() = default;

QAction* CCommandManager::Action(int id)
{
    if (QAction* action = FindAction(id))
        return action;
    // The host is the parent, so the action can live longer than this manager. The connection
    // below uses the manager as its context and ends with it.
    auto* action = new QAction(m_host);
    action->setProperty(kCommandIdProperty, id);
    // The command's string resource gives the status-bar text and the tooltip.
    if (const QString status = GetStatusText(id); !status.isEmpty())
    {
        action->setStatusTip(status);
        action->setToolTip(GetToolTipText(id));
    }
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    m_actions.emplace(id, action);
    return action;
}

QAction* CCommandManager::FindAction(int id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

int CCommandManager::GetCommandId(const QAction* action)
{
    if (!action)
        return -1;
    const QVariant id = action->property(kCommandIdProperty);
    return id.isValid() ? id.toInt() : -1;
}

void CCommandManager::SetCommandId(QAction* action, int id)
{
    action->setProperty(kCommandIdProperty, id);
}

bool CCommandManager::Execute(int id)
{
    // Stays false when the handler throws before the assignment, and the boundary result is
    // checked as well.
    bool taken = false;
    if (!m_root)
        return false;
    const env::EBoundaryResult result = env::RunAtBoundary(
        __FILE__, __LINE__, [&] { taken = m_root->OnCmdMsg(id, ECmdCode::command, nullptr); });
    return result == env::EBoundaryResult::completed && taken;
}

void CCommandManager::UpdateAction(QAction* action, int id)
{
    // Callers must have checked m_root and must already be inside a boundary. A handler that only
    // calls SetCheck leaves m_bEnableChanged false, so the probe still decides whether the element
    // is enabled.
    CCmdUI ui(id, action);
    m_root->OnCmdMsg(id, ECmdCode::update, &ui);
    // An element whose enabled state no update handler set is enabled exactly when a handler would run it.
    if (!ui.m_bEnableChanged)
        ui.Enable(m_root->OnCmdMsg(id, ECmdCode::probe, nullptr));
}

void CCommandManager::UpdateCommand(int id)
{
    QAction* action = FindAction(id);
    if (!action || !m_root)
        return;
    env::RunAtBoundary(__FILE__, __LINE__, [&] { UpdateAction(action, id); });
}

void CCommandManager::UpdateMenu(QMenu* menu)
{
    if (!m_root)
        return;
    env::RunAtBoundary(__FILE__, __LINE__,
                       [&]
                       {
                           for (QAction* action : menu->actions())
                           {
                               const int id = GetCommandId(action);
                               // Sub-menu entries and foreign actions give -1. An action marked
                               // through SetCommandId carries a valid id but is not the one in the
                               // map, so it is left alone too.
                               if (id >= 0 && FindAction(id) == action)
                                   UpdateAction(action, id);
                           }
                       });
}

void CCommandManager::UpdatePass()
{
    if (!m_root)
        return;
    // One boundary for the pass: a failing handler is reported once per pass, not once per command.
    env::RunAtBoundary(__FILE__, __LINE__,
                       [&]
                       {
                           // A throw leaves the loop, so the actions after it in the map's
                           // unspecified order keep their state until a later pass.
                           for (const auto& [id, action] : m_actions)
                               if (!ShownInMenusOnly(action))
                                   UpdateAction(action, id);
                       });
}

void CCommandManager::WatchMenu(QMenu* menu)
{
    // The property stops a second connection. Without it, each showing of a parent menu would
    // connect its sub-menus once more and their updates would multiply.
    if (!menu || menu->property(kWatchedProperty).value<QObject*>() == this)
        return;
    menu->setProperty(kWatchedProperty, QVariant::fromValue<QObject*>(this));
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu]
            {
                // Sub-menus added since the last showing are watched from now on.
                for (QAction* action : menu->actions())
                    if (QMenu* sub = action->menu())
                        WatchMenu(sub);
                UpdateMenu(menu);
            });
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            WatchMenu(sub);
}

void CCommandManager::SetIdleInterval(int milliseconds)
{
    if (milliseconds <= 0)
        m_idle->stop();
    else
        m_idle->start(milliseconds);
}

void CCommandManager::SetAccelerators(const std::vector<SAccelerator>& table)
{
    // Taking the action off the host also matters for updates: a command that loses its key and is
    // shown by menus alone drops out of the idle pass again.
    for (QAction* action : m_acceleratorActions)
    {
        action->setShortcuts({});
        m_host->removeAction(action);
    }
    m_acceleratorActions.clear();

    std::unordered_map<int, QList<QKeySequence>> keys;
    // The map has no fixed order, so the commands are remembered in table order. Two keys for one
    // command, such as Ctrl+C and Ctrl+Insert for copy, become one entry with two shortcuts,
    // because setShortcuts replaces the whole list.
    std::vector<int> order;
    for (const SAccelerator& entry : table)
    {
        auto [it, added] = keys.try_emplace(entry.command);
        if (added)
            order.push_back(entry.command);
        it->second.push_back(entry.key);
    }
    for (const int id : order)
    {
        QAction* action = Action(id);
        action->setShortcuts(keys[id]);
        action->setShortcutContext(Qt::WindowShortcut);
        m_host->addAction(action);
        m_acceleratorActions.push_back(action);
    }
}
} // namespace mfcx
