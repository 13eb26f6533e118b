#pragma once
// Small tools that views, frames and dialogs share: the default (bold) command of a context menu, which
// a list or tree runs on a double-click; renaming a command's item from its update handler; and a scope
// that stops a window from repainting during bulk changes.

#include <QPointer>
#include <QString>
#include <QWidget>

class QMenu;

namespace mfcx
{
class CCmdUI;

// The command id of the menu's default item, else of the first default found in its sub-menus (depth
// first, in item order); -1 when there is no menu or no default.
int GetMenuDefaultItem(const QMenu* menu);

// Clears the current default (wherever GetMenuDefaultItem finds it), then makes the first item with the
// command id the default of the (sub-)menu that holds it; -1 only clears.
void SetMenuDefaultItem(QMenu* menu, int id);

// Renames the element the update object stands for. A menu item keeps its check and grey state; an
// item that opens a sub-menu is left alone. A null text is an invalid argument (thrown).
void SetCmdUIText(CCmdUI& ui, const QString& text);

class CRedrawLock
{
public:
    // Stops repainting when the window is visible; a hidden or null window is left as it is.
    explicit CRedrawLock(QWidget* window);
    // Lets the window repaint again (when it was stopped) and repaints it whole in every case.
    ~CRedrawLock();
    CRedrawLock(const CRedrawLock&) = delete;
    CRedrawLock& operator=(const CRedrawLock&) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_locked = false;
};
} // namespace mfcx
