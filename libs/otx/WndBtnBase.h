#pragma once
// Toolbar buttons that host live controls (an edit field, a value entry, a search box), check buttons
// whose checked state is shared by command id across every toolbar and the menus, and two-part buttons
// whose arrow half sends a command of its own.

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class QAction;
class QToolBar;

namespace mfcx
{
class CCmdUI;
class CCommandManager;
} // namespace mfcx

namespace otx
{
// Tool flags of a hit-test answer: the id is the control's window; the tip is centred under the tool.
inline constexpr unsigned TTF_IDISHWND = 0x1;
inline constexpr unsigned TTF_CENTERTIP = 0x2;

// What a hit test found: a hosted control of the tooltip table (TTF_IDISHWND, the control as id) or the
// own tool (the string id as id, with the window's rectangle).
struct SToolInfo
{
    unsigned flags = 0;
    QWidget* owner = nullptr;
    QWidget* idWindow = nullptr;
    int stringId = 0;
    QRect rect;
};

// Customise mode: toolbar buttons take clicks on their hosted controls as clicks on themselves.
void SetCustomizeMode(bool on);
bool IsCustomizeMode();

// Derived buttons only create their controls; sizing, fonts and tooltips come from here. The controls
// are made once, when the button is first placed in its toolbar.
class CWndBtnBase : public QWidget
{
public:
    static constexpr int kMaxFontPixels = 32;
    // The button style bit whose state at the last paint derived buttons read.
    static constexpr unsigned kPaintFlagStyle = 0x01000000;
    static constexpr int kBandWidth = 3;

    explicit CWndBtnBase(QWidget* parent = nullptr);
    ~CWndBtnBase() override;

    // Makes the hosted controls as children inside GetControlRect; false leaves the button empty.
    virtual bool CreateControls() = 0;
    bool HasCreatedControls() const { return m_created; }

    // The button's rectangle at the origin, less 2 pixels on every side.
    QRect GetControlRect() const;
    // The desktop's icon-title font, at most 32 pixels high and at most the button's height less 4.
    QFont GetControlFont() const;
    // Registers the tooltip of a hosted control (replacing an earlier one), or with own set, of the one
    // more window the button keeps a tool for.
    void AddToolTip(QWidget* control, int stringId, bool own = false);

    // The tool under a point of the button: 1 and the tool (when asked for), or -1 when nothing is hit or
    // toolbar tooltips are off.
    int OnToolHitTest(QPoint point, SToolInfo* info) const;
    // The tooltip half of the tool's string ("status\ntooltip"; the whole string without a line feed);
    // none for an unknown tool or a missing string.
    std::optional<QString> OnToolTipText(const SToolInfo& info) const;

    unsigned GetButtonStyle() const { return m_style; }
    void SetButtonStyle(unsigned style);
    // Whether kPaintFlagStyle was set at the last paint.
    bool GetLastPaintFlag() const { return m_lastPaintFlag; }

    // Cleared by every button's destruction and set by a press: a click handler asks whether the button
    // it ran for still exists.
    static bool IsAlive();

    // Around a control: etched with themes on, sunken without.
    void DrawBorder(QPainter& painter, const QRect& rect) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Derived buttons paint after this: the face-coloured band unless kPaintFlagStyle is set.
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_created = false;
    bool m_lastPaintFlag = false;
    unsigned m_style = 0;
    // Entries leave with their controls.
    std::map<QWidget*, int> m_toolTips;
    QPointer<QWidget> m_ownToolWindow;
    int m_ownToolId = 0;
};

// The shared checked state of a command id; an id not yet known reads unchecked.
bool GetToolbarCheck(int id);
// Adds the command's action to the toolbar as a check button showing the shared state.
QAction* AddCheckButton(QToolBar* toolbar, mfcx::CCommandManager& commands, int id);
// From an update handler: the menu item is checked through the update object; when the shared state
// differs, every toolbar button and menu item of the command follows.
void UpdateToolbarCheck(mfcx::CCmdUI& ui, bool checked);
// Adds the command's action to the toolbar as a button with a drop-down arrow; a press on the arrow
// routes the arrow's command, whose handler drops its menu under the button. A press on the button
// while that menu is open only closes the menu.
QAction* AddTwoPartButton(QToolBar* toolbar, mfcx::CCommandManager& commands, int id, int arrowCommand);
} // namespace otx
