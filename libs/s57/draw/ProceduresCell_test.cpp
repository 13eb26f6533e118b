// A small chart written by another writer (tools/make_s57_cells.py): each feature drawn through its
// conditional procedure as a look-up entry would call it, painted on the recording device.
#include "s57/draw/DrawTesting.h"
#include "s57/draw/GuiTesting.h"
#include "testing/TestData.h"
#include "testing/drawrec/DrawingGolden.h"
#include "testing/drawrec/DrawRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace s57test;
using s57::CDrawingList;
using zvtest::SDrawCall;

enum : int
{
    eCHGRD = 26,
    eCHMGD = 31,
    eLITRD = 37,
    eLITGN = 38,
    eDEPSC = 49,
    eDEPCN = 50,
    eDEPDW = 51,
    eDEPIT = 55,
};

struct SEntry
{
    int priority;
    unsigned group;
    const char* instructions;
};

// By object class: what the published look-up entries of these classes call.
const std::map<std::uint16_t, SEntry> kEntries{
    {302, {3, 21030, "CS(DATCVR03)"}}, // M_COVR
    {42, {1, 13030, "CS(DEPARE03)"}},  // DEPARE
    {43, {5, 33020, "CS(DEPCNT03)"}},  // DEPCNT
    {112, {5, 26010, "CS(RESARE04)"}}, // RESARE
    {129, {6, 33010, "CS(SOUNDG03)"}}, // SOUNDG
    {86, {4, 34050, "CS(OBSTRN07)"}},  // OBSTRN
    {159, {4, 34050, "CS(WRECKS05)"}}, // WRECKS
    {75, {8, 27070, "CS(LIGHTS06)"}},  // LIGHTS
    {144, {7, 27025, "CS(TOPMAR01)"}}, // TOPMAR
};

class ProceduresCell : public CGuiTest
{
protected:
    void SetUp() override
    {
        const QByteArray bytes =
            zvtest::ReadSourceFile(QStringLiteral("testing/iso8211/cells/procedures-cell.000"));
        ASSERT_FALSE(bytes.isEmpty());
        LoadBytes(cell, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        view.SetWindowSize({600, 600});
        view.SetPixelSize(pvc::CDistance(0.000254, pvc::CDistance::Metres));
        view.SetScale(9000, geo::NoAnchor);
        view.SetCentre(Geo(44.005, 5.005), geo::NoAnchor);
        settings.depthShadeMode = 0;
        settings.SetSafetyContour({10.0, pvc::CDistance::Metres});
        settings.safetyDepth = settings.safetyContour;
        settings.heightUnit = 5; // metres as figures
    }

    // Every feature with an entry, in the cell's order; the number drawn.
    int Draw()
    {
        static const s57::SCellDirectoryEntry entry{0x0100, 12000};
        list.SetPresentationLibraries(&libraries);
        list.BeginPass(false, false, false, &view, &settings);
        list.BeginCell(&entry, false);
        int drawn = 0;
        for (const s57::CFeature* feature : Features())
        {
            const auto it = kEntries.find(static_cast<std::uint16_t>(feature->GetObjectClass()));
            if (it == kEntries.end())
                continue;
            const SEntry& e = it->second;
            const s57::CSymbology lookup(feature->GetPrimitive(), false, e.priority, false, 0, e.group, {},
                                         QString::fromLatin1(e.instructions), library.get());
            list.SetDisplayPriority(e.priority);
            drawn += list.ExecuteSymbology(feature, lookup) ? 1 : 0;
        }
        list.EndCell(entry.usage, 0);
        return drawn;
    }

    // The cell's features, each followed by its slaves (the beacon's topmark and lights).
    std::vector<const s57::CFeature*> Features() const
    {
        std::vector<const s57::CFeature*> all;
        for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
        {
            all.push_back(feature);
            s57::CFeature::CSlaveIterator slaves(*feature);
            while (slaves.Next())
                if (slaves.GetSlave())
                    all.push_back(slaves.GetSlave());
        }
        return all;
    }

    QColor Colour(int token) const
    {
        const auto table = s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(0));
        return QColor::fromRgb(table[static_cast<std::size_t>(token)]);
    }

    s57::CCell cell;
    vc::CGeoPix_MercatorWGS84 view;
    s57::SChartDrawSettings settings = AllGroups();
    std::shared_ptr<s57::CPresentationLibrary> library = Library(1);
    s57::CPresentationLibraries libraries{library};
    CDrawingList list;
};

TEST_F(ProceduresCell, EveryClassIsDrawnThroughItsProcedure)
{
    // Coverage, two depth areas, a contour, a restricted area, soundings, an obstruction, two wrecks, two
    // topmarks and five lights (three sectors and a directional light).
    std::map<std::uint16_t, int> counts;
    for (const s57::CFeature* feature : Features())
        ++counts[static_cast<std::uint16_t>(feature->GetObjectClass())];
    EXPECT_EQ(counts, (std::map<std::uint16_t, int>{{302, 1},
                                                    {42, 2},
                                                    {43, 1},
                                                    {112, 1},
                                                    {129, 1},
                                                    {86, 1},
                                                    {159, 2},
                                                    {75, 4},
                                                    {144, 2},
                                                    {9, 1},
                                                    {17, 1}}));
    EXPECT_EQ(Draw(), 15);

    zvtest::CDrawRecorder recorder(600, 600);
    {
        QPainter painter(&recorder);
        s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(0)));
        list.Render(dc);
    }
    std::set<QRgb> fills;
    std::map<QRgb, int> solidLines, dashedLines;
    for (const SDrawCall& call : recorder.Calls())
    {
        if (call.kind == SDrawCall::ePolygon && call.brushStyle != Qt::NoBrush && !call.clipped)
            fills.insert(call.brushColour.rgb());
        if ((call.kind == SDrawCall::ePolyline || call.kind == SDrawCall::ePath) &&
            call.penStyle != Qt::NoPen)
            ++(call.dashes.isEmpty() ? solidLines : dashedLines)[call.penColour.rgb()];
    }
    // Two depth bands in two shades either side of the safety contour.
    int depthShades = 0;
    for (int token = eDEPDW; token <= eDEPIT; ++token)
        depthShades += fills.count(Colour(token).rgb()) ? 1 : 0;
    EXPECT_EQ(depthShades, 2);
    // The coverage boundary, the contour (here the safety contour, which its depth areas draw), the
    // restricted area's dashed outline and the coloured sectors.
    EXPECT_GT(solidLines[Colour(eCHGRD).rgb()], 0);
    EXPECT_GT(solidLines[Colour(eDEPSC).rgb()] + solidLines[Colour(eDEPCN).rgb()], 0);
    EXPECT_GT(dashedLines[Colour(eCHMGD).rgb()], 0);
    EXPECT_GT(solidLines[Colour(eLITRD).rgb()], 0);
    EXPECT_GT(solidLines[Colour(eLITGN).rgb()], 0);

    // The six soundings as figures; point symbols for the two topmarks, the restricted area and the
    // directional light's flare (sectors have none).
    std::size_t numbers = 0;
    std::vector<std::string> symbols;
    for (int i = 0; i < list.GetBucketCount(); ++i)
    {
        const auto& lists = list.GetBucket(i).lists;
        numbers += lists.numbers.Count();
        for (const auto* chain : {&lists.symbols, &lists.upperSymbols})
            for (const auto* s = chain->head; s; s = s->next)
                symbols.push_back(s->name.toStdString());
    }
    EXPECT_GE(numbers, 6u);
    EXPECT_GE(symbols.size(), 4u);
    EXPECT_EQ(std::count(symbols.begin(), symbols.end(), "LIGHTS11"), 1);
}

// How the small chart looks by day and by night. The built-in library has no symbols for the hazards and
// topmarks yet, so those show as its question mark.
TEST_F(ProceduresCell, GoldenImagesByDayAndNight)
{
    ASSERT_EQ(Draw(), 15);
    const std::pair<int, const char*> cases[] = {{s57::CPaletteDB::eDay, "procedures-day"},
                                                 {s57::CPaletteDB::eNight, "procedures-night"}};
    for (const auto& [palette, name] : cases)
        EXPECT_TRUE(zvtest::MatchesDrawingGolden(
            RenderImage(list, *library, palette, 600, 600),
            QStringLiteral("libs/s57/draw/golden/%1.png").arg(QLatin1String(name))));
}
} // namespace
