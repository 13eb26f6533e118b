// The sheet header panel over a scripted port server: the daylight-saving combo of the station's zone
// time, Enter and Escape closing the sheet, the reference-port link and its "<<none>>", the secondary
// quality text, the height re-formatted on a change of units, failed answers, and how it looks.

#include "doc/widgets/FeatureHeaderDlg.h"

#include "api/ZvkespLib.h"
#include "core/ApplicationValueFormats.h"
#include "core/FormatterDBs.h"
#include "doc/Doc.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "doc/PropSheet.h"
#include "doc/ScriptedServerTesting.h"
#include "doc/ServerAccess.h"
#include "doc/StationCellTesting.h"
#include "doc/widgets/PredictorPages.h"
#include "doc/widgets/TideHeightWnd.h"
#include "doc/widgets/PageTestHelpers.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XPropPage.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
namespace st = zvtest::stations;

namespace
{
using zvtest::pages::Utc;

// Noon in UTC, so the same clock reading serves as zone time and as UTC. SetUp makes it the
// prediction time of every test, and the literal "14 Sep 2025 12:00" below depends on it.
const pvc::CDateTime kNoon =
    pvc::CDateTime::FromLocalDateTime(2025, 9, 14, 12, 0, 0, 0, Utc(), pvc::CDateTime::AutomaticDst);

// A port server whose height and zone the test sets; nothing else is asked of it.
class CScriptedPort final : public zvtest::CScripted<IPortHarmonic3>
{
public:
    HRESULT QueryInterface(com::REFIID iid, void** object) override
    {
        // Both interfaces are offered, so a caller may ask for the plain port or for the harmonic
        // one and reaches the same object.
        return Answer<IPortHarmonic3>(iid, object, {IPort3::iid, IPortHarmonic3::iid});
    }

    HRESULT PredictedHeight(DATE, double* metres, tagResultCode* result) override
    {
        *metres = height;
        *result = code;
        // The height and the code are written even when the call is set to fail. A panel that
        // looked only at the outputs would then show a believable height, which is what the
        // "failed call" case is there to catch.
        return callResult;
    }
    HRESULT PredictedHWLW(DATE, double, VARIANT*, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    // The offset is a fraction of a day, so 1.0 / 24 is one hour. Like the height, it is written
    // whatever zoneResult says.
    HRESULT get_ZoneTime(double* offset) override
    {
        *offset = zoneDays;
        return zoneResult;
    }
    HRESULT HighestHW(double*, tagResultCode*) override { return E_NOTIMPL; }
    HRESULT LowestHW(double*, tagResultCode*) override { return E_NOTIMPL; }
    HRESULT HighestLW(double*, tagResultCode*) override { return E_NOTIMPL; }
    HRESULT LowestLW(double*, tagResultCode*) override { return E_NOTIMPL; }
    HRESULT get_TideType(int*) override { return E_NOTIMPL; }
    HRESULT get_HeightAvailable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_HWLWAvailable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_LevelsAvailable(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT MeanSeaLevel(double*, tagResultCode*) override { return E_NOTIMPL; }
    HRESULT get_DaysToSprings(double*) override { return E_NOTIMPL; }
    HRESULT get_HWLWApproximate(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT HighestAstronomicalTide(double*, tagResultCode*) override { return E_NOTIMPL; }
    HRESULT LowestAstronomicalTide(double*, tagResultCode*) override { return E_NOTIMPL; }
    HRESULT Load(short, short, BSTR, BSTR) override { return S_OK; }

    double height = 1.5;
    // Separate from callResult: a call can return S_OK and still report through this code that
    // there is no height.
    tagResultCode code = Result_Success;
    HRESULT callResult = S_OK;
    double zoneDays = 0;
    HRESULT zoneResult = S_OK;

private:
    // Private, so a test can neither put the object on the stack nor delete it; its life ends with
    // its last reference.
    ~CScriptedPort() = default;
};

// A port predictor on a scripted server (or none, before Script).
class CTestPort : public hv::CPredictorPortHarmonic
{
public:
    explicit CTestPort(hv::CFeature_Point* feature) : CPredictorPortHarmonic(feature) {}
    // Puts a fresh server with the default answers (1.5 m, offset 0, all successful) in place and
    // hands it out for changes. The reference is good only while the predictor keeps that server;
    // a second call replaces it.
    CScriptedPort& Script()
    {
        auto* port = new CScriptedPort;
        m_Server = port;
        return *port;
    }
};

// The panel with the time-zone mode the test chooses; the application's own never reads 2.
class CTestHeader : public hv::CPortHeaderDlg
{
public:
    CTestHeader(hv::CPredictorPort* port, int mode) : CPortHeaderDlg(port, nullptr), m_mode(mode) {}
    void SetMode(int mode) { m_mode = mode; }

protected:
    int GetDisplayMode() const override { return m_mode; }

private:
    int m_mode;
};

// A page that counts its refreshes.
class CCountingPage : public mfcx::CXPropPage
{
public:
    // Only counts, so a test can tell a page that was refreshed at once from one that was merely
    // marked for it.
    void RefreshFromModel() override { ++refreshes; }
    int refreshes = 0;
};

// Harmonic ports of kinds 0 and 2 (one of secondary quality), secondary ports of kinds 1 and 3 on the
// first port, and one secondary port that names no reference.
std::string Cell()
{
    // The records are joined in the order nodes, stations, link. The numbers 1 to 6 given to the
    // stations are those the link at the end refers to.
    std::string b = st::CellHeader();
    for (std::uint32_t n = 1; n <= 6; ++n)
        b +=
            st::Node(static_cast<std::uint16_t>(2 + n), n, 511234567 + static_cast<std::int32_t>(n) * 100000);
    b += st::Station(10, 140, 1, 1, "P1,DOVER", "", "021");
    b += st::Station(11, 140, 2, 2, "P2,SHEERNESS", "", "041");
    b += st::Station(12, 140, 3, 3, "P3,WHITSTABLE", "", "040");
    b += st::Station(13, 141, 4, 4, "S1,MARGATE", "", "0F1");
    b += st::Station(14, 141, 5, 5, "S2,RAMSGATE", "", "071");
    b += st::Station(15, 141, 6, 6, "S3,DEAL", "", "071");
    b += st::Link(20, 7, {1, 4, 5});
    return b;
}

// The expected text comes from a formatter database of its own with its default locale, so it does
// not lean on whatever formats the application has set. The style pair 1, 2 has to match the one
// the panel uses.
QString DateTimeText(const pvc::CDateTime& time, const pvc::CTimeZone& zone)
{
    const auto db = std::make_shared<pvcui::CDateTimeFormatterDB>();
    QString text;
    db->Get(1, 2, zone, db->GetLocale(), db->GetDstMode())->Format(text, time);
    return text;
}

// Reads the control itself. Comparing it with the panel's getters shows that the text kept in the
// panel also reached the window.
QString ControlText(const QWidget& panel, int id)
{
    return mfcx::GetWindowText(mfcx::GetDlgItem(&panel, id));
}

// Each test gets its own cell of six stations and starts at kNoon. The prediction time, the page
// makers and the value formats are global and outlive a test, so SetUp and TearDown put them into
// a known state. The cell is a member and goes after TearDown, so panels deleted there still find
// their stations.
class FeatureHeaderDlg : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        st::Load(m_cell, Cell());
        hv::SetPredictionTime(kNoon, nullptr);
    }
    void TearDown() override
    {
        // Closed sheets go now, with the panels they hold.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Later suites start from bare sheets.
        hv::SetStationPageMakers({});
        // One test installs formats that live on its own stack; clearing the pointer keeps later
        // tests from reading them.
        hv::SetApplicationValueFormats(nullptr);
        WidgetTest::TearDown();
    }
    hv::CFeature_Point* Station(const char16_t* number)
    {
        return st::ByNumber(m_cell, QString::fromUtf16(number));
    }
    // A made panel, shown so that it joins its interests and fills itself.
    static void Show(hv::CFeatureHeaderDlg& panel, int templateId = hv::IDD_FEATURE_HEADER)
    {
        // A failed ASSERT leaves only this helper, which must therefore return void; the calling
        // test goes on.
        ASSERT_TRUE(panel.Create(templateId, nullptr));
        panel.show();
    }

    hv::CCell_AreaData m_cell{hv::CAreaNumber(1), 3};
};

// Runs the three time-zone modes over one port. The combo and its label exist in each mode with
// all six entries, but are visible and enabled only in mode 2, the station's own zone time.
TEST_F(FeatureHeaderDlg, OffsetComboOffersSixShiftsOnlyInTheStationsZoneTime)
{
    CTestPort port(Station(u"P1"));
    port.Script().zoneDays = 1.0 / 24;
    for (const int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        CTestHeader panel(&port, mode);
        Show(panel);
        QComboBox* combo = panel.GetOffsetCombo();
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(panel.GetOffsetLabel(), nullptr);
        EXPECT_EQ(combo->isVisible(), mode == 2);
        EXPECT_EQ(combo->isEnabled(), mode == 2);
        EXPECT_EQ(panel.GetOffsetLabel()->isVisible(), mode == 2);
        EXPECT_EQ(panel.GetOffsetLabel()->text(), u"Daylight saving"_s);
        ASSERT_EQ(combo->count(), 6);
        const QString texts[] = {u"0.0 Hours"_s, u"0.5 Hours"_s, u"1.0 Hours"_s,
                                 u"1.5 Hours"_s, u"2.0 Hours"_s, u"2.5 Hours"_s};
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_EQ(combo->itemText(i), texts[i]);
            // The minutes travel with the entry as its data, in steps of 30: index 3 carries 90.
            EXPECT_EQ(combo->itemData(i).toInt(), 30 * i);
        }
        // The station's zone is named by its own offset, without the shift.
        const QString zone = mode == 0   ? hv::GetUtcTimeZoneName()
                             : mode == 1 ? hv::GetSystemTimeZoneName(kNoon)
                                         : port.GetZoneTime().GetOffsetText(0);
        EXPECT_EQ(panel.GetZoneText(), zone);
        EXPECT_EQ(ControlText(panel, hv::IDC_HEADER_ZONE), zone);
    }
}

// Checks the choice twice, through the free function and through a panel that gets the same offset
// in days. 45 lies 15 from both 30 and 60 and takes the first, index 1; 89 is nearest to 90, index
// 3; 600 and -90 fall outside the list and end at its last and first entries.
TEST_F(FeatureHeaderDlg, OffsetComboSelectsTheShiftNearestThePredictorsOffset)
{
    const struct
    {
        int minutes;
        int index;
    } cases[] = {
        {0, 0},  {14, 0}, {15, 0}, // equally near: the first
        {16, 1}, {45, 1}, {89, 3}, {150, 5}, {600, 5}, {-90, 0},
    };
    CTestPort port(Station(u"P1"));
    port.Script();
    CTestHeader panel(&port, 2);
    Show(panel);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(hv::NearestMinuteOffset(c.minutes), c.index);
        // Offsets are kept in days, so 45 minutes is stored as 0.03125. The panel must come back
        // to whole minutes, or the ties at 15 and 45 could tip to the next entry.
        port.SetTimeOffset(pvc::CDateTimeSpan::FromDays(c.minutes / 1440.0));
        panel.Refresh();
        EXPECT_EQ(panel.GetOffsetSelection(), c.index);
        EXPECT_EQ(panel.GetOffsetCombo()->currentIndex(), c.index);
    }
}

TEST_F(FeatureHeaderDlg, ChoosingAShiftMovesTheShownTimeAndRefreshesEveryPage)
{
    CTestPort port(Station(u"P1"));
    port.Script().zoneDays = 1.0 / 24;
    // Declared after the port and so destroyed before it. The panel becomes the sheet's child and
    // keeps a plain pointer to the port, so the port has to live longer.
    mfcx::CXPropSheet sheet;
    auto active = std::make_shared<CCountingPage>();
    auto other = std::make_shared<CCountingPage>();
    sheet.AddSharedPage(active);
    sheet.AddSharedPage(other);
    auto* panel = new CTestHeader(&port, 2);
    ASSERT_TRUE(panel->Create(hv::IDD_FEATURE_HEADER, &sheet));
    sheet.show();
    panel->show();
    EXPECT_EQ(panel->GetParentSheet(), &sheet);
    const QString zoneBefore = panel->GetZoneText();
    // The panel's text goes on with the height, so only its leading part, as long as the expected
    // date and time, is compared.
    EXPECT_EQ(panel->GetDateTimeText().left(DateTimeText(kNoon, port.GetEffectiveZoneTime()).size()),
              DateTimeText(kNoon, port.GetEffectiveZoneTime()));
    // Taken after the sheet is shown, since showing may already have refreshed the page.
    const int refreshes = active->refreshes;

    // Setting the index from code does not make a QComboBox emit activated, which it keeps for the
    // user's choice. The signal is therefore sent by hand, after the index, as a real choice would
    // do it.
    panel->GetOffsetCombo()->setCurrentIndex(3);
    emit panel->GetOffsetCombo()->activated(3);

    // 90 minutes is 0.0625 of a day; the tolerance allows for the arithmetic in days.
    EXPECT_NEAR(port.GetTimeOffset().GetValue() * 1440, 90, 1e-9);
    EXPECT_EQ(panel->GetOffsetSelection(), 3);
    pvc::CTimeZone shifted = port.GetZoneTime();
    // Bias is the number of minutes added to local time to reach UTC, so taking 90 away makes the
    // shown clock 90 minutes later.
    shifted.Bias -= 90;
    EXPECT_TRUE(panel->GetDateTimeText().startsWith(DateTimeText(kNoon, shifted)))
        << panel->GetDateTimeText().toStdString();
    // Makes sure that the shift is visible in the text at all; otherwise the check before it would
    // pass on a panel that ignored the choice.
    EXPECT_NE(DateTimeText(kNoon, shifted), DateTimeText(kNoon, port.GetZoneTime()));
    EXPECT_EQ(panel->GetZoneText(), zoneBefore); // the zone's own offset still names it
    EXPECT_GT(active->refreshes, refreshes);
    // The page that is not in front is only marked, and its refresh is left for later; the active
    // page was refreshed already.
    EXPECT_TRUE(other->IsRefreshRequested());
}

// Opens a real station sheet for each key, as a key press closes the sheet it is sent to. Both the
// predictor and the station must afterwards know of no open sheet.
TEST_F(FeatureHeaderDlg, EnterOrEscapeInThePanelClosesTheWholeSheet)
{
    // Without the installed makers the sheet would have no header panel to send the key to.
    hv::InstallStationPages(nullptr);
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
    {
        SCOPED_TRACE(key);
        CTestPort port(Station(u"P1"));
        ASSERT_TRUE(port.OpenPropertySheet(nullptr, false));
        hv::CPropSheet* sheet = port.GetPropertySheet();
        auto* panel = dynamic_cast<hv::CPortHeaderDlg*>(sheet->GetHeaderWnd());
        ASSERT_NE(panel, nullptr);
        sheet->show();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // A label takes no keys: the press goes on to the panel, as from any control of it.
        QApplication::sendEvent(mfcx::GetDlgItem(panel, hv::IDC_HEADER_POSITION), &press);
        // Closing is finished by posted events, so these are delivered before the sheet is looked
        // for.
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(port.GetPropertySheet(), nullptr);
        EXPECT_FALSE(port.GetFeature()->IsPropertySheetOpen());
    }
}

// Goes through the kinds 0 to 3 and tells template 4048 from 144 by the line of text that only the
// former has. Of the four stations only S2, of kind 3, gets it.
TEST_F(FeatureHeaderDlg, PortSheetsGetTheHeaderOfTheirKindAndStreamsNoneYet)
{
    hv::InstallStationPages(nullptr);
    const struct
    {
        const char16_t* number;
        int kind;
        bool basedOn; // the "Predictions are based on " line of template 4048
    } cases[] = {{u"P1", 0, false}, {u"P2", 2, false}, {u"S1", 1, false}, {u"S2", 3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.number).toStdString());
        hv::CFeature_Point* station = Station(c.number);
        // Checks the test data first, so that a wrongly built cell is not taken for a wrongly
        // chosen panel.
        ASSERT_EQ(station->GetKind(), c.kind);
        CTestPort port(station);
        ASSERT_TRUE(port.OpenPropertySheet(nullptr, false));
        hv::CPropSheet* sheet = port.GetPropertySheet();
        auto* panel = dynamic_cast<hv::CPortHeaderDlg*>(sheet->GetHeaderWnd());
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), sheet);
        // The panel was made without a parent and taken in by the sheet, so it must have stopped
        // being a window of its own.
        EXPECT_FALSE(panel->isWindow());
        bool basedOn = false;
        // The line has no control id to look it up by, so the labels are searched by their text.
        for (const QLabel* label : panel->findChildren<QLabel*>())
            basedOn = basedOn || label->text() == u"Predictions are based on "_s;
        EXPECT_EQ(basedOn, c.basedOn);
        EXPECT_EQ(panel->GetPositionText(), station->GetPositionText(true, true));
        EXPECT_FALSE(panel->GetPositionText().isEmpty());
        port.DestroyPropertySheet();
    }
    EXPECT_EQ(hv::GetHeaderTemplateId(5), hv::IDD_STREAM_HEADER);
    // The station here is a port, so the null result comes from the predictor being a stream's.
    // The temporary predictor lives until the whole comparison is done.
    EXPECT_EQ(
        hv::MakeStationHeader(*std::make_unique<hv::CPredictorStreamNonHarmonic>(Station(u"P1")), nullptr),
        nullptr);
}

// Covers a reference link on both templates and a secondary port that no link record names. A
// click must open the sheet of the reference station P1, not that of the port whose panel holds
// the link.
TEST_F(FeatureHeaderDlg, SecondaryPortsLinkToTheirReferenceOrShowNone)
{
    hv::CDoc doc;
    const struct
    {
        const char16_t* number;
        int templateId;
        QString link;
    } cases[] = {
        {u"S1", hv::IDD_FEATURE_HEADER, u"Dover"_s},
        {u"S2", hv::IDD_SECONDARY_PORT_HEADER, u"Dover"_s},
        {u"S3", hv::IDD_SECONDARY_PORT_HEADER, u"<<none>>"_s},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.number).toStdString());
        CTestPort port(Station(c.number));
        port.Script();
        CTestHeader panel(&port, 0);
        Show(panel, c.templateId);
        hv::CFeaturePointHyperLink& link = panel.GetLink();
        ASSERT_TRUE(link.IsAttached());
        // The link now answers to the id of the template's item, so a lookup by id finds the link
        // itself.
        EXPECT_EQ(mfcx::GetDlgItem(&panel, hv::IDC_HEADER_LINK), &link);
        EXPECT_EQ(link.text(), c.link);
        EXPECT_EQ(link.GetFeature(), port.GetFeature());
        // Attached once: a later refresh keeps the link as it is.
        panel.Refresh();
        EXPECT_EQ(mfcx::GetDlgItem(&panel, hv::IDC_HEADER_LINK), &link);

        hv::CFeature_Point* reference = Station(u"P1");
        const bool hasReference = c.link != u"<<none>>"_s;
        EXPECT_EQ(link.OnClick(link.text()), hasReference);
        EXPECT_EQ(reference->IsPropertySheetOpen(), hasReference);
        // Closed before the next case. S3 expects no open sheet at P1, and one left over from S2
        // would make it fail.
        if (reference->IsPropertySheetOpen())
            reference->GetPredictor()->DestroyPropertySheet();
    }
    // Only a dialog item can be taken over.
    hv::CFeaturePointHyperLink stray(nullptr);
    QWidget empty;
    // The empty widget has no item with that id. A refused link must keep neither the feature nor
    // the text, as if it had never been asked.
    EXPECT_FALSE(stray.Attach(hv::IDC_HEADER_LINK, &empty, Station(u"S1"), u"x"_s));
    EXPECT_EQ(stray.GetFeature(), nullptr);
    EXPECT_TRUE(stray.text().isEmpty());
}

// The quality text uses the same control id as the reference link, but stays a plain text: the
// link is not attached for a harmonic port. P2 is of kind 2 and still says nothing; only P3 does.
TEST_F(FeatureHeaderDlg, OnlyHarmonicPortsOfSecondaryQualitySaySo)
{
    const QString quality = u"Predictions for this port are of secondary quality"_s;
    const struct
    {
        const char16_t* number;
        QString text;
    } cases[] = {{u"P1", QString()}, {u"P2", QString()}, {u"P3", quality}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.number).toStdString());
        CTestPort port(Station(c.number));
        port.Script();
        CTestHeader panel(&port, 0);
        Show(panel);
        EXPECT_EQ(ControlText(panel, hv::IDC_HEADER_LINK), c.text);
        EXPECT_FALSE(panel.GetLink().IsAttached());
    }
}

TEST_F(FeatureHeaderDlg, HeightFollowsUnitsTimeAndZoneAtOnce)
{
    // Declared before the panel, so it outlives the panel that listens to its publisher.
    hv::SValueFormats formats;
    formats.registries = hv::CreateFormatterDBs();
    hv::SetApplicationValueFormats(&formats);
    CTestPort port(Station(u"P1"));
    port.Script().height = 2.0;
    CTestHeader panel(&port, 0);
    Show(panel);
    const QString time = DateTimeText(kNoon, Utc());
    // Spelled out in full once, to pin the two spaces, the single decimal and the datum's name;
    // the later checks build their expected text from the formatters.
    EXPECT_EQ(panel.GetDateTimeText(), u"14 Sep 2025 12:00  2.0 m above Chart Datum"_s);
    EXPECT_EQ(ControlText(panel, hv::IDC_HEADER_DATE_TIME), panel.GetDateTimeText());
    const QString metres = panel.GetDateTimeText();

    ASSERT_TRUE(CAccess_ValueFormats(formats).ApplyHeightUnits(1));
    // Publishing is what tells the panel of the new unit; no Refresh is called here.
    formats.publisher->Publish();
    EXPECT_EQ(panel.GetDateTimeText(),
              time + u"  "_s + hv::FormatShownHeight(2.0) + u" above "_s + port.GetDatumName());
    // Proves that the unit really changed the text, as the check before it would also hold if
    // nothing had changed.
    EXPECT_NE(panel.GetDateTimeText(), metres);

    const pvc::CDateTime later = kNoon + pvc::CDateTimeSpan::FromDays(1.0 / 24);
    hv::SetPredictionTime(later, nullptr);
    EXPECT_TRUE(panel.GetDateTimeText().startsWith(DateTimeText(later, Utc())));
    // The mode stays the same, so this refill must give the same time again.
    hv::NotifyTimeZoneChanged(nullptr);
    EXPECT_TRUE(panel.GetDateTimeText().startsWith(DateTimeText(later, Utc())));
    ASSERT_TRUE(CAccess_ValueFormats(formats).ApplyHeightUnits(0));
}

TEST_F(FeatureHeaderDlg, AHiddenPanelCatchesUpWhenShownAndAClosedSheetsPanelAsksNothing)
{
    CTestPort port(Station(u"P1"));
    port.Script();
    CTestHeader panel(&port, 0);
    Show(panel);
    panel.hide();
    const pvc::CDateTime later = kNoon + pvc::CDateTimeSpan::FromDays(2.0 / 24);
    hv::SetPredictionTime(later, nullptr);
    // While hidden the panel only notes that it is out of date, so the old noon text is still
    // there; showing it brings the new time in.
    EXPECT_TRUE(panel.GetDateTimeText().startsWith(DateTimeText(kNoon, Utc())));
    panel.show();
    EXPECT_TRUE(panel.GetDateTimeText().startsWith(DateTimeText(later, Utc())));

    // The sheet goes with the event loop, after its predictor.
    hv::InstallStationPages(nullptr);
    auto gone = std::make_unique<CTestPort>(Station(u"P2"));
    ASSERT_TRUE(gone->OpenPropertySheet(nullptr, false));
    // Shown once, so that its panel joins the interests and is still listening when the predictor
    // goes.
    gone->GetPropertySheet()->show();
    gone.reset();
    // The closed sheet's panel still holds a pointer to the destroyed predictor. Nothing is
    // compared here: the test passes if the two notices do not make the panel use that pointer.
    hv::SetPredictionTime(kNoon, nullptr);
    hv::NotifyTimeZoneChanged(nullptr);
}

// Each row spoils one link in the chain: the object, the call, the result code or the number
// itself. Not-a-number and infinity arrive with full success, so the value must be checked as well
// as the codes.
TEST_F(FeatureHeaderDlg, FailedAnswersShowTheTimeAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* name;
        bool server;
        double height;
        tagResultCode code;
        HRESULT call;
        HRESULT zone;
    } cases[] = {
        {"no server object", false, 1.0, Result_Success, S_OK, S_OK},
        {"failed call", true, 1.0, Result_Success, E_FAIL, E_FAIL},
        {"not a success", true, 1.0, Result_NotInitialised, S_OK, S_OK},
        {"no number", true, nan, Result_Success, S_OK, S_OK},
        {"beyond any number", true, std::numeric_limits<double>::infinity(), Result_Success, S_OK, S_OK},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestPort port(Station(u"P1"));
        if (c.server)
        {
            CScriptedPort& script = port.Script();
            script.height = c.height;
            script.code = c.code;
            script.callResult = c.call;
            script.zoneResult = c.zone;
        }
        for (const int mode : {0, 2})
        {
            CTestHeader panel(&port, mode);
            // The panel is filled by being shown, and the texts are then compared whole, so that
            // even the two spaces before a missing height would be noticed.
            Show(panel);
            // Without the server's zone the station's zone time is UTC.
            EXPECT_EQ(panel.GetDateTimeText(), DateTimeText(kNoon, Utc()));
            EXPECT_FALSE(panel.GetZoneText().isEmpty());
        }
    }
}

TEST_F(FeatureHeaderDlg, LeavesEveryInterestWhenItGoes)
{
    auto& times = hv::CInterest_PredictionTime::GetMonitor();
    auto& zones = hv::CInterest_TimeZone::GetMonitor();
    // Other listeners may exist already, so the counts are compared with those before the panel
    // and not with zero.
    const std::size_t timesBefore = times.GetListenerCount(), zonesBefore = zones.GetListenerCount();
    CTestPort port(Station(u"P1"));
    {
        // The inner block destroys the panel while its port still lives, so only the panel's own
        // leaving is measured.
        CTestHeader panel(&port, 0);
        Show(panel);
        EXPECT_TRUE(times.IsListening(&panel));
        EXPECT_TRUE(zones.IsListening(&panel));
    }
    EXPECT_EQ(times.GetListenerCount(), timesBefore);
    EXPECT_EQ(zones.GetListenerCount(), zonesBefore);
}

// The panel as the sheet shows it: a secondary port in its own zone time with a shift chosen, in the
// fusion style's light palette and a dark one.
TEST_F(FeatureHeaderDlg, LooksAsItsGoldenInLightAndDarkPalettes)
{
    CTestPort port(Station(u"S1"));
    CScriptedPort& script = port.Script();
    script.height = 3.14;
    script.zoneDays = 1.0 / 24;
    // 30 minutes selects "0.5 Hours", so the picture shows a shift other than the first entry.
    port.SetTimeOffset(pvc::CDateTimeSpan::FromDays(30 / 1440.0));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    const struct
    {
        const char* name;
        // Empty means that the application's present palette is used as it is.
        std::optional<QPalette> palette;
    } cases[] = {{"light", std::nullopt}, {"dark", dark}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The application's palette, as its dark mode sets it.
        const QPalette light = QApplication::palette();
        if (c.palette)
            QApplication::setPalette(*c.palette);
        // Made after the palette is set, so its controls start with the colours under test.
        CTestHeader panel(&port, 2);
        panel.setAutoFillBackground(true);
        Show(panel);
        const QImage image = panel.grab().toImage();
        // Put back before the comparison: the picture is already taken, and the next case starts
        // from the original palette.
        QApplication::setPalette(light);
        EXPECT_TRUE(zvtest::MatchesGolden(image, u"app/doc/widgets/golden/port_header_"_s +
                                                     QString::fromLatin1(c.name) + u".png"_s));
    }
}
} // namespace
