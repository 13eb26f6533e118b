// NOAA's cell US4MD81M (from ../shared/data/enc, skipped when absent) through the main chart library:
// every feature finds an entry of its class in each table, and every symbol the entries and the
// conditional procedures name is in the library.
#include "s57/draw/DrawTesting.h"
#include "s57/draw/GuiTesting.h"
#include "testing/TemporaryRegistry.h"
#include "testing/drawrec/DrawingGolden.h"
#include "testing/TestData.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <atomic>
#include <set>

namespace
{
using namespace s57test;

// The cell is loaded on the first call that finds the file and then kept for the whole test run,
// so every test shares one instance and gets it as const. While the file is absent the pointer
// stays empty, null goes back to the caller and the next call looks again.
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

// A skip in SetUp keeps the test body from running, which is why the bodies use the cell without a
// null check. The registry is declared before the library, so it is in place when the library is
// constructed and is destroyed after it.
class MainChartCell : public CGuiTest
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

// A Mercator view of the cell at 100 pixels per inch.
std::unique_ptr<vc::CGeoPix_MercatorWGS84> CellView(int width, int height, std::int32_t scale, double lat,
                                                    double lon)
{
    auto view = MakeView(width, height, scale);
    view->SetCentre(Geo(lat, lon), geo::NoAnchor);
    return view;
}

// A navigator's settings: every group and text shown, depths as figures, a 5 m safety contour.
s57::SChartDrawSettings Navigator(bool simplified)
{
    s57::SChartDrawSettings settings = AllGroups();
    settings.SetTextGroups(0, 100, true);
    // One flag turns both choices, so a run with true and a run with false reach the plain and the
    // full variants of boundaries and points alike.
    settings.symbolizedBoundaries = !simplified;
    settings.simplifiedPoints = simplified;
    settings.SetSafetyContour({5.0, pvc::CDistance::Metres});
    settings.SetSafetyDepth({5.0, pvc::CDistance::Metres});
    // Shallow 2 m, safety 5 m and deep 10 m have to stay in rising order for the depth bands
    // between them to exist.
    settings.SetShallowContour({2.0, pvc::CDistance::Metres});
    settings.SetDeepContour({10.0, pvc::CDistance::Metres});
    return settings;
}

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
    "TOPMAR65", "TOPMAR85", "TOPMAR86", "TOPMAR87", "TOPMAR88", "TOPMAR89", "INFORM01", "CHDATD01"};
// Kept apart from the point symbols because the same name can stand in both tables: ACHRES51 is
// listed here and above, and each has to be found in its own table.
const char* const kProcedureLines[] = {"ACHRES51", "CTYARE51", "ENTRES51", "FSHRES51", "LOWACC21",
                                       "LOWACC31", "LOWACC41", "NONHODAT", "SCLBDY51"};
const char* const kProcedurePatterns[] = {"DIAMOND1", "DRGARE01", "FOULAR01", "OVERSC01", "PRTSUR01"};

// Whether the table holds a symbol of its own under the name, not the question mark in its place.
bool Holds(const s57::CSymbolDB& table, const QString& name)
{
    const s57::CSymbol* symbol = table.GetSymbol(table.FindValue(name));
    // Finding something is not enough: the symbol has to carry the very name asked for, and null
    // counts as missing.
    return symbol && symbol->GetName() == name;
}

// Works in two stages: the look-ups of all features collect the names their instructions call,
// then the procedures' names join them and each name is sought in the table of its kind.
TEST_F(MainChartCell, EveryFeatureFindsItsClassEntryAndEveryNamedSymbolIsThere)
{
    std::size_t features = 0;
    std::string fallbacks; // class acronyms that ended on a table's fallback
    // The kind letter is part of the key, so a symbol and a line style of one name are both
    // checked, while repeats from thousands of features collapse into one check.
    std::set<std::pair<char, QString>> named;
    // The name is the eight characters after the bracket, with or without parameters behind it:
    // "SY(ACHRES51)" gives 'S' and ACHRES51. The first letter alone tells the three kinds apart.
    static const QRegularExpression calls(QStringLiteral("\\b(SY|LC|AP)\\(([A-Za-z0-9]{8})"));
    for (const s57::CFeature* feature : cell->GetDiscreteFeatures())
    {
        const int primitive = feature->GetPrimitive();
        // The tables are chosen by primitive, so a feature without one is neither looked up nor
        // counted.
        if (primitive == s57::ePrimitiveNone)
            continue;
        ++features;
        for (const bool plain : {false, true})
        {
            // An atomic_ref needs this alignment of the int it refers to. The int starts at zero
            // for each look-up, so nothing left by one variant can reach the other.
            alignas(std::atomic_ref<int>::required_alignment) int cache = 0;
            const s57::CSymbology* entry =
                library.LookUp(primitive, feature->GetObjectClass(), feature->GetAttributes(),
                               std::atomic_ref<int>(cache), plain);
            const s57::CLookupTable* table = library.GetLookupTable(primitive, plain);
            // Has to end the test here, since the next condition dereferences the table.
            ASSERT_NE(table, nullptr);
            // The fallback is recognised by address: it is the very entry at the table's default
            // index. Finding no entry counts the same.
            if (!entry || entry == library.GetSymbologies().at(table->GetDefaultIndex()).get())
            {
                // The acronyms are gathered rather than failing at once, so a single failure
                // message names every class concerned. A class can appear more than once.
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
    // Lower bounds, so that a cell read nearly empty or a pattern that matches nothing cannot pass
    // unnoticed.
    EXPECT_GT(features, 6900u);
    EXPECT_EQ(fallbacks, "");
    EXPECT_GT(named.size(), 30u);

    for (const char* name : kProcedureSymbols)
        named.insert({'S', QString::fromLatin1(name)});
    for (const char* name : kProcedureLines)
        named.insert({'L', QString::fromLatin1(name)});
    for (const char* name : kProcedurePatterns)
        named.insert({'A', QString::fromLatin1(name)});
    // Six groups of ten digits in two sets make 120 names; group 3 with digit 7 gives SOUNDG37 and
    // SOUNDS37.
    for (int group = 0; group < 6; ++group)
        for (int digit = 0; digit < 10; ++digit)
            for (const char* set : {"SOUNDG", "SOUNDS"})
                named.insert(
                    {'S', QStringLiteral("%1%2%3").arg(QString::fromLatin1(set)).arg(group).arg(digit)});
    // Padded to two digits, so 7 becomes SAFCON07 and the names run from 00 to 99.
    for (int value = 0; value < 100; ++value)
        named.insert({'S', QStringLiteral("SAFCON%1").arg(value, 2, 10, QLatin1Char('0'))});
    for (const auto& [kind, name] : named)
    {
        // Each arm is cast to the common base so the conditional has one type and the reference
        // binds to the library's own table, not to a copy.
        const s57::CSymbolDB& table =
            kind == 'S'   ? static_cast<const s57::CSymbolDB&>(library.GetPointSymbols())
            : kind == 'L' ? static_cast<const s57::CSymbolDB&>(library.GetLineStyles())
                          : static_cast<const s57::CSymbolDB&>(library.GetAreaPatterns());
        EXPECT_TRUE(Holds(table, name)) << kind << " " << name.toStdString();
    }
}

// The whole cell drawn: no point symbol falls back to the question mark, in either look-up variant.
TEST_F(MainChartCell, NoSymbolDrawnIsTheQuestionMark)
{
    // The drawing lists below receive the address of this object, so it is declared outside the
    // loop and outlives them.
    const s57::CPresentationLibraries libraries(
        std::make_shared<s57::CPresentationLibrary>(7, nullptr, 0, file::CFileName()));
    const auto view = CellView(1920, 1080, 200000, 38.70, -76.30);
    for (const bool simplified : {false, true})
    {
        s57::SChartDrawSettings settings = Navigator(simplified);
        // At 1:200 000 a scale minimum would hold features back, and their symbols would go
        // unchecked.
        settings.ignoreScamin = true;
        s57::CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        DrawPass(list, *cell, *view, settings);
        std::size_t symbols = 0;
        std::string questions;
        for (int i = 0; i < list.GetBucketCount(); ++i)
        {
            const auto& lists = list.GetBucket(i).lists;
            // Both chains of a bucket are walked, since a symbol may be queued in either.
            for (const auto* chain : {&lists.symbols, &lists.upperSymbols})
                for (const auto* s = chain->head; s; s = s->next)
                {
                    ++symbols;
                    // Reports the name stored with the drawn item, which tells what was asked for;
                    // the symbol itself would only say QUESMRK1.
                    if (!s->symbol || s->symbol->GetName() == u"QUESMRK1")
                        questions += " " + s->name.toStdString();
                }
        }
        // Without this floor an empty drawing would pass, having no question marks either.
        EXPECT_GT(symbols, 2000u) << simplified;
        EXPECT_EQ(questions, "") << simplified;
    }
}

// Two windows of the cell, the harbour of Annapolis and the open bay, by day and by night at 1:20 000 and
// 1:80 000. Looked at when made.
TEST_F(MainChartCell, GoldenImagesOfHarbourAndOpenWater)
{
    // Hides the fixture's library on purpose of sharing: the list and RenderImage have to use the
    // same one.
    const auto library = std::make_shared<s57::CPresentationLibrary>(7, nullptr, 0, file::CFileName());
    const s57::CPresentationLibraries libraries(library);
    struct SWindow
    {
        const char* name;
        double lat, lon;
        std::int32_t scale;
    } const windows[] = {{"harbour-20k", 38.975, -76.475, 20000},
                         {"harbour-80k", 38.960, -76.440, 80000},
                         {"open-20k", 38.640, -76.390, 20000},
                         {"open-80k", 38.640, -76.390, 80000}};
    const s57::SChartDrawSettings settings = Navigator(false);
    for (const SWindow& w : windows)
    {
        // The size has to match the one given to RenderImage below.
        const auto view = CellView(480, 320, w.scale, w.lat, w.lon);
        s57::CDrawingList list;
        list.SetPresentationLibraries(&libraries);
        // One pass serves both palettes, so the day and night images of a window differ only in
        // how the same list is rendered.
        DrawPass(list, *cell, *view, settings);
        // Window and palette make up the file name, as in us4md81m-harbour-20k-night.png; four
        // windows give eight images.
        for (const auto& [palette, suffix] :
             {std::pair{s57::CPaletteDB::eDay, "day"}, std::pair{s57::CPaletteDB::eNight, "night"}})
            EXPECT_TRUE(zvtest::MatchesDrawingGolden(RenderImage(list, *library, palette, 480, 320),
                                                     QStringLiteral("libs/s57/draw/golden/us4md81m-%1-%2.png")
                                                         .arg(QLatin1String(w.name), QLatin1String(suffix))));
    }
}
} // namespace
