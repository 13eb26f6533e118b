// The clearance page over a scripted port: the range it computes from the stored values, the levels the
// station gives and the vessel, what it shows, Apply through the per-port store (with a datum offset and
// with a store that cannot be saved), and the controls that follow the chosen reference level.

#include "doc/widgets/PortPageClearance.h"
#include "doc/widgets/PortPageTesting.h"
#include "doc/widgets/PredictorPages.h"

#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Interests.h"
#include "doc/PropSheet.h"
#include "doc/ShellHooks.h"
#include "doc/Store.h"
#include "doc/widgets/PageTestHelpers.h"
#include "file/DirectoryMap.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/VirtualWnd.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "pvcui/widgets/DistanceEntryTesting.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{
using zvtest::pages::M;

// Drives the clearance page and its predictor through a scripted port and checks the range, the
// texts, the enabled controls and the saved record. The tests write a plain record in metres to
// the per-port store, build a predictor and a page over the same station, open the page, change
// controls, and then compare the page, the predictor and the store after Apply. The fixture sets
// up process-wide state first, namely value formats, the ports folder and the vessel, so a test
// that needs another vessel or folder replaces it in its own body. The last tests run the page
// inside a real property sheet, where Apply also reaches the other pages.
struct SRecord
{
    // Picks the level the obstruction is measured from: HAT when true, high water when false.
    bool aboveHat;
    // Metres, in the station's own datum. A hat or highWater of 0 counts as not known, which is
    // why the case with both at 0 and no station levels has no real maximum.
    double obstruction, depth, hat, highWater;
};

// Each test gets its own temporary registry and formats, while the hooks, formats pointer and
// vessel data are global to the process.
class ClearancePage : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        // The global formats pointer refers to this member, so the formatters must be in place
        // before a page or Height() uses them.
        m_formats.registries = hv::CreateFormatterDBs();
        m_formats.verticalDatum = 0;
        hv::SetApplicationValueFormats(&m_formats);
        // Sends the store's folder into the temporary registry's path, so that Apply writes there.
        // Directory 2 is registered again by the test whose store cannot be saved.
        file::GetDirectoryMap().Register(2, QString(), u"Ports and Regions"_s, u"PortsAndRegions"_s,
                                         QString(), m_registry.Path(u"ports"_s), 1);
        // Mast height, draught and under keel allowance. The 2 + 0.5 = 2.5 m of water the vessel
        // needs is the 2.5 in the expected minimum heights below.
        hv::SetVesselData(M(12), M(2), M(0.5), nullptr);
    }
    void TearDown() override
    {
        // m_formats dies with the fixture, so the global pointer must be cleared before that.
        hv::SetApplicationValueFormats(nullptr);
        // A test may have installed a hook that captures its own locals by reference; it must not
        // outlive the test.
        hv::SetShowOptionsPageHook({});
        WidgetTest::TearDown();
    }
    // A station of its own in the store; the number picks its datum ("1421A" lies 0.5 m below).
    std::unique_ptr<hv::CFeature_Point> Station(const QString& objectName = u"100,DOVER"_s)
    {
        // Records are kept under the long name, so the growing number gives every station a fresh
        // one. Cases in a loop therefore never see a record left by an earlier case.
        return zvtest::MakePortStation(objectName, u"England"_s, u"021"_s,
                                       s57::LongForeignPointer{551, std::uint32_t(++s_next), 1});
    }
    // Takes values in the station's datum, without any offset. A failed assertion here leaves only
    // this helper, and the calling test runs on.
    static void Store(const hv::CFeature_Point& station, const SRecord& r)
    {
        ASSERT_TRUE(hv::CStore::SetPortData(hv::CPortStorage{&station.GetLongName()}, r.aboveHat,
                                            M(r.obstruction), M(r.depth), M(r.hat), M(r.highWater)));
    }
    // Reads through the store rather than the page, so it shows what Apply really wrote. The
    // result is empty when the store has no record for the station.
    static std::optional<SRecord> Stored(const hv::CFeature_Point& station)
    {
        bool aboveHat = false;
        pvc::CDistance o = M(0), d = M(0), h = M(0), w = M(0);
        if (!hv::CStore::GetPortData(hv::CPortStorage{&station.GetLongName()}, aboveHat, o, d, h, w))
            return std::nullopt;
        return SRecord{aboveHat, pvc::Metres(o), pvc::Metres(d), pvc::Metres(h), pvc::Metres(w)};
    }
    // Takes the page through initialisation and activation before showing it. The show matters to
    // the visibility checks, because Qt reports a child as visible only when its parents are shown
    // too.
    static void Open(hv::CPortPageClearance& page)
    {
        page.EnsureInitialised();
        page.OnSetActive();
        page.show();
    }
    // Builds the expected text with the application's own height formatter and current unit, so
    // the tests don't depend on how a height is written.
    static QString Height(double metres)
    {
        const auto db = CAccess_ValueFormats(*hv::GetApplicationValueFormats()).GetHeightFormatterDB();
        return pvcui::FormatDistance(M(metres), *db->Get(db->unit));
    }

    zvtest::TemporaryRegistry m_registry;
    hv::SValueFormats m_formats;
    // Shared by all tests in the process, so station numbers don't repeat between tests either.
    static inline int s_next = 0;
};

// The minimum is draught + allowance - depth and the maximum is reference level + obstruction -
// mast. In the first case that is 2 + 0.5 - 3 = -0.5 and 5.5 + 20 - 12 = 13.5.
TEST_F(ClearancePage, RangeFromTheStoreTheLevelsAndTheVessel)
{
    // Vessel: mast 12 m, draught 2 m, allowance 0.5 m. The scripted port gives HAT 5.5 m and HHW 4.5 m.
    const struct
    {
        const char* what;
        std::optional<SRecord> record;
        // False empties the scripted levels, so that only the stored ones are left to use.
        bool levels;
        double lower, upper;
        // The expected result of GetSafeHeightRange, which tells whether a record exists and not
        // whether the range has any room.
        bool set;
        QString text;
    } cases[] = {
        {"above HAT, the station's HAT", SRecord{true, 20, 3, 0, 0}, true, -0.5, 13.5, true,
         u"Safe heights of tide are between %1 and %2."_s},
        {"above high water, the station's HHW", SRecord{false, 20, 3, 0, 0}, true, -0.5, 12.5, true,
         u"Safe heights of tide are between %1 and %2."_s},
        {"stored HAT without the station's", SRecord{true, 20, 3, 6, 0}, false, -0.5, 14, true,
         u"Safe heights of tide are between %1 and %2."_s},
        {"no level at all", SRecord{false, 20, -1, 0, 0}, false, 3.5, 1000, true,
         u"Minimum safe height is %1. Maximum safe height cannot be calculated without a vertical datum for "
         u"the height of the lowest obstruction (HAT, MHHW or MHWS). If you know the vertical datum you may "
         u"enter it in the box above."_s},
        {"no room between", SRecord{true, 5, 0, 0, 0}, true, 2.5, -1.5, true,
         u"There are no safe heights of tide."_s},
        // 5.5 + 9 - 12 = 0.5 + 2: a range of one height has no room either.
        {"the two limits meet", SRecord{true, 9, 0, 0, 0}, true, 2.5, 2.5, true,
         u"There are no safe heights of tide."_s},
        {"nothing stored", std::nullopt, true, 2.5, 5.5 + 50 - 12, false,
         u"Clearance heights have not yet been set up for this port.\nAdjust one or more of the height "
         u"controls "
         u"above and press 'Apply'."_s},
    };
    for (const auto& c : cases)
    {
        const auto station = Station();
        // Without a record the defaults apply: an obstruction of 50 m and a depth of 0.
        if (c.record)
            Store(*station, *c.record);
        zvtest::CScriptedPortPredictor port(station.get());
        if (!c.levels)
            port.Script().levels = {};
        hv::CPortPageClearance page(&port, nullptr);
        pvc::CDistance low = M(0), high = M(0);
        // The limits are filled in even when the answer is false: with nothing stored they are 2.5
        // and 5.5 + 50 - 12 = 43.5. They are checked before the page is opened, so they don't
        // depend on Open.
        EXPECT_EQ(port.GetSafeHeightRange(low, high), c.set) << c.what;
        EXPECT_DOUBLE_EQ(pvc::Metres(low), c.lower) << c.what;
        EXPECT_DOUBLE_EQ(pvc::Metres(high), c.upper) << c.what;
        Open(page);
        QString text = c.text;
        // Replacing a marker that is absent does nothing, so one line serves the texts with two
        // heights, one or none.
        text.replace(u"%1"_s, Height(c.lower)).replace(u"%2"_s, Height(c.upper));
        EXPECT_EQ(page.GetRangeLabel()->text(), text) << c.what;
    }
}

// The obstruction can be edited only while the level of the chosen reference is known, from the
// station or typed in. The test switches the reference both ways to show that the other level
// doesn't count.
TEST_F(ClearancePage, LevelsTheStationGivesLockTheirEdits)
{
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CPortPageClearance given(&port, nullptr);
    Open(given);
    EXPECT_TRUE(given.GetHatCtrl()->isReadOnly());
    EXPECT_TRUE(given.GetHighWaterCtrl()->isReadOnly());
    EXPECT_DOUBLE_EQ(pvc::Metres(given.GetHatCtrl()->GetValue()), 5.5);
    EXPECT_DOUBLE_EQ(pvc::Metres(given.GetHighWaterCtrl()->GetValue()), 4.5);
    EXPECT_TRUE(given.GetObstructionCtrl()->isEnabled());

    // Without them nothing is known until a level is typed into the chosen reference's edit.
    port.Script().levels = {};
    hv::CPortPageClearance page(&port, nullptr);
    Open(page);
    EXPECT_FALSE(page.GetHatCtrl()->isReadOnly());
    EXPECT_FALSE(page.GetObstructionCtrl()->isEnabled());
    // 1000 m is the maximum the page holds while no level is known, so it must not be read as a
    // computed height.
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetUpperSafe()), 1000);

    // The page starts on HAT, so a high water level of 4 m leaves the obstruction locked until the
    // reference is switched.
    page.GetHighWaterCtrl()->SetValue(M(4));
    page.OnHeightsChanged();
    EXPECT_FALSE(page.GetObstructionCtrl()->isEnabled()) << "the other reference's edit";
    // The level was typed before the switch, so the click alone has to unlock the obstruction.
    page.GetAboveHighWaterRadio()->click();
    EXPECT_TRUE(page.GetObstructionCtrl()->isEnabled());
    EXPECT_TRUE(page.IsModified());
    // The HAT edit still has no level, so going back locks the obstruction again.
    page.GetAboveHatRadio()->click();
    EXPECT_FALSE(page.GetObstructionCtrl()->isEnabled());
    page.GetHatCtrl()->SetValue(M(5));
    // This change arrives as a message instead of a direct call, and must have taken effect by the
    // time the next line looks.
    mfcx::SendMessage(&page, hv::CPortPageClearance::kHeightsChangedMessage, 1);
    EXPECT_TRUE(page.GetObstructionCtrl()->isEnabled());

    // Apply with the level typed: the obstruction now counts from it.
    ASSERT_TRUE(page.Apply());
    EXPECT_FALSE(page.IsModified());
    // The obstruction was never touched, so its default of 50 m enters the sum and gives 43.
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetUpperSafe()), 5 + 50 - 12);
    ASSERT_TRUE(Stored(*station));
    EXPECT_TRUE(Stored(*station)->aboveHat);
    EXPECT_DOUBLE_EQ(Stored(*station)->hat, 5);
    // Both levels are stored, including the one that isn't the chosen reference.
    EXPECT_DOUBLE_EQ(Stored(*station)->highWater, 4);
}

TEST_F(ClearancePage, ApplyWithoutALevelShowsTheMinimumOnly)
{
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    port.Script().levels = {};
    hv::CPortPageClearance page(&port, nullptr);
    Open(page);
    // Gives a minimum of 2 + 0.5 - 4 = -1.5 m. The depth needs no level, so it can be applied on
    // its own.
    page.GetDepthCtrl()->SetValue(M(4));
    ASSERT_TRUE(page.Apply());
    page.RequestRefresh();
    EXPECT_TRUE(page.HasData());
    // Only the start is compared, since the rest of the sentence explains why there is no maximum.
    EXPECT_TRUE(
        page.GetRangeLabel()->text().startsWith(u"Minimum safe height is "_s + Height(-1.5) + u"."_s));
    EXPECT_DOUBLE_EQ(Stored(*station)->depth, 4);
    // The obstruction cannot be edited without a level, yet Apply still stores its default.
    EXPECT_DOUBLE_EQ(Stored(*station)->obstruction, 50);
}

TEST_F(ClearancePage, DatumOffsetShownAndStoredBack)
{
    // The station's datum lies 0.5 m below the shown one: shown = station's - 0.5 m.
    const auto station = Station(u"1421A,OOSTENDE"_s);
    // These values are in the station's datum; the page has to convert them for its controls.
    Store(*station, {true, 20, 3, 6, 5});
    zvtest::CScriptedPortPredictor port(station.get());
    ASSERT_DOUBLE_EQ(pvc::Metres(port.GetDatumOffset()), -0.5);
    // With the station's levels gone, the stored 6 and 5 are the ones shown and used.
    port.Script().levels = {};
    hv::CPortPageClearance page(&port, nullptr);
    Open(page);
    // A depth counts downwards, so the offset works the other way round: 3 - (-0.5) = 3.5, while
    // the levels become 6 - 0.5 = 5.5 and 5 - 0.5 = 4.5.
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetDepthCtrl()->GetValue()), 3.5);
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetHatCtrl()->GetValue()), 5.5);
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetHighWaterCtrl()->GetValue()), 4.5);
    // The range is in the station's datum, as with no offset; the text shows it in the shown datum.
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetLowerSafe()), 2.5 - 3);
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetUpperSafe()), 6 + 20 - 12);
    EXPECT_EQ(page.GetRangeLabel()->text(),
              u"Safe heights of tide are between %1 and %2."_s.arg(Height(-1), Height(13.5)));

    // Apply untouched stores the same values; a deeper shown depth goes back without the offset.
    page.OnHeightsChanged();
    ASSERT_TRUE(page.Apply());
    std::optional<SRecord> back = Stored(*station);
    ASSERT_TRUE(back);
    EXPECT_DOUBLE_EQ(back->depth, 3);
    EXPECT_DOUBLE_EQ(back->hat, 6);
    EXPECT_DOUBLE_EQ(back->highWater, 5);
    // Shown 4.5 is stored as 4, so the minimum becomes 2.5 - 4 = -1.5. With high water as the
    // reference the maximum is 5 + 20 - 12 = 13.
    page.GetDepthCtrl()->SetValue(M(4.5));
    page.GetAboveHighWaterRadio()->click();
    ASSERT_TRUE(page.Apply());
    back = Stored(*station);
    EXPECT_DOUBLE_EQ(back->depth, 4);
    EXPECT_FALSE(back->aboveHat);
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetLowerSafe()), 2.5 - 4);
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetUpperSafe()), 5 + 20 - 12);
}

TEST_F(ClearancePage, StoreThatCannotBeSavedKeepsThePageModified)
{
    const auto station = Station();
    // Has to come before the folder is moved, while the store can still be written.
    Store(*station, {true, 20, 3, 0, 0});
    // The folder's place is taken by a file: nothing can be written there.
    QFile blocker(m_registry.Path(u"blocked"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Puts the ports folder below a plain file, where no folder can be created.
    file::GetDirectoryMap().Register(2, QString(), u"Ports and Regions"_s, u"PortsAndRegions"_s, QString(),
                                     m_registry.Path(u"blocked/ports"_s), 1);
    // Records the message boxes, so the test can check them without a user to close them.
    zvtest::CScriptedInteraction interaction;
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CPortPageClearance page(&port, nullptr);
    Open(page);
    page.GetDepthCtrl()->SetValue(M(10));
    page.OnHeightsChanged();
    // A failed save must return false and leave the page modified, or the user's entry would pass
    // for stored.
    EXPECT_FALSE(page.Apply());
    EXPECT_TRUE(page.IsModified());
    ASSERT_EQ(interaction.boxes.size(), 1);
    EXPECT_TRUE(interaction.boxes[0].text.contains(hv::CStore::GetStoreFilePath()));
    // The type also carries other flags, so the mask picks out the icon before it is compared.
    EXPECT_EQ(interaction.boxes[0].type & mfcx::MB_ICONMASK, mfcx::MB_ICONERROR);
    pvc::CDistance low = M(0), high = M(0);
    EXPECT_TRUE(port.GetSafeHeightRange(low, high));
    // Had the failed depth of 10 been taken over, the minimum would be 2.5 - 10 = -7.5.
    EXPECT_DOUBLE_EQ(pvc::Metres(low), -0.5) << "the old range stays";
}

TEST_F(ClearancePage, SecondReferenceCaptionFollowsTheTideType)
{
    const auto station = Station();
    const struct
    {
        int type;
        QString caption;
        bool narrowed;
    } cases[] = {
        {1, u"above MHWS ("_s, true}, {2, u"above MHHW ("_s, true}, {0, u"above MHHW or MHWS ("_s, false}};
    // The full-width caption of an unknown tide type is where the others start from.
    std::optional<QRect> wide;
    int edit = 0;
    // The unknown type must come first, because its layout supplies the measures the two narrowed
    // ones are compared with.
    for (const auto& c : {cases[2], cases[0], cases[1]})
    {
        zvtest::CScriptedPortPredictor port(station.get());
        port.Script().tideType = c.type;
        hv::CPortPageClearance page(&port, nullptr);
        Open(page);
        EXPECT_EQ(page.GetAboveHighWaterRadio()->text(), c.caption);
        if (!wide)
        {
            wide = page.GetAboveHighWaterRadio()->geometry();
            edit = page.GetHighWaterCtrl()->x();
        }
        // The narrowed button is six fifths of the HAT button's width, in whole pixels, and the
        // edit moves left by what the button lost. For example, a HAT button of 100 and a full
        // width of 200 give 120 and a shift of 80.
        const int narrow = page.GetAboveHatRadio()->width() * 6 / 5;
        EXPECT_EQ(page.GetAboveHighWaterRadio()->width(), c.narrowed ? narrow : wide->width()) << c.type;
        EXPECT_EQ(page.GetHighWaterCtrl()->x(), c.narrowed ? edit - (wide->width() - narrow) : edit)
            << c.type;
    }
}

TEST_F(ClearancePage, VesselLineLinksToTheOptionsAndFollowsTheVessel)
{
    const auto station = Station();
    Store(*station, {true, 20, 3, 0, 0});
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CPortPageClearance page(&port, nullptr);
    Open(page);
    EXPECT_EQ(page.GetVesselLink()->text(), u"Mast Height %1, Draught %2, Under Keel Allowance %3"_s.arg(
                                                Height(12), Height(2), Height(0.5)));
    // Sends a press and a release straight to the link. The release names the left button as its
    // cause but lists no button as still held, as Qt does for a real click.
    const auto click = [&page]
    {
        QWidget* link = page.GetVesselLink();
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, link->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, link->mapToGlobal(at), Qt::LeftButton, {}, {});
        QApplication::sendEvent(link, &press);
        QApplication::sendEvent(link, &release);
    };
    click(); // no hook: nothing
    std::vector<int> keys;
    hv::SetShowOptionsPageHook([&keys](int key) { keys.push_back(key); });
    click();
    // Exactly one call with key 0: the earlier click without a hook must not be kept and delivered
    // later.
    EXPECT_EQ(keys, std::vector<int>{0});

    // A new vessel recomputes the range at once.
    hv::SetVesselData(M(15), M(3), M(1), nullptr);
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetLowerSafe()), 1);
    EXPECT_DOUBLE_EQ(pvc::Metres(page.GetUpperSafe()), 5.5 + 20 - 15);
    EXPECT_TRUE(page.GetVesselLink()->text().startsWith(u"Mast Height "_s + Height(15)));
}

TEST_F(ClearancePage, LowPageShowsTheHintInsteadOfThePicture)
{
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    hv::CPortPageClearance page(&port, nullptr);
    Open(page);
    EXPECT_TRUE(page.GetPicture()->isVisible());
    EXPECT_FALSE(page.GetHint()->isVisible());
    EXPECT_EQ(page.GetPicture()->GetBitmapSize(), QSize(456, 198));
    // Takes away all but 40 pixels of the picture's height, which is too little to show it, so the
    // hint takes its place.
    page.resize(page.width(), page.height() - (page.GetPicture()->height() - 40));
    EXPECT_FALSE(page.GetPicture()->isVisible());
    EXPECT_TRUE(page.GetHint()->isVisible());
    EXPECT_EQ(page.GetHint()->text(), u"Expand this dialog to display a diagram"_s);
}
} // namespace

namespace
{
// A damaged or foreign store may hold values that are no numbers or absurd: the page opens, shows no
// range, and refuses to store what its controls cannot read.
TEST_F(ClearancePage, ValuesThatAreNoNumbersAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* what;
        SRecord record;
    } cases[] = {
        {"no numbers", {true, nan, nan, nan, nan}},
        {"absurd", {false, 1e300, -1e300, 1e300, -1e300}},
    };
    for (const auto& c : cases)
    {
        const auto station = Station();
        Store(*station, c.record);
        zvtest::CScriptedInteraction interaction;
        zvtest::CScriptedPortPredictor port(station.get());
        // Otherwise the station's good levels would be used in place of the stored bad ones.
        port.Script().levels = {};
        hv::CPortPageClearance page(&port, nullptr);
        Open(page);
        pvc::CDistance low = M(0), high = M(0);
        port.GetSafeHeightRange(low, high);
        // A comparison with a value that is no number is false, so the first case passes through
        // the comparison alone. For the absurd one, a depth of -1e300 puts the minimum near 1e300,
        // above any maximum.
        EXPECT_FALSE(pvc::Metres(high) > pvc::Metres(low) && std::isfinite(pvc::Metres(low))) << c.what;
        page.OnHeightsChanged();
        // Refusal is expected only where the depth is no number; an absurd but finite value is
        // still a number.
        if (std::isnan(c.record.depth))
        {
            EXPECT_FALSE(page.Apply()) << c.what;
            EXPECT_TRUE(page.IsModified()) << c.what;
        }
    }
}
} // namespace

namespace
{
// In a port's sheet, hostile entries in the lowest obstruction are refused with a message or taken
// whole: Apply stores what the field shows and the other pages stay reachable.
TEST_F(ClearancePage, HostileEntriesAreRefusedAndNeverHoldTheSheet)
{
    zvtest::CScriptedInteraction interaction;
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    // Registers the makers the sheet builds its pages from, so it has to run before the sheet is
    // opened. They are global and are cleared at the end of the test.
    hv::InstallStationPages(nullptr);
    ASSERT_TRUE(port.OpenPropertySheet(nullptr, false));
    hv::CPropSheet* sheet = port.GetPropertySheet();
    const int index = port.GetClearancePageIndex();
    auto* page = dynamic_cast<hv::CPortPageClearance*>(sheet->GetPage(index));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(index));
    QCoreApplication::processEvents();
    // The scripted station gives a HAT, so the field is open without typing a level first.
    ASSERT_TRUE(page->GetObstructionCtrl()->isEnabled());
    // The valid entry is 2.5, shown as "2.5 m", and it is the value the store must hold after
    // Apply.
    zvtest::ExpectHostileEntriesRefused(*page->GetObstructionCtrl(), interaction, u"2.5"_s, u"2.5 m"_s);
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->IsModified());
    // Refused entries may have raised boxes already, so only the ones added by Apply are of
    // interest.
    const qsizetype boxes = interaction.boxes.size();
    ASSERT_TRUE(sheet->ApplyChanges());
    EXPECT_EQ(interaction.boxes.size(), boxes);
    ASSERT_TRUE(Stored(*station));
    EXPECT_DOUBLE_EQ(Stored(*station)->obstruction, 2.5);
    // A page that refused to lose the focus would make SetActivePage fail here.
    for (int i = 0; i < sheet->GetPageCount(); ++i)
        EXPECT_TRUE(sheet->SetActivePage(i)) << i;
    port.DestroyPropertySheet();
    hv::SetStationPageMakers({});
}

// In a port's sheet Apply hands the range to the predictor and makes the other pages read it again.
TEST_F(ClearancePage, ApplyInTheSheetRefreshesTheOtherPages)
{
    const auto station = Station();
    zvtest::CScriptedPortPredictor port(station.get());
    hv::InstallStationPages(nullptr);
    ASSERT_TRUE(port.OpenPropertySheet(nullptr, false));
    hv::CPropSheet* sheet = port.GetPropertySheet();
    const int index = port.GetClearancePageIndex();
    auto* page = dynamic_cast<hv::CPortPageClearance*>(sheet->GetPage(index));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(index));
    pvc::CDistance low = M(0), high = M(0);
    // Nothing is stored for this new station, so a true answer after Apply can only come from this
    // Apply.
    EXPECT_FALSE(port.GetSafeHeightRange(low, high));

    // Every other page has been read once and waits for news.
    for (int i = 0; i < sheet->GetPageCount(); ++i)
    {
        if (i == index)
            continue;
        // Opening and leaving a page uses up its first read. Without that, a request still pending
        // from the start could pass for one made by Apply.
        sheet->GetPage(i)->EnsureInitialised();
        sheet->GetPage(i)->OnSetActive();
        sheet->GetPage(i)->OnKillActive();
        ASSERT_FALSE(sheet->GetPage(i)->IsRefreshRequested()) << i;
    }
    page->GetDepthCtrl()->SetValue(M(4));
    page->OnHeightsChanged();
    ASSERT_TRUE(page->IsModified());
    ASSERT_TRUE(sheet->ApplyChanges());
    EXPECT_FALSE(page->IsModified());
    EXPECT_TRUE(port.GetSafeHeightRange(low, high));
    // The predictor itself must have the new range: 2.5 - 4 = -1.5.
    EXPECT_DOUBLE_EQ(pvc::Metres(low), 2.5 - 4);
    // The hidden pages only have to be marked here; the test doesn't wait for them to read again.
    for (int i = 0; i < sheet->GetPageCount(); ++i)
    {
        if (i != index)
        {
            EXPECT_TRUE(sheet->GetPage(i)->IsRefreshRequested()) << i;
        }
    }
    port.DestroyPropertySheet();
    hv::SetStationPageMakers({});
}
} // namespace
