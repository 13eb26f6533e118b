#include "pvc/SystemTimeZone.h"

#include "pvc/Calendar.h"
#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

namespace pvc
{
namespace
{
void SetName(WCHAR (&target)[32], QStringView name)
{
    std::memset(target, 0, sizeof(target));
    const qsizetype length = std::min<qsizetype>(name.size(), 31);
    std::memcpy(target, name.utf16(), static_cast<size_t>(length) * sizeof(WCHAR));
}

// Reads POSIX TZ text left to right.
class CPosixReader
{
public:
    explicit CPosixReader(QStringView text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    bool Take(char16_t c)
    {
        if (!AtEnd() && m_text[m_pos] == c)
        {
            ++m_pos;
            return true;
        }
        return false;
    }
    char16_t Peek() const { return AtEnd() ? 0 : m_text[m_pos].unicode(); }

    // "<+09>" or three or more letters.
    std::optional<QStringView> Name()
    {
        const qsizetype start = m_pos;
        if (Take(u'<'))
        {
            while (!AtEnd() && m_text[m_pos] != u'>')
            {
                const QChar c = m_text[m_pos];
                if (!(c.isLetterOrNumber() || c == u'+' || c == u'-'))
                    return std::nullopt;
                ++m_pos;
            }
            if (!Take(u'>') || m_pos - start < 5)
                return std::nullopt;
            return m_text.mid(start + 1, m_pos - start - 2);
        }
        while (!AtEnd() && IsAsciiLetter(m_text[m_pos]))
            ++m_pos;
        if (m_pos - start < 3)
            return std::nullopt;
        return m_text.mid(start, m_pos - start);
    }

    // Whole number of up to three digits.
    std::optional<int> Number(int maxValue)
    {
        int value = 0;
        int digits = 0;
        while (!AtEnd() && m_text[m_pos].isDigit() && m_text[m_pos].unicode() < 128 && digits < 3)
        {
            value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++m_pos;
            ++digits;
        }
        if (digits == 0 || value > maxValue)
            return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]] in seconds.
    std::optional<int> Time(int maxHours)
    {
        int sign = 1;
        if (Take(u'-'))
            sign = -1;
        else
            Take(u'+');
        const auto hours = Number(maxHours);
        if (!hours)
            return std::nullopt;
        int seconds = *hours * 3600;
        if (Take(u':'))
        {
            const auto minutes = Number(59);
            if (!minutes)
                return std::nullopt;
            seconds += *minutes * 60;
            if (Take(u':'))
            {
                const auto secs = Number(59);
                if (!secs)
                    return std::nullopt;
                seconds += *secs;
            }
        }
        return sign * seconds;
    }

private:
    static bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// "Mm.w.d[/time]" as a yearly rule; the time is local time before the change.
bool ReadRuleDate(CPosixReader& reader, SYSTEMTIME& date)
{
    if (!reader.Take(u'M'))
        return false; // Julian-day forms have no yearly-rule equivalent
    const auto month = reader.Number(12);
    if (!month || *month < 1 || !reader.Take(u'.'))
        return false;
    const auto week = reader.Number(5);
    if (!week || *week < 1 || !reader.Take(u'.'))
        return false;
    const auto weekday = reader.Number(6);
    if (!weekday)
        return false;
    int seconds = 2 * 3600;
    if (reader.Take(u'/'))
    {
        const auto time = reader.Time(167);
        if (!time)
            return false;
        seconds = *time;
    }
    if (seconds < 0 || seconds >= 24 * 3600)
        return false; // the record holds only a time of the rule's own day
    date = SYSTEMTIME{};
    date.wMonth = static_cast<WORD>(*month);
    date.wDay = static_cast<WORD>(*week);
    date.wDayOfWeek = static_cast<WORD>(*weekday);
    date.wHour = static_cast<WORD>(seconds / 3600);
    date.wMinute = static_cast<WORD>(seconds / 60 % 60);
    date.wSecond = static_cast<WORD>(seconds % 60);
    return true;
}

LONG SecondsToMinutes(int seconds)
{
    // Offsets of current rules are whole minutes; round any odd seconds to the nearest minute.
    return static_cast<LONG>(seconds >= 0 ? (seconds + 30) / 60 : -((-seconds + 30) / 60));
}

quint32 ReadBigEndian32(const QByteArray& data, qsizetype offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData() + offset);
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The size of a TZif data block after its 44-byte header, or -1 when the header is not TZif.
qint64 TzifBlockSize(const QByteArray& data, qsizetype header, int timeSize)
{
    if (header < 0 || data.size() < header + 44 || std::memcmp(data.constData() + header, "TZif", 4) != 0)
        return -1;
    const qint64 isutcnt = ReadBigEndian32(data, header + 20);
    const qint64 isstdcnt = ReadBigEndian32(data, header + 24);
    const qint64 leapcnt = ReadBigEndian32(data, header + 28);
    const qint64 timecnt = ReadBigEndian32(data, header + 32);
    const qint64 typecnt = ReadBigEndian32(data, header + 36);
    const qint64 charcnt = ReadBigEndian32(data, header + 40);
    return timecnt * timeSize + timecnt + typecnt * 6 + charcnt + leapcnt * (timeSize + 4) + isstdcnt +
           isutcnt;
}

void SetFixedZone(TIME_ZONE_INFORMATION& info, LONG bias, QStringView name)
{
    info = TIME_ZONE_INFORMATION{};
    info.Bias = bias;
    SetName(info.StandardName, name);
    SetName(info.DaylightName, name);
}

// A transition as the yearly rule that produced it: the n-th (5: last) weekday of its month.
SYSTEMTIME RuleOfLocalTime(const QDateTime& local)
{
    const QDate date = local.date();
    const QTime time = local.time();
    SYSTEMTIME st{};
    st.wMonth = static_cast<WORD>(date.month());
    st.wDayOfWeek = static_cast<WORD>(date.dayOfWeek() % 7);
    st.wDay = static_cast<WORD>(date.day() + 7 > date.daysInMonth() ? 5 : (date.day() - 1) / 7 + 1);
    st.wHour = static_cast<WORD>(time.hour());
    st.wMinute = static_cast<WORD>(time.minute());
    st.wSecond = static_cast<WORD>(time.second());
    return st;
}

QByteArray ReadZoneFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Zone files are a few kilobytes; anything far larger is not one. Read in small pieces: a buffer of
    // the whole bound would cost more than the file.
    constexpr qsizetype kMaxBytes = qsizetype{1} << 20;
    QByteArray data;
    char piece[16384];
    while (data.size() < kMaxBytes)
    {
        const qint64 read = file.read(piece, std::min<qsizetype>(sizeof piece, kMaxBytes - data.size()));
        if (read <= 0)
            break;
        data.append(piece, static_cast<qsizetype>(read));
    }
    return data;
}

struct CSource
{
    QString filePath;    // zone file to read, if any
    QString posixRule;   // TZ text to try as a rule when the file gives nothing
    QByteArray qtZoneId; // for the transition fallback; empty: the system zone
    bool utc = false;
};

CSource FindSource()
{
    CSource source;
    if (!qEnvironmentVariableIsSet("TZ"))
    {
        source.filePath = QStringLiteral("/etc/localtime");
        return source;
    }
    QString tz = qEnvironmentVariable("TZ");
    if (tz.isEmpty())
    {
        source.utc = true;
        return source;
    }
    source.posixRule = tz;
    if (tz.startsWith(u':'))
        tz.remove(0, 1);
    source.qtZoneId = tz.toUtf8();
    if (tz.startsWith(u'/'))
    {
        source.filePath = tz;
    }
    else
    {
        QString folder = qEnvironmentVariable("TZDIR");
        if (folder.isEmpty())
            folder = QStringLiteral("/usr/share/zoneinfo");
        source.filePath = folder + u'/' + tz;
    }
    return source;
}

// What a read zone came from.
struct SZoneKey
{
    QString posixRule;
    int year = 0;
    bool utc = false;
    bool fileSeen = false;
    qint64 device = 0;
    qint64 inode = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 size = 0;
    bool operator==(const SZoneKey&) const = default;
};

// This thread's open zone batches and what the first ask inside them found.
struct SZoneBatch
{
    int depth = 0;
    bool looked = false;
    DWORD result = TIME_ZONE_ID_INVALID;
    TIME_ZONE_INFORMATION info{};
};
thread_local SZoneBatch t_batch;

bool ReadZone(const CSource& source, int year, TIME_ZONE_INFORMATION& info)
{
    if (source.utc)
    {
        SetFixedZone(info, 0, u"UTC");
        return true;
    }
    if (!source.filePath.isEmpty() && TimeZoneFromTzif(ReadZoneFile(source.filePath), info))
        return true;
    if (!source.posixRule.isEmpty() && TimeZoneFromPosixRule(source.posixRule, info))
        return true;
    const QTimeZone zone =
        source.qtZoneId.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(source.qtZoneId);
    return TimeZoneFromQTimeZone(zone, year, info);
}
} // namespace

bool TimeZoneFromPosixRule(QStringView rule, TIME_ZONE_INFORMATION& info)
{
    CPosixReader reader(rule);
    if (reader.Peek() == u':')
        return false;
    const auto standardName = reader.Name();
    if (!standardName)
        return false;
    const auto standardOffset = reader.Time(24);
    if (!standardOffset)
        return false;
    TIME_ZONE_INFORMATION result{};
    result.Bias = SecondsToMinutes(*standardOffset);
    SetName(result.StandardName, *standardName);
    if (reader.AtEnd())
    {
        SetName(result.DaylightName, *standardName);
        info = result;
        return true;
    }
    const auto daylightName = reader.Name();
    if (!daylightName)
        return false;
    int daylightOffset = *standardOffset - 3600;
    if (!reader.AtEnd() && reader.Peek() != u',')
    {
        const auto offset = reader.Time(24);
        if (!offset)
            return false;
        daylightOffset = *offset;
    }
    SetName(result.DaylightName, *daylightName);
    result.DaylightBias = SecondsToMinutes(daylightOffset) - result.Bias;
    if (reader.AtEnd())
    {
        // A daylight name without dates: the customary default rule.
        CPosixReader defaults(u"M3.2.0,M11.1.0");
        ReadRuleDate(defaults, result.DaylightDate);
        defaults.Take(u',');
        ReadRuleDate(defaults, result.StandardDate);
    }
    else if (!reader.Take(u',') || !ReadRuleDate(reader, result.DaylightDate) || !reader.Take(u',') ||
             !ReadRuleDate(reader, result.StandardDate) || !reader.AtEnd())
    {
        return false;
    }
    info = result;
    return true;
}

bool TimeZoneFromTzif(const QByteArray& data, TIME_ZONE_INFORMATION& info)
{
    const qint64 v1Size = TzifBlockSize(data, 0, 4);
    if (v1Size < 0 || data.size() < 5 || data[4] < '2')
        return false;
    const qint64 header2 = 44 + v1Size;
    const qint64 v2Size =
        TzifBlockSize(data, static_cast<qsizetype>(std::min<qint64>(header2, data.size())), 8);
    if (v2Size < 0)
        return false;
    const qint64 footer = header2 + 44 + v2Size;
    if (footer >= data.size() || data[footer] != '\n')
        return false;
    const qsizetype end = data.indexOf('\n', static_cast<qsizetype>(footer + 1));
    if (end < 0)
        return false;
    const QString rule = QString::fromLatin1(data.mid(static_cast<qsizetype>(footer + 1), end - footer - 1));
    return TimeZoneFromPosixRule(rule, info);
}

bool TimeZoneFromQTimeZone(const QTimeZone& zone, int year, TIME_ZONE_INFORMATION& info)
{
    if (!zone.isValid())
        return false;
    const QDateTime from(QDate(year, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(year + 1, 1, 1), QTime(0, 0), Qt::UTC);
    std::optional<QTimeZone::OffsetData> start;
    std::optional<QTimeZone::OffsetData> end;
    for (const QTimeZone::OffsetData& transition : zone.transitions(from, to))
    {
        if (transition.daylightTimeOffset != 0)
            start = transition;
        else
            end = transition;
    }
    if (!start || !end)
    {
        const QDateTime middle(QDate(year, 7, 1), QTime(0, 0), Qt::UTC);
        SetFixedZone(info, SecondsToMinutes(-zone.offsetFromUtc(middle)), zone.abbreviation(middle));
        return true;
    }
    TIME_ZONE_INFORMATION result{};
    const int standardOffset = end->offsetFromUtc;
    const int daylightOffset = start->offsetFromUtc;
    result.Bias = SecondsToMinutes(-standardOffset);
    result.DaylightBias = SecondsToMinutes(-daylightOffset) - result.Bias;
    SetName(result.StandardName, end->abbreviation);
    SetName(result.DaylightName, start->abbreviation);
    // Each change is given in the local time in force before it.
    result.DaylightDate = RuleOfLocalTime(start->atUtc.toOffsetFromUtc(standardOffset));
    result.StandardDate = RuleOfLocalTime(end->atUtc.toOffsetFromUtc(daylightOffset));
    info = result;
    return true;
}

CSystemZoneBatch::CSystemZoneBatch() noexcept
{
    ++t_batch.depth;
}

CSystemZoneBatch::~CSystemZoneBatch()
{
    if (--t_batch.depth == 0)
        t_batch.looked = false;
}

namespace
{
DWORD LookAtSystemTimeZone(TIME_ZONE_INFORMATION& info)
{
    const CSource source = FindSource();
    // The zone is read again only when its source changes (TZ, the file, its contents or the year). Every
    // zone of the program asks: the key is compared field by field, not made as a text.
    SZoneKey key;
    key.posixRule = source.posixRule;
    key.year = CDateTime::Now().GetYear(CTimeZone::GetDefault(), CDateTime::AutomaticDst);
    key.utc = source.utc;
    if (!source.filePath.isEmpty())
    {
        // The file a link leads to, with its times, straight from the system: a local QDateTime would
        // load the time zone rules first, which is what this function is asked for.
        struct stat file
        {
        };
        if (::stat(QFile::encodeName(source.filePath).constData(), &file) == 0)
        {
            key.fileSeen = true;
            key.device = file.st_dev;
            key.inode = file.st_ino;
            key.modifiedSeconds = file.st_mtim.tv_sec;
            key.modifiedNanoseconds = file.st_mtim.tv_nsec;
            key.size = file.st_size;
        }
    }

    static std::mutex mutex;
    static std::optional<SZoneKey> cachedKey;
    static std::optional<TIME_ZONE_INFORMATION> cached;
    std::lock_guard lock(mutex);
    if (!cachedKey || !(key == *cachedKey) || !cached)
    {
        TIME_ZONE_INFORMATION read{};
        cached.reset();
        if (ReadZone(source, key.year, read))
            cached = read;
        cachedKey = std::move(key);
    }
    if (!cached)
        return TIME_ZONE_ID_INVALID;
    info = *cached;
    const CTimeZone zone(&info);
    if (!zone.UsesDaylightSaving())
        return TIME_ZONE_ID_UNKNOWN;
    return CDateTime::Now().IsDaylightTime(zone) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
} // namespace

DWORD GetSystemTimeZoneInformation(TIME_ZONE_INFORMATION& info)
{
    if (t_batch.depth == 0)
        return LookAtSystemTimeZone(info);
    if (!t_batch.looked)
    {
        t_batch.result = LookAtSystemTimeZone(t_batch.info);
        t_batch.looked = true;
    }
    // An invalid answer leaves the record untouched, as a look does.
    if (t_batch.result != TIME_ZONE_ID_INVALID)
        info = t_batch.info;
    return t_batch.result;
}
} // namespace pvc
