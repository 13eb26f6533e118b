#pragma once
// "General Notices": the issue date of the installed notices, their general text in an upper pane and
// the ports that have notices in a lower one, each a link that opens the port's sheet, with a link that
// starts the update. The dialog follows every change of the notices and of the prediction time; closing
// it only hides it.
//
// Both panes show text from a download, so every such text is HTML-escaped: the general text shows as
// text (cut, with a note, beyond what the pane lays out quickly) and a port name as a link's text and,
// percent-encoded, in its "clickevent:" address.

#include "doc/Interests.h"
#include "mfcx/widgets/BrowserX.h"
#include "mfcx/widgets/XDialog.h"
#include "pmx/Publisher.h"

#include <QString>

#include <functional>
#include <memory>

class CNotices;
class QLabel;
class QMenu;
class QSplitter;
namespace mfcx
{
class CHyperLinkCtrl;
}

class CNoticesDlg : public mfcx::CXDialog,
                    public hv::CInterest_PredictionTime,
                    public pmx::CSubscriber<CNotices>
{
public:
    static constexpr int IDD = 298;
    static constexpr int IDC_GENERAL = 1265;
    static constexpr int IDC_PORTS = 1266;
    static constexpr int IDC_SPLITTER = 1269;
    static constexpr int IDC_ISSUED = 1272;
    static constexpr int IDC_UPDATE = 1274;
    static constexpr int IDR_NOTICES_MENU = 300;
    static constexpr int ID_NOTICES_COPY = 32984;
    // The pane lays out about 1 MB of HTML in 0.6 s; a longer general text is cut there.
    static constexpr qsizetype kMaxGeneralTextChars = 100 * 1024;

    using ShowPortHook = std::function<void(const QString& name)>;
    using UpdateHook = std::function<void()>;

    // The notices are not owned and must outlive the dialog. showPort opens a port's sheet by name
    // (default: the document's), update starts the update road.
    CNoticesDlg(CNotices* notices, QWidget* parent, UpdateHook update, ShowPortHook showPort = {});
    ~CNoticesDlg() override;

    void Refresh();
    void UpdateIssuedLabel();
    // Hides; the dialog stays for the next "Notices..." command.
    void OnOK();

    // The panes' pages.
    static QString BuildPortListHtml(const CNotices& notices);
    static QString BuildGeneralHtml(const CNotices& notices);

    // The text after "clickevent:" in the port pane.
    void OnPortLinkClicked(const QString& text);
    void OnUpdateLinkClicked();
    // The "Copy" menu of a pane, enabled when there are notices and the clipboard can take them.
    std::unique_ptr<QMenu> MakeCopyMenu(mfcx::CBrowserX& pane) const;
    virtual bool OnPortListContextMenu(int x, int y);
    virtual bool OnGeneralContextMenu(int x, int y);

    // The panes' hooks.
    bool OnBrowserContextMenu(mfcx::BrowserIndex<0>, int x, int y, const QString&, const QString&)
    {
        return OnGeneralContextMenu(x, y);
    }
    bool OnBrowserContextMenu(mfcx::BrowserIndex<1>, int x, int y, const QString&, const QString&)
    {
        return OnPortListContextMenu(x, y);
    }
    void OnBrowserClickEvent(mfcx::BrowserIndex<0>, const QString&) {}
    void OnBrowserClickEvent(mfcx::BrowserIndex<1>, const QString& text) { OnPortLinkClicked(text); }
    void OnBrowserAppCommand(mfcx::BrowserIndex<0>, int) {}
    void OnBrowserAppCommand(mfcx::BrowserIndex<1>, int) {}
    void OnBrowserOpenLink(mfcx::BrowserIndex<0>, const QString&) {}
    void OnBrowserOpenLink(mfcx::BrowserIndex<1>, const QString&) {}

    void OnChanged(void* hint) override;
    void OnPublished(CNotices& notices) override;

    mfcx::CBrowserX* GetGeneralPane() const;
    mfcx::CBrowserX* GetPortPane() const;
    QLabel* GetIssuedLabel() const { return m_issued; }
    mfcx::CHyperLinkCtrl* GetUpdateLink() const { return m_updateLink; }

protected:
    bool OnInitDialog() override;
    void done(int result) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The menu's choice at the point; null when none was taken (a test answers for the user).
    virtual QAction* TrackMenu(QMenu& menu, QPoint screenPoint);
    bool RunCopyMenu(mfcx::CBrowserX& pane, int x, int y);

    CNotices* m_notices;
    UpdateHook m_update;
    ShowPortHook m_showPort;
    QLabel* m_issued = nullptr;
    mfcx::CHyperLinkCtrl* m_updateLink = nullptr;
    QSplitter* m_splitter = nullptr;
    mfcx::CBrowserWithCustomEvents<0, CNoticesDlg>* m_general = nullptr;
    mfcx::CBrowserWithCustomEvents<1, CNoticesDlg>* m_ports = nullptr;
    bool m_subscribed = false;
};
