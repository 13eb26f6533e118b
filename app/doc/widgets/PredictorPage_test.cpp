/*
 * Checks how predictor pages follow application-wide changes. Pages whose refresh only counts its
 * calls are put in a property sheet. The tests then send changes through the global notifiers and
 * compare the counts. A visible page must refresh at each change, a hidden one only once when it
 * is shown, and a destroyed one must have left the listener lists.
 */
#include "doc/PredictorPage.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Interests.h"
#include "doc/widgets/StationPages.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/DisplayPalette.h"
#include "testing/TemporaryRegistry.h"
#include "testing/widgets/WidgetTest.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{
// The application's value formats for one scope.
class CScopedValueFormats
{
public:
    // The registries are filled before the formats are made global, so a reader that finds the
    // pointer also finds formatters behind it.
    CScopedValueFormats()
    {
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
    }
    // The destructor's body runs before m_formats is destroyed, so the global pointer is cleared
    // while its target still exists.
    ~CScopedValueFormats() { hv::SetApplicationValueFormats(nullptr); }
    CAccess_ValueFormats_Publisher& Publisher() { return *m_formats.publisher; }

private:
    hv::SValueFormats m_formats;
};

class PredictorPage : public zvtest::WidgetTest
{
protected:
    zvtest::TemporaryRegistry m_registry;
    CScopedValueFormats m_formats;
    CInterestSubject_DisplayPalette m_palette;
};

// Works over any page class with a virtual RefreshFromModel. The inherited constructors let a test
// make the page as it would the real one.
template <class Page> class CCounting : public Page
{
public:
    using Page::Page;
    // The page's own refresh is not called, which is why these pages can do with a null predictor.
    void RefreshFromModel() override { ++refreshes; }
    int refreshes = 0;
};
using CFakePage = CCounting<hv::CPredictorPage>;

pvc::CDistance Metres(double value)
{
    return pvc::CDistance(value, pvc::CDistance::Metres);
}

// One flag for each of the five changes sent by the first test.
constexpr unsigned kAll = hv::CPredictorPage::listenTimeZone | hv::CPredictorPage::listenPredictionTime |
                          hv::CPredictorPage::listenValueFormats | hv::CPredictorPage::listenClearance |
                          hv::CPredictorPage::listenPalette;

TEST_F(PredictorPage, AHiddenPageRefreshesOnceWhenShownWhateverItMissed)
{
    mfcx::CXPropSheet sheet;
    auto first = std::make_shared<CFakePage>(nullptr, u"One"_s, kAll);
    auto second = std::make_shared<CFakePage>(nullptr, u"Two"_s, kAll);
    sheet.AddSharedPage(first);
    sheet.AddSharedPage(second);
    sheet.show();
    // Showing the second page and then returning to the first leaves both joined, with the first
    // visible and the second hidden.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    ASSERT_TRUE(first->IsJoined());
    ASSERT_TRUE(second->IsJoined());
    // Drops the refreshes caused by showing the pages, so that the counts below come from the
    // changes alone.
    first->refreshes = second->refreshes = 0;

    // The changes reach the pages through the notifiers only; no page is called directly.
    const std::function<void()> changes[] = {
        [] { hv::SetPredictionTime(pvc::CDateTime::Now(), nullptr); },
        [] { hv::NotifyTimeZoneChanged(nullptr); },
        [this] { m_formats.Publisher().Publish(); },
        [] { hv::SetVesselData(Metres(30), Metres(5), Metres(1), nullptr); },
        [this] { m_palette.NotifyAll(); },
    };
    int expected = 0;
    for (const auto& change : changes)
    {
        change();
        // The count must rise by exactly one at each step, from 1 to 5. A page reacting twice to
        // one change fails here as surely as one that misses it.
        EXPECT_EQ(first->refreshes, ++expected);
        EXPECT_EQ(second->refreshes, 0);
    }
    sheet.SetActivePage(1);
    // Five missed changes are made up by a single refresh: the hidden page remembers that it is
    // out of date, not how often.
    EXPECT_EQ(second->refreshes, 1);
    sheet.SetActivePage(0);
    EXPECT_EQ(first->refreshes, expected); // nothing was missed meanwhile
}

TEST_F(PredictorPage, EachPageFollowsWhatItsKindFollows)
{
    // The expected behaviour of one page kind: whether it follows the prediction time and whether
    // it follows the value formats.
    struct SCase
    {
        const char* name;
        std::shared_ptr<mfcx::CXPropPage> page;
        // Points at the counter inside the page. The counting classes share no base that has the
        // counter, and the page pointer beside it keeps the target alive.
        int* refreshes;
        bool time, units;
    };
    auto graph = std::make_shared<CCounting<hv::CPortPageGraph>>(nullptr);
    auto levels = std::make_shared<CCounting<hv::CPortPageAbsolutes>>(nullptr);
    auto note = std::make_shared<CCounting<hv::CFeaturePageNote>>(nullptr);
    auto stats = std::make_shared<CCounting<hv::CPortPageExtremeStats>>(nullptr);
    auto moon = std::make_shared<CCounting<hv::CFeaturePageAstro>>(nullptr);
    const SCase cases[] = {
        {"graph", graph, &graph->refreshes, true, true},
        {"levels", levels, &levels->refreshes, false, true},
        {"note", note, &note->refreshes, false, false},
        {"extreme statistics", stats, &stats->refreshes, true, true},
        {"sun and moon", moon, &moon->refreshes, true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each page is alone in a new sheet, so it is the active page and refreshes at once
        // instead of waiting to be shown.
        mfcx::CXPropSheet sheet;
        sheet.AddSharedPage(c.page);
        sheet.show();
        *c.refreshes = 0;
        hv::SetPredictionTime(pvc::CDateTime::Now(), nullptr);
        EXPECT_EQ(*c.refreshes, c.time ? 1 : 0);
        m_formats.Publisher().Publish();
        // The count runs on from the time change. The graph goes from 1 to 2, the levels from 0 to
        // 1, sun and moon stays at 1 and the note at 0.
        EXPECT_EQ(*c.refreshes, (c.time ? 1 : 0) + (c.units ? 1 : 0));
    }
}

TEST_F(PredictorPage, APageGoneIsNoLongerCalled)
{
    auto& times = hv::CInterest_PredictionTime::GetMonitor();
    auto& zones = hv::CInterest_TimeZone::GetMonitor();
    // Counts are compared with these starting values, so listeners that exist already do not
    // disturb the test.
    const std::size_t timeListeners = times.GetListenerCount();
    const std::size_t zoneListeners = zones.GetListenerCount();
    {
        // The block ends the life of both sheet and page. The local page pointer goes first, being
        // declared later, and the sheet then gives up its share.
        mfcx::CXPropSheet sheet;
        auto page = std::make_shared<CFakePage>(nullptr, u"One"_s, kAll);
        sheet.AddSharedPage(page);
        sheet.show();
        EXPECT_EQ(times.GetListenerCount(), timeListeners + 1);
        EXPECT_EQ(zones.GetListenerCount(), zoneListeners + 1);
    }
    EXPECT_EQ(times.GetListenerCount(), timeListeners);
    EXPECT_EQ(zones.GetListenerCount(), zoneListeners);
    // Under the sanitizer a call on the page that went would be caught here.
    hv::SetPredictionTime(pvc::CDateTime::Now(), nullptr);
    // Clearance, formats and palette have no listener count checked above; sending their changes
    // is what exercises them after the page is gone.
    hv::SetVesselData(Metres(30), Metres(5), Metres(1), nullptr);
    m_formats.Publisher().Publish();
    m_palette.NotifyAll();
}
} // namespace
