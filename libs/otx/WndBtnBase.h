#pragma once
// Toolbar buttons that host live controls (an edit field, a value entry, a search box), and check
// buttons whose checked state is shared by command id across every toolbar and the menus.

#include <QWidget>

#include <map>

class QAction;
class QToolBar;

namespace mfcx
{
class CCmdUI;
class CCommandManager;
} // namespace mfcx

namespace otx
{
// Derived buttons only create their controls; sizing, fonts and tooltips come from here. The controls
// are made once, when the button is first placed in its toolbar.
class CWndBtnBase : public QWidget
{
public:
    static constexpr int kMaxFontPixels = 32;

    explicit CWndBtnBase(QWidget* parent = nullptr);

    // Makes the hosted controls as children inside GetControlRect; false leaves the button empty.
    virtual bool CreateControls() = 0;
    bool HasCreatedControls() const { return m_created; }

    // The button's rectangle at the origin, less 2 pixels on every side.
    QRect GetControlRect() const;
    // The desktop's icon-title font, at most 32 pixels high and at most the button's height less 4.
    QFont GetControlFont() const;
    // The tooltip half of the string resource ("status\ntooltip"; the whole string without a line feed).
    void AddToolTip(QWidget* control, int stringId);

    // Around a control: etched with themes on, sunken without.
    void DrawBorder(QPainter& painter, const QRect& rect) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_created = false;
    std::map<QWidget*, int> m_toolTips;
};

// The shared checked state of a command id; an id not yet known reads unchecked.
bool GetToolbarCheck(int id);
// Adds the command's action to the toolbar as a check button showing the shared state.
QAction* AddCheckButton(QToolBar* toolbar, mfcx::CCommandManager& commands, int id);
// From an update handler: the menu item is checked through the update object; when the shared state
// differs, every toolbar button and menu item of the command follows.
void UpdateToolbarCheck(mfcx::CCmdUI& ui, bool checked);
} // namespace otx
