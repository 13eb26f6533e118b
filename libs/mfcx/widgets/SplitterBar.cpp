/*
 * Implements the dragged bar and the history combo box. In a drag the press works out how far the
 * cursor may go, moves shift only a tracker window, and the release sends the net offset to the
 * target; the bar and its neighbours are not moved here. Escape ends a drag through the same
 * EndDrag but sends nothing. In the combo box, keys arriving by either of two routes meet in
 * HandleKey, and edits, choices and Enter are posted to the target, which handles them later.
 */
#include "mfcx/widgets/SplitterBar.h"

#include "mfcx/widgets/WindowFacts.h"
#include "winx/MessageEvent.h"
#include "winx/widgets/NonClientMetrics.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace mfcx
{
namespace
{
// The tracker: a window over the parent's children that the bar paints.
class CTracker : public QWidget
{
public:
    // A child of the bar's parent, so it takes positions in the same coordinates as the bar's own
    // geometry.
    CTracker(CSplitterBar* bar, QWidget* parent) : QWidget(parent), m_bar(bar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_bar->DrawTracker(painter, rect());
    }

private:
    // Not owned. The bar deletes the tracker in its destructor, so this pointer is not used after
    // the bar is gone.
    CSplitterBar* m_bar;
};
} // namespace

CSplitterBar::CSplitterBar(QObject* target, UINT message, std::vector<int> idsBefore,
                           std::vector<int> idsAfter, QWidget* parent)
    : QFrame(parent), m_target(target), m_message(message), m_before(std::move(idsBefore)),
      m_after(std::move(idsAfter))
{
    // The press takes the focus itself, after noting who had it.
    setFocusPolicy(Qt::NoFocus);
}

CSplitterBar::~CSplitterBar()
{
    // The tracker belongs to the parent, not to the bar, so it would outlive the bar and paint
    // through a dead pointer.
    delete m_tracker;
}

// Decided at the first call and then kept, so the bar needs its real size before anything asks.
// 150 by 6 gives 1, 6 by 150 gives 0, and a square counts as 0.
int CSplitterBar::GetOrientation()
{
    if (m_orientation < 0)
        m_orientation = width() > height() ? 1 : 0;
    return m_orientation;
}

void CSplitterBar::DrawTracker(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, palette().color(QPalette::Button).darker(130));
}

bool CSplitterBar::event(QEvent* event)
{
    // Set when the mouse enters, not in the constructor, where the bar has no final size and the
    // orientation would be fixed too early.
    if (event->type() == QEvent::Enter)
        setCursor(GetOrientation() == 1 ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    return QFrame::event(event);
}

// Zeroes the coordinate across the axis, so the difference of two such points is pure movement
// along it.
QPoint CSplitterBar::Constrain(QPoint point)
{
    if (GetOrientation() == 1)
        point.setX(0);
    else
        point.setY(0);
    return point;
}

// Both ends are included. The limits must not be reversed, which std::clamp requires; Limit
// ensures it by never returning less than 0.
QPoint CSplitterBar::Clamp(QPoint point) const
{
    return {std::clamp(point.x(), m_limits.left(), m_limits.right()),
            std::clamp(point.y(), m_limits.top(), m_limits.bottom())};
}

// How far the bar may go towards these neighbours: the smallest of their extents less the minimum.
int CSplitterBar::Limit(const std::vector<int>& ids)
{
    // Stays in force when no listed control is found, which leaves that side practically
    // unlimited.
    int limit = 1000000;
    const QWidget* parent = parentWidget();
    for (int id : ids)
        if (const QWidget* control = parent != nullptr ? GetDlgItem(parent, id) : nullptr)
            limit = std::min(limit, (GetOrientation() == 1 ? control->height() : control->width()) -
                                        kMinimumNeighbour);
    // A neighbour already below the minimum, say 15 pixels, would give -5; 0 just keeps the bar
    // from moving that way.
    return std::max(limit, 0);
}

void CSplitterBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || parentWidget() == nullptr)
        return QFrame::mousePressEvent(event);
    m_dragging = true;
    const QPoint press = event->position().toPoint();
    m_start = m_last = Constrain(press);
    m_barRect = geometry();
    // The neighbours are measured once, at the press. With 100 pixels above, 50 below and a press
    // at y = 3, the limits are 80 and 30 and the cursor may range from -77 to 33. The bar stays
    // still during the drag, so these coordinates stay valid.
    const int before = Limit(m_before);
    const int after = Limit(m_after);
    // Limits of the cursor in the bar's coordinates, so that the bar's edges stay within the neighbours.
    if (GetOrientation() == 1)
        m_limits = QRect(QPoint(0, press.y() - before), QPoint(0, press.y() + after));
    else
        m_limits = QRect(QPoint(press.x() - before, 0), QPoint(press.x() + after, 0));
    // Created at the first drag and reused by later ones.
    if (m_tracker == nullptr)
        m_tracker = new CTracker(this, parentWidget());
    m_tracker->setGeometry(m_barRect);
    m_tracker->raise();
    m_tracker->show();
    // Must be noted before setFocus changes it. The bar takes the focus so that Escape reaches its
    // keyPressEvent.
    m_previousFocus = QApplication::focusWidget();
    setFocus(Qt::MouseFocusReason);
}

void CSplitterBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QFrame::mouseMoveEvent(event);
    const QPoint point = Constrain(Clamp(event->position().toPoint()));
    // Steps run between clamped points, so overshoot never adds up: with a lower limit of 33,
    // going from 3 to 300 moves the tracker 30, and coming back to 40 moves it by nothing.
    m_barRect.translate(point - m_last);
    m_tracker->setGeometry(m_barRect);
    m_last = point;
}

void CSplitterBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return QFrame::mouseReleaseEvent(event);
    // Taken from the release position itself, so the result does not depend on a move event having
    // come just before.
    const QPoint offset = Constrain(Clamp(event->position().toPoint())) - m_start;
    // The tracker is hidden and the focus given back before the target starts to rearrange the
    // controls. A click without movement is reported too, as (0, 0).
    EndDrag();
    if (m_target != nullptr && m_message != 0)
    {
        // The array lives on this stack frame, so the message has to be sent and handled before
        // returning; a posted one would carry a dead address.
        std::int32_t moved[2] = {offset.x(), offset.y()};
        winx::SendMessage(m_target, m_message, winx::WPARAM(GetDlgCtrlID(this)),
                          reinterpret_cast<winx::LPARAM>(moved));
    }
}

void CSplitterBar::keyPressEvent(QKeyEvent* event)
{
    // Clearing the drag state here is what makes the later mouse release send nothing.
    if (m_dragging && event->key() == Qt::Key_Escape)
        return EndDrag();
    QFrame::keyPressEvent(event);
}

void CSplitterBar::EndDrag()
{
    if (m_tracker != nullptr)
        m_tracker->hide();
    m_dragging = false;
    // Null when nothing had the focus at the press or when that widget has since been destroyed;
    // the bar then simply gives the focus up.
    if (m_previousFocus != nullptr)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    else
        clearFocus();
}

CComboBoxHistory::CComboBoxHistory(QWidget* parent, int id, bool enterNotifies)
    : QComboBox(parent), m_enterNotifies(enterNotifies)
{
    SetDlgCtrlID(this, id);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(m_maxCount);
    winx::SNonClientMetrics metrics;
    if (winx::GetNonClientMetrics(metrics) != nullptr)
        setFont(metrics.menuFont);
    lineEdit()->installEventFilter(this);
    // textEdited and activated fire for the user's actions only, so texts set by the program, as
    // in AddToHistory, notify nobody.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Notify(0); });
    connect(this, &QComboBox::activated, this, [this] { Notify(0); });
}

void CComboBoxHistory::SetNotify(QObject* target, UINT message)
{
    m_target = target;
    m_message = message;
}

void CComboBoxHistory::Notify(int wParam)
{
    if (m_target != nullptr && m_message != 0)
        winx::PostMessage(m_target, m_message, winx::WPARAM(wParam), 0);
}

void CComboBoxHistory::AddToHistory(const QString& text)
{
    if (text.isEmpty())
        return;
    // Adding or removing items can change the edit box's text, so it is saved here and put back at
    // the end.
    const QString shown = currentText();
    // Counted before a duplicate is removed. In a full list of six, "g" pushes out the item at
    // index 5, while "DOVER" first removes "Dover", leaving five, and index 5 no longer exists.
    const int count = this->count();
    for (int i = 0; i < count; ++i)
        if (itemText(i).compare(text, Qt::CaseInsensitive) == 0)
        {
            removeItem(i);
            break;
        }
    // After a duplicate was removed this index is past the end and nothing more goes.
    if (count == m_maxCount && m_maxCount - 1 < this->count())
        removeItem(m_maxCount - 1);
    insertItem(0, text);
    setEditText(shown);
}

void CComboBoxHistory::SetTextKeepSelection(const QString& text)
{
    if (text.isEmpty())
        return;
    QLineEdit* edit = lineEdit();
    // selectionStart gives -1 when nothing is selected; then only the cursor is restored. Both are
    // read first because AddToHistory sets the text anew, which loses them.
    const int start = edit->selectionStart();
    const int length = edit->selectionLength();
    const int cursor = edit->cursorPosition();
    AddToHistory(text);
    if (start >= 0)
        edit->setSelection(start, length);
    else
        edit->setCursorPosition(cursor);
}

bool CComboBoxHistory::eventFilter(QObject* watched, QEvent* event)
{
    // Catches keys delivered straight to the edit. Returning true keeps the edit from handling the
    // same key again.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress &&
        HandleKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QComboBox::eventFilter(watched, event);
}

void CComboBoxHistory::keyPressEvent(QKeyEvent* event)
{
    // The keyboard's keys come here: the combo box is its edit's focus proxy and hands them on to the
    // edit directly, past the edit's event filters.
    if (HandleKey(*event))
        event->accept();
    else
        QComboBox::keyPressEvent(event);
}

bool CComboBoxHistory::HandleKey(const QKeyEvent& key)
{
    QLineEdit* edit = lineEdit();
    // Tested before the modifiers, so Enter with Control notifies as well. When Enter does not
    // notify, it falls through to false and the combo box treats it as usual.
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && m_enterNotifies)
    {
        Notify(1);
        return true;
    }
    // Control is tested before the plain Insert key, because Insert copies with it and pastes
    // without it.
    if (key.modifiers() & Qt::ControlModifier)
    {
        switch (key.key())
        {
        case Qt::Key_C:
        case Qt::Key_Insert:
            edit->copy();
            return true;
        case Qt::Key_X:
            edit->cut();
            return true;
        case Qt::Key_V:
            edit->paste();
            return true;
        default:
            break;
        }
    }
    else if (key.key() == Qt::Key_Insert)
    {
        edit->paste();
        return true;
    }
    return false;
}
} // namespace mfcx
