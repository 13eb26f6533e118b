/*
 * Provides the parts that surround an edit-like control: a sunken border, a button drawn as a
 * drop-down arrow or with text, and a pair of spin arrows. The button and the spin arrows are
 * placed as siblings of a target widget and report to it by posting the message chosen at
 * creation, so they hold no value themselves. The border is given its parent directly and can tell
 * a caller how much room its edge needs. Each has to be created through its create method after
 * construction.
 */
#include "mfcx/widgets/ControlElements.h"

#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
// A child of the target's parent over the rectangle, shown with the target.
bool PlaceBesideTarget(QWidget& element, const QRect& rectangle, int id, QWidget* target)
{
    QWidget* parent = target ? target->parentWidget() : nullptr;
    if (!parent)
        return false;
    // setParent hides the widget, so it has to come before the visibility is set below. The
    // rectangle is in the parent's coordinates, the same as the target's own geometry.
    element.setParent(parent);
    element.setGeometry(rectangle);
    SetDlgCtrlID(&element, id);
    // Hidden only when the target itself was hidden, not merely its window.
    element.setVisible(!target->isHidden());
    return true;
}

// The message is posted, not sent, so the click handler returns before the target acts on it.
// Without a target the click has no effect.
void PostToTarget(QWidget* target, UINT message, WPARAM wParam)
{
    if (target)
        PostMessage(target, message, wParam);
}
} // namespace

CBorderWnd::CBorderWnd()
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::NoFocus);
}

CBorderWnd::~CBorderWnd() = default;

bool CBorderWnd::CreateBorder(int left, int top, int right, int bottom, QWidget* parent)
{
    if (!parent)
        return false;
    setParent(parent);
    // The right and bottom edges given are exclusive, whereas a QRect built from two points
    // includes both. Left 10 and right 30 give columns 10 to 29, a width of 20.
    setGeometry(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    SetDlgCtrlID(this, 0);
    m_created = true;
    show();
    return true;
}

int CBorderWnd::EdgeWidth() const
{
    return style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
}

// Grows the rectangle outwards by the style's frame width: with an edge of 2, a 100 by 20 area
// becomes 104 by 24. Before CreateBorder has succeeded it returns false and leaves the rectangle
// as it was.
bool CBorderWnd::InflateByEdge(QRect& rectangle) const
{
    if (!m_created)
        return false;
    const int edge = EdgeWidth();
    rectangle.adjust(-edge, -edge, edge, edge);
    return true;
}

void CBorderWnd::paintEvent(QPaintEvent* /*event*/)
{
    // The edit and its buttons cover the inside; only the edge is ours to draw.
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.rect = rect();
    option.lineWidth = EdgeWidth();
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &painter, this);
}

CButtonElement::CButtonElement()
{
    setFocusPolicy(Qt::NoFocus); // the dialog treats it like a static control
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

CButtonElement::~CButtonElement()
{
    winx::CUxTheme().CloseThemeData(m_theme);
}

bool CButtonElement::Create(const QRect& rectangle, int id, QWidget* target, UINT message)
{
    m_target = target;
    m_message = message;
    if (!PlaceBesideTarget(*this, rectangle, id, target))
        return false;
    m_created = true;
    return true;
}

bool CButtonElement::CreateDropDown(const QRect& rectangle, int id, QWidget* target, UINT message)
{
    // paintEvent picks its drawing path by this flag, so it is set before Create can show the
    // button.
    m_dropDown = true;
    setText(QString());
    if (!Create(rectangle, id, target, message))
        return false;
    OpenTheme();
    return true;
}

bool CButtonElement::CreateWithText(const QRect& rectangle, const QString& caption, int id, QWidget* target,
                                    UINT message)
{
    m_dropDown = false;
    setText(caption);
    return Create(rectangle, id, target, message);
}

void CButtonElement::OpenTheme()
{
    const winx::CUxTheme theme;
    theme.CloseThemeData(m_theme);
    if (theme.IsAppThemed())
        m_theme = theme.OpenThemeData(this, u"Combobox"_s);
    if (!m_theme)
        m_hot = false;
}

void CButtonElement::OnClicked()
{
    PostToTarget(m_target, m_message, 0);
}

void CButtonElement::paintEvent(QPaintEvent* event)
{
    if (!m_dropDown)
    {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const bool pressed = isDown();
    const bool disabled = !isEnabled();
    QRect inner = rect();
    painter.setPen(QPen(palette().color(QPalette::Base), 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is reduced
    // by 1 to keep the outline inside the widget. The button is then drawn one pixel further in.
    painter.drawRect(inner.adjusted(0, 0, -1, -1));
    inner.adjust(1, 1, -1, -1);
    if (m_theme)
    {
        // Disabled wins over pressed, and pressed over hot, so a disabled button under the mouse
        // still looks disabled.
        const int state = disabled  ? winx::CBXS_DISABLED
                          : pressed ? winx::CBXS_PRESSED
                          : m_hot   ? winx::CBXS_HOT
                                    : winx::CBXS_NORMAL;
        winx::CUxTheme().DrawThemeBackground(m_theme, painter, winx::CP_DROPDOWNBUTTON, state, inner);
        return;
    }
    // The classic scroll-bar arrow box: a bevel that sinks when pressed, the arrow moving with it.
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = inner;
    // The classic look has no hover state, so the flag that initFrom may have set is removed.
    option.state &= ~QStyle::State_MouseOver;
    option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
    QStyleOption arrow = option;
    arrow.rect = winx::DropDownArrowBox(inner);
    if (pressed)
        arrow.rect.translate(1, 1);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

void CButtonElement::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // Only the themed drawing has a hot state, so without a theme entering the button causes no
    // repaint.
    if (m_theme && !m_hot)
    {
        m_hot = true;
        update();
    }
}

void CButtonElement::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    if (m_hot)
    {
        m_hot = false;
        update();
    }
}

void CButtonElement::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // A new style may need another theme handle, so it is opened again. Before creation there is
    // nothing to renew, as CreateDropDown opens the theme itself, and a text button uses none.
    if (event->type() == QEvent::StyleChange && m_created && m_dropDown)
    {
        OpenTheme();
        update();
    }
}

CSpinElement::CSpinElement()
{
    setFocusPolicy(Qt::NoFocus);
    // Auto-repeat emits clicked again and again while an arrow is held, so holding it posts one
    // step after another. Up is -1 and down is +1.
    const auto makeArrow = [this](Qt::ArrowType arrow, int positionChange)
    {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, positionChange] { Step(positionChange); });
        return button;
    };
    m_up = makeArrow(Qt::UpArrow, -1);
    m_down = makeArrow(Qt::DownArrow, +1);
}

CSpinElement::~CSpinElement() = default;

bool CSpinElement::CreateSpin(const QRect& rectangle, int id, QWidget* target, UINT message)
{
    m_target = target;
    m_message = message;
    // Stored before placing, because placing sets the geometry and shows the widget, which can
    // already deliver the resize event that reads it.
    m_width = rectangle.width();
    if (!PlaceBesideTarget(*this, rectangle, id, target))
        return false;
    m_created = true;
    return true;
}

void CSpinElement::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The arrows keep the width given at creation, whatever the window is stretched to.
    const int arrowWidth = m_width > 0 ? m_width : width();
    // The down arrow takes the remainder, so an odd height leaves no gap: 21 splits into 10 and
    // 11.
    const int upHeight = height() / 2;
    m_up->setGeometry(0, 0, arrowWidth, upHeight);
    m_down->setGeometry(0, upHeight, arrowWidth, height() - upHeight);
}

void CSpinElement::Step(int positionChange)
{
    // The up arrow's -1 is converted to WPARAM, so the receiver has to read it back as a signed
    // number.
    PostToTarget(m_target, m_message, WPARAM(positionChange));
}
} // namespace mfcx
