/*
 * Turns a JSON list of tide and tidal-stream stations into cell files and a CSV index, held in
 * memory as bytes keyed by relative path. Data runs in two steps: ReadStations checks the entries
 * and yields SStation values, then BuildFiles makes a record for each, groups the results by area
 * and has CellBytes assemble one cell per group. A fault in a single station travels as
 * std::invalid_argument, which the loops of those two functions catch and turn into a log line.
 * Ports are handled before the stations that refer to them, because CellBytes expects each
 * reference port to be in the same cell as its users.
 */
#include "sampledata/SampleBuilder.h"

#include "engine/Harmonics.h"
#include "recordwriter/RecordWriter.h"
#include "testing/iso8211/S57Writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace sampledata
{
namespace
{
namespace w = zvtest::s57w;
using namespace Qt::StringLiterals;
using recordwriter::CRecordWriter;

// Goes into the identifier of each feature and into the link pointers alike; the two must agree or
// the pointers name no feature.
constexpr std::uint16_t kAgency = 550;
constexpr std::uint16_t ClassStream = 137;
constexpr std::uint16_t ClassPortHarmonic = 140;
constexpr std::uint16_t ClassPortSecondary = 141;
constexpr std::uint16_t ClassLink = 400;
constexpr std::uint16_t AttrInform = 102;
constexpr std::uint16_t AttrObjnam = 116;
constexpr std::uint16_t AttrScamin = 133;
constexpr std::uint16_t AttrRecord = 45000;
constexpr std::uint16_t AttrLabelSide = 45001;
// Degrees to whole coordinate units. The largest longitude, 180, gives 1,800,000,000, which still
// fits a signed 32-bit integer; a factor of 1e8 would not.
constexpr double kCoordinateFactor = 1e7;
// The cells' issue date: the day of the source database's version.
constexpr const char* kIssueDate = "20260924";

// Halves go away from zero: Round(1.23456, 4) scales to 12345.6, rounds to 12346 and gives 1.2346.
double Round(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// std::fmod keeps the sign of its first argument, so -30 stays -30 there and needs the added turn
// to become 330.
double Mod360(double degrees)
{
    const double r = std::fmod(degrees, 360.0);
    return r < 0 ? r + 360.0 : r;
}

// Reading of one station: every failure names the field and leaves the station out.
class CFields
{
public:
    explicit CFields(const QJsonObject& object) : m_object(object) {}

    // An optional field may be absent or null and then reads as empty text. A value of another
    // type throws even when the field is optional.
    QString Text(const char* key, bool required = true) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isString())
            return v.toString();
        if (required || !(v.isUndefined() || v.isNull()))
            throw std::invalid_argument(std::string("field ") + key + " is no text");
        return {};
    }
    double Number(const char* key, double lowest, double highest) const
    {
        return CheckNumber(m_object.value(QLatin1String(key)), key, lowest, highest);
    }
    std::optional<double> OptionalNumber(const char* key, double lowest, double highest) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return CheckNumber(v, key, lowest, highest);
    }
    // A count of -1 accepts a list of any length, the empty one included; callers that need
    // entries check that themselves.
    QJsonArray Array(const char* key, qsizetype count = -1) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isArray() || (count >= 0 && v.toArray().size() != count))
            throw std::invalid_argument(std::string("field ") + key + " is no list of the right length");
        return v.toArray();
    }
    QJsonObject Object(const char* key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isObject())
            throw std::invalid_argument(std::string("field ") + key + " is missing");
        return v.toObject();
    }

    // Both bounds are allowed values. Text is not converted, so "12" in quotes fails. The finite
    // test is needed beside the range test because NaN compares false with both bounds and would
    // slip through.
    static double CheckNumber(const QJsonValue& v, const char* key, double lowest, double highest)
    {
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || !std::isfinite(d) || d < lowest || d > highest)
            throw std::invalid_argument(std::string("field ") + key +
                                        " is missing, not finite or out of range");
        return d;
    }

private:
    // Held by value, so a CFields can be made from a temporary, as ReadStation does with the
    // nested "levels" and "rows" objects.
    QJsonObject m_object;
};

// Reads the first N entries, so the length is to be checked by the caller, here through Array with
// a count. The key serves the error text alone.
template <std::size_t N>
std::array<double, N> Numbers(const QJsonArray& array, const char* key, double lowest, double highest)
{
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = CFields::CheckNumber(array[static_cast<qsizetype>(i)], key, lowest, highest);
    return out;
}

bool UsableNumber(const QString& number)
{
    // The cipher keys on the first six characters; the "NL" numbers are the home stations' own.
    if (number.isEmpty() || number.size() > 12 || number.startsWith(u"NL"_s, Qt::CaseInsensitive))
        return false;
    // The ASCII test comes with isLetterOrNumber because that function also accepts letters and
    // digits of other scripts. With no comma possible in a number, the first comma of the
    // "number,name" text in CellBytes always ends the number.
    return std::all_of(number.begin(), number.end(),
                       [](QChar c) { return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'@'); });
}

// Throws std::invalid_argument at the first value that does not hold, so a station is returned
// whole or not at all. The row count is that of the harmonic table whose rows the constituents
// name.
SStation ReadStation(const QJsonObject& object, int rowCount)
{
    const CFields f(object);
    SStation s;
    s.sourceId = f.Text("source_id");
    // Source ids key the feature identifiers and stations.csv: printable ASCII, nothing to quote.
    if (s.sourceId.isEmpty() || s.sourceId.size() > 200 ||
        !std::all_of(s.sourceId.begin(), s.sourceId.end(),
                     [](QChar c) { return c.unicode() > 32 && c.unicode() < 127 && c != u',' && c != u'"'; }))
        throw std::invalid_argument("source id not usable");
    s.source = f.Text("source").simplified();
    s.number = f.Text("number");
    if (!UsableNumber(s.number))
        throw std::invalid_argument("station number not usable");
    // Runs of white space, line breaks included, become one space, so a name of blanks alone ends
    // up empty and is refused below.
    s.name = f.Text("name").simplified();
    if (s.name.isEmpty())
        throw std::invalid_argument("no name");
    s.sourceName = f.Text("source_name", false).simplified();
    if (s.sourceName.isEmpty())
        s.sourceName = s.name;
    // Looked up directly because Array throws on a missing field, and this one may be absent or
    // null.
    const QJsonValue merged = object.value(u"merged"_s);
    if (!merged.isUndefined() && !merged.isNull())
    {
        for (const QJsonValue& id : f.Array("merged"))
        {
            // Listed in one field of stations.csv, separated by spaces.
            const QString text = id.toString();
            // An entry that is no text converts to an empty string and is refused here. Spaces are
            // barred because they separate the ids in the joined field.
            if (text.isEmpty() || text.size() > 200 ||
                !std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 32 && c.unicode() < 127; }))
                throw std::invalid_argument("merged source id not usable");
            s.merged << text;
        }
    }
    const QString kind = f.Text("kind");
    s.kind = kind == u"harmonic"_s    ? EKind::Harmonic
             : kind == u"secondary"_s ? EKind::Secondary
             : kind == u"stream"_s    ? EKind::Stream
                                      : throw std::invalid_argument("unknown kind");
    for (const QJsonValue& area : f.Array("areas"))
    {
        // A value that is no whole number, such as 1.5 or a text, turns into -1, which is not in
        // kAreas. The sample area is not in that list either, so no input station can claim it.
        const int a = area.toInt(-1);
        if (std::find(kAreas.begin(), kAreas.end(), a) == kAreas.end())
            throw std::invalid_argument("unknown area");
        s.areas.push_back(a);
    }
    if (s.areas.empty())
        throw std::invalid_argument("no area");
    s.latitude = f.Number("latitude", -89.9, 89.9);
    s.longitude = f.Number("longitude", -180, 180);
    // The range is 840 minutes either way. The cast drops a fraction, so 90.5 becomes 90.
    s.biasMinutes = static_cast<int>(f.Number("zone_bias_minutes", -14 * 60, 14 * 60));
    s.region = f.Text("region").simplified();
    s.licence = f.Text("licence").simplified();
    s.attribution = f.Text("attribution", false).simplified();
    // Anything but the exact text "public domain" counts as a licence that needs an attribution.
    if (s.licence != u"public domain"_s && s.attribution.isEmpty())
        throw std::invalid_argument("a licence that asks for attribution without one");

    auto readTerms = [&](double largest)
    {
        for (const QJsonValue& v : f.Array("constituents"))
        {
            const QJsonArray t = v.toArray();
            if (t.size() != 4 || !t[3].isString())
                throw std::invalid_argument("constituent not [row, amplitude, phase, name]");
            STerm term;
            // The range is checked before the cast, which keeps the row valid for the GetSpeed
            // call in HarmonicRecord.
            term.row = static_cast<int>(CFields::CheckNumber(t[0], "constituent row", 0, rowCount - 1));
            term.amplitude = CFields::CheckNumber(t[1], "constituent amplitude", 0, largest);
            // Wider than one turn on purpose of tolerance to input: HarmonicRecord brings the
            // angle back into a single turn.
            term.phase = CFields::CheckNumber(t[2], "constituent phase", -360, 720);
            term.name = t[3].toString();
            s.terms.push_back(term);
        }
        if (s.terms.empty())
            throw std::invalid_argument("no constituents");
    };

    switch (s.kind)
    {
    case EKind::Harmonic:
    {
        readTerms(20.0);
        const CFields l(f.Object("levels"));
        s.levels.msl = l.Number("msl", 0, 20);
        s.levels.mhws = l.Number("mhws", -20, 30);
        s.levels.mhwn = l.Number("mhwn", -20, 30);
        s.levels.mlwn = l.Number("mlwn", -20, 30);
        s.levels.mlws = l.Number("mlws", -20, 30);
        s.levels.hat = l.OptionalNumber("hat", -20, 30);
        s.levels.lat = l.OptionalNumber("lat", -20, 30);
        // Equal neighbours are refused too: the four levels must fall strictly from spring high
        // water to spring low water.
        if (!(s.levels.mhws > s.levels.mhwn && s.levels.mhwn > s.levels.mlwn &&
              s.levels.mlwn > s.levels.mlws))
            throw std::invalid_argument("spring and neap levels out of order");
        s.tideType = static_cast<int>(f.Number("tide_type", 1, 2));
        s.daysToSprings = static_cast<int>(f.Number("days_to_springs", 0, 14));
        break;
    }
    case EKind::Secondary:
    {
        // A source id that is not looked up yet, since the port may stand later in the list or be
        // left out. BuildFiles resolves it.
        s.reference = f.Text("reference");
        const QString kind = f.Text("offset_kind");
        if (kind != u"ratio"_s && kind != u"fixed"_s)
            throw std::invalid_argument("unknown offset kind");
        s.ratio = kind == u"ratio"_s;
        // Rounded to the nearest whole minute, halves away from zero: 12.5 becomes 13 and -12.5
        // becomes -13.
        const auto minutes = Numbers<2>(f.Array("time_minutes", 2), "time_minutes", -720, 720);
        s.timeMinutes = {static_cast<int>(std::lround(minutes[0])),
                         static_cast<int>(std::lround(minutes[1]))};
        // The same field holds factors or differences depending on the offset kind, hence two
        // ranges. A factor has to be at least 0.05, so zero and negative ones are refused.
        s.height = s.ratio ? Numbers<2>(f.Array("height", 2), "height", 0.05, 5)
                           : Numbers<2>(f.Array("height", 2), "height", -10, 10);
        break;
    }
    case EKind::Stream:
    {
        s.reference = f.Text("reference");
        // The three lists sit in an object of their own and must each have 13 entries; the days to
        // springs are read from the station itself.
        const CFields rows(f.Object("rows"));
        s.bearings = Numbers<13>(rows.Array("bearings", 13), "bearings", 0, 360);
        s.springs = Numbers<13>(rows.Array("springs", 13), "springs", 0, 20);
        s.neaps = Numbers<13>(rows.Array("neaps", 13), "neaps", 0, 20);
        s.daysToSprings = static_cast<int>(f.Number("days_to_springs", 0, 14));
        break;
    }
    }
    return s;
}

// The record of a harmonic port: constituents with their phase lags referred to the zone's standard time,
// levels to the millimetre.
CRecordWriter HarmonicRecord(const SStation& s, const tide::CHarmonics& table)
{
    // The bias is what is added to standard time to get UTC, so its sign turns: a bias of -60
    // means one hour ahead of UTC and gives +1.
    const double zoneHours = -s.biasMinutes / 60.0;
    std::vector<tide::SConstituentTerm> terms;
    for (const STerm& t : s.terms)
    {
        // An amplitude below 0.00005 rounds to zero at four decimals, and its term is dropped.
        const double amplitude = Round(t.amplitude, 4);
        if (amplitude == 0)
            continue;
        // Our table's M3 and S3 arguments carry half a turn more than the published convention.
        const bool halfTurn = t.name.compare(u"M3"_s, Qt::CaseInsensitive) == 0 ||
                              t.name.compare(u"S3"_s, Qt::CaseInsensitive) == 0;
        // The factor 60 makes the speed hourly to match the zone's hours. With a phase of 350, 30
        // degrees per hour and a zone of +1, the sum is 380, stored as 20.
        const double g = t.phase + table.GetSpeed(t.row) * 60.0 * zoneHours + (halfTurn ? 180.0 : 0.0);
        // The second Mod360 is for rounding up to a full turn: 359.996 becomes 360.00 and must be
        // stored as 0.
        terms.push_back({t.row, amplitude, Mod360(Round(Mod360(g), 2))});
    }
    // The record lists its terms by rising row number, whatever order the input has them in.
    std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    CRecordWriter r(2);
    r.Constituents(52, terms).Level(7, Round(s.levels.msl, 3)).TimeZone(s.biasMinutes);
    // The level numbers do not follow height: 3 and 5 are spring and neap high water, 4 and 6 neap
    // and spring low water. SecondaryRecord puts its differences under the same four numbers, so
    // the two must change together.
    r.Level(3, Round(s.levels.mhws, 3)).Level(5, Round(s.levels.mhwn, 3));
    r.Level(4, Round(s.levels.mlwn, 3)).Level(6, Round(s.levels.mlws, 3));
    // Levels the source does not give are left out of the record; writing zero would state a
    // height.
    if (s.levels.hat)
        r.Level(37, Round(*s.levels.hat, 3));
    if (s.levels.lat)
        r.Level(38, Round(*s.levels.lat, 3));
    r.DaysToSprings(s.daysToSprings).Choice(s.tideType);
    return r;
}

// A secondary port: fixed differences as type 18; ratios as type 15, whose height differences at the
// reference's spring and neap levels make the same ratio at every height (the differences are linear in
// the reference's height and zero at its chart datum).
CRecordWriter SecondaryRecord(const SStation& s, const SStation& reference)
{
    const std::optional<int> times[2] = {s.timeMinutes[0], s.timeMinutes[1]};
    if (!s.ratio)
    {
        CRecordWriter r(18);
        r.TimeZone(s.biasMinutes).TimeDifferences(times);
        // A secondary port has no days to springs in its input, so the reference port's value is
        // used, here and in the ratio record.
        r.LevelPair(Round(s.height[0], 3), Round(s.height[1], 3)).DaysToSprings(reference.daysToSprings);
        return r;
    }
    const SLevels& l = reference.levels;
    // A ratio turns into a difference by taking one off. With 0.9 and a reference spring high
    // water of 4.0, the factor is -0.1 and the difference -0.4, and 4.0 - 0.4 is 0.9 times 4.0.
    const double high = s.height[0] - 1.0, low = s.height[1] - 1.0;
    CRecordWriter r(15);
    r.TimeZone(s.biasMinutes).TimeDifferences(times);
    // The reference level is rounded to the millimetre before multiplying because its own record
    // holds it that way; the ratio then fits the stored height. The first height goes with high
    // water, the second with low water.
    r.Level(3, Round(high * Round(l.mhws, 3), 4)).Level(5, Round(high * Round(l.mhwn, 3), 4));
    r.Level(4, Round(low * Round(l.mlwn, 3), 4)).Level(6, Round(low * Round(l.mlws, 3), 4));
    r.DaysToSprings(reference.daysToSprings);
    return r;
}

CRecordWriter DiamondRecord(const SStation& s)
{
    std::array<double, 13> bearings{};
    // A bearing of 360 is valid input and becomes 0, as does 359.96 once it is rounded to one
    // decimal.
    for (std::size_t i = 0; i < 13; ++i)
        bearings[i] = Mod360(Round(s.bearings[i], 1));
    // Carries the stream's own days to springs, and unlike the port records no time zone.
    CRecordWriter r(7);
    r.Bearings(15, bearings)
        .Rates(16, s.springs)
        .Rates(17, s.neaps)
        .Flag(false)
        .DaysToSprings(s.daysToSprings);
    return r;
}

// Texts of the cell's attribute fields are in the one-byte set the cell declares (Latin-1): letters
// outside it lose their accents, anything else becomes '?'.
std::string Latin1(const QString& text)
{
    std::string out;
    // Composing first joins a letter and its separate accent into one character where one exists,
    // so an e followed by a combining acute is kept as the single byte for é.
    for (QChar c : text.normalized(QString::NormalizationForm_C))
    {
        if (c.unicode() < 256 && c.unicode() >= 32)
        {
            out += static_cast<char>(c.unicode());
            continue;
        }
        // Splitting the character puts its base letter first: ő (U+0151) gives o. A Cyrillic
        // letter has no ASCII base and becomes '?', and so do control characters.
        const QString base = QString(c).normalized(QString::NormalizationForm_D);
        out += !base.isEmpty() && base[0].unicode() < 128 && base[0].unicode() >= 32
                   ? static_cast<char>(base[0].unicode())
                   : '?';
    }
    return out;
}

// A note text as the station sheet undoes it: backslashes doubled, no field separator inside.
QString NoteText(QString text)
{
    text.replace(u'\\', u"\\\\"_s);
    // CellBytes sets the attribution between tildes, so one inside a text would end the field
    // early.
    text.replace(u'~', u'-');
    return text;
}

// A station together with what was made from it. The station pointer leads into the list given to
// BuildFiles, which must outlive this. The record's starting value is replaced before it is used.
struct SMade
{
    const SStation* station = nullptr;
    CRecordWriter record{2};
    std::uint32_t fidn = 0;
};

QString AreaText(int area)
{
    return QStringLiteral("%1").arg(area, 2, 10, QLatin1Char('0'));
}

// Each secondary port and stream in the list needs its reference in the list as well; the lookup
// for the links throws std::out_of_range otherwise. BuildFiles sees to that for the areas and for
// the sample.
std::string CellBytes(int area, const std::vector<const SMade*>& stations)
{
    w::SDsid dsid;
    // Area 7 of data version 3 gives "0003_07.000".
    dsid.dsnm = QStringLiteral("%1_%2.000")
                    .arg(kDataVersion, 4, 10, QLatin1Char('0'))
                    .arg(AreaText(area))
                    .toStdString();
    dsid.uadt = kIssueDate;
    dsid.isdt = kIssueDate;
    w::SDssi dssi;
    // Each station gets a point node of its own, so the node count is the station count.
    dssi.noin = static_cast<std::uint32_t>(stations.size());
    std::string b = w::CellDdr().Build() +
                    w::Record(1).Field("DSID", w::Dsid(dsid)).Field("DSSI", w::Dssi(dssi)).Build() +
                    w::Record(2).Field("DSPM", w::Dspm({})).Build();

    // Records 1 and 2 are the two header records above. The count then runs on without a restart
    // through nodes, features and links.
    std::uint16_t record = 3;
    std::uint32_t node = 0;
    for (const SMade* m : stations)
    {
        // Latitude is y and goes first in the coordinate pair: 52.5 degrees is stored as
        // 525000000.
        const auto y = static_cast<std::int32_t>(std::lround(m->station->latitude * kCoordinateFactor));
        const auto x = static_cast<std::int32_t>(std::lround(m->station->longitude * kCoordinateFactor));
        b += w::Record(record++).Field("VRID", w::Vrid(110, ++node)).Field("SG2D", w::Sg2d({{y, x}})).Build();
    }

    // Starts again because this loop takes the stations in the same order as the one above, so the
    // n-th feature points at the n-th node. Filtering or sorting one loop alone would put stations
    // in wrong places.
    node = 0;
    std::uint32_t feature = 0;
    std::map<QString, std::vector<const SMade*>> users;
    for (const SMade* m : stations)
    {
        const SStation& s = *m->station;
        w::SFrid frid;
        frid.rcid = ++feature;
        frid.prim = 1;
        frid.objl = s.kind == EKind::Harmonic    ? ClassPortHarmonic
                    : s.kind == EKind::Secondary ? ClassPortSecondary
                                                 : ClassStream;
        // The region comes first and the attribution, if there is one, follows between tildes:
        // "North" and "Some office" give "North~Some office~".
        QString inform = NoteText(s.region);
        if (!s.attribution.isEmpty())
            inform += u'~' + NoteText(s.attribution) + u'~';
        // Reference ports show from a world view, the others as the chart closes in.
        const char* scamin = s.kind == EKind::Harmonic    ? "20000000"
                             : s.kind == EKind::Secondary ? "3000000"
                                                          : "1500000";
        // The record is enciphered here and not when it is made, because the area goes into the
        // cipher. A station in areas 1 and 15 is enciphered once for each, and again for the
        // sample area if it is picked.
        const std::vector<std::pair<std::uint16_t, std::string>> attributes = {
            {AttrInform, Latin1(inform)},
            {AttrObjnam, Latin1(s.number + u',' + s.name)},
            {AttrScamin, scamin},
            {AttrRecord,
             m->record.Enciphered(kDataVersion, static_cast<short>(area), s.number).toStdString()},
            {AttrLabelSide, "0"},
        };
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(kAgency, m->fidn, 1))
                 .Field("ATTF", w::Attributes(attributes))
                 .Field("FSPT", w::Fspt({{110, ++node, 255, 255, 0, 255}}))
                 .Build();
        // Collects the stations by the source id of their reference, so a port that nothing refers
        // to gets no link record.
        if (s.kind != EKind::Harmonic)
            users[s.reference].push_back(m);
    }

    // One link record per reference port, after the features: the reference first, then its users.
    std::map<QString, const SMade*> bySource;
    for (const SMade* m : stations)
        bySource[m->station->sourceId] = m;
    // The map is sorted by source id, which makes the order of the links, and so the bytes, the
    // same on each run.
    for (const auto& [reference, list] : users)
    {
        const SMade* ref = bySource.at(reference);
        // All pointers carry the same relation value, so within the record it is the first place
        // that marks the reference.
        std::vector<w::SFeaturePointer> pointers = {{kAgency, ref->fidn, 1, 2, ""}};
        for (const SMade* m : list)
            pointers.push_back({kAgency, m->fidn, 1, 2, ""});
        w::SFrid frid;
        frid.rcid = ++feature;
        frid.prim = 0;
        frid.objl = ClassLink;
        // The link's identifier is hashed from the reference's source id with a prefix: it stays
        // the same over rebuilds, and the hashed text differs from the port's own.
        b += w::Record(record++)
                 .Field("FRID", w::Frid(frid))
                 .Field("FOID", w::Foid(kAgency, FeatureId(u"link:"_s + reference), 1))
                 .Field("FFPT", w::Ffpt(pointers))
                 .Build();
    }
    return b;
}

// A field with a comma, quote or line break is put in quotes and its own quotes are doubled: a"b
// becomes "a""b". Other fields pass unchanged.
QString Csv(const QString& field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n'))
        return field;
    QString quoted = field;
    quoted.replace(u'"', u"\"\""_s);
    return u'"' + quoted + u'"';
}

QString KindText(EKind kind)
{
    return kind == EKind::Harmonic    ? u"harmonic port"_s
           : kind == EKind::Secondary ? u"secondary port"_s
                                      : u"tidal diamond"_s;
}

// Every n-th of a list, starting with the first.
template <class T> std::vector<T> EveryNth(const std::vector<T>& list, std::size_t n)
{
    // The step must be at least 1, as zero would never move on. Twelve entries with a step of 5
    // give those at 0, 5 and 10.
    std::vector<T> out;
    for (std::size_t i = 0; i < list.size(); i += n)
        out.push_back(list[i]);
    return out;
}
} // namespace

std::vector<SStation> ReadStations(const QByteArray& json, QStringList& log)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value(u"stations"_s).isArray())
        throw std::runtime_error("not a station list: " + error.errorString().toStdString());
    const tide::CHarmonics table;
    std::vector<SStation> stations;
    std::set<QString> ids, numbers;
    for (const QJsonValue& v : document.object().value(u"stations"_s).toArray())
    {
        // Read leniently ahead of the checks so that the log can name an entry that fails them;
        // one without a usable id shows as "?".
        const QString id = v.toObject().value(u"source_id"_s).toString(u"?"_s);
        try
        {
            if (!v.isObject())
                throw std::invalid_argument("not an object");
            SStation s = ReadStation(v.toObject(), table.GetRowCount());
            // The first station to use an id or number keeps it. An entry refused for its number
            // has already claimed its id, while one that failed in ReadStation has claimed
            // neither.
            if (!ids.insert(s.sourceId).second || !numbers.insert(s.number).second)
                throw std::invalid_argument("source id or station number given twice");
            stations.push_back(std::move(s));
        }
        catch (const std::invalid_argument& e)
        {
            // Both texts go in through one arg call, so a percent sign in the id is not taken for
            // a place marker.
            log << u"left out %1: %2"_s.arg(id, QString::fromUtf8(e.what()));
        }
    }
    return stations;
}

std::uint32_t FeatureId(const QString& sourceId)
{
    // FNV-1a over the UTF-8 bytes.
    std::uint32_t h = 2166136261u;
    for (const char c : sourceId.toUtf8())
    {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would change the upper bits of the hash.
        h ^= static_cast<unsigned char>(c);
        // Unsigned overflow wraps modulo 2^32, and the hash counts on it.
        h *= 16777619u;
    }
    return h;
}

std::map<QString, QByteArray> BuildFiles(const std::vector<SStation>& stations, QStringList& log)
{
    const tide::CHarmonics table;
    std::map<QString, const SStation*> harmonic;
    for (const SStation& s : stations)
        if (s.kind == EKind::Harmonic)
            harmonic[s.sourceId] = &s;

    // Records first: a station whose record cannot be made is left out before any cell names it.
    std::vector<SMade> made;
    made.reserve(stations.size());
    std::set<std::uint32_t> fidns;
    std::set<QString> kept;
    // Harmonic ports go first so that "kept" is complete before a secondary port or stream asks
    // for its reference. The passes also set the order of stations within each area's cell: ports,
    // secondary ports, streams.
    for (const EKind pass : {EKind::Harmonic, EKind::Secondary, EKind::Stream})
    {
        for (const SStation& s : stations)
        {
            if (s.kind != pass)
                continue;
            try
            {
                const SStation* reference = nullptr;
                if (s.kind != EKind::Harmonic)
                {
                    const auto found = harmonic.find(s.reference);
                    // The map holds harmonic ports alone, so a reference to another kind of
                    // station counts as missing. The second test catches a port that was in the
                    // input but got left out in the first pass.
                    if (found == harmonic.end() || !kept.count(s.reference))
                        throw std::invalid_argument("reference port missing");
                    reference = found->second;
                    // Each cell that holds the station must hold its reference too. The lists are
                    // compared in order, so {1, 15} and {15, 1} count as different.
                    if (reference->areas != s.areas)
                        throw std::invalid_argument("reference port in other areas");
                }
                SMade m;
                m.station = &s;
                m.record = s.kind == EKind::Harmonic    ? HarmonicRecord(s, table)
                           : s.kind == EKind::Secondary ? SecondaryRecord(s, *reference)
                                                        : DiamondRecord(s);
                m.fidn = FeatureId(s.sourceId);
                // Two different source ids can hash to the same 32 bits; the first station made
                // keeps the identifier.
                if (!fidns.insert(m.fidn).second)
                    throw std::invalid_argument("feature identifier taken by another station");
                // Entered after the checks that can refuse the station, so that nothing can refer
                // to one that was left out.
                kept.insert(s.sourceId);
                made.push_back(std::move(m));
            }
            catch (const std::invalid_argument& e)
            {
                log << u"left out %1: %2"_s.arg(s.sourceId, QString::fromUtf8(e.what()));
            }
        }
    }

    // From here on there are pointers into "made", so nothing may be added to it any more.
    std::map<int, std::vector<const SMade*>> byArea;
    for (const SMade& m : made)
        for (int area : m.station->areas)
            byArea[area].push_back(&m);

    // The sample: ports of areas 15 and 1, and secondary ports and streams of area 7 with their
    // references (the free sources give those only there).
    std::vector<const SMade*> sample;
    std::set<const SMade*> inSample;
    // Several stations can share a reference, which is offered once for each of them; the set lets
    // it in once, at its first place.
    auto add = [&](const SMade* m)
    {
        if (inSample.insert(m).second)
            sample.push_back(m);
    };
    // Takes every n-th station of one kind in an area, counted after the filter. Without alsoHome,
    // stations that are in area 15 as well are passed over, so the pick from area 1 does not
    // repeat them.
    auto pick = [&](int area, EKind kind, bool alsoHome, std::size_t n)
    {
        std::vector<const SMade*> list;
        // Uses find because operator[] would add an empty entry for a missing area, and the loop
        // at the end would write a cell for it.
        const auto found = byArea.find(area);
        for (const SMade* m : found != byArea.end() ? found->second : std::vector<const SMade*>())
        {
            const bool home = std::count(m->station->areas.begin(), m->station->areas.end(), 15) > 0;
            if (m->station->kind == kind && (alsoHome || !home))
                list.push_back(m);
        }
        return EveryNth(list, n);
    };
    std::map<QString, const SMade*> bySource;
    for (const SMade& m : made)
        bySource[m.station->sourceId] = &m;
    for (const SMade* m : pick(15, EKind::Harmonic, true, 5))
        add(m);
    for (const SMade* m : pick(1, EKind::Harmonic, false, 10))
        add(m);
    for (const EKind kind : {EKind::Secondary, EKind::Stream})
    {
        for (const SMade* m : pick(7, kind, false, kind == EKind::Secondary ? 13 : 6))
        {
            // The reference goes in with its user, as CellBytes needs both. The lookup cannot
            // fail, since a station is only made when its reference was kept.
            add(bySource.at(m->station->reference));
            add(m);
        }
    }
    // No station lists this area, so the entry replaces nothing. It is set even when the sample is
    // empty, and a sample cell is then still written.
    byArea[kSampleArea] = sample;

    std::map<QString, QByteArray> files;
    // The column order must match the row built below. There is one row per station and area, so a
    // port in areas 1 and 15 that is also in the sample has three.
    QString csv = u"area,number,name,kind,source,source id,licence,attribution,source name,merged\n"_s;
    for (const auto& [area, list] : byArea)
    {
        const std::string bytes = CellBytes(area, list);
        const QString name =
            QStringLiteral("%1_%2.hvArea").arg(kDataVersion, 4, 10, QLatin1Char('0')).arg(AreaText(area));
        files[(area == kSampleArea ? u"sample/"_s : u"areas/"_s) + name] = QByteArray::fromStdString(bytes);
        for (const SMade* m : list)
        {
            const SStation& s = *m->station;
            csv += QStringList{QString::number(area), Csv(s.number),     Csv(s.name),
                               KindText(s.kind),      Csv(s.source),     Csv(s.sourceId),
                               Csv(s.licence),        Csv(s.attribution), Csv(s.sourceName),
                               Csv(s.merged.join(u' '))}
                       .join(u',') +
                   u'\n';
        }
    }
    files[u"stations.csv"_s] = csv.toUtf8();
    return files;
}
} // namespace sampledata
