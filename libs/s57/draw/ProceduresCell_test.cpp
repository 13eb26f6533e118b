// A small chart written by another writer (tools/make_s57_cells.py): each feature drawn through its
// conditional procedure as a look-up entry would call it, painted on the recording device; then through the
// main chart library's own look-up, for what a mariner reads from it: soundings either side of the safety
// depth, sectored lights without a description, a flare over water and a zone of confidence.
#include "s57/draw/DrawTesting.h"
#include "s57/draw/GuiTesting.h"
#include "testing/TestData.h"
#include "testing/drawrec/DrawingGolden.h"
#include "testing/drawrec/DrawRecorder.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <atomic>
#include <cmath>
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

enum : int
{
    eReadCHGRD = 26,
    eReadCHRED = 28,
    eReadLITRD = 37,
    eReadSNDG1 = 47,
    eReadSNDG2 = 48,
};

class ChartReading : public CGuiTest
{
protected:
    void SetUp() override
    {
        const QByteArray bytes =
            zvtest::ReadSourceFile(QStringLiteral("testing/iso8211/cells/procedures-cell.000"));
        ASSERT_FALSE(bytes.isEmpty());
        LoadBytes(cell, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        view = MakeView(600, 600, 9000);
        view->SetCentre(Geo(44.005, 5.005), geo::NoAnchor);
        settings.SetTextGroups(0, 100, true);
        settings.SetSafetyContour({10.0, pvc::CDistance::Metres});
        settings.SetSafetyDepth({10.0, pvc::CDistance::Metres});
        settings.heightUnit = 12; // depths as the library's figures
        list.SetPresentationLibraries(&libraries);
    }

    // Features of the cell (all of them when the class is 0) through the library's look-up, rendered.
    QImage Render(int objectClass = 0)
    {
        static const s57::SCellDirectoryEntry entry{0x0100, 12000};
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
            if (objectClass == 0)
                list.AddFeature(feature);
            else if (feature->GetObjectClass() == objectClass)
                Execute(feature, objectClass);
        list.EndCell(entry.usage, 0);
        return RenderImage(list, *library, s57::CPaletteDB::eDay, 600, 600);
    }

    // The feature drawn by the main library's entry for the class, whatever class the feature has.
    void Execute(const s57::CFeature* feature, int objectClass)
    {
        alignas(std::atomic_ref<int>::required_alignment) int cache = 0;
        const s57::CSymbology* lookup =
            library->LookUp(feature->GetPrimitive(), objectClass, feature->GetAttributes(),
                            std::atomic_ref<int>(cache), false);
        ASSERT_NE(lookup, nullptr);
        list.SetDisplayPriority(lookup->GetDisplayPriority());
        EXPECT_TRUE(list.ExecuteSymbology(feature, *lookup));
    }

    bool Is(QRgb pixel, int token) const
    {
        const QRgb c = s57::CDrawContext::MakePalette(
            library->GetPaletteDB().GetPalette(s57::CPaletteDB::eDay))[std::size_t(token)];
        return (pixel & 0xFFFFFFu) == (c & 0xFFFFFFu);
    }

    int Luminance(int token) const
    {
        return qGray(s57::CDrawContext::MakePalette(
            library->GetPaletteDB().GetPalette(s57::CPaletteDB::eDay))[std::size_t(token)]);
    }

    QPoint Pixel(double lat, double lon) const
    {
        geo::SPixelF p;
        view->GeoToPixel(p, geo::SCylPoint{static_cast<std::int32_t>(std::lround(lat * 1e7)),
                                           static_cast<std::int32_t>(std::lround(lon * 1e7))});
        return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
    }

    std::vector<const s57::CDrawingList::CTextObject*> Texts() const
    {
        std::vector<const s57::CDrawingList::CTextObject*> texts;
        for (int i = 0; i < list.GetBucketCount(); ++i)
            for (const auto* t = list.GetBucket(i).lists.texts.head; t; t = t->next)
                texts.push_back(t);
        return texts;
    }

    s57::CCell cell;
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view;
    s57::SChartDrawSettings settings = AllGroups();
    std::shared_ptr<s57::CPresentationLibrary> library = Library(7);
    s57::CPresentationLibraries libraries{library};
    s57::CDrawingList list;
};

// With a safety depth of 10 m the soundings shallower than it stand out in SNDG2 (black) and the deeper
// ones recede in SNDG1 (grey). The soundings alone on white: the darkest pixel of a figure is its colour.
TEST_F(ChartReading, SoundingsShallowerThanTheSafetyDepthStandOut)
{
    constexpr int kSoundg = 129;
    const QImage image = Render(kSoundg);
    const int black = Luminance(eReadSNDG2), grey = Luminance(eReadSNDG1);
    ASSERT_LT(black + 40, grey);
    struct SSounding
    {
        double lat, lon, depth;
    } const soundings[] = {{44.001, 5.001, 1.4},  {44.004, 5.004, 7.9},   {44.0045, 5.009, 9.2},
                           {44.007, 5.009, 12.6}, {44.0095, 5.005, 31.0}, {44.008, 5.001, 24.3}};
    for (const SSounding& s : soundings)
    {
        SCOPED_TRACE(s.depth);
        const QPoint at = Pixel(s.lat, s.lon);
        int darkest = 255;
        for (int y = at.y() - 8; y <= at.y() + 8; ++y)
            for (int x = at.x() - 18; x <= at.x() + 10; ++x)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        EXPECT_LT(darkest, 250) << "no figure";
        EXPECT_EQ(darkest < (black + grey) / 2, s.depth < 10.0)
            << "darkest " << darkest << ", SNDG2 " << black << ", SNDG1 " << grey;
    }
}

// The sectors of the beacon's light are drawn as legs and arcs; as the light procedure has it, they carry
// neither flare nor description.
TEST_F(ChartReading, SectorLightsCarryNoDescription)
{
    Render();
    int descriptions = 0;
    for (const auto* t : Texts())
        if (t->text.startsWith(u"Fl "))
            ++descriptions;
    EXPECT_EQ(descriptions, 0);
}

// The directional light's flare over the water is the light's own red, not a blend with the water.
TEST_F(ChartReading, AFlareOverWaterIsOpaque)
{
    const QImage image = Render();
    const QPoint at = Pixel(44.009, 5.002);
    int red = 0;
    for (int y = at.y() - 25; y <= at.y() + 25; ++y)
        for (int x = at.x() - 25; x <= at.x() + 25; ++x)
            red += Is(image.pixel(x, y), eReadLITRD) ? 1 : 0;
    EXPECT_GT(red, 20);
}

// A zone of confidence is drawn with its own pattern inside a grey dashed limit: nothing red that would
// read as a hazard, no letters, one pattern per zone.
TEST_F(ChartReading, AQualityZoneShowsItsPatternWithoutRed)
{
    constexpr int kMQual = 308;
    constexpr std::uint16_t kCatzoc = 72;
    struct SZone
    {
        const char* catzoc;
        const char* pattern;
    } const zones[] = {{"1", "DQUALA11"}, {"2", "DQUALA21"}, {"3", "DQUALB01"},    {"4", "DQUALC01"},
                       {"5", "DQUALD01"}, {"6", "DQUALU01"}, {nullptr, "NODATA03"}};
    // The deep pool of the drawing cell, filling most of the view, stands in for the quality area.
    view = MakeView(500, 500, 5000);
    view->SetCentre(Geo(50.0, 0.009), geo::NoAnchor);
    for (const SZone& z : zones)
    {
        SCOPED_TRACE(z.pattern);
        s57::CCell quality;
        std::map<std::uint16_t, std::vector<std::pair<std::uint16_t, std::string>>> extra;
        if (z.catzoc)
            extra[3] = {{kCatzoc, z.catzoc}};
        LoadBytes(quality, DrawCellBytes(extra));
        static const s57::SCellDirectoryEntry directory{0x0100, 5000};
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&directory, false);
        Execute(quality.GetDiscreteFeatures()[3], kMQual);
        list.EndCell(directory.usage, 0);
        std::vector<std::string> patterns;
        for (int i = 0; i < list.GetBucketCount(); ++i)
            for (const auto* f = list.GetBucket(i).lists.areaFills.head; f; f = f->next)
                if (f->kind == 1 && f->pattern)
                    patterns.push_back(f->pattern->GetName().toStdString());
        EXPECT_EQ(patterns, std::vector<std::string>{z.pattern});
        EXPECT_TRUE(Texts().empty());
        const QImage image = RenderImage(list, *library, s57::CPaletteDB::eDay, 500, 500);
        list.Reset();
        int red = 0, grey = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
            {
                red += Is(image.pixel(x, y), eReadCHRED) ? 1 : 0;
                grey += Is(image.pixel(x, y), eReadCHGRD) ? 1 : 0;
            }
        EXPECT_EQ(red, 0);
        EXPECT_GT(grey, 200);
    }
}

// Zones of confidence lie under the soundings: their stars are of nearly the soundings' grey, and a figure
// with a star over it cannot be read. Every area of the cell drawn as a zone of confidence A1 with the
// soundings: the buckets are painted from the last to the first, so each pattern's bucket comes after
// every bucket that holds a figure.
TEST_F(ChartReading, QualityZonesLieUnderTheSoundings)
{
    constexpr int kSoundg = 129;
    constexpr int kMQual = 308;
    constexpr std::uint16_t kCatzoc = 72;
    static const s57::SCellDirectoryEntry entry{0x0100, 12000};
    for (const int unit : {12, 0}) // figures as the library's symbols, and as number labels
    {
        SCOPED_TRACE(unit);
        settings.heightUnit = unit;
        list.BeginPass(false, false, false, view.get(), &settings);
        list.BeginCell(&entry, false);
        for (const s57::CFeature* feature : cell.GetDiscreteFeatures())
            if (feature->GetObjectClass() == kSoundg)
                Execute(feature, kSoundg);
            else if (feature->GetPrimitive() == s57::ePrimitiveArea)
            {
                s57::CListOfAttributes zone;
                zone.Append(kCatzoc, u"1");
                alignas(std::atomic_ref<int>::required_alignment) int cache = 0;
                const s57::CSymbology* lookup =
                    library->LookUp(s57::ePrimitiveArea, kMQual, zone, std::atomic_ref<int>(cache), false);
                ASSERT_NE(lookup, nullptr);
                list.SetDisplayPriority(lookup->GetDisplayPriority());
                EXPECT_TRUE(list.ExecuteSymbology(feature, *lookup));
            }
        list.EndCell(entry.usage, 0);
        int firstPattern = -1, lastFigure = -1;
        for (int i = 0; i < list.GetBucketCount(); ++i)
        {
            const auto& lists = list.GetBucket(i).lists;
            for (const auto* f = lists.areaFills.head; f; f = f->next)
                if (f->kind == 1 && f->pattern && f->pattern->GetName() == u"DQUALA11" && firstPattern < 0)
                    firstPattern = i;
            if (!lists.numbers.IsEmpty())
                lastFigure = i;
            for (const auto* chain : {&lists.symbols, &lists.upperSymbols})
                for (const auto* symbol = chain->head; symbol; symbol = symbol->next)
                    if (symbol->name.startsWith(u"SOUNDG"))
                        lastFigure = i;
        }
        list.Reset();
        ASSERT_GE(firstPattern, 0);
        ASSERT_GE(lastFigure, 0);
        EXPECT_GT(firstPattern, lastFigure);
    }
}
} // namespace
