#pragma once
// A child window that shows HTML made by the program (notice lists, export previews, port notices). It
// does not browse: the content is handed over as a text, and every link is decided by the host. A
// "clickevent:" link becomes a call on the owner, an "about:blank#name" link scrolls to the anchor, web
// and mail links go to the desktop, local documents open only after a question, programs never.
//
// A page picks its context menu with anchors named "ctx:" and the menu's id: a mark names the menu for
// the rest of its paragraph or table cell, up to the next mark ("ctx:" alone ends it). The id is read
// for each menu and kept nowhere.

#include "mfcx/widgets/XWnd.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <type_traits>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QUrl;

namespace mfcx
{
class CRedrawLock;

// The browser commands of the desktop's extra keys and mouse buttons.
enum EBrowserAppCommand
{
    APPCOMMAND_BROWSER_BACKWARD = 1,
    APPCOMMAND_BROWSER_FORWARD = 2,
    APPCOMMAND_BROWSER_REFRESH = 3,
    APPCOMMAND_BROWSER_STOP = 4,
    APPCOMMAND_BROWSER_SEARCH = 5,
    APPCOMMAND_BROWSER_FAVORITES = 6,
    APPCOMMAND_BROWSER_HOME = 7,
};

class CBrowserX : public CXWnd
{
public:
    explicit CBrowserX(bool openWebLinksExternally = true, QWidget* parent = nullptr);
    ~CBrowserX() override;

    // Takes the place, id and layout slot of the dialog's placeholder control; false when there is none.
    bool CreateFromDlgItem(int id, QWidget* dialog);
    // Shows the HTML; a scroll position other than -1 is restored once it has loaded.
    void Navigate(const QString& content, int scrollPosition = -1);
    bool CanCopy() const;
    // Copies the selection, or the whole page when nothing is selected (leaving nothing selected).
    void CopyToClipboard();
    void SelectAll();
    // Opens the find bar with the text (an empty text keeps the bar's last one) and looks for it.
    void Find(const QString& text);
    // Decides the link and carries the decision out; true when the control must not navigate.
    bool OnBeforeNavigate(const QString& url);

    QTextBrowser* GetControl() const;
    QWidget* GetFindBar() const { return m_findBar; }
    QLineEdit* GetFindEdit() const { return m_findEdit; }

    // x and y on the screen; tag is the element's kind ("A", "IMG", "TD", "BODY"). False lets the
    // control show its own menu.
    virtual bool OnContextMenuRequest(int /*x*/, int /*y*/, const QString& /*tag*/, const QString& /*menuId*/)
    {
        return false;
    }
    virtual void OnClickEvent(const QString& /*text*/) {}
    virtual void OnAppCommandEvent(int /*command*/) {}
    // Called just before the desktop is asked to open the link.
    virtual void OnOpenLink(const QString& /*url*/) {}
    virtual void OnContentSettled() {}
    // F1: the parent gets the key, as help requests travel up to the window that has help.
    virtual void OnHelpKey();

    // The texts of the element under a point of the control's viewport: its kind and its "ctx:" menu id.
    void ContextMenuTarget(QPoint viewportPoint, QString* tag, QString* menuId) const;

protected:
    // Escape in the find bar closes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CBrowserCtrl;
    friend class CBrowserCtrl;

    void OnAnchorClicked(const QUrl& url);
    void ScrollToAnchor(const QString& name);
    void OpenWithDesktop(const QString& url, int failureCode);
    bool FindNext(bool backward);

    CBrowserCtrl* m_control;
    QWidget* m_findBar;
    QLineEdit* m_findEdit;
    QLabel* m_findStatus;
    QString m_clickedHref;
    int m_scrollPosition = -1;
    bool m_openWebLinksExternally;
    std::unique_ptr<CRedrawLock> m_redrawLock;
};

// Tells one owner's hooks apart when it holds several browsers: OnBrowserClickEvent(BrowserIndex<1>, ...).
template <int N> using BrowserIndex = std::integral_constant<int, N>;

// A browser whose events go to its owner's hooks for index N.
template <int N, class Owner> class CBrowserWithCustomEvents : public CBrowserX
{
public:
    explicit CBrowserWithCustomEvents(Owner* owner, bool openWebLinksExternally = true, QWidget* parent = nullptr)
        : CBrowserX(openWebLinksExternally, parent), m_owner(owner)
    {
    }

    bool OnContextMenuRequest(int x, int y, const QString& tag, const QString& menuId) override
    {
        return m_owner->OnBrowserContextMenu(BrowserIndex<N>{}, x, y, tag, menuId);
    }
    void OnClickEvent(const QString& text) override { m_owner->OnBrowserClickEvent(BrowserIndex<N>{}, text); }
    void OnAppCommandEvent(int command) override { m_owner->OnBrowserAppCommand(BrowserIndex<N>{}, command); }
    void OnOpenLink(const QString& url) override { m_owner->OnBrowserOpenLink(BrowserIndex<N>{}, url); }

private:
    Owner* m_owner;
};
} // namespace mfcx
