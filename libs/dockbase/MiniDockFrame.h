#pragma once
// The frame of a floating panel: its own caption with the panel's title, a maximise (restore) button and
// a close button, and a menu on the caption ("Allow Docking", "Close", "Maximize", "Restore"). Maximised,
// the panel fills the work area of the screen it is on and cannot be dragged; restoring gives back the
// exact earlier rectangle. The floating panel is the window; this draws and drives its caption.

#include <QObject>
#include <QRect>

class QAction;
class QMenu;
class QMouseEvent;
class QPainter;

namespace dockbase
{
class CDockPanel;

inline constexpr int SC_MAXIMIZE = 0xF030;
inline constexpr int SC_RESTORE = 0xF120;
inline constexpr int SC_CLOSE = 0xF060;

class CXMiniDockFrameWnd : public QObject
{
public:
    explicit CXMiniDockFrameWnd(CDockPanel* panel);
    ~CXMiniDockFrameWnd() override;

    CDockPanel* GetPanel() const { return m_panel; }
    bool IsMaximised() const { return m_maximised; }
    QRect GetRestoreRect() const { return m_restoreRect; }

    // SC_MAXIMIZE, SC_RESTORE, SC_CLOSE or the allow-docking command; false for anything else.
    bool OnSysCommand(int command);

    // The caption menu with its items' states refreshed (made on first use, then kept).
    QMenu* GetSystemMenu();

    // In the caption's coordinates.
    static QRect MaximiseButtonRect(const QRect& caption);
    static QRect CloseButtonRect(const QRect& caption);
    // Active: the panel is the active one and the main window or the panel is the active window.
    bool IsCaptionActive() const;

    void Paint(QPainter& painter, const QRect& caption) const;
    // The caption's mouse; false lets the panel handle it (a drag, docking on a double click).
    bool MousePress(QMouseEvent* event, const QRect& caption);
    bool MouseMove(QMouseEvent* event, const QRect& caption);
    bool MouseRelease(QMouseEvent* event, const QRect& caption);
    bool MouseDoubleClick(QMouseEvent* event, const QRect& caption);

private:
    void Maximise();
    void Restore();
    void UpdateMenuStates();

    CDockPanel* m_panel;
    bool m_maximised = false;
    bool m_maxPressed = false;
    bool m_closePressed = false;
    QRect m_restoreRect;
    QMenu* m_menu = nullptr;
    QAction* m_allowDocking = nullptr;
    QAction* m_maximise = nullptr;
    QAction* m_restore = nullptr;
};
} // namespace dockbase
