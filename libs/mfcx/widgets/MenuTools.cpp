#include "mfcx/widgets/MenuTools.h"

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"

#include "win/FrameworkException.h"

#include <QAction>
#include <QMenu>

namespace mfcx
{
namespace
{
// The menu holding a default item, searched as GetMenuDefaultItem searches.
QMenu* MenuWithDefault(QMenu* menu)
{
    if (menu->defaultAction())
        return menu;
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            if (QMenu* found = MenuWithDefault(sub))
                return found;
    return nullptr;
}

// The first item with the command id, walking items in order and sub-menus as they come.
QAction* FindCommandItem(QMenu* menu, int id, QMenu** container)
{
    for (QAction* action : menu->actions())
    {
        if (CCommandManager::GetCommandId(action) == id)
        {
            *container = menu;
            return action;
        }
        if (QMenu* sub = action->menu())
            if (QAction* found = FindCommandItem(sub, id, container))
                return found;
    }
    return nullptr;
}
} // namespace

int GetMenuDefaultItem(const QMenu* menu)
{
    if (!menu)
        return -1;
    QMenu* holder = MenuWithDefault(const_cast<QMenu*>(menu));
    return holder ? CCommandManager::GetCommandId(holder->defaultAction()) : -1;
}

void SetMenuDefaultItem(QMenu* menu, int id)
{
    if (!menu)
        return;
    if (QMenu* holder = MenuWithDefault(menu))
        holder->setDefaultAction(nullptr);
    if (id == -1)
        return;
    QMenu* container = nullptr;
    if (QAction* item = FindCommandItem(menu, id, &container))
        container->setDefaultAction(item);
}

void SetCmdUIText(CCmdUI& ui, const QString& text)
{
    if (!ui.HasElement())
        return;
    if (text.isNull())
        throw win::CInvalidArgException(QStringLiteral("A menu item's text must not be null."));
    if (ui.m_pAction)
    {
        // Check and grey state belong to the action, so a new text leaves them as they are.
        if (!ui.m_pAction->menu())
            ui.m_pAction->setText(text);
        return;
    }
    ui.SetText(text);
}

CRedrawLock::CRedrawLock(QWidget* window) : m_window(window)
{
    if (window && window->isVisible())
    {
        window->setUpdatesEnabled(false);
        m_locked = true;
    }
}

CRedrawLock::~CRedrawLock()
{
    if (!m_window)
        return;
    if (m_locked)
        m_window->setUpdatesEnabled(true);
    m_window->update();
}
} // namespace mfcx
