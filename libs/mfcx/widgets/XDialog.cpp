/*
 * Runs a dialog whose controls follow its size through a layout keyed by control id. The first
 * setVisible(true) calls OnInitDialog, which subscribes to the palette, sets the icons, adds a
 * sizing grip if the dialog can be resized, and attaches the layout. Just then is m_layoutReady
 * set, which lets resize events and later layout changes take effect. OnDestroy ends the
 * subscription, at the latest from the destructor.
 */
#include "mfcx/widgets/XDialog.h"

#include "mfcx/DialogZOrder.h"
#include "mfcx/widgets/Mnemonics.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QRadioButton>

namespace mfcx
{
CXDialog::CXDialog(QWidget* parent) : QDialog(parent)
{
}

CXDialog::CXDialog(std::span<const SLayoutItem> layout, QWidget* parent) : QDialog(parent), m_layout(layout)
{
}

CXDialog::~CXDialog()
{
    if (!m_destroyed)
        OnDestroy();
}

void CXDialog::SetIcons(int resourceId)
{
    m_bigIcon.LoadResource(resourceId, 2, QSize(32, 32));
    m_smallIcon.LoadResource(resourceId, 2, QSize(16, 16));
    if (m_initialised)
        ApplyIcons();
}

void CXDialog::ApplyIcons()
{
    ApplyWindowIcon(this, m_smallIcon, m_bigIcon);
}

void CXDialog::AddLayoutItem(const SLayoutItem& item)
{
    m_layout.AddItem(item);
}

// A resizable dialog leaves the work to its layout; a fixed one has its controls changed here
// directly.
void CXDialog::OffsetControls(const std::set<int>& grow, const std::set<int>& move, int dx, int dy)
{
    if (!m_layout.IsFixedWidth() || !m_layout.IsFixedHeight())
    {
        m_layout.OffsetControls(grow, move, dx, dy);
        // Before OnInitDialog the initial size is not known, so the limits wait for it.
        if (m_layoutReady)
            ApplySizeLimits();
        return;
    }
    // Merged into one set, so that a control named in both is handled once.
    std::set<int> ids = grow;
    ids.insert(move.begin(), move.end());
    for (const int id : ids)
    {
        QWidget* control = GetDlgItem(this, id);
        if (!control)
            continue;
        QRect r = control->geometry();
        // Growing shifts the bottom-right corner and moving the top-left one, so a control in both
        // sets is shifted whole. With dx 10, edges at 20 and 60 become 30 and 70, or 30 and 60
        // when it is in move alone.
        if (grow.contains(id))
            r.adjust(0, 0, dx, dy);
        if (move.contains(id))
            r.adjust(dx, dy, 0, 0);
        control->setGeometry(r.normalized());
        control->update();
    }
}

int CXDialog::DoModal()
{
    // The owner query keeps the parent; the scope is where the dialog order would be kept.
    QWidget* owner = GetModalDialogOwner(parentWidget());
    // The flags are passed along because setParent without them would turn the dialog into an
    // embedded child.
    if (owner != parentWidget())
        setParent(owner, windowFlags());
    // Has to live until exec() returns.
    CDialogZOrder_ScopedDisableWindows scope(this, owner);
    return exec();
}

void CXDialog::setVisible(bool visible)
{
    if (visible && !m_initialised)
    {
        // Set before the call, so that showing the dialog from within OnInitDialog does not start
        // it again. Everything is set up before the base class makes the dialog visible, and the
        // mnemonics are bound last to include labels created there.
        m_initialised = true;
        OnInitDialog();
        BindLabelMnemonics(*this);
    }
    QDialog::setVisible(visible);
}

bool CXDialog::OnInitDialog()
{
    // A dialog that a Qt layout arranges and nobody sized would keep a new widget's size, fixed below.
    if (layout() != nullptr && !testAttribute(Qt::WA_Resized))
        adjustSize();
    pmx::GetDisplayPaletteSubject().Subscribe(this);
    ApplyIcons();
    if (!m_layout.IsFixedWidth() || !m_layout.IsFixedHeight())
    {
        if (!IsChild())
        {
            // A right-to-left desktop mirrors the window, so the grip sits in the bottom-left corner.
            const bool mirrored = QGuiApplication::layoutDirection() == Qt::RightToLeft;
            m_grip = std::make_unique<CSizingGrip>();
            const int cornerX = mirrored ? GetSystemMetrics(SM_CXVSCROLL) : width();
            m_grip->Create(QPoint(cornerX, height()), this);
            SetDlgCtrlID(m_grip.get(), kSizingGripId);
            m_initialSize = size();
            // The grip has its id and its layout entry before Attach takes the starting size.
            m_layout.AddItem({kSizingGripId, mirrored ? 0 : 2, 2});
        }
        else
        {
            m_initialSize = size();
        }
        m_layout.Attach(this, width(), height());
    }
    // Covers the descendants that exist now, for their icon tooltips; a control created later
    // needs the filter installed separately.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    m_layoutReady = true;
    ApplySizeLimits();
    return true;
}

void CXDialog::ApplySizeLimits()
{
    if (IsChild() || windowType() == Qt::Tool)
        return;
    const bool fixedWidth = m_layout.IsFixedWidth();
    const bool fixedHeight = m_layout.IsFixedHeight();
    if (fixedWidth && fixedHeight)
    {
        // No resizable frame: nothing in the dialog would follow a new size.
        setFixedSize(size());
        return;
    }
    const QSize extra = m_layout.GetMinTrackExtra();
    // An existing minimum is kept if larger: an initial width of 400 with 50 extra gives 450 over
    // a minimum of 300, but 500 stays 500.
    setMinimumSize(std::max(minimumWidth(), m_initialSize.width() + extra.width()),
                   std::max(minimumHeight(), m_initialSize.height() + extra.height()));
    // Comes after setMinimumSize because it sets both the minimum and the maximum of its
    // direction.
    if (fixedHeight)
        setFixedHeight(m_initialSize.height());
    if (fixedWidth)
        setFixedWidth(m_initialSize.width());
}

void CXDialog::OnDestroy()
{
    m_destroyed = true;
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

void CXDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Resize events also arrive before the layout is attached, and a minimised size must not
    // squeeze the controls.
    if (m_layoutReady && !isMinimized())
        m_layout.Resize(width(), height());
}

int CXDialog::OnNcHitTest(QPoint screenPoint) const
{
    // The answer names the corner where OnInitDialog put the grip.
    if (m_grip && m_grip->HitTest(screenPoint))
        return QGuiApplication::layoutDirection() == Qt::RightToLeft ? HTBOTTOMLEFT : HTBOTTOMRIGHT;
    return HTCLIENT;
}

bool CXDialog::OnToolTipNeedText(int controlId, QString* text) const
{
    return GetIconButtonToolTip(this, controlId, text);
}

bool CXDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A shown tooltip ends the event here, so the control does not handle it as well.
    return ShowIconButtonToolTip(this, watched, event) || QDialog::eventFilter(watched, event);
}

void CXDialog::OnInterestChanged(void*)
{
    ApplyIcons();
}
} // namespace mfcx
