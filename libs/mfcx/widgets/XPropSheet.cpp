/*
 * Shows shared property pages in a tabbed dialog or, as a wizard, in a stack with Back, Next and
 * Finish, either modal or modeless. Changing pages first asks the old page to let go and then
 * activates the new one; m_activeIndex records which page is active, independently of the tab
 * widget. Button clicks become command ids in OnCommand, which stores modified pages before it
 * closes, hides or ends the sheet. Pages report their first edit back, and the tabbed sheet's
 * buttons follow from whether any page is modified. Qt parents the pages while shared pointers own
 * them, so they must be detached before the sheet's children are destroyed.
 */
#include "mfcx/widgets/XPropSheet.h"

#include "env/ContextScope.h"
#include "mfcx/CommandIds.h"
#include "env/ErrorText.h"
#include "mfcx/DialogZOrder.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace mfcx
{
// A wizard has m_stack and no m_tabs, m_ok or m_apply; a tabbed sheet has m_tabs and no m_stack or
// wizard buttons. The other methods test these pointers or m_wizard before using them.
CXPropSheet::CXPropSheet(QWidget* parent, bool deleteOnDestroy, bool wizard, const QString& caption)
    : QDialog(parent), m_wizard(wizard), m_deleteOnDestroy(deleteOnDestroy)
{
    setWindowTitle(caption);
    m_layout = new QVBoxLayout(this);
    if (m_wizard)
    {
        m_stack = new QStackedWidget(this);
        SetDlgCtrlID(m_stack, kSheetTabId);
        m_layout->addWidget(m_stack, 1);
        m_line = new QFrame(this);
        m_line->setFrameShape(QFrame::HLine);
        m_line->setFrameShadow(QFrame::Sunken);
        SetDlgCtrlID(m_line, kWizardLineId);
        m_layout->addWidget(m_line);
    }
    else
    {
        m_tabs = new QTabWidget(this);
        SetDlgCtrlID(m_tabs, kSheetTabId);
        // One row of tabs with scroll arrows.
        m_tabs->setUsesScrollButtons(true);
        m_tabs->tabBar()->setExpanding(false);
        m_layout->addWidget(m_tabs, 1);
        connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_layout->addLayout(row);
    const auto text = [](const char16_t* t)
    { return QString::fromUtf16(env::TranslateText(t, __FILE__, __LINE__)); };
    if (m_wizard)
    {
        m_back = AddButton(ID_WIZBACK, text(u"< Back"));
        m_next = AddButton(ID_WIZNEXT, text(u"Next >"));
        m_finish = AddButton(ID_WIZFINISH, text(u"Finish"));
        m_finish->hide();
        m_cancel = AddButton(IDCANCEL, text(u"Cancel"));
        for (QPushButton* b : {m_back, m_next, m_finish, m_cancel})
            row->addWidget(b);
    }
    else
    {
        m_ok = AddButton(IDOK, text(u"Close"));
        m_cancel = AddButton(IDCANCEL, text(u"Cancel"));
        m_apply = AddButton(ID_APPLY_NOW, text(u"Apply"));
        for (QPushButton* b : {m_ok, m_cancel, m_apply})
            row->addWidget(b);
    }
}

CXPropSheet::~CXPropSheet()
{
    // Unsubscribed first, so that a palette change cannot reach a sheet that is being taken apart.
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
    // The pages are shared: take them out of Qt's ownership before the children go.
    while (!m_pages.empty())
        RemoveSharedPage(m_pages.back());
}

QPushButton* CXPropSheet::AddButton(int id, const QString& text)
{
    auto* button = new QPushButton(text, this);
    // Push buttons in a QDialog are auto-default unless told otherwise and would take over Enter
    // when focused; here MakeOkDefault decides the default.
    button->setAutoDefault(false);
    SetDlgCtrlID(button, id);
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    return button;
}

void CXPropSheet::AddSharedPage(const std::shared_ptr<CXPropPage>& page)
{
    if (!page)
        return;
    m_pages.push_back(page);
    page->m_sheet = this;
    // A page sized to its template before the sheet lays it out asks for that room.
    if (page->testAttribute(Qt::WA_Resized) && !page->m_madeSize.isValid())
        page->m_madeSize = page->size();
    page->SetReadOnlyFlag(m_readOnly);
    if (m_tabs)
    {
        // The first tab added becomes current and emits currentChanged; unblocked, that would
        // activate the page before the sheet is initialised.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->addTab(page.get(), page->GetCaption());
    }
    else
        m_stack->addWidget(page.get());
    // ApplyPalette also sets the tab icons, so a page added late gets its icon here.
    if (m_initialised)
        ApplyPalette();
}

void CXPropSheet::RemoveSharedPage(const std::shared_ptr<CXPropPage>& page)
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    const int index = int(it - m_pages.begin());
    {
        // One of the two widgets is null, which QSignalBlocker accepts. Without the blocking,
        // removing the current tab would activate its neighbour.
        const QSignalBlocker tabBlocker(m_tabs);
        const QSignalBlocker stackBlocker(m_stack);
        if (m_tabs)
            m_tabs->removeTab(index);
        else
            m_stack->removeWidget(page.get());
    }
    page->hide();
    page->setParent(nullptr);
    page->m_sheet = nullptr;
    // The argument may refer to the very element erased here, as when the destructor passes
    // m_pages.back(), so page must not be used after this line.
    m_pages.erase(it);
    // With page 2 active, removing page 1 makes the active index 1, still the same page; removing
    // page 3 changes nothing; removing page 2 leaves no active page, and no other is activated in
    // its place.
    if (m_activeIndex == index)
        m_activeIndex = -1;
    else if (m_activeIndex > index)
        --m_activeIndex;
}

CXPropPage* CXPropSheet::GetActivePage() const
{
    return m_activeIndex >= 0 && m_activeIndex < int(m_pages.size())
               ? m_pages[std::size_t(m_activeIndex)].get()
               : nullptr;
}

void CXPropSheet::SetActivePage(const std::shared_ptr<CXPropPage>& page)
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it != m_pages.end())
        SetActivePage(int(it - m_pages.begin()));
}

// Returns false for an index out of range and when the old page refuses to be left; in both cases
// the active page stays.
bool CXPropSheet::SetActivePage(int index)
{
    if (index < 0 || index >= int(m_pages.size()))
        return false;
    if (!m_initialised)
    {
        // Before the window exists only the start page is chosen.
        m_activeIndex = index;
        return true;
    }
    if (index == m_activeIndex)
        return true;
    if (CXPropPage* old = GetActivePage(); old && !old->OnKillActive())
        return false;
    m_activeIndex = index;
    // Tells OnTabChanged that the coming signal is the sheet's own, so the pages are not switched
    // a second time.
    m_switching = true;
    if (m_tabs)
        m_tabs->setCurrentIndex(index);
    else
        m_stack->setCurrentIndex(index);
    m_switching = false;
    m_pages[std::size_t(index)]->OnSetActive();
    return true;
}

void CXPropSheet::OnTabChanged(int index)
{
    if (m_switching || index == m_activeIndex)
        return;
    // The user picked a tab: the old page may refuse to be left.
    CXPropPage* old = GetActivePage();
    // The tab widget already shows the new tab at this point while m_activeIndex still names the
    // old page. On refusal the old tab is put back with signals blocked, so the correction is not
    // taken for another choice by the user.
    if (old && !old->OnKillActive())
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(m_activeIndex);
        return;
    }
    m_activeIndex = index;
    if (CXPropPage* page = GetActivePage())
        page->OnSetActive();
}

// Before initialisation the icons are only loaded; OnInitDialog applies them later through
// ApplyPalette.
void CXPropSheet::SetIcons(int resourceId)
{
    m_bigIcon.LoadResource(resourceId, 2, QSize(32, 32));
    m_smallIcon.LoadResource(resourceId, 2, QSize(16, 16));
    if (m_initialised)
        ApplyPalette();
}

// Next and Finish share one place: either finish flag hides Next. PSWIZB_BACK with
// PSWIZB_DISABLEDFINISH, for example, gives an enabled Back and a visible but disabled Finish.
// With hideCancel, Cancel disappears only while Finish is enabled and returns otherwise; without
// it, Cancel is left as it was.
void CXPropSheet::SetWizardButtonsEx(int flags, bool hideCancel)
{
    if (!m_wizard)
        return;
    m_back->setEnabled((flags & PSWIZB_BACK) != 0);
    const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    m_next->setVisible(!finish);
    m_next->setEnabled((flags & PSWIZB_NEXT) != 0);
    m_finish->setVisible(finish);
    m_finish->setEnabled((flags & PSWIZB_FINISH) != 0);
    if (hideCancel)
        m_cancel->setVisible((flags & PSWIZB_FINISH) == 0);
}

bool CXPropSheet::AnyPageModified() const
{
    return std::any_of(m_pages.begin(), m_pages.end(), [](const auto& page) { return page->IsModified(); });
}

void CXPropSheet::OnPageChanged(CXPropPage* /*page*/)
{
    UpdateButtons();
}

// With nothing modified, the first button reads Close and both Cancel and Apply are disabled.
// Apply is enabled in a modeless sheet only.
void CXPropSheet::UpdateButtons()
{
    if (m_wizard)
        return;
    const bool modified = AnyPageModified();
    m_ok->setText(QString::fromUtf16(env::TranslateText(modified ? u"OK" : u"Close", __FILE__, __LINE__)));
    m_cancel->setEnabled(modified);
    m_apply->setEnabled(modified && m_modeless);
    // The lines above may have disabled the default button, and Enter would then do nothing; this
    // moves the default to OK in that case.
    MakeOkDefault(false);
}

// Looks for the current default button on the active page first, then in the whole sheet. Unless
// forced, OK takes over only from a disabled one: after Apply has stored the pages and gone grey
// it loses the default, while an enabled button keeps it.
void CXPropSheet::MakeOkDefault(bool force)
{
    if (!m_ok)
        return;
    QPushButton* current = nullptr;
    for (QWidget* owner : {static_cast<QWidget*>(GetActivePage()), static_cast<QWidget*>(this)})
    {
        if (!owner || current)
            continue;
        for (QPushButton* button : owner->findChildren<QPushButton*>())
            if (button->isDefault())
            {
                current = button;
                break;
            }
    }
    if (current == m_ok)
        return;
    if (!(current && !current->isEnabled()) && !force)
        return;
    if (current)
        current->setDefault(false);
    m_ok->setDefault(true);
    if (isActiveWindow())
        m_ok->setFocus();
}

// Stops at the first page that fails to validate or store; pages before it stay stored.
bool CXPropSheet::ApplyChanges()
{
    // A copy, so the loop stays valid and the pages stay alive even if storing one changes the
    // sheet's list.
    const auto pages = m_pages;
    for (const auto& page : pages)
        if (page->IsModified() && !page->Apply())
            return false;
    UpdateButtons();
    return true;
}

// Modified pages are passed over to keep their edits. Of the others, the active page refreshes now
// and the rest on their next activation.
void CXPropSheet::RefreshPages()
{
    OnRefreshSheet();
    for (const auto& page : m_pages)
        if (!page->IsModified())
            page->RequestRefresh();
}

void CXPropSheet::SetReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    for (const auto& page : m_pages)
    {
        page->SetReadOnlyFlag(readOnly);
        // The refresh brings the new flag to the controls: at once on an unmodified active page,
        // otherwise at a later activation. A page not yet built picks it up when it is
        // initialised.
        page->RequestRefresh();
    }
}

void CXPropSheet::OnCommand(int id)
{
    switch (id)
    {
    case IDOK:
    {
        const bool modified = AnyPageModified();
        if (modified)
        {
            ApplyChanges();
            // A page still modified here could not be stored, so the sheet stays open for the user
            // to correct it.
            if (AnyPageModified())
                return;
        }
        if (m_modeless)
            close();
        else
            done(modified ? IDOK : IDCANCEL);
        return;
    }
    case IDCANCEL:
        if (m_modeless)
            close();
        else
            done(IDCANCEL);
        return;
    case ID_APPLY_NOW:
        if (!m_wizard)
            ApplyChanges();
        return;
    case ID_WIZNEXT:
    case ID_WIZBACK:
        if (!m_wizard)
            return;
        // Next stores a modified page before moving on and stays if that fails; Back moves without
        // storing.
        if (id == ID_WIZNEXT)
            if (CXPropPage* page = GetActivePage(); page && page->IsModified() && !page->Apply())
                return;
        // No range check is needed here: Back on page 0 asks for -1, which SetActivePage turns
        // down.
        SetActivePage(m_activeIndex + (id == ID_WIZNEXT ? 1 : -1));
        return;
    case ID_WIZFINISH:
        if (!m_wizard)
            return;
        if (AnyPageModified())
        {
            ApplyChanges();
            if (AnyPageModified())
                return;
        }
        if (m_modeless)
            hide();
        else
            done(ID_WIZFINISH);
        return;
    default:
        return;
    }
}

// A modeless sheet closes in two passes. The first asks every page and, if none objects, queues a
// second close; the second discards the edits and hides the sheet. A modal sheet skips the
// questions. The event is ignored throughout, because the sheet is hidden or ended here and not by
// Qt.
void CXPropSheet::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_modeless && !m_closeConfirmed)
    {
        for (const auto& page : m_pages)
            if (!page->OnQueryCancel())
                return;
        m_closeConfirmed = true;
        // Queued, so the second pass starts only after this close event has been handled.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // Discard the edits.
    for (const auto& page : m_pages)
        if (page->IsModified())
        {
            // Cleared before the refresh is requested, because a page still marked as modified
            // would only remember the request and keep showing the discarded edits.
            page->ClearModified();
            page->RequestRefresh();
        }
    UpdateButtons();
    if (m_modeless)
    {
        // Reset so that the next close asks the pages again.
        m_closeConfirmed = false;
        hide();
    }
    else if (isVisible())
        // A modal sheet ends as cancelled rather than staying open with its edits silently reverted.
        done(IDCANCEL);
}

void CXPropSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
    {
        // In an unmodified tabbed sheet Cancel is disabled, so Escape acts as the Close button;
        // with edits, or in a wizard, it cancels.
        OnCommand(!m_wizard && !AnyPageModified() ? IDOK : IDCANCEL);
        return;
    }
    QDialog::keyPressEvent(event);
}

// A command is offered to the active page, then to the sheet's own handlers, then to the owner's
// window and finally to the main window; the first to handle it ends the search.
bool CXPropSheet::OnCmdMsg(int id, ECmdCode code, CCmdUI* ui)
{
    if (CXPropPage* page = GetActivePage(); page && page->OnCmdMsg(id, code, ui))
        return true;
    if (DispatchOwn(id, code, ui))
        return true;
    // Printing belongs to the page in front: where it has nothing to print, the owner must not print
    // its own window instead.
    if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_DIRECT || id == ID_FILE_PRINT_PREVIEW)
        return false;
    // The sheet's keys for the owner's commands (help, options, find, the palette) work as they do in
    // the owner: its window first, then the main window.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QWidget* main = CDlgMonitor::GetMainWindow();
    for (QWidget* window : {owner, main})
    {
        auto* target = dynamic_cast<CCmdTarget*>(window);
        // A sheet that is itself the owner or main window is passed over, since calling it again
        // would recurse without end.
        if (window && window != this && target && target->OnCmdMsg(id, code, ui))
            return true;
        // Where the owner is the main window, it has just been asked and is not asked twice.
        if (owner == main)
            break;
    }
    return false;
}

void CXPropSheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isWindow() && windowHandle())
    {
        // Minimised, the sheet leaves its owner to stand on the taskbar by itself; restored, it goes back.
        QWindow* window = windowHandle();
        // A set m_savedOwner means the sheet is detached at the moment, so repeated state changes
        // neither detach nor restore it twice.
        if (isMinimized() && !m_savedOwner && window->transientParent() && parentWidget())
        {
            m_savedOwner = parentWidget();
            window->setTransientParent(nullptr);
        }
        else if (!isMinimized() && m_savedOwner)
        {
            if (QWindow* owner = m_savedOwner->window()->windowHandle())
                window->setTransientParent(owner);
            m_savedOwner = nullptr;
        }
        return;
    }
    if (event->type() != QEvent::ActivationChange || m_wizard)
        return;
    if (CXPropPage* page = GetActivePage())
    {
        page->OnSheetActivate(isActiveWindow(), nullptr);
        // A default button that was disabled in the meantime gives way to OK when the sheet comes
        // to the front.
        if (isActiveWindow())
            MakeOkDefault(false);
    }
}

int CXPropSheet::DoModal()
{
    QWidget* owner = GetModalDialogOwner(parentWidget());
    // The window flags are passed along because setParent without them would reset them and turn
    // the dialog into a plain child widget.
    if (owner != parentWidget())
        setParent(owner, windowFlags());
    // Must be set before exec, which shows the sheet and so runs OnInitDialog, where the state of
    // Apply depends on it.
    m_modeless = false;
    CDialogZOrder_ScopedDisableWindows scope(this, owner);
    return exec();
}

void CXPropSheet::Create(bool show)
{
    if (env::IsRightToLeftLayout())
        setLayoutDirection(Qt::RightToLeft);
    m_modeless = true;
    // An X11 window manager minimises a window that is transient for another together with that one, and
    // so the whole program with one sheet: a sheet that can be minimised is a window of its own there,
    // still owned by its parent here.
    if (windowType() == Qt::Dialog && windowFlags().testFlag(Qt::WindowMinimizeButtonHint))
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Window);
    if (show)
    {
        QWidget::show();
        return;
    }
    // Made now and shown by the caller: header, pages and size are there before it is placed.
    if (!m_initialised)
    {
        m_initialised = true;
        OnInitDialog();
    }
    adjustSize();
}

// The pages are released at once so that their other holders can go on using them, while the sheet
// itself goes through deleteLater, as the call may come from one of its own handlers.
void CXPropSheet::DestroyWindow()
{
    hide();
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
    while (!m_pages.empty())
        RemoveSharedPage(m_pages.back());
    if (m_deleteOnDestroy)
        deleteLater();
}

// Initialises the sheet on its first showing, whether that comes from exec or show. The flag is
// set first so that a nested call does not initialise it again.
void CXPropSheet::setVisible(bool visible)
{
    if (visible && !m_initialised)
    {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

bool CXPropSheet::OnInitDialog()
{
    pmx::GetDisplayPaletteSubject().Subscribe(this);
    if (const int iconId = GetIconId())
        SetIcons(iconId);
    if (QWidget* header = GetHeaderWnd())
    {
        SetDlgCtrlID(header, kSheetHeaderId);
        m_layout->insertWidget(0, header);
        header->show();
    }
    if (QWidget* footer = GetFooterWnd())
    {
        SetDlgCtrlID(footer, kSheetFooterId);
        // The position is looked up after the header went in: with a header the tabs stand at 1
        // and the footer goes to 2, in a wizard above the dividing line.
        m_layout->insertWidget(m_layout->indexOf(m_tabs ? static_cast<QWidget*>(m_tabs) : m_stack) + 1,
                               footer);
        footer->show();
    }
    ApplyPalette();
    UpdateButtons();
    OnRefreshSheet();
    if (m_acceleratorId != 0 && !m_commands)
    {
        m_commands = new CCommandManager(this, this);
        // The sheet shows no toolbar whose buttons would need the idle updates.
        m_commands->SetIdleInterval(0);
        mfcx::SetAcceleratorId(*m_commands, m_acceleratorId);
    }
    // Also protects the clamp below, whose upper bound would be -1 without pages.
    if (m_pages.empty())
        return true;
    // No chosen page (-1) starts at 0; a start index of 5 with three pages left gives 2.
    const int start = std::clamp(m_activeIndex, 0, int(m_pages.size()) - 1);
    m_activeIndex = start;
    m_switching = true;
    if (m_tabs)
        m_tabs->setCurrentIndex(start);
    else
        m_stack->setCurrentIndex(start);
    m_switching = false;
    // Called directly, because setting the tab that is already current emits no signal and any
    // signal sent is ignored while m_switching is set.
    m_pages[std::size_t(start)]->OnSetActive();
    return true;
}

QSize CXPropSheet::sizeHint() const
{
    QSize hint = QDialog::sizeHint();
    if (!m_tabs || !m_layout)
        return hint;
    // Qt's tab widget asks for at most 200 pixels of a tab bar that scrolls: the sheet asks for room for
    // every tab's label, which the user can still take away.
    const QMargins margins = m_layout->contentsMargins();
    const int frame = 2 * m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_tabs);
    // With a tab bar of 420, margins of 9 on each side and a frame of 2, the sheet asks for 440
    // unless the dialog's own hint is wider.
    hint.setWidth(std::max(hint.width(),
                           m_tabs->tabBar()->sizeHint().width() + margins.left() + margins.right() + frame));
    return hint;
}

void CXPropSheet::OnInterestChanged(void*)
{
    ApplyPalette();
}

// For palette types below 3 the result is an empty palette, which removes the sheet's own colours
// and lets the application's show through.
QPalette MakeDisplayPaletteWindowPalette()
{
    if (pmx::GetDisplayPaletteSubject().GetPaletteSettings().type < 3)
        return QPalette();
    // A COLORREF keeps red in its lowest byte: 0x102030 is red 0x30, green 0x20, blue 0x10.
    const auto colour = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    const QColor fill = colour(GetDisplayPaletteColour(18) & 0xFFFFFF);
    const QColor text = colour(GetDisplayPaletteColour(0) & 0xFFFFFF);
    // Bevels and frames shaded from the night face, so no daylight edge glares.
    QPalette palette(fill, fill);
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase, QPalette::ToolTipBase})
        palette.setColor(role, fill);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText, QPalette::BrightText,
          QPalette::HighlightedText})
        palette.setColor(role, text);
    // Disabled texts halfway between the text and the face: still readable, still told apart.
    const QColor greyed((fill.red() + text.red()) / 2, (fill.green() + text.green()) / 2,
                        (fill.blue() + text.blue()) / 2);
    // Has to follow the loop above, which sets these roles for the disabled state too and would
    // overwrite the grey.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, greyed);
    const auto dimmed = [&](QPalette::ColorRole role)
    {
        // Read from the application's palette and not from the one being built, so repeated calls
        // do not dim a colour that is already dimmed.
        const QColor c = QApplication::palette().color(QPalette::Active, role);
        return colour(pmx::GetDisplayPaletteSubject().AdjustColour(RGB(c.red(), c.green(), c.blue())));
    };
    palette.setColor(QPalette::Highlight, dimmed(QPalette::Highlight));
    palette.setColor(QPalette::Link, dimmed(QPalette::Link));
    palette.setColor(QPalette::LinkVisited, dimmed(QPalette::LinkVisited));
    return palette;
}

// Serves initialisation, palette changes, new icons and pages added late, so it must stay
// repeatable.
void CXPropSheet::ApplyPalette()
{
    // The pages, the header and their windows inherit the colours.
    setPalette(MakeDisplayPaletteWindowPalette());
    ApplyWindowIcon(this, m_smallIcon, m_bigIcon);
    if (!m_tabs)
        return;
    // Pages and tabs are added and removed together, so an index into m_pages is also the tab's
    // index. A page without an icon leaves its tab untouched.
    for (std::size_t i = 0; i < m_pages.size(); ++i)
    {
        CSizedIcon pageIcon = m_pages[i]->GetPageIcon();
        if (const HICON handle = pageIcon.GetHIcon())
            m_tabs->setTabIcon(int(i), QIcon(handle->Pixmap()));
    }
}
} // namespace mfcx
