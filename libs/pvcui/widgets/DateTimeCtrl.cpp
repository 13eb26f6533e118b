/*
 * Edits a date and time as a row of words, with tokens built from the picture that the formatter
 * supplies. SetFormatterDB and RefreshFormat keep a snapshot of the settings, so that words and
 * conversions follow the same format. Spin steps and popup messages write parts through SetPart,
 * and FixDayAndWeekday then brings day, month and weekday into line. SetValue spreads a time over
 * the words, ValidateValue settles early years, month lengths, the range and daylight-saving
 * doubts, and GetValue turns the words back into a time. m_parts also carries the daylight-saving
 * choice, which the words do not show.
 */
#include "pvcui/widgets/DateTimeCtrl.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Message.h"
#include "pvc/HalfMillisecond.h"
#include "pvcui/Clock.h"
#include "pvcui/widgets/CtrlText.h"
#include "win/FrameworkException.h"
#include "winx/SystemVersion.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

#include <algorithm>
#include <optional>

namespace pvcui
{
namespace
{
using mfcx::CMultiWordEditToken_IntValue;
using mfcx::CMultiWordEditToken_WordList;
using P = CDateTimeFormatter::PartType;

// A leap year, for the month lengths of a date without a year.
constexpr int kLeapYear = 1980;
// The first whole year after the change of September 1752 that AskEarlyDates names. A user's year
// below it needs consent, while a year set by the program does not.
constexpr int kGregorianYear = 1753;

using ctrltext::Tr;

// The pointer refers to the string's own buffer, so it holds only while that string lives
// unchanged. A temporary is good until the end of the full expression, which is why
// U16(Padded(...)) works directly as a call argument.
const char16_t* U16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The leading decimal digits of the text; -1 when it starts with none, saturated when huge.
int LeadingNumber(const QString& text)
{
    // Stays -1 until a digit is seen, which tells "no number" apart from a typed 0.
    long long value = -1;
    for (const QChar c : text)
    {
        if (c < u'0' || c > u'9')
            break;
        // The product is formed in long long because 1'000'000'000 * 10 would overflow an int. The
        // cap then keeps the result within int however many digits follow, and such a year still
        // fails the range test.
        value = std::min<long long>((value < 0 ? 0 : value) * 10 + (c.unicode() - u'0'), 1'000'000'000);
    }
    return int(value);
}

// With pad, 5 becomes "05" at width 2; a value wider than the field is not cut. Without pad the
// width has no effect.
QString Padded(int value, bool pad, int width = 2)
{
    return pad ? QStringLiteral("%1").arg(value, width, 10, QChar(u'0')) : QString::number(value);
}

// Where a pasted text's time ends after its minutes (p) and after its seconds field (e, equal to p when
// it has none); nothing when the text has no minutes after its first ':'.
struct SPastedTime
{
    qsizetype p = 0;
    qsizetype e = 0;
};

// Looks at the first ':' only. "12:34:56" gives p = 5 and e = 8, "12:34 pm" gives p = e = 5, and
// "12:345" gives nothing because three digits are no minutes.
std::optional<SPastedTime> FindPastedTime(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    qsizetype p = colon + 1;
    while (p < text.size() && text[p] >= u'0' && text[p] <= u'9')
        ++p;
    const qsizetype minuteDigits = p - colon - 1;
    if (minuteDigits < 1 || minuteDigits > 2)
        return std::nullopt;
    qsizetype e = p;
    if (p < text.size() && text[p] == u':')
    {
        qsizetype q = p + 1;
        while (q < text.size() && QStringView(u"0123456789.").contains(text[q]))
            ++q;
        // One to five characters allow for "56" as well as "56.78". A longer run is not taken as
        // seconds, so e stays equal to p.
        if (q - p - 1 >= 1 && q - p - 1 <= 5)
            e = q;
    }
    return SPastedTime{p, e};
}
} // namespace

// Adds or drops the seconds so that a pasted time has the same words as the control. With seconds,
// "12:34 pm" becomes "12:34:00 pm"; without them, "12:34:56" becomes "12:34".
QString NormalisePastedTime(const QString& text, bool controlHasSeconds)
{
    const std::optional<SPastedTime> time = FindPastedTime(text);
    // The comparison is true when the text already has seconds exactly if the control has them, so
    // there is nothing to change.
    if (!time || (time->e != time->p) == controlHasSeconds)
        return text;
    QString result = text;
    if (controlHasSeconds)
        result.insert(time->p, QStringLiteral(":00"));
    else
        result.remove(time->p, time->e - time->p);
    // ":00" before more digits or dots, or a second seconds field behind the removed one, would still
    // not fit the control, and a second paste would change the text again: such a text stays as it is.
    const std::optional<SPastedTime> fitted = FindPastedTime(result);
    // For example, "1:2:3:4" in a control without seconds would become "1:2:4", which again reads
    // as having seconds, so the original text is returned.
    if (!fitted || (fitted->e != fitted->p) != controlHasSeconds)
        return text;
    return result;
}

// --- tokens ---

CDateTimeCtrl::CTokYear::CTokYear(int partType, int minimum, int maximum, const QString& prompt)
    : CToken(KindDigits, partType, false, true, true, prompt), m_minimum(minimum), m_maximum(maximum)
{
}

// As with the other tokens here, an empty result means the text was accepted and a message means
// it was refused. The value is written only on acceptance, so a caller's variable keeps its
// content on refusal.
QString CDateTimeCtrl::CTokYear::Parse(const QString& text, int& value) const
{
    const int year = LeadingNumber(text);
    if (year < m_minimum || year > m_maximum)
        return Tr(u"Enter a year between %1 and %2").arg(Format(m_minimum), Format(m_maximum));
    value = year;
    return QString();
}

// Pads to four digits, so year 987 shows as "0987". keyPressEvent uses the length of this text for
// the maximum to tell when the word is full.
QString CDateTimeCtrl::CTokYear::Format(int value) const
{
    return Padded(value, true, 4);
}

int CDateTimeCtrl::CTokYear::GetDefault() const
{
    // The system has no zone of the computer; UTC differs only around midnight of New Year.
    return GetNow().GetYear(pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
}

CDateTimeCtrl::CTokMonth::CTokMonth(int partType, const QStringList& longNames, const QStringList& shortNames,
                                    bool leadingZeroOrLong, bool numeric, const QString& prompt)
    : CToken(KindLettersAndDigits, partType, false, true, true, prompt), m_long(longNames), m_short(shortNames),
      m_leadingZeroOrLong(leadingZeroOrLong), m_numeric(numeric)
{
}

// Takes a number or a name whichever of the two the format displays. A first digit decides for the
// number; otherwise a prefix is looked up in the long names and then in the short ones.
QString CDateTimeCtrl::CTokMonth::Parse(const QString& text, int& value) const
{
    int month = -1;
    if (!text.isEmpty() && text[0] >= u'0' && text[0] <= u'9')
    {
        const mfcx::STextToInteger number = mfcx::TextToInteger(text, 10);
        if (number.error == 0 && number.value >= 1 && number.value <= 12)
            month = number.value;
    }
    else if (!text.isEmpty())
    {
        int index = mfcx::FindWordByPrefix(m_long, text, false);
        if (index < 0)
            index = mfcx::FindWordByPrefix(m_short, text, false);
        // The lists count from 0 and months from 1. The upper bound refuses a match beyond the
        // twelfth entry, should a locale's list be longer.
        if (index >= 0 && index < 12)
            month = index + 1;
    }
    if (month < 0)
        return Tr(u"Enter a month number between 1 and 12 or a month name");
    value = month;
    return QString();
}

// Returns an empty text for a value outside 1 to 12, and also when the locale's list has no name
// for that month.
QString CDateTimeCtrl::CTokMonth::Format(int value) const
{
    if (value < 1 || value > 12)
        return QString();
    if (m_numeric)
        return Padded(value, m_leadingZeroOrLong);
    const QStringList& names = m_leadingZeroOrLong ? m_long : m_short;
    return value <= names.size() ? names[value - 1] : QString();
}

CDateTimeCtrl::CTokHour::CTokHour(int partType, bool leadingZero, bool twelveHour, const QString& prompt)
    : CToken(KindDigits, partType, false, true, false, prompt), m_leadingZero(leadingZero), m_twelveHour(twelveHour)
{
}

// In the twelve-hour form the stored value runs from 0 to 11, with 12 stored as 0, so that the
// half of the day can be kept apart in the AM/PM part. The 24-hour form stores what was typed.
QString CDateTimeCtrl::CTokHour::Parse(const QString& text, int& value) const
{
    const int hour = text.isEmpty() ? -1 : LeadingNumber(text);
    if (m_twelveHour && hour >= 1 && hour <= 12)
    {
        value = hour % 12;
        return QString();
    }
    if (!m_twelveHour && hour >= 0 && hour <= 23)
    {
        value = hour;
        return QString();
    }
    return Tr(u"Enter an hour of the day between %1 and %2")
        .arg(Padded(m_twelveHour ? 1 : 0, m_leadingZero), Padded(m_twelveHour ? 12 : 23, m_leadingZero));
}

QString CDateTimeCtrl::CTokHour::Format(int value) const
{
    // Reverses the modulo in Parse: 0 gives (0 + 11) % 12 + 1 = 12, and 5 gives 16 % 12 + 1 = 5.
    return Padded(m_twelveHour ? (value + 11) % 12 + 1 : value, m_leadingZero);
}

CDateTimeCtrl::CTokAmPm::CTokAmPm(int partType, const QStringList& designators, const QString& prompt)
    : CToken(KindLetters, partType, false, true, true, prompt), m_designators(designators)
{
}

// The value is the index in the designator list, 0 for the first half of the day and 1 for the
// second. SetAmPmFromList and the hour parts rely on this numbering.
QString CDateTimeCtrl::CTokAmPm::Parse(const QString& text, int& value) const
{
    const int index = mfcx::FindWordByPrefix(m_designators, text, false);
    if (index == 0 || index == 1)
    {
        value = index;
        return QString();
    }
    return Tr(u"Enter either %1 or %2").arg(m_designators.value(0), m_designators.value(1));
}

QString CDateTimeCtrl::CTokAmPm::Format(int value) const
{
    return value == 0 || value == 1 ? m_designators.value(value) : QString();
}

// --- the control ---

CDateTimeCtrl::CDateTimeCtrl(QWidget* parent) : CMultiWordEdit(parent)
{
}

CDateTimeCtrl::~CDateTimeCtrl() = default;

bool CDateTimeCtrl::Create(std::shared_ptr<CDateTimeFormatterDB> database, int dateStyle, int timeStyle,
                           QWidget* parent, const QRect& rectangle, int id, QWidget* insertAfter)
{
    if (!CreateEditWindow(parent, rectangle, id, insertAfter))
        return false;
    return Attach(std::move(database), dateStyle, timeStyle);
}

// Ties the popups to this control by message numbers that event() takes apart again. The base
// class must accept the attachment first, and nothing is set up when it refuses.
bool CDateTimeCtrl::Attach(std::shared_ptr<CDateTimeFormatterDB> database, int dateStyle, int timeStyle)
{
    if (!CMultiWordEdit::Attach(true, true))
        return false;
    m_calendar.Create(this, kDayChosenMessage, kNextMonthMessage, kPreviousMonthMessage);
    m_monthList.SetNotify(this, kMonthListMessage);
    m_yearList.SetNotify(this, kYearListMessage);
    m_amPmList.SetNotify(this, kAmPmListMessage);
    // Must be set before SetFormatterDB, which builds the tokens only for an attached control.
    m_attached = true;
    SetFormatterDB(std::move(database), dateStyle, timeStyle);
    return true;
}

// May be called before Attach: the database, styles and settings are then just recorded, and
// Attach builds the tokens. A null database is replaced by a new one of the control's own, so the
// later calls through m_database need no test.
void CDateTimeCtrl::SetFormatterDB(std::shared_ptr<CDateTimeFormatterDB> database, int dateStyle, int timeStyle)
{
    m_database = database ? std::move(database) : std::make_shared<CDateTimeFormatterDB>();
    m_dateStyle = dateStyle;
    m_timeStyle = timeStyle;
    m_settingsInUse = m_settingsLastSeen = m_database->GetSettings();
    if (m_attached)
        RebuildTokens();
}

// Takes up changed settings of the database and rebuilds the words when they differ from those in
// use. Calling it again without a change costs one comparison.
void CDateTimeCtrl::RefreshFormat()
{
    const SDateTimeFormatSettings& current = m_database->GetSettings();
    if (current == m_settingsLastSeen)
        return;
    m_settingsLastSeen = current;
    if (current == m_settingsInUse)
        return;
    m_settingsInUse = current;
    if (m_attached)
        RebuildTokens();
}

// Asks with the snapshot and not with the database's present settings. Otherwise a change of
// settings could give a formatter that no longer matches the words on show until RefreshFormat has
// run.
CDateTimeFormatterDB::FormatterPtr CDateTimeCtrl::GetFormatter() const
{
    return m_database->Get(m_dateStyle, m_timeStyle, m_settingsInUse.zone, m_settingsInUse.locale,
                           m_settingsInUse.dstMode);
}

void CDateTimeCtrl::BuildTokens()
{
    // The pointer does not own its token. A picture without a year leaves it null, so its users
    // test it before they touch it.
    m_yearToken = nullptr;
    const auto formatter = GetFormatter();
    CDateTimeFormatter::CA parts;
    formatter->CopyPicture(parts);
    for (int i = 0; i < parts.GetSize(); ++i)
    {
        // GetCurrentPartText takes its text from the current position, so the loop index has to be
        // passed on before the literal case is reached.
        parts.current = i;
        const auto& part = parts[i];
        const bool pad = part.bLong;
        switch (part.type)
        {
        case P::DayNamePart:
        {
            QStringList longNames, shortNames;
            formatter->GetDayNames(longNames, shortNames);
            AddToken(std::make_unique<CMultiWordEditToken_WordList>(Tr(u"Enter a day of the week"), longNames,
                                                                   shortNames, pad, part.type, true, true,
                                                                   Tr(u"www")));
            break;
        }
        case P::DayPart:
            AddToken(std::make_unique<CMultiWordEditToken_IntValue>(Tr(u"Enter a day of the month between %1 and %2"),
                                                                   1, 31, pad, part.type, true, true, Tr(u"dd")));
            break;
        case P::MonthPart:
        {
            QStringList longNames, shortNames;
            formatter->GetMonthNames(longNames, shortNames);
            AddToken(std::make_unique<CTokMonth>(part.type, longNames, shortNames, pad, part.bAlt,
                                                 part.bAlt ? Tr(u"mm") : Tr(u"mmm")));
            // The keys are month numbers from 1, the same values the month part holds, so a choice
            // from the list can go straight into SetPart.
            std::vector<std::pair<QString, int>> items;
            for (int m = 0; m < longNames.size() && m < 12; ++m)
                items.emplace_back(longNames[m], m + 1);
            m_monthList.SetItems(items);
            break;
        }
        case P::YearPart:
        {
            auto year = std::make_unique<CTokYear>(part.type, m_earliestYear, pvc::kLastYear, Tr(u"yyyy"));
            // The address is taken before the move. Passing on the unique_ptr leaves the object
            // where it is, so the pointer holds as long as the control keeps the token.
            m_yearToken = year.get();
            AddToken(std::move(year));
            break;
        }
        case P::Hour12Part:
        case P::Hour24Part:
            AddToken(std::make_unique<CTokHour>(part.type, pad, part.type == P::Hour12Part, Tr(u"hh")));
            break;
        case P::MinutePart:
            AddToken(std::make_unique<CMultiWordEditToken_IntValue>(Tr(u"Enter a minute between %1 and %2"), 0, 59,
                                                                   pad, part.type, true, false, Tr(u"mm")));
            break;
        case P::SecondPart:
            AddToken(std::make_unique<CMultiWordEditToken_IntValue>(Tr(u"Enter a second between %1 and %2"), 0, 59,
                                                                   pad, part.type, true, false, Tr(u"ss")));
            break;
        case P::HundredthPart:
            AddToken(std::make_unique<CMultiWordEditToken_IntValue>(Tr(u"Enter a centi-second between %1 and %2"), 0,
                                                                   99, pad, part.type, true, false, Tr(u"ss")));
            break;
        case P::AmPmPart:
        {
            QStringList designators;
            formatter->GetAmPmTexts(designators);
            AddToken(std::make_unique<CTokAmPm>(part.type, designators, Tr(u"pp")));
            m_amPmList.SetItems(designators, 0);
            break;
        }
        case P::LiteralPart:
            AddToken(std::make_unique<CToken_Punctuation>(parts.GetCurrentPartText()));
            break;
        default:
            break;
        }
    }
}

// Repairs the date after a part was set from a popup or by spin. With dayChanged the chosen day
// wins and the month gives way; otherwise the month or year wins and the day is fitted to it. The
// weekday follows last from the result.
void CDateTimeCtrl::FixDayAndWeekday(bool dayChanged)
{
    const int y = GetPart(P::YearPart), m = GetPart(P::MonthPart), d = GetPart(P::DayPart);
    if (d != Unset)
    {
        // OnPartChanged overwrites both fields when a day or month changes. They are kept here and
        // put back below, so that a correction made by the control does not replace what the user
        // last chose.
        const int rememberedDay = m_rememberedDay, rememberedMonth = m_rememberedMonth;
        const int year = y == Unset ? kLeapYear : y;
        if (dayChanged && m == Unset)
        {
            // Brings back the last known month only if the day exists in it: a remembered June is
            // used for day 30 but not for day 31.
            if (rememberedMonth != Unset && d <= CDateTimeFormatter::GetDaysInMonth(year, rememberedMonth))
                SetPart(P::MonthPart, rememberedMonth);
        }
        else if (dayChanged)
        {
            if (d > CDateTimeFormatter::GetDaysInMonth(year, m))
                SetPart(P::MonthPart, Unset);
        }
        else if (m != Unset && rememberedDay != Unset)
        {
            // The remembered day lets a shortened day recover. From 31 January a step to February
            // of a common year gives min(max(31, 31), 28) = 28, and the next step to March gives
            // min(max(28, 31), 31) = 31.
            const int day = std::min(std::max(d, rememberedDay), CDateTimeFormatter::GetDaysInMonth(year, m));
            if (day != d)
                SetPart(P::DayPart, day);
        }
        m_rememberedDay = rememberedDay;
        m_rememberedMonth = rememberedMonth;
    }
    // The parts are read again because the branches above may have changed the day or the month.
    // Without a complete date there is no weekday.
    const int y2 = GetPart(P::YearPart), m2 = GetPart(P::MonthPart), d2 = GetPart(P::DayPart);
    SetPart(P::DayNamePart,
            y2 != Unset && m2 != Unset && d2 != Unset ? CDateTimeFormatter::GetDayOfWeek(y2, m2, d2) : Unset);
}

// Carries a change of one part over to the parts that depend on it: weekday to day, date to
// weekday, hour to AM/PM.
void CDateTimeCtrl::OnPartChanged(int partType)
{
    const int y = GetPart(P::YearPart), m = GetPart(P::MonthPart), d = GetPart(P::DayPart);
    switch (partType)
    {
    case P::DayNamePart:
    {
        const int wanted = GetPart(P::DayNamePart);
        if (y == Unset || m == Unset || d == Unset || wanted == Unset)
            break;
        const int length = CDateTimeFormatter::GetDaysInMonth(y, m);
        if (d > length)
            break;
        int diff = wanted - CDateTimeFormatter::GetDayOfWeek(y, m, d);
        if (diff == 0)
            break;
        // The difference lies between -6 and 6. Folding it into -3 to 3 picks the nearest date
        // with the wanted weekday, so 5 days ahead becomes 2 days back.
        if (diff > 3)
            diff -= 7;
        if (diff < -3)
            diff += 7;
        int day = d + diff;
        // Staying in the same month matters more than being nearest. Day 30 of 31 with a
        // difference of 3 gives 33 and then 26; day 1 with a difference of -2 gives -1 and then 6.
        // The weekday is the same either way.
        if (day > length)
            day -= 7;
        if (day < 1)
            day += 7;
        // The move comes from the weekday, so the remembered day is saved around SetPart and
        // remains the one FixDayAndWeekday goes back to.
        const int remembered = m_rememberedDay;
        SetPart(P::DayPart, day);
        m_rememberedDay = remembered;
        break;
    }
    case P::DayPart:
    case P::MonthPart:
    case P::YearPart:
        // The length test keeps a day such as 30 February from being given a weekday; the word is
        // left unset until the date is possible.
        SetPart(P::DayNamePart, y != Unset && m != Unset && d != Unset && d <= CDateTimeFormatter::GetDaysInMonth(y, m)
                                    ? CDateTimeFormatter::GetDayOfWeek(y, m, d)
                                    : Unset);
        if (partType == P::DayPart && m != Unset && d != Unset)
            m_rememberedDay = d;
        if (partType == P::MonthPart && m != Unset)
            m_rememberedMonth = m;
        break;
    case P::Hour12Part:
        // An hour alone would leave the time incomplete, so the first half of the day is assumed.
        // A designator that is already set stays.
        SetPartIfUnset(P::AmPmPart, 0);
        break;
    case P::Hour24Part:
    {
        const int hour = GetPart(P::Hour24Part);
        if (hour != Unset)
            SetPart(P::AmPmPart, hour >= 12 ? 1 : 0);
        break;
    }
    default:
        break;
    }
    // Depends on the order of the PartType values. A daylight-saving reading belongs to one
    // particular local time, so a change to a part in this span returns the choice to automatic.
    if (partType >= P::DayNamePart && partType <= P::Hour24Part)
        m_parts.Set(P::DstChoicePart, pvc::CDateTime::AutomaticDst);
}

// Steps one part and passes the carry on where the part has a larger neighbour to move. Date parts
// leave the switch by break and end in FixDayAndWeekday; time parts return, since the date is not
// affected.
void CDateTimeCtrl::StepPartBySpin(int partType, int delta)
{
    int carry = 0;
    switch (partType)
    {
    case P::DayNamePart:
    case P::DayPart:
    {
        if (!HasPart(P::DayPart))
            break;
        StepPartWithCarry(carry, P::DayPart, delta);
        // A weekday has a meaning only within a full date, so missing month and year are filled
        // from the formatter's current ones. A picture lacking either of them cannot go further.
        if (partType == P::DayNamePart)
        {
            const auto formatter = GetFormatter();
            SetPartIfUnset(P::MonthPart, formatter->GetCurrentMonth());
            SetPartIfUnset(P::YearPart, formatter->GetCurrentYear());
            if (!HasPart(P::MonthPart) || !HasPart(P::YearPart))
                break;
        }
        const int y = GetPart(P::YearPart), m = GetPart(P::MonthPart);
        if (m == Unset)
            break;
        // The day token runs to 31 whatever the month, so a shorter month shows no carry of its
        // own. From 30 April a step up gives 31, which exceeds 30, and so becomes day 1 with a
        // carry into May.
        if (carry == 0 && GetPart(P::DayPart) > CDateTimeFormatter::GetDaysInMonth(y == Unset ? kLeapYear : y, m))
        {
            SetPart(P::DayPart, 1);
            carry = 1;
        }
        if (carry != 0)
        {
            int yearCarry = 0;
            StepPartWithCarry(yearCarry, P::MonthPart, carry);
            if (yearCarry != 0 && y != Unset)
                StepPart(P::YearPart, yearCarry);
        }
        break;
    }
    case P::MonthPart:
        // The carry is dropped on purpose of the case: stepping the month past its end leaves the
        // year alone, unlike OnCalendarMonthStep, which moves the year too.
        StepPartWithCarry(carry, P::MonthPart, delta);
        break;
    case P::YearPart:
        StepPart(P::YearPart, delta);
        break;
    case P::Hour12Part:
        StepPartWithCarry(carry, P::Hour12Part, delta);
        // A carry out of the twelve hours moves to the other half of the day: from 11 the value
        // goes to 0, shown as 12. The second carry is ignored, so the date does not move at
        // midnight.
        if (carry != 0)
        {
            int ignored = 0;
            StepPartWithCarry(ignored, P::AmPmPart, carry);
        }
        return;
    case P::Hour24Part:
        StepPartWithCarry(carry, P::Hour24Part, delta);
        // Integer division gives the half of the day: 11 / 12 is 0 and 23 / 12 is 1.
        SetPart(P::AmPmPart, GetPart(P::Hour24Part) / 12);
        return;
    case P::AmPmPart:
        StepPartWithCarry(carry, P::AmPmPart, delta);
        SetAmPmFromList(GetPart(P::AmPmPart));
        return;
    default:
        StepPartWithCarry(carry, partType, delta);
        return;
    }
    FixDayAndWeekday(false);
}

// Sets the half of the day and moves the 24-hour value with it, so that 9 becomes 21 for the
// second half and 21 becomes 9 for the first. An hour already in the right half stays, and an
// unset one is not invented.
void CDateTimeCtrl::SetAmPmFromList(int amPm)
{
    SetPart(P::AmPmPart, amPm);
    const int hour = GetPart(P::Hour24Part);
    if (hour == Unset)
        return;
    if (amPm == 1 && hour < 12)
        SetPart(P::Hour24Part, hour + 12);
    else if (amPm == 0 && hour >= 12)
        SetPart(P::Hour24Part, hour - 12);
}

// Notes which month the calendar shows, because a chosen day arrives without its month and event()
// has to supply it from here. The calendar also gets the length of the preceding month, which for
// January is December of the year before.
void CDateTimeCtrl::ShowCalendarMonth(int year, int month)
{
    m_calendarYear = year;
    m_calendarMonth = month;
    const int previousYear = month == 1 ? year - 1 : year;
    const int previousMonth = month == 1 ? 12 : month - 1;
    m_calendar.SetMonth(CDateTimeFormatter::GetDayOfWeek(year, month, 1), CDateTimeFormatter::GetDaysInMonth(year, month),
                        CDateTimeFormatter::GetDaysInMonth(previousYear, previousMonth), month, year);
}

void CDateTimeCtrl::OnCalendarMonthStep(int delta)
{
    // Parts still unset start from the month on show, so the step moves on from what the user
    // sees.
    SetPartIfUnset(P::YearPart, m_calendarYear);
    SetPartIfUnset(P::MonthPart, m_calendarMonth);
    int carry = 0;
    StepPartWithCarry(carry, P::MonthPart, delta);
    if (carry != 0)
        StepPart(P::YearPart, carry);
    FixDayAndWeekday(false);
    ShowCalendarMonth(GetPart(P::YearPart), GetPart(P::MonthPart));
}

// Fills and shows the popup that belongs to a part. Where a part is unset, today's date in the
// formatter's time zone serves as the starting point; the parts themselves are not written until
// something is chosen.
void CDateTimeCtrl::PreparePartPopup(int partType)
{
    int year = 0, month = 0, day = 0;
    GetNow().GetDate(year, month, day, GetFormatter()->GetTimeZone(), pvc::CDateTime::AutomaticDst);
    const auto partOr = [this](int part, int fallback)
    {
        const int value = GetPart(part);
        return value == Unset ? fallback : value;
    };
    switch (partType)
    {
    case P::DayNamePart:
    case P::DayPart:
        ShowCalendarMonth(partOr(P::YearPart, year), partOr(P::MonthPart, month));
        m_calendar.SetSelectedDay(partOr(P::DayPart, day));
        m_calendar.Show(1);
        break;
    case P::MonthPart:
        m_monthList.SelectKey(partOr(P::MonthPart, month));
        m_monthList.Show(1);
        break;
    case P::YearPart:
    {
        const int y = partOr(P::YearPart, year);
        std::vector<std::pair<QString, int>> items;
        // Offers ten years around the present one: for 2024 the list runs from 2019 to 2028.
        for (int k = y - 5; k <= y + 4; ++k)
            items.emplace_back(u' ' + Padded(k, true, 4), k);
        m_yearList.SetItems(items);
        m_yearList.SelectKey(y);
        m_yearList.Show(1);
        break;
    }
    case P::AmPmPart:
        m_amPmList.SelectKey(partOr(P::AmPmPart, 0));
        m_amPmList.Show(1);
        break;
    default:
        break;
    }
}

bool CDateTimeCtrl::AskEarlyDates()
{
    QString middle = Tr(u"You can choose to enter dates earlier than this but the application\nwill not correct such "
                        u"dates for the difference between earlier\ncalendars and the Gregorian calendar.");
    // Only the breaks inside this paragraph turn into spaces; the blank lines between paragraphs
    // are added afterwards and stay.
    if (winx::CSystemVersion().IsVistaOrLater())
        middle.replace(u'\n', u' ');
    const QString text = Tr(u"The Gregorian Calendar was accepted by the UK in September 1752.") +
                         QStringLiteral("\n\n") + middle + QStringLiteral("\n\n") +
                         Tr(u"Do you want to allow dates earlier than this?");
    // While the message box is open, ValidateValue may be entered again. The flag makes it return
    // the current validity instead of opening a second question.
    m_earlyDatesShowing = true;
    const int answer = mfcx::GetInteraction().MessageBox(this, text, window()->windowTitle(),
                                                         mfcx::MB_ICONQUESTION | mfcx::MB_YESNO);
    m_earlyDatesShowing = false;
    // Recorded for both answers, so the question comes once for this control. After a refusal the
    // raised minimum of the year token turns early years down.
    m_earlyDatesAnswered = true;
    if (answer == mfcx::IDYES)
    {
        m_earliestYear = pvc::kFirstYear;
        if (m_yearToken)
            m_yearToken->SetMinimum(pvc::kFirstYear);
        return true;
    }
    m_earliestYear = kGregorianYear;
    if (m_yearToken)
        m_yearToken->SetMinimum(kGregorianYear);
    // Replaces the refused year by the last one from 1753 on that ValidateValue or SetValue saw.
    SetPart(P::YearPart, m_lastAcceptedYear);
    return false;
}

// Checks what single tokens cannot judge: the year's era, the day against its month, the range and
// the clock changeover. With interactive false the later checks show no message, but the question
// about early years is asked in either mode.
bool CDateTimeCtrl::ValidateValue(bool interactive)
{
    const int y = GetPart(P::YearPart);
    if (y != Unset && y < kGregorianYear && !m_settingValue)
    {
        if (m_earlyDatesShowing)
            return IsValueValid();
        if (!m_earlyDatesAnswered && !AskEarlyDates())
            return false;
    }
    if (y != Unset && y >= kGregorianYear)
        m_lastAcceptedYear = y;
    const int m = GetPart(P::MonthPart), d = GetPart(P::DayPart);
    // Without a month any day up to 31 passes, and without a year February has 29 days, because
    // the year may still turn out to be a leap year.
    const int length = m == Unset ? 31 : CDateTimeFormatter::GetDaysInMonth(y == Unset ? kLeapYear : y, m);
    const bool tooBig = d != Unset && d > length;
    if (!interactive)
        return !tooBig && IsPartsValueInRange();
    if (tooBig)
    {
        QString message;
        env::FormatString3(message, env::TranslateText(u"%1 %2 has only %3 days", __FILE__, __LINE__),
                           U16(m_monthList.GetKeyText(m)), U16(Padded(y == Unset ? kLeapYear : y, true, 4)),
                           U16(QString::number(length)));
        mfcx::GetInteraction().MessageBox(this, message, window()->windowTitle(), mfcx::MB_ICONINFORMATION);
        return false;
    }
    if (!IsPartsValueInRange())
    {
        ShowRangeMessage();
        return false;
    }
    if (!HasPart(P::Hour12Part) && !HasPart(P::Hour24Part))
        return true;
    // The words are written over m_parts, and a daylight-saving choice stored there earlier
    // remains. A time already settled by the question below therefore converts without being asked
    // about again.
    CGetPartsIterator tokens(*this);
    while (tokens.Next())
        m_parts.Set(tokens.GetPart(), tokens.GetValue());
    const auto formatter = GetFormatter();
    pvc::CDateTime value;
    if (formatter->FromParts(m_parts, value))
        return true;
    // The local time lies in a changeover: ask which reading is meant.
    const TIME_ZONE_INFORMATION& zone = m_settingsInUse.zone;
    // The same parts are converted twice, a under standard time and b under daylight time, to show
    // the user both candidates.
    pvc::CDateTime a, b;
    m_database->Get(m_dateStyle, m_timeStyle, zone, m_settingsInUse.locale, pvc::CDateTime::StandardTime)
        ->FromParts(m_parts, a);
    m_database->Get(m_dateStyle, m_timeStyle, zone, m_settingsInUse.locale, pvc::CDateTime::DaylightTime)
        ->FromParts(m_parts, b);
    const auto describe = [&](const pvc::CDateTime& t)
    {
        return FormatDateTime(t, *formatter) +
               (t.IsDaylightTime(m_settingsInUse.zone) ? QStringLiteral(" (DST)") : QStringLiteral(" (STD)"));
    };
    const QString textA = describe(a), textB = describe(b);
    const bool bIsDaylight = b.IsDaylightTime(m_settingsInUse.zone);
    QString question;
    env::FormatString3(question,
                       env::TranslateText(u"This date/time is in the changeover period between\nDaylight Saving Time "
                                          u"and Standard Time.\nIt could be\n  %1\nor\n  %2\n\nTreat it as %3 ?\n",
                                          __FILE__, __LINE__),
                       U16(textA), U16(textB), U16(bIsDaylight ? textB : textA));
    const int answer = mfcx::GetInteraction().MessageBox(this, question, window()->windowTitle(),
                                                         mfcx::MB_ICONQUESTION | mfcx::MB_YESNO);
    // Yes accepts the reading named last in the question, which is b if b is daylight time and a
    // otherwise. No takes the other one, so equality of the two conditions selects b in all four
    // cases.
    const bool takeB = (answer == mfcx::IDYES) == bIsDaylight;
    SetValue(takeB ? b : a);
    // Has to follow SetValue, which replaces m_parts as a whole and would wipe out the choice.
    m_parts.Set(P::DstChoicePart, takeB ? pvc::CDateTime::DaylightTime : pvc::CDateTime::StandardTime);
    return true;
}

void CDateTimeCtrl::SetValue(const pvc::CDateTime& value)
{
    CDateTimeFormatter::CParts parts;
    if (!value.IsUninitialised())
        GetFormatter()->ToParts(parts, value);
    // The value's own daylight-saving reading comes with it, so a time in the repeated hour reads back.
    m_parts = parts;
    // A time the program shows holds as it is: a year before the earliest the user may type stays valid
    // while it shows, and the question about early dates waits for the user's own edit.
    const int shownYear = parts.Get(P::YearPart);
    if (m_yearToken)
        m_yearToken->SetMinimum(shownYear != Unset && shownYear < m_earliestYear ? pvc::kFirstYear
                                                                                 : m_earliestYear);
    {
        // Tells ValidateValue that the program is writing, so an early year raises no question.
        // The earlier state returns at the end of the block, even if an exception leaves it.
        const QScopedValueRollback setting(m_settingValue, true);
        CSetPartsIterator tokens(*this, true);
        while (tokens.Next())
            tokens.SetValue(parts.Get(tokens.GetPart()));
    }
    const int year = GetPart(P::YearPart);
    if (year != Unset && year >= kGregorianYear)
        m_lastAcceptedYear = year;
}

// Gives an uninitialised time while the words are not valid, so callers can test for that instead
// of receiving a half-typed date.
pvc::CDateTime CDateTimeCtrl::GetValue() const
{
    if (!IsValueValid())
        return pvc::CDateTime();
    return GetPartsValue();
}

pvc::CDateTime CDateTimeCtrl::GetPartsValue() const
{
    // Works on a copy, which keeps this const method from changing the control while the stored
    // daylight-saving choice still takes part in the conversion.
    CDateTimeFormatter::CParts parts = m_parts;
    CGetPartsIterator tokens(*this);
    while (tokens.Next())
        parts.Set(tokens.GetPart(), tokens.GetValue());
    pvc::CDateTime value;
    GetFormatter()->FromParts(parts, value);
    return value;
}

// Both ends are needed: if either is uninitialised, IsPartsValueInRange accepts every value.
void CDateTimeCtrl::SetValueRange(const pvc::CDateTime& first, const pvc::CDateTime& last)
{
    m_rangeFirst = first;
    m_rangeLast = last;
    // The text's validity follows the range without a message to the owner: nothing was edited.
    const CSetPartsIterator quiet(*this, true);
    RefreshText();
}

// False means a complete, convertible time that lies outside the range. Whatever cannot be judged
// yet, such as an unfinished word or a time without a conversion, counts as in range, so that no
// range message covers up the real reason.
bool CDateTimeCtrl::IsPartsValueInRange() const
{
    if (m_rangeFirst.IsUninitialised() || m_rangeLast.IsUninitialised())
        return true;
    // Words missing or refused are the tokens' concern.
    for (int i = 0; i < GetTokenCount(); ++i)
        if (!GetToken(i).m_fixed && !GetToken(i).Check(false).isEmpty())
            return true;
    const pvc::CDateTime value = GetPartsValue();
    if (value.IsUninitialised())
        return true;
    using pvc::detail::HalfMillisecond;
    // The tolerance is applied at both ends, so a limit itself stays acceptable when its value and
    // the one rebuilt from the words differ by a rounding remainder.
    return value.GetValue() >= m_rangeFirst.GetValue() - HalfMillisecond &&
           value.GetValue() <= m_rangeLast.GetValue() + HalfMillisecond;
}

// Needs both ends of the range to be set. Its callers ensure this, as they come here after
// IsPartsValueInRange has returned false.
void CDateTimeCtrl::ShowRangeMessage()
{
    const auto formatter = GetFormatter();
    const QString message =
        Tr(u"Enter a date and time between %1 and %2")
            .arg(FormatDateTime(m_rangeFirst, *formatter), FormatDateTime(m_rangeLast, *formatter));
    Surface().ShowWarning(message);
}

void CDateTimeCtrl::Paste()
{
    if (isReadOnly())
        return;
    const QString text = GetClipboardText();
    if (text.isEmpty())
    {
        CMultiWordEdit::Paste();
        return;
    }
    try
    {
        const QString normalised = NormalisePastedTime(text, HasPart(P::SecondPart));
        if (normalised.isEmpty())
        {
            CMultiWordEdit::Paste();
            return;
        }
        // Taken before the text changes, for going back if the pasted time is out of range. It is
        // uninitialised if the words were not valid, and then the pasted words stay and only the
        // message appears.
        const pvc::CDateTime before = GetValue();
        int start = 0, end = 0;
        Surface().GetSel(start, end);
        if (!ReplaceSelection(start, end, normalised))
            Beep();
        // A whole time beyond the range is refused as a whole, not left in the words without a value.
        if (!IsPartsValueInRange())
        {
            if (!before.IsUninitialised())
                SetValue(before);
            ShowRangeMessage();
        }
    }
    catch (const win::CException&)
    {
        // A failed paste leaves the words as far as they got.
    }
}

void CDateTimeCtrl::keyPressEvent(QKeyEvent* event)
{
    // A digit after a full year would pass on to the next word ("10000" would read as the year 1000 and
    // an hour of 0): the year takes no more digits, and says which years it takes.
    const QString typed = event->text();
    // Negative when the picture has no year; the test below needs a real index before comparing it
    // with the current token.
    const int year = FindPartToken(P::YearPart);
    if (m_yearToken && year >= 0 && year == GetCurrent() && !isReadOnly() && typed.size() == 1 &&
        typed[0] >= u'0' && typed[0] <= u'9' &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
        !m_yearToken->IsShowingPrompt() &&
        m_yearToken->m_text.size() >= m_yearToken->Format(m_yearToken->GetMax()).size())
    {
        int start = 0, end = 0, first = 0, last = 0;
        Surface().GetSel(start, end);
        GetTokenExtent(year, first, last);
        int ignored = 0;
        const QString message = m_yearToken->Parse(m_yearToken->m_text + typed, ignored);
        // The key is swallowed only with the caret at the very end of the year, nothing selected,
        // and a longer number that Parse refuses. With a selection or a caret inside the word, the
        // base class handles the digit as usual.
        if (start == end && end == last && !message.isEmpty())
        {
            Surface().ShowWarning(message);
            return;
        }
    }
    CMultiWordEdit::keyPressEvent(event);
}

bool CDateTimeCtrl::event(QEvent* event)
{
    // The type test comes first because the cast below is valid only for a CMessageEvent.
    if (event->type() != mfcx::CMessageEvent::EventType())
        return CMultiWordEdit::event(event);
    const auto* message = static_cast<const mfcx::CMessageEvent*>(event);
    // Carries the choice itself: a day, a month number, a year or a designator index, depending on
    // the message.
    const int w = int(message->m_wParam);
    switch (message->m_message)
    {
    case kDayChosenMessage:
        // Month and year are completed from the calendar's page before the day is set, so that a
        // click in an empty control gives a full date. Parts that already have a value are kept.
        SetPartIfUnset(P::YearPart, m_calendarYear);
        SetPartIfUnset(P::MonthPart, m_calendarMonth);
        SetPart(P::DayPart, w);
        FixDayAndWeekday(true);
        return true;
    case kPreviousMonthMessage:
        OnCalendarMonthStep(-1);
        return true;
    case kNextMonthMessage:
        OnCalendarMonthStep(1);
        return true;
    case kMonthListMessage:
        // Unlike a chosen day, a chosen month or year takes precedence, so the day is then
        // shortened or restored to suit it.
        SetPart(P::MonthPart, w);
        FixDayAndWeekday(false);
        return true;
    case kYearListMessage:
        SetPart(P::YearPart, w);
        FixDayAndWeekday(false);
        return true;
    case kAmPmListMessage:
        SetAmPmFromList(w);
        return true;
    default:
        return CMultiWordEdit::event(event);
    }
}
} // namespace pvcui
