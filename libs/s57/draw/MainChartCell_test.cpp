// NOAA's cell US4MD81M (from ../shared/data/enc, skipped when absent) through the main chart library:
// every feature finds an entry of its class in each table, and every symbol the entries and the
// conditional procedures name is in the library.
#include "s57/draw/DrawTesting.h"
#include "testing/TemporaryRegistry.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <set>

namespace
{
using namespace s57test;

const s57::CCell* RealCell()
{
    static std::unique_ptr<s57::CCell> cell;
    if (!cell)
    {
        const QString path = zvtest::SharedDataFile(QStringLiteral("enc/US4MD81M/US4MD81M.000"));
        if (path.isEmpty())
            return nullptr;
        cell = std::make_unique<s57::CCell>();
        pmx::CProgressMonitor monitor;
        s57::SLoadCellRequest request;
        request.path = path;
        request.monitor = &monitor;
        s57::LoadCell(*cell, request);
    }
    return cell.get();
}

class MainChartCell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cell = RealCell();
        if (!cell)
            GTEST_SKIP() << "shared/data/enc/US4MD81M/US4MD81M.000 is not beside the source tree";
    }

    zvtest::TemporaryRegistry registry;
    const s57::CCell* cell = nullptr;
    s57::CPresentationLibrary library{7, nullptr, 0, file::CFileName()};
};

// The symbols the conditional procedures draw by name, beside those the entries name.
const char* const kProcedureSymbols[] = {
    "ACHRES51", "ACHRES61", "ACHRES71", "CTYARE51", "CTYARE71", "DANGER01", "DANGER02", "DANGER03",
    "DISMAR03", "DISMAR04", "ENTRES51", "ENTRES61", "ENTRES71", "FSHRES51", "FSHRES61", "FSHRES71",
    "INFARE51", "ISODGR01", "LIGHTS11", "LIGHTS12", "LIGHTS13", "LIGHTS81", "LIGHTS82", "LITDEF11",
    "LOWACC01", "NEWOBJ01", "OBSTRN01", "OBSTRN03", "OBSTRN11", "RSRDEF51", "SOUNDSA1", "TMARDEF1",
    "TMARDEF2", "UWTROC03", "UWTROC04", "WRECKS01", "WRECKS04", "WRECKS05", "dismar13", "dismar14",
    "lights21", "lights22", "lights23", "litdef21", "SOUNDGB1", "SOUNDGC2", "SOUNDSB1", "SOUNDSC2",
    "TOPMAR02", "TOPMAR04", "TOPMAR05", "TOPMAR06", "TOPMAR07", "TOPMAR08", "TOPMAR10", "TOPMAR12",
    "TOPMAR13", "TOPMAR14", "TOPMAR16", "TOPMAR17", "TOPMAR18", "TOPMAR22", "TOPMAR24", "TOPMAR25",
    "TOPMAR26", "TOPMAR27", "TOPMAR28", "TOPMAR30", "TOPMAR32", "TOPMAR33", "TOPMAR34", "TOPMAR36",
    "TOPMAR65", "TOPMAR85", "TOPMAR86", "TOPMAR87", "TOPMAR88", "TOPMAR89"};
const char* const kProcedureLines[] = {"ACHRES51", "CTYARE51", "ENTRES51", "FSHRES51", "LOWACC21",
                                       "LOWACC31", "LOWACC41", "NONHODAT", "SCLBDY51"};
const char* const kProcedurePatterns[] = {"DIAMOND1", "DRGARE01", "FOULAR01", "OVERSC01", "PRTSUR01"};

// Whether the table holds a symbol of its own under the name, not the question mark in its place.
bool Holds(const s57::CSymbolDB& table, const QString& name)
{
    const s57::CSymbol* symbol = table.GetSymbol(table.FindValue(name));
    return symbol && symbol->GetName() == name;
}

TEST_F(MainChartCell, EveryFeatureFindsItsClassEntryAndEveryNamedSymbolIsThere)
{
    std::size_t features = 0;
    std::string fallbacks; // class acronyms that ended on a table's fallback
    std::set<std::pair<char, QString>> named;
    static const QRegularExpression calls(QStringLiteral("\\b(SY|LC|AP)\\(([A-Za-z0-9]{8})"));
    for (const s57::CFeature* feature : cell->GetDiscreteFeatures())
    {
        const int primitive = feature->GetPrimitive();
        if (primitive == s57::ePrimitiveNone)
            continue;
        ++features;
        for (const bool plain : {false, true})
        {
            int cache = 0;
            const s57::CSymbology* entry =
                library.LookUp(primitive, feature->GetObjectClass(), feature->GetAttributes(),
                               std::atomic_ref<int>(cache), plain);
            const s57::CLookupTable* table = library.GetLookupTable(primitive, plain);
            ASSERT_NE(table, nullptr);
            if (!entry || entry == library.GetSymbologies().at(table->GetDefaultIndex()).get())
            {
                fallbacks += " " + s57::GetObjectClassAcronym(feature->GetObjectClass()).toStdString();
                continue;
            }
            auto match = calls.globalMatch(entry->GetInstructionText());
            while (match.hasNext())
            {
                const auto m = match.next();
                named.insert({m.captured(1).at(0).toLatin1(), m.captured(2)});
            }
        }
    }
    EXPECT_GT(features, 6900u);
    EXPECT_EQ(fallbacks, "");
    EXPECT_GT(named.size(), 30u);

    for (const char* name : kProcedureSymbols)
        named.insert({'S', QString::fromLatin1(name)});
    for (const char* name : kProcedureLines)
        named.insert({'L', QString::fromLatin1(name)});
    for (const char* name : kProcedurePatterns)
        named.insert({'A', QString::fromLatin1(name)});
    for (int group = 0; group < 6; ++group)
        for (int digit = 0; digit < 10; ++digit)
            for (const char* set : {"SOUNDG", "SOUNDS"})
                named.insert(
                    {'S', QStringLiteral("%1%2%3").arg(QString::fromLatin1(set)).arg(group).arg(digit)});
    for (int value = 0; value < 100; ++value)
        named.insert({'S', QStringLiteral("SAFCON%1").arg(value, 2, 10, QLatin1Char('0'))});
    for (const auto& [kind, name] : named)
    {
        const s57::CSymbolDB& table =
            kind == 'S'   ? static_cast<const s57::CSymbolDB&>(library.GetPointSymbols())
            : kind == 'L' ? static_cast<const s57::CSymbolDB&>(library.GetLineStyles())
                          : static_cast<const s57::CSymbolDB&>(library.GetAreaPatterns());
        EXPECT_TRUE(Holds(table, name)) << kind << " " << name.toStdString();
    }
}
} // namespace
