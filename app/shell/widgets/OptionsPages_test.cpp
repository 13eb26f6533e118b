#include "shell/widgets/OptionsPages.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Interests.h"
#include "env/Boundary.h"
#include "file/DirectoryMap.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/FolderNameCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/ProfilePrivate.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "pvcui/widgets/DistanceEntryTesting.h"
#include "shell/Regions.h"
#include "shell/widgets/RegionsPage.h"
#include "shell/widgets/ShellImages.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using pvc::CDateTime;
using pvc::CTimeZone;

namespace
{
constexpr int Automatic = CDateTime::AutomaticDst;

// GetDefault acts as UTC here and doesn't follow the TZ variable: under Europe/Berlin the expected
// texts below still give Berlin's changes as 01:00.
CDateTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, 0, CTimeZone::GetDefault(),
                                        Automatic);
}

std::optional<CDateTime> ReadUtc(const QString& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // All six numbers must be read; a text that stops early gives nullopt, and ReadChanges then
    // passes over that pair of rows.
    if (std::sscanf(text.toLatin1().constData(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6)
        return std::nullopt;
    return Utc(year, month, day, hour, minute, second);
}

// Seconds are read but left out of the text, so two times in the same minute look alike here. The
// tests that need finer comparison use the values themselves.
std::string UtcText(const CDateTime& value)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double ms = 0;
    value.GetDate(year, month, day, CTimeZone::GetDefault(), Automatic);
    value.GetTime(hour, minute, second, ms, CTimeZone::GetDefault(), Automatic);
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
    return text;
}

struct SChange
{
    CDateTime at;
    // True when the clocks enter daylight time at this moment, false when they leave it.
    bool toDaylight;
};

// The daylight-saving changes of each zone, from the committed tz-database table: a change lies between
// two "U" rows two seconds apart whose daylight flags differ.
std::map<QString, std::vector<SChange>> ReadChanges()
{
    std::map<QString, std::vector<SChange>> changes;
    QFile file(zvtest::SourceFile(u"libs/pvc/testdata/tz_expectations.csv"_s));
    // A table that can't be opened gives an empty map, which the caller's check for three zones
    // turns into a failure.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return changes;
    QStringList previous;
    while (!file.atEnd())
    {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u',');
        // Only rows of five fields marked "U" count. Others are skipped without replacing the
        // previous row, so they may stand between the two rows of a pair.
        if (fields.size() != 5 || fields[0] != u"U")
            continue;
        // Field 1 is the zone, field 2 the UTC time and field 4 the daylight flag. Rows at
        // 00:59:59 and 01:00:01 with different flags give a change at 01:00:00, one second after
        // the first. A change of zone between the rows starts a new sequence.
        if (previous.size() == 5 && previous[1] == fields[1] && previous[4] != fields[4])
        {
            const auto before = ReadUtc(previous[2]);
            const auto after = ReadUtc(fields[2]);
            // Times are doubles counted in days, so the two-second gap is compared with a
            // tolerance of a hundredth of a second.
            if (before && after && std::abs((after->GetValue() - before->GetValue()) * 86400 - 2) < 0.01)
                changes[fields[1]].push_back(
                    {CDateTime(before->GetValue() + 1.0 / 86400), fields[4] == u"1"});
        }
        previous = fields;
    }
    return changes;
}

TEST(ZoneInformation, NextTwoChangesMatchTheTzDatabase)
{
    const auto changes = ReadChanges();
    ASSERT_EQ(changes.size(), 3u) << "London, Berlin and Sydney change; Tokyo does not";
    // Dates on both sides of the yearly changes, so that either the end or the start may come
    // first. 29 March 2025 is the day before the European change.
    const CDateTime dates[] = {Utc(2024, 1, 15, 12), Utc(2024, 5, 15, 12), Utc(2024, 11, 15, 12),
                               Utc(2025, 3, 29, 12), Utc(2025, 7, 15, 12), Utc(2026, 2, 15, 12)};
    for (const auto& [zoneName, list] : changes)
    {
        // Keeps the bytes alive while the environment setter and the messages use their pointer.
        const QByteArray id = zoneName.toUtf8();
        zvtest::CScopedEnv tz("TZ", id.constData());
        // Must be created after TZ is set, since it takes the computer's zone from there.
        const CTimeZone zone;
        ASSERT_TRUE(zone.UsesDaylightSaving()) << id.constData();
        for (const CDateTime& now : dates)
        {
            SCOPED_TRACE(id.toStdString() + " from " + UtcText(now));
            std::optional<CDateTime> end, start;
            for (const SChange& change : list)
            {
                std::optional<CDateTime>& slot = change.toDaylight ? start : end;
                // Keeps the first change of each kind after now, which is the nearest one because
                // the table lists a zone's changes in time order.
                if (!slot && change.at > now)
                    slot = change.at;
            }
            // The table has to reach far enough past the date to hold both kinds of change;
            // otherwise there would be nothing to compare.
            ASSERT_TRUE(end && start);
            const auto [nextEnd, nextStart] = hv::GetNextDaylightChanges(zone, now);
            // One and a half seconds, written in days: it allows for rounding in the double but
            // not for a change that is minutes off.
            EXPECT_NEAR(nextEnd.GetValue(), end->GetValue(), 1.5 / 86400) << UtcText(nextEnd);
            EXPECT_NEAR(nextStart.GetValue(), start->GetValue(), 1.5 / 86400) << UtcText(nextStart);
        }
    }
}

// Gives UtcText the signature that MakeZoneInfoLines asks of its formatter.
QString FormatUtc(const CDateTime& time)
{
    return QString::fromStdString(UtcText(time));
}

TEST(ZoneInformation, LinesNameTheEarlierChangeFirst)
{
    struct SCase
    {
        const char* zone;
        CDateTime now;
        // In both texts %1 stands for the zone's standard name and %2 for its daylight name. Those
        // names come from the system and are filled in at run time.
        QString first;
        QString second;
    };
    // Times are in UTC: Sydney's change at 16:00 on 6 April is 02:00 standard time on the 7th. The
    // zones without daylight saving expect their name and an empty second line.
    const SCase cases[] = {
        // Summer: the end of summer time comes first.
        {"Europe/Berlin", Utc(2024, 5, 15, 12), u"On 2024-10-27 01:00 change back to MET"_s,
         u"On 2025-03-30 01:00 change to MET+1"_s},
        {"Europe/Berlin", Utc(2024, 1, 15, 12), u"On 2024-03-31 01:00 change to MET+1"_s,
         u"On 2024-10-27 01:00 change back to MET"_s},
        {"Europe/London", Utc(2024, 5, 15, 12), u"On 2024-10-27 01:00 change to %1"_s,
         u"On 2025-03-30 01:00 change to %2"_s},
        // Southern: daylight time ends in April and starts in October.
        {"Australia/Sydney", Utc(2024, 1, 15, 12), u"On 2024-04-06 16:00 change to %1"_s,
         u"On 2024-10-05 16:00 change to %2"_s},
        {"Asia/Tokyo", Utc(2024, 5, 15, 12), u"%1"_s, QString()},
        {"UTC", Utc(2024, 5, 15, 12), u"%1"_s, QString()},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.zone);
        // Set before the zone below is constructed, which reads it.
        zvtest::CScopedEnv tz("TZ", c.zone);
        const CTimeZone zone;
        const QString standard = zone.GetDisplayName(CTimeZone::StandardPeriod);
        const QString daylight = zone.GetDisplayName(CTimeZone::DaylightPeriod);
        const hv::SZoneInfoLines lines = hv::MakeZoneInfoLines(zone, c.now, FormatUtc);
        // arg replaces the lowest-numbered marker present, so a text holding just %2 takes the
        // daylight name there. A text without markers, as for Berlin with its fixed MET names,
        // passes through unchanged.
        const auto fill = [&](QString text) {
            return text.contains(u"%2")   ? text.arg(daylight)
                   : text.contains(u"%1") ? text.arg(standard)
                                          : text;
        };
        EXPECT_EQ(lines.first, fill(c.first));
        EXPECT_EQ(lines.second, fill(c.second));
    }
}

TEST(ZoneInformation, MetIsOneHourEastInStandardTime)
{
    // Lagos has no daylight saving but stands one hour east all year, so it counts. London is one
    // hour east in summer only and doesn't, because the standard offset decides; Helsinki is two
    // hours east.
    const struct
    {
        const char* zone;
        bool met;
    } cases[] = {{"Europe/Berlin", true},  {"Europe/Paris", true},     {"Africa/Lagos", true},
                 {"Europe/London", false}, {"Europe/Helsinki", false}, {"UTC", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zone);
        zvtest::CScopedEnv tz("TZ", c.zone);
        EXPECT_EQ(hv::IsMetZone(CTimeZone()), c.met);
    }
}

// The common ground of the page tests: a private profile, value formats and one sheet, with the
// process-wide pointers set for the time of a test.
class OptionsPages : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The application holds a pointer to this member from here until TearDown clears it.
        hv::SetApplicationValueFormats(&m_formats);
        // The port-storage folder, as start-up registers it.
        file::GetDirectoryMap().Register(2, QString(), u"Ports and Regions"_s, u"Port Storage"_s, QString(),
                                         u"/usr/share/"_s, 1);
    }
    void TearDown() override
    {
        // The sheet is taken down first, while the value formats its pages use are still
        // registered; the base class ends last.
        m_sheet.DestroyWindow();
        hv::SetApplicationValueFormats(nullptr);
        zvtest::WidgetTest::TearDown();
    }

    // The sheet made with the one page, as the options sheet makes it.
    template <class Page> std::shared_ptr<Page> Add(std::shared_ptr<Page> page)
    {
        m_sheet.AddSharedPage(page);
        // Tests read the page's controls straight after this, so Create has to leave the page
        // initialised and filled.
        m_sheet.Create(false);
        return page;
    }

    // Member order matters. The profile comes first so that what follows finds private settings,
    // and the sheet last so that it is destroyed before the formats its pages refer to.
    zvtest::CScopedProfile m_profile;
    hv::SValueFormats m_formats{hv::CreateFormatterDBs()};
    mfcx::CXPropSheet m_sheet;
};

// Counts the listener calls of an interest.
template <class Interest> struct CCountingListener : Interest
{
    // Registers itself on construction, but has no destructor to undo it: each test removes its
    // listener before the object leaves scope.
    CCountingListener() { Interest::GetMonitor().AddListener(this); }
    void OnChanged(void*) override { ++calls; }
    int calls = 0;
};

// Counts the notices that reach the page and passes each on, so that the page still refreshes as
// usual.
class CCountedTimeZonePage : public hv::COptionsPage_TimeZone
{
public:
    void OnChanged(void* hint) override
    {
        ++calls;
        COptionsPage_TimeZone::OnChanged(hint);
    }
    int calls = 0;
};

QRadioButton* Radio(QWidget* page, int id)
{
    // findChildren searches all levels, so it also finds the unit buttons, which sit in boxes
    // inside the page. An unknown id records a failure and gives null.
    for (QRadioButton* radio : page->findChildren<QRadioButton*>())
        if (mfcx::GetDlgCtrlID(radio) == id)
            return radio;
    ADD_FAILURE() << "no radio button " << id;
    return nullptr;
}

TEST_F(OptionsPages, TimeZoneApplyStoresTheModeAndTellsEveryListenerOnce)
{
    zvtest::CScopedEnv tz("TZ", "Europe/Berlin");
    CCountingListener<hv::CInterest_TimeZone> other;
    auto page = Add(std::make_shared<CCountedTimeZonePage>());
    // The caption set in OnInitPage has replaced the one from the constructor.
    EXPECT_EQ(Radio(page.get(), 1021)->text(), u"UTC"_s);
    EXPECT_TRUE(Radio(page.get(), 1023)->isHidden());
    // No setting: the computer's zone, written back.
    EXPECT_TRUE(Radio(page.get(), 1022)->isChecked());
    // The default passed is -1, so reading 1 proves that the value was written to the profile and
    // not just assumed.
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"TimeZone"_s, -1, false), 1);

    // click sends the clicked signal as a mouse would, which marks the page as changed and so lets
    // the sheet apply it.
    Radio(page.get(), 1021)->click();
    ASSERT_TRUE(page->IsModified());
    ASSERT_TRUE(m_sheet.ApplyChanges());
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"TimeZone"_s, -1, false), 0);
    EXPECT_EQ(hv::GetTimeZoneMode(), 0);
    // One apply must give one notice, both to an outside listener and to the page that made the
    // change.
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(page->calls, 1);
    EXPECT_TRUE(page->findChild<QLabel*>()->text().size() > 0);
    other.GetMonitor().RemoveListener(&other);
}

// The computer's next clock changes are shown in the zone the predictions use: with UTC chosen, Berlin's
// change to summer time on 30 March 2025 (02:00 standard time, 03:00 summer time) reads 01:00.
TEST_F(OptionsPages, ClockChangesShowInThePredictionZone)
{
    zvtest::CScopedEnv tz("TZ", "Europe/Berlin");
    const struct
    {
        int mode;
        const char16_t* change;
    } cases[] = {{0, u"01:00"}, {1, u"03:00"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // Set before the page exists, so that the refresh below already formats its times in this
        // zone.
        hv::SetTimeZoneMode(c.mode, nullptr);
        hv::COptionsPage_TimeZone page;
        // On 1 March the start of summer time on the 30th is the nearer change, so it stands in
        // the first line, the label with id 1209.
        page.SetNowForTests(pvc::CDateTime::FromLocalDate(2025, 3, 1, 0.5, CTimeZone::GetDefault(), 0));
        // This page is in no sheet, so the test itself makes it ready and then fills it, in that
        // order.
        page.EnsureInitialised();
        page.RefreshFromModel();
        const QLabel* first = nullptr;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (mfcx::GetDlgCtrlID(label) == 1209)
                first = label;
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->text().contains(QString::fromUtf16(c.change))) << first->text().toStdString();
    }
    // The mode is shared by the whole process and would otherwise stay at the last case's value.
    hv::SetTimeZoneMode(0, nullptr);
}

TEST_F(OptionsPages, StoredTimeZoneTwoShowsUtc)
{
    pmx::CProfilePrivate(u"Options"_s).SetInt(u"TimeZone"_s, 2);
    // The mode is read from the profile here, so the value 2 has to be in place before this call.
    // Loading must leave a mode that the page shows as UTC.
    hv::LoadTimeZoneMode();
    auto page = Add(std::make_shared<hv::COptionsPage_TimeZone>());
    EXPECT_TRUE(Radio(page.get(), 1021)->isChecked());
    EXPECT_FALSE(Radio(page.get(), 1022)->isChecked());
}

// Counts what the value-format publisher sends. Unlike the listener above, it leaves subscribing
// and unsubscribing to the test.
struct CCountingSubscriber : pmx::CSubscriber<CAccess_ValueFormats_Publisher>
{
    void OnPublished(CAccess_ValueFormats_Publisher&) override { ++calls; }
    int calls = 0;
};

TEST_F(OptionsPages, UnitsPublishOnlyWhenSomethingChanged)
{
    CCountingSubscriber subscriber;
    CAccess_ValueFormats access(m_formats);
    access.GetPublisher().Subscribe(&subscriber);
    auto page = Add(std::make_shared<hv::COptionsPage_Units>(m_formats));
    // Untouched formats show metres and knots, the choices at index 0 of each pair.
    EXPECT_TRUE(Radio(page.get(), 1216)->isChecked());
    EXPECT_TRUE(Radio(page.get(), 1218)->isChecked());

    // Clicked, but the same choice: nothing is saved or published.
    Radio(page.get(), 1216)->click();
    // The page marks any click as a change without comparing values; that nothing really changed
    // comes out in the store.
    ASSERT_TRUE(page->IsModified());
    ASSERT_TRUE(m_sheet.ApplyChanges());
    EXPECT_EQ(subscriber.calls, 0);
    // The default of -1 comes back, so no height unit was written.
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"Height Units"_s, -1, false), -1);

    Radio(page.get(), 1217)->click();
    EXPECT_TRUE(Radio(page.get(), 1218)->isChecked()) << "the two pairs are separate groups";
    ASSERT_TRUE(m_sheet.ApplyChanges());
    // The page sets both units on apply, yet one notice arrives, because the stream unit already
    // had its value.
    EXPECT_EQ(subscriber.calls, 1);
    EXPECT_EQ(access.GetHeightUnits(), 1);
    EXPECT_EQ(access.GetStreamVelocityUnits(), 0);
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"Height Units"_s, -1, false), 1);

    Radio(page.get(), 1219)->click();
    ASSERT_TRUE(m_sheet.ApplyChanges());
    // The count runs on from the earlier apply: the second change adds one.
    EXPECT_EQ(subscriber.calls, 2);
    EXPECT_EQ(access.GetStreamVelocityUnits(), 1);
    // The subscriber lives on the stack, so the publisher must let go of it before the test
    // returns.
    access.GetPublisher().Unsubscribe(&subscriber);
}

// Each pair of radio buttons shows its own unit.
TEST_F(OptionsPages, UnitRadiosFollowTheirOwnUnits)
{
    // The combinations other than metres with knots, which the test before covers as the starting
    // state. With both pairs differing in turn, a page that mixed up its two indexes would fail.
    const struct
    {
        int height, stream;
        int heightRadio, streamRadio;
    } cases[] = {{0, 1, 1216, 1219}, {1, 0, 1217, 1218}, {1, 1, 1217, 1219}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.height << ", " << c.stream);
        CAccess_ValueFormats access(m_formats);
        access.ApplyHeightUnits(c.height);
        access.ApplyStreamVelocityUnits(c.stream);
        // A fresh sheet and page for each case, so that the buttons come from the first fill and
        // not from a later refresh.
        mfcx::CXPropSheet sheet;
        auto page = std::make_shared<hv::COptionsPage_Units>(m_formats);
        sheet.AddSharedPage(page);
        sheet.Create(false);
        EXPECT_TRUE(Radio(page.get(), c.heightRadio)->isChecked());
        EXPECT_TRUE(Radio(page.get(), c.streamRadio)->isChecked());
        sheet.DestroyWindow();
    }
}

TEST_F(OptionsPages, PaletteFollowsTheThemeOrTheRadioButtons)
{
    struct SCase
    {
        const char* what;
        // What the probe will report: whether dark mode is supported, then whether the desktop is
        // dark.
        hv::SPaletteDarkMode mode;
        bool follow;
        int radio; // 0 Daylight, 1 Twilight, 2 Night
        // The palette type expected after apply: 0 Daylight, 3 Twilight, 4 Night.
        int type;
    };
    // In the two theme rows the radio number isn't clicked. The dark desktop names Daylight there
    // and the light one Night, each the opposite of the type expected from the theme.
    const SCase cases[] = {
        {"twilight chosen", {true, false}, false, 1, 3},
        {"night chosen", {false, false}, false, 2, 4},
        {"theme, dark desktop", {true, true}, true, 0, 4},
        {"theme, light desktop", {true, false}, true, 2, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        pmx::SDisplayPaletteHooks hooks;
        // Captured by value, so the hook doesn't depend on the loop variable.
        hooks.isDarkModeOn = [supported = c.mode.supported] { return supported; };
        // The page finds this subject through GetDisplayPaletteSubject. It is declared before the
        // sheet and the page so that it is still alive when the page's destructor unsubscribes.
        CInterestSubject_DisplayPalette subject(hooks);
        // Each case starts from daylight, not following the theme.
        subject.Refresh();
        subject.SetPaletteSettings({}, false);
        // Must be in place before the page is made ready, as OnInitPage hides the check box by
        // this answer.
        hv::SetPaletteDarkModeProbe([mode = c.mode] { return mode; });
        mfcx::CXPropSheet sheet;
        auto page = std::make_shared<hv::COptionsPage_Palette_Ostrel>();
        sheet.AddSharedPage(page);
        sheet.Create(false);
        QCheckBox* theme = page->GetThemeCheckBox();
        EXPECT_EQ(theme->isHidden(), !c.mode.supported);
        if (c.follow)
            theme->click();
        else
            Radio(page.get(), 1010 + c.radio)->click();
        // Checked before the apply: the radio buttons react to the click on the check box at once.
        EXPECT_EQ(Radio(page.get(), 1010)->isEnabled(), !c.follow);
        ASSERT_TRUE(sheet.ApplyChanges());
        EXPECT_EQ(subject.GetPaletteSettings().type, c.type);
        EXPECT_EQ(subject.UseWindowsTheme(), c.follow && c.mode.supported);
        sheet.DestroyWindow();
    }
    // An empty probe brings back the process's own dark-mode answer for the tests that follow.
    hv::SetPaletteDarkModeProbe(nullptr);
}

TEST_F(OptionsPages, VesselApplyStoresThreeDistancesAndTellsEveryListener)
{
    CCountingListener<hv::CInterest_Clearance> other;
    auto page = Add(std::make_shared<hv::COptionsPage_Clearance>(m_formats));
    EXPECT_EQ(page->GetEntry(0).GetValue().GetValue(pvc::CDistance::Metres), 0.0);
    page->GetEntry(0).SetValue(pvc::CDistance(21.5, pvc::CDistance::Metres));
    page->GetEntry(1).SetValue(pvc::CDistance(2.25, pvc::CDistance::Metres));
    // The values were set from code, so the test reports the change itself; the apply would
    // otherwise have no modified page to store.
    page->OnChangeCommand();
    ASSERT_TRUE(m_sheet.ApplyChanges());
    const hv::SVesselData vessel = hv::GetVesselData();
    EXPECT_DOUBLE_EQ(vessel.mastHeight.GetValue(pvc::CDistance::Metres), 21.5);
    EXPECT_DOUBLE_EQ(vessel.draught.GetValue(pvc::CDistance::Metres), 2.25);
    // The third entry was left alone and must come through the common store as zero.
    EXPECT_DOUBLE_EQ(vessel.underKeelAllowance.GetValue(pvc::CDistance::Metres), 0.0);
    // Three distances were stored, but in one call, so the listener hears once.
    EXPECT_EQ(other.calls, 1);
    other.GetMonitor().RemoveListener(&other);
}
TEST_F(OptionsPages, VesselValuesFollowTheHeightUnitAndStayStoredInMetres)
{
    // Stored before the page is created, so its first fill shows these values.
    hv::SetVesselData(pvc::CDistance(10, pvc::CDistance::Metres), pvc::CDistance(2, pvc::CDistance::Metres),
                      pvc::CDistance(0.5, pvc::CDistance::Metres), nullptr);
    auto page = Add(std::make_shared<hv::COptionsPage_Clearance>(m_formats));
    EXPECT_TRUE(page->GetEntry(0).toPlainText().endsWith(u" m"_s))
        << page->GetEntry(0).toPlainText().toStdString();
    // Publishes the new unit; the open page hears it and rewrites its entries in feet with no
    // apply in between.
    CAccess_ValueFormats(m_formats).SetHeightUnits(1);
    EXPECT_TRUE(page->GetEntry(0).toPlainText().endsWith(u" ft"_s))
        << page->GetEntry(0).toPlainText().toStdString();
    // The entry's value now comes from rounded text: 10 m is about 32.81 ft, and 0.02 m leaves
    // about 0.07 ft for the rounding. The stored value checked next must be exact, as nothing was
    // applied.
    EXPECT_NEAR(page->GetEntry(0).GetValue().GetValue(pvc::CDistance::Metres), 10, 0.02);
    EXPECT_DOUBLE_EQ(hv::GetVesselData().mastHeight.GetValue(pvc::CDistance::Metres), 10);
}

// Hostile entries in each vessel value are refused with a message or taken whole and never leave a
// word that blocks Apply; an emptied value says what to enter on Apply and takes a value again.
TEST_F(OptionsPages, VesselEntriesRefuseWhatTheyCannotTakeAndNeverBlockApply)
{
    // Records the message boxes that the entries raise, so the test can count them and read the
    // text of the last.
    zvtest::CScriptedInteraction interaction;
    auto page = Add(std::make_shared<hv::COptionsPage_Clearance>(m_formats));
    m_sheet.show();
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        zvtest::ExpectHostileEntriesRefused(page->GetEntry(i), interaction, u"2.5"_s, u"2.5 m"_s);
    }
    // The refused entries may have raised any number of boxes; the checks below count from here.
    const qsizetype boxes = interaction.boxes.size();
    ASSERT_TRUE(m_sheet.ApplyChanges());
    // After the refusals each entry holds 2.5, so the apply goes through without a further
    // message.
    EXPECT_EQ(interaction.boxes.size(), boxes);
    EXPECT_DOUBLE_EQ(hv::GetVesselData().draught.GetValue(pvc::CDistance::Metres), 2.5);

    zvtest::EnterOverAll(page->GetEntry(1), QString(), false);
    page->OnChangeCommand();
    // An empty entry stops the apply and raises one message. The sheet stays usable: with 3
    // entered, the next apply succeeds.
    EXPECT_FALSE(m_sheet.ApplyChanges());
    ASSERT_EQ(interaction.boxes.size(), boxes + 1);
    EXPECT_EQ(interaction.boxes.back().text, u"Enter a value between 0 and 100,000,000"_s);
    zvtest::EnterOverAll(page->GetEntry(1), u"3"_s, false);
    EXPECT_TRUE(m_sheet.ApplyChanges());
    EXPECT_DOUBLE_EQ(hv::GetVesselData().draught.GetValue(pvc::CDistance::Metres), 3);
}
} // namespace

namespace
{
// Adds two folders, of which "first" is the port-storage folder at the start, and collects
// reported problems in a list instead of showing them.
class FilesPage : public OptionsPages
{
protected:
    void SetUp() override
    {
        OptionsPages::SetUp();
        // Without its temporary folder, the test would write somewhere unintended, so set-up stops
        // here.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(u"first"_s)));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(u"second"_s)));
        file::GetDirectoryMap().SetFolder(2, m_dir.filePath(u"first/"_s));
        m_previousReporter =
            env::SetReporter([this](const env::SProblem& problem) { problems.push_back(problem); });
    }
    void TearDown() override
    {
        // The reporter's lambda holds a pointer to this fixture, so the former one is put back
        // before the fixture goes.
        env::SetReporter(m_previousReporter);
        hv::ResetRegionsForTests();
        OptionsPages::TearDown();
    }

    QTemporaryDir m_dir;
    env::Reporter m_previousReporter;
    std::vector<env::SProblem> problems;
};

TEST_F(FilesPage, ApplyWritesThePortDataInTheChosenFolderAndTheRegionsInTheirOwnPlace)
{
    const QString regions = m_dir.filePath(u"data/Zelvane.rgn"_s);
    // The region file gets a place outside both port folders. Nothing in the fixture creates
    // "data", so writing the regions has to.
    hv::ResetRegionsForTests(regions, m_dir.filePath(u"none.rgn"_s));
    hv::SetInstalledRegionsResource(1012);
    auto page = Add(std::make_shared<hv::COptionsPage_Files>());
    EXPECT_EQ(page->GetFolderControl().GetFolderText(), m_dir.filePath(u"first/"_s));

    page->GetFolderControl().SetFolderText(m_dir.filePath(u"second/"_s));
    page->OnChangeCommand();
    ASSERT_TRUE(m_sheet.ApplyChanges());
    // The new folder must be in the map and also in use: the port file appears in "second" and not
    // in "first", which shows that the folder was set before the store was saved.
    EXPECT_EQ(file::GetDirectoryMap().GetFolderFor(2), m_dir.filePath(u"second/"_s));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(u"second/Zelvane.ppd"_s)));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"first/Zelvane.ppd"_s)));
    // The region file doesn't follow the chosen folder; the checks below find it in its own place,
    // equal to the list in memory.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"second/Zelvane.rgn"_s)));
    hv::CRegionList stored;
    ASSERT_TRUE(hv::ReadRegionFile(regions, stored));
    EXPECT_EQ(stored, hv::GetRegions());
    EXPECT_TRUE(problems.empty());
}

TEST_F(FilesPage, RegionFileThatCannotBeWrittenIsReported)
{
    // The region file's folder is a plain file, so the file cannot be made.
    QFile blocker(m_dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    hv::ResetRegionsForTests(m_dir.filePath(u"blocker/Zelvane.rgn"_s), m_dir.filePath(u"none.rgn"_s));
    auto page = Add(std::make_shared<hv::COptionsPage_Files>());
    page->OnChangeCommand();
    // The apply succeeds even though the region file failed; the failure shows up as exactly one
    // reported problem, with the write error as its details.
    EXPECT_TRUE(m_sheet.ApplyChanges());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].description, u"The regions could not be saved."_s);
    EXPECT_FALSE(problems[0].details.isEmpty());
}
} // namespace

namespace
{
// Each page grabbed as the sheet shows it, the six side by side in two rows.
QImage GrabPages(mfcx::CXPropSheet& sheet)
{
    // Two passes are needed: the common cell size is known only when the last page has been
    // grabbed, and the pictures are placed after that.
    std::vector<QImage> shots;
    QSize cell;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
    {
        sheet.SetActivePage(i);
        // The folder entry checks its path on a thread of its own: let its answer arrive.
        QTest::qWait(i == 3 ? 300 : 10);
        shots.push_back(sheet.GetPage(i)->grab().toImage().convertToFormat(QImage::Format_RGB32));
        // Grows to the largest width and the largest height seen, which may come from different
        // pages.
        cell = cell.expandedTo(shots.back().size());
    }
    QImage all(cell.width() * 3, cell.height() * 2, QImage::Format_RGB32);
    // Area that no page covers stays magenta, so a page that changes size shows up in the
    // comparison.
    all.fill(Qt::magenta);
    QPainter painter(&all);
    // Filled row by row, three to a row: page 4 goes to column 1 of row 1, counting from 0.
    for (std::size_t i = 0; i < shots.size(); ++i)
        painter.drawImage(int(i % 3) * cell.width(), int(i / 3) * cell.height(), shots[i]);
    return all;
}

// Stand-ins for the desktops' settings programs in a folder of their own: each writes its name and
// arguments to the file "ran" there.
class CFakeDesktop
{
public:
    // PATH becomes this one folder, so programs installed on the test machine can't be found. The
    // folder is declared before the variable's guard, as its path is needed to set it, and PATH is
    // restored before the folder is deleted.
    CFakeDesktop() : m_path("PATH", QFile::encodeName(m_folder.path()).constData()) {}
    QString Add(const QString& name)
    {
        const QString path = m_folder.filePath(name);
        QFile script(path);
        // The script cuts its own path apart: started as /dir/kcmshell5 with "clock", it writes
        // "kcmshell5 clock" to /dir/ran.
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Shell words only: the PATH holds nothing else.
        script.write("#!/bin/sh\necho \"${0##*/} $*\" > \"${0%/*}/ran\"\n");
        script.close();
        // findExecutable accepts only files that may be executed.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // What the button started, empty when it is disabled or nothing ran within five seconds.
    QString Click(QAbstractButton* button)
    {
        // Removes the result of an earlier click, which would otherwise be read as this one's.
        QFile::remove(m_folder.filePath(u"ran"_s));
        if (!button->isEnabled())
            return QString();
        button->click();
        QFile ran(m_folder.filePath(u"ran"_s));
        QByteArray line;
        // Up to 500 waits of 10 ms. The line break at the end tells a finished line from one that
        // is still being written.
        for (int wait = 0; wait < 500 && !line.endsWith('\n'); ++wait)
        {
            QTest::qWait(10);
            if (ran.open(QIODevice::ReadOnly))
            {
                line = ran.readAll();
                ran.close();
            }
        }
        // A program started without arguments leaves a space after its name, which trimming
        // removes.
        return QString::fromUtf8(line).trimmed();
    }

private:
    QTemporaryDir m_folder;
    zvtest::CScopedEnv m_path;
};

// The applet buttons open the desktop's settings where a program for them is on the PATH and are disabled
// otherwise; a command line kept in the settings comes first.
TEST_F(OptionsPages, AppletButtonsOpenTheDesktopSettingsFoundOnThePath)
{
    // The first case has a program that no table row names. In the KDE case the display button
    // starts the Xfce program, whose row comes before kcmshell5. The last case has both a kept
    // command and a desktop program, and the kept one wins for its own button alone.
    const struct
    {
        const char* what;
        QStringList programs;
        const char16_t* dateTime; // what each button starts; empty: disabled
        const char16_t* regional;
        const char16_t* display;
    } cases[] = {
        {"no desktop program", {u"ls"_s}, u"", u"", u""},
        {"GNOME", {u"gnome-control-center"_s}, u"gnome-control-center datetime",
         u"gnome-control-center region", u"gnome-control-center background"},
        {"Xfce", {u"xfce4-appearance-settings"_s}, u"", u"", u"xfce4-appearance-settings"},
        {"KDE", {u"kcmshell5"_s, u"xfce4-appearance-settings"_s}, u"kcmshell5 clock", u"kcmshell5 formats",
         u"xfce4-appearance-settings"},
        {"own command line", {u"own-clock"_s, u"gnome-control-center"_s}, u"own-clock",
         u"gnome-control-center region", u"gnome-control-center background"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Created before the pages, because OnInitPage decides from the PATH whether their buttons
        // are enabled.
        CFakeDesktop desktop;
        for (const QString& program : c.programs)
            desktop.Add(program);
        {
            // The block ends the profile object's life before the pages read the setting. An empty
            // string is written in the cases without a command of their own, which leaves them to
            // the desktop table.
            pmx::CProfilePrivate options(u"Options"_s);
            options.SetEntry(u"Date Time Applet"_s);
            options << (c.programs.contains(u"own-clock"_s) ? u"own-clock"_s : QString());
        }
        mfcx::CXPropSheet sheet;
        auto timeZone = std::make_shared<hv::COptionsPage_TimeZone>();
        auto palette = std::make_shared<hv::COptionsPage_Palette_Ostrel>();
        sheet.AddSharedPage(timeZone);
        sheet.AddSharedPage(palette);
        sheet.Create(false);
        // Two pages share the sheet, and the one that isn't in front may not be ready yet, so both
        // are made ready before their buttons are used.
        timeZone->EnsureInitialised();
        palette->EnsureInitialised();
        const auto button = [](QWidget* page, int id)
        { return qobject_cast<QAbstractButton*>(mfcx::GetDlgItem(page, id)); };
        // Click gives an empty text for a disabled button, so one comparison covers both "starts
        // this" and "starts nothing".
        EXPECT_EQ(desktop.Click(button(timeZone.get(), 1254)), QString::fromUtf16(c.dateTime));
        EXPECT_EQ(desktop.Click(button(timeZone.get(), 1255)), QString::fromUtf16(c.regional));
        EXPECT_EQ(desktop.Click(button(palette.get(), 1131)), QString::fromUtf16(c.display));
        sheet.DestroyWindow();
    }
}

TEST_F(OptionsPages, PagesMatchTheGoldensInLightAndDarkPalettes)
{
    zvtest::CScopedEnv tz("TZ", "Europe/Berlin");
    // The applet buttons enabled, as on a desktop with its settings program.
    CFakeDesktop desktop;
    desktop.Add(u"gnome-control-center"_s);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    hv::ResetRegionsForTests(dir.filePath(u"Zelvane.rgn"_s), dir.filePath(u"none.rgn"_s));
    // One region with bounds and one with a default rectangle, so the picture shows both kinds.
    ASSERT_TRUE(hv::ReplaceRegions({{u"Netherlands"_s,
                                     []
                                     {
                                         geo::SCylRect rect;
                                         rect.SetFromDegrees(54, 51, 9, 3, 0);
                                         return rect;
                                     }()},
                                    {u"Unset"_s, geo::SCylRect()}}));
    // Fixes the theme answer so that the check box appears on any machine. It reports a light
    // desktop in both pictures; just the widget colours differ between them.
    hv::SetPaletteDarkModeProbe([] { return hv::SPaletteDarkMode{true, false}; });
    QPalette dark;
    dark.setColor(QPalette::Button, QColor(45, 45, 48));
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(220, 220, 220));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    // Kept for the light case and for putting the application back at the end.
    const QPalette light = QApplication::palette();
    // The pages' icons as the program shows them.
    tide::RegisterShellImages();
    const struct
    {
        bool dark;
        const char16_t* golden;
    } cases[] = {{false, u"app/shell/widgets/golden/OptionsPagesLight.png"},
                 {true, u"app/shell/widgets/golden/OptionsPagesDark.png"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        // Set before the sheet and its pages are built, so that they are drawn in these colours
        // from the start.
        QApplication::setPalette(c.dark ? dark : light);
        mfcx::CXPropSheet sheet;
        auto timeZone = std::make_shared<hv::COptionsPage_TimeZone>();
        // A fixed date keeps the clock-change lines the same whenever the test runs.
        timeZone->SetNowForTests(Utc(2024, 5, 15, 12));
        sheet.AddSharedPage(timeZone);
        sheet.AddSharedPage(std::make_shared<hv::COptionsPage_Units>(m_formats));
        sheet.AddSharedPage(std::make_shared<hv::COptionsPage_Clearance>(m_formats));
        // This page must stay at index 3, where GrabPages allows the longer wait for the folder
        // check.
        sheet.AddSharedPage(std::make_shared<hv::COptionsPage_Files>());
        sheet.AddSharedPage(std::make_shared<hv::COptionsPage_Palette_Ostrel>());
        sheet.AddSharedPage(std::make_shared<hv::COptionsPage_Regions>(m_formats.registries.portLatLons));
        sheet.Create();
        // The pictures depend on the size of the sheet, so it is fixed rather than left to the
        // layout.
        sheet.resize(720, 420);
        QTest::qWait(10);
        EXPECT_TRUE(zvtest::MatchesGolden(GrabPages(sheet), QString::fromUtf16(c.golden)));
        sheet.DestroyWindow();
    }
    // The palette, the probe and the regions belong to the whole process and are put back for
    // later tests.
    QApplication::setPalette(light);
    hv::SetPaletteDarkModeProbe(nullptr);
    hv::ResetRegionsForTests();
}
} // namespace
namespace
{
// The sheet as the frame makes it: each page sized for its template before the sheet is shown, the first
// page made ready before the others. Each page's icon stands where its template puts it, the first page's
// too.
TEST_F(OptionsPages, IconsStandAtTheirTemplatePlacesOnEveryPageTheFirstToo)
{
    tide::RegisterShellImages();
    QWidget owner;
    // The sheet is a child of owner, which deletes it when the test ends.
    auto* sheet = new mfcx::CXPropSheet(&owner, false, false, u"Options"_s);
    const struct
    {
        std::shared_ptr<mfcx::CXPropPage> page;
        // The same x that the page's constructor gives to MakeIcon.
        int left; // of the icon, in dialog units
    } pages[] = {{std::make_shared<hv::COptionsPage_Clearance>(m_formats), 273},
                 {std::make_shared<hv::COptionsPage_Palette_Ostrel>(), 222},
                 {std::make_shared<hv::COptionsPage_Files>(), 273}};
    for (const auto& p : pages)
    {
        // All three pages get the vessel page's template size, although the others are arranged
        // for 300 by 138 and 250 by 115, so the icon must keep its place on a page larger than its
        // template.
        const QSize size = mfcx::DialogUnitsToPixels(p.page->font(), QSize(301, 138));
        p.page->resize(size);
        p.page->setMinimumSize(size);
        sheet->AddSharedPage(p.page);
    }
    // Chosen before Create, so that the first page is made ready ahead of the others.
    sheet->SetActivePage(0);
    sheet->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    sheet->Create(false);
    sheet->show();
    for (int i = 0; i < int(std::size(pages)); ++i)
    {
        sheet->SetActivePage(i);
        // Lets the pending layout and show events run before the positions are read.
        QTest::qWait(10);
        const QWidget* page = sheet->GetPage(i);
        const QWidget* icon = mfcx::GetDlgItem(page, 1211);
        ASSERT_NE(icon, nullptr) << i;
        // Checks first that the page kept the width it was given, as the icon's place is measured
        // against it.
        EXPECT_EQ(page->width(), mfcx::DialogUnitsToPixels(page->font(), QSize(301, 138)).width()) << i;
        // Two pixels allow for rounding when dialog units become pixels. The last check makes sure
        // that the icon isn't cut off at the right edge.
        EXPECT_NEAR(icon->x(), mfcx::DialogUnitsToPixels(page->font(), QSize(pages[i].left, 0)).width(), 2)
            << i;
        EXPECT_LE(icon->geometry().right(), page->width()) << i;
    }
}
} // namespace
