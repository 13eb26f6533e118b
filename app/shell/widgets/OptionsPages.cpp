/*
 * Builds the pages of an options sheet and joins each one to the settings it edits. A constructor
 * creates and places the controls, and OnInitPage finishes the ones that depend on the system and
 * registers the page for change notices. RefreshFromModel then brings the settings in and
 * StoreToModel sends the choice out; where a page has a DoDataExchange, it moves values between
 * its members and its controls, so it must run in the saving direction before the store. Notices
 * from the setting owners end in RequestRefresh, which keeps an open page in step with changes
 * made elsewhere. The free functions work out the daylight-saving lines and find the desktop
 * programs behind the applet buttons.
 */
#include "shell/widgets/OptionsPages.h"

#include "core/ApplicationValueFormats.h"
#include "core/DarkModeState.h"
#include "doc/Store.h"
#include "doc/widgets/PortPageParts.h"
#include "env/Boundary.h"
#include "env/Exception.h"
#include "file/DirectoryMap.h"
#include "mfcx/widgets/FolderNameCtrl.h"
#include "mfcx/widgets/IconWnd.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XButton.h"
#include "pmx/ProfilePrivate.h"
#include "pmx/StringResource.h"
#include "pvcui/DateTimeFormatter.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "shell/Regions.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>

#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr UINT IDS_CHANGE_TO = 135;

// The lambda runs once when this file's statics are initialised; the bool gives that call a place
// at namespace scope.
const bool g_stringsRegistered = []
{
    // %1 takes the formatted time and %2 the zone name. MakeZoneInfoLines carries the same text as
    // its fallback, so the two must be changed together.
    pmx::RegisterStringResources({{IDS_CHANGE_TO, u"On %1 change to %2"}});
    return true;
}();

const QSize kIconSize(32, 32);

// Qt makes the radio buttons of one parent a group: a page with two groups gives each its own parent.
QRadioButton* MakeRadio(QWidget* parent, int id, const QString& text, const QRect& du)
{
    // The parent widget owns the button through Qt, so callers keep the returned pointer without
    // deleting it.
    auto* radio = new QRadioButton(text, parent);
    PlaceControl(parent, radio, id, du);
    return radio;
}

// Every page's icon gets the same id, 1211, which is also the id of the icon's row in each page's
// layout table.
mfcx::CIconWnd* MakeIcon(QWidget* page, int iconId, const QRect& du)
{
    auto* icon = new mfcx::CIconWnd(page);
    PlaceControl(page, icon, 1211, du);
    icon->SetIconResource(iconId, kIconSize);
    return icon;
}

// The button comes without an icon; the pages set it in OnInitPage with SetIconResource.
mfcx::CXButton* MakeButton(QWidget* page, int id, const QString& text, const QRect& du)
{
    auto* button = new mfcx::CXButton(page);
    button->setText(text);
    PlaceControl(page, button, id, du);
    return button;
}

// Checks one of the radio buttons by index (none for an index outside them).
void CheckRadio(std::initializer_list<QRadioButton*> radios, int index)
{
    int i = 0;
    for (QRadioButton* radio : radios)
    {
        // Qt ignores setChecked(false) on the checked button of an exclusive group, so exclusivity
        // is off while each button is set. With index 2 of three buttons the states become off,
        // off, on; with -1 all end up off. setChecked emits no clicked signal, so a refresh
        // doesn't mark the page as changed.
        radio->setAutoExclusive(false);
        radio->setChecked(i++ == index);
        radio->setAutoExclusive(true);
    }
}

// The inverse of CheckRadio: gives the position of the first checked button in the list, or -1
// when none is checked. Both must get the buttons in the same order for an index to mean the same
// thing.
int CheckedRadio(std::initializer_list<QRadioButton*> radios)
{
    int i = 0;
    for (const QRadioButton* radio : radios)
    {
        if (radio->isChecked())
            return i;
        ++i;
    }
    return -1;
}

// Returned by reference so that SetPaletteDarkModeProbe can replace the stored function; it starts
// empty, which selects the built-in answer in GetPaletteDarkMode.
PaletteDarkModeProbe& DarkModeProbe()
{
    static PaletteDarkModeProbe probe;
    return probe;
}

SPaletteDarkMode GetPaletteDarkMode()
{
    if (DarkModeProbe())
        return DarkModeProbe()();
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, and the lower half counts as dark: a window colour of (45, 45,
    // 48) has a lightness of about 46.
    return {GetDarkModeState().enabled, window.lightness() < 128};
}

// The page's palette index by the palette type: Twilight 3, Night 4, anything else Daylight.
constexpr int kPaletteTypes[3] = {0, 3, 4};
} // namespace

// Each change is searched for on its own from now, so the pair isn't in time order. For Berlin on
// 15 January 2024 the first is 27 October and the second 31 March; MakeZoneInfoLines does the
// ordering.
std::pair<pvc::CDateTime, pvc::CDateTime> GetNextDaylightChanges(const pvc::CTimeZone& zone,
                                                                 const pvc::CDateTime& now)
{
    return {now.GetNextZoneTransition(pvc::CTimeZone::StandardPeriod, zone),
            now.GetNextZoneTransition(pvc::CTimeZone::DaylightPeriod, zone)};
}

bool IsMetZone(const pvc::CTimeZone& zone)
{
    // Spans are counted in days, so 1.0 / 24 is one hour. The reference zone is built on the first
    // call and kept.
    static const pvc::CTimeZone met = pvc::CTimeZone::FromUtcOffset(pvc::CDateTimeSpan(1.0 / 24));
    // Comparing two biases, rather than one with a fixed number, makes the result independent of
    // the sign in which a bias is given.
    const double difference = zone.GetBias(pvc::CTimeZone::StandardPeriod).GetValue() -
                              met.GetBias(pvc::CTimeZone::StandardPeriod).GetValue();
    // The difference in days becomes seconds, and truncation drops rounding noise below one
    // second. A zone an hour away gives 3600 or -3600 and fails the test.
    return std::trunc(difference * 86400.0) == 0;
}

SZoneInfoLines MakeZoneInfoLines(const pvc::CTimeZone& zone, const pvc::CDateTime& now,
                                 const std::function<QString(const pvc::CDateTime&)>& formatTime)
{
    // Leaves before any search for changes, since such a zone has none to come. The empty second
    // line clears the second label on the page.
    if (!zone.UsesDaylightSaving())
        return {zone.GetDisplayName(pvc::CTimeZone::StandardPeriod), QString()};
    const bool met = IsMetZone(zone);
    const QString standardName = met ? u"MET"_s : zone.GetDisplayName(pvc::CTimeZone::StandardPeriod);
    const QString daylightName = met ? u"MET+1"_s : zone.GetDisplayName(pvc::CTimeZone::DaylightPeriod);
    // The binding follows the pair's order: the end of daylight time first, then its start.
    const auto [end, start] = GetNextDaylightChanges(zone, now);
    const auto changeTo = [](const QString& time, const QString& name)
    {
        QString pattern;
        // The registered string may be absent, in which case the English pattern stands in and the
        // line is still complete.
        if (!pmx::LoadStringResource(IDS_CHANGE_TO, pattern))
            pattern = u"On %1 change to %2"_s;
        // The two-argument form of arg replaces both markers in one pass, so a percent sign and
        // digit inside the time or the zone name isn't taken for a marker.
        return pattern.arg(time, name);
    };
    SZoneInfoLines lines;
    // The return to MET has its own wording, "change back to", which the shared pattern can't
    // give, so that line is joined by hand.
    lines.first = met ? u"On "_s + formatTime(end) + u" change back to "_s + u"MET"_s
                      : changeTo(formatTime(end), standardName);
    lines.second = changeTo(formatTime(start), daylightName);
    // The lines were filled as end, then start. In May Berlin's October end precedes the next
    // March start and they stay; in January the March start comes first and they change places.
    if (end > start)
        std::swap(lines.first, lines.second);
    return lines;
}

QStringList GetAppletCommand(const QString& settingName)
{
    // splitCommand honours double quotes, so a program path with spaces stays one word when
    // quoted. A missing or empty setting gives no words and goes on to the table.
    QStringList words = QProcess::splitCommand(
        pmx::CProfilePrivate(u"Options"_s).GetString(settingName, QString(), false));
    if (!words.isEmpty())
    {
        // Replaces the program name with its full path and leaves the arguments alone.
        // findExecutable returns an empty string for a program it can't find, and the kept command
        // is then passed over in favour of the table.
        words.front() = QStandardPaths::findExecutable(words.front());
        if (!words.front().isEmpty())
            return words;
    }
    // The settings programs of the common desktops, the first found on the PATH.
    static const struct
    {
        const char16_t* setting;
        const char16_t* program;
        // Null for a program that is started without arguments.
        const char16_t* argument;
    } kDesktopPrograms[] = {
        {u"Date Time Applet", u"gnome-control-center", u"datetime"},
        {u"Date Time Applet", u"cinnamon-settings", u"datetime"},
        {u"Date Time Applet", u"kcmshell6", u"kcm_clock"},
        {u"Date Time Applet", u"kcmshell5", u"clock"},
        {u"Regional Settings Applet", u"gnome-control-center", u"region"},
        {u"Regional Settings Applet", u"kcmshell6", u"kcm_regionandlang"},
        {u"Regional Settings Applet", u"kcmshell5", u"formats"},
        {u"Display Applet", u"gnome-control-center", u"background"},
        {u"Display Applet", u"cinnamon-settings", u"themes"},
        {u"Display Applet", u"xfce4-appearance-settings", nullptr},
        {u"Display Applet", u"mate-appearance-properties", nullptr},
        {u"Display Applet", u"kcmshell6", u"kcm_colors"},
        {u"Display Applet", u"kcmshell5", u"colors"},
    };
    // Row order is the order of preference within one setting name. With both
    // xfce4-appearance-settings and kcmshell5 on the PATH, "Display Applet" opens the former
    // because its row comes first. The PATH is searched afresh on each call, as nothing is cached.
    for (const auto& row : kDesktopPrograms)
        if (settingName == QStringView(row.setting))
            if (const QString program = QStandardPaths::findExecutable(QString::fromUtf16(row.program));
                !program.isEmpty())
                return row.argument ? QStringList{program, QString::fromUtf16(row.argument)}
                                    : QStringList{program};
    // Reached when no listed program is installed, and also for a setting name that has no rows.
    return {};
}

// Looks the command up again at the click, so it may differ from the one that enabled the button
// in OnInitPage, or have gone.
void StartApplet(const QString& settingName)
{
    QStringList words = GetAppletCommand(settingName);
    // takeFirst needs a list that isn't empty, so this test has to come before it.
    if (words.isEmpty())
        return;
    // Takes the program off the front, which leaves just the arguments in words.
    const QString program = words.takeFirst();
    // A detached process isn't a child object of the application and goes on running after it
    // closes.
    QProcess::startDetached(program, words);
}

// ---------------------------------------------------------------------------------------------------
// Time zone

namespace
{
// The first number of each row is the id under which the constructor creates a control; a changed
// id has to be changed in both places. The same holds for the layout tables of the other pages.
constexpr mfcx::SLayoutItem kTimeZoneLayout[] = {{1125, 0, 0}, {1126, 0, 0}, {1023, 0, 0}, {1021, 0, 0},
                                                 {1022, 0, 0}, {1211, 0, 0}, {1209, 0, 0}, {1397, 0, 0},
                                                 {1254, 0, 0}, {1255, 0, 0}};
}

COptionsPage_TimeZone::COptionsPage_TimeZone() : mfcx::CXPropPage(kTimeZoneLayout, u"Time Zone"_s)
{
    auto* zoneGroup = new QGroupBox(u" Time Zone to use for predictions "_s, this);
    PlaceControl(this, zoneGroup, 1125, {7, 7, 232, 50});
    // All three radio buttons have the page as parent and so form one exclusive group, including
    // the first, which OnInitPage hides.
    m_stationTime = MakeRadio(this, 1023, u"Stations' standard local time"_s, {14, 19, 200, 10});
    m_utc = MakeRadio(this, 1021, u"UT (GMT)"_s, {14, 31, 200, 10});
    m_system = MakeRadio(this, 1022, u"System (Computer) Time"_s, {14, 43, 200, 10});
    auto* infoGroup = new QGroupBox(u" System (Computer) Time Zone information "_s, this);
    PlaceControl(this, infoGroup, 1126, {7, 61, 286, 34});
    m_firstLine = MakeStatic(this, 1209, u"Time Zone"_s, {14, 72, 272, 9});
    m_secondLine = MakeStatic(this, 1017, u"Time zone info"_s, {14, 83, 272, 9});
    MakeStatic(this, 1397,
               u"You can alter the Local System (Computer) Time Zone and date / time format settings using "
               u"these control panel applets."_s,
               {7, 99, 140, 32});
    m_dateTimeApplet = MakeButton(this, 1254, u"Date / time applet"_s, {150, 99, 70, 32});
    m_regionalApplet = MakeButton(this, 1255, u"Regional settings applet"_s, {223, 99, 70, 32});
    m_icon = MakeIcon(this, 185, {257, 14, 21, 20});
    // clicked comes from a click and not from setChecked, so the page is marked as changed by the
    // user and not by its own refresh.
    for (QRadioButton* radio : {m_stationTime, m_utc, m_system})
        QObject::connect(radio, &QRadioButton::clicked, this, [this] { OnChangeCommand(); });
    // The applet buttons start a program and leave the page unmodified, as they alter no setting
    // held here.
    QObject::connect(m_dateTimeApplet, &QPushButton::clicked, this,
                     [] { StartApplet(u"Date Time Applet"_s); });
    QObject::connect(m_regionalApplet, &QPushButton::clicked, this,
                     [] { StartApplet(u"Regional Settings Applet"_s); });
    ArrangeForTemplate(*this, {300, 138});
}

COptionsPage_TimeZone::~COptionsPage_TimeZone()
{
    // The monitor was given a plain pointer to this page, which has to be withdrawn before the
    // object goes.
    GetMonitor().RemoveListener(this);
}

void COptionsPage_TimeZone::OnInitPage()
{
    m_dateTimeApplet->SetIconResource(178, kIconSize);
    m_regionalApplet->SetIconResource(314, kIconSize);
    // Availability is decided once, when the page is made ready; a program installed later doesn't
    // enable the button of an open page.
    m_dateTimeApplet->setEnabled(!GetAppletCommand(u"Date Time Applet"_s).isEmpty());
    m_regionalApplet->setEnabled(!GetAppletCommand(u"Regional Settings Applet"_s).isEmpty());
    // The two buttons take the place of the hidden station-time one, each moving up by half a row.
    const QRect station = m_stationTime->geometry();
    // Both rectangles are copied before anything moves, because the system button's new place is
    // worked out from where the UTC button stood.
    const QRect utc = m_utc->geometry();
    m_stationTime->hide();
    // Moves the top edge to the middle of the row above. In template units the rows start at 19,
    // 31 and 43 and are 10 high, so the two visible buttons land near 24 and 36.
    m_utc->move(utc.left(), station.center().y());
    m_system->move(m_system->x(), utc.center().y());
    // Replaces the caption given in the constructor with the name the application uses for this
    // zone.
    m_utc->setText(GetUtcTimeZoneName());
    GetMonitor().AddListener(this);
}

void COptionsPage_TimeZone::RefreshFromModel()
{
    // Mode 0 picks the UTC button and any other mode the computer's zone. Index 0, the hidden
    // station-time button, is not selected from here.
    CheckRadio({m_stationTime, m_utc, m_system}, GetTimeZoneMode() != 0 ? 2 : 1);
    RefreshZoneInfo();
}

bool COptionsPage_TimeZone::StoreToModel()
{
    // With neither of the two visible choices checked, the stored mode is left as it is.
    if (m_system->isChecked())
        SetTimeZoneMode(1, nullptr);
    else if (m_utc->isChecked())
        SetTimeZoneMode(0, nullptr);
    // Comes after the mode is set, because the times are written in the prediction zone, which
    // that call may just have changed.
    RefreshZoneInfo();
    return true;
}

void COptionsPage_TimeZone::OnChanged(void*)
{
    RequestRefresh();
}

// Two zones meet here: the computer's zone decides which changes are described and how they are
// named, while the application's formatter decides in which zone their times are written. Berlin's
// change of 30 March 2025 thus reads 01:00 with UTC chosen and 03:00 with the computer's zone.
void COptionsPage_TimeZone::RefreshZoneInfo()
{
    const pvc::CDateTime now = m_now.IsUninitialised() ? pvc::CDateTime::Now() : m_now;
    // A default-constructed zone is the computer's own.
    const pvc::CTimeZone zone;
    const auto db = GetApplicationDateTimes();
    const auto formatter = db->Get(1, 2, db->GetTimeZone(), db->GetLocale(), db->GetDstMode());
    // The lambda borrows the formatter by reference, which is enough because the formatting is
    // finished when the call returns.
    const SZoneInfoLines lines = MakeZoneInfoLines(
        zone, now, [&](const pvc::CDateTime& time) { return pvcui::FormatDateTime(time, *formatter); });
    m_firstLine->setText(lines.first);
    m_secondLine->setText(lines.second);
}

// ---------------------------------------------------------------------------------------------------
// Units

namespace
{
constexpr mfcx::SLayoutItem kUnitsLayout[] = {{1116, 0, 0}, {1216, 0, 0}, {1217, 0, 0}, {1218, 0, 0},
                                              {1219, 0, 0}, {1211, 0, 0}, {1113, 1, 2}};
}

// The page keeps a reference to the formats and uses it again in its destructor, so they must
// outlive the page.
COptionsPage_Units::COptionsPage_Units(SValueFormats& formats)
    : mfcx::CXPropPage(kUnitsLayout, u"Units"_s), m_formats(formats)
{
    MakeStatic(this, 1116, u"Choose to display heights in metric or imperial units"_s, {7, 7, 240, 9});
    // Each pair in a box of its own, so that the two pairs are separate groups.
    auto* heights = new QWidget(this);
    auto* streams = new QWidget(this);
    PlaceControl(this, heights, 0, {14, 18, 200, 22});
    PlaceControl(this, streams, 0, {14, 56, 200, 22});
    // Positions count from the pair's own box, not from the page: Feet at 12 inside a box at 18
    // stands at 30 on the page.
    m_metres = MakeRadio(heights, 1216, u"Metres"_s, {0, 0, 100, 10});
    m_feet = MakeRadio(heights, 1217, u"Feet"_s, {0, 12, 100, 10});
    MakeStatic(this, -1, u"Choose to display tidal stream rates in knots or metres per second"_s,
               {7, 45, 240, 9});
    m_knots = MakeRadio(streams, 1218, u"Knots"_s, {0, 0, 100, 10});
    m_metresPerSecond = MakeRadio(streams, 1219, u"m/s"_s, {0, 12, 100, 10});
    MakeStatic(this, 1113, u"Height units"_s, {7, 120, 100, 9});
    m_icon = MakeIcon(this, 189, {257, 14, 21, 20});
    for (QRadioButton* radio : {m_metres, m_feet, m_knots, m_metresPerSecond})
        QObject::connect(radio, &QRadioButton::clicked, this, [this] { OnChangeCommand(); });
    ArrangeForTemplate(*this, {300, 138});
}

COptionsPage_Units::~COptionsPage_Units()
{
    // The flag keeps a page that was never made ready from withdrawing a subscription it didn't
    // take out.
    if (m_subscribed)
        CAccess_ValueFormats(m_formats).GetPublisher().Unsubscribe(this);
}

void COptionsPage_Units::OnInitPage()
{
    // The accessor is a temporary, yet the subscription outlasts it: the destructor reaches the
    // same publisher through a new accessor on the same formats.
    CAccess_ValueFormats(m_formats).GetPublisher().Subscribe(this);
    m_subscribed = true;
    if (QWidget* label = mfcx::GetDlgItem(this, 1113))
        label->hide();
}

void COptionsPage_Units::RefreshFromModel()
{
    const CAccess_ValueFormats access(m_formats);
    // Folds anything but 1 to 0, so the index names a real button: 0 metres or knots, 1 feet or
    // metres per second.
    m_heightIndex = access.GetHeightUnits() == 1 ? 1 : 0;
    m_streamIndex = access.GetStreamVelocityUnits() == 1 ? 1 : 0;
}

void COptionsPage_Units::DoDataExchange(mfcx::CDataExchange& dx)
{
    // When saving, values go from the buttons to the members; otherwise the other way. The button
    // order in each list must match the unit numbers in RefreshFromModel and StoreToModel.
    if (dx.m_bSaveAndValidate)
    {
        m_heightIndex = CheckedRadio({m_metres, m_feet});
        m_streamIndex = CheckedRadio({m_knots, m_metresPerSecond});
        return;
    }
    CheckRadio({m_metres, m_feet}, m_heightIndex);
    CheckRadio({m_knots, m_metresPerSecond}, m_streamIndex);
}

bool COptionsPage_Units::StoreToModel()
{
    CAccess_ValueFormats access(m_formats);
    // Works from the members, not the buttons. An index of -1, no button checked, is stored as 0.
    // Both units are set on each apply, and the setters are relied on to publish nothing when the
    // value is the same.
    access.SetHeightUnits(m_heightIndex == 1 ? 1 : 0);
    access.SetStreamVelocityUnits(m_streamIndex == 1 ? 1 : 0);
    return true;
}

// Also runs for the page's own store, when that changed a unit.
void COptionsPage_Units::OnPublished(CAccess_ValueFormats_Publisher&)
{
    RequestRefresh();
}

// ---------------------------------------------------------------------------------------------------
// Vessel

namespace
{
constexpr mfcx::SLayoutItem kVesselLayout[] = {{1211, 2, 0}, {1122, 1, 0}, {1123, 1, 0}, {1215, 1, 0},
                                               {1117, 0, 0}, {1118, 0, 0}, {1119, 0, 0}, {1074, 0, 0},
                                               {1075, 0, 0}, {1076, 0, 0}};
// One order runs through the page: mast height, draught, under keel allowance. Position i means
// the same quantity here, in m_entries and in m_values.
constexpr int kVesselIds[3] = {1074, 1075, 1076};
} // namespace

COptionsPage_Clearance::COptionsPage_Clearance(SValueFormats& formats)
    : mfcx::CXPropPage(kVesselLayout, u"Vessel"_s), m_formats(formats)
{
    MakeStatic(
        this, -1,
        u"Here you can set up information about your vessel.\nThese values, along with Local information "
        u"for a port, will be used in port Clearance calculations."_s,
        {7, 7, 240, 24});
    const char16_t* labels[3] = {u"Mast Height", u"Draught", u"Under Keel Allowance"};
    const char16_t* notes[3] = {
        u"Distance from the waterline to the highest point on the mast",
        u"Distance from the waterline to the lowest point on the keel",
        (u"Clearance between the lowest point on the keel and the shallowest part of the  "
         u"seabed")};
    const int labelIds[3] = {1117, 1118, 1119};
    const int noteIds[3] = {1122, 1123, 1215};
    for (int i = 0; i < 3; ++i)
    {
        // The rows start at 36, 68 and 100. The last note ends at 100 + 15 + 17 = 132, inside the
        // template height of 138.
        const int top = 36 + i * 32;
        MakeStatic(this, labelIds[i], QString::fromUtf16(labels[i]), {7, top + 2, 80, 9});
        m_entries[i] = new pvcui::CDistanceCtrl(this);
        PlaceControl(this, m_entries[i], kVesselIds[i], {90, top, 80, 13});
        // Two lines' room, down to the next row: the notes wrap in fonts wider than the template's.
        MakeStatic(this, noteIds[i], QString::fromUtf16(notes[i]), {90, top + 15, 204, 17});
    }
    m_icon = MakeIcon(this, 180, {273, 7, 21, 20});
    ArrangeForTemplate(*this, {301, 138});
}

COptionsPage_Clearance::~COptionsPage_Clearance()
{
    // One flag covers both subscriptions because OnInitPage takes them out together.
    if (m_subscribed)
    {
        pmx::GetDisplayPaletteSubject().Unsubscribe(this);
        CAccess_ValueFormats(m_formats).GetPublisher().Unsubscribe(this);
    }
    GetMonitor().RemoveListener(this);
}

void COptionsPage_Clearance::OnInitPage()
{
    pmx::GetDisplayPaletteSubject().Subscribe(this);
    CAccess_ValueFormats(m_formats).GetPublisher().Subscribe(this);
    m_subscribed = true;
    GetMonitor().AddListener(this);
}

void COptionsPage_Clearance::DoDataExchange(mfcx::CDataExchange& dx)
{
    // Fetched on each exchange rather than kept, so a change of height unit reaches the entries
    // with the next refresh.
    const auto database = CAccess_ValueFormats(m_formats).GetHeightFormatterDB();
    for (int i = 0; i < 3; ++i)
    {
        // The control gets its formatters before the value passes through it, so the value is
        // shown and read in the current unit.
        pvcui::DDX_DistanceControl(dx, kVesselIds[i], *m_entries[i], database, mfcx::WM_VALUECHANGED, 0);
        pvcui::DDX_Distance(dx, kVesselIds[i], *m_entries[i], m_values[i]);
    }
}

void COptionsPage_Clearance::RefreshFromModel()
{
    const SVesselData vessel = GetVesselData();
    m_values[0] = vessel.mastHeight;
    m_values[1] = vessel.draught;
    m_values[2] = vessel.underKeelAllowance;
}

bool COptionsPage_Clearance::StoreToModel()
{
    // All three go in one call, so a listener hears of one change and doesn't see a half-updated
    // vessel.
    SetVesselData(m_values[0], m_values[1], m_values[2], nullptr);
    return true;
}

// This page listens to three sources: the display palette here, the value formats in OnPublished
// and the vessel data in OnChanged. Each leads to the same full refresh.
void COptionsPage_Clearance::OnInterestChanged(void*)
{
    RequestRefresh();
}

void COptionsPage_Clearance::OnPublished(CAccess_ValueFormats_Publisher&)
{
    RequestRefresh();
}

void COptionsPage_Clearance::OnChanged(void*)
{
    RequestRefresh();
}

// ---------------------------------------------------------------------------------------------------
// Files

namespace
{
constexpr mfcx::SLayoutItem kFilesLayout[] = {
    {1211, 2, 0}, {1120, 1, 0}, {1121, 1, 0}, {1122, 1, 2}, {1115, 1, 2}};
// The key of this folder in the directory map; the entry control, the refresh and the store must
// use the same one.
constexpr int kPortsAndRegions = 2;
} // namespace

COptionsPage_Files::COptionsPage_Files() : mfcx::CXPropPage(kFilesLayout, u"Files"_s)
{
    MakeStatic(
        this, 1120,
        u"When you enter local information about the Shallowest Depth and Lowest Obstruction for specific "
        u"ports, it is stored in a file called 'Zelvane.ppd'."_s,
        {7, 7, 240, 26});
    MakeStatic(this, 1121, u"When you configure regions, they are stored in a file called 'Zelvane.rgn'."_s,
               {7, 38, 240, 18});
    MakeStatic(this, 1122, u"Here you can choose which folder these files will be saved in"_s,
               {7, 100, 286, 9});
    m_folder = new mfcx::CFolderNameCtrl(true, true, nullptr, u"Files Location"_s, kPortsAndRegions, 0x80C8,
                                         mfcx::WM_VALUECHANGED, this);
    PlaceControl(this, m_folder, 1115, {7, 112, 286, 14});
    m_icon = MakeIcon(this, 244, {273, 7, 21, 20});
    ArrangeForTemplate(*this, {300, 138});
}

COptionsPage_Files::~COptionsPage_Files()
{
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

void COptionsPage_Files::OnInitPage()
{
    pmx::GetDisplayPaletteSubject().Subscribe(this);
}

void COptionsPage_Files::DoDataExchange(mfcx::CDataExchange& dx)
{
    // Prepares the control first; the next call then moves the path between it and m_folderText in
    // the direction that dx gives.
    mfcx::DDX_FolderNameControl(dx, 1115, *m_folder);
    mfcx::DDX_FolderName(dx, 1115, m_folderText, dx.m_bSaveAndValidate);
}

void COptionsPage_Files::RefreshFromModel()
{
    m_folderText = file::GetDirectoryMap().GetFolder(kPortsAndRegions).AsString();
}

bool COptionsPage_Files::StoreToModel()
{
    // The folder has to be set before SaveStore, which writes the port file to wherever the map
    // points at that moment.
    file::GetDirectoryMap().SetFolder(kPortsAndRegions, m_folderText);
    CStore::SaveStore();
    // Replacing the regions with the current list changes none of them; it is done to have their
    // file written again. On failure an exception object is built to carry the message and the
    // write error into the report, and nothing is thrown.
    if (!ReplaceRegions(GetRegions()))
    {
        // The old file is still in place; the user hears why the new one is not.
        env::SProblem problem =
            env::MakeProblem(env::CExceptionUser(u"The regions could not be saved."_s, GetRegionsWriteError(),
                                                 QStringLiteral(__FILE__), __LINE__));
        env::Report(problem);
    }
    return true;
}

void COptionsPage_Files::OnInterestChanged(void*)
{
    RequestRefresh();
}

// ---------------------------------------------------------------------------------------------------
// Palette

namespace
{
constexpr mfcx::SLayoutItem kPaletteLayout[] = {{1120, 0, 0}, {1121, 0, 0}, {1123, 0, 0}, {1124, 0, 0},
                                                {1010, 0, 0}, {1011, 0, 0}, {1012, 0, 0}, {1215, 0, 0},
                                                {1131, 0, 0}, {1283, 0, 0}, {1211, 0, 0}};
}

void SetPaletteDarkModeProbe(PaletteDarkModeProbe probe)
{
    // Takes effect at the next question about the dark mode; a page already open isn't refreshed
    // by this call.
    DarkModeProbe() = std::move(probe);
}

COptionsPage_Palette_Ostrel::COptionsPage_Palette_Ostrel() : mfcx::CXPropPage(kPaletteLayout, u"Palette"_s)
{
    MakeStatic(this, 1120,
               u"You can change the display palette to suit daytime, twilight and night time viewing"_s,
               {7, 7, 210, 16});
    MakeStatic(this, 1121, u"You may also need to adjust the brightness setting of your monitor"_s,
               {7, 25, 236, 9});
    MakeStatic(this, 1123, u"You can also change the display palette by using the keyboard F7 key"_s,
               {7, 36, 236, 9});
    auto* group = new QGroupBox(u" Display Palette "_s, this);
    PlaceControl(this, group, 1124, {7, 48, 80, 44});
    const char16_t* names[3] = {u"Daylight", u"Twilight", u"Night"};
    // The button index doubles as the index into kPaletteTypes, and the ids run 1010, 1011, 1012
    // in the same order. The rows start at 58, 69 and 80.
    for (int i = 0; i < 3; ++i)
    {
        m_radios[i] = MakeRadio(this, 1010 + i, QString::fromUtf16(names[i]), {14, 58 + i * 11, 66, 10});
        QObject::connect(m_radios[i], &QRadioButton::clicked, this, [this] { OnChangeCommand(); });
    }
    MakeStatic(this, 1215,
               u"You can alter the Window system colours and themes using this control panel applet."_s,
               {93, 48, 150, 18});
    m_displayApplet = MakeButton(this, 1131, u"Display Settings Applet"_s, {93, 70, 110, 17});
    m_followTheme = new QCheckBox(u"Switch palette based on Windows Light or Dark theme modes"_s, this);
    PlaceControl(this, m_followTheme, 1283, {7, 98, 236, 10});
    m_icon = MakeIcon(this, 191, {222, 7, 21, 20});
    // The check box has a handler of its own because it must also switch the radio buttons on or
    // off, besides marking the change.
    QObject::connect(m_followTheme, &QCheckBox::clicked, this, [this] { OnThemeCheckBox(); });
    QObject::connect(m_displayApplet, &QPushButton::clicked, this, [] { StartApplet(u"Display Applet"_s); });
    ArrangeForTemplate(*this, {250, 115});
}

COptionsPage_Palette_Ostrel::~COptionsPage_Palette_Ostrel()
{
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

void COptionsPage_Palette_Ostrel::OnInitPage()
{
    // The hidden box stays unchecked, as RefreshFromModel leaves it alone in this case, so
    // StoreToModel then goes by the radio buttons.
    if (!GetPaletteDarkMode().supported)
        m_followTheme->hide();
    m_displayApplet->SetIconResource(410, kIconSize);
    m_displayApplet->setEnabled(!GetAppletCommand(u"Display Applet"_s).isEmpty());
    pmx::GetDisplayPaletteSubject().Subscribe(this);
}

void COptionsPage_Palette_Ostrel::DoDataExchange(mfcx::CDataExchange& dx)
{
    if (dx.m_bSaveAndValidate)
        m_paletteIndex = CheckedRadio({m_radios[0], m_radios[1], m_radios[2]});
    else
        CheckRadio({m_radios[0], m_radios[1], m_radios[2]}, m_paletteIndex);
}

void COptionsPage_Palette_Ostrel::RefreshFromModel()
{
    auto& subject = pmx::GetDisplayPaletteSubject();
    const int type = subject.GetPaletteSettingsFolded().type;
    // The reverse of kPaletteTypes: type 3 gives index 1, type 4 index 2 and any other type index
    // 0.
    m_paletteIndex = type == 3 ? 1 : type == 4 ? 2 : 0;
    if (GetPaletteDarkMode().supported)
    {
        m_followTheme->setChecked(subject.UseWindowsTheme());
        // Called explicitly, after the box is set, because setChecked doesn't emit the clicked
        // signal that OnThemeCheckBox waits for.
        EnableRadios();
    }
}

bool COptionsPage_Palette_Ostrel::StoreToModel()
{
    auto& subject = pmx::GetDisplayPaletteSubject();
    // Starts from a copy of the current settings so that replacing the type keeps their other
    // fields.
    pmx::SDisplayPaletteSettings settings = subject.GetPaletteSettings();
    const bool follow = m_followTheme->isChecked();
    // When the theme is followed, the radio buttons are ignored: a supported dark desktop gives
    // type 4, everything else type 0. Otherwise the index picks the type, and an index outside 0
    // to 2, such as -1 for no button, falls back to Daylight.
    if (follow)
    {
        const SPaletteDarkMode mode = GetPaletteDarkMode();
        settings.type = mode.supported && mode.dark ? 4 : 0;
    }
    else
        settings.type = kPaletteTypes[m_paletteIndex >= 0 && m_paletteIndex < 3 ? m_paletteIndex : 0];
    subject.SetPaletteSettings(settings, follow);
    return true;
}

void COptionsPage_Palette_Ostrel::OnThemeCheckBox()
{
    EnableRadios();
    OnChangeCommand();
}

// While the palette follows the theme, the radio buttons have no effect on what is stored, so they
// can't be clicked.
void COptionsPage_Palette_Ostrel::EnableRadios()
{
    for (QRadioButton* radio : m_radios)
        radio->setEnabled(!m_followTheme->isChecked());
}

void COptionsPage_Palette_Ostrel::OnInterestChanged(void*)
{
    RequestRefresh();
}

// A new application palette can mean that the desktop went from light to dark, so the page is read
// again. The event still goes on to the base class, which has its own work to do with it.
void COptionsPage_Palette_Ostrel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        RequestRefresh();
    mfcx::CXPropPage::changeEvent(event);
}
} // namespace hv
