#pragma once
// The drop-down month calendar of the date-time control: a six-week grid under a title row with arrows.
// It changes no date itself: a chosen day, or a step to the previous or next month, is posted to the
// owner, which sets its words and tells the calendar which month to show. The greyed days of the
// neighbouring months act as the arrows.

#include "mfcx/widgets/XFont.h"
#include "win/Types.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

namespace mfcx
{
class CMultiWordEdit;
}

namespace pvcui
{
class CDateTimeCtrlPopup : public QWidget
{
public:
    enum HotZone : int
    {
        NoZone = 0,
        NextMonthZone = 1,
        PreviousMonthZone = 2,
        DayZone = 3
    };
    static constexpr int kCells = 42;

    CDateTimeCtrlPopup();
    ~CDateTimeCtrlPopup() override;

    // A hidden pop-up of the owner's window; messages equal to 0 are never posted.
    bool Create(mfcx::CMultiWordEdit* owner, UINT dayMessage, UINT nextMonthMessage, UINT previousMonthMessage);
    // firstWeekday: of the 1st, 0 Monday ... 6 Sunday, negative for none.
    void SetMonth(int firstWeekday, int daysInMonth, int daysInPreviousMonth, int month, int year);
    void SetSelectedDay(int day);
    // 0 hides; anything else takes the menu font, lays out, places below the owner and shows.
    void Show(int showCommand);

    int GetFirstDayOfWeek() const noexcept { return m_firstDayOfWeek; }
    // Cell index of the 1st of the month, 1-7.
    int GetOffset() const noexcept { return m_offset; }
    QString GetDayHeading(int column) const { return m_dayNames[size_t(column)]; }
    QString GetTitle() const;
    int GetHotZone() const noexcept { return m_hotZone; }
    int GetHotDay() const noexcept { return m_hotDay; }
    int GetSelectedDay() const noexcept { return m_selectedDay; }
    // The number a cell shows; which is -1 for the previous month, 0 the shown one, 1 the next.
    int GetCellDay(int cell, int& which) const;
    // Client rectangle of a grid cell; row -1 is the title row, row 0 the day names' row.
    QRect GetCellRect(int row, int column) const;

    // The zone under a client point (held left button), repainting what changed.
    void HitTest(const QPoint& point);
    // Arrow keys, Space: the step of the keyboard.
    void StepHot(int step);
    // Posts the zone's message; a day also closes the calendar.
    void Activate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Layout();
    void Place();
    void SetHot(int zone, int day);
    void RepaintZone(int zone, int day);
    void CloseToOwner();

    int m_selectedDay = 0;
    int m_offset = 7;
    int m_daysInMonth = 30;
    int m_daysInPreviousMonth = 30;
    int m_firstDayOfWeek = 0;
    std::array<QString, 7> m_dayNames;
    std::array<QString, 12> m_monthNames;
    bool m_monthValid = true;
    int m_month = 1;
    int m_year = 2000;
    int m_hotZone = NoZone;
    int m_hotDay = 0;
    int m_gridLeft = 0;
    int m_gridTop = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_rightEdge = 0;
    QPointer<mfcx::CMultiWordEdit> m_owner;
    UINT m_dayMessage = 0;
    UINT m_nextMonthMessage = 0;
    UINT m_previousMonthMessage = 0;
    mfcx::CXFont m_font;
};
} // namespace pvcui
