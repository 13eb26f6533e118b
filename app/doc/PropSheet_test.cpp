/*
 * Opens, resizes and closes the prediction sheets of test stations through ShowPropertySheet and
 * the windows themselves, then checks what the station, its predictor and the profile hold
 * afterwards. The stations are the program's own port and stream classes; CTestStation gives them
 * a predictor that makes a plain header and simple pages. Those predictors count and remember
 * things in the fixture's SLog, which has to outlive the stations. A closed sheet is deleted by
 * the event loop, so tests call Flush before they look at what is left.
 */
#include "doc/PropSheet.h"

#include "doc/Feature_Point.h"
#include "doc/PortPageNotice.h"
#include "doc/Predictor.h"
#include "doc/StationIcons.h"
#include "geo/CylPoint.h"
#include "mfcx/widgets/IconWnd.h"
#include "pmx/ProfilePrivate.h"
#include "s57/VectorPoint.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"
#include "win/FrameworkException.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// The two flags are read while a sheet is being filled, so a test sets them before it opens the
// sheet; a later change leaves open sheets as they are.
struct SLog
{
    int sheetsMade = 0;
    int predictorsDeleted = 0;
    // Held outside the predictor, so the page survives the predictor's release and the next sheet
    // can start on it.
    int lastActivePage = 0;
    bool pagesThrow = false;
    // With the notice the pages are Graph 0, notice 1 and Table 2; without it Table moves up to 1.
    bool noticePage = true;
};

class CTestPredictor : public hv::CPredictor
{
public:
    CTestPredictor(hv::CFeature_Point* feature, SLog& log) : CPredictor(feature), m_log(log) {}
    ~CTestPredictor() override { ++m_log.predictorsDeleted; }
    pvc::CTimeZone GetZoneTime() override { return pvc::CTimeZone::FromBias(pvc::CDateTimeSpan()); }
    int GetLastActivePage() const override { return m_log.lastActivePage; }
    void SetLastActivePage(int index) override { m_log.lastActivePage = index; }
    int GetOffsetMinutes() const { return m_TimeOffsetMinutes; }

protected:
    // The header has no parent when it is made; the sheet's constructor adopts it.
    std::unique_ptr<hv::CPropSheet> CreatePropertySheet(QWidget* parent) override
    {
        ++m_log.sheetsMade;
        auto* header = new QLabel(u"Header"_s);
        header->setMinimumHeight(40);
        return std::make_unique<hv::CPropSheet>(this, header, parent);
    }
    void AddPages(hv::CPropSheet& sheet) override
    {
        sheet.AddSharedPage(
            std::make_shared<mfcx::CXPropPage>(std::span<const mfcx::SLayoutItem>(), u"Graph"_s));
        // Thrown with one page already in, so the caller is left with a half-filled sheet to
        // dispose of.
        if (m_log.pagesThrow)
            throw win::CArchiveException(win::CArchiveException::genericException);
        if (m_log.noticePage)
            sheet.AddSharedPage(std::make_shared<hv::CPortPageNotice>(this));
        sheet.AddSharedPage(
            std::make_shared<mfcx::CXPropPage>(std::span<const mfcx::SLayoutItem>(), u"Table"_s));
    }

private:
    SLog& m_log;
};

// A station of class Base whose predictor is the test's.
template <class Base> class CTestStation : public Base
{
public:
    CTestStation(SLog& log, const QString& objnam, const QString& data)
        : Base(s57::LongForeignPointer{550, 1, 1}, new s57::CVector_Point(geo::ToCylPoint(Position()))),
          m_log(log)
    {
        this->GetAttributes().Pack({{hv::AttributeObjectName, objnam}, {hv::AttributeStationData, data}});
    }
    // The cast holds because CreatePredictor below makes no other type; a null predictor stays
    // null.
    CTestPredictor* Predictor() const { return static_cast<CTestPredictor*>(this->GetPredictor()); }
    hv::CPropSheet* Sheet() const
    {
        return this->GetPredictor() ? this->GetPredictor()->GetPropertySheet() : nullptr;
    }

protected:
    std::unique_ptr<hv::CPredictor> CreatePredictor() override
    {
        return std::make_unique<CTestPredictor>(this, m_log);
    }

private:
    // Static because it runs for the base constructor's arguments, before the object exists.
    static pvc::CGeoPoint Position()
    {
        pvc::CGeoPoint position;
        position.SetLatLon(51.5, -1.25, 0, pvc::CAngle::Degrees, false);
        return position;
    }
    SLog& m_log;
};
using CPort = CTestStation<hv::CFeature_Port_Harmonic>;
using CStream = CTestStation<hv::CFeature_Stream_NonHarmonic>;

class StationSheetOpening : public zvtest::WidgetTest
{
protected:
    static void Flush()
    {
        // Handling one event can post another, as closing a sheet posts its deletion, hence
        // several rounds.
        for (int i = 0; i < 3; ++i)
        {
            QCoreApplication::sendPostedEvents(nullptr, 0);
            QCoreApplication::processEvents();
        }
    }
    // The width travels as x and the height as y, the same way round as StoredSize reads them.
    static void StoreSize(const QString& entry, QSize size)
    {
        pmx::CProfilePrivate profile(u"Window size"_s);
        profile.SetEntry(entry);
        profile << pmx::CPoint{size.width(), size.height()};
    }
    static QSize StoredSize(const QString& entry)
    {
        pmx::CProfilePrivate profile(u"Window size"_s);
        profile.SetEntry(entry);
        pmx::CPoint size;
        profile >> size;
        return {size.x, size.y};
    }

    zvtest::CScopedProfile m_profile;
    SLog m_log;
};

// With up to nine sheets open another one closes none; with ten, the least recently active goes.
TEST_F(StationSheetOpening, KeepsAtMostTenSheets)
{
    struct Case
    {
        int open;
        int left;
    };
    // One more sheet on top of 1 gives 2 and on top of 9 gives 10; on top of 10 it still gives 10,
    // since one is closed.
    for (const Case c : {Case{1, 2}, Case{9, 10}, Case{10, 10}})
    {
        SCOPED_TRACE(c.open);
        std::vector<std::unique_ptr<CPort>> stations;
        // Makes one station more than will be opened at first; the last one is the newcomer. For
        // 10 open sheets that is stations 0 to 10, with 10 still closed.
        for (int i = 0; i <= c.open; ++i)
            stations.push_back(std::make_unique<CPort>(m_log, QString::number(i) + u",PORT"_s, u"02"_s));
        for (int i = 0; i < c.open; ++i)
            stations[std::size_t(i)]->ShowPropertySheet(nullptr, false);
        Flush();
        // Asking for the oldest sheet again brings it forward: the second oldest is now furthest back.
        if (c.open >= 2)
            stations[0]->ShowPropertySheet(nullptr, false);
        const int before = int(hv::CollectPropertySheets().size());
        stations.back()->ShowPropertySheet(nullptr, false);
        Flush();
        EXPECT_EQ(int(hv::CollectPropertySheets().size()), c.left);
        EXPECT_TRUE(stations.back()->IsPropertySheetOpen());
        // Although opened first, station 0 stays: it was asked for again just before the newcomer.
        EXPECT_TRUE(stations[0]->IsPropertySheetOpen());
        // True just for the last case: 10 + 1 > 10, against 9 + 1 > 10 and 1 + 1 > 2.
        if (before + 1 > c.left)
        {
            // The second oldest went through the station's own closing path: flag, use and predictor.
            EXPECT_FALSE(stations[1]->IsPropertySheetOpen());
            EXPECT_EQ(stations[1]->GetPredictor(), nullptr);
            EXPECT_EQ(stations[1]->GetPredictorUses(), 0);
        }
        // The stations go while their sheets are open, and must take those sheets with them.
        stations.clear();
        Flush();
        EXPECT_TRUE(hv::CollectPropertySheets().isEmpty());
    }
}

TEST_F(StationSheetOpening, NewSheetIsTitledIconedAndPlaced)
{
    CPort port(m_log, u"1423,SAINT PETER'S HARBOUR"_s, u"0H"_s);
    QWidget owner;
    owner.setGeometry(100, 100, 300, 200);
    owner.show();
    port.ShowPropertySheet(&owner, false);
    hv::CPropSheet* sheet = port.Sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), &owner);
    // The number and comma of the object name are dropped and the capitals lowered, with the s
    // after the apostrophe staying small.
    EXPECT_EQ(sheet->windowTitle(), u"Saint Peter's Harbour"_s);
    EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_FALSE(sheet->windowIcon().isNull());
    EXPECT_EQ(sheet->GetAcceleratorId(), 129);
    EXPECT_EQ(sheet->GetPageCount(), 3);
    EXPECT_EQ(sheet->GetHeaderWnd()->parentWidget(), sheet);
    // The icon sits in the bottom-left corner at every size.
    for (const QSize size : {QSize(500, 420), QSize(640, 600)})
    {
        sheet->resize(size);
        auto* icon = sheet->findChild<mfcx::CIconWnd*>(u"station icon"_s);
        ASSERT_NE(icon, nullptr);
        // The icon's top is 34 above the bottom edge, which leaves 2 pixels below it: at height
        // 420 it starts at 386, at 600 at 566.
        EXPECT_EQ(icon->geometry(), QRect(10, size.height() - 34, 32, 32));
        EXPECT_FALSE(icon->Icon().IsEmpty());
    }
}

TEST_F(StationSheetOpening, RemembersTheSizeOfEachKind)
{
    CPort port(m_log, u"1,PORT"_s, u"02"_s);
    CStream stream(m_log, u"S1,Diamond A"_s, u"0"_s);
    StoreSize(u"Stream Property Sheet"_s, QSize(350, 300));
    port.ShowPropertySheet(nullptr, false);
    port.Sheet()->resize(520, 480); // the user sizes the shown sheet
    // The size is stored during the resize itself, so no Flush is needed, and the stream's entry
    // is left alone.
    EXPECT_EQ(StoredSize(u"Port Property Sheet"_s), QSize(520, 480));
    EXPECT_EQ(StoredSize(u"Stream Property Sheet"_s), QSize(350, 300));
    stream.ShowPropertySheet(nullptr, false);
    EXPECT_EQ(stream.Sheet()->size(), QSize(350, 300));

    // Asking again creates nothing: the open sheet takes the stored size again and comes forward.
    StoreSize(u"Port Property Sheet"_s, QSize(610, 500));
    port.ShowPropertySheet(nullptr, false);
    // One sheet for the port and one for the stream; the second request for the port added none.
    EXPECT_EQ(m_log.sheetsMade, 2);
    EXPECT_EQ(port.Sheet()->size(), QSize(610, 500));
    EXPECT_EQ(hv::CollectPropertySheets().front(), port.Sheet());

    // A stored size of 0 either way leaves the sheet's own size; a minimised sheet stores nothing.
    for (const QSize stored : {QSize(0, 500), QSize(700, 0)})
    {
        StoreSize(u"Port Property Sheet"_s, stored);
        port.ShowPropertySheet(nullptr, false);
        EXPECT_EQ(port.Sheet()->size(), QSize(610, 500));
    }
    port.Sheet()->showMinimized();
    port.Sheet()->resize(200, 200);
    // Still the last value of the loop above; had the minimised sheet stored its size, this would
    // read 200 by 200.
    EXPECT_EQ(StoredSize(u"Port Property Sheet"_s), QSize(700, 0));
}

TEST_F(StationSheetOpening, StartPageNoticePageAndOffset)
{
    m_log.lastActivePage = 2;
    CPort port(m_log, u"1,PORT"_s, u"02"_s);
    // The test's own use makes the predictor exist before any sheet, so that an offset can be set
    // on it.
    port.UsePredictor(true);
    // The span is in days, so 30 / 1440 is 30 minutes.
    port.Predictor()->SetTimeOffset(pvc::CDateTimeSpan::FromDays(30.0 / 1440));
    port.ShowPropertySheet(nullptr, false);
    EXPECT_EQ(port.Predictor()->GetOffsetMinutes(), 0); // a new sheet starts unshifted
    EXPECT_EQ(port.Sheet()->GetActiveIndex(), 2);
    port.ShowPropertySheet(nullptr, true);
    EXPECT_EQ(port.Sheet()->GetActiveIndex(), 1);
    EXPECT_EQ(m_log.lastActivePage, 1); // turning pages is remembered for the next sheet

    // Without a notice page the notice request changes nothing.
    m_log.noticePage = false;
    CStream stream(m_log, u"S1,Diamond A"_s, u"0"_s);
    stream.ShowPropertySheet(nullptr, true);
    // This is Table, reached through the last active page that the port's sheet left at 1 in the
    // shared log.
    EXPECT_EQ(stream.Sheet()->GetActiveIndex(), 1);
    port.UsePredictor(false);
}

TEST_F(StationSheetOpening, ClosingTheWindowReleasesThePredictor)
{
    CPort port(m_log, u"1,PORT"_s, u"02"_s);
    port.ShowPropertySheet(nullptr, false);
    QPointer<hv::CPropSheet> sheet = port.Sheet();
    sheet->close();
    Flush();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_FALSE(port.IsPropertySheetOpen());
    // The sheet held the one use of the predictor, so closing it frees the predictor too.
    EXPECT_EQ(port.GetPredictor(), nullptr);
    EXPECT_EQ(m_log.predictorsDeleted, 1);
    // Opening again makes a new predictor and sheet.
    port.ShowPropertySheet(nullptr, false);
    EXPECT_NE(port.Sheet(), nullptr);
    EXPECT_EQ(m_log.sheetsMade, 2);

    // A sheet that goes with its owner still hands the station's sheet back.
    CPort owned(m_log, u"2,PORT"_s, u"02"_s);
    {
        // Leaving the block destroys the owner and with it the child sheet, directly and without a
        // close request. The checks after it run without Flush, so the station must be told during
        // that destruction.
        QWidget owner;
        owned.ShowPropertySheet(&owner, false);
        EXPECT_TRUE(owned.IsPropertySheetOpen());
    }
    EXPECT_FALSE(owned.IsPropertySheetOpen());
    EXPECT_EQ(owned.GetPredictor(), nullptr);
}

TEST_F(StationSheetOpening, FailedPagesLeaveNoSheet)
{
    m_log.pagesThrow = true;
    CPort port(m_log, u"1,PORT"_s, u"02"_s);
    // The exception must end inside this call; one that escaped would fail the test here.
    port.ShowPropertySheet(nullptr, false);
    Flush();
    EXPECT_FALSE(port.IsPropertySheetOpen());
    EXPECT_EQ(port.GetPredictor(), nullptr);
    EXPECT_TRUE(hv::CollectPropertySheets().isEmpty());
    m_log.pagesThrow = false;
    // The same station must open normally after the failure, so nothing of the failed attempt may
    // linger in it.
    port.ShowPropertySheet(nullptr, false);
    EXPECT_NE(port.Sheet(), nullptr);
}
} // namespace
