/*
 * Fills the sheet page that tells where the sun and moon stand at a station, or at a bare position
 * when there is no predictor. RefreshFromModel drives it: position, prediction time and page zone
 * go to the moon and phase windows, and MakeText turns them into the report shown in the text box.
 * Copying and printing take the text from that box, so they give what the last refresh wrote.
 * Commands from the menu and from the sheet end in the handlers that Build registers. Printing
 * keeps its place between pages in m_linesPrinted and m_morePages, which BeginPrinting has to
 * reset before the first DrawPage.
 */
#include "doc/widgets/FeaturePageAstro.h"

#include "astro/AstroEvent.h"
#include "astro/MoonPhase.h"
#include "astro/MoonPosition.h"
#include "astro/SunPosition.h"
#include "astroctrls/MoonPhaseWnd.h"
#include "astroctrls/MoonWnd.h"
#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/Predictor.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/SimplePrintTides.h"
#include "env/ContextScope.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/NumberText.h"
#include "pvcui/AngleFormatter.h"
#include "pvcui/BrgFormatterAbs.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/DateTimeSpanFormatter.h"
#include "pvcui/FormatterDB.h"
#include "pvcui/LatLonFormatter.h"
#include "pvcui/LatLonFormatterDB.h"
#include "winx/widgets/Clipboard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr mfcx::SLayoutItem kAstroLayout[] = {{1048, 1, 0}, {1038, 2, 0}, {1226, 2, 0}, {1057, 1, 1}};
const QString kAstroLineEnd = u"\r\n"_s;
// A clock change is announced only when it is less than this many days ahead of the prediction
// time.
constexpr double kClockChangeDays = 7.0;
// Times are kept to the millisecond, and one made from clock fields sits half a millisecond into it: a
// change that far short of seven days is seven days ahead.
constexpr double kMillisecondDays = 1.0 / 86400000;

// The line is passed in because __LINE__ written here would give this function's line for every
// text; callers hand over their own.
QString Tr(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

QString Whole(int value)
{
    return pmx::FormatNumberWhole(value, LOCALE_USER_DEFAULT);
}

// The date-time texts of the page zone.
struct SFormatters
{
    // The three date-time formatters are always asked for; the azimuth and altitude ones stay null
    // when the application has no value formats or no database for them.
    std::shared_ptr<pvcui::CDateTimeFormatter> date, time, dateTime;
    std::shared_ptr<pvcui::CBrgFormatterAbs> azimuth;
    std::shared_ptr<pvcui::CAngleFormatter> altitude;

    // Takes the zone once, so all times in one report agree. In the first two arguments a zero
    // leaves out the date or the time.
    explicit SFormatters(const pvc::CTimeZone& zone)
    {
        const auto db = GetApplicationDateTimes();
        date = db->Get(2, 0, zone, db->GetLocale(), pvc::CDateTime::AutomaticDst);
        time = db->Get(0, 2, zone, db->GetLocale(), pvc::CDateTime::AutomaticDst);
        dateTime = db->Get(2, 2, zone, db->GetLocale(), pvc::CDateTime::AutomaticDst);
        if (SValueFormats* formats = GetApplicationValueFormats())
        {
            const CAccess_ValueFormats access(*formats);
            if (const auto azimuths = access.GetCelestialAzimuthFormatterDB())
                azimuth = azimuths->Get(azimuths->reference, azimuths->kind);
            if (const auto altitudes = access.GetCelestialAltitudeFormatterDB())
                altitude = altitudes->Get(unsigned(altitudes->index));
        }
    }
    static QString Text(const pvcui::CDateTimeFormatter& f, const pvc::CDateTime& t)
    {
        QString out;
        return f.Format(out, t);
    }
    // Without a formatter the bearing is rounded to whole degrees: 123.6 reads 124°.
    QString Azimuth(const pvc::CBrg& value) const
    {
        if (!azimuth)
            return QString::number(std::lround(value.GetValue(pvc::CAngle::Degrees))) + u'°';
        QString out;
        return azimuth->Format(out, value, 3);
    }
    // Without a formatter one decimal is kept, so a small altitude near the horizon does not
    // become a bare 0.
    QString Altitude(const pvc::CAngle& value) const
    {
        if (!altitude)
            return QString::number(value.GetValue(pvc::CAngle::Degrees), 'f', 1) + u'°';
        QString out;
        return altitude->Format(out, value);
    }
};

// Ports and streams have position formats of their own, and the flag picks between them. When the
// formats, the database or its current formatter is missing, plain decimal degrees are given,
// latitude first, with four decimals.
QString FormatPosition(const pvc::CGeoPoint& position, bool port)
{
    if (SValueFormats* formats = GetApplicationValueFormats())
    {
        const CAccess_ValueFormats access(*formats);
        const auto db = port ? access.GetPortLatLonFormatterDB() : access.GetStreamLatLonFormatterDB();
        if (db)
            if (const auto formatter = db->GetCurrent())
                return pvcui::FormatLatLon(position, *formatter, true, true);
    }
    return QString::number(position.GetLatitude(0, pvc::CAngle::Degrees), 'f', 4) + u", "_s +
           QString::number(position.GetLongitude(pvc::CAngle::Degrees), 'f', 4);
}

QString FormatSpan(const pvc::CDateTimeSpan& span)
{
    std::shared_ptr<pvcui::CDateTimeSpanFormatterDB> db;
    if (SValueFormats* formats = GetApplicationValueFormats())
        db = CAccess_ValueFormats(*formats).GetDateTimeSpanFormatterDB();
    // A database with default settings stands in, so a span can be written without the
    // application's formats too.
    if (!db)
        db = std::make_shared<pvcui::CDateTimeSpanFormatterDB>();
    QString out;
    // Unsigned hours and minutes: callers give the direction in words.
    return db->Get(false, 0, db->GetLocale())->Format(out, span);
}
} // namespace

// Replaces the text box's own menu with the page's. A request from the keyboard has no useful
// mouse position, so the cursor's is used. Accepting the event keeps it from going on to the page,
// which would open the menu a second time.
void CFeaturePageAstro_CThisEdit::contextMenuEvent(QContextMenuEvent* event)
{
    if (auto* page = dynamic_cast<CFeaturePageAstro*>(parentWidget()))
        page->OnContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QCursor::pos()
                                                                           : event->globalPos());
    event->accept();
}

// m_days starts as null because its control is made in Build, which needs the other controls to
// exist already.
CFeaturePageAstro::CFeaturePageAstro(CPredictor* predictor)
    : CPredictorPage(predictor, u"Moon"_s, listenPredictionTime | listenTimeZone | listenPalette),
      m_moon(new AstroCtrls::CMoonWnd(this)), m_phases(new AstroCtrls::CMoonPhaseWnd(this)),
      m_text(new CFeaturePageAstro_CThisEdit(this)), m_days(nullptr)
{
    Build();
}

// Goes through the other constructor, so the controls are the same with and without a station. No
// feature will supply a position here, so it starts from zeros.
CFeaturePageAstro::CFeaturePageAstro() : CFeaturePageAstro(nullptr)
{
    m_position.SetLatLon(0, 0, 0, 0, false);
}

CFeaturePageAstro::~CFeaturePageAstro() = default;

void CFeaturePageAstro::Build()
{
    for (const mfcx::SLayoutItem& item : kAstroLayout)
        GetLayout().AddItem(item);
    // The rectangles are in dialog units and fit the 278 by 194 page size that is converted to
    // pixels at the end.
    PlaceControl(this, m_moon, kMoonId, {7, 7, 131, 94});
    PlaceControl(this, m_phases, kPhaseId, {140, 7, 131, 70});
    m_days = MakeStatic(this, kDaysId, QString(), {138, 78, 133, 16});
    PlaceControl(this, m_text, kTextId, {7, 102, 264, 85});
    m_text->setReadOnly(true);
    // Without wrapping, each event stays on one line, however narrow the page.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    OnCommand(kCommandCopy, [this](int) { OnCopy(); });
    OnCommand(kCommandPrint, [this](int) { OnPrint(); });
    // The sheet's Print (Ctrl+P) as well.
    OnCommand(mfcx::ID_FILE_PRINT, [this](int) { OnPrint(); });
    OnCommand(kCommandScrollListAndChart, [this](int) { OnScrollListAndChart(); });
    resize(mfcx::DialogUnitsToPixels(font(), QSize(278, 194)));
}

void CFeaturePageAstro::OnInitPage()
{
    CPredictorPage::OnInitPage();
    if (CPredictor* predictor = GetPredictor())
        if (CFeature_Point* feature = predictor->GetFeature())
            m_position = feature->GetPosition();
    // Both windows get the position before the first refresh; with no feature it is the one
    // already held in m_position.
    m_moon->SetPosition(m_position);
    m_phases->SetPosition(m_position);
}

// Mode 2 gives the station's zone with the chosen daylight-saving shift included, mode 0 the
// default zone, and any other mode the zone of an empty CTimeZone, which MakeText also uses as the
// system's. Without a predictor there is no station zone, so the mode is not even asked.
pvc::CTimeZone CFeaturePageAstro::GetPageZone() const
{
    CPredictor* predictor = GetPredictor();
    if (!predictor)
        return pvc::CTimeZone();
    switch (GetTimeZoneMode())
    {
    case 0:
        return pvc::CTimeZone::GetDefault();
    case 2:
        return predictor->GetEffectiveZoneTime();
    default:
        return pvc::CTimeZone();
    }
}

QString CFeaturePageAstro::FormatFullMoonLine(int days)
{
    if (days == 0)
        return Tr(u"Full Moon", __LINE__);
    if (days == 1)
        return Tr(u"One day to full moon", __LINE__);
    return Tr(u"%1 days until full moon", __LINE__).arg(Whole(days));
}

// The sign carries the direction: positive days lie before the spring tide, negative ones after
// it. -3 becomes "3 days after spring tide", the minus being dropped because the words say it.
QString CFeaturePageAstro::FormatSpringTideLine(int days)
{
    if (days == 0)
        return Tr(u"Spring tide", __LINE__);
    if (days == 1)
        return Tr(u"One day before spring tide", __LINE__);
    if (days == -1)
        return Tr(u"One day after spring tide", __LINE__);
    if (days > 0)
        return Tr(u"%1 days before spring tide", __LINE__).arg(Whole(days));
    return Tr(u"%1 days after spring tide", __LINE__).arg(Whole(-days));
}

// The quarter the moon is in follows from the principal phase that comes next: if that is the full
// moon, the first quarter is past and the moon is still growing. The last quarter is handled by
// the default.
QString CFeaturePageAstro::GetPhaseSentence(int nextPhaseType)
{
    switch (nextPhaseType)
    {
    case astro::CMoonPhase::NewMoon:
        return u"It is waning, in its last quarter"_s;
    case astro::CMoonPhase::FirstQuarter:
        return u"It is waxing, in its first quarter"_s;
    case astro::CMoonPhase::FullMoon:
        return u"It is waxing, gibbous, in its second quarter"_s;
    default:
        return u"It is waning, gibbous, in its third quarter"_s;
    }
}

// Looks for the next start or end of daylight saving after t and fills in the heading and the
// event line for it. On false the change is left untouched, so its texts may be used only after
// true.
bool CFeaturePageAstro::FindClockChange(const pvc::CDateTime& t, const pvc::CTimeZone& system,
                                        SClockChange& change)
{
    if (!system.UsesDaylightSaving() || t.IsUninitialised())
        return false;
    const pvc::CDateTime end = t.GetNextZoneTransition(pvc::CTimeZone::StandardPeriod, system);
    const pvc::CDateTime start = t.GetNextZoneTransition(pvc::CTimeZone::DaylightPeriod, system);
    // The earlier of the two, the start on a tie; a missing one leaves the other.
    bool ending = start > end;
    // These two tests override the comparison above, which means nothing when a date is missing.
    // If both are missing, ending is false, the uninitialised start is taken, and the check on
    // "when" below returns false.
    if (end.IsUninitialised())
        ending = false;
    else if (start.IsUninitialised())
        ending = true;
    const pvc::CDateTime when = ending ? end : start;
    const pvc::CDateTimeSpan ahead = pvc::CDateTime::Difference(when, t);
    if (when.IsUninitialised() || !ahead.IsValid() ||
        !(ahead.GetValue() < kClockChangeDays - kMillisecondDays) || ahead.GetValue() < 0)
        return false;

    // The period before and after the change: when daylight saving ends, the clocks are in the
    // daylight period now and go to the standard one.
    const int now = ending ? pvc::CTimeZone::DaylightPeriod : pvc::CTimeZone::StandardPeriod;
    const int next = ending ? pvc::CTimeZone::StandardPeriod : pvc::CTimeZone::DaylightPeriod;
    // Serves to recognise a system zone whose standard time is one hour ahead of UTC. For it the
    // new name is the system zone's name at the moment of change; other zones use their display
    // name for the new period.
    const pvc::CTimeZone oneHourEast = pvc::CTimeZone::FromUtcOffset(pvc::CDateTimeSpan::FromDays(1.0 / 24));
    const double biasSeconds =
        (system.GetBias(pvc::CTimeZone::StandardPeriod) - oneHourEast.GetBias(pvc::CTimeZone::StandardPeriod))
            .GetValue() *
        86400;
    // The difference was worked out in days, so it is rounded to whole seconds before the test for
    // zero; a tiny remainder would otherwise miss the match.
    const QString newName =
        std::lround(biasSeconds) == 0 ? GetSystemTimeZoneName(when) : system.GetDisplayName(next);

    QString at;
    const auto db = GetApplicationDateTimes();
    // The heading's time is in the date-time database's own zone, while the list further down
    // gives the same moment in the page zone.
    db->Get(1, 2, db->GetTimeZone(), db->GetLocale(), db->GetDstMode())->Format(at, when);
    change.time = when;
    change.heading = kAstroLineEnd + system.GetDisplayName(now) + kAstroLineEnd +
                     Tr(u"On %1 change to %2", __LINE__).arg(at, newName) + kAstroLineEnd + kAstroLineEnd;
    // With a standard bias of 0 and a daylight bias of -60 minutes this gives +60 minutes, the
    // amount the clocks go back when daylight saving ends. At its start the same step is taken
    // with the opposite sign.
    pvc::CDateTimeSpan step =
        system.GetBias(pvc::CTimeZone::StandardPeriod) - system.GetBias(pvc::CTimeZone::DaylightPeriod);
    if (!ending)
        step = pvc::CDateTimeSpan::FromDays(-step.GetValue());
    // The words say which way; the span is how far ("forwards by - 01:00" would read as backwards).
    change.eventText =
        u"Change to "_s + newName +
        (step.GetValue() > 0 ? u"  Move clocks backwards by "_s : u"  Move clock forwards by "_s) +
        FormatSpan(pvc::CDateTimeSpan::FromDays(std::fabs(step.GetValue())));
    return true;
}

// Writes the whole report: the places of sun and moon, the phase, a clock change if one is near,
// and the events of the coming days in time order. If lastEvent is given, it receives the time of
// the last listed event, or an uninitialised time when there is none.
QString CFeaturePageAstro::MakeText(const pvc::CDateTime& t, const pvc::CTimeZone& zone,
                                    pvc::CDateTime* lastEvent) const
{
    const SFormatters f(zone);
    QString text = u"At "_s + SFormatters::Text(*f.dateTime, t) + u"..."_s + kAstroLineEnd;

    astro::SHorizontal sun;
    astro::CSunPosition(t).Compute(sun, m_position);
    text += u"The sun is at azimuth "_s + f.Azimuth(sun.azimuth) + u", altitude "_s +
            f.Altitude(sun.altitude) + u"."_s + kAstroLineEnd;

    const astro::CMoonPosition moon(t);
    astro::SHorizontal moonPlace;
    moon.GetHorizontal(moonPlace, m_position);
    text += u"The moon is at azimuth "_s + f.Azimuth(moonPlace.azimuth) + u", altitude "_s +
            f.Altitude(moonPlace.altitude) + u". "_s;

    // Principal phases follow each other at about seven and a half days, so nine days ahead are
    // enough to hold the next one. The first in the set decides the sentence.
    const astro::CMoonPhaseSet phases = astro::CalculateEvents(t, pvc::CDateTimeSpan::FromDays(9.0));
    text += GetPhaseSentence(phases.empty() ? astro::CMoonPhase::NewMoon : phases.begin()->type);
    astro::SIllumination illumination;
    // The fraction is cut, not rounded, when it becomes a percentage: 0.999 reads 99%, so 100%
    // appears only at a full 1.
    moon.Compute(illumination);
    text += u" and "_s + QString::asprintf("%li", static_cast<long>(illumination.fraction * 100)) +
            u"% of the face is illuminated"_s + kAstroLineEnd + kAstroLineEnd;

    SClockChange change;
    // The search runs over the system's zone whatever zone the page shows, since the notice is
    // about the computer's own clocks.
    const bool changing = FindClockChange(t, pvc::CTimeZone(), change);
    if (changing)
        text += change.heading;

    text += QString::asprintf("Astronomical events in the next %i days...", kEventDays) + kAstroLineEnd;
    astro::CEventCalculator events(t, m_position, pvc::CDateTimeSpan::FromDays(kEventDays));
    for (int kind : {astro::CEventCalculator::Sun, astro::CEventCalculator::CivilTwilight,
                     astro::CEventCalculator::NauticalTwilight, astro::CEventCalculator::Moon})
        events.Calculate(kind);
    // Puts the clock change among the events, so it is listed at its proper time. The bearing 0
    // and the missing altitude only fill the arguments; a marker's line prints neither.
    if (changing)
        events.AddMarker(change.time, pvc::CBrg(0, pvc::CAngle::Degrees),
                         pvc::CAngle(std::numeric_limits<double>::quiet_NaN(), pvc::CAngle::Degrees));
    const int mode = pvc::CDateTime::AutomaticDst;
    // Starts with the day of t itself, so events on that day get no date heading, as the first
    // line of the report has given the date.
    int lastDay = t.GetDay(zone, mode);
    if (lastEvent)
        *lastEvent =
            events.GetEvents().empty() ? pvc::CDateTime() : std::prev(events.GetEvents().end())->time;
    for (const astro::CEvent& event : events.GetEvents())
    {
        // A date heading is written when the day in the page zone differs from that of the event
        // before. This relies on the events coming in time order; days without events get no
        // heading.
        if (const int day = event.time.GetDay(zone, mode); day != lastDay)
        {
            text += kAstroLineEnd + SFormatters::Text(*f.date, event.time) + kAstroLineEnd;
            lastDay = day;
        }
        text += SFormatters::Text(*f.time, event.time) + u"  "_s;
        if (event.type != astro::CEvent::Marker)
            text += QString::fromUtf16(event.GetName());
        // At a transit the body stands highest, so its altitude is of interest; for the rest, such
        // as rising and setting, the bearing is.
        switch (event.type)
        {
        case astro::CEvent::SolarTransit:
        case astro::CEvent::LunarTransit:
            text += u" altitude "_s + f.Altitude(event.altitude);
            break;
        case astro::CEvent::Marker:
            text += change.eventText;
            break;
        default:
            text += u" azimuth "_s + f.Azimuth(event.azimuth);
            break;
        }
        text += kAstroLineEnd;
    }
    return text;
}

// The position is read first, because the windows, the event search and the report all use it.
// With a predictor the small label tells the days to full moon and springs; without one it shows
// zone names, and the sheet's title gives the position.
void CFeaturePageAstro::RefreshFromModel()
{
    CPredictor* predictor = GetPredictor();
    if (predictor)
        if (CFeature_Point* feature = predictor->GetFeature())
            m_position = feature->GetPosition();
    const pvc::CDateTime t = GetPredictionTime();
    m_phases->SetTime(t);
    m_phases->SetPosition(m_position);
    m_moon->SetTime(t);
    m_moon->SetPosition(m_position);
    const pvc::CTimeZone zone = GetPageZone();
    m_phases->SetTimeZone(zone);

    const astro::CEventWindow window(t);
    QString days =
        FormatFullMoonLine(t.GetDaysBetween(window.GetNextEvent(astro::CMoonPhase::FullMoon), zone)) +
        u"\n"_s;
    if (predictor)
    {
        int springs = 0;
        if (auto* port = dynamic_cast<CPredictorPort*>(predictor))
            springs = port->GetDaysToNearestSprings(t, zone);
        else if (auto* stream = dynamic_cast<CPredictorStream*>(predictor))
            springs = stream->GetDaysToNearestSprings(t, zone);
        days += FormatSpringTideLine(springs);
        m_days->setText(days);
    }
    pvc::CDateTime lastEvent;
    const QString text = MakeText(t, zone, &lastEvent);
    m_text->setPlainText(text);

    if (!predictor)
    {
        if (mfcx::CXPropSheet* sheet = GetSheet())
            sheet->setWindowTitle(FormatPosition(m_position, true));
        // The zone's name now and, when it differs, at the last event listed.
        QString names = t.GetZoneDisplayName(zone, pvc::CDateTime::AutomaticDst);
        // If a clock change falls within the listed events, the zone can have another name at the
        // last of them. Both names are then shown, one below the other, as the list contains times
        // of both periods.
        if (!lastEvent.IsUninitialised())
            if (const QString later = lastEvent.GetZoneDisplayName(zone, pvc::CDateTime::AutomaticDst);
                later != names)
                names += u"\n"_s + later;
        m_days->setText(names);
    }
}

// The caller owns the menu. Each action carries its command id as data, which TrackPopupMenu later
// sends on.
std::unique_ptr<QMenu> CFeaturePageAstro::CreateContextMenu() const
{
    auto menu = std::make_unique<QMenu>();
    menu->addAction(u"Copy"_s)->setData(kCommandCopy);
    QAction* print = menu->addAction(u"Print"_s);
    print->setData(kCommandPrint);
    // With no default printer the entry stays visible but cannot be chosen.
    print->setEnabled(!GetDefaultPrinterName().isEmpty());
    menu->addSeparator()->setData(0);
    QAction* scroll = menu->addAction(GetPredictor() ? u"Scroll List and Chart"_s : u"Scroll Chart"_s);
    scroll->setData(kCommandScrollListAndChart);
    menu->setDefaultAction(scroll);
    return menu;
}

void CFeaturePageAstro::OnContextMenu(const QPoint& screenPoint)
{
    const std::unique_ptr<QMenu> menu = CreateContextMenu();
    // The point (-1, -1) stands for a request from the keyboard and is replaced by the cursor's
    // position.
    TrackPopupMenu(*menu, screenPoint == QPoint(-1, -1) ? QCursor::pos() : screenPoint);
}

void CFeaturePageAstro::TrackPopupMenu(QMenu& menu, const QPoint& screenPoint)
{
    // exec waits for the choice and returns null when the menu is dismissed, in which case no
    // command is sent. A chosen id goes through OnCmdMsg to the handlers registered in Build.
    if (QAction* chosen = menu.exec(screenPoint))
        OnCmdMsg(chosen->data().toInt(), mfcx::ECmdCode::command, nullptr);
}

void CFeaturePageAstro::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : event->globalPos());
    event->accept();
}

// A selection is copied alone; without one the whole text goes to the clipboard. If the clipboard
// cannot be opened, nothing is copied and no message appears.
void CFeaturePageAstro::OnCopy()
{
    if (m_text->textCursor().hasSelection())
    {
        m_text->copy();
        return;
    }
    winx::CClipboard clipboard;
    if (clipboard.IsOpen())
        clipboard.SetText(m_text->toPlainText());
}

void CFeaturePageAstro::OnPrint()
{
    // The job is given this page, whose printing methods below provide the font and the text page
    // by page.
    CSimplePrintTides job(this, u"Zelvane Position Information "_s, false);
    job.SetHeader(u"Position Information : "_s + FormatPosition(m_position, false) + u"\n"_s);
    job.Print();
}

void CFeaturePageAstro::OnScrollListAndChart()
{
    // With a station the chart is scrolled to it and the station selected; without one there is
    // nothing to select, so the chart is only centred on the position.
    if (CPredictor* predictor = GetPredictor())
    {
        CFeature_Point* feature = predictor->GetFeature();
        CDoc::SelectAndScrollChart(feature);
        CDoc::SelectFeature(feature);
        return;
    }
    CDoc::CentreOnPoint(m_position);
}

// Has to run before each print job. After a job of several pages m_linesPrinted still points at
// the start of the last one, and a new job would begin there.
void CFeaturePageAstro::BeginPrinting(const SPrintInfo&)
{
    m_linesPrinted = 0;
    m_morePages = true;
}

// The returned pointer leads to one static record that the next call overwrites, so a caller that
// wants to change or keep it must copy it, as DrawPage does.
const LOGFONTW* CFeaturePageAstro::GetFont(QPainter& dc)
{
    static LOGFONTW font;
    std::memset(&font, 0, sizeof font);
    const int dpi = dc.device() ? dc.device()->logicalDpiY() : 96;
    // Ten points at the device's resolution: 13 units at 96 dpi, 83 at 600 dpi. The minus sign
    // asks for the height of the characters rather than that of the line cell.
    font.lfHeight = -static_cast<LONG>(std::lround(10.0 * dpi / 72));
    font.lfCharSet = 1;
    font.lfClipPrecision = 0x12;
    font.lfQuality = 0;
    font.lfPitchAndFamily = 0x22;
    return &font;
}

bool CFeaturePageAstro::DrawPage(QPainter& dc, const QRect& rect, bool paginate)
{
    LOGFONTW logFont = *GetFont(dc);
    logFont.lfEscapement = 0;
    logFont.lfOrientation = 0;
    dc.save();
    dc.setFont(mfcx::MakeQFont(logFont));
    QString text = m_text->toPlainText();
    if (!paginate)
    {
        dc.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
        dc.restore();
        return true;
    }
    // Line ends are brought to one form first, so that no carriage return is left at the end of a
    // split line.
    text.replace(u"\r\n"_s, u"\n"_s);
    const QStringList lines = text.split(u'\n');
    // Measured for the device being drawn on, since a printer's resolution differs from the
    // screen's.
    const QFontMetrics metrics(dc.font(), dc.device());
    // Taken as the last page until a line turns out not to fit.
    m_morePages = false;
    QRect r = rect;
    int drawn = 0;
    for (int i = 0; m_linesPrinted + i < lines.size(); ++i)
    {
        const QString& line = lines[m_linesPrinted + i];
        // A blank line does not open a page.
        if (line.isEmpty() && i == 0)
            continue;
        // An empty string has no height of its own, so a blank line is measured as if it held an
        // X.
        const int bottom = r.top() + metrics.boundingRect(line.isEmpty() ? u"X"_s : line).height();
        if (bottom >= rect.bottom())
        {
            // Line i itself was not drawn and becomes the first of the next page; a blank line
            // skipped at the top is included in the count.
            m_linesPrinted += i;
            m_morePages = true;
            break;
        }
        if (!line.isEmpty())
        {
            dc.drawText(QRect(r.left(), r.top(), r.width(), bottom - r.top()), Qt::AlignLeft | Qt::AlignTop,
                        line);
            ++drawn;
        }
        r.setTop(bottom);
    }
    dc.restore();
    // False only when nothing was drawn although lines remain, as in a rectangle lower than one
    // line. The caller can then tell a page that makes no headway from a finished one.
    return drawn > 0 || !m_morePages;
}
} // namespace hv
