/*
 * Checks the month calendar on its own, inside a date-time control, and on two screens. The grid
 * tests feed SetMonth and compare GetCellDay with two independent sources, the C++ chrono calendar
 * and stored ncal output. The control tests send real key and mouse events to the pop-up and then
 * run the event loop, because the calendar posts its messages and the control's words change only
 * once they are delivered. Each test installs its locale before a calendar is built, since the
 * constructor reads the weekday names and the first weekday.
 */
#include "pvcui/widgets/DateTimeCtrlPopup.h"

#include "pmx/LocaleProvider.h"
#include "pvcui/Clock.h"
#include "pvcui/widgets/DateTimeCtrl.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/MessageEvent.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <chrono>

namespace
{
using namespace std::chrono;
using pvcui::CDateTimeCtrl;
using pvcui::CDateTimeCtrlPopup;
using P = pvcui::CDateTimeFormatter::PartType;

// Noon on the given date in the default time zone, with daylight saving worked out automatically.
// The tests look only at the date, and noon keeps it well away from midnight.
pvc::CDateTime Utc(int year, int month, int day)
{
    return pvc::CDateTime::FromLocalDateTime(year, month, day, 12, 0, 0, 0, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
}

// Checks every cell of every month of two years against the C++ calendar: the grid starts on the
// locale's first weekday on or before the 1st, a full week earlier when the 1st is that weekday.
void ExpectGridsMatchTheCalendar(CDateTimeCtrlPopup& calendar, unsigned firstIso)
{
    // The 24 months cover a common and a leap February and the change of year in both directions.
    for (year_month month = 2023y / January; month <= 2024y / December; month += months(1))
    {
        const sys_days first = month / 1;
        const sys_days before = (month - months(1)) / 1;
        // ISO numbers weekdays from 1 for Monday to 7 for Sunday; SetMonth wants 0 to 6.
        const int weekdayMonday0 = int(weekday(first).iso_encoding()) - 1;
        const int length = int(unsigned((month / last).day()));
        // The distance between two successive firsts is the length of the earlier month, so the
        // year change needs no special case.
        calendar.SetMonth(weekdayMonday0, length, int((first - before).count()), int(unsigned(month.month())),
                          int(month.year()));
        // Works out the lead separately from the class under test. For May 2023, which starts on a
        // Monday, a Sunday-first grid gives (1 - 7 + 7) % 7 = 1, so the grid starts on 30 April.
        // The intermediate wrap is harmless in unsigned arithmetic.
        unsigned lead = (weekday(first).iso_encoding() - firstIso + 7) % 7;
        if (lead == 0)
            lead = 7;
        const sys_days start = first - days(lead);
        for (int c = 0; c < CDateTimeCtrlPopup::kCells; ++c)
        {
            const year_month_day date(start + days(c));
            int which = 0;
            const int day = calendar.GetCellDay(c, which);
            // Comparing year and month together keeps December before the following January, which
            // month numbers alone would not.
            const int expectWhich = date.year() / date.month() < month   ? -1
                                    : date.year() / date.month() > month ? 1
                                                                         : 0;
            ASSERT_EQ(day, int(unsigned(date.day())))
                << int(month.year()) << "-" << unsigned(month.month()) << " cell " << c;
            ASSERT_EQ(which, expectWhich)
                << int(month.year()) << "-" << unsigned(month.month()) << " cell " << c;
        }
    }
}

class Calendar : public zvtest::WidgetTest
{
};

TEST_F(Calendar, SundayFirstGridsFollowTheCalendar)
{
    // Has to be declared before the calendar, whose constructor reads the locale.
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    CDateTimeCtrlPopup calendar;
    EXPECT_EQ(calendar.GetFirstDayOfWeek(), 6);
    EXPECT_EQ(calendar.GetDayHeading(0), QStringLiteral("Sun"));
    EXPECT_EQ(calendar.GetDayHeading(1), QStringLiteral("Mon"));
    ExpectGridsMatchTheCalendar(calendar, 7);
    // May 2023 starts on a Monday: the 1st sits in the second column.
    calendar.SetMonth(0, 31, 30, 5, 2023);
    EXPECT_EQ(calendar.GetOffset(), 1);
}

TEST_F(Calendar, MondayFirstGridsFollowTheCalendar)
{
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::GermanDE());
    CDateTimeCtrlPopup calendar;
    EXPECT_EQ(calendar.GetFirstDayOfWeek(), 0);
    // Compared with the provider's own text, so the test does not depend on how the locale
    // abbreviates Monday.
    EXPECT_EQ(calendar.GetDayHeading(0), pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1));
    ExpectGridsMatchTheCalendar(calendar, 1);
    // A month starting on the first weekday shows a full week of the month before.
    calendar.SetMonth(0, 31, 30, 5, 2023);
    EXPECT_EQ(calendar.GetOffset(), 7);
}

// The month grids that ncal prints (Monday first for the German locale, Sunday first for the US one)
// hold every day where the calendar puts it; a month whose 1st is in the first column moves down a row.
TEST_F(Calendar, GridsMatchNcal)
{
    const QStringList lines =
        QString::fromUtf8(
            zvtest::ReadSourceFile(QStringLiteral("libs/pvcui/widgets/testdata/calendar-grids.txt")))
            .split(u'\n', Qt::SkipEmptyParts);
    std::unique_ptr<pmx::CScopedLocaleProvider> locale;
    std::unique_ptr<CDateTimeCtrlPopup> calendar;
    // row counts the printed weeks of the current month, and shift is the number of rows by which
    // the calendar's grid lies lower than the printed one.
    int row = 0, shift = 0, checked = 0;
    for (const QString& line : lines)
    {
        if (line.startsWith(u'#'))
            continue;
        if (line.startsWith(QStringLiteral("== ")))
        {
            // A header line holds the marker, M for Monday first or another letter for Sunday
            // first, the year and the month, separated by single spaces.
            const QStringList f = line.split(u' ');
            // Both are released before new ones are made. A plain assignment would build the new
            // locale scope while the old one still existed, and the two would overlap.
            calendar.reset();
            locale.reset();
            locale = std::make_unique<pmx::CScopedLocaleProvider>(
                f[1] == u"M" ? pmx::CFixedLocaleProvider::GermanDE()
                             : pmx::CFixedLocaleProvider::EnglishUS());
            calendar = std::make_unique<CDateTimeCtrlPopup>();
            const int year = f[2].toInt(), month = f[3].toInt();
            calendar->SetMonth(pvcui::CDateTimeFormatter::GetDayOfWeek(year, month, 1),
                               pvcui::CDateTimeFormatter::GetDaysInMonth(year, month),
                               pvcui::CDateTimeFormatter::GetDaysInMonth(month == 1 ? year - 1 : year,
                                                                         month == 1 ? 12 : month - 1),
                               month, year);
            row = 0;
            // Unknown until the 1st is found, as its column decides the shift.
            shift = -1;
            continue;
        }
        ASSERT_TRUE(calendar);
        // Each printed column takes three characters, two for the day and one space, so column 2
        // starts at character 6. Short last lines end the loop early.
        for (int column = 0; column < 7 && 3 * column < line.size(); ++column)
        {
            const QString text = line.mid(3 * column, 2).trimmed();
            if (text.isEmpty())
                continue;
            // The first number of a month is the 1st. In column 0 it sits one row lower in the
            // calendar, which puts a full week of the previous month above it: row 0 then maps to
            // cell 7.
            if (shift < 0)
                shift = column == 0 ? 1 : 0;
            // 9 is a value GetCellDay never returns, so a call that failed to set it would be
            // caught.
            int which = 9;
            const int cell = (row + shift) * 7 + column;
            EXPECT_EQ(calendar->GetCellDay(cell, which), text.toInt())
                << line.toStdString() << " cell " << cell;
            EXPECT_EQ(which, 0);
            ++checked;
        }
        ++row;
    }
    // Guards against an empty or truncated data file, with which the loop would pass without
    // comparing anything. More than 400 days needs at least 13 months.
    EXPECT_GT(checked, 400);
}

class CalendarOfControl : public zvtest::WidgetTest
{
protected:
    // Brings each test to the same state: 31 January 2023 in the control, the day part selected
    // and the calendar open. The day part has to be selected before the drop-down message, because
    // the control also has lists for other parts.
    void SetUp() override
    {
        dialog.resize(420, 200);
        ASSERT_TRUE(control.Create(database, 1, 0, &dialog, QRect(10, 10, 300, 24), 1000));
        dialog.show();
        control.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        control.SetValue(Utc(2023, 1, 31));
        control.SelectPart(control.FindPartToken(P::DayPart), false, false, false);
        winx::SendMessage(&control, mfcx::CMultiWordEdit::kDropDownMessage, 0);
        QCoreApplication::processEvents();
        ASSERT_TRUE(calendar().isVisible());
    }
    CDateTimeCtrlPopup& calendar() { return control.GetCalendar(); }
    QPoint Centre(int row, int column) { return calendar().GetCellRect(row, column).center(); }

    // Member order matters. The locale and the fixed current time come before the control, whose
    // calendar member reads the locale when constructed. The control comes last and is destroyed
    // first, so it has left the dialog by the time the dialog deletes its children.
    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
    pvcui::CScopedNow now{Utc(2026, 3, 5)};
    QWidget dialog;
    std::shared_ptr<pvcui::CDateTimeFormatterDB> database = std::make_shared<pvcui::CDateTimeFormatterDB>();
    CDateTimeCtrl control;
};

TEST_F(CalendarOfControl, RightFromTheLastDayThenEnterStepsTheMonthAndStaysOpen)
{
    EXPECT_EQ(calendar().GetHotZone(), CDateTimeCtrlPopup::DayZone);
    EXPECT_EQ(calendar().GetHotDay(), 31);
    // 31 + 1 is past the end of January, so the highlight moves to the next-month arrow and the
    // month itself does not change yet.
    QTest::keyClick(&calendar(), Qt::Key_Right);
    EXPECT_EQ(calendar().GetHotZone(), CDateTimeCtrlPopup::NextMonthZone);
    QTest::keyClick(&calendar(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(calendar().isVisible());
    EXPECT_EQ(control.GetPart(P::MonthPart), 2);
    EXPECT_EQ(control.GetPart(P::DayPart), 28) << "Jan 31 becomes the last day of February";
    EXPECT_EQ(calendar().GetTitle(), QStringLiteral("February   2023"));
    // The arrow is still highlighted after the month step, so Left goes to the last day of the new
    // month, which shows that the calendar has received February's length.
    QTest::keyClick(&calendar(), Qt::Key_Left);
    EXPECT_EQ(calendar().GetHotDay(), 28);
}

TEST_F(CalendarOfControl, ClicksOnGreyedDaysActAsArrowsOnADayChooseIt)
{
    // January 2023 starts on a Sunday: a full week of December first, February from cell 38.
    ASSERT_EQ(calendar().GetOffset(), 7);
    QTest::mouseClick(&calendar(), Qt::LeftButton, {}, Centre(6, 5)); // cell 40: Feb 3
    QCoreApplication::processEvents();
    EXPECT_EQ(control.GetPart(P::MonthPart), 2);
    EXPECT_TRUE(calendar().isVisible());
    QTest::mouseClick(&calendar(), Qt::LeftButton, {}, Centre(-1, 0)); // "<"
    QCoreApplication::processEvents();
    EXPECT_EQ(control.GetPart(P::MonthPart), 1);
    // Row 3, column 2 is cell (3 - 1) * 7 + 2 = 16, and 16 - 7 + 1 gives the 10th. This holds only
    // because the click before it returned the grid to January.
    QTest::mouseClick(&calendar(), Qt::LeftButton, {}, Centre(3, 2)); // cell 16: Jan 10
    QCoreApplication::processEvents();
    EXPECT_EQ(control.GetPart(P::DayPart), 10);
    EXPECT_FALSE(calendar().isVisible());
}

TEST_F(CalendarOfControl, EscapeAndDeactivationClose)
{
    QTest::keyClick(&calendar(), Qt::Key_Escape);
    EXPECT_FALSE(calendar().isVisible());
    calendar().Show(1);
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers at once, so the result can be checked without running the event loop.
    QCoreApplication::sendEvent(&calendar(), &deactivate);
    EXPECT_FALSE(calendar().isVisible());
}

// Runs as pvcui_widgets_two_screens (left 1280x1024, right 1024x768 beside it): a dialog mostly on the
// tall left screen with its date-time control on the short right one, near that screen's bottom.
TEST(TwoScreensCalendar, OpensOnTheControlsScreenAboveItWhenThereIsNoRoomBelow)
{
    if (qEnvironmentVariable("ZV_TWO_SCREENS") != QLatin1String("1"))
        GTEST_SKIP() << "runs as pvcui_widgets_two_screens";
    // This test uses no fixture, so it must make sure of the application itself before asking for
    // screens.
    zvtest::EnsureApplication();
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    const QRect right = screens[1]->geometry();
    const pmx::CScopedLocaleProvider locale(pmx::CFixedLocaleProvider::EnglishUS());
    struct SCase
    {
        const char* why;
        int y; // of the control on the screens
        bool above;
    };
    for (const SCase c :
         {SCase{"room below", 300, false}, SCase{"near the bottom", right.bottom() - 40, true}})
    {
        SCOPED_TRACE(c.why);
        QWidget dialog;
        dialog.setWindowFlags(Qt::FramelessWindowHint);
        // The dialog spans 700 to 1439, so 580 of its 740 pixels lie on the left screen, while the
        // control, at 1290, is on the right one. Without a frame, client positions map straight to
        // screen positions.
        dialog.setGeometry(700, 0, 740, 1000);
        CDateTimeCtrl control;
        ASSERT_TRUE(control.Create(std::make_shared<pvcui::CDateTimeFormatterDB>(), 1, 0, &dialog,
                                   QRect(right.left() + 10 - 700, c.y, 100, 24), 1000));
        dialog.show();
        // Confirms the premise: Qt assigns the dialog to the left screen, so a calendar placed by
        // its dialog's screen would fail below.
        ASSERT_EQ(dialog.screen(), screens[0]);
        control.SetValue(Utc(2023, 10, 29));
        control.SelectPart(control.FindPartToken(P::DayPart), false, false, false);
        winx::SendMessage(&control, mfcx::CMultiWordEdit::kDropDownMessage, 0);
        QCoreApplication::processEvents();
        CDateTimeCtrlPopup& calendar = control.GetCalendar();
        ASSERT_TRUE(calendar.isVisible());
        QRect r;
        control.GetOuterWindowRect(r);
        const QRect placed = calendar.frameGeometry();
        EXPECT_TRUE(right.contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        if (c.above)
            EXPECT_EQ(placed.bottom() + 1, r.top());
        else
            EXPECT_EQ(placed.top(), r.bottom() + 1);
        // Closes the pop-up before the control and the dialog go out of scope at the end of each
        // case.
        calendar.Show(0);
    }
}
} // namespace
