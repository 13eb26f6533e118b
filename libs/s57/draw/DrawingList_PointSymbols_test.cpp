/*
 * Drives the drawing list with a small test cell and looks at symbols at three stages: staged in
 * the current lists, committed to buckets and painted. The fixture loads the cell and the
 * presentation library, and each test opens a pass and a cell on its own view before adding
 * anything. Most checks read the staged objects directly. Hit testing and bucket rendering need
 * the feature committed and the cell ended first.
 */
#include "s57/DerivedAttributes.h"
#include "s57/SymbolLookup.h"
#include "s57/draw/DrawTesting.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/RasterSymbol.h"
#include "testing/drawrec/DrawRecorder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace
{
using s57::CDrawingList;
using namespace s57test;

// Holds the cell, library, settings and list that the tests share, with helpers to open a pass and
// to read back what was staged.
class DrawingListPointSymbols : public s57test::CGuiTest
{
protected:
    void SetUp() override
    {
        LoadBytes(cell, PointCellBytes());
        for (const s57::CFeature* f : cell.GetDiscreteFeatures())
            byId[f->GetLongName().FIDN] = f;
        // Also proves that the identifiers are distinct, since a duplicate would overwrite an
        // entry and leave fewer than nine.
        ASSERT_EQ(byId.size(), 9u);
        library = Library(0);
        libraries = std::make_unique<s57::CPresentationLibraries>(library);
        list.SetPresentationLibraries(libraries.get());
    }
    void Begin(const geo::CGeoPix& projection, bool recordHits = false)
    {
        // Upper symbols are entered in the hit maps only when their extents are united too.
        list.BeginPass(recordHits, false, recordHits, &projection, &settings);
        list.BeginCell(&entry, false);
    }
    // Reads the chain in the order of adding. It sees what is staged for the current feature, so
    // it has to be called before CommitFeature.
    std::vector<const CDrawingList::CSymbolObject*> Staged(bool upper = false)
    {
        std::vector<const CDrawingList::CSymbolObject*> found;
        const auto& chain = upper ? list.Current().upperSymbols : list.Current().symbols;
        for (const auto* s = chain.head; s; s = s->next)
            found.push_back(s);
        return found;
    }
    // Looks the number up by name, so the tests don't depend on how the library numbers its
    // symbols.
    int Number(const char* name) const { return s57::FindPointSymbolByName(library->GetPointSymbols(), name); }
    // Gives a line the mid point that AddSymbol will look up, or removes it when the value is
    // null. The text holds latitude, then longitude, in the same integer units as SCylPoint.
    void SetMidPoint(const s57::CFeature* feature, const char* value)
    {
        // The test's own cell: the derived attribute is rewritten in place.
        auto& attributes = const_cast<s57::CFeature*>(feature)->GetAttributes();
        // The old mid point is left out of the copy, so the repacked list can't hold the attribute
        // twice.
        std::vector<s57::CListOfAttributes::SPair> pairs;
        for (const auto& pair : attributes.GetPairs())
            if (pair.first != s57::eAttrMidPoint)
                pairs.push_back(pair);
        if (value)
            pairs.emplace_back(std::uint16_t(s57::eAttrMidPoint), QString::fromLatin1(value));
        attributes.Pack(pairs);
    }

    // Members are destroyed in reverse order, so the list, which was given a raw pointer to the
    // libraries, goes before them and before the cell.
    s57::CCell cell;
    std::map<std::uint32_t, const s57::CFeature*> byId;
    std::shared_ptr<s57::CPresentationLibrary> library;
    std::unique_ptr<s57::CPresentationLibraries> libraries;
    s57::SChartDrawSettings settings = AllGroups();
    const s57::SCellDirectoryEntry entry{0x0100, 20000};
    CDrawingList list;
};

TEST_F(DrawingListPointSymbols, EachGeometryPlacesItsSymbol)
{
    const auto view = MakeView(800, 600);
    Begin(*view);
    const int dpi = list.GetResolutions().symbol;
    const int north = Number("NORTHAR1");
    // Expected positions go through the same view as the list uses, so the cases can be written in
    // chart coordinates.
    const auto pixel = [&](std::int32_t lat, std::int32_t lon)
    {
        geo::SPixelF p;
        view->GeoToPixel(p, {lat, lon});
        return p;
    };
    SetMidPoint(byId[5], "500010000,-50000");
    SetMidPoint(byId[6], nullptr);
    geo::SPixelF labelPoint;
    double labelArea = 0;
    const s57::CSymbol* northSymbol = library->GetPointSymbols().GetSymbol(north);
    ASSERT_NE(northSymbol, nullptr);
    // AddSymbol offsets an area's label point by the symbol's anchor, so the expected point is
    // computed with the same offset at scale 1.
    const geo::POINT anchor = northSymbol->GetAnchorPixels(dpi);
    ASSERT_TRUE(list.GetAreaLabelPoint(labelPoint, labelArea, byId[1],
                                       {static_cast<float>(anchor.x), static_cast<float>(anchor.y)}));

    struct SCase
    {
        const char* what;
        std::uint32_t feature;
        bool added;
        geo::SPixelF position;
    };
    const SCase cases[] = {
        {"point in view", 7, true, pixel(500010000, 10000)},
        {"point outside the view", 8, false, {}},
        {"line at its mid point", 5, true, pixel(500010000, -50000)},
        {"line without a mid point", 6, false, {}},
        {"area at its label point", 1, true, labelPoint},
        {"sounding at its centre", 9, true, pixel(500030000, 14000)},
    };
    for (const SCase& c : cases)
    {
        // Clears the previous case's symbol, so that the count below belongs to this case alone.
        list.Current().Release();
        list.AddSymbol(byId[c.feature], north, 0, false, 1);
        const auto staged = Staged();
        ASSERT_EQ(staged.size(), c.added ? 1u : 0u) << c.what;
        if (!c.added)
            continue;
        EXPECT_NEAR(staged[0]->position.x, c.position.x, 1e-3) << c.what;
        EXPECT_NEAR(staged[0]->position.y, c.position.y, 1e-3) << c.what;
        EXPECT_EQ(staged[0]->symbol, northSymbol) << c.what;
        EXPECT_EQ(staged[0]->size, dpi) << c.what;
    }
    list.Current().Release();
    list.AddSymbol(byId[7], 100000, 0, false, 1);
    ASSERT_EQ(Staged().size(), 1u);
    EXPECT_EQ(Staged()[0]->name, "QUESMRK1") << "an unknown number draws the question mark";
    list.Current().Release();
}

TEST_F(DrawingListPointSymbols, RotationsTurnAgainstTheViewAndSizesScale)
{
    const auto view = MakeView(800, 600);
    // A turned view is needed to tell the two kinds of angle apart; at rotation 0 both would give
    // the same result.
    view->SetRotation(pvc::CBrg(30, pvc::CAngle::Degrees), geo::NoAnchor);
    Begin(*view);
    const int dpi = list.GetResolutions().symbol;
    const int north = Number("NORTHAR1");
    const geo::SCylPoint position{500010000, 10000};
    struct SCase
    {
        const char* what;
        std::function<void()> add;
        float rotation;
        int size;
    };
    // Covers both ways to a geographic angle: AddSymbol subtracts the view's rotation and
    // AddSymbolAt projects the bearing, yet both must turn 90 into 60. The scales 2 and 0.5 show
    // in the staged size.
    const SCase cases[] = {
        {"geographic 90 on a view turned by 30", [&] { list.AddSymbol(byId[7], north, 90, true, 1); }, 60, dpi},
        {"screen rotation stays", [&] { list.AddSymbol(byId[7], north, 90, false, 2); }, 90, 2 * dpi},
        {"simple symbol", [&] { list.AddSimpleSymbol(byId[7], north); }, 0, dpi},
        {"bearing at a position", [&] { list.AddSymbolAt(position, north, 90, true, 1); }, 60, dpi},
        {"angle at a position", [&] { list.AddSymbolAt(position, north, 45, false, 0.5); }, 45, dpi / 2},
        {"unrotated", [&] { list.AddUnrotatedSymbolAt(position, north); }, 0, dpi},
    };
    for (const SCase& c : cases)
    {
        list.Current().Release();
        c.add();
        const auto staged = Staged();
        ASSERT_EQ(staged.size(), 1u) << c.what;
        EXPECT_NEAR(staged[0]->rotation, c.rotation, 1e-3) << c.what;
        EXPECT_EQ(staged[0]->size, c.size) << c.what;
    }
    // The alternative style scales buoys (symbol 39) by 0.8.
    settings.alternativeStyle = true;
    Begin(*view);
    list.Current().Release();
    list.AddUnrotatedSymbolAt(position, 39);
    ASSERT_EQ(Staged().size(), 1u);
    // The cast truncates just as the staging code does, so the comparison can be exact.
    EXPECT_EQ(Staged()[0]->size, static_cast<int>(dpi * 0.8f));
    list.Current().Release();
}

TEST_F(DrawingListPointSymbols, SoundingDigitsShareTheirPointAndMapToTheDepth)
{
    const auto view = MakeView(800, 600);
    // Recording of hits has to be on before the digits are added, because the depth is attached to
    // each one while it is staged.
    Begin(*view, true);
    const geo::SCylPoint position{500020000, 12000};
    // A repeated number is deliberate input: it must give a third object and not be merged with
    // the first.
    const std::vector<int> digits{Number("NORTHAR1"), Number("QUESMRK1"), Number("NORTHAR1")};
    list.AddSoundingSymbols(position, digits, pvc::CDistance(4.5, pvc::CDistance::Metres));
    const auto upper = Staged(true);
    ASSERT_EQ(upper.size(), 3u);
    EXPECT_TRUE(Staged().empty());
    for (const auto* s : upper)
    {
        EXPECT_EQ(s->position, upper[0]->position);
        EXPECT_EQ(s->rotation, 0);
    }
    // The key and priority are set before the commit, and the cell is ended before the query, so
    // that the hit search below has finished buckets to look in.
    list.SetHitKey(byId[9]);
    list.SetDisplayPriority(6);
    list.CommitFeature(byId[9], 6);
    list.EndCell(entry.usage, 0);
    const auto x = static_cast<std::int32_t>(upper[0]->position.x);
    const auto y = static_cast<std::int32_t>(upper[0]->position.y);
    // A box reaching one pixel to each side of the truncated position is enough to touch the
    // digits.
    CDrawingList::CHitIterator hits(list, {x - 1, y - 1, x + 1, y + 1});
    ASSERT_TRUE(hits.Next());
    // GetDetails fills all of these, but the depth in the last argument is what this test is
    // about.
    int point = -1, line = -1, area = -1, stage = -1, kind = -1;
    const s57::SCellDirectoryEntry* hitCell = nullptr;
    pvc::CDistance value;
    ASSERT_TRUE(hits.GetDetails(byId[9], point, line, area, stage, hitCell, kind, value));
    EXPECT_EQ(value, pvc::CDistance(4.5, pvc::CDistance::Metres));

    // On an area they go to the ordinary list at the label point.
    Begin(*view);
    list.AddAreaSoundingSymbols(byId[1], digits, pvc::CDistance(3.0, pvc::CDistance::Metres));
    geo::SPixelF labelPoint;
    double labelArea = 0;
    // Asked for with a zero offset, as AddAreaSoundingSymbols does, so the positions can be
    // compared exactly.
    ASSERT_TRUE(list.GetAreaLabelPoint(labelPoint, labelArea, byId[1], {}));
    const auto staged = Staged();
    ASSERT_EQ(staged.size(), 3u);
    EXPECT_EQ(staged[2]->position, labelPoint);
    list.Current().Release();
}

TEST_F(DrawingListPointSymbols, RenderedBucketsDrawTheirSymbols)
{
    const auto view = MakeView(800, 600);
    Begin(*view);
    list.AddSimpleSymbol(byId[7], Number("NORTHAR1"));
    // These are the coordinates of feature 7, so both symbols lie on the same spot and the first
    // one's extent can serve for both below.
    list.AddSymbolAt({500010000, 10000}, Number("QUESMRK1"), 0, false, 1);
    list.SetDisplayPriority(4);
    list.CommitFeature(byId[7], 4);
    list.EndCell(entry.usage, 0);
    // After the commit the symbols are no longer read from the current lists but from the bucket.
    const auto* staged = list.GetBucket(0).lists.symbols.head;
    ASSERT_NE(staged, nullptr);
    zvtest::CDrawRecorder device(800, 600);
    {
        // The inner scope ends the painter before the recorded calls are read.
        QPainter painter(&device);
        s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(0)));
        list.Render(dc);
    }
    ASSERT_FALSE(device.Calls().empty());
    // Recorded points may stray 20 pixels beyond the extent, which leaves room for the second
    // symbol's different width. Horizontal positions are enough to show that drawing happens at
    // the feature.
    const geo::RECT extent = CDrawingList::GetSymbolExtent(*staged);
    for (const auto& call : device.Calls())
        for (const QPointF& p : call.points)
        {
            EXPECT_GE(p.x(), extent.left - 20);
            EXPECT_LE(p.x(), extent.right + 20);
        }
    // A default object has nothing to measure and reports this fixed rectangle.
    CDrawingList::CSymbolObject none;
    EXPECT_EQ(CDrawingList::GetSymbolExtent(none), (geo::RECT{-1, -1, -1, -1}));
}

// Station icons: drawn with their pivot on the rounded position; their extent is the image's rectangle.
TEST_F(DrawingListPointSymbols, IconsDrawAtTheirRoundedPosition)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(10, 10, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("icon.png"));
    ASSERT_TRUE(red.save(path));
    s57::CRasterSymbol icon;
    // The pivot (5, 5) is the middle of the 10 by 10 image, so the icon reaches 5 pixels to each
    // side of its position.
    ASSERT_TRUE(icon.LoadBitmap(path, 0xFFFFFFFF, 5, 5));

    const auto view = MakeView(800, 600);
    Begin(*view);
    list.AddIconAt({500010000, 10000}, &icon);
    const auto staged = Staged();
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(staged[0]->symbol, nullptr);
    const geo::SPixelF p = staged[0]->position;
    // Rounded in the same way as in RenderSymbols, so the pixel checks below hit the exact edges
    // of the image.
    const auto x = static_cast<std::int32_t>(std::lround(p.x));
    const auto y = static_cast<std::int32_t>(std::lround(p.y));
    EXPECT_EQ(CDrawingList::GetSymbolExtent(*staged[0]), (geo::RECT{x - 5, y - 5, x + 5, y + 5}));

    QImage canvas(800, 600, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(0)));
        // Paints the staged chain directly, without committing the feature or ending the cell.
        CDrawingList::RenderSymbols(list.Current().symbols, dc);
    }
    // The image covers x - 5 to x + 4. Red at both ends and white at x + 5 would expose a shift by
    // a single pixel.
    EXPECT_EQ(QColor(canvas.pixel(x - 5, y - 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(canvas.pixel(x + 4, y + 4)), QColor(Qt::red));
    EXPECT_EQ(QColor(canvas.pixel(x + 5, y + 5)), QColor(Qt::white));
    list.Current().Release();
}
} // namespace
