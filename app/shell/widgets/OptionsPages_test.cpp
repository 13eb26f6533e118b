#include "shell/widgets/OptionsPages.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Interests.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/ProfilePrivate.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "testing/ScopedEnv.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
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

CDateTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return CDateTime::FromLocalDateTime(year, month, day, hour, minute, second, 0, CTimeZone::GetDefault(),
                                        Automatic);
}

std::optional<CDateTime> ReadUtc(const QString& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(text.toLatin1().constData(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute,
                    &second) != 6)
        return std::nullopt;
    return Utc(year, month, day, hour, minute, second);
}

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
    bool toDaylight;
};

// The daylight-saving changes of each zone, from the committed tz-database table: a change lies between
// two "U" rows two seconds apart whose daylight flags differ.
std::map<QString, std::vector<SChange>> ReadChanges()
{
    std::map<QString, std::vector<SChange>> changes;
    QFile file(zvtest::SourceFile(u"libs/pvc/testdata/tz_expectations.csv"_s));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return changes;
    QStringList previous;
    while (!file.atEnd())
    {
        const QStringList fields = QString::fromUtf8(file.readLine()).trimmed().split(u',');
        if (fields.size() != 5 || fields[0] != u"U")
            continue;
        if (previous.size() == 5 && previous[1] == fields[1] && previous[4] != fields[4])
        {
            const auto before = ReadUtc(previous[2]);
            const auto after = ReadUtc(fields[2]);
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
    const CDateTime dates[] = {Utc(2024, 1, 15, 12), Utc(2024, 5, 15, 12), Utc(2024, 11, 15, 12),
                               Utc(2025, 3, 29, 12), Utc(2025, 7, 15, 12), Utc(2026, 2, 15, 12)};
    for (const auto& [zoneName, list] : changes)
    {
        const QByteArray id = zoneName.toUtf8();
        zvtest::CScopedEnv tz("TZ", id.constData());
        const CTimeZone zone;
        ASSERT_TRUE(zone.UsesDaylightSaving()) << id.constData();
        for (const CDateTime& now : dates)
        {
            SCOPED_TRACE(id.toStdString() + " from " + UtcText(now));
            std::optional<CDateTime> end, start;
            for (const SChange& change : list)
            {
                std::optional<CDateTime>& slot = change.toDaylight ? start : end;
                if (!slot && change.at > now)
                    slot = change.at;
            }
            ASSERT_TRUE(end && start);
            const auto [nextEnd, nextStart] = hv::GetNextDaylightChanges(zone, now);
            EXPECT_NEAR(nextEnd.GetValue(), end->GetValue(), 1.5 / 86400) << UtcText(nextEnd);
            EXPECT_NEAR(nextStart.GetValue(), start->GetValue(), 1.5 / 86400) << UtcText(nextStart);
        }
    }
}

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
        QString first;
        QString second;
    };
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
        zvtest::CScopedEnv tz("TZ", c.zone);
        const CTimeZone zone;
        const QString standard = zone.GetDisplayName(CTimeZone::StandardPeriod);
        const QString daylight = zone.GetDisplayName(CTimeZone::DaylightPeriod);
        const hv::SZoneInfoLines lines = hv::MakeZoneInfoLines(zone, c.now, FormatUtc);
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

class OptionsPages : public zvtest::WidgetTest
{
protected:
    void SetUp() override { hv::SetApplicationValueFormats(&m_formats); }
    void TearDown() override
    {
        m_sheet.DestroyWindow();
        hv::SetApplicationValueFormats(nullptr);
        zvtest::WidgetTest::TearDown();
    }

    // The sheet made with the one page, as the options sheet makes it.
    template <class Page> std::shared_ptr<Page> Add(std::shared_ptr<Page> page)
    {
        m_sheet.AddSharedPage(page);
        m_sheet.Create(false);
        return page;
    }

    zvtest::CScopedProfile m_profile;
    hv::SValueFormats m_formats{hv::CreateFormatterDBs()};
    mfcx::CXPropSheet m_sheet;
};

// Counts the listener calls of an interest.
template <class Interest> struct CCountingListener : Interest
{
    CCountingListener() { Interest::GetMonitor().AddListener(this); }
    void OnChanged(void*) override { ++calls; }
    int calls = 0;
};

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
    EXPECT_EQ(Radio(page.get(), 1021)->text(), u"UTC"_s);
    EXPECT_TRUE(Radio(page.get(), 1023)->isHidden());
    // No setting: the computer's zone, written back.
    EXPECT_TRUE(Radio(page.get(), 1022)->isChecked());
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"TimeZone"_s, -1, false), 1);

    Radio(page.get(), 1021)->click();
    ASSERT_TRUE(page->IsModified());
    ASSERT_TRUE(m_sheet.ApplyChanges());
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"TimeZone"_s, -1, false), 0);
    EXPECT_EQ(hv::GetTimeZoneMode(), 0);
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(page->calls, 1);
    EXPECT_TRUE(page->findChild<QLabel*>()->text().size() > 0);
    other.GetMonitor().RemoveListener(&other);
}

TEST_F(OptionsPages, StoredTimeZoneTwoShowsUtc)
{
    pmx::CProfilePrivate(u"Options"_s).SetInt(u"TimeZone"_s, 2);
    hv::LoadTimeZoneMode();
    auto page = Add(std::make_shared<hv::COptionsPage_TimeZone>());
    EXPECT_TRUE(Radio(page.get(), 1021)->isChecked());
    EXPECT_FALSE(Radio(page.get(), 1022)->isChecked());
}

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
    EXPECT_TRUE(Radio(page.get(), 1216)->isChecked());
    EXPECT_TRUE(Radio(page.get(), 1218)->isChecked());

    // Clicked, but the same choice: nothing is saved or published.
    Radio(page.get(), 1216)->click();
    ASSERT_TRUE(page->IsModified());
    ASSERT_TRUE(m_sheet.ApplyChanges());
    EXPECT_EQ(subscriber.calls, 0);
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"Height Units"_s, -1, false), -1);

    Radio(page.get(), 1217)->click();
    EXPECT_TRUE(Radio(page.get(), 1218)->isChecked()) << "the two pairs are separate groups";
    ASSERT_TRUE(m_sheet.ApplyChanges());
    EXPECT_EQ(subscriber.calls, 1);
    EXPECT_EQ(access.GetHeightUnits(), 1);
    EXPECT_EQ(access.GetStreamVelocityUnits(), 0);
    EXPECT_EQ(pmx::CProfilePrivate(u"Options"_s).GetInt(u"Height Units"_s, -1, false), 1);

    Radio(page.get(), 1219)->click();
    ASSERT_TRUE(m_sheet.ApplyChanges());
    EXPECT_EQ(subscriber.calls, 2);
    EXPECT_EQ(access.GetStreamVelocityUnits(), 1);
    access.GetPublisher().Unsubscribe(&subscriber);
}

TEST_F(OptionsPages, PaletteFollowsTheThemeOrTheRadioButtons)
{
    struct SCase
    {
        const char* what;
        hv::SPaletteDarkMode mode;
        bool follow;
        int radio; // 0 Daylight, 1 Twilight, 2 Night
        int type;
    };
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
        hooks.isDarkModeOn = [supported = c.mode.supported] { return supported; };
        CInterestSubject_DisplayPalette subject(hooks);
        // Each case starts from daylight, not following the theme.
        subject.Refresh();
        subject.SetPaletteSettings({}, false);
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
        EXPECT_EQ(Radio(page.get(), 1010)->isEnabled(), !c.follow);
        ASSERT_TRUE(sheet.ApplyChanges());
        EXPECT_EQ(subject.GetPaletteSettings().type, c.type);
        EXPECT_EQ(subject.UseWindowsTheme(), c.follow && c.mode.supported);
        sheet.DestroyWindow();
    }
    hv::SetPaletteDarkModeProbe(nullptr);
}

TEST_F(OptionsPages, VesselApplyStoresThreeDistancesAndTellsEveryListener)
{
    CCountingListener<hv::CInterest_Clearance> other;
    auto page = Add(std::make_shared<hv::COptionsPage_Clearance>(m_formats));
    EXPECT_EQ(page->GetEntry(0).GetValue().GetValue(pvc::CDistance::Metres), 0.0);
    page->GetEntry(0).SetValue(pvc::CDistance(21.5, pvc::CDistance::Metres));
    page->GetEntry(1).SetValue(pvc::CDistance(2.25, pvc::CDistance::Metres));
    page->OnChangeCommand();
    ASSERT_TRUE(m_sheet.ApplyChanges());
    const hv::SVesselData vessel = hv::GetVesselData();
    EXPECT_DOUBLE_EQ(vessel.mastHeight.GetValue(pvc::CDistance::Metres), 21.5);
    EXPECT_DOUBLE_EQ(vessel.draught.GetValue(pvc::CDistance::Metres), 2.25);
    EXPECT_DOUBLE_EQ(vessel.underKeelAllowance.GetValue(pvc::CDistance::Metres), 0.0);
    EXPECT_EQ(other.calls, 1);
    other.GetMonitor().RemoveListener(&other);
}
} // namespace
