#pragma once
// Places windows of the program on screen before they are first shown: cascades remembered per screen
// from the main window's corner, centred on the work area without covering another of the program's
// dialogs, or beside or centred on the parent, always inside the work area of the chosen screen. A window already shown is only brought
// to the front. Top-level stacking is not readable from Qt, so the program's own top-level windows are
// kept in activation order here; IsWindowObscured and the covering test read that order.

#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

namespace mfcx
{
class CDlgPositioner
{
public:
    // 0 the default positioner's mode; 1 centred avoiding the program's dialogs; 2 cascade down from the
    // left, 3 from the right; 4 diagonal cascade; 5 beside the parent; 6 centred on the parent.
    explicit CDlgPositioner(int mode) : m_mode(mode) {}
    virtual ~CDlgPositioner() = default;

    // The mode of the application-wide default positioner (0 means 3).
    static void SetDefaultMode(int mode);
    static int GetDefaultMode();

    // False without a window. Without activate the window is neither activated nor given the focus.
    bool PositionWindow(QWidget* window, QWidget* reference, bool activate) const;

    // The remembered cascade positions of all screens are forgotten (tests).
    static void ForgetPositions();

    // Whether the rectangle, grown by 3 pixels a side, wholly contains a visible captioned top-level
    // window of the program (other than the one being placed).
    class CDoesRectHideOtherWindows
    {
    public:
        CDoesRectHideOtherWindows(QRect candidate, const QWidget* placed)
            : m_candidate(candidate), m_placed(placed)
        {
        }
        virtual ~CDoesRectHideOtherWindows() = default;
        bool Covers() const;

    private:
        QRect m_candidate;
        const QWidget* m_placed;
    };

    int GetMode() const { return m_mode; }

private:
    // Where the cascading modes start and run: the part of the work area from the main window's top-left
    // corner down when the main window is shown on that screen, else the work area.
    QRect CascadeArea(const QWidget* window, const QScreen* screen, QRect work) const;
    QPoint Candidate(const QWidget* window, QScreen* screen, QRect work, QSize size, int topLimit) const;

    int m_mode;
};

// The screen of the program's main window.
class CDlgMonitor
{
public:
    virtual ~CDlgMonitor() = default;
    // The window the positioner falls back to; null: none (the primary screen is used).
    static void SetMainWindow(QWidget* window);
    static QWidget* GetMainWindow();
    // The screen nearest to the window (by its screen rectangle); the primary screen for null.
    static QScreen* NearestScreen(const QWidget* window);
    // The screen that holds the largest share of the rectangle; the one nearest to it when none does.
    static QScreen* NearestScreen(const QRect& rect);
    QScreen* GetScreen() const { return NearestScreen(GetMainWindow()); }
};

// Where a widget lies on the screens: a window's frame, any other widget's own rectangle in screen
// coordinates (a child's frame geometry is relative to its parent).
QRect ScreenRect(const QWidget* widget);

// The top-left corner of a pop-up of the size opened against its control (screen rectangle): below the
// control, its right edge at the control's (its left edge, with alignLeft), on the screen that holds the
// control; above the control when there is no room below; moved onto that screen where it would leave it.
QPoint PopupPosition(const QRect& control, QSize size, bool alignLeft);

// Whether a top-level window of the program activated after it, and visible, overlaps the window.
bool IsWindowObscured(const QWidget* window);
// The program's top-level windows, last activated or raised first (visible or not).
QList<QWidget*> TopLevelOrder();
} // namespace mfcx
