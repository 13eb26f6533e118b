/*
 * Shows HTML that the program supplies in a text browser with a find bar, and lets the host object
 * decide about links, keys and menus. The inner control passes such input on and opens no link
 * itself. A click goes from the mouse release through anchorClicked to OnAnchorClicked and
 * OnBeforeNavigate, where DecideLink picks the action that is then carried out. m_clickedHref
 * carries the link's original text along that path and holds it for one click. The find bar, the
 * typed text and Find all search through FindNext, which starts at the control's text cursor.
 */
#include "mfcx/widgets/BrowserX.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "mfcx/BrowserLinks.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextTable>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace mfcx
{
namespace
{
constexpr int kSettleDelayMs = 100;
// A file of exactly 16777216 bytes is still loaded; one byte more is not.
constexpr qint64 kMaxResourceBytes = 16 * 1024 * 1024;
// Codes for env::GetShellExecuteErrorText. The desktop call reports just success or failure, so
// the caller of OpenWithDesktop picks the likelier reason.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_NOASSOC = 31;
constexpr QChar kByteOrderMark(0xFEFF);

// The caller passes __LINE__, since in here it would be the same for every text.
QString Text(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

// Gives 0 for a key that is no browser key; keyPressEvent takes that as a sign to leave the key to
// the text browser.
int AppCommandOfKey(int key)
{
    switch (key)
    {
    case Qt::Key_Back:
        return APPCOMMAND_BROWSER_BACKWARD;
    case Qt::Key_Forward:
        return APPCOMMAND_BROWSER_FORWARD;
    case Qt::Key_Refresh:
        return APPCOMMAND_BROWSER_REFRESH;
    case Qt::Key_Stop:
        return APPCOMMAND_BROWSER_STOP;
    case Qt::Key_Search:
        return APPCOMMAND_BROWSER_SEARCH;
    case Qt::Key_Favorites:
        return APPCOMMAND_BROWSER_FAVORITES;
    case Qt::Key_HomePage:
        return APPCOMMAND_BROWSER_HOME;
    default:
        return 0;
    }
}
} // namespace

// The control: keys, menus and the desktop's browser buttons go to the host first.
class CBrowserX::CBrowserCtrl : public QTextBrowser
{
public:
    explicit CBrowserCtrl(CBrowserX* host) : QTextBrowser(host), m_host(host)
    {
        // With link opening off, QTextBrowser still emits anchorClicked but does not load the
        // target, so OnAnchorClicked gets to decide.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setUndoRedoEnabled(false);
        // A scroll bar that appeared part way through a load would make the page be laid out twice.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
        if (ctrl && (event->key() == Qt::Key_C || event->key() == Qt::Key_Insert))
            m_host->CopyToClipboard();
        else if (ctrl && event->key() == Qt::Key_A)
            m_host->SelectAll();
        else if (ctrl && event->key() == Qt::Key_F)
            m_host->Find(QString());
        else if (event->key() == Qt::Key_F5)
            ; // the content is the program's: there is nothing to reload
        else if (event->key() == Qt::Key_F1)
            m_host->OnHelpKey();
        else if (const int command = AppCommandOfKey(event->key()))
            m_host->OnAppCommandEvent(command);
        else
        {
            // The base class decides for itself whether it accepts the key, so this path returns
            // before the accept below.
            QTextBrowser::keyPressEvent(event);
            return;
        }
        // Keys handled above stop here; an ignored key would travel on to the parent widget.
        event->accept();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // The side buttons of a mouse give the same commands as the Back and Forward keys.
        if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton)
        {
            m_host->OnAppCommandEvent(event->button() == Qt::BackButton ? APPCOMMAND_BROWSER_BACKWARD
                                                                        : APPCOMMAND_BROWSER_FORWARD);
            event->accept();
            return;
        }
        QTextBrowser::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click's link as written; Qt hands it over parsed, with some characters escaped.
        m_host->m_clickedHref = anchorAt(event->position().toPoint());
        // The base class emits anchorClicked from inside this call, so the link must be stored
        // before it. Clearing it afterwards keeps a link later activated by keyboard from being
        // taken for this click.
        QTextBrowser::mouseReleaseEvent(event);
        m_host->m_clickedHref.clear();
    }

    // Pictures come from the program's resources and ordinary local files only: a device or pipe named
    // by downloaded markup would be read without end.
    QVariant loadResource(int type, const QUrl& name) override
    {
        // The name is resolved against the page's own address first. Addresses that are neither
        // local files nor relative, such as "qrc:" ones, skip the file check and go to the base
        // class.
        if (const QUrl url = source().resolved(name); url.isLocalFile() || url.isRelative())
        {
            const QFileInfo file(url.isLocalFile() ? url.toLocalFile() : url.path());
            // Empty rather than null: a null answer makes the document read the file itself.
            if (!file.isFile() || file.size() > kMaxResourceBytes)
                return QVariant(QByteArray());
        }
        return QTextBrowser::loadResource(type, name);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QString tag;
        QString menuId;
        m_host->ContextMenuTarget(event->pos(), &tag, &menuId);
        // True means the host has dealt with the request; otherwise the standard menu is shown.
        if (m_host->OnContextMenuRequest(event->globalPos().x(), event->globalPos().y(), tag, menuId))
            return;
        // The caller owns the menu that createStandardContextMenu returns.
        std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
        menu->exec(event->globalPos());
    }

private:
    // Not owned: the host is the control's Qt parent and deletes it.
    CBrowserX* m_host;
};

CBrowserX::CBrowserX(bool openWebLinksExternally, QWidget* parent)
    : CXWnd(parent), m_control(new CBrowserCtrl(this)), m_findBar(new QWidget(this)),
      m_findEdit(new QLineEdit(m_findBar)), m_findStatus(new QLabel(m_findBar)),
      m_openWebLinksExternally(openWebLinksExternally)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the control the spare height, so the find bar takes only what it
    // needs.
    layout->addWidget(m_control, 1);
    layout->addWidget(m_findBar);

    auto* bar = new QHBoxLayout(m_findBar);
    bar->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(Text(u"Find:", __LINE__), m_findBar);
    label->setBuddy(m_findEdit);
    auto* previous = new QPushButton(Text(u"Previous", __LINE__), m_findBar);
    auto* next = new QPushButton(Text(u"Next", __LINE__), m_findBar);
    auto* close = new QToolButton(m_findBar);
    close->setText(QStringLiteral("\u00D7"));
    close->setAutoRaise(true);
    close->setToolTip(Text(u"Close", __LINE__));
    // In a dialog, an auto-default button would react to Enter, which here belongs to the search
    // field. Without focus of their own, the buttons leave the typing position in that field.
    for (QPushButton* button : {previous, next})
    {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    bar->addWidget(label);
    bar->addWidget(m_findEdit, 1);
    bar->addWidget(previous);
    bar->addWidget(next);
    bar->addWidget(m_findStatus);
    bar->addWidget(close);
    m_findBar->hide();

    connect(m_control, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnAnchorClicked(url); });
    // returnPressed carries no modifiers, so the keyboard state is asked for: Shift+Enter searches
    // backward.
    connect(m_findEdit, &QLineEdit::returnPressed, this,
            [this] { FindNext((QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0); });
    // Reacts to typing only; the setText in Find does not emit textEdited, so it causes no second
    // search. With "ab" found at 10 to 12, typing "c" searches from 10 and can find "abc" there,
    // which a search from 12 would miss.
    connect(m_findEdit, &QLineEdit::textEdited, this, [this] {
        // Each new letter searches again from where the last match began.
        QTextCursor from = m_control->textCursor();
        from.setPosition(from.selectionStart());
        m_control->setTextCursor(from);
        FindNext(false);
    });
    connect(previous, &QPushButton::clicked, this, [this] { FindNext(true); });
    connect(next, &QPushButton::clicked, this, [this] { FindNext(false); });
    connect(close, &QToolButton::clicked, this, [this] {
        m_findBar->hide();
        m_control->setFocus();
    });
    // Lets eventFilter see Escape before the line edit does.
    m_findEdit->installEventFilter(this);
}

CBrowserX::~CBrowserX() = default;

QTextBrowser* CBrowserX::GetControl() const
{
    return m_control;
}

// Puts this widget in the place of a dialog's placeholder, taking over its parent, geometry,
// layout slot and id. Returns false and changes nothing when the dialog is null, the id is not
// found, or this widget already has the id.
bool CBrowserX::CreateFromDlgItem(int id, QWidget* dialog)
{
    QWidget* placeholder = dialog ? GetDlgItem(dialog, id) : nullptr;
    if (!placeholder || placeholder == this)
        return false;
    QWidget* parent = placeholder->parentWidget();
    // setParent hides the widget, which is why show is called at the end.
    setParent(parent);
    setGeometry(placeholder->geometry());
    // replaceWidget hands back the placeholder's layout item for the caller to delete, or null
    // when the placeholder is not in the layout; deleting null does nothing.
    if (QLayout* layout = parent->layout())
        delete layout->replaceWidget(placeholder, this, Qt::FindChildrenRecursively);
    placeholder->hide();
    // The placeholder gives up the id first, so that a later lookup finds this widget and not the
    // hidden one.
    SetDlgCtrlID(placeholder, 0);
    SetDlgCtrlID(this, id);
    show();
    return true;
}

// Replaces the page and, unless scrollPosition is -1, scrolls to that position. The order matters:
// content, layout, scroll bar, then painting again. Set before the layout, the position would be
// limited to the old page's scroll range.
void CBrowserX::Navigate(const QString& content, int scrollPosition)
{
    m_scrollPosition = scrollPosition;
    // No painting of the half-loaded page; the lock ends when the content has settled.
    m_redrawLock = std::make_unique<CRedrawLock>(m_control->viewport());
    // A leading byte order mark is dropped so that it does not become part of the page's text.
    m_control->setHtml(LimitTableNesting(content.startsWith(kByteOrderMark) ? content.mid(1) : content));
    // Lay the document out now so that the scroll range is that of the new content.
    m_control->document()->documentLayout()->documentSize();
    if (m_scrollPosition != -1)
        m_control->verticalScrollBar()->setValue(m_scrollPosition);
    m_scrollPosition = -1;
    // Painting resumes here, already at the right scroll position and before OnContentSettled
    // runs.
    m_redrawLock.reset();
    // Every call starts a timer of its own, so two quick calls lead to two OnContentSettled calls.
    // With this as the context object, Qt drops the callback if the widget is destroyed first.
    QTimer::singleShot(kSettleDelayMs, this, [this] { OnContentSettled(); });
}

bool CBrowserX::CanCopy() const
{
    return QApplication::clipboard() != nullptr;
}

void CBrowserX::CopyToClipboard()
{
    if (!CanCopy())
        return;
    // Copies the selection if there is one, otherwise the whole page.
    if (m_control->textCursor().hasSelection())
    {
        m_control->copy();
        return;
    }
    m_control->selectAll();
    m_control->copy();
    // Takes back the selection that was made just for copying; the cursor is left at the end of
    // the text.
    QTextCursor cursor = m_control->textCursor();
    cursor.clearSelection();
    m_control->setTextCursor(cursor);
}

void CBrowserX::SelectAll()
{
    m_control->selectAll();
}

// Opens the find bar. An empty text, as Ctrl+F passes it, keeps what was typed before and does not
// search; any other text is searched for at once.
void CBrowserX::Find(const QString& text)
{
    m_findBar->show();
    if (!text.isEmpty())
    {
        m_findEdit->setText(text);
        QTextCursor start = m_control->textCursor();
        // Starting at the beginning of the selection lets the current match be found again instead
        // of skipped.
        start.setPosition(start.selectionStart());
        m_control->setTextCursor(start);
        FindNext(false);
    }
    m_findEdit->selectAll();
    m_findEdit->setFocus();
}

// Selects the next match in the given direction and returns whether there was one. An empty search
// text gives false without the "Not found" message.
bool CBrowserX::FindNext(bool backward)
{
    const QString text = m_findEdit->text();
    m_findStatus->clear();
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (m_control->find(text, flags))
        return true;
    // Go round once from the other end.
    QTextCursor wrap = m_control->textCursor();
    wrap.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    // The wrapped search starts from the control's cursor, so the cursor has to be moved first. If
    // this search fails too, it stays at that end of the text and the earlier selection is gone.
    m_control->setTextCursor(wrap);
    if (m_control->find(text, flags))
        return true;
    m_findStatus->setText(Text(u"Not found", __LINE__));
    return false;
}

bool CBrowserX::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_findEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    {
        m_findBar->hide();
        m_control->setFocus();
        // Returning true keeps Escape from going further, where it could close a surrounding
        // dialog.
        return true;
    }
    return CXWnd::eventFilter(watched, event);
}

void CBrowserX::OnHelpKey()
{
    if (QWidget* parent = parentWidget())
    {
        // The control used up the real F1, so a new key event is made for the parent. sendEvent
        // delivers before it returns, which allows the event to live on the stack.
        QKeyEvent help(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(parent, &help);
    }
}

// Says what lies under a point of the viewport: tag is "A", "IMG", "TD" or "BODY", and menuId is
// the text after a "ctx:" mark, or empty.
void CBrowserX::ContextMenuTarget(QPoint viewportPoint, QString* tag, QString* menuId) const
{
    tag->clear();
    menuId->clear();
    // The layout counts from the top of the document, so the scrolled distance is added: a point
    // at y = 30 with the bar at 500 is at 530.
    const QPoint documentPoint(viewportPoint.x() + m_control->horizontalScrollBar()->value(),
                               viewportPoint.y() + m_control->verticalScrollBar()->value());
    // With ExactHit the result is -1 where the point is not on any content, such as an empty
    // margin.
    const int position = m_control->document()->documentLayout()->hitTest(documentPoint, Qt::ExactHit);
    if (position < 0)
    {
        *tag = QStringLiteral("BODY");
        return;
    }
    // The format of the character under the point is the one before a cursor just behind it.
    QTextCursor cursor(m_control->document());
    // For a hit at position 7 the cursor goes to 8, and charFormat then describes character 7.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    // The last "ctx:" mark before the point in its paragraph or cell names the menu.
    const QTextBlock block = m_control->document()->findBlock(position);
    // Fragments that begin after the point are not looked at, and a later mark overwrites an
    // earlier one. A mark "ctx:12" gives the menu id "12".
    for (auto it = block.begin(); !it.atEnd() && it.fragment().position() <= position; ++it)
        for (const QString& name : it.fragment().charFormat().anchorNames())
            if (name.startsWith(u"ctx:"))
                *menuId = name.mid(4);
    // The order of the tests sets the priority: a linked picture counts as "A", and a link or
    // picture inside a table is not reported as "TD".
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        *tag = QStringLiteral("A");
    else if (format.isImageFormat())
        *tag = QStringLiteral("IMG");
    else if (cursor.currentTable())
        *tag = QStringLiteral("TD");
    else
        *tag = QStringLiteral("BODY");
}

void CBrowserX::OnAnchorClicked(const QUrl& url)
{
    // The link as the page wrote it where the click is known; Qt's form of it otherwise (spaces as
    // "%20"). A bare "#name" is relative to the page, which stands at "about:blank".
    const QString clicked = std::exchange(m_clickedHref, QString());
    // The stored text is used only if it parses to the same address as the one reported, so a text
    // from another link is not taken.
    QString text = !clicked.isEmpty() && QUrl(clicked) == url ? clicked
                                                             : url.toString(QUrl::PrettyDecoded | QUrl::EncodeSpaces);
    // "#top" becomes "about:blank#top".
    if (text.startsWith(u'#'))
        text.prepend(QStringLiteral("about:blank"));
    // The result can be ignored here, because the control does not follow links by itself.
    OnBeforeNavigate(text);
}

bool CBrowserX::OnBeforeNavigate(const QString& url)
{
    // Carries out what DecideLink chose and returns its cancel flag.
    const SLinkDecision decision = DecideLink(url, true, m_openWebLinksExternally);
    switch (decision.action)
    {
    case ELinkAction::anchor:
        ScrollToAnchor(decision.text);
        break;
    case ELinkAction::clickEvent:
        OnClickEvent(decision.text);
        break;
    case ELinkAction::open:
        // The host hears of the link before the attempt, so this call does not mean that the link
        // was opened.
        OnOpenLink(decision.text);
        OpenWithDesktop(decision.text, SE_ERR_NOASSOC);
        break;
    case ELinkAction::askToOpen:
    {
        QString question = Text(u"Open the local document \"%1\"?", __LINE__).arg(decision.text);
        // The second button, No, is the default, and any answer but Yes leaves the document
        // closed.
        if (GetInteraction().MessageBox(this, question, QApplication::applicationDisplayName(),
                                        MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            break;
        const QString url = QUrl::fromLocalFile(decision.text).toString();
        OnOpenLink(url);
        // The reason shown on failure depends on the file: an existing one is reported as having
        // no associated program, a missing one as not found.
        OpenWithDesktop(url, QFileInfo::exists(decision.text) ? SE_ERR_NOASSOC : SE_ERR_FNF);
        break;
    }
    case ELinkAction::refuseProgram:
        // The desktop is not called for these links; the user is just told where the link leads.
        GetInteraction().MessageBox(
            this, Text(u"The link leads to a program or script, which is not opened:\n\n%1", __LINE__).arg(decision.text),
            QApplication::applicationDisplayName(), MB_OK | MB_ICONWARNING);
        break;
    case ELinkAction::load:
    case ELinkAction::ignore:
        // The control has no web engine: a link it could load itself shows nothing new.
        break;
    }
    return decision.cancel;
}

void CBrowserX::ScrollToAnchor(const QString& name)
{
    // A link with an empty anchor name leaves the page where it is.
    if (!name.isEmpty())
        m_control->scrollToAnchor(name);
}

// Hands the address to the desktop and shows a box only on failure, with the text that belongs to
// failureCode.
void CBrowserX::OpenWithDesktop(const QString& url, int failureCode)
{
    if (GetInteraction().OpenWithDesktop(QUrl(url)))
        return;
    GetInteraction().MessageBox(this,
                                Text(u"Unable to open link\n\n", __LINE__) + env::GetShellExecuteErrorText(failureCode),
                                QApplication::applicationDisplayName(), MB_OK);
}
} // namespace mfcx
