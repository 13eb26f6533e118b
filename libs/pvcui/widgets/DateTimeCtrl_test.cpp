#include "pvcui/widgets/DateTimeCtrl.h"

#include "mfcx/CommandIds.h"
#include "pmx/LocaleProvider.h"
#include "pvcui/Clock.h"
#include "testing/TestData.h"
#include "testing/widgets/MessageRecorder.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/widgets/Clipboard.h"

#include <QCoreApplication>
#include <QTest>
#include <QTextCursor>

#include <chrono>
#include <functional>

namespace
{
using pvc::CDateTime;
using pvcui::CDateTimeCtrl;
using P = pvcui::CDateTimeFormatter::PartType;

CDateTime Utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, 0,
                                        pvc::CTimeZone::GetDefault(), CDateTime::AutomaticDst);
}

// Europe/London: UTC in winter, one hour ahead from the last Sunday of March 01:00 UTC to the last
// Sunday of October 01:00 UTC, so 01:00-02:00 local on 29 October 2023 happens twice.
pvc::CTimeZone London()
{
    TIME_ZONE_INFORMATION info{};
    info.Bias = 0;
    info.StandardDate = SYSTEMTIME{0, 10, 0, 5, 2, 0, 0, 0};
    info.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 1, 0, 0, 0};
    info.DaylightBias = -60;
    return pvc::CTimeZone(&info);
}

class DateTimeCtrl : public zvtest::WidgetTest
{
protected:
    void Place(int dateStyle, int timeStyle)
    {
        dialog.resize(420, 80);
        ASSERT_TRUE(control.Create(database, dateStyle, timeStyle, &dialog, QRect(10, 10, 380, 24), 1000));
        dialog.show();
        QCoreApplication::processEvents();
    }
    void Focus()
    {
        if (control.hasFocus())
            return;
        control.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Selects the whole word, as a double click does, and types over it.
    void Type(const QString& keys, int part)
    {
        Focus();
        const int index = control.FindPartToken(part);
        control.SelectPart(index, false, false, false);
        int first = 0, end = 0;
        control.GetTokenExtent(index, first, end);
        QTextCursor cursor = control.textCursor();
        cursor.setPosition(first);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        control.setTextCursor(cursor);
        QTest::keyClicks(&control, keys);
    }
    void Spin(int part, int delta)
    {
        Focus();
        control.SelectPart(control.FindPartToken(part), false, false, false);
        QTest::keyClick(&control, delta > 0 ? Qt::Key_Up : Qt::Key_Down);
    }
    void ExpectDate(int year, int month, int day)
    {
        EXPECT_EQ(control.GetPart(P::YearPart), year);
        EXPECT_EQ(control.GetPart(P::MonthPart), month);
        EXPECT_EQ(control.GetPart(P::DayPart), day);
    }

    pmx::CScopedLocaleProvider locale{pmx::CFixedLocaleProvider::EnglishUS()};
    pvcui::CScopedNow now{Utc(2026, 3, 5, 10, 0)};
    zvtest::CScriptedInteraction interaction;
    zvtest::CMessageRecorder dialog;
    std::shared_ptr<pvcui::CDateTimeFormatterDB> database = std::make_shared<pvcui::CDateTimeFormatterDB>();
    CDateTimeCtrl control;
};

TEST_F(DateTimeCtrl, LayoutsFollowTheLocale)
{
    {
        Place(1, 3);
        control.SetValue(Utc(2023, 12, 31, 23, 59, 58));
        EXPECT_EQ(control.toPlainText(), QStringLiteral("12/31/2023 11:59:58 PM"));
        EXPECT_TRUE(control.HasPart(P::Hour12Part));
        EXPECT_NEAR(control.GetValue().GetValue(), Utc(2023, 12, 31, 23, 59, 58).GetValue(), 1.2e-8);
    }
}

TEST_F(DateTimeCtrl, TwentyFourHourLayoutOfGermany)
{
    const pmx::CScopedLocaleProvider german(pmx::CFixedLocaleProvider::GermanDE());
    database->SetLocale(LOCALE_USER_DEFAULT);
    Place(1, 3);
    control.SetValue(Utc(2023, 12, 31, 23, 59, 58));
    EXPECT_EQ(control.toPlainText(), QStringLiteral("31.12.2023 23:59:58"));
    EXPECT_TRUE(control.HasPart(P::Hour24Part));
    EXPECT_FALSE(control.HasPart(P::AmPmPart));
}

TEST_F(DateTimeCtrl, DayBeyondTheMonthIsInvalidAndSaysSo)
{
    Place(1, 2);
    control.SetValue(Utc(2023, 2, 1, 12, 0));
    Type(QStringLiteral("29"), P::DayPart);
    EXPECT_EQ(control.GetPart(P::DayPart), 29);
    EXPECT_FALSE(control.IsValueValid());
    EXPECT_FALSE(control.ValidateAll());
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(interaction.boxes[0].text, QStringLiteral("February 2023 has only 28 days"));
}

TEST_F(DateTimeCtrl, SpinCarriesAndKeepsTheDayWhenItCan)
{
    Place(1, 2);
    control.SetValue(Utc(2023, 12, 31, 12, 0));
    Spin(P::DayPart, 1);
    ExpectDate(2024, 1, 1);
    control.SetValue(Utc(2023, 12, 15, 12, 0));
    Spin(P::MonthPart, 1);
    ExpectDate(2023, 1, 15);
    control.SetValue(Utc(2023, 3, 1, 12, 0));
    Spin(P::DayPart, -1);
    ExpectDate(2023, 2, 28);

    // Jan 31 → February → March, through the month list.
    for (const int year : {2023, 2024})
    {
        control.SetValue(Utc(year, 1, 1, 12, 0));
        Type(QStringLiteral("31"), P::DayPart);
        winx::SendMessage(&control, CDateTimeCtrl::kMonthListMessage, 2);
        ExpectDate(year, 2, year == 2024 ? 29 : 28);
        winx::SendMessage(&control, CDateTimeCtrl::kMonthListMessage, 3);
        ExpectDate(year, 3, 31);
        EXPECT_TRUE(control.IsValueValid());
    }
}

TEST_F(DateTimeCtrl, ChosenWeekdayMovesToTheNearestSuchDayInTheMonth)
{
    Place(2, 0);
    control.SetValue(Utc(2023, 11, 2, 0, 0)); // a Thursday
    ASSERT_TRUE(control.HasPart(P::DayNamePart));
    EXPECT_EQ(control.GetPart(P::DayNamePart), 3);
    control.SetPart(P::DayNamePart, 0);
    ExpectDate(2023, 11, 6);
    // Weekdays agree with the C++ calendar across a stretch of days.
    using namespace std::chrono;
    for (sys_days day = 2024y / January / 25; day < sys_days(2024y / March / 5); day += days(1))
    {
        const year_month_day ymd(day);
        control.SetValue(Utc(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), 0, 0));
        EXPECT_EQ(control.GetPart(P::DayNamePart), int(weekday(day).iso_encoding()) - 1);
    }
}

TEST_F(DateTimeCtrl, CalendarDayFillsAnEmptyMonthAndYear)
{
    Place(1, 0);
    control.SetValue(CDateTime());
    control.SetPart(P::DayPart, mfcx::CMultiWordEdit::Unset);
    QCoreApplication::processEvents();
    winx::SendMessage(&control, CDateTimeCtrl::kNextMonthMessage, 0); // calendar at 2000-01 → 2000-02
    control.SetValue(CDateTime());
    winx::SendMessage(&control, CDateTimeCtrl::kDayChosenMessage, 14);
    ExpectDate(2000, 2, 14);
}

TEST_F(DateTimeCtrl, EarlyDatesAreAskedAboutOnce)
{
    Place(1, 0);
    control.SetValue(Utc(2020, 6, 1, 0, 0));
    interaction.Answer(mfcx::IDNO);
    Type(QStringLiteral("1752"), P::YearPart);
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_EQ(control.GetPart(P::YearPart), 2020) << "the last accepted year comes back";
    Type(QStringLiteral("1700"), P::YearPart);
    EXPECT_EQ(interaction.boxes.size(), 1u);
    EXPECT_FALSE(control.IsValueValid()) << "years below 1753 are refused from now on";

    CDateTimeCtrl other;
    ASSERT_TRUE(other.Create(database, 1, 0, &dialog, QRect(10, 40, 380, 24), 1001));
    other.SetValue(Utc(2020, 6, 1, 0, 0));
    interaction.Answer(mfcx::IDYES);
    other.SetPart(P::YearPart, 1700);
    EXPECT_EQ(interaction.boxes.size(), 2u);
    other.SetPart(P::YearPart, 1);
    EXPECT_EQ(other.GetPart(P::YearPart), 1);
    EXPECT_EQ(interaction.boxes.size(), 2u);
    EXPECT_EQ(other.GetEarliestYear(), 1);
}

TEST_F(DateTimeCtrl, TwelveHourClock)
{
    Place(0, 2);
    control.SetValue(Utc(2023, 5, 5, 9, 15));
    Type(QStringLiteral("12"), P::Hour12Part);
    EXPECT_EQ(control.GetPart(P::Hour12Part), 0);
    EXPECT_TRUE(control.toPlainText().startsWith(QStringLiteral("12:15")))
        << control.toPlainText().toStdString();
    control.SetValue(Utc(2023, 5, 5, 11, 15));
    Spin(P::Hour12Part, 1);
    EXPECT_EQ(control.toPlainText(), QStringLiteral("12:15 PM"));
}

TEST_F(DateTimeCtrl, AmPmListMovesATwentyFourHourPart)
{
    auto provider = pmx::CFixedLocaleProvider::EnglishUS();
    provider.SetItem(LOCALE_STIMEFORMAT, QStringLiteral("HH:mm tt"));
    const pmx::CScopedLocaleProvider scoped(provider);
    database->SetLocale(LOCALE_USER_DEFAULT);
    Place(0, 1);
    control.SetValue(Utc(2023, 5, 5, 9, 0));
    ASSERT_TRUE(control.HasPart(P::Hour24Part));
    ASSERT_TRUE(control.HasPart(P::AmPmPart));
    winx::SendMessage(&control, CDateTimeCtrl::kAmPmListMessage, 1);
    EXPECT_EQ(control.GetPart(P::Hour24Part), 21);
}

TEST(DateTimeTokens, ReadTheirWordsAndRefuseAbsurdNumbers)
{
    const pmx::CScopedLocaleProvider english(pmx::CFixedLocaleProvider::EnglishUS());
    const CDateTimeCtrl::CTokYear year(P::YearPart, 1753, 9999, QStringLiteral("yyyy"));
    const CDateTimeCtrl::CTokMonth month(
        P::MonthPart,
        {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
         QStringLiteral("April"), QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"),
         QStringLiteral("August"), QStringLiteral("September"), QStringLiteral("October"),
         QStringLiteral("November"), QStringLiteral("December")},
        {}, true, false, QStringLiteral("mmm"));
    const CDateTimeCtrl::CTokHour twelve(P::Hour12Part, false, true, QStringLiteral("hh"));
    const CDateTimeCtrl::CTokHour twentyFour(P::Hour24Part, true, false, QStringLiteral("hh"));
    const CDateTimeCtrl::CTokAmPm amPm(P::AmPmPart, {QStringLiteral("AM"), QStringLiteral("PM")},
                                       QStringLiteral("pp"));
    const struct
    {
        const mfcx::CMultiWordEdit::CToken* token;
        const char* text;
        int value; // -1: refused
        const char* shown;
    } cases[] = {
        {&year, "2023", 2023, "2023"}, {&year, "99999", -1, ""},    {&year, "99999999999999999999", -1, ""},
        {&year, "1752", -1, ""},       {&year, "", -1, ""},         {&month, "feb", 2, "February"},
        {&month, "Ju", -1, ""},        {&month, "jul", 7, "July"},  {&month, "12", 12, "December"},
        {&month, "13", -1, ""},        {&twelve, "12", 0, "12"},    {&twelve, "1", 1, "1"},
        {&twelve, "0", -1, ""},        {&twelve, "13", -1, ""},     {&twentyFour, "0", 0, "00"},
        {&twentyFour, "23", 23, "23"}, {&twentyFour, "24", -1, ""}, {&amPm, "p", 1, "PM"},
        {&amPm, "x", -1, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        int value = mfcx::CMultiWordEdit::Unset;
        const QString error = c.token->Parse(QString::fromLatin1(c.text), value);
        if (c.value < 0)
        {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(c.token->Format(value), QString::fromLatin1(c.shown));
    }
    int value = 0;
    EXPECT_EQ(year.Parse(QStringLiteral("1"), value), QStringLiteral("Enter a year between 1753 and 9999"));
    EXPECT_EQ(twelve.Parse(QStringLiteral("0"), value),
              QStringLiteral("Enter an hour of the day between 1 and 12"));
}

// Normalising twice gives what normalising once gives: texts whose ":00" or removed seconds would not make
// them fit (":2....", "10:30:5:15") stay as they are.
TEST(PastedTime, SecondsAreFittedToTheControl)
{
    const struct
    {
        const char* text;
        bool seconds;
        const char* expected;
    } cases[] = {{"10:30", true, "10:30:00"},
                 {"10:30:15.5", false, "10:30"},
                 {"10:30:15", true, "10:30:15"},
                 {"10:30", false, "10:30"},
                 {"5/6/2023 7:05 PM", true, "5/6/2023 7:05:00 PM"},
                 {"10:305", true, "10:305"},
                 {"no time", true, "no time"},
                 {"10:", true, "10:"},
                 {"10:30:123456", false, "10:30:123456"},
                 {":2....", true, ":2...."},
                 {"10:30.1234", true, "10:30.1234"},
                 {"10:30:5:15", false, "10:30:5:15"},
                 {"10:30.5", true, "10:30:00.5"}};
    for (const auto& c : cases)
    {
        const QString once = pvcui::NormalisePastedTime(QString::fromLatin1(c.text), c.seconds);
        EXPECT_EQ(once, QString::fromLatin1(c.expected)) << c.text;
        EXPECT_EQ(pvcui::NormalisePastedTime(once, c.seconds), once) << c.text;
    }
}

TEST_F(DateTimeCtrl, PastedTimeTakesTheControlsSeconds)
{
    Place(0, 3);
    control.SetValue(CDateTime());
    control.setFocus(Qt::TabFocusReason);
    control.SelectPart(control.FindPartToken(P::Hour12Part), false, false, false);
    {
        winx::CClipboard clipboard(false);
        ASSERT_TRUE(clipboard.SetText(QStringLiteral("10:30 AM")));
    }
    QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(control.GetPart(P::MinutePart), 30);
    EXPECT_EQ(control.GetPart(P::SecondPart), 0);
}

TEST_F(DateTimeCtrl, RepeatedHourAsksWhichReadingOnlyWhenValidating)
{
    database->SetTimeZone(London());
    Place(1, 2);
    control.SetValue(Utc(2023, 10, 28, 12, 0));
    control.SetPart(P::DayPart, 29);
    Type(QStringLiteral("1"), P::Hour12Part);
    Type(QStringLiteral("30"), P::MinutePart);
    Type(QStringLiteral("AM"), P::AmPmPart);
    EXPECT_EQ(control.toPlainText(), QStringLiteral("10/29/2023 1:30 AM"));
    ASSERT_TRUE(control.IsValueValid());
    EXPECT_TRUE(interaction.boxes.empty());
    interaction.Answer(mfcx::IDYES);
    ASSERT_TRUE(control.ValidateAll());
    ASSERT_EQ(interaction.boxes.size(), 1u);
    EXPECT_TRUE(interaction.boxes[0].text.contains(QStringLiteral("(DST)")));
    EXPECT_TRUE(interaction.boxes[0].text.contains(QStringLiteral("(STD)")));
    // Yes takes the daylight reading: 01:30 BST is 00:30 UTC.
    EXPECT_NEAR(control.GetValue().GetValue(), Utc(2023, 10, 29, 0, 30).GetValue(), 1.2e-8);

    // Both readings of the repeated hour, set one after the other, read back as set.
    for (const CDateTime& value :
         {Utc(2023, 10, 29, 0, 30), Utc(2023, 10, 29, 1, 30), Utc(2023, 10, 29, 0, 30)})
    {
        control.SetValue(value);
        EXPECT_EQ(control.toPlainText(), QStringLiteral("10/29/2023 1:30 AM"));
        EXPECT_NEAR(control.GetValue().GetValue(), value.GetValue(), 1.2e-8);
    }
}
// Every repeated 01:30 of Europe/London that glibc knows (2018-2030) asks the question; Yes takes the
// summer-time instant and No the winter-time one, as glibc reads them.
TEST_F(DateTimeCtrl, RepeatedHoursOfLondonAgreeWithGlibc)
{
    database->SetTimeZone(London());
    Place(1, 2);
    const QStringList lines =
        QString::fromUtf8(
            zvtest::ReadSourceFile(QStringLiteral("libs/pvcui/widgets/testdata/repeated-hour.tsv")))
            .split(u'\n', Qt::SkipEmptyParts);
    const auto instant = [](const QString& text)
    {
        return Utc(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt(),
                   text.mid(11, 2).toInt(), text.mid(14, 2).toInt());
    };
    int rows = 0;
    for (const QString& line : lines)
    {
        if (line.startsWith(u'#'))
            continue;
        SCOPED_TRACE(line.toStdString());
        const QStringList f = line.split(u'\t');
        const bool yes = rows % 2 == 0;
        control.SetValue(instant(f[0] + QStringLiteral(" 12:00")));
        control.SetPart(P::Hour12Part, 1);
        control.SetPart(P::MinutePart, 30);
        control.SetPart(P::AmPmPart, 0);
        const size_t boxes = interaction.boxes.size();
        interaction.Answer(yes ? mfcx::IDYES : mfcx::IDNO);
        ASSERT_TRUE(control.ValidateAll());
        EXPECT_EQ(interaction.boxes.size(), boxes + 1);
        EXPECT_NEAR(control.GetValue().GetValue(), instant(f[yes ? 1 : 2]).GetValue(), 1.2e-8);
        ++rows;
    }
    EXPECT_GE(rows, 10);
}
} // namespace

// A whole date and time typed over the selected text as the box shows it, separators and all, is the
// value.
TEST_F(DateTimeCtrl, TextTypedAsShownIsTheValue)
{
    pmx::CFixedLocaleProvider british = pmx::CFixedLocaleProvider::EnglishUS();
    british.SetItem(LOCALE_SLONGDATE, QStringLiteral("dddd, d MMMM yyyy"));
    british.SetItem(LOCALE_STIMEFORMAT, QStringLiteral("HH:mm:ss"));
    struct SCase
    {
        pmx::CFixedLocaleProvider locale;
        QString typed;
    };
    for (const SCase& c : {SCase{pmx::CFixedLocaleProvider::EnglishUS(),
                                 QStringLiteral("Wednesday, September 10, 2025 8:00 AM")},
                           SCase{british, QStringLiteral("Wednesday, 10 September 2025 08:00")}})
    {
        const pmx::CScopedLocaleProvider scope(c.locale);
        CDateTimeCtrl edit;
        ASSERT_TRUE(edit.Create(std::make_shared<pvcui::CDateTimeFormatterDB>(), 2, 2, &dialog,
                                QRect(10, 40, 380, 24), 1001));
        edit.SetValue(Utc(2026, 3, 5, 10, 0));
        edit.show();
        edit.setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.toPlainText(), c.typed);
        EXPECT_NEAR(edit.GetValue().GetValue(), Utc(2025, 9, 10, 8, 0).GetValue(), 1e-8)
            << c.typed.toStdString();
    }
}

// The prediction time box's layout: a year past 9999, pasted or typed over the year, is refused with a beep
// and the box keeps its value.
TEST_F(DateTimeCtrl, AYearPastTheLastIsRefusedPastedOrTyped)
{
    pmx::CFixedLocaleProvider british = pmx::CFixedLocaleProvider::EnglishUS();
    british.SetItem(LOCALE_SLONGDATE, QStringLiteral("dddd, d MMMM yyyy"));
    british.SetItem(LOCALE_STIMEFORMAT, QStringLiteral("HH:mm"));
    const pmx::CScopedLocaleProvider scope(british);
    database->SetLocale(LOCALE_USER_DEFAULT);
    Place(2, 2);
    control.SetValue(Utc(2026, 3, 5, 10, 0));
    Focus();
    QTest::keyClick(&control, Qt::Key_A, Qt::ControlModifier);
    {
        winx::CClipboard clipboard(false);
        ASSERT_TRUE(clipboard.SetText(QStringLiteral("1 January 10000 00:00")));
    }
    const int beeps = interaction.beeps;
    QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(interaction.beeps - beeps, 1);
    EXPECT_TRUE(control.GetValue() == Utc(2026, 3, 5, 10, 0));

    control.SetValue(Utc(2026, 3, 5, 10, 0));
    Type(QStringLiteral("5873281"), P::YearPart);
    const int year = control.GetPart(P::YearPart);
    EXPECT_LE(year, 9999);
    EXPECT_TRUE(control.GetValue().IsUninitialised() || control.GetValue() < Utc(10000, 1, 1, 0, 0));
}

// With a range, a time beyond it holds no value however it came: typed, it waits for the check, which
// names the range; pasted, it is refused at once and the box keeps its time. A fifth digit after a full
// year is refused with the years the box takes rather than passed on to the hour.
TEST_F(DateTimeCtrl, TimesBeyondTheRangeAndLongYearsAreRefusedWithAMessage)
{
    pmx::CFixedLocaleProvider british = pmx::CFixedLocaleProvider::EnglishUS();
    british.SetItem(LOCALE_SLONGDATE, QStringLiteral("dddd, d MMMM yyyy"));
    british.SetItem(LOCALE_STIMEFORMAT, QStringLiteral("HH:mm"));
    const pmx::CScopedLocaleProvider scope(british);
    database->SetLocale(LOCALE_USER_DEFAULT);
    Place(2, 2);
    control.SetNotifyMessages(0x8029, 0, &dialog);
    const CDateTime kept = Utc(2026, 3, 5, 10, 0);
    const QString range = QStringLiteral(
        "Enter a date and time between Saturday, 1 January 2000 00:00 and Tuesday, 31 December 2030 23:59");
    const auto paste = [&](const QString& text)
    {
        Focus();
        QTest::keyClick(&control, Qt::Key_A, Qt::ControlModifier);
        {
            winx::CClipboard clipboard(false);
            ASSERT_TRUE(clipboard.SetText(text));
        }
        QTest::keyClick(&control, Qt::Key_V, Qt::ControlModifier);
    };
    const struct
    {
        const char* name;
        std::function<void()> act;
        CDateTime value; // uninitialised: no value until the text changes
        QString text;
        QString message; // of the act itself; empty for none
        QString checked; // of ValidateAll afterwards; empty when it passes
    } cases[] = {
        {"typed past the end", [&] { Type(QStringLiteral("2031"), P::YearPart); }, CDateTime(),
         QStringLiteral("Wednesday, 5 March 2031 10:00"), QString(), range},
        {"pasted past the end", [&] { paste(QStringLiteral("Wednesday, 1 January 2031 00:00")); }, kept,
         QStringLiteral("Thursday, 5 March 2026 10:00"), range, QString()},
        {"pasted before the start", [&] { paste(QStringLiteral("Friday, 31 December 1999 23:59")); }, kept,
         QStringLiteral("Thursday, 5 March 2026 10:00"), range, QString()},
        {"pasted at the end", [&] { paste(QStringLiteral("Tuesday, 31 December 2030 23:59")); },
         Utc(2030, 12, 31, 23, 59), QStringLiteral("Tuesday, 31 December 2030 23:59"), QString(), QString()},
        {"a fifth year digit", [&] { Type(QStringLiteral("20261"), P::YearPart); }, kept,
         QStringLiteral("Thursday, 5 March 2026 10:00"), QStringLiteral("Enter a year between 1000 and 9999"),
         QString()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        control.SetValueRange(CDateTime(), CDateTime());
        control.SetValue(kept);
        control.SetValueRange(Utc(2000, 1, 1, 0, 0), Utc(2030, 12, 31, 23, 59));
        dialog.Take();
        interaction.boxes.clear();
        c.act();
        EXPECT_EQ(control.GetValue(), c.value);
        EXPECT_EQ(control.toPlainText(), c.text);
        ASSERT_EQ(interaction.boxes.size(), c.message.isEmpty() ? 0 : 1);
        if (!c.message.isEmpty())
        {
            EXPECT_EQ(interaction.boxes.back().text, c.message);
        }
        interaction.boxes.clear();
        EXPECT_EQ(control.ValidateAll(), c.checked.isEmpty());
        ASSERT_EQ(interaction.boxes.size(), c.checked.isEmpty() ? 0 : 1);
        if (!c.checked.isEmpty())
        {
            EXPECT_EQ(interaction.boxes.back().text, c.checked);
        }
    }

    // A range that leaves the shown time outside takes its value away without telling the owner.
    control.SetValue(kept);
    dialog.Take();
    control.SetValueRange(Utc(2027, 1, 1, 0, 0), Utc(2030, 12, 31, 23, 59));
    EXPECT_TRUE(control.GetValue().IsUninitialised());
    control.SetValueRange(Utc(2000, 1, 1, 0, 0), Utc(2030, 12, 31, 23, 59));
    EXPECT_EQ(control.GetValue(), kept);
    EXPECT_TRUE(dialog.Take().empty());
}
