/*
 * Turns a station's predicted heights, high and low waters or stream velocities into an XML
 * document and saves it under a name made of station number and start date. CExportSettings fixes
 * start, days, zone and time format; its export methods add the Info part, then go day by day
 * through the predictions, and touch the disk only once the whole document is in memory. Small
 * parts are built as xml::CElement trees, while samples, which can run to thousands, are collected
 * as ready-made text in CSampleSection and hung into the tree raw. AppendElement then brings both
 * out as UTF-8 with CR LF line ends.
 */
#include "shell/ExportWriter.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/PredictorStream.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "file/FolderName.h"
#include "pmx/DescribeObject.h"
#include "pmx/ProgressMonitor.h"
#include "pvc/Angle.h"
#include "pvc/GeoPoint.h"
#include "xml/OutputDocument.h"

#include <QDir>
#include <QSaveFile>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

namespace
{
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr int kDecimals = 10;

// Answers from the station's own predictor. The casts leave null for the kind the predictor is
// not, and a null pointer answers false, so a port gives no velocities and a stream no heights.
// The pointers are borrowed, so the predictor must outlive this object.
class CPredictorAnswers : public CExportPredictions
{
public:
    explicit CPredictorAnswers(const hv::CFeature_Point& station)
        : m_port(dynamic_cast<const hv::CPredictorPort*>(station.GetPredictor())),
          m_stream(dynamic_cast<const hv::CPredictorStream*>(station.GetPredictor()))
    {
    }
    bool IsHeightAvailable() const override { return m_port && m_port->IsHeightAvailable(); }
    bool IsHighLowWaterAvailable() const override { return m_port && m_port->IsHighLowWaterAvailable(); }
    bool GetHighLowWaters(std::vector<hv::STimeHeight>& events, const pvc::CDateTime& start,
                          std::int16_t days) const override
    {
        return m_port && m_port->GetHighLowWaters(events, start, days);
    }
    bool GetHeightAt(pvc::CDistance& height, const pvc::CDateTime& time) const override
    {
        return m_port && m_port->GetHeightAt(height, time);
    }
    bool GetVelocityAt(pvc::CVelocity& velocity, const pvc::CDateTime& time) const override
    {
        return m_stream && m_stream->GetVelocityAt(velocity, time);
    }

private:
    const hv::CPredictorPort* m_port;
    const hv::CPredictorStream* m_stream;
};

// Characters XML 1.0 cannot hold even as references become spaces; tabs and line ends are escaped.
QString XmlText(QString text)
{
    // One space for one character, so the length stays the same. Tab, CR and LF pass through here
    // and become references later in AppendEscaped.
    for (QChar& c : text)
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            c = u' ';
    return text;
}

// The writer leaves out an element without text, attributes and children; the file keeps it as an
// empty-element tag at its depth.
xml::CElement&& Kept(xml::CElement&& element, int depth)
{
    // Raw text is copied out without any check for emptiness, which is what gets the tag past
    // AppendElement. The line ends in a bare LF here, and AppendWithCrLf adds the CR.
    if (element.GetText().isEmpty() && element.GetAttributes().empty() && element.GetChildren().empty())
        element.SetRaw(QString(depth * 2, u' ') + u'<' + element.GetName() + u" />\n"_s);
    // The result refers to the caller's own element, so it has to be moved from within the same
    // expression, as Leaf and ExportPort do.
    return std::move(element);
}

// The depth of 2 fits children of Info, which itself sits directly under the root; elsewhere an
// empty leaf would be indented wrongly.
xml::CElement Leaf(const QString& name, const QString& text)
{
    return Kept(xml::CElement(name, XmlText(text)), 2);
}

// The detail of a day's context: "name(value)".
QString DayDetail(const char16_t* name, const QString& value)
{
    return pmx::FormatNamedValue(name, value);
}

pvcui::CDateTimeFormatterDB& DateTimes()
{
    return *hv::GetApplicationDateTimes();
}
// Quotes count only in attributes, because in element text they can stand as they are.
bool NeedsEscape(QStringView text, bool attribute)
{
    // The characters to escape, as bits of a mask over the first 64 code points.
    constexpr auto bit = [](char16_t c) { return std::uint64_t(1) << c; };
    constexpr std::uint64_t kText = bit(u'&') | bit(u'<') | bit(u'>') | bit(u'\r') | bit(u'\n') | bit(u'\t');
    const std::uint64_t mask = attribute ? kText | bit(u'"') | bit(u'\'') : kText;
    // The test for 64 must come before the shift, as shifting a 64-bit value by 64 or more is
    // undefined. Characters from 64 up, letters included, need no escape.
    for (const QChar c : text)
        if (c.unicode() < 64 && (mask >> c.unicode() & 1))
            return true;
    return false;
}

// Texts without markup characters, line ends or tabs (numbers and times) are written as they are.
template <class Out> void AppendEscaped(Out& out, QStringView text, bool attribute)
{
    if (NeedsEscape(text, attribute))
        out += xml::Escape(text.toString(), attribute);
    else
        out += text;
}

// A day's sample times as the export's formatter writes them, with the day's date part formatted once: a
// week at one minute is ten thousand times a station, and for each one the formatter works out the
// calendar date again and appends every field on its own. A picture other than date fields followed by
// hours, minutes and literals goes through the formatter for every time.
class CSampleTimeTexts
{
public:
    // Decides whether the short way may be used. Up to the first hour or minute field only date
    // fields and literals are allowed, and from there on only hours, minutes and literals, which
    // are kept in m_timeParts. A picture without a time field, or with a date field after the
    // time, takes the slow way. The format is held by reference and must outlive this object.
    CSampleTimeTexts(const pvcui::CDateTimeFormatter& format, int dstMode)
        : m_format(format), m_dstMode(dstMode)
    {
        using F = pvcui::CDateTimeFormatter;
        F::CA picture;
        format.CopyPicture(picture);
        bool inTime = false;
        bool known = true;
        for (const F::CA::C& part : picture)
        {
            const bool timeField = part.type == F::Hour24Part || part.type == F::MinutePart;
            inTime = inTime || timeField;
            if (inTime)
            {
                known = known && (timeField || part.type == F::LiteralPart);
                m_timeParts.push_back(part);
            }
            else
                known = known && (part.type == F::DayNamePart || part.type == F::DayPart ||
                                  part.type == F::MonthPart || part.type == F::YearPart ||
                                  part.type == F::LiteralPart);
        }
        m_fast = known && inTime;
    }

    // The text, valid until the next call.
    QStringView Get(const pvc::CDateTime& t)
    {
        if (!m_fast || t.IsUninitialised())
            return Whole(t);
        // The formatter's own split: the local time rounded to the millisecond, its fields truncated.
        const double local = t.ToLocal(m_format.GetTimeZone(), m_dstMode) + kHalfMillisecond;
        // The half millisecond added above keeps a time that falls just short of a minute through
        // rounding from being cut to the minute before. The whole part names the local day and the
        // fraction gives the time: .25 is 6 hours, 0 minutes.
        const double dayNumber = std::floor(local);
        double rest = (local - dayNumber) * 24;
        const int hour = int(rest);
        rest = (rest - hour) * 60;
        const int minute = int(rest);
        if (dayNumber == m_dayNumber)
        {
            // Same day as the last full formatting: the date part still stands at the front of
            // m_text, so only the time after it is replaced.
            m_text.resize(m_prefix);
            AppendTime(hour, minute);
            return m_text;
        }
        // A new day: its date part is what the formatter writes before the time fields, when its text
        // does end in them.
        Whole(t);
        const std::size_t whole = m_text.size();
        // Appends a second copy of the time behind the full text to compare the two endings. For
        // "9/1/2025 4:05" whole is 13 and the text grows to 17, so time is 4; the endings agree
        // and the prefix becomes 9, the date with its space.
        AppendTime(hour, minute);
        const std::u16string_view all(m_text);
        const std::size_t time = all.size() - whole;
        // The length is checked first, since whole - time would wrap around for a time longer than
        // the text.
        if (time <= whole && all.substr(whole - time, time) == all.substr(whole))
        {
            m_prefix = whole - time;
            m_dayNumber = dayNumber;
        }
        else
            m_dayNumber = std::numeric_limits<double>::quiet_NaN();
        // Takes the trial copy off again, leaving exactly what the formatter wrote.
        m_text.resize(whole);
        return m_text;
    }

private:
    // As pvc::CDateTime splits a day count.
    static constexpr double kHalfMillisecond = 5.787037037037037e-9;

    // Copies the formatter's text into m_text, so the returned view does not hang on the local
    // QString.
    QStringView Whole(const pvc::CDateTime& t)
    {
        const QString text = pvcui::FormatDateTime(t, m_format);
        m_text.assign(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
        return m_text;
    }
    void AppendTime(int hour, int minute)
    {
        for (const pvcui::CDateTimeFormatter::CA::C& part : m_timeParts)
        {
            if (part.type == pvcui::CDateTimeFormatter::LiteralPart)
            {
                m_text.append(reinterpret_cast<const char16_t*>(part.text.utf16()),
                              std::size_t(part.text.size()));
                continue;
            }
            const int value = part.type == pvcui::CDateTimeFormatter::Hour24Part ? hour : minute;
            // Numbers below ten get a leading zero only for a long field: hour 4 in a short field
            // and minute 5 in a long one give "4" and "05". Two digits are enough, as no value
            // here exceeds 59.
            if (value >= 10 || part.bLong)
                m_text += char16_t(u'0' + value / 10);
            m_text += char16_t(u'0' + value % 10);
        }
    }

    const pvcui::CDateTimeFormatter& m_format;
    int m_dstMode;
    bool m_fast = false;
    std::vector<pvcui::CDateTimeFormatter::CA::C> m_timeParts;
    double m_dayNumber = std::numeric_limits<double>::quiet_NaN();
    std::size_t m_prefix = 0;
    std::u16string m_text;
};

} // namespace

// Opens the section's text at once, so that Add only has to append records. The name goes in
// unescaped and must be a plain XML name.
CSampleSection::CSampleSection(const QString& name, int days, int samplePeriod) : m_name(name)
{
    // A height takes about a hundred characters, a rate some 130: room for more costs nothing until it is
    // written, while growing the text once would copy megabytes.
    m_lines.reserve(qsizetype(days) * (1440 / std::max(samplePeriod, 1) + 1) * 160);
    m_lines += u"  <"_s + m_name + u">\r\n"_s;
    // The length with just the opening tag, by which Finish tells whether a record was added.
    m_emptySize = m_lines.size();
}

// Appends one record in two passes: the first measures and looks for characters to escape, the
// second copies. Nothing is written before the first pass ends, so the switch to AddEscaped leaves
// no half record behind. Tag and child names are not checked and must be plain XML names.
void CSampleSection::Add(const char16_t* name,
                         std::initializer_list<std::pair<const char16_t*, QStringView>> children)
{
    const QStringView tag(name);
    // The 17 is the fixed text around the two tags: 5 and 3 characters on the opening line, 6 and
    // 3 on the closing one. Each child likewise adds 7 + 1 + 2 + 3 = 13. These sums must follow
    // any change to the literals below, or the copies would miss the end of the resized text.
    qsizetype size = 2 * tag.size() + 17;
    for (const auto& [child, text] : children)
    {
        if (NeedsEscape(text, false))
            return AddEscaped(tag, children);
        size += 2 * QStringView(child).size() + 13 + text.size();
    }
    // One resize and plain copies: QString's appends cost more than the copying for pieces this small.
    const qsizetype used = m_lines.size();
    m_lines.resize(used + size);
    // The pointer is taken after the resize, which may move the buffer; m_lines must not change
    // again until the copying is done.
    char16_t* out = reinterpret_cast<char16_t*>(m_lines.data()) + used;
    const auto put = [&out](QStringView text)
    {
        std::copy_n(text.utf16(), text.size(), out);
        out += text.size();
    };
    put(u"    <");
    put(tag);
    put(u">\r\n");
    for (const auto& [child, text] : children)
    {
        put(u"      <");
        put(child);
        put(u">");
        put(text);
        put(u"</");
        put(child);
        put(u">\r\n");
    }
    put(u"    </");
    put(tag);
    put(u">\r\n");
}

// The slower twin of Add for texts that need escapes, whose length is not known beforehand. Both
// have to produce the same layout, or records in one section would differ in form.
void CSampleSection::AddEscaped(QStringView tag,
                                std::initializer_list<std::pair<const char16_t*, QStringView>> children)
{
    m_lines += u"    <"_s;
    m_lines += tag;
    m_lines += u">\r\n"_s;
    for (const auto& [child, text] : children)
    {
        m_lines += u"      <"_s;
        m_lines += QStringView(child);
        m_lines += u'>';
        AppendEscaped(m_lines, text, false);
        m_lines += u"</"_s;
        m_lines += QStringView(child);
        m_lines += u">\r\n"_s;
    }
    m_lines += u"    </"_s;
    m_lines += tag;
    m_lines += u">\r\n"_s;
}

// Closes the section and hands its text over, leaving m_lines empty, so it is to be called once,
// after the last Add. A section without records becomes an empty-element tag, so a reader still
// finds it in the document.
xml::CElement CSampleSection::Finish()
{
    if (m_lines.size() == m_emptySize)
        m_lines = u"  <"_s + m_name + u" />\r\n"_s;
    else
        m_lines += u"  </"_s + m_name + u">\r\n"_s;
    xml::CElement section(m_name);
    section.SetRaw(std::exchange(m_lines, QString()));
    return section;
}

// The returned object refers to the station's predictor without owning it, so the station and its
// predictor must stay alive as long as it is used.
std::unique_ptr<CExportPredictions> MakeExportPredictions(const hv::CFeature_Point& station)
{
    return std::make_unique<CPredictorAnswers>(station);
}

// Year, month and day with leading zeros, so 1 September 2025 gives 20250901. It bypasses the
// locale's formatter, whose dates may hold slashes that have no place in a file name.
QString FormatExportFileDate(const pvc::CDateTime& date, const pvc::CTimeZone& zone)
{
    int year = 0, month = 0, day = 0;
    date.GetDate(year, month, day, zone, pvc::CDateTime::AutomaticDst);
    return u"%1%2%3"_s.arg(year, 4, 10, QChar(u'0'))
        .arg(month, 2, 10, QChar(u'0'))
        .arg(day, 2, 10, QChar(u'0'));
}

QString FormatExportDate(const pvc::CDateTime& date, const pvc::CTimeZone& zone)
{
    pvcui::CDateTimeFormatterDB& db = DateTimes();
    return pvcui::FormatDateTime(date, *db.Get(1, 0, zone, db.GetLocale(), db.GetDstMode()));
}

// Asks for the same format as the CExportSettings constructor, so its text equals the times in the
// events when the zone is the same.
QString FormatExportTime(const pvc::CDateTime& time, const pvc::CTimeZone& zone)
{
    pvcui::CDateTimeFormatterDB& db = DateTimes();
    return pvcui::FormatDateTime(time, *db.Get(1, 6, zone, db.GetLocale(), db.GetDstMode()));
}

QString GetValidityText(int code)
{
    switch (code)
    {
    case 0:
        return u"invalid"_s;
    case 1:
        return u"valid"_s;
    case 2:
        return u"approximate"_s;
    // Codes other than 0, 1 and 2 give a text as well, so the attribute in the file is not left
    // empty.
    default:
        return u"error"_s;
    }
}

// Rounds to kDecimals places. A value such as -0.00000000001 would come out as "-0" and is turned
// into "0", so that equal values read the same.
QString FormatExportNumber(double value)
{
    QString text = xml::FormatDouble(value, kDecimals);
    // A value that rounds to zero from below keeps its sign in "%.10f".
    if (text == u"-0"_s)
        text = u"0"_s;
    return text;
}

// Makes a station number usable as part of a file name. Separators go because QDir::filePath would
// take them as folders and returns an absolute name unchanged; for example "../x" first becomes
// ".._x" and then "___x".
QString MakeExportFileStem(const QString& stationNumber)
{
    QString stem = stationNumber;
    for (QChar& c : stem)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    stem.replace(u".."_s, u"__"_s);
    return stem;
}

namespace
{
// The document's bytes, encoded as UTF-8 while they are appended: a week of one-minute samples is
// megabytes, which a UTF-16 document and its conversion would copy twice more.
class CUtf8Out
{
public:
    // The size is a guess to start with: the buffer grows when it falls short, and Take cuts off
    // what was not used.
    explicit CUtf8Out(qsizetype expected) { m_bytes.resize(expected); }
    CUtf8Out& operator+=(QStringView text)
    {
        // UTF-8 takes at most three bytes for a UTF-16 unit.
        const qsizetype need = m_used + 3 * text.size();
        // Doubling at the least keeps many small appends from copying the whole buffer each time.
        if (need > m_bytes.size())
            m_bytes.resize(std::max(need, 2 * m_bytes.size()));
        m_used = m_encoder.appendToBuffer(m_bytes.data() + m_used, text) - m_bytes.data();
        return *this;
    }
    CUtf8Out& operator+=(QChar c) { return *this += QStringView(&c, 1); }
    // Moves the bytes out, so it must be the last call on the object.
    QByteArray Take()
    {
        m_bytes.resize(m_used);
        return std::move(m_bytes);
    }

private:
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    QByteArray m_bytes;
    qsizetype m_used = 0;
};

// Turns bare LF into CR LF and leaves existing CR LF pairs alone. Skipping a pair does not move
// from, so a text that already has the right ends, such as a sample section, goes out in a single
// append.
template <class Out> void AppendWithCrLf(Out& out, const QString& text)
{
    qsizetype from = 0;
    for (qsizetype end = text.indexOf(u'\n'); end >= 0; end = text.indexOf(u'\n', end + 1))
    {
        if (end > 0 && text[end - 1] == u'\r')
            continue;
        out += QStringView(text).mid(from, end - from);
        out += u"\r\n"_s;
        from = end + 1;
    }
    out += QStringView(text).mid(from);
}

// The characters of the raw texts in the subtree, which the samples make most of a document.
qsizetype RawSize(const xml::CElement& element)
{
    qsizetype size = element.GetRaw().size();
    for (const xml::CElement& child : element.GetChildren())
        size += RawSize(child);
    return size;
}

// The element and its subtree as the XML writer lays them out (two spaces per depth, one element per
// line, empty-element tags, the writer's escapes), with CR LF line ends; an element with nothing in it
// is left out, as the writer leaves it.
template <class Out> void AppendElement(Out& out, const xml::CElement& element, int depth)
{
    // Raw text wins over everything else in the element and brings its own indentation, so depth
    // plays no part for it.
    if (!element.GetRaw().isEmpty())
    {
        AppendWithCrLf(out, element.GetRaw());
        return;
    }
    const bool hasText = !element.GetText().isEmpty();
    const bool hasChildren = !element.GetChildren().empty();
    if (element.GetAttributes().empty() && !hasText && !hasChildren)
        return;
    out += QString(depth * 2, u' ');
    out += u'<';
    out += element.GetName();
    for (const auto& [name, value] : element.GetAttributes())
    {
        out += u' ';
        out += name;
        out += u"=\""_s;
        AppendEscaped(out, value, true);
        out += u'"';
    }
    if (!hasText && !hasChildren)
    {
        out += u" />\r\n"_s;
        return;
    }
    // Text follows the start tag on the same line. Without children the end tag closes that line;
    // with children each gets its own lines and the end tag is indented anew.
    out += u'>';
    AppendEscaped(out, element.GetText(), false);
    if (hasChildren)
    {
        out += u"\r\n"_s;
        for (const xml::CElement& child : element.GetChildren())
            AppendElement(out, child, depth + 1);
        out += QString(depth * 2, u' ');
    }
    out += u"</"_s;
    out += element.GetName();
    out += u">\r\n"_s;
}
} // namespace

QByteArray WriteExportDocument(const xml::CElement& root)
{
    // The XML writer's layout in one pass: a week of one-minute samples is some forty thousand lines.
    CUtf8Out out(RawSize(root) * 17 / 16 + 4096);
    out += u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"_s;
    AppendElement(out, root, 0);
    return out.Take();
}

namespace
{
// Writes through QSaveFile, which fills a temporary file and puts it in place of the target only
// on commit. A failure before that leaves an earlier export under the same name as it was.
void WriteFile(const QString& path, const QByteArray& document)
{
    // Throws every time, so the code after a call to it can count on the step having succeeded.
    // The line is passed in so the error names the failing step and not this lambda.
    const auto fail = [&path](const QString& reason, int line)
    {
        throw env::CExceptionUser(u"Failed to write the export file"_s, path + u"\n"_s + reason,
                                  QString::fromUtf8(__FILE__), line);
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString(), __LINE__);
    // A full disk may take part of a write without an error: the size on disk must be the document's.
    if (file.write(document) != document.size() || !file.flush() || file.size() != document.size())
    {
        // Chosen before cancelWriting, so it describes the write itself. A short file without an
        // error from Qt gets a message of its own.
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : u"The file is incomplete."_s;
        file.cancelWriting();
        fail(reason, __LINE__);
    }
    if (!file.commit())
        fail(file.errorString(), __LINE__);
}
} // namespace

CExportSettings::CExportSettings(const pvc::CDateTime& start, std::int16_t days, const pvc::CTimeZone& zone,
                                 const QString& zoneName)
    : m_start(start), m_days(days), m_zone(zone), m_zoneName(zoneName), m_timeDstMode(0)
{
    // The time format and daylight mode are fetched once and shared by events and samples, which
    // keeps their times in one form throughout the document.
    pvcui::CDateTimeFormatterDB& db = DateTimes();
    m_timeFormat = db.Get(1, 6, m_zone, db.GetLocale(), db.GetDstMode());
    m_timeDstMode = db.GetDstMode();
}

QString CExportSettings::GetFilePath(const hv::CFeature_Point& station, const file::CFolderName& folder) const
{
    // Station 9455500 from 1 September 2025 gives 9455500_20250901.xml. Number of days and sample
    // period are not in the name, so a second export with the same start replaces the first.
    const QString name = MakeExportFileStem(station.GetStationNumber()) + u'_' +
                         FormatExportFileDate(m_start, m_zone) + u".xml"_s;
    return QDir(folder.AsString()).filePath(name);
}

void CExportSettings::ExportPort(const hv::CFeature_Point& station, const file::CFolderName& folder,
                                 pmx::CProgressMonitor& monitor, std::int16_t samplePeriod) const
{
    // The temporary predictions object lives until the whole call has returned, which covers the
    // export.
    ExportPort(station, *MakeExportPredictions(station), folder, monitor, samplePeriod);
}

void CExportSettings::ExportStream(const hv::CFeature_Point& station, const file::CFolderName& folder,
                                   pmx::CProgressMonitor& monitor, std::int16_t samplePeriod) const
{
    ExportStream(station, *MakeExportPredictions(station), folder, monitor, samplePeriod);
}

void CExportSettings::ExportPort(const hv::CFeature_Point& station, const CExportPredictions& predictions,
                                 const file::CFolderName& folder, pmx::CProgressMonitor& monitor,
                                 std::int16_t samplePeriod) const
{
    const env::CContextScope scope(u"Preparing to export XML", u"", __FILE__, __LINE__);
    const QString displayName = station.GetDisplayName(u"\t"_s);
    // One step for the Info part, one per day of events and, with samples, one more per day of
    // heights: 7 days make 15 steps with samples and 8 without. The count has to match the Step
    // calls below.
    monitor.Start(samplePeriod >= 1 ? 2 * m_days + 1 : m_days + 1, displayName);
    monitor.Log(pmx::CLogger::eLevelProgress, u"Processing\t"_s + displayName);
    // Missing heights or events are only logged. The export goes on, and the predictions then
    // decline each request, leaving the section empty.
    if (!predictions.IsHeightAvailable())
        monitor.Log(pmx::CLogger::eLevelProgress, displayName + u"\tHeight values are not available."_s);
    if (!predictions.IsHighLowWaterAvailable())
        monitor.Log(pmx::CLogger::eLevelProgress,
                    displayName + u"\tHigh and Low values are not available."_s);

    const QString path = GetFilePath(station, folder);
    xml::CElement port(u"Port"_s);
    AddInfo(port, station, samplePeriod);
    monitor.Step(true);

    xml::CElement events(u"Events"_s);
    pvc::CDateTime day = m_start;
    for (int i = 0; i < m_days; ++i)
    {
        const env::CContextScope dayScope(u"Exporting events", DayDetail(u"nDay", QString::number(i)),
                                          __FILE__, __LINE__);
        AddDayEvents(events, predictions, day);
        day = day.AddLocalDay(m_zone);
        monitor.Step(true);
    }
    // Events stays in the document even when no day had any, as an empty tag at depth 1.
    port.AddChild(Kept(std::move(events), 1));

    // A period below 1 means no samples: Heights is then left out altogether, unlike a section
    // that was asked for and stayed empty. The check also protects GetSampleTimes, which needs a
    // positive step.
    if (samplePeriod >= 1)
    {
        CSampleSection heights(u"Heights"_s, m_days, samplePeriod);
        day = m_start;
        for (int i = 0; i < m_days; ++i)
        {
            const env::CContextScope dayScope(u"Exporting heights", DayDetail(u"nDay", QString::number(i)),
                                              __FILE__, __LINE__);
            AddDayHeights(heights, predictions, day, samplePeriod);
            day = day.AddLocalDay(m_zone);
            monitor.Step(true);
        }
        port.AddChild(heights.Finish());
    }
    WriteFile(path, WriteExportDocument(port));
}

void CExportSettings::ExportStream(const hv::CFeature_Point& station, const CExportPredictions& predictions,
                                   const file::CFolderName& folder, pmx::CProgressMonitor& monitor,
                                   std::int16_t samplePeriod) const
{
    const env::CContextScope scope(u"Preparing to export", u"", __FILE__, __LINE__);
    const QString displayName = station.GetDisplayName(u"\t"_s);
    // One step for the Info part and, with samples, one per day of rates; a stream has no events
    // to count.
    monitor.Start(samplePeriod >= 1 ? m_days + 1 : 1, displayName);
    monitor.Log(pmx::CLogger::eLevelProgress, u"Processing\t"_s + displayName);

    const QString path = GetFilePath(station, folder);
    xml::CElement stream(u"Stream"_s);
    AddInfo(stream, station, samplePeriod);
    monitor.Step(true);

    // As for ports, a period below 1 leaves the section out, and the file then holds the Info part
    // alone.
    if (samplePeriod >= 1)
    {
        CSampleSection rates(u"Rates"_s, m_days, samplePeriod);
        pvc::CDateTime day = m_start;
        for (int i = 0; i < m_days; ++i)
        {
            const env::CContextScope dayScope(u"Exporting", DayDetail(u"nDay", QString::number(i)), __FILE__,
                                              __LINE__);
            AddDayRates(rates, predictions, day, samplePeriod);
            day = day.AddLocalDay(m_zone);
            monitor.Step(true);
        }
        stream.AddChild(rates.Finish());
    }
    WriteFile(path, WriteExportDocument(stream));
}

// Describes the station and the run. The depth given by Leaf assumes that Info is added straight
// to the root, as it is here.
void CExportSettings::AddInfo(xml::CElement& root, const hv::CFeature_Point& station,
                              std::int16_t samplePeriod) const
{
    pvc::CGeoPoint position = station.GetPosition();
    xml::CElement info(u"Info"_s);
    info.AddChild(Leaf(u"ID"_s, station.GetStationNumber()));
    info.AddChild(Leaf(u"Name"_s, station.GetStationName()));
    info.AddChild(Leaf(
        u"Lat"_s, FormatExportNumber(position.GetLatitude(pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees))));
    info.AddChild(Leaf(u"Lon"_s, FormatExportNumber(position.GetLongitude(pvc::CAngle::Degrees))));
    info.AddChild(Leaf(u"StartDate"_s, FormatExportDate(m_start, m_zone)));
    // Duration and SampleRate have a text and an attribute whatever the numbers, so they need no
    // Leaf to be kept. SampleRate holds the period, so 60 stands for one sample an hour.
    info.AddChild(xml::CElement(u"Duration"_s, QString::number(m_days), {u"units"_s, u"days"_s}));
    info.AddChild(xml::CElement(u"SampleRate"_s, QString::number(samplePeriod), {u"units"_s, u"minutes"_s}));
    info.AddChild(Leaf(u"TimeZone"_s, m_zoneName));
    root.AddChild(std::move(info));
}

void CExportSettings::AddDayEvents(xml::CElement& events, const CExportPredictions& predictions,
                                   const pvc::CDateTime& day) const
{
    const env::CContextScope scope(u"Exporting events", DayDetail(u"dt", day.ToText()), __FILE__, __LINE__);
    std::vector<hv::STimeHeight> found;
    // Half a day either side, so events near midnight are seen whatever the zone.
    if (!predictions.GetHighLowWaters(found, day + pvc::CDateTimeSpan::FromDays(-0.5), 2))
        return;
    for (const hv::STimeHeight& e : found)
    {
        // The windows of neighbouring days overlap, so an event at 18:00 on 1 September turns up
        // for that day and for the next. Keeping it only on its own local day in m_zone writes it
        // once.
        if (!e.time.IsSameLocalDay(day, m_zone))
            continue;
        xml::CElement event(u"Event"_s);
        event.AddChild(xml::CElement(u"Time"_s, pvcui::FormatDateTime(e.time, *m_timeFormat),
                                     {u"validity"_s, GetValidityText(e.timeValidity)}));
        event.AddChild(xml::CElement(u"Height"_s, FormatExportNumber(pvc::Metres(e.height)),
                                     {u"validity"_s, GetValidityText(e.heightValidity)}));
        event.AddChild(xml::CElement(u"State"_s, e.isHighWater ? u"High"_s : u"Low"_s));
        events.AddChild(std::move(event));
    }
}

// The sample instants of one local day, the day's start included and the next day's start left to
// the next call. samplePeriod must be at least 1: a step of 0 would never reach the end.
std::vector<pvc::CDateTime> CExportSettings::GetSampleTimes(const pvc::CDateTime& day,
                                                            std::int16_t samplePeriod) const
{
    const pvc::CDateTimeSpan step = pvc::CDateTimeSpan::FromDays(samplePeriod / 1440.0);
    // Ends half a period before the next local day, so rounding cannot let the next midnight slip
    // in as an extra sample. At 60 minutes a 24-hour day stops before 23:30 and gives 24 times; at
    // 420 minutes the limit is 20:30, giving 0:00, 7:00 and 14:00.
    const pvc::CDateTime end = day.AddLocalDay(m_zone) + pvc::CDateTimeSpan::FromDays(-samplePeriod / 2880.0);
    std::vector<pvc::CDateTime> times;
    // Each time from the day's start, so rounding does not gather over a day of minutes.
    for (int i = 0;; ++i)
    {
        const pvc::CDateTime t = day + pvc::CDateTimeSpan::FromDays(i * step.GetValue());
        if (!(t < end))
            break;
        times.push_back(t);
    }
    return times;
}

// Adds one Height record for each sample time the predictor can answer; a time without an answer
// leaves a gap rather than a record without a value.
void CExportSettings::AddDayHeights(CSampleSection& heights, const CExportPredictions& predictions,
                                    const pvc::CDateTime& day, std::int16_t samplePeriod) const
{
    const env::CContextScope scope(u"Exporting heights", DayDetail(u"dt", day.ToText()), __FILE__, __LINE__);
    CSampleTimeTexts times(*m_timeFormat, m_timeDstMode);
    for (const pvc::CDateTime& t : GetSampleTimes(day, samplePeriod))
    {
        pvc::CDistance height;
        if (!predictions.GetHeightAt(height, t))
            continue;
        // The views point to the buffer in times and to a temporary QString, both valid until the
        // statement ends. Add copies them before that, so nothing is left pointing to them.
        heights.Add(u"Height",
                    {{u"Time", times.Get(t)}, {u"Value", FormatExportNumber(pvc::Metres(height))}});
    }
}

// Like AddDayHeights, but the velocity is split into speed and direction. The speed is the length
// of the east and north components, in their own unit.
void CExportSettings::AddDayRates(CSampleSection& rates, const CExportPredictions& predictions,
                                  const pvc::CDateTime& day, std::int16_t samplePeriod) const
{
    const env::CContextScope scope(u"Exporting rates", DayDetail(u"dt", day.ToText()), __FILE__, __LINE__);
    CSampleTimeTexts times(*m_timeFormat, m_timeDstMode);
    for (const pvc::CDateTime& t : GetSampleTimes(day, samplePeriod))
    {
        pvc::CVelocity velocity;
        if (!predictions.GetVelocityAt(velocity, t))
            continue;
        // With east as the first argument the angle runs clockwise from north: due east gives 90,
        // due south 180, and due west -90, which becomes 270 below.
        double bearing = std::atan2(velocity.GetEast(), velocity.GetNorth()) * kDegreesPerRadian;
        if (bearing < 0)
            bearing += 360;
        // Reached when a tiny negative angle is lifted by 360: -1e-20 + 360 rounds to exactly 360,
        // which is brought back to 0 so the bearing stays below 360.
        if (bearing >= 360)
            bearing -= 360;
        rates.Add(u"Rate",
                  {{u"Time", times.Get(t)},
                   {u"Speed", FormatExportNumber(std::hypot(velocity.GetEast(), velocity.GetNorth()))},
                   {u"Bearing", FormatExportNumber(bearing)}});
    }
}
