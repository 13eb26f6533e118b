#pragma once
// Tooltips whose text depends on the exact mouse position, shown in a bubble 16 pixels below and to
// the right of the cursor. The target window is subclassed; its mouse moves, leaves, wheel turns and
// context menus are watched, and a hover is the mouse resting for the hover time. A hover tooltip stays
// while the mouse stays within the tolerance of the hover point; a live one refreshes every second.
// Derived classes give the content for a point in the target's client coordinates.

#include "mfcx/widgets/BubbleWnd.h"
#include "winx/Ticker.h"
#include "winx/widgets/SubclassWnd.h"

#include <QPoint>

#include <memory>

class QWidget;

namespace mfcx
{
class CToolTipWnd_Impl : public winx::CSubclassWnd
{
public:
    // Window messages the target's procedure handles.
    static constexpr UINT WM_DESTROY = 0x0002;
    static constexpr UINT WM_SIZE = 0x0005;
    static constexpr UINT WM_CONTEXTMENU = 0x007B;
    static constexpr UINT WM_MOUSEMOVE = 0x0200;
    static constexpr UINT WM_MOUSEWHEEL = 0x020A;
    static constexpr UINT WM_MOUSEHOVER = 0x02A1;
    static constexpr UINT WM_MOUSELEAVE = 0x02A3;
    // How long the mouse must rest for a hover.
    static constexpr int kHoverMs = 400;

    CToolTipWnd_Impl(int alignment, int tolerance, bool live, bool noTheme);
    ~CToolTipWnd_Impl() override;

    // Subclasses the target (null detaches) and creates the bubble with it as owner.
    bool Attach(QWidget* target);
    void OnTik(winx::TickerNumber<1>);

    winx::LRESULT WindowProc(UINT message, winx::WPARAM wParam, winx::LPARAM lParam) override;

    CBubbleWnd& GetBubble() { return m_bubble; }
    bool IsShown() const { return m_shown; }
    bool IsTracking() const { return m_tracking; }
    bool IsRefreshing() const { return m_ticker.IsActive(); }

protected:
    virtual SToolTipContent GetMoveToolTip(int x, int y) = 0;
    virtual SToolTipContent GetHoverToolTip(int x, int y) = 0;
    virtual void OnShowToolTip(int x, int y) { (void)x, (void)y; }
    virtual void OnHideToolTip() {}

private:
    class CEventWatch;

    void Update(const QPoint& point, const SToolTipContent& content);
    void OnHover();
    void HideBubble();
    bool CursorShowing() const;

    CBubbleWnd m_bubble;
    QWidget* m_target = nullptr;
    bool m_tracking = false;
    int m_tolerance = 0;
    QPoint m_hoverPoint{-1, -1};
    bool m_shown = false;
    bool m_live = false;
    QPoint m_lastMovePoint{-1, -1};
    winx::CTicker<1, CToolTipWnd_Impl> m_ticker{this};
    std::unique_ptr<CEventWatch> m_watch;
};

// The tooltip of a window whose text a provider gives for a client pixel
// (SToolTipContent GetTooltipText(const QPoint&)), shown on hover only. Owner is the window watched.
template <class Owner, class Provider = Owner> class CToolTipWnd : public CToolTipWnd_Impl
{
public:
    CToolTipWnd(int alignment, int tolerance, bool live, bool noTheme)
        : CToolTipWnd_Impl(alignment, tolerance, live, noTheme)
    {
    }

    // Watches the owner and asks the provider; both outlive the tooltip or are detached first.
    bool Create(Owner* owner, Provider* provider)
    {
        m_provider = provider;
        return Attach(owner);
    }

protected:
    SToolTipContent GetMoveToolTip(int, int) override { return {}; }
    SToolTipContent GetHoverToolTip(int x, int y) override
    {
        return m_provider ? SToolTipContent(m_provider->GetTooltipText(QPoint(x, y))) : SToolTipContent();
    }

private:
    Provider* m_provider = nullptr;
};
} // namespace mfcx
