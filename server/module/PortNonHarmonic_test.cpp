/*
 * Checks which quality codes a secondary port object reports for its high and low water times and
 * heights, depending on the differences its record holds. The fixture creates a harmonic port
 * loaded with the Boston station and a secondary port beside it. The test builds records, loads
 * them one after another against that reference and reads the four codes back as one array. The
 * reference has to be loaded first, because it is handed over in the secondary port's load call.
 */
#include "module/PortNonHarmonic.h"

#include "module/KespApp.h"
#include "module/PortHarmonic.h"
#include "recordwriter/RecordWriter.h"
#include "registry/Registry.h"

#include "com/ComBSTR.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>

using namespace tide;
using namespace Qt::StringLiterals;
using recordwriter::CRecordWriter;

namespace
{
// The object's own quality operations, which no interface reaches.
class PortNonHarmonicQualities : public ::testing::Test
{
protected:
    // A failed ASSERT ends SetUp early and skips the test body, but TearDown still runs. That is
    // why both pointers start as null and are tested before their release.
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        ASSERT_TRUE(App().EnsureInitialised());
        HRESULT hr = E_FAIL;
        m_reference = com::CComObject<CPortHarmonic>::Create(&hr);
        ASSERT_EQ(hr, S_OK);
        m_port = com::CComObject<CPortNonHarmonic>::Create(&hr);
        ASSERT_EQ(hr, S_OK);

        const QByteArray boston = zvtest::ReadSourceFile(u"server/testdata/stations/boston.json"_s);
        ASSERT_FALSE(boston.isEmpty());
        const com::CComBSTR text(recordwriter::FromJson(boston).Enciphered(3, 1, u"1")),
            number(u"1"_s);
        ASSERT_EQ(m_reference->Load(3, 1, text, number), S_OK);
    }
    void TearDown() override
    {
        // Create hands back raw pointers, so the fixture gives up its references by hand. The
        // secondary port goes first, while the port it was loaded against still exists.
        if (m_port)
            m_port->Release();
        if (m_reference)
            m_reference->Release();
    }

    // Can be called repeatedly on the same object; the reference stays the Boston port from SetUp.
    HRESULT Load(const CRecordWriter& w)
    {
        const com::CComBSTR text(w.Enciphered(3, 1, u"2")), number(u"2"_s);
        return m_port->Load(3, 1, text, number, static_cast<IPortHarmonic*>(m_reference));
    }
    std::array<std::int32_t, 4> Qualities()
    {
        // No case expects 9, so an operation that returns S_OK without writing its result shows up
        // in the comparison.
        std::array<std::int32_t, 4> q{9, 9, 9, 9};
        EXPECT_EQ(m_port->HighWaterTimeQuality(&q[0]), S_OK);
        EXPECT_EQ(m_port->LowWaterTimeQuality(&q[1]), S_OK);
        EXPECT_EQ(m_port->HighWaterHeightQuality(&q[2]), S_OK);
        EXPECT_EQ(m_port->LowWaterHeightQuality(&q[3]), S_OK);
        return q;
    }

    zvtest::TemporaryRegistry m_registry;
    com::CComObject<CPortHarmonic>* m_reference = nullptr;
    com::CComObject<CPortNonHarmonic>* m_port = nullptr;
};

TEST_F(PortNonHarmonicQualities, FollowTheRecordsDifferences)
{
    using Q = std::array<std::int32_t, 4>;
    // Before the first load the operations already answer S_OK, with 0 for all four.
    EXPECT_EQ(Qualities(), (Q{0, 0, 0, 0}));

    const int hours[4] = {0, 360, 0, 360};
    const std::optional<int> all[4] = {10, 20, 30, 40};
    const std::optional<int> some[4] = {10, std::nullopt, std::nullopt, 40};
    struct SCase
    {
        const char* what;
        CRecordWriter record;
        Q qualities; // high and low water time, high and low water height
    };
    // Levels 3 and 5 decide the high water height code, 4 and 6 the low water one. Both of a pair
    // give 1; level 3 alone gives 2, while level 4 alone or level 5 alone gives 3.
    const SCase cases[] = {
        {"all given",
         CRecordWriter(4)
             .TimeZone(300)
             .TimeDifferences(all)
             .ReferenceTimes(hours)
             .Level(3, .1)
             .Level(5, .2)
             .Level(6, .1)
             .Level(4, .2),
         Q{1, 1, 1, 1}},
        {"one of each",
         CRecordWriter(14).TimeZone(300).TimeDifferences(some).ReferenceTimes(hours).Level(3, .1).Level(4,
                                                                                                        .2),
         Q{2, 2, 2, 3}},
        {"heights only at high water", CRecordWriter(15).TimeZone(300).Level(5, .2), Q{0, 0, 3, 0}},
        {"no differences", CRecordWriter(19).TimeZone(300).Level(7, 1.0), Q{0, 0, 0, 0}},
        {"constant differences", CRecordWriter(18).TimeZone(300).Raw(11, {"1", "2"}).LevelPair(.1, .2),
         Q{1, 1, 1, 1}},
    };
    // The records go into one object in turn, so a code left over from the load before would fail:
    // the third case expects time qualities of 0 right after the second gave 2.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Load(c.record), S_OK);
        EXPECT_EQ(Qualities(), c.qualities);
    }
    EXPECT_EQ(m_port->HighWaterTimeQuality(nullptr), E_POINTER);
}
} // namespace
