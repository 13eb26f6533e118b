/*
 * Answers locale questions as text, item by item, from a QLocale or from a fixed table, and keeps
 * the process-wide choice of provider. A question goes through GetLocaleInfoText to the current
 * provider; the system one takes month and day names from tables filled once and works out the
 * other items at each call. The helpers at the top turn what QLocale offers into the Windows text
 * forms. The current provider is shared state, read and replaced under one mutex.
 */
#include "pmx/LocaleProvider.h"

#include <QStringList>

#include <mutex>

using namespace Qt::StringLiterals;

namespace pmx
{
namespace
{
// Digit grouping in the "3;0" form, read off a long number as the locale writes it: the groups from the
// right, the first (leftmost, possibly short) one left out. "3;0" repeats 3; "3;2;0" is 3, then 2s.
QString GroupingOf(QLocale qlocale)
{
    // The C locale leaves group separators out by default, so its number would not split below.
    // The parameter is a copy, and the caller's QLocale keeps its options.
    qlocale.setNumberOptions(QLocale::DefaultNumberOptions);
    const QString separator = qlocale.groupSeparator();
    if (separator.isEmpty())
        return u"0"_s;
    // en_US writes 1,234,567,890,123,456, giving the sizes 3,3,3,3,3; hi_IN writes
    // 1,23,45,67,89,01,23,456, giving 3 and then six 2s. The leftmost group is skipped because it
    // may be short.
    const QStringList groups = qlocale.toString(1234567890123456LL).split(separator);
    if (groups.size() < 2)
        return u"0"_s;
    QList<qsizetype> sizes; // right to left
    for (qsizetype i = groups.size() - 1; i >= 1; --i)
        sizes.append(groups[i].size());
    // The closing 0 already means that the last size repeats, so equal sizes at the end fold into
    // one: 3,2,2,2,2,2,2 becomes 3,2 and the text "3;2;0". One size is always kept.
    while (sizes.size() > 1 && sizes.back() == sizes[sizes.size() - 2])
        sizes.pop_back();
    QString text;
    for (qsizetype size : sizes)
        text += QString::number(size) + u';';
    return text + u'0';
}

// The negative number form: 0 "(1.1)", 1 "-1.1", 2 "- 1.1", 3 "1.1-", 4 "1.1 -".
QString NegativeOrderOf(const QLocale& qlocale)
{
    // The form is read off the way the locale writes -1, as the position of the sign and a space
    // beside it.
    const QString sign = qlocale.negativeSign();
    const QString text = qlocale.toString(-1);
    if (text.startsWith(u'('))
        return u"0"_s;
    if (!sign.isEmpty() && text.endsWith(sign) && !text.startsWith(sign))
    {
        // Index of the character just before the trailing sign: in "1 -" it is 1, a space, so form
        // 4; in "1-" it is 0, the digit, so form 3.
        const qsizetype before = text.size() - sign.size() - 1;
        return before >= 0 && text[before].isSpace() ? u"4"_s : u"3"_s;
    }
    if (!sign.isEmpty() && text.size() > sign.size() && text.startsWith(sign) && text[sign.size()].isSpace())
        return u"2"_s;
    // Also the answer when the sign is empty or the text fits none of the other forms.
    return u"1"_s;
}

// Looks for an a or A outside quotes, so that the letters of a literal word do not pass for a
// marker. A doubled quote flips the state twice and leaves it as it was.
bool IsAmPmFormat(const QString& qtFormat)
{
    bool quoted = false;
    for (QChar c : qtFormat)
    {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'a' || c == u'A'))
            return true;
    }
    return false;
}

// Made at the first call and shared from then on, so callers get the same pointer each time and
// can compare providers by address.
std::shared_ptr<const ILocaleProvider> SystemProvider()
{
    static const auto provider = std::make_shared<const CSystemLocaleProvider>();
    return provider;
}

// Windows language identifiers of the common locales: primary language and sub-language. A territory not
// listed takes the language's default sub-language (1).
QString LanguageIdOf(const QLocale& qlocale)
{
    struct SLanguage
    {
        QLocale::Language language;
        unsigned primary;
    };
    static const SLanguage kPrimary[] = {
        {QLocale::English, 0x09},   {QLocale::German, 0x07},    {QLocale::French, 0x0C},
        {QLocale::Dutch, 0x13},     {QLocale::Spanish, 0x0A},   {QLocale::Italian, 0x10},
        {QLocale::Portuguese, 0x16}, {QLocale::Danish, 0x06},   {QLocale::Swedish, 0x1D},
        {QLocale::NorwegianBokmal, 0x14}, {QLocale::Finnish, 0x0B}, {QLocale::Polish, 0x15},
        {QLocale::Greek, 0x08},     {QLocale::Russian, 0x19},   {QLocale::Japanese, 0x11},
        {QLocale::Chinese, 0x04},   {QLocale::Icelandic, 0x0F}, {QLocale::Czech, 0x05},
    };
    struct STerritory
    {
        QLocale::Language language;
        QLocale::Territory territory;
        unsigned sub;
    };
    // A pair missing here is not an error: US English and Brazilian Portuguese depend on the
    // default sub-language.
    static const STerritory kSub[] = {
        {QLocale::English, QLocale::UnitedKingdom, 2}, {QLocale::English, QLocale::Australia, 3},
        {QLocale::English, QLocale::Canada, 4},        {QLocale::English, QLocale::NewZealand, 5},
        {QLocale::English, QLocale::Ireland, 6},       {QLocale::German, QLocale::Switzerland, 2},
        {QLocale::German, QLocale::Austria, 3},        {QLocale::French, QLocale::Belgium, 2},
        {QLocale::French, QLocale::Canada, 3},         {QLocale::French, QLocale::Switzerland, 4},
        {QLocale::Dutch, QLocale::Belgium, 2},         {QLocale::Portuguese, QLocale::Portugal, 2},
        {QLocale::Spanish, QLocale::Spain, 3},         {QLocale::Chinese, QLocale::China, 2},
    };
    // The C locale is in neither table; it answers with the identifier of the invariant locale.
    if (qlocale.language() == QLocale::C)
        return u"007F"_s;
    for (const SLanguage& l : kPrimary)
    {
        if (l.language != qlocale.language())
            continue;
        unsigned sub = 1;
        for (const STerritory& t : kSub)
            if (t.language == l.language && t.territory == qlocale.territory())
                sub = t.sub;
        // The sub-language sits above the low ten bits: British English is 2 << 10 | 0x09, or
        // "0809", and Austrian German 3 << 10 | 0x07, or "0C07". The text is padded to four
        // digits.
        return u"%1"_s.arg(sub << 10 | l.primary, 4, 16, QChar(u'0')).toUpper();
    }
    // A language without an entry has no identifier, whatever its territory.
    return {};
}

std::mutex g_providerMutex;
// Null stands for the system provider; read and write it only with g_providerMutex held.
std::shared_ptr<const ILocaleProvider> g_provider;
} // namespace

namespace
{
// The month and day names of a locale, asked once: every formatted date asks for one, and the system
// locale answers each question afresh. The system locale does not change while the program runs.
class CCalendarNames
{
public:
    // Fills the slots in a fixed order that Find repeats: long months from 0, short months from
    // 12, long days from 24, short days from 31. It asks the static GetLocaleInfo, which does not
    // use these tables; the member function would come back to them while they are still being
    // built.
    explicit CCalendarNames(const QLocale& qlocale)
    {
        for (LCTYPE k = 0; k < 12; ++k)
        {
            m_names[k] = CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_SMONTHNAME1 + k);
            m_names[12 + k] = CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_SABBREVMONTHNAME1 + k);
        }
        for (LCTYPE k = 0; k < 7; ++k)
        {
            m_names[24 + k] = CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_SDAYNAME1 + k);
            m_names[31 + k] = CSystemLocaleProvider::GetLocaleInfo(qlocale, LOCALE_SABBREVDAYNAME1 + k);
        }
    }
    // The name for that item; null when the item is no month or day name.
    const QString* Find(LCTYPE item) const
    {
        // Turns an item into a slot by its distance from the first of its group, so the constants
        // of a group must be consecutive. The pointer is good for as long as this object lives.
        if (item >= LOCALE_SMONTHNAME1 && item < LOCALE_SMONTHNAME1 + 12)
            return &m_names[item - LOCALE_SMONTHNAME1];
        if (item >= LOCALE_SABBREVMONTHNAME1 && item < LOCALE_SABBREVMONTHNAME1 + 12)
            return &m_names[12 + item - LOCALE_SABBREVMONTHNAME1];
        if (item >= LOCALE_SDAYNAME1 && item < LOCALE_SDAYNAME1 + 7)
            return &m_names[24 + item - LOCALE_SDAYNAME1];
        if (item >= LOCALE_SABBREVDAYNAME1 && item < LOCALE_SABBREVDAYNAME1 + 7)
            return &m_names[31 + item - LOCALE_SABBREVDAYNAME1];
        return nullptr;
    }

private:
    // 12 + 12 long and short months, then 7 + 7 long and short days.
    QString m_names[38];
};
} // namespace

QString CSystemLocaleProvider::GetLocaleInfo(LCID locale, LCTYPE item) const
{
    // Any identifier other than LOCALE_INVARIANT is answered from the system locale.
    const bool invariant = locale == LOCALE_INVARIANT;
    // Both tables are filled at the first call, whichever is needed; the language makes concurrent
    // first calls wait for that.
    static const CCalendarNames systemNames(QLocale::system());
    static const CCalendarNames invariantNames(QLocale::c());
    if (const QString* name = (invariant ? invariantNames : systemNames).Find(item))
        return *name;
    return GetLocaleInfo(invariant ? QLocale::c() : QLocale::system(), item);
}

QString CSystemLocaleProvider::GetLocaleInfo(const QLocale& qlocale, LCTYPE item)
{
    // The items count from 0 and Qt from 1, with Monday first: LOCALE_SDAYNAME1 + 6 asks for day
    // 7, Sunday. Months shift by one in the same way.
    if (item >= LOCALE_SDAYNAME1 && item < LOCALE_SDAYNAME1 + 7)
        return qlocale.standaloneDayName(int(item - LOCALE_SDAYNAME1) + 1, QLocale::LongFormat);
    if (item >= LOCALE_SABBREVDAYNAME1 && item < LOCALE_SABBREVDAYNAME1 + 7)
        return qlocale.standaloneDayName(int(item - LOCALE_SABBREVDAYNAME1) + 1, QLocale::ShortFormat);
    if (item >= LOCALE_SMONTHNAME1 && item < LOCALE_SMONTHNAME1 + 12)
        return qlocale.standaloneMonthName(int(item - LOCALE_SMONTHNAME1) + 1, QLocale::LongFormat);
    if (item >= LOCALE_SABBREVMONTHNAME1 && item < LOCALE_SABBREVMONTHNAME1 + 12)
        return qlocale.standaloneMonthName(int(item - LOCALE_SABBREVMONTHNAME1) + 1, QLocale::ShortFormat);

    switch (item)
    {
    case LOCALE_ILANGUAGE:
        return LanguageIdOf(qlocale);
    case LOCALE_SDECIMAL:
        return qlocale.decimalPoint();
    case LOCALE_STHOUSAND:
        return qlocale.groupSeparator();
    case LOCALE_SGROUPING:
        return GroupingOf(qlocale);
    case LOCALE_IDIGITS:
        // QLocale has no default number of decimals; 2 is what Windows gives nearly every locale.
        return u"2"_s;
    case LOCALE_ILZERO:
        // QLocale has no leading-zero setting; Windows' default writes the zero (0.5, not .5).
        return u"1"_s;
    case LOCALE_INEGNUMBER:
        return NegativeOrderOf(qlocale);
    case LOCALE_SNEGATIVESIGN:
        return qlocale.negativeSign();
    case LOCALE_SSHORTDATE:
        return ToWindowsPicture(qlocale.dateFormat(QLocale::ShortFormat));
    case LOCALE_SLONGDATE:
        return ToWindowsPicture(qlocale.dateFormat(QLocale::LongFormat));
    // The long format is taken for its seconds; a time zone in it is dropped by the conversion.
    case LOCALE_STIMEFORMAT:
        return ToWindowsPicture(qlocale.timeFormat(QLocale::LongFormat));
    case LOCALE_S1159:
        return qlocale.amText();
    case LOCALE_S2359:
        return qlocale.pmText();
    // Monday becomes 0 and Sunday 6.
    case LOCALE_IFIRSTDAYOFWEEK:
        return QString::number(int(qlocale.firstDayOfWeek()) - 1); // Qt counts Monday as 1
    default:
        return {};
    }
}

// Walks the format in runs of one repeated letter and copies or rewrites each run. "h:mm:ss AP t"
// becomes "h:mm:ss tt": AP turns into tt, and the final t goes together with the space before it.
QString CSystemLocaleProvider::ToWindowsPicture(const QString& qtFormat)
{
    // Qt's 'h' is 12-hour only beside an AM/PM marker; the Windows picture's 'h' always is.
    const bool twelveHour = IsAmPmFormat(qtFormat);
    QString out;
    qsizetype i = 0;
    const qsizetype n = qtFormat.size();
    while (i < n)
    {
        const QChar c = qtFormat[i];
        if (c == u'\'')
        {
            // Quoted text, '' standing for a quote, is the same in both.
            qsizetype j = i + 1;
            // Stops at the next quote, so 'o''clock' is copied as two quoted pieces that join up
            // unchanged. If the closing quote is missing, j reaches n and the min below keeps the
            // copy within the text.
            while (j < n && qtFormat[j] != u'\'')
                ++j;
            out += qtFormat.mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        qsizetype run = i + 1;
        while (run < n && qtFormat[run] == c)
            ++run;
        if (c == u'a' || c == u'A')
        {
            out += u"tt"_s;
            // A marker is one letter with an optional p, not a run of equal letters, so the end is
            // set anew here.
            run = i + 1;
            if (run < n && (qtFormat[run] == u'p' || qtFormat[run] == u'P'))
                ++run;
        }
        else if (c == u't' || c == u'z')
        {
            // Time zone and milliseconds have no letter in the Windows pictures: drop them with their
            // separator.
            while (!out.isEmpty() && (out.back() == u' ' || out.back() == u'.' || out.back() == u','))
                out.chop(1);
        }
        else if (c == u'h' && !twelveHour)
            out += QString(run - i, u'H');
        else
            out += qtFormat.mid(i, run - i);
        i = run;
    }
    // A dropped letter at the start leaves its following space behind, as "t HH:mm" would.
    return out.trimmed();
}

QString CFixedLocaleProvider::GetLocaleInfo(LCID /*locale*/, LCTYPE item) const
{
    // find leaves the table as it is, which a const method needs; a missing item gives an empty
    // text.
    const auto found = m_items.find(item);
    return found == m_items.end() ? QString() : found->second;
}

namespace
{
void SetNames(std::map<LCTYPE, QString>& items, LCTYPE first, const QStringList& names)
{
    // Gives consecutive items to the names in order, replacing entries already there. The list
    // must start with the name that belongs to first and be no longer than its group, or it runs
    // into other items.
    for (qsizetype i = 0; i < names.size(); ++i)
        items[first + LCTYPE(i)] = names[i];
}
} // namespace

CFixedLocaleProvider CFixedLocaleProvider::EnglishUS()
{
    std::map<LCTYPE, QString> items{
        {LOCALE_ILANGUAGE, u"0409"_s},
        {LOCALE_SDECIMAL, u"."_s},
        {LOCALE_STHOUSAND, u","_s},
        {LOCALE_SGROUPING, u"3;0"_s},
        {LOCALE_IDIGITS, u"2"_s},
        {LOCALE_ILZERO, u"1"_s},
        {LOCALE_INEGNUMBER, u"1"_s},
        {LOCALE_SNEGATIVESIGN, u"-"_s},
        {LOCALE_SSHORTDATE, u"M/d/yyyy"_s},
        {LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy"_s},
        {LOCALE_STIMEFORMAT, u"h:mm:ss tt"_s},
        {LOCALE_S1159, u"AM"_s},
        {LOCALE_S2359, u"PM"_s},
        {LOCALE_IFIRSTDAYOFWEEK, u"6"_s},
    };
    // Day items start at Monday, so the list does too, although this locale's week starts on
    // Sunday (6 above).
    SetNames(
        items, LOCALE_SDAYNAME1,
        {u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s, u"Thursday"_s, u"Friday"_s, u"Saturday"_s, u"Sunday"_s});
    SetNames(items, LOCALE_SABBREVDAYNAME1,
             {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s});
    SetNames(items, LOCALE_SMONTHNAME1,
             {u"January"_s, u"February"_s, u"March"_s, u"April"_s, u"May"_s, u"June"_s, u"July"_s,
              u"August"_s, u"September"_s, u"October"_s, u"November"_s, u"December"_s});
    SetNames(items, LOCALE_SABBREVMONTHNAME1,
             {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s, u"Jul"_s, u"Aug"_s, u"Sep"_s,
              u"Oct"_s, u"Nov"_s, u"Dec"_s});
    return CFixedLocaleProvider(std::move(items));
}

CFixedLocaleProvider CFixedLocaleProvider::GermanDE()
{
    // The texts have the forms the system provider returns, so formatters need not tell the two
    // apart. The AM and PM texts are filled in even though this time picture has no tt.
    std::map<LCTYPE, QString> items{
        {LOCALE_ILANGUAGE, u"0407"_s},
        {LOCALE_SDECIMAL, u","_s},
        {LOCALE_STHOUSAND, u"."_s},
        {LOCALE_SGROUPING, u"3;0"_s},
        {LOCALE_IDIGITS, u"2"_s},
        {LOCALE_ILZERO, u"1"_s},
        {LOCALE_INEGNUMBER, u"1"_s},
        {LOCALE_SNEGATIVESIGN, u"-"_s},
        {LOCALE_SSHORTDATE, u"dd.MM.yyyy"_s},
        {LOCALE_SLONGDATE, u"dddd, d. MMMM yyyy"_s},
        {LOCALE_STIMEFORMAT, u"HH:mm:ss"_s},
        {LOCALE_S1159, u"AM"_s},
        {LOCALE_S2359, u"PM"_s},
        {LOCALE_IFIRSTDAYOFWEEK, u"0"_s},
    };
    SetNames(items, LOCALE_SDAYNAME1,
             {u"Montag"_s, u"Dienstag"_s, u"Mittwoch"_s, u"Donnerstag"_s, u"Freitag"_s, u"Samstag"_s,
              u"Sonntag"_s});
    SetNames(items, LOCALE_SABBREVDAYNAME1, {u"Mo"_s, u"Di"_s, u"Mi"_s, u"Do"_s, u"Fr"_s, u"Sa"_s, u"So"_s});
    SetNames(items, LOCALE_SMONTHNAME1,
             {u"Januar"_s, u"Februar"_s, u"M\u00e4rz"_s, u"April"_s, u"Mai"_s, u"Juni"_s, u"Juli"_s,
              u"August"_s, u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s});
    SetNames(items, LOCALE_SABBREVMONTHNAME1,
             {u"Jan"_s, u"Feb"_s, u"M\u00e4r"_s, u"Apr"_s, u"Mai"_s, u"Jun"_s, u"Jul"_s, u"Aug"_s, u"Sep"_s,
              u"Okt"_s, u"Nov"_s, u"Dez"_s});
    return CFixedLocaleProvider(std::move(items));
}

std::shared_ptr<const ILocaleProvider> GetLocaleProvider()
{
    // The caller gets its own shared pointer, which keeps the provider alive if another thread
    // replaces it meanwhile.
    std::lock_guard lock(g_providerMutex);
    return g_provider ? g_provider : SystemProvider();
}

std::shared_ptr<const ILocaleProvider> SetLocaleProvider(std::shared_ptr<const ILocaleProvider> provider)
{
    std::lock_guard lock(g_providerMutex);
    // Taken before the overwrite and under the same lock, so two installers cannot both receive
    // the same predecessor. With nothing installed it is the system provider, never null, and
    // handing it back later restores the same object.
    std::shared_ptr<const ILocaleProvider> previous = g_provider ? g_provider : SystemProvider();
    g_provider = std::move(provider);
    return previous;
}

QString GetLocaleInfoText(LCID locale, LCTYPE item)
{
    // The lock is already released when the provider is asked; the temporary shared pointer holds
    // the provider until the call returns.
    return GetLocaleProvider()->GetLocaleInfo(locale, item);
}
} // namespace pmx
