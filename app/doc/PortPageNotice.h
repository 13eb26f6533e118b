#pragma once
// The "Notice" page of a port's sheet: the port's notice from the installed notices, shown inert in the
// browser host (no scripts, no fetching, every link decided by the host), under a link line with the
// notices' issue date that asks the application for the notices dialog. Unlike the other pages it does
// not wait to be shown: a publication of the notices updates it at once, so an open sheet never shows
// a notice that was replaced. The opener looks for this page by type to show a port's notice.

#include "doc/Interests.h"
#include "doc/PredictorPage.h"
#include "mfcx/widgets/BrowserX.h"
#include "pmx/Publisher.h"

#include <memory>

class CNotices;
class QMenu;

namespace mfcx
{
class CHyperLinkCtrl;
}

namespace hv
{
class CPortPageNotice : public CPredictorPage,
                        public CInterest_PredictionTime,
                        public pmx::CSubscriber<CNotices>
{
public:
    using CBrowser = mfcx::CBrowserWithCustomEvents<1, CPortPageNotice>;

    static constexpr int kIssueLinkId = 1268;
    static constexpr int kBrowserId = 1030;
    // The context menu's commands, and the application's command that shows the notices dialog.
    static constexpr int kCopyCommand = 32984;
    static constexpr int kScrollListAndChartCommand = 32866;
    static constexpr int kNoticesCommand = 32981;

    // The notices are the application's; they outlive the page.
    explicit CPortPageNotice(CPredictor* predictor, CNotices* notices = nullptr);
    ~CPortPageNotice() override;

    CNotices* GetNotices() const { return m_notices; }
    CBrowser* GetBrowser() const { return m_browser; }
    mfcx::CHyperLinkCtrl* GetIssueLink() const { return m_issueLink; }

    void OnInitPage() override;
    void RefreshFromModel() override { Update(); }
    int GetPageIconId() const override { return 148; }

    // The issue line and the notice.
    void Update();
    // "Notice issued on" and the notices' date when the port has a notice, else "No notice".
    void UpdateIssueLine();
    // Sends the application's notices command to the main window's command routing.
    bool OnIssueLinkClick();

    // The browser's events. Its menu is always the page's; the others are ignored, a "clickevent:" link
    // among them: a notice is downloaded text and may not drive the program.
    bool OnBrowserContextMenu(mfcx::BrowserIndex<1>, int x, int y, const QString& tag, const QString& menuId);
    void OnBrowserClickEvent(mfcx::BrowserIndex<1>, const QString&) {}
    void OnBrowserAppCommand(mfcx::BrowserIndex<1>, int) {}
    void OnBrowserOpenLink(mfcx::BrowserIndex<1>, const QString&) {}

    // The context menu, its items' states set: "Copy" only with a selection in the notice.
    std::unique_ptr<QMenu> CreateContextMenu() const;
    void OnMenuCommand(int command);

    // The port's name as the notices key it.
    QString GetPortName() const;

protected:
    // Shows the menu and answers the chosen command, 0 for none; tests answer without a menu.
    virtual int TrackPopupMenu(QMenu& menu, const QPoint& screenPoint);

    void OnChanged(void* hint) override;
    void OnPublished(CNotices& notices) override;

private:
    CBrowser* m_browser;
    mfcx::CHyperLinkCtrl* m_issueLink;
    CNotices* m_notices;
    bool m_subscribed = false;
};
} // namespace hv
