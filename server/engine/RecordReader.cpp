/*
 * Parses station record text in place with a single cursor; nothing is copied, as fields are views
 * into the caller's text. NextRecord skips to the next field beginning with 'T' and remembers
 * where its values start. A typed reader then calls Begin, which checks the current tag and
 * rewinds to that start, so one record can be tried by several readers or read again. Below them
 * the field primitives take one comma-terminated field at a time and convert it, and the typed
 * readers apply scales and limits. Failure is a false result, and it can leave the cursor inside a
 * record.
 */
#include "engine/RecordReader.h"

#include "env/Numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tide
{
namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading blanks are allowed before a number, as the C library's conversions allow them.
std::string_view SkipBlanks(std::string_view field)
{
    std::size_t i = 0;
    while (i < field.size() && IsBlank(field[i]))
        ++i;
    return field.substr(i);
}

// Most real fields are a sign and up to fifteen digits with a point. Those digits make a whole number
// below 2^53 and the point a division by a power of ten below 10^23, both exact as doubles, so the one
// rounding of the division gives the nearest double, as ParseDouble does: read here, a record holds
// thousands. False for any other text.
bool ReadPlainDecimal(std::string_view field, double& value)
{
    // The index stays within the table: decimals counts some of the digits, and a sixteenth digit
    // has already ended the read.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = !field.empty() && field[0] == '-';
    if (negative || (!field.empty() && field[0] == '+'))
        field.remove_prefix(1);
    std::int64_t whole = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (const char c : field)
    {
        if (c >= '0' && c <= '9')
        {
            if (++digits > 15)
                return false;
            whole = whole * 10 + (c - '0');
            decimals += point ? 1 : 0;
        }
        else if (c == '.' && !point)
        {
            point = true;
        }
        else
        {
            return false;
        }
    }
    // A lone sign or point, or an empty field, gets this far without a digit and is no number.
    if (digits == 0)
        return false;
    // "-12.50" gives whole 1250 and decimals 2, so 1250 / 100 and then the sign: -12.5. value is
    // written only on success, so ReadReal can still try ParseDouble.
    const double magnitude = static_cast<double>(whole) / kPowers[decimals];
    value = negative ? -magnitude : magnitude;
    return true;
}

// A sign and decimal digits: an integer, however large.
bool IsIntegerText(std::string_view text)
{
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits give 0 to 9 and capitals 10 to 35; any other character, small letters included, gives -1.
int Base36(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return -1;
}

// Zone biases and reference times are minutes within a day either way.
constexpr std::int32_t kDayMinutes = 24 * 60;

bool WithinADay(std::int32_t minutes)
{
    return minutes >= -kDayMinutes && minutes <= kDayMinutes;
}

// Takes a long long so that sums and 64-bit values are tested before they are narrowed.
bool FitsShort(long long v)
{
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

pvc::CDistance Metres(double metres)
{
    return pvc::CDistance(metres, pvc::CDistance::Metres);
}
pvc::CSpeed Knots(double knots)
{
    return pvc::CSpeed(knots, pvc::CSpeed::Knots);
}
} // namespace

CRecordReader::CRecordReader(const char* text) : m_recordStart(text), m_cursor(text)
{
    // An empty text stops at the first test, so text[1] is not read beyond the terminator. A
    // character that is no base-36 digit gives -1, which max turns into type 0, the mark of a text
    // without records.
    if (text[0] == '0')
        m_type = std::max(Base36(text[1]), 0);
}

bool CRecordReader::NextRecord()
{
    if (m_type == 0)
        return false;
    // Passes over whatever the last reader left unread, and over header fields. The text starts
    // with '0' here, so its first field is taken whole and a 'T' inside it opens nothing.
    // TakeField moves the cursor by at least one character each time, so the loop ends.
    while (*m_cursor != '\0' && *m_cursor != 'T')
    {
        bool closed = false;
        TakeField(closed);
    }
    if (*m_cursor == 'T')
    {
        ++m_cursor;
        std::int32_t tag = 0;
        if (ReadInt(tag))
        {
            m_tag = tag;
            m_recordStart = m_cursor;
            return true;
        }
    }
    // With tag 0, Begin refuses every reader until another record is found.
    m_tag = 0;
    return false;
}

// The result lies between 0 and 39, which lets CRecordTags use it as a bit number.
int CRecordReader::GetListNumber() const
{
    if (m_tag >= 1 && m_tag <= 39)
        return m_tag;
    if (m_tag == 50 || m_tag == 52)
        return 1;
    if (m_tag == 51 || m_tag == 53)
        return 2;
    return 0;
}

bool CRecordReader::Begin(std::initializer_list<int> tags)
{
    if (m_tag == 0 || std::find(tags.begin(), tags.end(), m_tag) == tags.end())
        return false;
    // Rewinding makes a read independent of earlier ones on the same record, whether they
    // succeeded or stopped halfway.
    m_cursor = m_recordStart;
    return true;
}

std::string_view CRecordReader::TakeField(bool& closed)
{
    const char* begin = m_cursor;
    while (*m_cursor != '\0' && *m_cursor != ',')
        ++m_cursor;
    const std::string_view field(begin, static_cast<std::size_t>(m_cursor - begin));
    // A field ended by the end of the text is not closed. The primitives refuse such a field, as
    // its value may have been cut short.
    closed = *m_cursor == ',';
    if (closed)
        ++m_cursor;
    return field;
}

bool CRecordReader::ReadInt(std::int32_t& value)
{
    bool closed = false;
    const std::string_view field = SkipBlanks(TakeField(closed));
    // Most fields are a sign and a few digits, read here as ParseInt reads them; a record holds thousands.
    if (closed && !field.empty() && field.size() <= 10)
    {
        const bool negative = field[0] == '-';
        const std::size_t first = negative || field[0] == '+' ? 1 : 0;
        std::int32_t magnitude = 0;
        std::size_t i = first;
        // Nine digits at most: they cannot overflow.
        for (; i < field.size() && i - first < 9 && field[i] >= '0' && field[i] <= '9'; ++i)
            magnitude = magnitude * 10 + (field[i] - '0');
        // Both conditions are needed: the whole field was digits, and there was at least one. Ten
        // digits without a sign stop the loop at nine and go on to ParseInt, which can judge the
        // 32-bit limit.
        if (i == field.size() && i > first)
        {
            value = negative ? -magnitude : magnitude;
            return true;
        }
    }
    // A value beyond 32 bits is refused rather than clamped.
    const auto v = env::ParseInt<std::int32_t>(field);
    if (!closed || !v)
        return false;
    value = *v;
    return true;
}

bool CRecordReader::ReadShort(std::int16_t& value)
{
    std::int32_t v = 0;
    if (!ReadInt(v) || !FitsShort(v))
        return false;
    value = static_cast<std::int16_t>(v);
    return true;
}

bool CRecordReader::ReadReal(double& value)
{
    bool closed = false;
    const std::string_view field = SkipBlanks(TakeField(closed));
    if (closed && ReadPlainDecimal(field, value))
        return true;
    const auto v = env::ParseDouble(field);
    // Infinities and NaN (written, or from an overflowing exponent) would only loop the engines.
    if (!closed || !v || !std::isfinite(*v))
        return false;
    value = *v;
    return true;
}

bool CRecordReader::ReadDate(pvc::CDateTime& date)
{
    std::int32_t p[5] = {};
    for (std::int32_t& part : p)
    {
        if (!ReadInt(part))
            return false;
    }
    // An impossible date would leave the series or table anchored nowhere.
    date = pvc::CDateTime::FromLocalDateTime(p[0], p[1], p[2], p[3], p[4], 0, 0, pvc::CTimeZone::GetDefault(),
                                             pvc::CDateTime::AutomaticDst);
    // date has been assigned by now, so a date that fails this test still replaces the caller's
    // value.
    return !date.IsUninitialised();
}

bool CRecordReader::ReadReals(std::span<double> values)
{
    for (double& v : values)
    {
        if (!ReadReal(v))
            return false;
    }
    // A surplus value fails the read just as a missing one does.
    return AtRecordEnd();
}

bool CRecordReader::ReadConstituents(std::vector<SConstituentTerm>& terms)
{
    terms.clear();
    if (!Begin({1, 2, 50, 51, 52, 53}))
        return false;
    const bool shortForm = m_tag <= 2;
    const bool realForm = m_tag >= 52;
    // In the short form the position in the list is the constituent number, so it advances for
    // every pair, including those not stored. "T1,0,0,1234,567," skips number 0 and stores number
    // 1 with amplitude 1.234 and phase 56.7.
    for (std::int32_t position = 0; !AtRecordEnd(); ++position)
    {
        SConstituentTerm term;
        if (shortForm)
        {
            std::int32_t amplitude = 0;
            std::int32_t phase = 0;
            if (!ReadInt(amplitude) || !ReadInt(phase))
                return false;
            if (amplitude != 0)
                terms.push_back({position, amplitude * 0.001, phase * 0.1});
            continue;
        }
        if (!ReadInt(term.number))
            return false;
        // Tags 52 and 53 hold amplitude and phase unscaled; tags 50 and 51 hold integers in
        // thousandths and tenths, as the short form does.
        if (realForm)
        {
            if (!ReadReal(term.amplitude) || !ReadReal(term.phase))
                return false;
        }
        else
        {
            std::int32_t amplitude = 0;
            std::int32_t phase = 0;
            if (!ReadInt(amplitude) || !ReadInt(phase))
                return false;
            term.amplitude = amplitude * 0.001;
            term.phase = phase * 0.1;
        }
        // Leaves out terms with a negligible amplitude, and negative ones too. Their fields have
        // been read, so the next term still starts at the right place.
        if (term.amplitude >= 0.00001)
            terms.push_back(term);
    }
    return true;
}

bool CRecordReader::ReadLevel(pvc::CDistance& level)
{
    if (!Begin({3, 4, 5, 6, 7, 8, 37, 38}))
        return false;
    double v = 0.0;
    if (!ReadReal(v))
        return false;
    // The scale goes by tag: 1234 under T7 is 1.234 m, while 52 under T3 is 5.2 m. Fields after
    // the first are not examined; NextRecord passes over them.
    level = Metres(v * (m_tag == 7 || m_tag == 8 ? 0.001 : 0.1));
    return true;
}

bool CRecordReader::ReadRate(pvc::CSpeed& rate)
{
    if (!Begin({7, 8}))
        return false;
    double v = 0.0;
    if (!ReadReal(v))
        return false;
    rate = Knots(v * 0.001);
    return true;
}

bool CRecordReader::ReadTimeZone(pvc::CTimeZone& zone)
{
    if (!Begin({9}))
        return false;
    std::int32_t minutes = 0;
    if (!ReadInt(minutes) || !WithinADay(minutes))
        return false;
    zone = pvc::CTimeZone::FromBias(pvc::CDateTime::FromDayAndTime(0, 0, minutes, 0, 0));
    return true;
}

bool CRecordReader::ReadMonthlyLevels(std::span<pvc::CDistance> levels)
{
    if (!Begin({10}) || levels.size() != 12)
        return false;
    // The values gather here first, so levels keeps its old contents unless all twelve read.
    std::array<double, 12> v{};
    if (!ReadReals(v))
        return false;
    for (std::size_t i = 0; i < v.size(); ++i)
        levels[i] = Metres(v[i] * 0.1);
    return true;
}

bool CRecordReader::ReadTimeDifferences(int count, STimeDifferences& d)
{
    d = STimeDifferences{};
    if (!Begin({11}) || (count != 2 && count != 4))
        return false;
    while (!AtRecordEnd())
    {
        // This test comes before the index is used and keeps it inside the four-element arrays.
        if (d.count == count)
            return false; // one value too many
        const int i = d.count;
        bool closed = false;
        const std::string_view field = TakeField(closed);
        if (!closed)
            return false;
        // An empty field still counts as a value, so the later ones keep their positions. With
        // count 4, "T11,30,," gives 30 valid, a second value marked invalid, count 2 and onlyTwo
        // set.
        if (!field.empty())
        {
            // A value must fill its field; one that does not fit 16 bits is kept out but marked.
            const std::string_view text = SkipBlanks(field);
            const auto v = env::ParseInt<std::int64_t>(text);
            // Only text that is no integer fails the read. 40000 parses but does not fit, and a
            // number too long even for 64 bits passes IsIntegerText; both are counted and stay
            // marked invalid.
            if (!v && !IsIntegerText(text))
                return false;
            if (v && FitsShort(*v))
            {
                d.values[i] = static_cast<std::int16_t>(*v);
                d.valid[i] = true;
            }
        }
        ++d.count;
    }
    d.onlyTwo = d.count == 2;
    // When four are asked for, two are accepted as well, but one or three fail. Callers that ask
    // for four must look at onlyTwo before using the last two.
    return d.count == count || d.onlyTwo;
}

bool CRecordReader::ReadReferenceHours(std::span<std::int32_t> hours)
{
    if (!Begin({12}) || hours.size() != 4)
        return false;
    std::array<std::int32_t, 4> minutes{};
    for (std::int32_t& m : minutes)
    {
        if (!ReadInt(m) || !WithinADay(m))
            return false;
    }
    if (!AtRecordEnd())
        return false;
    for (std::size_t i = 0; i < minutes.size(); ++i)
        hours[i] = minutes[i] / 60;
    return true;
}

bool CRecordReader::ReadBearing(pvc::CBrg& bearing)
{
    if (!Begin({13, 14}))
        return false;
    double v = 0.0;
    if (!ReadReal(v))
        return false;
    bearing = pvc::CBrg(v, pvc::CAngle::Degrees);
    return true;
}

bool CRecordReader::ReadBearings(std::span<pvc::CBrg> bearings)
{
    // The 13-value and 25-value layouts are told apart by tag, and the size test also keeps the
    // span within the 25-element buffer below.
    if (!Begin({15, 18}) || bearings.size() != (m_tag == 15 ? 13u : 25u))
        return false;
    std::array<double, 25> v{};
    if (!ReadReals(std::span<double>(v.data(), bearings.size())))
        return false;
    for (std::size_t i = 0; i < bearings.size(); ++i)
        bearings[i] = pvc::CBrg(v[i], pvc::CAngle::Degrees);
    return true;
}

bool CRecordReader::ReadRates(std::span<pvc::CSpeed> rates)
{
    if (!Begin({16, 17, 19, 20}) || rates.size() != (m_tag <= 17 ? 13u : 25u))
        return false;
    std::array<double, 25> v{};
    if (!ReadReals(std::span<double>(v.data(), rates.size())))
        return false;
    for (std::size_t i = 0; i < rates.size(); ++i)
        rates[i] = Knots(v[i] * 0.1);
    return true;
}

bool CRecordReader::ReadFlag(bool& flag)
{
    std::int32_t v = 0;
    if (!Begin({21}) || !ReadInt(v) || (v != 0 && v != 1))
        return false;
    flag = v == 1;
    return true;
}

bool CRecordReader::ReadByte(std::uint8_t& value)
{
    std::int32_t v = 0;
    if (!Begin({23}) || !ReadInt(v))
        return false;
    // Keeps the low byte without a range test: 300 gives 44 and -1 gives 255.
    value = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFFu);
    return true;
}

bool CRecordReader::ReadChoice(std::int32_t& choice)
{
    std::int32_t v = 0;
    if (!Begin({33}) || !ReadInt(v) || (v != 0 && v != 1))
        return false;
    choice = v + 1;
    return true;
}

// The kind decides how many values follow: one time for 1, 2 and 5; two for 3, 4, 6 and 7; two
// times and then two time and value pairs for 9 to 11. curve is reset first and filled as the
// fields read, so it is complete only when the result is true.
bool CRecordReader::ReadCurve(SCurveSettings& curve)
{
    if (!Begin({34}))
        return false;
    curve = SCurveSettings{};
    if (!ReadInt(curve.kind))
        return false;
    const std::int32_t k = curve.kind;
    // Kinds without values here succeed with the kind alone, leaving the times at zero; judging
    // the kind is left to the caller.
    if (k < 1 || k > 11 || k == 8)
        return true;
    if (!ReadReal(curve.time1))
        return false;
    curve.time1 /= 24.0;
    if (k == 1 || k == 2 || k == 5)
        return true;
    if (!ReadReal(curve.time2))
        return false;
    curve.time2 /= 24.0;
    if (k >= 9)
    {
        if (!ReadReal(curve.time3) || !ReadReal(curve.value3) || !ReadReal(curve.time4) ||
            !ReadReal(curve.value4))
            return false;
        curve.time3 /= 24.0;
        curve.time4 /= 24.0;
    }
    return true;
}

bool CRecordReader::ReadEventTable(pvc::CDateTime& base, std::vector<SEventEntry>& entries)
{
    entries.clear();
    if (!Begin({35}))
        return false;
    // Reserves room only; a longer table is still read.
    entries.reserve(1460);
    if (!ReadDate(base))
        return false;
    // [0] low waters, [1] high waters: first time, interval (minutes), base height (centimetres).
    std::int16_t first[2] = {};
    std::int16_t interval[2] = {};
    std::int16_t baseHeight[2] = {};
    // The text gives the high-water value before the low-water one in each pair, hence index 1
    // before 0.
    if (!ReadShort(first[1]) || !ReadShort(first[0]) || !ReadShort(interval[1]) || !ReadShort(interval[0]) ||
        !ReadShort(baseHeight[1]) || !ReadShort(baseHeight[0]))
        return false;
    // Counts high and low waters separately, since each kind has its own regular series that the
    // entries correct.
    long long seen[2] = {0, 0};
    while (!AtRecordEnd())
    {
        std::int16_t flags = 0;
        std::int16_t value = 0;
        if (!ReadShort(flags) || !ReadShort(value))
            return false;
        // Bit 0 of flags is the kind, bit 1 subtracts the height value, bit 2 subtracts the time
        // correction, and flags / 8 is its size in minutes. Flags 45 mean a high water 5 minutes
        // early. With first time 60, interval 745 and one high water seen, time is 60 + 745 - 5 =
        // 800; as entry 2 its slot starts at 744, so the offset is 56.
        const int kind = flags & 1;
        const long long size = flags / 8;
        const long long time = first[kind] + seen[kind] * interval[kind] + ((flags & 4) != 0 ? -size : size);
        const long long height = baseHeight[kind] + ((flags & 2) != 0 ? -value : value);
        ++seen[kind];
        // The entry keeps its time as an offset from its 372-minute slot in 16 bits; an event that does not
        // fit there (or a height beyond 16 bits) would come back at another time, so the table is refused.
        const long long offset = time - static_cast<long long>(entries.size()) * kEventGridMinutes;
        if (!FitsShort(offset) || !FitsShort(height))
            return false;
        entries.push_back({static_cast<std::uint8_t>(kind), static_cast<std::int16_t>(height),
                           static_cast<std::int16_t>(offset)});
    }
    return true;
}

bool CRecordReader::ReadLevelPair(pvc::CDistance& first, pvc::CDistance& second)
{
    double a = 0.0;
    double b = 0.0;
    if (!Begin({36}) || !ReadReal(a) || !ReadReal(b))
        return false;
    // Both values have been read by now, so a failure changes neither level.
    first = Metres(a);
    second = Metres(b);
    return true;
}

bool CRecordReader::ReadHourlySeries(pvc::CDateTime& base, std::vector<double>& values)
{
    values.clear();
    if (!Begin({39}))
        return false;
    values.reserve(10248);
    if (!ReadDate(base))
        return false;
    while (!AtRecordEnd())
    {
        std::int16_t v = 0;
        if (!ReadShort(v))
            return false;
        // Values carry no time of their own; their order after the base date is all that places
        // them, so one bad value fails the read instead of being skipped.
        values.push_back(v * 0.001);
    }
    return true;
}
} // namespace tide
