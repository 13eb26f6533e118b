/*
 * Runs the station export from end to end: small test stations and table-driven predictions go
 * through CExportSettings, and the XML written to a temporary folder is read back and compared
 * with literal texts, counts or the formatting functions' own results. STablePredictions takes the
 * predictor's place and records the times it is asked for, from which the tests derive the samples
 * to expect. The fixture installs an English locale and gives each test its own folder and
 * monitor, whose log grows over all exports of that test. Tests that change process state, such as
 * the file size limit or the formatters' locale, put it back before they end.
 */
#include "shell/ExportWriter.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Cell_AreaData.h"
#include "doc/Feature_Point.h"
#include "doc/StationText.h"
#include "env/Exception.h"
#include "file/FolderName.h"
#include "geo/CylPoint.h"
#include "pmx/LocaleProvider.h"
#include "pmx/ProgressMonitor.h"
#include "pvc/Angle.h"
#include "s57/VectorPoint.h"
#include "testing/TestData.h"
#include "xml/OutputDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace
{
pvc::CDateTime WriterUtc(int year, int month, int day, int hour = 0, int minute = 0)
{
    // The default zone is the one the tests use as UTC, so the fields given here are UTC fields.
    return pvc::CDateTime::FromLocalDateTime(year, month, day, hour, minute, 0, 0,
                                             pvc::CTimeZone::GetDefault(), pvc::CDateTime::AutomaticDst);
}

// Daylight time from the last Sunday of March 01:00 to the last Sunday of October 02:00, an hour ahead.
pvc::CTimeZone London()
{
    // The zero-initialised Bias makes winter time equal to UTC; DaylightBias of -60 minutes then
    // puts local time an hour ahead, so 22:58 UTC in July is 23:58.
    TIME_ZONE_INFORMATION info{};
    info.DaylightBias = -60;
    // A year of 0 makes this a yearly rule instead of a date: month 3, weekday 0 (Sunday),
    // occurrence 5 (the last in the month), hour 1. Each change is given in the local time in
    // force just before it, hence hour 2 for the autumn one.
    info.DaylightDate = SYSTEMTIME{0, 3, 0, 5, 1, 0, 0, 0};
    info.StandardDate = SYSTEMTIME{0, 10, 0, 5, 2, 0, 0, 0};
    return pvc::CTimeZone(&info);
}

// The start of the local day, as the export run finds it.
pvc::CDateTime LocalMidnight(int year, int month, int day, const pvc::CTimeZone& zone)
{
    // Truncating from noon UTC keeps the requested calendar day in zones some hours either side of
    // UTC. For London, 15 July 12:00 UTC is 13:00 local and truncates to 00:00 local, which is 14
    // July 23:00 UTC.
    return WriterUtc(year, month, day, 12).Truncate(pvc::CDateTime::Day, zone, pvc::CDateTime::AutomaticDst);
}

// A station feature that needs no chart data: it brings its own position, cell and attributes, and
// the template parameter decides whether it is a port or a stream.
template <class Base> class CTestStation : public Base
{
public:
    CTestStation(const QString& objectName, double latitude, double longitude)
        : Base(s57::LongForeignPointer{550, 1, 1},
               new s57::CVector_Point(geo::ToCylPoint(At(latitude, longitude))))
    {
        // The cell is a member of the derived class, so it does not exist yet while Base is
        // constructed; its address can only be set here in the body.
        this->m_Cell = &m_cell;
        // The object name holds both the station number and the name, parted by a comma:
        // "0001,Haven & <Co>" is exported with ID 0001 and Name "Haven & <Co>".
        this->GetAttributes().Pack({{hv::AttributeObjectName, objectName}});
    }

private:
    // Static because it is called in the base initializer, before the object's own members exist.
    static pvc::CGeoPoint At(double latitude, double longitude)
    {
        pvc::CGeoPoint point;
        point.SetLatLon(latitude, longitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
        return point;
    }
    hv::CCell_AreaData m_cell{hv::CAreaNumber(15), 1};
};
using CPort = CTestStation<hv::CFeature_Port_NonHarmonic>;
using CStream = CTestStation<hv::CFeature_Stream_NonHarmonic>;

// Predictions from tables: the events given, heights and velocities from functions of the time; each
// time asked is recorded.
struct STablePredictions : CExportPredictions
{
    // Clearing heights also makes each GetHeightAt fail, while clearing events only changes the
    // returned result: GetHighLowWaters still fills its output from the table.
    bool heights = true, events = true;
    std::vector<hv::STimeHeight> table;
    std::function<bool(const pvc::CDateTime&, double&)> height = [](const pvc::CDateTime& t, double& h)
    {
        // Heights swing between 1 and 3 metres. With time counted in days the curve repeats after
        // 2π/12, about 0.52 day or 12.6 hours, much like a tide.
        h = 2 + std::sin(t.GetValue() * 12);
        return true;
    };
    // Left empty unless a test sets it; GetVelocityAt then fails for every time.
    std::function<bool(const pvc::CDateTime&, pvc::CVelocity&)> velocity;
    // Mutable because the interface's query methods are const. Heights and velocities share the
    // list, in the order they were asked for.
    mutable std::vector<pvc::CDateTime> asked;

    bool IsHeightAvailable() const override { return heights; }
    bool IsHighLowWaterAvailable() const override { return events; }
    bool GetHighLowWaters(std::vector<hv::STimeHeight>& out, const pvc::CDateTime& start,
                          std::int16_t days) const override
    {
        out.clear();
        // The range is half open: an event exactly at start is taken, one exactly at start plus
        // days is left to the next day, so consecutive days never share an event. Table order is
        // kept, with no sorting.
        for (const hv::STimeHeight& e : table)
            if (!(e.time < start) && e.time < start + pvc::CDateTimeSpan::FromDays(days))
                out.push_back(e);
        return events;
    }
    bool GetHeightAt(pvc::CDistance& out, const pvc::CDateTime& t) const override
    {
        // Recorded before the height is tried, so a sample that fails is in the list too. The list
        // matches the written samples one to one only when none fails.
        asked.push_back(t);
        double h = 0;
        if (!heights || !height(t, h))
            return false;
        out = pvc::CDistance(h, pvc::CDistance::Metres);
        return true;
    }
    bool GetVelocityAt(pvc::CVelocity& out, const pvc::CDateTime& t) const override
    {
        asked.push_back(t);
        // The first test keeps an empty std::function from being called, which would throw
        // std::bad_function_call.
        return velocity && velocity(t, out);
    }
};

// Both validities default to 1, the code exported as "valid". They are narrowed to eight bits, so
// only 0 to 255 arrive unchanged.
hv::STimeHeight Event(const pvc::CDateTime& t, double metres, bool high, int heightValidity = 1,
                      int timeValidity = 1)
{
    hv::STimeHeight e;
    e.time = t;
    e.height = pvc::CDistance(metres, pvc::CDistance::Metres);
    e.isHighWater = high;
    e.heightValidity = std::uint8_t(heightValidity);
    e.timeValidity = std::uint8_t(timeValidity);
    return e;
}

// Records the progress texts.
struct SMonitor : pmx::CProgressMonitor
{
    // Never cleared by the monitor itself: a test that checks a later export's log has to clear it
    // first.
    QStringList logged;
    void OnLog(LevelSet levels, const QString& text) override
    {
        logged.push_back(text);
        CProgressMonitor::OnLog(levels, text);
    }
};

// The texts of the elements of that name, in document order.
QStringList Texts(const QByteArray& document, const QString& name)
{
    QStringList texts;
    QXmlStreamReader reader(document);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            texts.push_back(reader.readElementText(QXmlStreamReader::IncludeChildElements));
    // The loop also ends at a parse error, with the texts found so far; this check makes a
    // malformed document fail the test even when those texts happen to match.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return texts;
}

// Common ground for the export tests. The locale is the first member, so it is installed before
// the others are made and removed after them.
class ExportWriter : public ::testing::Test
{
protected:
    QByteArray Read(const QString& name)
    {
        QFile file(m_dir.filePath(name));
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns one. If the file cannot be opened, the test is marked
        // failed and goes on with empty bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }
    // The slash is added because QTemporaryDir gives its path without one; the other folder names
    // in these tests end in a slash too.
    file::CFolderName Folder() const { return file::CFolderName(m_dir.path() + u'/'); }

    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    QTemporaryDir m_dir;
    SMonitor m_monitor;
};

// The whole file of a small port export: name, declaration, tree, indentation, escapes, numbers, CR LF;
// events of the day only, the one at 23:58 in and the one at 00:02 of the next day out.
TEST_F(ExportWriter, PortFileHoldsTheDaysEventsInTheFormatsTree)
{
    const pvc::CTimeZone& utc = pvc::CTimeZone::GetDefault();
    CPort port(u"0001,Haven & <Co>"_s, 50.5, -1);
    STablePredictions p;
    // The last two arguments of Event are height validity, then time validity. So 2, 0 gives an
    // approximate height at an invalid time, and 1, 7 a valid height whose time code is outside
    // the table and becomes "error".
    p.table = {Event(WriterUtc(2021, 3, 14, 23, 58), 4, true),
               Event(WriterUtc(2021, 3, 15, 3, 10), 4.25, true),
               Event(WriterUtc(2021, 3, 15, 9, 20), 0.5, false, 2, 0),
               Event(WriterUtc(2021, 3, 15, 23, 58), 4.1, true, 1, 7),
               Event(WriterUtc(2021, 3, 16, 0, 2), 0.25, false)};
    const CExportSettings settings(WriterUtc(2021, 3, 15), 1, utc, u"UTC"_s);
    settings.ExportPort(port, p, Folder(), m_monitor, 0);

    const QByteArray document = Read(u"0001_20210315.xml"_s);
    const auto time = [&](int h, int m) { return FormatExportTime(WriterUtc(2021, 3, 15, h, m), utc); };
    // The expected document below gets its times from FormatExportTime itself, so this literal is
    // what ties them to a known text: no leading zero in the hour and no seconds.
    EXPECT_EQ(time(9, 20), u"3/15/2021 9:20"_s);
    const QString expected = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<Port>\r\n"
                             "  <Info>\r\n"
                             "    <ID>0001</ID>\r\n"
                             "    <Name>Haven &amp; &lt;Co&gt;</Name>\r\n"
                             "    <Lat>50.5</Lat>\r\n"
                             "    <Lon>-1</Lon>\r\n"
                             "    <StartDate>"_s +
                             FormatExportDate(WriterUtc(2021, 3, 15), utc) +
                             u"</StartDate>\r\n"
                             "    <Duration units=\"days\">1</Duration>\r\n"
                             "    <SampleRate units=\"minutes\">0</SampleRate>\r\n"
                             "    <TimeZone>UTC</TimeZone>\r\n"
                             "  </Info>\r\n"
                             "  <Events>\r\n"
                             "    <Event>\r\n"
                             "      <Time validity=\"valid\">"_s +
                             time(3, 10) +
                             u"</Time>\r\n"
                             "      <Height validity=\"valid\">4.25</Height>\r\n"
                             "      <State>High</State>\r\n"
                             "    </Event>\r\n"
                             "    <Event>\r\n"
                             "      <Time validity=\"invalid\">"_s +
                             time(9, 20) +
                             u"</Time>\r\n"
                             "      <Height validity=\"approximate\">0.5</Height>\r\n"
                             "      <State>Low</State>\r\n"
                             "    </Event>\r\n"
                             "    <Event>\r\n"
                             "      <Time validity=\"error\">"_s +
                             time(23, 58) +
                             u"</Time>\r\n"
                             "      <Height validity=\"valid\">4.1</Height>\r\n"
                             "      <State>High</State>\r\n"
                             "    </Event>\r\n"
                             "  </Events>\r\n"
                             "</Port>\r\n"_s;
    EXPECT_EQ(QString::fromUtf8(document), expected);
    EXPECT_EQ(FormatExportDate(WriterUtc(2021, 3, 15), utc), u"3/15/2021"_s);
    EXPECT_EQ(m_monitor.logged, QStringList{u"Processing\tHaven & <Co>"_s});
    // One step for each day of events and one more. The other tests show the same pattern: two
    // days without samples give 3, and samples add another step per day.
    EXPECT_EQ(m_monitor.GetRange(), 2);
}

// Events belong to the day of the export's zone, not of UTC: in London's summer time a high water at
// 23:58 local on the day is in and one at 00:02 the next day out, though both fall on the day in UTC,
// while 00:30 local, the evening before in UTC, is in.
TEST_F(ExportWriter, EventsArePickedByTheZonesLocalDay)
{
    const pvc::CTimeZone london = London();
    const pvc::CTimeZone& utc = pvc::CTimeZone::GetDefault();
    const struct
    {
        const char* name;
        pvc::CTimeZone zone;
        pvc::CDateTime start;
        std::vector<QString> times;
    } cases[] = {
        {"London in summer", london, LocalMidnight(2021, 7, 15, london),
         {FormatExportTime(WriterUtc(2021, 7, 14, 23, 30), london),
          FormatExportTime(WriterUtc(2021, 7, 15, 22, 58), london)}},
        {"UTC", utc, WriterUtc(2021, 7, 15),
         {FormatExportTime(WriterUtc(2021, 7, 15, 22, 58), utc), FormatExportTime(WriterUtc(2021, 7, 15, 23, 2), utc)}},
    };
    // London's 15 July runs from 14 July 23:00 UTC to 15 July 23:00 UTC. Of the table, 22:50 UTC
    // on the 14th is 23:50 local and too early, 23:30 and 22:58 are inside, and 23:02 is already
    // 00:02 on the 16th. The UTC case takes 22:58 and 23:02 instead.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPort port(u"9,Local"_s, 51, 0);
        STablePredictions p;
        p.table = {Event(WriterUtc(2021, 7, 14, 22, 50), 4, true), Event(WriterUtc(2021, 7, 14, 23, 30), 1, false),
                   Event(WriterUtc(2021, 7, 15, 22, 58), 4, true), Event(WriterUtc(2021, 7, 15, 23, 2), 1, false),
                   Event(WriterUtc(2021, 7, 16, 0, 10), 4, true)};
        const CExportSettings settings(c.start, 1, c.zone, u"Z"_s);
        settings.ExportPort(port, p, Folder(), m_monitor, 0);
        // Both cases start on the local date 15 July, so they write the same file name and the
        // second replaces the first; each file has to be read before the next export.
        const QByteArray document = Read(QFileInfo(settings.GetFilePath(port, Folder())).fileName());
        EXPECT_EQ(Texts(document, u"Time"_s), QStringList(c.times.begin(), c.times.end()));
    }
    EXPECT_EQ(FormatExportTime(WriterUtc(2021, 7, 15, 22, 58), london), u"7/15/2021 23:58"_s);
}

// Calls the formatting functions directly, without writing a file, at the edges of their ranges.
TEST_F(ExportWriter, NumbersValidityAndFileStemsFollowTheirTables)
{
    const std::pair<double, const char16_t*> numbers[] = {{51.1, u"51.1"},
                                                          {2.0, u"2"},
                                                          {-0.25, u"-0.25"},
                                                          {50.5, u"50.5"},
                                                          {-1, u"-1"},
                                                          {0, u"0"},
                                                          {1e-12, u"0"},
                                                          {-1e-12, u"0"},
                                                          {359.99999999999, u"360"},
                                                          {0.12345678904, u"0.123456789"},
                                                          {-3.00000000006, u"-3.0000000001"}};
    // Rounding to ten decimals comes first, then the trimming: 359.99999999999 becomes
    // 360.0000000000 and then 360, keeping the zero before the point. -1e-12 rounds to
    // -0.0000000000, whose sign must go as well.
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(FormatExportNumber(value), QString::fromUtf16(text)) << value;

    const std::pair<int, const char16_t*> validity[] = {{0, u"invalid"}, {1, u"valid"},   {2, u"approximate"},
                                                        {3, u"error"},   {255, u"error"}, {-1, u"error"}};
    // The codes are stored as eight-bit values in the events, so 255 is the largest that can come
    // from one; -1 can only come from a direct call.
    for (const auto& [code, text] : validity)
        EXPECT_EQ(GetValidityText(code), QString::fromUtf16(text)) << code;

    // Station numbers come from data files: nothing in one may lead out of the folder.
    const std::pair<const char16_t*, const char16_t*> stems[] = {
        {u"0001", u"0001"},  {u"a/b", u"a_b"}, {u"../../etc", u"______etc"},
        {u"..\\x", u"___x"}, {u"1.5", u"1.5"}, {u"n\x01\n\x7F", u"n___"},
        {u"/", u"_"},        {u"", u""}};
    // Each replaced character gives one underscore, so the length is kept: "../" becomes three and
    // "../../etc" six before "etc". A single point stays, as in "1.5", and an empty number gives
    // an empty stem.
    for (const auto& [number, stem] : stems)
        EXPECT_EQ(MakeExportFileStem(QString::fromUtf16(number)), QString::fromUtf16(stem))
            << QString::fromUtf16(number).toStdString();
}

// A station number with a slash names a file in the folder; the XML keeps the number as it is, and
// texts that XML cannot hold as they are come back through a parser unchanged (or as spaces).
TEST_F(ExportWriter, FileNameStaysInTheFolderAndTheXmlKeepsTheTexts)
{
    // Only the first part, up to the comma, is the station number. The name holds quotes, a tab, a
    // line feed, markup characters and the control character 1, which XML 1.0 cannot represent
    // even as a character reference.
    CPort port(u"../0001/2,Quote \" tab\tline\nend \x01 'x' <&>"_s, -33.75, 151.25);
    STablePredictions p;
    const CExportSettings settings(WriterUtc(2025, 9, 1), 1, pvc::CTimeZone::GetDefault(),
                                   u"<UTC & \"co\">"_s);
    settings.ExportPort(port, p, Folder(), m_monitor, 120);
    // The whole listing is compared, hidden files included, so a temporary file left beside the
    // export would fail this as well as a wrong name.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"___0001_2_20250901.xml"_s});
    const QByteArray document = Read(u"___0001_2_20250901.xml"_s);
    EXPECT_EQ(Texts(document, u"ID"_s), QStringList{u"../0001/2"_s});
    // Three spaces stand before 'x': the two around the control character and the one that
    // replaces it.
    EXPECT_EQ(Texts(document, u"Name"_s), QStringList{u"Quote \" tab\tline\nend   'x' <&>"_s});
    EXPECT_EQ(Texts(document, u"TimeZone"_s), QStringList{u"<UTC & \"co\">"_s});
    EXPECT_EQ(Texts(document, u"Lon"_s), QStringList{u"151.25"_s});
    // A period of 120 minutes gives 24 / 2 = 12 samples in a day without a clock change.
    EXPECT_EQ(Texts(document, u"Value"_s).size(), 12);
    // No events: the element stays, empty.
    EXPECT_TRUE(document.contains("\r\n  <Events />\r\n")) << document.toStdString();
}

// A local day has one sample per period from its midnight, so 23 or 25 hours on the change days.
TEST_F(ExportWriter, SamplesFollowLocalDaysAcrossDaylightSavingChanges)
{
    struct Case
    {
        const char* name;
        pvc::CDateTime start;
        std::int16_t days, period;
        bool london;
        std::vector<int> perDay;
    };
    const pvc::CTimeZone london = London();
    // Samples stop half a period before the next midnight. At seven minutes the limit is 1440 -
    // 3.5 = 1436.5, so the last is 205 * 7 = 1435 and there are 206. At ten minutes the limit of
    // 1435 leaves out 1440, which belongs to the next day, and gives 144.
    const Case cases[] = {
        {"spring change", LocalMidnight(2021, 3, 27, london), 3, 60, true, {24, 23, 24}},
        {"autumn change", LocalMidnight(2021, 10, 30, london), 3, 60, true, {24, 25, 24}},
        {"ten minutes, UTC", WriterUtc(2021, 10, 31), 1, 10, false, {144}},
        {"seven minutes, UTC", WriterUtc(2021, 10, 31), 1, 7, false, {206}},
        {"two hours, a week", WriterUtc(2021, 3, 25), 7, 120, false, {12, 12, 12, 12, 12, 12, 12}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const pvc::CTimeZone zone = c.london ? london : pvc::CTimeZone::GetDefault();
        CPort port(u"7,Port"_s, 51, 0);
        STablePredictions p;
        const CExportSettings settings(c.start, c.days, zone, u"Z"_s);
        settings.ExportPort(port, p, Folder(), m_monitor, c.period);
        const QByteArray document = Read(QFileInfo(settings.GetFilePath(port, Folder())).fileName());
        // The keys are local dates written as year, month, day, so the map's text order is also
        // the order of the days, and the counts below line up with perDay.
        std::map<QString, int> perDay;
        for (const pvc::CDateTime& t : p.asked)
            ++perDay[FormatExportFileDate(t, zone)];
        std::vector<int> counts;
        for (const auto& [day, count] : perDay)
            counts.push_back(count);
        EXPECT_EQ(counts, c.perDay);

        // The table's heights never fail, so every time asked for must have produced exactly one
        // Value element.
        EXPECT_EQ(Texts(document, u"Value"_s).size(), p.asked.size());
        // The first sample of each day is its local midnight.
        EXPECT_EQ(p.asked.front(), c.start);
        // One step per day for the events, one per day for the heights and one more: 7 for three
        // days. The monitor is shared by the cases, and the range is that of the latest export.
        EXPECT_EQ(m_monitor.GetRange(), 2 * c.days + 1);
    }
}

// The application's date-time formatters take up the locale now installed.
void FollowLocale()
{
    pvcui::CDateTimeFormatterDB& db = *hv::GetApplicationDateTimes();
    // Setting the locale the database already has looks idle, but it makes the formatters read
    // their pictures again. It must come after the new locale provider is installed.
    db.SetLocale(db.GetLocale());
}

// A sample's time is the formatter's text of it, whatever the locale's pictures, on the days of a
// daylight-saving change too.
TEST_F(ExportWriter, SampleTimesAreTheFormattersTexts)
{
    // Starts from the English provider and overrides only the items given, so everything else,
    // such as day and month names, stays English.
    const auto with = [](std::map<LCTYPE, QString> items)
    {
        pmx::CFixedLocaleProvider locale = pmx::CFixedLocaleProvider::EnglishUS();
        for (const auto& [item, text] : items)
            locale.SetItem(item, text);
        return locale;
    };
    // The pictures differ in what a shortcut for the changing hour and minute could get wrong:
    // hours without a leading zero, a 12-hour clock with its mark in front, points as separators,
    // and minutes before hours.
    const std::pair<const char*, pmx::CFixedLocaleProvider> locales[] = {
        {"English, one-digit hours", pmx::CFixedLocaleProvider::EnglishUS()},
        {"German", pmx::CFixedLocaleProvider::GermanDE()},
        {"names and a trailing point",
         with({{LOCALE_SSHORTDATE, u"ddd d MMM yyyy."_s}, {LOCALE_STIMEFORMAT, u"tt hh.mm.ss"_s}})},
        {"minutes first", with({{LOCALE_SSHORTDATE, u"yyyy-MM-dd"_s}, {LOCALE_STIMEFORMAT, u"mm/H"_s}})},
    };
    const pvc::CTimeZone london = London();
    // Each run lasts two days. The first two cross London's spring and autumn changes, where an
    // hour is skipped or repeated; the third crosses the end of a year, with a period of 13
    // minutes that does not divide the hour.
    const std::tuple<pvc::CDateTime, const pvc::CTimeZone*, std::int16_t> runs[] = {
        {LocalMidnight(2021, 3, 27, london), &london, 7},
        {LocalMidnight(2021, 10, 30, london), &london, 60},
        {WriterUtc(2021, 12, 31), &pvc::CTimeZone::GetDefault(), 13},
    };
    for (const auto& [name, locale] : locales)
    {
        SCOPED_TRACE(name);
        const pmx::CScopedLocaleProvider scoped(std::make_shared<pmx::CFixedLocaleProvider>(locale));
        // Needed before the settings are made below, since a CExportSettings object holds on to
        // one time formatter.
        FollowLocale();
        for (const auto& [start, zone, period] : runs)
        {
            CPort port(u"7,Port"_s, 51, 0);
            STablePredictions p;
            const CExportSettings settings(start, 2, *zone, u"Z"_s);
            settings.ExportPort(port, p, Folder(), m_monitor, period);
            QStringList expected;
            for (const pvc::CDateTime& t : p.asked)
                expected.push_back(FormatExportTime(t, *zone));
            const QByteArray document = Read(QFileInfo(settings.GetFilePath(port, Folder())).fileName());
            // The event table is empty, so every Time element in the document belongs to a sample
            // and the two lists can be compared directly.
            EXPECT_EQ(Texts(document, u"Time"_s), expected);
        }
    }
    // The last scoped provider is gone here and the fixture's locale is back; without this call
    // the shared formatters would carry the last case's pictures into later tests.
    FollowLocale();
}

// Without a sample period a port has its events only and a stream its information only; missing
// predictions leave elements empty and say so in the log, and a sample that fails is left out.
TEST_F(ExportWriter, WhatIsNotWantedOrNotAvailableIsLeftOut)
{
    const pvc::CTimeZone& utc = pvc::CTimeZone::GetDefault();
    const CExportSettings settings(WriterUtc(2025, 9, 1), 2, utc, u"UTC"_s);
    CPort port(u"1,P"_s, 0, 0);
    CStream stream(u"2,S"_s, 0, 0);
    STablePredictions p;
    p.table = {Event(WriterUtc(2025, 9, 1, 6), 3, true)};
    p.velocity = [](const pvc::CDateTime& t, pvc::CVelocity& v)
    {
        // Rounded, not cut off: a fraction of a day times 24 can come out just below a whole hour,
        // and truncation would then name the hour before.
        const int hour = int(std::lround((t - WriterUtc(2025, 9, 1)).GetValue() * 24));
        // The components are east, then north: (-1, 0) runs west at speed 1 and (0, -0.5) south at
        // speed 0.5. The bearing is the direction the water flows to.
        v = hour == 0 ? pvc::CVelocity(-1, 0) : pvc::CVelocity(0, -0.5);
        // Fails at 01:00 of the first day only, although a velocity has been set; the export must
        // go by the result and not by the value.
        return hour != 1;
    };

    settings.ExportPort(port, p, Folder(), m_monitor, 0);
    QByteArray document = Read(u"1_20250901.xml"_s);
    EXPECT_EQ(Texts(document, u"SampleRate"_s), QStringList{u"0"_s});
    EXPECT_FALSE(document.contains("<Heights")) << document.toStdString();
    EXPECT_EQ(Texts(document, u"State"_s), QStringList{u"High"_s});
    EXPECT_EQ(m_monitor.GetRange(), 3);

    settings.ExportStream(stream, p, Folder(), m_monitor, 0);
    document = Read(u"2_20250901.xml"_s);
    EXPECT_TRUE(document.contains("</Info>\r\n</Stream>\r\n")) << document.toStdString();
    EXPECT_EQ(m_monitor.GetRange(), 1);

    settings.ExportStream(stream, p, Folder(), m_monitor, 60);
    document = Read(u"2_20250901.xml"_s);
    // Two days at 60 minutes are 48 samples, less the one that fails. No element is left in its
    // place, so the second entry checked below is the sample of 02:00.
    EXPECT_EQ(Texts(document, u"Speed"_s).size(), 47);
    // West at midnight, south afterwards; the hour that fails is missing.
    EXPECT_EQ(Texts(document, u"Bearing"_s).mid(0, 2), (QStringList{u"270"_s, u"180"_s}));
    EXPECT_EQ(Texts(document, u"Speed"_s).mid(0, 2), (QStringList{u"1"_s, u"0.5"_s}));
    EXPECT_EQ(m_monitor.GetRange(), 3);

    // The table still holds its event, so the empty Events element expected below shows that the
    // export respects the predictions' answer that none are available.
    p.heights = p.events = false;
    m_monitor.logged.clear();
    settings.ExportPort(port, p, Folder(), m_monitor, 30);
    document = Read(u"1_20250901.xml"_s);
    EXPECT_TRUE(document.contains("\r\n  <Events />\r\n  <Heights />\r\n</Port>")) << document.toStdString();
    EXPECT_EQ(m_monitor.logged, (QStringList{u"Processing\tP"_s, u"P\tHeight values are not available."_s,
                                             u"P\tHigh and Low values are not available."_s}));
}

// A file that cannot be made or written whole is an error naming it, an old file stays as it was and
// no temporary file is left; a cancel writes nothing.
TEST_F(ExportWriter, FailuresThrowAndLeaveOldFilesWhole)
{
    const CExportSettings settings(WriterUtc(2025, 9, 1), 1, pvc::CTimeZone::GetDefault(), u"UTC"_s);
    CPort port(u"9,Nine"_s, 0, 0);
    STablePredictions p;
    const QString path = m_dir.filePath(u"9_20250901.xml"_s);
    {
        // The inner scope closes the file, which flushes "old" to disk before the first export is
        // tried.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Expects the export to throw with the path in the details. An exception of another type is
    // not caught here and fails the test through gtest.
    const auto failsNaming = [&](const file::CFolderName& folder, const QString& name)
    {
        try
        {
            settings.ExportPort(port, p, folder, m_monitor, 60);
            ADD_FAILURE() << "no exception";
        }
        catch (const env::CExceptionUser& e)
        {
            EXPECT_TRUE(e.GetDetails().contains(name)) << e.GetDetails().toStdString();
        }
    };
    failsNaming(file::CFolderName(m_dir.filePath(u"missing/"_s)),
                m_dir.filePath(u"missing/9_20250901.xml"_s));

    // The disk fills after a few bytes: the write fails part way.
    {
        // Going over the file size limit raises SIGXFSZ, which by default ends the process.
        // Ignored, it lets the write return an error, which is the case wanted here.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit is lowered; the hard limit stays, so an ordinary user may raise the
        // soft one again afterwards. It applies to the whole process, so it is restored right
        // after the one export that needs it.
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        failsNaming(Folder(), path);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(Read(u"9_20250901.xml"_s), "old");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"9_20250901.xml"_s});

    // A read-only folder (not for a user whom permissions do not stop).
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Root can write despite the permissions, so the export would succeed and failsNaming would
    // report a failure that is none.
    if (!QFileInfo(m_dir.path()).isWritable())
        failsNaming(Folder(), path);
    // A process folder stops every user.
    if (!QFileInfo(u"/proc/1"_s).isWritable())
        failsNaming(file::CFolderName(u"/proc/1/"_s), u"/proc/1/9_20250901.xml"_s);
    // Write permission has to come back, or the temporary folder could not remove its contents at
    // the end.
    QFile::setPermissions(m_dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Read(u"9_20250901.xml"_s), "old");

    // The user cancels while the heights are asked.
    p.height = [this](const pvc::CDateTime&, double& h)
    {
        // Only asks for the cancel and still returns a good height; the exception comes from the
        // monitor at a later step of the export, before the old file is replaced.
        m_monitor.RequestCancel();
        h = 1;
        return true;
    };
    EXPECT_THROW(settings.ExportPort(port, p, Folder(), m_monitor, 60),
                 pmx::CProgressMonitor::CExceptionCancel);
    EXPECT_EQ(Read(u"9_20250901.xml"_s), "old");
}

// The file is the XML writer's document, its lines ending in CR LF.
TEST_F(ExportWriter, DocumentIsTheXmlWritersLayout)
{
    xml::CElement root(u"Port"_s);
    xml::CElement info(u"Info"_s);
    // Together with the attribute and the characters beyond ASCII below, this covers the escapes
    // in which a writer of its own could differ from the XML library's.
    info.AddChild(xml::CElement(u"Name"_s, u"A & B <c> \"d\" 'e'\tf\ng\r\nh"_s));
    info.AddChild(xml::CElement(u"Duration"_s, u"7"_s, {u"units"_s, u"<\"days\" & 'x'>"_s}));
    info.AddChild(xml::CElement(u"Empty"_s));
    info.AddChild(xml::CElement(u"Flag"_s, QString(), {u"on"_s, u"1"_s}));
    info.AddChild(xml::CElement(u"Unicode"_s, u"\u00e9\u6f6e\U0001F30A"_s));
    root.AddChild(info);
    xml::CElement events(u"Events"_s);
    // Raw text goes in as it is, so it must already have the indentation of a child of the root
    // and end in a line feed, as a finished sample section does.
    events.SetRaw(u"  <Events />\n"_s);
    root.AddChild(events);
    xml::CElement nested(u"Heights"_s);
    for (int i = 0; i < 3; ++i)
        nested.AddChild(xml::CElement(u"Height"_s).AddChild(xml::CElement(u"Value"_s, QString::number(i))));
    root.AddChild(nested);

    std::ostringstream bytes;
    xml::COutputDocument::Output(bytes, xml::COutputDocument(&root));
    QByteArray expected = QByteArray::fromStdString(bytes.str());
    // The library's writer ends lines with a bare LF; this turns each of them into the CR LF the
    // export promises, and the bytes must then be identical.
    expected.replace("\n", "\r\n");
    EXPECT_EQ(WriteExportDocument(root), expected);
}

// The tools' own checks of an export: xmllint's well-formedness and the tree script.
TEST_F(ExportWriter, ExportedFilesPassTheTreeCheckAndXmllint)
{
    const QString python = QStandardPaths::findExecutable(u"python3"_s);
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    // findExecutable returns an empty string for a program that is not installed; the test is then
    // skipped and not failed.
    if (python.isEmpty() || xmllint.isEmpty())
        GTEST_SKIP() << "python3 or xmllint missing";
    const pvc::CTimeZone london = London();
    const CExportSettings settings(LocalMidnight(2021, 3, 27, london), 3, london, u"GMT & BST"_s);
    CPort port(u"0001,A \"B\" & <C>\tD"_s, 50.5, -1);
    CStream stream(u"S1,Stream"_s, 53.25, 2.5);
    STablePredictions p;
    p.table = {Event(pvc::CDateTime::FromLocalDateTime(2021, 3, 28, 5, 0, 0, 0, london, 2), 4.5, true)};
    // Sine and cosine give a steady speed of 1 with a bearing that turns through the whole circle,
    // so the checks see bearings from every quarter.
    p.velocity = [](const pvc::CDateTime& t, pvc::CVelocity& v)
    {
        v = pvc::CVelocity(std::sin(t.GetValue() * 12), std::cos(t.GetValue() * 12));
        return true;
    };
    settings.ExportPort(port, p, Folder(), m_monitor, 60);
    // The three days cover the spring change: 24 + 23 + 24 = 71 hours, so 71 heights in the port's
    // file and 284 rates at 15 minutes in the stream's.
    settings.ExportStream(stream, p, Folder(), m_monitor, 15);
    const QStringList files = {settings.GetFilePath(port, Folder()), settings.GetFilePath(stream, Folder())};
    QProcess lint;
    // With --noout xmllint prints no document, only errors, and its exit code is 0 only when both
    // files parse.
    lint.start(xmllint, QStringList{u"--noout"_s} + files);
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    QProcess check;
    check.start(python, QStringList{zvtest::SourceFile(u"tools/check_export_xml.py"_s)} + files);
    // An ASSERT, because the exit code means nothing for a script that did not start or is still
    // running after 30 seconds.
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}
} // namespace
