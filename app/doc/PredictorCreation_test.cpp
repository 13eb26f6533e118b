// How the predictors make and load their server objects, over the scripted stand-in server registered
// under the real class identifiers: which class each station gets, what Load receives, and what a refused
// creation or load leaves (no server object, no object alive).

#include "doc/Doc.h"
#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "doc/StationCellTesting.h"

#include "com/Activation.h"
#include "testing/TemporaryRegistry.h"
#include "testing/fake_zvkesp/FakeZvkesp.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Qt::StringLiterals;
namespace st = zvtest::stations;

namespace
{
// Wider than 16 bits on purpose of the check in ExpectLoad: the server must receive 0x2345, the
// low 16 bits of 0x12345.
constexpr std::int32_t kCreationDataVersion = 0x12345;
constexpr int kCreationArea = 5;

// Builds the cell the tests share. The numbers in a link are those of the stations' nodes: {2, 4,
// 5} ties S1 and D1 to P2 as their reference, and {3, 6} ties S2 to P3, which has no record of its
// own.
std::string CreationCell()
{
    std::string b = st::CellHeader();
    // Six nodes, one for each station: n = 1 gives record 3 at 500001000, n = 6 gives record 8 at
    // 500006000.
    for (std::uint32_t n = 1; n <= 6; ++n)
        b += st::Node(static_cast<std::uint16_t>(2 + n), n, 500000000 + static_cast<std::int32_t>(n) * 1000);
    b += st::Station(10, 140, 1, 1, "P1,ZV", "", "0H1 zv record");
    b += st::Station(11, 140, 2, 2, "P2,STANDARD", "", "021 standard record");
    // A null record, unlike an empty text, leaves the station with nothing to load: its server
    // object is created but Load is not called.
    b += st::Station(12, 140, 3, 3, "P3,NO RECORD", "", nullptr);
    b += st::Station(13, 141, 4, 4, "S1,SECONDARY", "", "0F1 secondary record");
    b += st::Station(14, 137, 5, 5, "D1,", "", "07 diamond record");
    b += st::Station(15, 141, 6, 6, "S2,ON NOTHING", "", "0F1 other");
    b += st::Link(20, 7, {2, 4, 5});
    b += st::Link(21, 8, {3, 6});
    return b;
}

class PredictorCreation : public ::testing::Test
{
protected:
    // The order matters: the temporary registry must stand before the library registers its
    // classes, and COM must be initialised before a predictor creates an object. The library is
    // opened once per process and stays open, so its script outlives a test and is reset here.
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        static void* const library = dlopen(FAKE_ZVKESP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        using PfnScript = zvtest::SFakeScript* (*)();
        using PfnRegister = HRESULT (*)();
        m_script = reinterpret_cast<PfnScript>(dlsym(library, "FakeZvkesp_Script"))();
        *m_script = zvtest::SFakeScript();
        ASSERT_EQ(reinterpret_cast<PfnRegister>(dlsym(library, "DllRegisterServer"))(), S_OK);
        ASSERT_TRUE(SUCCEEDED(com::CoInitialize(nullptr)));
        st::Load(m_cell, CreationCell());
    }
    void TearDown() override
    {
        // Secondary stations come first, so that they give back their uses of P2 and P3
        // themselves. Starting with P2 would drain uses that S1 and D1 still hold.
        for (const char16_t* number : {u"S2", u"D1", u"S1", u"P1", u"P2", u"P3"})
            while (Station(number)->GetPredictorUses() > 0)
                Station(number)->UsePredictor(false);
        // Counted before CoUninitialize, once every use is gone, so an object still alive here was
        // leaked by a predictor.
        EXPECT_EQ(m_script->liveObjects, 0);
        com::CoUninitialize();
    }

    hv::CFeature_Point* Station(const char16_t* number) { return st::ByNumber(m_cell, QString::fromUtf16(number)); }
    // Adds one use, which the test or TearDown must give back. The result is null when the
    // station's predictor is of another class, so a null check on it also checks the type.
    template <class P> P* Use(const char16_t* number)
    {
        Station(number)->UsePredictor(true);
        return dynamic_cast<P*>(Station(number)->GetPredictor());
    }
    // The index counts loads since the script was last reset, in call order, with a reference's
    // own load before that of its secondary. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void ExpectLoad(std::size_t index, const com::CLSID& clsid, const QString& data, const QString& number,
                    const void* reference)
    {
        ASSERT_GT(m_script->loads.size(), index);
        const zvtest::SFakeLoad& load = m_script->loads[index];
        EXPECT_TRUE(load.clsid == clsid) << number.toStdString();
        EXPECT_EQ(load.dataVersion, 0x2345);
        EXPECT_EQ(load.area, kCreationArea);
        EXPECT_EQ(load.data, data);
        EXPECT_EQ(load.number, number);
        EXPECT_EQ(load.reference, reference);
    }

    // Members are destroyed in reverse order, so the cell with its stations goes first and the
    // registry last.
    zvtest::TemporaryRegistry m_registry;
    // Secondary stations take their reference's use through the current document.
    hv::CDoc m_doc;
    // Points into the loaded library; the fixture does not own it.
    zvtest::SFakeScript* m_script = nullptr;
    hv::CCell_AreaData m_cell{hv::CAreaNumber(kCreationArea), kCreationDataVersion};
};

// Covers the choice of class by record and the two ways the Zv class can fall short. An object
// that lacks the port interface is replaced by the standard one, but a creation that fails
// outright is not, and leaves the predictor without a server object.
TEST_F(PredictorCreation, HarmonicClassFollowsTheMethodCharacter)
{
    const struct
    {
        const char* name;
        const char16_t* station;
        bool zvOffersPort;
        HRESULT createZv;
        // Classes in the order they were created. The last one is the one expected to receive the
        // load.
        std::vector<com::CLSID> created;
        bool loaded;
    } cases[] = {
        {"Zv record", u"P1", true, S_OK, {CLSID_PortHarmonicZv}, true},
        {"Zv object without the port interface", u"P1", false, S_OK, {CLSID_PortHarmonicZv, CLSID_PortHarmonic}, true},
        {"Zv class failing", u"P1", true, E_OUTOFMEMORY, {}, false},
        {"standard record", u"P2", true, S_OK, {CLSID_PortHarmonic}, true},
        {"no record", u"P3", true, S_OK, {CLSID_PortHarmonic}, false},
    };
    for (const auto& c : cases)
    {
        *m_script = zvtest::SFakeScript();
        m_script->zvOffersPort = c.zvOffersPort;
        m_script->createZv = c.createZv;
        auto* port = Use<hv::CPredictorPortHarmonic>(c.station);
        ASSERT_NE(port, nullptr) << c.name;
        EXPECT_EQ(m_script->created, c.created) << c.name;
        EXPECT_EQ(port->GetServerObject() != nullptr, c.loaded) << c.name;
        EXPECT_EQ(port->IsHeightAvailable(), c.loaded) << c.name;
        // One load even where two objects were created: the rejected Zv object is dropped without
        // being loaded. ASSERT, because ExpectLoad reads the first entry next.
        ASSERT_EQ(m_script->loads.size(), c.loaded ? 1u : 0u) << c.name;
        if (c.loaded)
            ExpectLoad(0, c.created.back(), Station(c.station)->GetStationNumber() == u"P1"_s ? u"0H1 zv record"_s
                                                                                             : u"021 standard record"_s,
                       QString::fromUtf16(c.station), nullptr);
        // Must come before the next reset of the script, which would wipe the live count. It also
        // ends the predictor, so the next case on P1 creates a new one rather than sharing this
        // one.
        Station(c.station)->UsePredictor(false);
        EXPECT_EQ(m_script->liveObjects, 0) << c.name;
    }
}

TEST_F(PredictorCreation, RefusedLoadsLeaveNoServerObject)
{
    // The outcome must be the same whether or not the server describes its failure with error
    // information.
    for (bool errorInfo : {true, false})
    {
        *m_script = zvtest::SFakeScript();
        m_script->loadResult = E_INVALIDARG;
        m_script->loadSetsErrorInfo = errorInfo;
        auto* port = Use<hv::CPredictorPortHarmonic>(u"P2");
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->GetServerObject(), nullptr);
        // One attempt and no retry. The object is already gone while the station's predictor is
        // still in use, so it was released on refusal and not at the end of the use.
        EXPECT_EQ(m_script->loads.size(), 1u);
        EXPECT_EQ(m_script->liveObjects, 0);
        pvc::CDistance height;
        EXPECT_FALSE(port->GetHeightAt(height, pvc::CDateTime::Now()));
        // Without a server object there is no zone to ask for, and the default zone stands in.
        EXPECT_TRUE(port->GetZoneTime() == pvc::CTimeZone::GetDefault());
        Station(u"P2")->UsePredictor(false);
    }
}

// Loads run in the order P2, S1, D1, S2, at indexes 0 to 3. P3 is missing from them because it has
// no record, which is why S2 is found at 3 and not at 4.
TEST_F(PredictorCreation, SecondaryStationsLoadWithTheirReferencesObject)
{
    auto* secondary = Use<hv::CPredictorPortNonHarmonic>(u"S1");
    auto* stream = Use<hv::CPredictorStreamNonHarmonic>(u"D1");
    ASSERT_TRUE(secondary && stream);
    // The test itself takes no use of P2; both uses come from S1 and D1.
    EXPECT_EQ(Station(u"P2")->GetPredictorUses(), 2);
    auto* reference = dynamic_cast<hv::CPredictorPortHarmonic*>(Station(u"P2")->GetPredictor());
    ASSERT_NE(reference, nullptr);
    // Converted to the interface the load receives, since two interfaces of one COM object may
    // have different addresses and the check compares raw pointers. The smart pointers let go at
    // the end of the test body, before TearDown counts live objects.
    const IPortHarmonicPtr referencePort(IPortHarmonic3Ptr(reference->GetServerObject()));
    ASSERT_NE(referencePort, nullptr);
    // A single harmonic object: D1 shares the reference that S1 brought to life.
    EXPECT_EQ(m_script->created,
              (std::vector<com::CLSID>{CLSID_PortHarmonic, CLSID_PortNonHarmonic, CLSID_StreamNonHarmonic}));
    ExpectLoad(1, CLSID_PortNonHarmonic, u"0F1 secondary record"_s, u"S1"_s, referencePort.GetInterfacePtr());
    ExpectLoad(2, CLSID_StreamNonHarmonic, u"07 diamond record"_s, u"D1"_s, referencePort.GetInterfacePtr());
    EXPECT_NE(secondary->GetServer(), nullptr);
    EXPECT_NE(stream->GetServer(), nullptr);

    // A reference without a server object: the load gets none, and the server decides.
    auto* orphan = Use<hv::CPredictorPortNonHarmonic>(u"S2");
    ASSERT_NE(orphan, nullptr);
    // The use of P3 is held although P3 has no server object to offer.
    EXPECT_TRUE(orphan->HoldsReferenceUse());
    ExpectLoad(3, CLSID_PortNonHarmonic, u"0F1 other"_s, u"S2"_s, nullptr);

    // The reference goes with its last secondary.
    Station(u"S1")->UsePredictor(false);
    EXPECT_EQ(Station(u"P2")->GetPredictorUses(), 1);
    Station(u"D1")->UsePredictor(false);
    EXPECT_EQ(Station(u"P2")->GetPredictor(), nullptr);
}
} // namespace

namespace
{
// First no document while the uses are taken, then no document while one is given back.
TEST_F(PredictorCreation, SecondaryStationsTakeTheirReferenceOnlyWhileADocumentIsCurrent)
{
    // No document: the secondary port and the diamond take nothing and stay without a server object.
    hv::CDoc::SetCurrent(nullptr);
    auto* secondary = Use<hv::CPredictorPortNonHarmonic>(u"S1");
    auto* stream = Use<hv::CPredictorStreamNonHarmonic>(u"D1");
    // Restored before the first ASSERT, so a failure cannot leave the rest of the fixture without
    // a current document.
    hv::CDoc::SetCurrent(&m_doc);
    ASSERT_TRUE(secondary && stream);
    EXPECT_FALSE(secondary->HoldsReferenceUse());
    EXPECT_EQ(secondary->GetServer(), nullptr);
    EXPECT_EQ(stream->GetServer(), nullptr);
    EXPECT_EQ(Station(u"P2")->GetPredictorUses(), 0);
    EXPECT_TRUE(m_script->created.empty());
    EXPECT_EQ(m_script->liveObjects, 0);
    Station(u"S1")->UsePredictor(false);
    Station(u"D1")->UsePredictor(false);
    // Giving back the two stations must not return a use of P2 that was never taken, so the count
    // stays at 0.
    EXPECT_EQ(Station(u"P2")->GetPredictorUses(), 0);

    // A use taken with a document goes back when the document is no longer current, as while it ends.
    secondary = Use<hv::CPredictorPortNonHarmonic>(u"S1");
    ASSERT_NE(secondary, nullptr);
    EXPECT_TRUE(secondary->HoldsReferenceUse());
    EXPECT_EQ(Station(u"P2")->GetPredictorUses(), 1);
    // The release must find the reference without the document's help, or P2 would keep a use that
    // nobody gives back.
    hv::CDoc::SetCurrent(nullptr);
    Station(u"S1")->UsePredictor(false);
    hv::CDoc::SetCurrent(&m_doc);
    EXPECT_EQ(Station(u"P2")->GetPredictorUses(), 0);
    EXPECT_EQ(Station(u"P2")->GetPredictor(), nullptr);
    EXPECT_EQ(m_script->liveObjects, 0);
}

// Uses a cell of its own, so that it can be destroyed inside the test while S1 and D1 are still in
// use.
TEST_F(PredictorCreation, ACellMayGoBeforeTheUsesOfItsSecondaryStations)
{
    // The reference port comes first in the cell and is released before the stations that use it.
    auto cell = std::make_unique<hv::CCell_AreaData>(hv::CAreaNumber(kCreationArea), kCreationDataVersion);
    st::Load(*cell, CreationCell());
    hv::CFeature_Point* secondary = st::ByNumber(*cell, u"S1"_s);
    secondary->UsePredictor(true);
    st::ByNumber(*cell, u"D1"_s)->UsePredictor(true);
    // The objects of P2, S1 and D1. After the reset the station pointers are invalid, so only the
    // script's count is read.
    ASSERT_EQ(m_script->liveObjects, 3);
    cell.reset();
    EXPECT_EQ(m_script->liveObjects, 0);
}
} // namespace
