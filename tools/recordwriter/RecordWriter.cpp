/*
 * Builds the text of one station record out of typed values and, when asked, its enciphered form.
 * The value methods check and scale their arguments and append to a single string, m_fields, so
 * records come out in call order; each returns the writer so that calls can be chained. Both
 * output forms are made from Body and leave the writer unchanged, so both can be taken from it.
 * FromJson drives the same methods from a JSON description, and a refused value ends in
 * std::invalid_argument through Fail.
 */
#include "recordwriter/RecordWriter.h"

#include "engine/RecordCipher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace recordwriter
{
namespace
{
[[noreturn]] void Fail(const std::string& what)
{
    throw std::invalid_argument(what);
}

// Guards the methods that serve several tags. Their later comparisons, such as tag <= 17 in Rates,
// hold only for the tags listed, so adding a tag to a list means looking at those branches too.
void CheckTag(int tag, std::initializer_list<int> tags, const char* what)
{
    if (std::find(tags.begin(), tags.end(), tag) == tags.end())
        Fail(std::string(what) + " cannot be written under tag " + std::to_string(tag));
}

// Rounds to the stored integer; the value must fit the 16 or 32 bits the reader takes.
long long Scaled(double value, double unitsPerValue, bool shortInt, const char* what)
{
    // Tested first because NaN compares false with both limits below and would slip through to the
    // integer cast.
    if (!std::isfinite(value))
        Fail(std::string(what) + ": value is not finite");
    const double scaled = std::round(value * unitsPerValue);
    const double limit = shortInt ? 32767.0 : 2147483647.0;
    // The lower bound is one further from zero, -32768 or -2147483648. At 1000 units, 32.767 gives
    // 32767 and just fits a short, while 33.0 gives 33000 and fails.
    if (scaled > limit || scaled < -limit - 1)
        Fail(std::string(what) + ": value out of range");
    return static_cast<long long>(scaled);
}

bool FitsShort(long long v)
{
    return v >= -32768 && v <= 32767;
}
} // namespace

CRecordWriter::CRecordWriter(int type, std::string_view header)
{
    if (type < 0 || type > 35)
        Fail("record type must be 0..35");
    if (header.size() != 2)
        Fail("the header is two characters");
    // Type 7 becomes '7', type 17 becomes 'A' + 7, which is 'H', and type 35 becomes 'Z'.
    m_type = static_cast<char>(type < 10 ? '0' + type : 'A' + type - 10);
    m_header = header;
}

// Opens a record; nothing closes it but the next 'T' field or the end of the text. Text is
// appended at once, so a value that throws later leaves the start of its record in m_fields:
// discard the writer after an exception.
void CRecordWriter::Begin(int tag)
{
    m_fields += 'T';
    AddInt(tag);
}

void CRecordWriter::Add(std::string_view field)
{
    m_fields += field;
    m_fields += ',';
}

void CRecordWriter::AddInt(long long value)
{
    // A long long takes at most 20 characters with its sign, so to_chars has room. It writes no
    // terminating null, hence the length taken from result.ptr.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Add(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void CRecordWriter::AddReal(double value)
{
    if (!std::isfinite(value))
        Fail("a real value is not finite");
    // Shortest text that reads back to the same double; the record alphabet has only a capital E.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    std::replace(text.begin(), text.end(), 'e', 'E');
    Add(text);
}

void CRecordWriter::AddDate(const SDate& d)
{
    for (const int part : {d.year, d.month, d.day, d.hour, d.minute})
        AddInt(part);
}

CRecordWriter& CRecordWriter::Constituents(int tag, const std::vector<tide::SConstituentTerm>& terms)
{
    CheckTag(tag, {1, 2, 50, 51, 52, 53}, "a constituent list");
    Begin(tag);
    if (tag <= 2)
    {
        // By position: the pair at position k is constituent k.
        int count = 0;
        for (const auto& t : terms)
        {
            // The number becomes an index below, so a negative one must be refused, and the upper
            // bound caps the table at 10001 slots.
            if (t.number < 0 || t.number > 10000)
                Fail("constituent number out of range");
            count = std::max(count, t.number + 1);
        }
        // Numbers 2 and 0 give count 3: slot 1 stays null and is written as two zeros, so that
        // number 2 keeps its position. An empty list gives count 0 and a tag without values.
        std::vector<const tide::SConstituentTerm*> at(static_cast<std::size_t>(count), nullptr);
        for (const auto& t : terms)
        {
            auto& slot = at[static_cast<std::size_t>(t.number)];
            if (slot != nullptr)
                Fail("constituent " + std::to_string(t.number) + " given twice");
            slot = &t;
        }
        for (const auto* t : at)
        {
            AddInt(t == nullptr ? 0 : Scaled(t->amplitude, 1000.0, false, "amplitude"));
            AddInt(t == nullptr ? 0 : Scaled(t->phase, 10.0, false, "phase"));
        }
        return *this;
    }
    // Here each term carries its number, so the caller's order is kept and no gaps are filled.
    // Tags 50 and 51 store 1.2 as 1200 and 33.3 as 333; tags 52 and 53 keep the unscaled reals.
    for (const auto& t : terms)
    {
        AddInt(t.number);
        if (tag <= 51)
        {
            AddInt(Scaled(t.amplitude, 1000.0, false, "amplitude"));
            AddInt(Scaled(t.phase, 10.0, false, "phase"));
        }
        else
        {
            AddReal(t.amplitude);
            AddReal(t.phase);
        }
    }
    return *this;
}

CRecordWriter& CRecordWriter::Level(int tag, double metres)
{
    CheckTag(tag, {3, 4, 5, 6, 7, 8, 37, 38}, "a level");
    Begin(tag);
    // The scaled level stays a real and is not rounded to whole units: 4.5 metres gives 45 under
    // tag 3 and 4500 under tag 7.
    AddReal(metres * (tag == 7 || tag == 8 ? 1000.0 : 10.0));
    return *this;
}

// Writes the same text as Level does for the same number under tags 7 and 8; the record itself
// does not say whether metres or knots were meant.
CRecordWriter& CRecordWriter::Rate(int tag, double knots)
{
    CheckTag(tag, {7, 8}, "a rate");
    Begin(tag);
    AddReal(knots * 1000.0);
    return *this;
}

CRecordWriter& CRecordWriter::TimeZone(int biasMinutes)
{
    Begin(9);
    AddInt(biasMinutes);
    return *this;
}

CRecordWriter& CRecordWriter::MonthlyLevels(std::span<const double> metres)
{
    if (metres.size() != 12)
        Fail("monthly levels are twelve");
    Begin(10);
    for (const double m : metres)
        AddReal(m * 10.0);
    return *this;
}

CRecordWriter& CRecordWriter::TimeDifferences(std::span<const std::optional<int>> minutes)
{
    if (minutes.size() != 2 && minutes.size() != 4)
        Fail("time differences are two or four");
    Begin(11);
    // A missing value keeps its place as an empty field: 30 followed by nothing gives "30,,".
    for (const auto& m : minutes)
    {
        if (m)
            AddInt(*m);
        else
            Add("");
    }
    return *this;
}

CRecordWriter& CRecordWriter::ReferenceTimes(std::span<const int> minutesOfDay)
{
    if (minutesOfDay.size() != 4)
        Fail("reference times are four");
    Begin(12);
    for (const int m : minutesOfDay)
        AddInt(m);
    return *this;
}

CRecordWriter& CRecordWriter::Bearing(int tag, double degrees)
{
    CheckTag(tag, {13, 14}, "a bearing");
    Begin(tag);
    AddReal(degrees);
    return *this;
}

CRecordWriter& CRecordWriter::Bearings(int tag, std::span<const double> degrees)
{
    CheckTag(tag, {15, 18}, "a bearing table");
    if (degrees.size() != (tag == 15 ? 13u : 25u))
        Fail("tag 15 holds 13 bearings, tag 18 holds 25");
    Begin(tag);
    for (const double d : degrees)
        AddReal(d);
    return *this;
}

CRecordWriter& CRecordWriter::Rates(int tag, std::span<const double> knots)
{
    CheckTag(tag, {16, 17, 19, 20}, "a rate table");
    if (knots.size() != (tag <= 17 ? 13u : 25u))
        Fail("tags 16 and 17 hold 13 rates, tags 19 and 20 hold 25");
    Begin(tag);
    for (const double k : knots)
        AddReal(k * 10.0);
    return *this;
}

CRecordWriter& CRecordWriter::Flag(bool value)
{
    Begin(21);
    AddInt(value ? 1 : 0);
    return *this;
}

CRecordWriter& CRecordWriter::Marker(int tag)
{
    Begin(tag);
    return *this;
}

CRecordWriter& CRecordWriter::DaysToSprings(int days)
{
    if (days < 0 || days > 255)
        Fail("days to springs must be 0..255");
    Begin(23);
    AddInt(days);
    return *this;
}

CRecordWriter& CRecordWriter::Choice(int choice)
{
    if (choice != 1 && choice != 2)
        Fail("the choice is 1 or 2");
    Begin(33);
    AddInt(choice - 1);
    return *this;
}

// The kind decides how many values follow it: none for 8 and for kinds outside 1..11, one time for
// 1, 2 and 5, two times for 3, 4, 6 and 7, and two more pairs of time and value for 9 to 11.
// Members the kind does not use are ignored, not checked.
CRecordWriter& CRecordWriter::Curve(const SCurve& c)
{
    Begin(34);
    AddInt(c.kind);
    const int k = c.kind;
    if (k < 1 || k > 11 || k == 8)
        return *this;
    AddReal(c.time1Hours);
    if (k == 1 || k == 2 || k == 5)
        return *this;
    AddReal(c.time2Hours);
    if (k >= 9)
    {
        AddReal(c.time3Hours);
        AddReal(c.value3);
        AddReal(c.time4Hours);
        AddReal(c.value4);
    }
    return *this;
}

// Works in two passes: the first fixes a regular series for each kind, the second writes each
// event as its departure from that series. The first and last event of a kind, in the order given,
// set its start and step, so events should come in time order.
CRecordWriter& CRecordWriter::EventTable(const SDate& base, std::span<const SEvent> events)
{
    // Per kind ([0] low, [1] high): the first event's time and height, and the mean step between events,
    // from which each event keeps only a small difference.
    long long first[2] = {0, 0};
    long long interval[2] = {0, 0};
    long long baseHeight[2] = {0, 0};
    for (int kind = 0; kind < 2; ++kind)
    {
        std::vector<const SEvent*> of;
        for (const SEvent& e : events)
        {
            if (e.high == (kind == 1))
                of.push_back(&e);
        }
        // A kind without events keeps its zeros, which are still written below, so the six leading
        // values are present in every table.
        if (of.empty())
            continue;
        first[kind] = of.front()->minutes;
        baseHeight[kind] = of.front()->heightCm;
        // Highs at 100, 850 and 1587 span 1487 minutes over two gaps; 743.5 rounds to 744. A
        // single event leaves the interval at 0.
        if (of.size() > 1)
            interval[kind] = std::llround(static_cast<double>(of.back()->minutes - of.front()->minutes) /
                                          static_cast<double>(of.size() - 1));
        if (!FitsShort(first[kind]) || !FitsShort(interval[kind]) || !FitsShort(baseHeight[kind]))
            Fail("event table: first time, interval or height beyond 16 bits");
    }
    Begin(35);
    AddDate(base);
    // High goes before low in each pair, although index 0 is low.
    for (const long long v : {first[1], first[0], interval[1], interval[0], baseHeight[1], baseHeight[0]})
        AddInt(v);
    long long seen[2] = {0, 0};
    for (const SEvent& e : events)
    {
        const int kind = e.high ? 1 : 0;
        // seen counts the earlier events of the same kind, so highs and lows may alternate in any
        // pattern. With start 100 and step 744 the second high is expected at 844; one at 850
        // gives dt 6.
        const long long dt = e.minutes - (first[kind] + seen[kind] * interval[kind]);
        const long long dh = e.heightCm - baseHeight[kind];
        ++seen[kind];
        // 4095 * 8 + 7 is 32767, the largest signed 16-bit value, so the packed field below stays
        // within it. A dh of -32768 is refused because its magnitude, 32768, is what gets written.
        if (std::llabs(dt) > 4095 || !FitsShort(dh) || dh == -32768)
            Fail("event table: an event lies too far from its kind's regular step");
        // The low three bits hold the two signs and the kind, the bits above them the minutes. A
        // high water 6 minutes late and 12 cm lower gives 6 * 8 + 2 + 1 = 51, then 12.
        AddInt(std::llabs(dt) * 8 + (dt < 0 ? 4 : 0) + (dh < 0 ? 2 : 0) + kind);
        AddInt(std::llabs(dh));
    }
    return *this;
}

CRecordWriter& CRecordWriter::LevelPair(double highMetres, double lowMetres)
{
    Begin(36);
    AddReal(highMetres);
    AddReal(lowMetres);
    return *this;
}

CRecordWriter& CRecordWriter::HourlySeries(const SDate& base, std::span<const double> metres)
{
    Begin(39);
    AddDate(base);
    for (const double m : metres)
        AddInt(Scaled(m, 1000.0, true, "hourly value"));
    return *this;
}

// Checks neither tag, count nor characters. The plain text carries whatever is given, while
// Enciphered refuses a character that has no symbol value.
CRecordWriter& CRecordWriter::Raw(int tag, const std::vector<std::string>& fields)
{
    Begin(tag);
    for (const std::string& f : fields)
        Add(f);
    return *this;
}

std::string CRecordWriter::Body() const
{
    // The header field is never read, so a character added to it evens the body without touching a value.
    std::string body = "," + m_fields;
    // ",T9,10," has 7 characters and becomes "0,T9,10,"; ",T9,0," has 6 and stays as it is.
    if (body.size() % 2 != 0)
        body.insert(body.begin(), '0');
    return body;
}

std::string CRecordWriter::PlainText() const
{
    return std::string(1, '0') + m_type + m_header + Body();
}

QString CRecordWriter::Plain() const
{
    return QString::fromLatin1(PlainText());
}

QString CRecordWriter::Enciphered(short nDAV, short nArea, QStringView stationNumber) const
{
    // The cipher is given at most the first six characters; a shorter number is used whole. It is
    // a local object, so no cipher state carries over from one call to the next.
    const QStringView station = stationNumber.left(6);
    tide::CRecordCipher cipher(nDAV, nArea,
                               std::u16string_view(reinterpret_cast<const char16_t*>(station.utf16()),
                                                   static_cast<std::size_t>(station.size())));
    // The first character is '1' where the plain text has '0'. Type and header follow
    // unenciphered; only the body goes through the cipher.
    QString out = QStringLiteral("1");
    out += QLatin1Char(m_type);
    out += QString::fromLatin1(m_header);
    const std::string body = Body();
    for (std::size_t i = 0; i < body.size(); i += 2)
    {
        // Two symbols of four bits each form one byte, the first in the high half. The enciphered
        // byte is split back into two symbols, so the length does not change. Stepping by two
        // relies on the even length from Body; an odd one would leave the last symbol without a
        // partner.
        const int high = tide::SymbolValue(static_cast<unsigned char>(body[i]));
        const int low = tide::SymbolValue(static_cast<unsigned char>(body[i + 1]));
        if (high < 0 || low < 0)
            Fail("a raw field holds a character outside the record alphabet");
        const std::uint8_t c = cipher.Encipher(static_cast<std::uint8_t>(high << 4 | low));
        out += QLatin1Char(tide::SymbolOf(c >> 4));
        out += QLatin1Char(tide::SymbolOf(c & 0x0F));
    }
    return out;
}
} // namespace recordwriter

namespace recordwriter
{
namespace
{

// Only an absent key fails here. A JSON null counts as present and is turned down by Number or
// Numbers where the value passes through them.
QJsonValue Need(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        Fail("record T" + std::to_string(o.value(QLatin1String("tag")).toInt()) + " needs \"" + key + "\"");
    return v;
}

double Number(const QJsonValue& v, const char* what)
{
    if (!v.isDouble())
        Fail(std::string(what) + " must be a number");
    return v.toDouble();
}

int Integer(const QJsonValue& v, const char* what)
{
    const double d = Number(v, what);
    // JSON numbers arrive as doubles, so 300 passes and 1.5 fails. The range test has to precede
    // the cast, which is undefined for a double beyond int.
    if (d != std::floor(d) || std::fabs(d) > 2147483647.0)
        Fail(std::string(what) + " must be an integer");
    return static_cast<int>(d);
}

std::vector<double> Numbers(const QJsonValue& v, const char* what)
{
    if (!v.isArray())
        Fail(std::string(what) + " must be an array");
    std::vector<double> out;
    for (const QJsonValue& e : v.toArray())
        out.push_back(Number(e, what));
    return out;
}

SDate Date(const QJsonValue& v)
{
    const std::vector<double> p = Numbers(v, "base");
    if (p.size() != 5)
        Fail("a date is [year, month, day, hour, minute]");
    return {static_cast<int>(p[0]), static_cast<int>(p[1]), static_cast<int>(p[2]), static_cast<int>(p[3]),
            static_cast<int>(p[4])};
}

// Maps one JSON object to one writer call. Scaling and the limits of stored values stay in the
// writer's methods, so a description and direct calls give the same text.
void AddRecord(CRecordWriter& w, const QJsonObject& o)
{
    const int tag = Integer(Need(o, "tag"), "tag");
    // Looked at before the tag is examined, so "raw" overrides any value keys beside it and can
    // write tags the switch does not know.
    if (o.contains(QLatin1String("raw")))
    {
        std::vector<std::string> fields;
        for (const QJsonValue& f : o.value(QLatin1String("raw")).toArray())
            fields.push_back(f.isString() ? f.toString().toStdString()
                                          : QString::number(f.toDouble()).toStdString());
        w.Raw(tag, fields);
        return;
    }
    switch (tag)
    {
    case 1:
    case 2:
    case 50:
    case 51:
    case 52:
    case 53:
    {
        std::vector<tide::SConstituentTerm> terms;
        for (const QJsonValue& t : Need(o, "terms").toArray())
        {
            const QJsonArray a = t.toArray();
            if (a.size() != 3)
                Fail("a term is [number, amplitude, phase]");
            terms.push_back({Integer(a[0], "number"), Number(a[1], "amplitude"), Number(a[2], "phase")});
        }
        w.Constituents(tag, terms);
        return;
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 37:
    case 38:
        w.Level(tag, Number(Need(o, "metres"), "metres"));
        return;
    case 7:
    case 8:
        // Knots win when both keys are present; with neither, the error asks for metres.
        if (o.contains(QLatin1String("knots")))
            w.Rate(tag, Number(o.value(QLatin1String("knots")), "knots"));
        else
            w.Level(tag, Number(Need(o, "metres"), "metres"));
        return;
    case 9:
        w.TimeZone(Integer(Need(o, "bias_minutes"), "bias_minutes"));
        return;
    case 10:
        w.MonthlyLevels(Numbers(Need(o, "metres"), "metres"));
        return;
    case 11:
    {
        std::vector<std::optional<int>> values;
        // A null marks a missing difference and becomes an empty optional, which the writer stores
        // as an empty field.
        for (const QJsonValue& v : Need(o, "minutes").toArray())
            values.push_back(v.isNull() ? std::nullopt : std::optional<int>(Integer(v, "minutes")));
        w.TimeDifferences(values);
        return;
    }
    case 12:
    {
        std::vector<int> values;
        for (const double d : Numbers(Need(o, "minutes"), "minutes"))
            values.push_back(static_cast<int>(d));
        w.ReferenceTimes(values);
        return;
    }
    case 13:
    case 14:
        w.Bearing(tag, Number(Need(o, "degrees"), "degrees"));
        return;
    case 15:
    case 18:
        w.Bearings(tag, Numbers(Need(o, "degrees"), "degrees"));
        return;
    case 16:
    case 17:
    case 19:
    case 20:
        w.Rates(tag, Numbers(Need(o, "knots"), "knots"));
        return;
    case 21:
        w.Flag(Need(o, "flag").toBool());
        return;
    case 22:
        w.Marker(tag);
        return;
    case 23:
        w.DaysToSprings(Integer(Need(o, "days"), "days"));
        return;
    case 33:
        w.Choice(Integer(Need(o, "choice"), "choice"));
        return;
    case 34:
    {
        // A key that is absent reads as 0. Curve writes only the values its kind uses, so a
        // description of kind 3 can leave out time3_hours and the keys after it.
        const auto get = [&](const char* key) { return o.value(QLatin1String(key)).toDouble(); };
        w.Curve({Integer(Need(o, "kind"), "kind"), get("time1_hours"), get("time2_hours"), get("time3_hours"),
                 get("value3"), get("time4_hours"), get("value4")});
        return;
    }
    case 35:
    {
        std::vector<SEvent> events;
        for (const QJsonValue& e : Need(o, "events").toArray())
        {
            const QJsonArray a = e.toArray();
            if (a.size() != 3)
                Fail("an event is [minutes, centimetres, 1 high or 0 low]");
            events.push_back(
                {Integer(a[0], "minutes"), Integer(a[1], "centimetres"), Integer(a[2], "high") != 0});
        }
        w.EventTable(Date(Need(o, "base")), events);
        return;
    }
    case 36:
    {
        const std::vector<double> m = Numbers(Need(o, "metres"), "metres");
        if (m.size() != 2)
            Fail("tag 36 holds two levels");
        w.LevelPair(m[0], m[1]);
        return;
    }
    case 39:
        w.HourlySeries(Date(Need(o, "base")), Numbers(Need(o, "metres"), "metres"));
        return;
    default:
        Fail("no values are known for tag " + std::to_string(tag) + "; give them as \"raw\"");
    }
}
} // namespace

// Applies the records in array order. A document whose top level is an array yields an empty root
// object and so fails on the missing "type"; without "records" the result is a writer with no
// fields.
CRecordWriter FromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull())
        Fail("not JSON: " + error.errorString().toStdString());
    const QJsonObject root = doc.object();
    const std::string header =
        root.value(QLatin1String("header")).toString(QStringLiteral("00")).toStdString();
    CRecordWriter w(Integer(Need(root, "type"), "type"), header);
    for (const QJsonValue& r : root.value(QLatin1String("records")).toArray())
    {
        if (!r.isObject())
            Fail("each record is an object");
        AddRecord(w, r.toObject());
    }
    return w;
}
} // namespace recordwriter
