/*
 * Takes a property page from its first activation through refreshing, editing, validating and
 * storing. The controls are built on first use and filled while change reports are ignored, so
 * only later edits mark the page as modified. A refresh asked for while the page holds edits or is
 * not in front is just remembered, and the next activation that finds the page unmodified carries
 * it out. Leaving the page validates its controls except in a wizard, while storing to the model
 * happens in Apply alone.
 */
#include "mfcx/widgets/XPropPage.h"

#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/Mnemonics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XListCtrl.h"
#include "mfcx/widgets/XPropSheet.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextEdit>

namespace mfcx
{
CXPropPage::CXPropPage(std::span<const SLayoutItem> layout, const QString& caption, bool okIsDefault)
    : m_okIsDefault(okIsDefault), m_caption(caption)
{
    for (const SLayoutItem& item : layout)
        m_layout.AddItem(item);
}

CXPropPage::~CXPropPage() = default;

CSizedIcon CXPropPage::GetPageIcon()
{
    const int id = GetPageIconId();
    if (id == 0)
        return {};
    return CSizedIcon(id, 2, QSize(16, 16));
}

void CXPropPage::EnsureInitialised()
{
    if (m_initialised)
        return;
    // Set before the work starts, so a nested call made while the page is being built returns at
    // once instead of building it twice.
    m_initialised = true;
    OnInitDialog();
    BindLabelMnemonics(*this);
}

// m_ignoreChanges starts out true and is cleared here only after the controls are filled, so the
// first fill never marks the page as modified. A false result means the page left the default
// button to the sheet.
bool CXPropPage::OnInitDialog()
{
    // A hidden page resized by its sheet hears of it only when shown: its layout takes the size now, before
    // it starts from where the controls stand.
    if (testAttribute(Qt::WA_PendingResizeEvent))
    {
        // Cleared by hand because Qt would otherwise deliver the same pending resize again on
        // show.
        setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent resized(size(), size());
        QCoreApplication::sendEvent(this, &resized);
    }
    auto* placeholder = new QLabel(this);
    SetDlgCtrlID(placeholder, kPagePlaceholderId);
    placeholder->setEnabled(false);
    placeholder->setGeometry(0, 0, 0, 0);
    placeholder->hide();

    OnInitPage();
    // The controls exist now: their tooltips come from the page.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // The model goes into the page's members first and UpdateData(false) then moves them into the
    // controls; the other way round the controls would show old values.
    RefreshFromModel();
    UpdateData(false);
    if (m_readOnly)
        ApplyReadOnly();
    m_refreshRequested = false;
    m_ignoreChanges = false;
    m_layout.Attach(this, width(), height());
    if (m_okIsDefault)
    {
        DemotePageDefault();
        return false;
    }
    return true;
}

void CXPropPage::DemotePageDefault()
{
    // The sheet's OK stays the default button while the page is shown.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (button->isDefault() || button->autoDefault())
        {
            button->setDefault(false);
            button->setAutoDefault(false);
            break;
        }
    // Forced, because without it the sheet moves the default only away from a disabled button.
    if (m_sheet)
        m_sheet->MakeOkDefault(true);
}

bool CXPropPage::OnSetActive()
{
    EnsureInitialised();
    m_active = true;
    // With edits pending the request stays set, and the user's input is not overwritten.
    if (!m_modified && m_refreshRequested)
        RefreshNow();
    if (m_sheet)
        m_sheet->OnPageSetActive(m_sheet->GetActiveIndex());
    if (m_okIsDefault)
        DemotePageDefault();
    return m_active;
}

// False means the page refuses to be left, and the sheet then keeps it in front.
bool CXPropPage::OnKillActive()
{
    if (m_sheet)
        m_sheet->OnPageKillActive(m_sheet->GetActiveIndex());
    // A wizard page may be left with incomplete input, for instance by going back; going forward
    // has already applied a modified page.
    if (m_sheet && m_sheet->IsWizard())
    {
        m_active = false;
        return true;
    }
    if (!UpdateData(true))
        return false;
    m_active = false;
    return true;
}

// Typing three characters gives three calls but one report to the sheet: the first sets
// m_modified, and the other two return early.
void CXPropPage::OnValueChanged()
{
    if (m_ignoreChanges || m_modified)
        return;
    m_modified = true;
    if (m_sheet)
        m_sheet->OnPageChanged(this);
}

void CXPropPage::RequestRefresh()
{
    m_refreshRequested = true;
    if (m_modified || !m_active)
        return;
    RefreshNow();
}

void CXPropPage::RefreshNow()
{
    // Filling the controls reports changes that are not the user's.
    m_ignoreChanges = true;
    RefreshFromModel();
    UpdateData(false);
    // Run on every refresh, because the sheet only sets the read-only flag and relies on a refresh
    // to carry it to the controls.
    ApplyReadOnly();
    m_refreshRequested = false;
    m_ignoreChanges = false;
}

// Validation comes first so that StoreToModel sees the values now in the controls. If either step
// fails, m_modified stays set, which is how the sheet tells that the page was not stored.
bool CXPropPage::Apply()
{
    if (!UpdateData(true))
        return false;
    if (!StoreToModel())
        return false;
    m_modified = false;
    return true;
}

namespace
{
// The mark is a single bit of the control's user data; the other bits are kept.
void SetMark(QWidget* control, bool marked)
{
    const DWORD word = GetWindowUserData(control);
    const DWORD next = marked ? (word | kPageMarkBit) : (word & ~kPageMarkBit);
    if (next != word)
        SetWindowUserData(control, next);
}

bool IsMarked(const QWidget* control)
{
    return (GetWindowUserData(control) & kPageMarkBit) != 0;
}

// Qt's three edit classes share no read-only interface, so each is tried in turn.
bool IsEditReadOnly(const QWidget* control)
{
    if (auto* line = qobject_cast<const QLineEdit*>(control))
        return line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(control))
        return text->isReadOnly();
    return false;
}

void SetEditReadOnly(QWidget* control, bool readOnly)
{
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->setReadOnly(readOnly);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setReadOnly(readOnly);
    else if (auto* text = qobject_cast<QTextEdit*>(control))
        text->setReadOnly(readOnly);
}
} // namespace

// The mark records that this method locked a control. A control the page itself had made read-only
// or disabled gets no mark, so it stays that way when the mode ends, while marked ones are
// released.
void CXPropPage::ApplyReadOnly()
{
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : children)
    {
        switch (ClassifyControl(control))
        {
        case EControlClass::edit:
        case EControlClass::richEdit:
        {
            const bool rich = ClassifyControl(control) == EControlClass::richEdit;
            if (m_readOnly && !IsEditReadOnly(control))
            {
                SetEditReadOnly(control, true);
                if (rich)
                {
                    QPalette palette = control->palette();
                    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
                    control->setPalette(palette);
                }
                SetMark(control, true);
            }
            else if (!m_readOnly && IsMarked(control))
            {
                SetEditReadOnly(control, false);
                // An empty palette drops the override, and the control inherits its colours again.
                if (rich)
                    control->setPalette(QPalette());
                SetMark(control, false);
            }
            break;
        }
        case EControlClass::staticText:
        case EControlClass::listBox:
        case EControlClass::otherButton:
            break;
        case EControlClass::listView:
            if (auto* list = dynamic_cast<CXListCtrl*>(control))
                list->SetReadOnly(m_readOnly);
            break;
        case EControlClass::checkButton:
        case EControlClass::other:
            // Asks about the state relative to the page, so a control counts as enabled even while
            // the page or its window is disabled as a whole.
            if (m_readOnly && control->isEnabledTo(this))
            {
                control->setEnabled(false);
                SetMark(control, true);
            }
            else if (!m_readOnly && IsMarked(control))
            {
                control->setEnabled(true);
                SetMark(control, false);
            }
            break;
        }
    }
}

bool CXPropPage::event(QEvent* event)
{
    // The type test must come first: the cast is valid only for that event type.
    if (event->type() == CMessageEvent::EventType() &&
        static_cast<CMessageEvent*>(event)->m_message == WM_VALUECHANGED)
    {
        OnValueChanged();
        return true;
    }
    return QWidget::event(event);
}

bool CXPropPage::OnToolTipNeedText(int controlId, QString* text) const
{
    return GetIconButtonToolTip(this, controlId, text);
}

bool CXPropPage::eventFilter(QObject* watched, QEvent* event)
{
    return ShowIconButtonToolTip(this, watched, event) || QWidget::eventFilter(watched, event);
}

QSize CXPropPage::sizeHint() const
{
    // A made size that was never set is invalid (-1 by -1) and changes nothing. A hint of 200x300
    // with a made size of 260x250 gives 260x300.
    return QWidget::sizeHint().expandedTo(m_madeSize);
}

void CXPropPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!isMinimized())
        m_layout.Resize(event->size().width(), event->size().height());
}
} // namespace mfcx
