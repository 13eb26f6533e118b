/*
 * Shows one month as a grid of 42 day cells, keeps a single highlighted zone (a day or one of the
 * two month arrows) and posts that zone's message to the owner when it is activated. The owner
 * supplies the data through SetMonth and SetSelectedDay; Show then takes the font, computes the
 * cell sizes and positions the window. Mouse input through HitTest and keys through StepHot both
 * end in SetHot, and Activate acts on whatever zone that left. Painting, hit testing and
 * repainting all derive days from m_offset, so a change to the cell arithmetic must be made in
 * each of them.
 */
#include "pvcui/widgets/DateTimeCtrlPopup.h"

#include "env/ContextScope.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/MultiWordEdit.h"
#include "pmx/LocaleProvider.h"
#include "winx/widgets/NonClientMetrics.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace pvcui
{
namespace
{
// Minimum client size before the first layout.
constexpr int kInitialWidth = 100;
constexpr int kInitialHeight = 82;
} // namespace

// Reads the first weekday and all names from the user locale once, here. A locale that changes
// later is not noticed by an existing calendar, so the wanted locale must be in force before
// construction.
CDateTimeCtrlPopup::CDateTimeCtrlPopup()
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is held, so the highlight follows
    // a drag and not a hovering pointer.
    setMouseTracking(false);
    const QString firstDay = pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LOCALE_IFIRSTDAYOFWEEK);
    bool ok = false;
    const int first = firstDay.toInt(&ok);
    // 0 is Monday and 6 Sunday, the same numbering SetMonth takes. Text that is no number, or is
    // out of range, falls back to Monday.
    m_firstDayOfWeek = ok && first >= 0 && first <= 6 ? first : 0;
    const QString letters = QString::fromUtf16(env::TranslateText(u"MTWTFSS", __FILE__, __LINE__));
    for (int i = 0; i < 7; ++i)
    {
        // Turns a column into a weekday. With Sunday first (6), column 0 gives 6, Sunday, and
        // column 1 gives 7 % 7 = 0, Monday. Both the locale constants and the fallback letters
        // start at Monday.
        const int day = (i + m_firstDayOfWeek) % 7;
        QString name = pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LCTYPE(LOCALE_SABBREVDAYNAME1 + day));
        if (name.isEmpty())
            name = day < letters.size() ? QString(letters[day]) : QString();
        m_dayNames[size_t(i)] = name.left(12);
    }
    for (int m = 0; m < 12; ++m)
    {
        const QString name = pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LCTYPE(LOCALE_SMONTHNAME1 + m));
        m_monthNames[size_t(m)] = name.isEmpty() ? QString::number(m + 1) : name;
    }
    resize(kInitialWidth, kInitialHeight);
}

CDateTimeCtrlPopup::~CDateTimeCtrlPopup() = default;

bool CDateTimeCtrlPopup::Create(mfcx::CMultiWordEdit* owner, UINT dayMessage, UINT nextMonthMessage,
                                UINT previousMonthMessage)
{
    // The owner is stored before it is checked, so a failed call also drops an earlier owner, and
    // Activate then posts nothing.
    m_owner = owner;
    m_dayMessage = dayMessage;
    m_nextMonthMessage = nextMonthMessage;
    m_previousMonthMessage = previousMonthMessage;
    if (!owner)
        return false;
    setParent(owner->window(), Qt::Popup | Qt::FramelessWindowHint);
    hide();
    return true;
}

void CDateTimeCtrlPopup::SetMonth(int firstWeekday, int daysInMonth, int daysInPreviousMonth, int month,
                                  int year)
{
    m_monthValid = firstWeekday >= 0;
    // Counts the days between the first column and the 1st. The added 7 keeps the remainder from
    // going negative: a Monday (0) in a Sunday-first grid (6) gives (0 - 6 + 7) % 7 = 1. Together
    // with the rule below, the offset stays within 1 to 7, so even 7 + 31 = 38 cells fit into 42.
    m_offset = m_monthValid ? (firstWeekday - m_firstDayOfWeek + 7) % 7 : 0;
    // A month starting in the first column shows a full week of the month before.
    if (m_offset == 0)
        m_offset = 7;
    // A highlighted day goes back to the selected one, as the old day may not exist in the new
    // month. A highlighted arrow stays, so Enter can be pressed repeatedly to walk through the
    // months.
    if (m_hotZone == DayZone)
        m_hotDay = m_selectedDay;
    m_daysInMonth = daysInMonth;
    m_daysInPreviousMonth = daysInPreviousMonth;
    m_month = month;
    m_year = year;
    update();
}

void CDateTimeCtrlPopup::SetSelectedDay(int day)
{
    // The old cell is invalidated before the day changes and the new one afterwards; with only one
    // of the two calls, a stale highlight would remain or the new one would not appear.
    RepaintZone(m_hotZone, m_hotDay);
    if (m_hotZone == DayZone)
        m_hotDay = day;
    m_selectedDay = day;
    RepaintZone(m_hotZone, m_hotDay);
}

QString CDateTimeCtrlPopup::GetTitle() const
{
    const QString month = m_month >= 1 && m_month <= 12 ? m_monthNames[size_t(m_month - 1)] : QString();
    return QStringLiteral("%1   %2").arg(month).arg(m_year);
}

int CDateTimeCtrlPopup::GetCellDay(int cell, int& which) const
{
    // Day number relative to the shown month, where 0 is the last day of the month before. With
    // offset 7, cell 0 gives -6, and after a 31-day month that shows as 31 - 6 = 25; cell 40 gives
    // 34, which in a 31-day month is the 3rd of the next.
    const int day = cell - m_offset + 1;
    if (day < 1)
    {
        which = -1;
        return m_daysInPreviousMonth + day;
    }
    if (day > m_daysInMonth)
    {
        which = 1;
        return day - m_daysInMonth;
    }
    which = 0;
    return day;
}

QRect CDateTimeCtrlPopup::GetCellRect(int row, int column) const
{
    // The title row is one pixel taller than the others, which is why row 0 starts at m_cellHeight
    // + 1. The outer columns stretch to the window edges so that no strip is left unpainted. The
    // corners passed to QRect are inclusive, hence the - 1 on both.
    const int top = row < 0 ? 0 : m_gridTop + (row - 1) * m_cellHeight;
    const int left = column == 0 ? 0 : m_gridLeft + column * m_cellWidth;
    const int right = column == 6 ? m_rightEdge : m_gridLeft + (column + 1) * m_cellWidth;
    const int bottom = row < 0 ? m_cellHeight + 1 : top + m_cellHeight;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void CDateTimeCtrlPopup::Layout()
{
    const QFontMetrics metrics(font());
    int widest = 1, highest = 1;
    for (const QString& name : m_dayNames)
    {
        widest = std::max(widest, metrics.horizontalAdvance(name));
        highest = std::max(highest, metrics.height());
    }
    // Two-digit days must fit as well as the names.
    widest = std::max(widest, metrics.horizontalAdvance(QStringLiteral("00")));
    // For a widest text of 24 and a font height of 15, cells are 26 by 17, the grid starts at 35,
    // and the window is 183 by 137: title, day names and six weeks, plus one pixel each way.
    m_cellWidth = widest + 2;
    m_cellHeight = highest + 2;
    m_gridLeft = 0;
    m_gridTop = 2 * m_cellHeight + 1;
    const int width = 7 * m_cellWidth + 1;
    resize(width, 8 * m_cellHeight + 1);
    m_rightEdge = width;
}

void CDateTimeCtrlPopup::Place()
{
    QRect r;
    if (m_owner)
        m_owner->GetOuterWindowRect(r);
    // On the screen that holds the control, which need not be the one that holds most of its dialog.
    move(mfcx::PopupPosition(r, size(), false));
}

void CDateTimeCtrlPopup::Show(int showCommand)
{
    if (showCommand == 0)
    {
        hide();
        return;
    }
    // The menu font is fetched on every showing, so a changed system setting is picked up the next
    // time. Layout must follow setFont, because it measures the font, and must precede Place,
    // which needs the final size.
    winx::SNonClientMetrics metrics;
    winx::GetNonClientMetrics(metrics);
    m_font.Release();
    if (m_font.CreateFontIndirect(mfcx::CLogFont(&metrics.menuFont).m_logFont) && m_font.GetFont())
        setFont(*m_font.GetFont());
    Layout();
    Place();
    // Opening puts the highlight on the selected day, so the arrow keys start from there. With no
    // selected day, the zone of the previous showing is kept.
    if (m_selectedDay > 0)
    {
        m_hotZone = DayZone;
        m_hotDay = m_selectedDay;
    }
    show();
    setFocus(Qt::PopupFocusReason);
}

void CDateTimeCtrlPopup::SetHot(int zone, int day)
{
    if (zone == m_hotZone && day == m_hotDay)
        return;
    RepaintZone(m_hotZone, m_hotDay);
    m_hotZone = zone;
    m_hotDay = day;
    RepaintZone(m_hotZone, m_hotDay);
}

void CDateTimeCtrlPopup::RepaintZone(int zone, int day)
{
    switch (zone)
    {
    case NextMonthZone:
        update(GetCellRect(-1, 6));
        // The trailing days are lit together with the arrow, so they are invalidated with it. In a
        // 31-day month with offset 7 these are cells 38 to 41.
        for (int c = m_offset + m_daysInMonth; c < kCells; ++c)
            update(GetCellRect(c / 7 + 1, c % 7));
        break;
    case PreviousMonthZone:
        update(GetCellRect(-1, 0));
        for (int c = 0; c < m_offset && c < kCells; ++c)
            update(GetCellRect(c / 7 + 1, c % 7));
        break;
    case DayZone:
    {
        const int c = day + m_offset - 1;
        if (c >= 0 && c < kCells)
            update(GetCellRect(c / 7 + 1, c % 7));
        break;
    }
    default:
        break;
    }
}

void CDateTimeCtrlPopup::HitTest(const QPoint& point)
{
    // Before the first layout the cell sizes are 0 and the divisions below would fail.
    if (m_cellWidth <= 0 || m_cellHeight <= 0)
        return;
    // Truncated towards zero, so the title row is row -1 only from just above the grid.
    const int column = (point.x() - m_gridLeft) / m_cellWidth;
    const int row = (point.y() - m_gridTop) / m_cellHeight;
    int cell = -1;
    if (point.y() < m_gridTop && point.y() <= m_cellHeight + 1)
    {
        // The title row: the arrows.
        if (column == 0)
            cell = 0;
        else if (column == 6)
            cell = kCells - 1;
    }
    else if (point.x() >= m_gridLeft && point.y() >= m_gridTop && column <= 6 && row <= 5)
        cell = row * 7 + column;
    if (cell < 0)
    {
        SetHot(NoZone, 0);
        return;
    }
    const int day = cell - m_offset + 1;
    if (day < 1)
        SetHot(PreviousMonthZone, 0);
    else if (day > m_daysInMonth)
        SetHot(NextMonthZone, 0);
    else
        SetHot(DayZone, day);
}

void CDateTimeCtrlPopup::StepHot(int step)
{
    // Leaving an arrow lands on the nearest end of the month whatever the step: Up from the
    // next-month arrow gives the last day, not a day one week back. With no zone highlighted the
    // keys do nothing.
    switch (m_hotZone)
    {
    case NextMonthZone:
        if (step < 0)
            SetHot(DayZone, m_daysInMonth);
        break;
    case PreviousMonthZone:
        if (step > 0)
            SetHot(DayZone, 1);
        break;
    case DayZone:
    {
        // A step past either end stops at the arrow and does not change the month; Down from the
        // 30th of a 31-day month gives 37, which highlights the next-month arrow.
        const int day = m_hotDay + step;
        if (day <= 0)
            SetHot(PreviousMonthZone, 0);
        else if (day > m_daysInMonth)
            SetHot(NextMonthZone, 0);
        else
            SetHot(DayZone, day);
        break;
    }
    default:
        break;
    }
}

void CDateTimeCtrlPopup::Activate()
{
    const UINT message = m_hotZone == NextMonthZone       ? m_nextMonthMessage
                         : m_hotZone == PreviousMonthZone ? m_previousMonthMessage
                         : m_hotZone == DayZone           ? m_dayMessage
                                                          : 0;
    // The message is posted, so the owner handles it after this method has returned. The day
    // travels in the WPARAM; the arrows send 0.
    if (m_owner && message)
        mfcx::PostMessage(m_owner, message, mfcx::WPARAM(m_hotZone == DayZone ? m_hotDay : 0));
    // Only a day closes the calendar. After an arrow it stays open, and the owner's answer arrives
    // through SetMonth.
    if (m_hotZone == DayZone)
    {
        m_selectedDay = m_hotDay;
        CloseToOwner();
    }
}

void CDateTimeCtrlPopup::CloseToOwner()
{
    hide();
    // The owner is held in a QPointer, which turns null when the control is destroyed, so this
    // test also covers a calendar that outlives it.
    if (m_owner)
        m_owner->setFocus(Qt::PopupFocusReason);
}

void CDateTimeCtrlPopup::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    const QColor face = colours.color(QPalette::Button);
    const QColor window = colours.color(QPalette::Base);
    const QColor text = colours.color(QPalette::Text);
    painter.fillRect(QRect(0, 0, width(), m_cellHeight + 1), face);
    painter.fillRect(QRect(0, m_cellHeight + 1, width(), height() - m_cellHeight - 1), window);
    painter.setFont(font());

    const auto cell = [&](const QRect& rect, const QString& label, const QColor& foreground,
                          const QColor& background, bool highlighted)
    {
        if (highlighted)
        {
            painter.fillRect(rect, colours.color(QPalette::Highlight));
            painter.setPen(colours.color(QPalette::HighlightedText));
        }
        else
        {
            painter.fillRect(rect, background);
            painter.setPen(foreground);
        }
        painter.drawText(rect, Qt::AlignCenter, label);
        if (highlighted)
        {
            painter.setPen(QPen(colours.color(QPalette::HighlightedText), 1, Qt::DotLine));
            // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width
            // and height, so it is shrunk to stay inside the cell that RepaintZone invalidates.
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    };

    cell(GetCellRect(-1, 0), QStringLiteral("<"), text, face, m_hotZone == PreviousMonthZone);
    cell(GetCellRect(-1, 6), QStringLiteral(">"), text, face, m_hotZone == NextMonthZone);
    painter.setPen(text);
    painter.drawText(QRect(GetCellRect(-1, 1).topLeft(), GetCellRect(-1, 5).bottomRight()), Qt::AlignCenter,
                     GetTitle());
    for (int column = 0; column < 7; ++column)
        cell(GetCellRect(0, column), m_monthValid ? m_dayNames[size_t(column)] : QString(), text, window,
             false);
    for (int c = 0; c < kCells; ++c)
    {
        int which = 0;
        const int day = GetCellDay(c, which);
        const QRect rect = GetCellRect(c / 7 + 1, c % 7);
        if (which == 0)
            cell(rect, QString::number(day), text, window, m_hotZone == DayZone && day == m_hotDay);
        else
        {
            // The neighbouring months' days light up with the arrow they stand for.
            const bool lit =
                (which < 0 && m_hotZone == PreviousMonthZone) || (which > 0 && m_hotZone == NextMonthZone);
            // Lit days swap the two background colours instead of using the highlight colour,
            // which is kept for the arrow itself or a single day.
            cell(rect, QString::number(day), lit ? window : face, lit ? face : window, false);
        }
    }
}

void CDateTimeCtrlPopup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        QWidget::mousePressEvent(event);
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    // A click outside a pop-up closes it, as Qt does for every pop-up.
    if (!rect().contains(event->position().toPoint()))
    {
        QWidget::mousePressEvent(event);
        return;
    }
    // Pressing only moves the highlight; the choice is made on release, so the user can still drag
    // to another day, or off the grid to cancel.
    HitTest(event->position().toPoint());
}

void CDateTimeCtrlPopup::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        HitTest(event->position().toPoint());
}

void CDateTimeCtrlPopup::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Activate();
}

void CDateTimeCtrlPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        CloseToOwner();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Activate();
        return;
    case Qt::Key_Space:
    case Qt::Key_Right:
        StepHot(1);
        return;
    case Qt::Key_Left:
        StepHot(-1);
        return;
    case Qt::Key_Up:
        StepHot(-7);
        return;
    case Qt::Key_Down:
        StepHot(7);
        return;
    default:
        event->accept();
        return;
    }
}

bool CDateTimeCtrlPopup::event(QEvent* event)
{
    // Hides without CloseToOwner, so that focus is not pulled back to the control when another
    // window becomes active.
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QWidget::event(event);
}
} // namespace pvcui
