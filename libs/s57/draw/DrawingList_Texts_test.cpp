/*
 * Takes texts and number labels through a drawing list: staged, measured, placed against each
 * other, painted and found by a hit query. The cell fixture loads a small chart built in memory;
 * Begin opens a pass and a cell on it, after which texts are added and read back from the list's
 * current objects. To reach placing, painting or hits, a test then commits the feature and ends
 * the cell, in that order. Other tests build the objects by hand and check them alone. Painting
 * goes to a recorder where calls are compared, and to an image where pixels are.
 */
#include "env/Exception.h"
#include "pmx/ProfileRegistryKey.h"
#include "s57/VectorPoint.h"
#include "s57/draw/DrawTesting.h"
#include "s57/draw/GuiTesting.h"
#include "s57/draw/TextFormat.h"
#include "testing/TemporaryRegistry.h"
#include "testing/drawrec/DrawRecorder.h"
#include "testing/drawrec/DrawingGolden.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// A named home for this file's codes and helpers, which other test files also define.
namespace texts_test
{
namespace
{
using s57::CDrawingList;
using namespace s57test;
using zvtest::SDrawCall;

enum : int
{
    eCHBLK = 25,
    eSNDG1 = 47,
    eSNDG2 = 48,
    eDEPDW = 51,
    eOBJNAM = 116,
    eVALSOU = 179,
    eMidPoint = 45108
};

// Held here a second time, so a changed constant in the drawing code makes these tests fail
// instead of moving with them.
constexpr double kInchesPerPoint = 0.013818897637795275;

// The drawing cell with a named beacon, a sounding feature with one sounding and one with two. Vectors
// go before the first feature record, so the cell's records are split by their leaders' lengths.
std::string TextCellBytes()
{
    const std::string base = DrawCellBytes();
    std::vector<std::string> records;
    // A record begins with its own length as five decimal digits, which counts those digits too:
    // "00123" means that the next record starts 123 bytes on.
    for (std::size_t p = 0; p + 5 <= base.size();)
    {
        const std::size_t length = std::stoul(base.substr(p, 5));
        records.push_back(base.substr(p, length));
        p += length;
    }
    // The search starts at the second record because the first one declares the field tags, FRID
    // among them, and would match. It reads the first 64 bytes, where the directory with the tags
    // stands, so data further on cannot match.
    const auto firstFeature = std::find_if(records.begin() + 1, records.end(), [](const std::string& r) {
        return r.substr(0, 64).find("FRID") != std::string::npos;
    });
    std::string vectors;
    std::uint16_t record = 100;
    // Coordinates are latitude before longitude in units of 1e-7 degree, so this node lies at 50
    // degrees north, 0.01 degree west. The record counter runs on into the features below.
    vectors += w::Record(record++).Field("VRID", w::Vrid(110, 201)).Field("SG2D", w::Sg2d({{500000000, -100000}})).Build();
    vectors += w::Record(record++).Field("VRID", w::Vrid(110, 202)).Field("SG3D", w::Sg3d({{500010000, 50000, 55}})).Build();
    vectors += w::Record(record++)
                   .Field("VRID", w::Vrid(110, 203))
                   .Field("SG3D", w::Sg3d({{500010000, 50000, 55}, {500020000, 60000, 75}}))
                   .Build();
    std::string features;
    // The object code, the node the feature stands on and its name; an empty name leaves out the
    // attribute field.
    const std::vector<std::tuple<std::uint16_t, std::uint32_t, std::string>> points{
        {9, 201, "Beacon"}, {129, 202, ""}, {129, 203, ""}};
    // The tests ask for these features by their ids: 50 the beacon, 51 the feature with one
    // sounding, 52 the one with two.
    std::uint32_t id = 50;
    for (const auto& [objl, node, name] : points)
    {
        w::SFrid frid;
        frid.rcid = id;
        frid.prim = 1;
        frid.objl = objl;
        auto r = w::Record(record++);
        r.Field("FRID", w::Frid(frid)).Field("FOID", w::Foid(550, id, 1));
        if (!name.empty())
            r.Field("ATTF", w::Attributes({{eOBJNAM, name}}));
        features += r.Field("FSPT", w::Fspt({{110, node, 255, 255, 255, 255}})).Build();
        ++id;
    }
    std::string b;
    for (auto it = records.begin(); it != records.end(); ++it)
    {
        if (it == firstFeature)
            b += vectors;
        b += *it;
    }
    return b + features;
}

class DrawingListTextObjects : public CGuiTest
{
};
class DrawingListTextRender : public CGuiTest
{
};

// A list whose per-instruction state the tests can set.
class CTextList : public CDrawingList
{
public:
    // AddText, AddTextAt and the number label calls stage nothing for a hidden viewing group, so a
    // test that calls them directly sets the group first.
    void SetViewingGroup(int group) noexcept { m_ViewingGroup = group; }
};

// Loads the cell and holds one list with what a pass needs. BeginPass and BeginCell are given the
// addresses of settings and entry, so list is declared last and is destroyed before them.
class DrawingListTexts : public CGuiTest
{
protected:
    void SetUp() override
    {
        try
        {
            LoadBytes(cell, TextCellBytes());
        }
        catch (const env::CExceptionBase& e)
        {
            FAIL() << e.GetDescription().toStdString() << " " << e.GetDetails().toStdString();
        }
        // Opens all text groups, so that a test hides a group by clearing one bit.
        for (auto& word : settings.textGroups)
            word = ~std::uint64_t{0};
        // Two features with one id would share an entry, so the count of nine also shows that the
        // ids differ. Three of them come from TextCellBytes.
        for (const s57::CFeature* f : cell.GetDiscreteFeatures())
            byId[f->GetLongName().FIDN] = f;
        ASSERT_EQ(byId.size(), 9u);
    }
    void Begin(const geo::CGeoPix& projection)
    {
        // recordHits is read here, so a test that wants hits sets it before calling Begin.
        list.BeginPass(recordHits, false, false, &projection, &settings);
        list.BeginCell(&entry, false);
        list.SetViewingGroup(21);
    }
    const s57::CFeature* Feature(std::uint32_t fidn) const { return byId.at(fidn); }
    // The staged texts, their texts and positions.
    std::vector<const CDrawingList::CTextObject*> Staged()
    {
        std::vector<const CDrawingList::CTextObject*> found;
        for (const CDrawingList::CTextObject* t = list.Current().texts.head; t; t = t->next)
            found.push_back(t);
        return found;
    }
    geo::SPixelF Project(const geo::SCylPoint& p) const
    {
        geo::SPixelF pixel;
        EXPECT_TRUE(view->GeoToPixel(pixel, p));
        return pixel;
    }

    s57::CCell cell;
    std::map<std::uint32_t, const s57::CFeature*> byId;
    std::unique_ptr<vc::CGeoPix_MercatorWGS84> view = MakeView(640, 360);
    s57::SChartDrawSettings settings = AllGroups();
    s57::SCellDirectoryEntry entry{0x0100, 50000};
    bool recordHits = false;
    CTextList list;
};

// Calls ReadFontScale, because GetFontScale keeps its first result and would give the same answer
// for each case.
TEST_F(DrawingListTextObjects, FontScaleComesFromTheMachineSettingClampedAndStoredBack)
{
    zvtest::TemporaryRegistry registry;
    const QString path = QStringLiteral("Software\\Pellmark\\Common\\S57 Drawing");
    struct SCase
    {
        const char16_t* stored; // null: no value
        double scale;
    };
    // Without a stored value the default 1.0 is already in range, so ReadFontScale does not call
    // SetDouble; that the value is found afterwards rests on GetDouble storing its default. 3.0
    // and 0.1 are cut to 2.0 and 0.5 and written back.
    for (const SCase& c : {SCase{nullptr, 1.0}, SCase{u"3.0", 2.0}, SCase{u"0.1", 0.5}, SCase{u"1.25", 1.25}})
    {
        if (c.stored)
        {
            pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE, path);
            key.SetDouble(QStringLiteral("Font size"), QString::fromUtf16(c.stored).toDouble());
        }
        EXPECT_DOUBLE_EQ(CDrawingList::CTextObject::ReadFontScale(), c.scale * kInchesPerPoint);
        pmx::CProfileRegistryKey key(reg::HKEY_LOCAL_MACHINE, path);
        EXPECT_DOUBLE_EQ(key.GetDouble(QStringLiteral("Font size"), -1, false), c.scale);
        reg::RegDeleteValue(key.GetKey(), QStringLiteral("Font size"));
    }
}

TEST_F(DrawingListTextObjects, TextHeightWeightAndOffsetsFromChars)
{
    // The heights below hold for a scale of 1; GetFontScale has its value for the process and
    // cannot be reset here.
    if (CDrawingList::CTextObject::GetFontScale() != kInchesPerPoint)
        GTEST_SKIP() << "this machine has a font size setting";
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct SCase
    {
        const char16_t* chars;
        int resolution, x, y;
        int height;
        bool bold;
        int xOffset, yOffset;
    };
    // Body 10 at 96 dpi gives 13.27, so 13, and lines of 15 pixels: -2 lines are -30. Body 1 gives
    // 1.3 and is raised to 4, body 99 at 2000 dpi gives 2736 and is cut to 255. A second digit of
    // 6 means bold.
    const std::vector<SCase> cases{
        {u"15110", 96, 3, 1, 13, false, 30, 15},
        {u"16110", 96, -1, -2, 13, true, -10, -30},
        {u"15101", 96, 0, 0, 4, false, 0, 0},       // the smallest height
        {u"15199", 2000, 0, 0, 255, false, 0, 0},   // the largest
        {u"15110", 100, kMax, kMin, 14, false, kMax, kMin}, // saturated, not overflowed
    };
    for (const SCase& c : cases)
    {
        CDrawingList::CTextObject t;
        t.Set(u"A"_qs, 1, 2, 2, c.chars, c.x, c.y, eCHBLK, 21, c.resolution);
        EXPECT_EQ(t.height, c.height) << c.resolution;
        EXPECT_EQ(t.bold, c.bold);
        EXPECT_EQ(t.xOffset, c.xOffset);
        EXPECT_EQ(t.yOffset, c.yOffset);
        EXPECT_EQ(t.colour, eCHBLK);
        // Set does not touch outlined, so this checks its initial value.
        EXPECT_TRUE(t.outlined);
    }
}

TEST_F(DrawingListTextObjects, NumberLabelSizeColourAndCharacters)
{
    struct SCase
    {
        int resolution, mode, size, colour;
    };
    // The sizes are resolution * 0.138 rounded: 13.27 to 13, 13.82 to 14, 276 cut to 255, and 0
    // raised to 1. Mode 0 alone takes eSNDG2.
    for (const SCase& c : {SCase{96, 0, 13, eSNDG2}, SCase{100, 1, 14, eSNDG1}, SCase{2000, 2, 255, eSNDG1},
                           SCase{0, 0, 1, eSNDG2}})
    {
        CDrawingList::SNumberLabel label;
        label.mode = c.mode;
        CDrawingList::CNumberObject n;
        n.Set(label, c.resolution);
        EXPECT_EQ(n.size, c.size) << c.resolution;
        EXPECT_EQ(n.colour, c.colour) << c.mode;
    }
    CDrawingList::SNumberLabel label;
    label.SetText(u"123456789012345");
    EXPECT_EQ(label.count, 11);
    EXPECT_EQ(label.GetText(), u"12345678901");
    label.SetText(u"12");
    EXPECT_EQ(label.GetText(), u"12");
    // A record with a wrong count never reads past its characters.
    label.count = 100;
    EXPECT_EQ(label.GetCount(), 11);
    label.count = -3;
    EXPECT_TRUE(label.GetText().isEmpty());
}

TEST_F(DrawingListTextObjects, ExtentsFollowTheFontMetricsAndCoverTheDrawnText)
{
    CDrawingList list;
    zvtest::CDrawRecorder recorder(400, 300);
    // Both outline states with nine justifications each; 3 stands for left and for top, as it
    // shifts nothing.
    for (const bool outlined : {true, false})
        for (int h = 1; h <= 3; ++h)
            for (int v = 1; v <= 3; ++v)
            {
                CDrawingList::CTextObject t;
                t.fonts = &list.Fonts();
                t.position = {200, 150};
                t.Set(u"Wreck 12"_qs, h, v, 2, u"15112", 1, 1, eCHBLK, 21, 96);
                t.outlined = outlined;
                const QFont font = *list.Fonts().GetFont(t.height, 0).font;
                // 3780 dots per metre are 96 per inch. Measuring against such a device keeps the
                // expected metrics independent of the screen.
                QImage device(1, 1, QImage::Format_ARGB32);
                device.setDotsPerMeterX(3780);
                device.setDotsPerMeterY(3780);
                const QFontMetricsF metrics(font, &device);
                const double width = metrics.horizontalAdvance(t.text);
                const double height = metrics.height();
                const double x = 200 + t.xOffset - (h == 1 ? width / 2 : h == 2 ? width : 0);
                const double y = 150 + t.yOffset - (v == 1 ? height : v == 2 ? height / 2 : 0);
                const double m = outlined ? 4 : 1;
                const geo::RECT r = CDrawingList::GetTextExtent(t);
                EXPECT_EQ(r, (geo::RECT{static_cast<int>(std::round(x - m)), static_cast<int>(std::round(y - m)),
                                        static_cast<int>(std::round(x + width + m)),
                                        static_cast<int>(std::round(y + height + m))}))
                    << h << v << outlined;

                // An outlined text paints as two paths, stroke and fill; the checks below count on
                // that.
                if (!outlined)
                    continue;
                // What is painted lies inside the extent.
                recorder.Clear();
                CDrawingList::SChain<CDrawingList::CTextObject> chain;
                chain.PushBack(&t);
                QPainter painter(&recorder);
                s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(1)));
                CDrawingList::RenderTexts(chain, dc);
                painter.end();
                ASSERT_EQ(recorder.Calls().size(), 2u);
                const QRectF drawn = recorder.Calls()[0].points.boundingRect();
                EXPECT_GE(drawn.left(), r.left) << h << v;
                EXPECT_GE(drawn.top(), r.top) << h << v;
                EXPECT_LE(drawn.right(), r.right) << h << v;
                EXPECT_LE(drawn.bottom(), r.bottom) << h << v;
            }
}

TEST_F(DrawingListTexts, TextsArePlacedByTheFeaturesGeometry)
{
    Begin(*view);
    const s57::CFeature* beacon = Feature(50);
    const s57::CFeature* oneSounding = Feature(51);
    const s57::CFeature* twoSoundings = Feature(52);
    const s57::CFeature* contour = Feature(6);
    const s57::CFeature* coastline = Feature(5);
    const s57::CFeature* lake = Feature(3);
    // The coastline loses its mid-point.
    const_cast<s57::CFeature*>(coastline)->GetAttributes().Pack({{15, u"6"_qs}});
    // Taken from the same function AddText uses, so the test checks that the text goes to the
    // mid-point, not where the mid-point lies.
    int lat = 0, lon = 0;
    ASSERT_TRUE(s57::GetMidPoint(*contour, lat, lon));

    geo::SPixelF label;
    double area = 0;
    ASSERT_TRUE(list.GetAreaLabelPoint(label, area, lake, {0, 0}));
    struct SCase
    {
        const s57::CFeature* feature;
        bool placed;
        geo::SPixelF at;
    };
    const std::vector<SCase> cases{
        {beacon, true, Project(static_cast<const s57::CFeature_Point*>(beacon)->GetPoint().GetPosition())},
        {oneSounding, true, Project({500010000, 50000})},
        {twoSoundings, false, {}},
        {contour, true, Project({lat, lon})},
        {coastline, false, {}},
        {lake, true, label},
    };
    for (const SCase& c : cases)
    {
        list.Current().Release();
        list.AddText(c.feature, u"Text"_qs, 1, 2, 2, u"15110", 0, 0, eCHBLK, 21);
        const auto staged = Staged();
        ASSERT_EQ(staged.size(), c.placed ? 1u : 0u) << c.feature->GetLongName().FIDN;
        if (!c.placed)
            continue;
        EXPECT_EQ(staged[0]->position, c.at) << c.feature->GetLongName().FIDN;
        // The rectangle stored at staging must equal one measured now, since later steps rely on
        // the stored one.
        EXPECT_EQ(staged[0]->rect, CDrawingList::GetTextExtent(*staged[0]));
        EXPECT_EQ(staged[0]->fonts, &list.Fonts());
    }

    // Nothing for a colour of -1, an empty text, a hidden text group or a hidden viewing group.
    list.Current().Release();
    list.AddText(beacon, u"Text"_qs, 1, 2, 2, u"15110", 0, 0, -1, 21);
    list.AddText(beacon, QString(), 1, 2, 2, u"15110", 0, 0, eCHBLK, 21);
    // The list reads the settings through the pointer it got in BeginPass, so clearing a bit takes
    // effect in the middle of a pass. Group 22 is cleared and 21 left open, because the calls
    // after the next bit must fail for the viewing group alone.
    s57::SChartDrawSettings::SetBit(settings.textGroups, 22, false);
    list.AddText(beacon, u"Text"_qs, 1, 2, 2, u"15110", 0, 0, eCHBLK, 22);
    list.AddTextAt({500000000, 0}, u"Text"_qs, 1, 2, 2, u"15110", 0, 0, eCHBLK, 22);
    s57::SChartDrawSettings::SetBit(settings.viewingGroups, 21, false);
    list.AddText(beacon, u"Text"_qs, 1, 2, 2, u"15110", 0, 0, eCHBLK, 21);
    list.AddTextAt({500000000, 0}, u"Text"_qs, 1, 2, 2, u"15110", 0, 0, eCHBLK, 21);
    EXPECT_TRUE(Staged().empty());
    // With the group back a like call stages its text, which shows that the bits caused the
    // silence before.
    s57::SChartDrawSettings::SetBit(settings.viewingGroups, 21, true);
    list.AddTextAt({500000000, 0}, u"Text"_qs, 3, 3, 2, u"15110", 0, 0, eCHBLK, 21);
    ASSERT_EQ(Staged().size(), 1u);
    EXPECT_EQ(Staged()[0]->position, Project({500000000, 0}));
}

TEST_F(DrawingListTexts, AreaTextsShrinkToTheirAreaInTheAlternativeStyle)
{
    settings.alternativeStyle = true;
    // The height the drawing code gives at a resolution, so the test compares resolutions and
    // holds at whatever font scale the machine has.
    const auto heightAt = [](const char16_t* chars, int resolution) {
        CDrawingList::CTextObject t;
        t.Set(u"x"_qs, 1, 2, 2, chars, 0, 0, eCHBLK, 21, resolution);
        return t.height;
    };
    struct SCase
    {
        int scale;
        std::uint32_t feature;
        QString text;
        const char16_t* chars;
        bool tenth;
    };
    // Far out, twenty large characters in the lake shrink to a tenth of the pass resolution (no
    // further); close in, a short name on the land keeps it.
    const std::vector<SCase> cases{{100000, 3, u"Twenty characters ok"_qs, u"15199", true},
                                   {5000, 1, u"Land"_qs, u"15110", false}};
    for (const SCase& c : cases)
    {
        const auto projection = MakeView(640, 360, c.scale);
        Begin(*projection);
        list.Current().Release();
        // For the large text at 96 dpi a line is 99 * 0.0138 * 96 = 131 pixels, so twenty
        // characters count as 2627 wide. The factor reaches 0.1 once the square root of the lake's
        // area is below 262 pixels.
        list.AddText(Feature(c.feature), c.text, 1, 2, 2, c.chars, 0, 0, eCHBLK, 21);
        ASSERT_EQ(Staged().size(), 1u) << c.scale;
        const int pass = list.GetResolutions().passText;
        // Integer division cuts as the drawing code does: 96 gives 9 either way.
        EXPECT_EQ(Staged()[0]->height, heightAt(c.chars, c.tenth ? pass / 10 : pass)) << c.scale;
        // If both heights met at a limit of 4 or 255, the check above would pass at the wrong
        // resolution.
        EXPECT_NE(heightAt(c.chars, pass / 10), heightAt(c.chars, pass));
        list.Current().Release();
    }
}

TEST_F(DrawingListTexts, TextInstructionsResolveTheirParameters)
{
    Begin(*view);
    const s57::CFeature* beacon = Feature(50);
    const auto literal = [](auto& argument, auto value) {
        argument.fromAttribute = false;
        argument.hasLiteral = true;
        argument.value = value;
    };
    // Fills what both kinds of instruction share and leaves the text to the test. With all eight
    // given, a text that is not staged below fails for the one thing changed.
    const auto make = [&](auto& instruction) {
        literal(instruction.hJust, 1);
        literal(instruction.vJust, 2);
        literal(instruction.space, 2);
        literal(instruction.chars, u"15110"_qs);
        literal(instruction.xOffset, 1);
        literal(instruction.yOffset, 0);
        literal(instruction.colour, static_cast<int>(eCHBLK));
        literal(instruction.displayGroup, 21);
    };
    s57::CSymbology::CDrawInfoTX tx(nullptr);
    make(tx);
    tx.text.fromAttribute = true;
    tx.text.attributeCode = eOBJNAM;
    list.AddTextTX(beacon, tx);
    ASSERT_EQ(Staged().size(), 1u);
    EXPECT_EQ(Staged()[0]->text, u"Beacon"_qs);
    EXPECT_EQ(Staged()[0]->xOffset, 10);
    list.Current().Release();

    s57::CSymbology::CDrawInfoTE te(nullptr);
    make(te);
    literal(te.text, u"by %s"_qs);
    te.attributes = {eOBJNAM};
    list.AddTextTE(beacon, te);
    ASSERT_EQ(Staged().size(), 1u);
    EXPECT_EQ(Staged()[0]->text, u"by Beacon"_qs);
    list.Current().Release();

    // Each of these draws nothing.
    te.attributes = {eVALSOU};
    list.AddTextTE(beacon, te); // the value is missing
    // Resolve finds neither the attribute nor a literal, so the -1 in the last place is not looked
    // at.
    tx.colour = {true, false, eOBJNAM + 1, -1};
    list.AddTextTX(beacon, tx); // colour from an absent attribute, no literal
    literal(tx.colour, -1);
    list.AddTextTX(beacon, tx);
    // The colour is made valid again, so that the next case fails for its display group alone.
    literal(tx.colour, static_cast<int>(eCHBLK));
    tx.displayGroup = {};
    list.AddTextTX(beacon, tx);
    literal(tx.displayGroup, 21);
    list.AddTextTX(Feature(51), tx); // the sounding has no name
    // A group other than the 21 of Begin; the beacon's instruction is complete again, so the
    // hidden group is what stops it.
    list.SetViewingGroup(30000);
    s57::SChartDrawSettings::SetBit(settings.viewingGroups, 30000, false);
    list.AddTextTX(beacon, tx);
    EXPECT_TRUE(Staged().empty());
}

TEST_F(DrawingListTexts, NumberLabelsRecordTheirDepth)
{
    recordHits = true;
    Begin(*view);
    CDrawingList::SNumberLabel label;
    label.SetText(u"57");
    label.mode = 1;
    // Two depths are recorded, 5.7 and 2.0, so the hit below can tell which label it found.
    list.AddNumberLabel({500000000, 0}, label, pvc::CDistance(5.7, pvc::CDistance::Metres));
    list.AddAreaNumberLabel(Feature(3), label, pvc::CDistance(2.0, pvc::CDistance::Metres));
    std::vector<const CDrawingList::CNumberObject*> staged;
    for (const CDrawingList::CNumberObject* n = list.Current().numbers.head; n; n = n->next)
        staged.push_back(n);
    ASSERT_EQ(staged.size(), 2u);
    geo::SPixelF lakeLabel;
    double area = 0;
    ASSERT_TRUE(list.GetAreaLabelPoint(lakeLabel, area, Feature(3), {0, 0}));
    EXPECT_EQ(staged[0]->position, Project({500000000, 0}));
    EXPECT_EQ(staged[1]->position, lakeLabel);
    EXPECT_EQ(staged[0]->label.GetText(), u"57");
    EXPECT_EQ(staged[0]->colour, eSNDG1);
    EXPECT_EQ(staged[0]->size, static_cast<int>(std::trunc(list.GetResolutions().number * 0.13818897637795274 + 0.5)));

    // Both labels are committed under the lake, though the first was put at a free position; the
    // hit is then asked for by this key.
    const s57::CFeature* key = Feature(3);
    list.SetHitKey(key);
    list.CommitFeature(key, 5);
    list.EndCell(entry.usage, 0);
    // Asking with the first label's own box must return its 5.7 metres and not the 2.0 of the area
    // label.
    const geo::RECT box = CDrawingList::GetNumberBox(*staged[0]);
    CDrawingList::CHitIterator hits(list, box);
    ASSERT_TRUE(hits.Next());
    int point = 0, line = 0, areaPriority = 0, stage = 0, kind = 0;
    const s57::SCellDirectoryEntry* hitCell = nullptr;
    pvc::CDistance value;
    ASSERT_TRUE(hits.GetDetails(key, point, line, areaPriority, stage, hitCell, kind, value));
    EXPECT_EQ(value, pvc::CDistance(5.7, pvc::CDistance::Metres));
}

TEST_F(DrawingListTexts, SetsUniteTheExtentsOfTheirTexts)
{
    Begin(*view);
    CDrawingList::SDrawObjectLists& current = list.Current();
    EXPECT_EQ(current.GetTextExtent(), geo::RECT{});
    list.AddTextAt({500000000, 0}, u"One"_qs, 3, 3, 2, u"15110", 0, 0, eCHBLK, 21);
    list.AddTextAt({500010000, 10000}, u"Two"_qs, 2, 1, 2, u"15110", 0, 0, eCHBLK, 21);
    const auto staged = Staged();
    ASSERT_EQ(staged.size(), 2u);
    const geo::RECT a = staged[0]->rect, b = staged[1]->rect;
    EXPECT_EQ(current.GetTextExtent(), (geo::RECT{std::min(a.left, b.left), std::min(a.top, b.top),
                                                 std::max(a.right, b.right), std::max(a.bottom, b.bottom)}));
}

TEST_F(DrawingListTexts, ThePassPaintsLabelsAndThenTextsOfEachBucket)
{
    Begin(*view);
    CDrawingList::SNumberLabel label;
    label.SetText(u"12");
    // The text is staged before the label, but a bucket keeps them in separate chains and paints
    // the numbers first.
    list.AddTextAt({500000000, 0}, u"Name"_qs, 1, 2, 2, u"15110", 0, 0, eCHBLK, 21);
    list.AddNumberLabel({500000000, 0}, label, pvc::CDistance());
    list.CommitFeature(Feature(50), 5);
    list.EndCell(entry.usage, 0);
    zvtest::CDrawRecorder recorder(640, 360);
    QPainter painter(&recorder);
    s57::CDrawContext dc(painter, s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(1)));
    list.Render(dc);
    painter.end();
    std::vector<SDrawCall::EKind> kinds;
    for (const SDrawCall& c : recorder.Calls())
        kinds.push_back(c.kind);
    // The plain label is one text call; the outlined text is a stroked and a filled path.
    EXPECT_EQ(kinds, (std::vector<SDrawCall::EKind>{SDrawCall::eText, SDrawCall::ePath, SDrawCall::ePath}));
}

// Two texts, the second moved right by dx pixels from the first's anchor, each committed at its own
// display priority: the one that would overprint a text of another feature placed before it is neither
// shown nor painted; the higher priority is placed first, then the order of staging. One feature's texts
// are laid out to stand together: only the same text again gives way.
TEST_F(DrawingListTexts, ATextThatWouldOverprintAPlacedOneIsLeftOut)
{
    const geo::SPixelF anchor = Project({500000000, 0});
    CDrawingList::CFontCache& fonts = list.Fonts();
    // A throwaway object gives the height the list would use, from which the glyph width follows.
    // Some shifts in the cases are built on that width, since it depends on the font.
    const int height = [&]
    {
        CDrawingList::CTextObject probe;
        probe.Set(u"Name"_qs, 3, 3, 2, u"15110", 0, 0, eCHBLK, 21, list.GetResolutions().text);
        return probe.height;
    }();
    const double glyphs = fonts.GetGlyphSize(u"Name"_qs, height).width();
    // A shift of 10 pixels in the cases must still overlap, so the glyphs have to be wider than
    // that.
    ASSERT_GT(glyphs, 10);
    // A body is the glyphs and one pixel around them. Shifted by the glyph width less 2, two
    // bodies overlap; shifted by the width and 4 more, they are clear of each other, although the
    // full extents with their margin of 4 would still overlap. That case would fail if extents
    // were compared instead of bodies.
    struct SCase
    {
        const char* what;
        int first, second; // display priorities
        double dx;
        bool oneFeature;
        const char16_t* secondText;
        bool firstShown, secondShown;
    } cases[] = {
        {"at one place, the later of equal priority", 5, 5, 0, false, u"Name", true, false},
        {"glyphs meeting by two pixels, the later", 5, 5, glyphs - 2, false, u"Name", true, false},
        {"the lower priority, though placed first", 3, 6, 10, false, u"Name", false, true},
        {"the lower priority, placed second", 6, 3, 10, false, u"Name", true, false},
        {"outlines side by side, neither", 5, 5, std::ceil(glyphs) + 4, false, u"Name", true, true},
        {"far apart, neither", 2, 7, 300, false, u"Name", true, true},
        {"one feature's two texts, neither", 5, 5, 10, true, u"Other", true, true},
        {"one feature's text again, the repeat", 5, 5, 0, true, u"Name", true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTextList texts;
        texts.BeginPass(false, false, false, view.get(), &settings);
        texts.BeginCell(&entry, false);
        texts.SetViewingGroup(21);
        geo::SCylPoint second;
        // AddTextAt wants a position on the chart, so the shifted pixel is turned back into one;
        // the comparison of painted places allows a pixel for such rounding.
        ASSERT_TRUE(view->PixelToGeo(second, {static_cast<float>(anchor.x + c.dx), anchor.y}));
        const s57::CFeature* owners[] = {Feature(50), c.oneFeature ? Feature(50) : Feature(51)};
        const geo::SCylPoint positions[] = {{500000000, 0}, second};
        const int priorities[] = {c.first, c.second};
        const QString strings[] = {u"Name"_qs, QString::fromUtf16(c.secondText)};
        for (int i = 0; i < 2; ++i)
        {
            // The feature being added, as AddFeature sets it.
            texts.SetHitKey(owners[i]);
            // The key and the priority are copied into the text when it is staged, so both are set
            // before AddTextAt.
            texts.SetDisplayPriority(priorities[i]);
            texts.AddTextAt(positions[i], strings[i], 3, 3, 2, u"15110", 0, 0, eCHBLK, 21);
            texts.CommitFeature(owners[i], priorities[i]);
        }
        texts.SetHitKey(nullptr);
        texts.EndCell(entry.usage, 0);
        zvtest::CDrawRecorder recorder(640, 360);
        QPainter painter(&recorder);
        s57::CDrawContext dc(painter,
                             s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(1)));
        texts.Render(dc);
        painter.end();
        std::map<int, bool> shown; // by how far right of the anchor the text lies
        for (int b = 0; b < texts.GetBucketCount(); ++b)
            for (const CDrawingList::CTextObject* t = texts.GetBucket(b).lists.texts.head; t; t = t->next)
                shown[static_cast<int>(std::lround(t->position.x - anchor.x))] = t->shown;
        // Without a shift both texts share one key of the map and one result would overwrite the
        // other; the painted glyphs below decide then.
        if (c.dx != 0)
        {
            const std::map<int, bool> expected{{0, c.firstShown},
                                               {static_cast<int>(std::lround(c.dx)), c.secondShown}};
            EXPECT_EQ(shown, expected);
        }
        // Each text painted is its outline stroked and its glyphs filled, where it lies.
        std::vector<double> painted;
        // The filled path has no pen, so counting those gives one entry per text and passes over
        // the outlines. Justification 3 puts the left edge of the glyphs at the anchor.
        for (const SDrawCall& call : recorder.Calls())
            if (call.kind == SDrawCall::ePath && call.penStyle == Qt::NoPen)
                painted.push_back(call.points.boundingRect().left() - anchor.x);
        std::vector<double> expected;
        if (c.firstShown)
            expected.push_back(0);
        if (c.secondShown)
            expected.push_back(c.dx);
        ASSERT_EQ(painted.size(), expected.size());
        std::sort(painted.begin(), painted.end());
        for (std::size_t i = 0; i < painted.size(); ++i)
            EXPECT_NEAR(painted[i], expected[i], 1.0);
    }
}

// A highlighted point is symbolized again over its box: its name is still staged once.
TEST_F(DrawingListTexts, AFeaturesNameIsStagedOnceWhenItIsDrawnAgainOverItsBox)
{
    const s57::CPresentationLibraries libraries(Library(7));
    const s57::CFeature* beacon = Feature(50);
    for (const bool highlighted : {false, true})
    {
        SCOPED_TRACE(highlighted ? "highlighted" : "plain");
        CTextList texts;
        texts.SetPresentationLibraries(&libraries);
        texts.SetHighlighted(highlighted ? HighlightKeys({beacon}) : s57::HighlightMap{});
        texts.BeginPass(false, false, false, view.get(), &settings);
        texts.BeginCell(&entry, false);
        texts.AddFeature(beacon);
        texts.EndCell(entry.usage, 0);
        int names = 0, symbols = 0;
        // After the commit the objects lie in the buckets, so all of them are searched.
        for (int b = 0; b < texts.GetBucketCount(); ++b)
        {
            const CDrawingList::SDrawObjectLists& lists = texts.GetBucket(b).lists;
            for (const CDrawingList::CTextObject* t = lists.texts.head; t; t = t->next)
                names += t->text == u"Beacon"_qs ? 1 : 0;
            symbols += static_cast<int>(lists.symbols.Count() + lists.upperSymbols.Count());
        }
        EXPECT_EQ(names, 1);
        // The symbol itself is drawn again over the box.
        EXPECT_EQ(symbols, highlighted ? 2 : 1);
    }
}

// The cell's data covers the west half of the layout (its land area stands in for the coverage): a name
// across the limit is cut there, one inside stays whole, one wholly outside is not drawn.
TEST_F(DrawingListTexts, TextsAreCutAtTheLimitOfTheirCellsData)
{
    const auto* land = static_cast<const s57::CFeature_Area*>(Feature(1));
    ASSERT_EQ(land->GetPrimitive(), s57::ePrimitiveArea);
    const auto library = Library(0);
    // The same three texts are painted with and without the clip area; the uncut image is the
    // measure for what should be left.
    const auto render = [&](bool cut)
    {
        CTextList texts;
        texts.BeginPass(false, false, false, view.get(), &settings);
        texts.BeginCell(&entry, false);
        texts.SetViewingGroup(21);
        if (cut)
            texts.AddTextClipArea(land->GetAreas());
        // Across the limit at longitude 0, 0.01 degree inside it, 0.01 degree outside.
        for (const std::int32_t lon : {0, -100000, 100000})
            texts.AddTextAt({500000000, lon}, u"Limit"_qs, 1, 2, 2, u"15110", 0, 0, eCHBLK, 21);
        texts.CommitFeature(Feature(50), 5);
        texts.EndCell(entry.usage, 0);
        return RenderImage(texts, *library, 1, 640, 360);
    };
    const QImage whole = render(false), cut = render(true);
    const int limit = static_cast<int>(std::lround(Project({500000000, 0}).x));
    const int inside = static_cast<int>(std::lround(Project({500000000, -100000}).x));
    const int outside = static_cast<int>(std::lround(Project({500000000, 100000}).x));
    const int y = static_cast<int>(std::lround(Project({500000000, 0}).y));
    // Painted pixels of the columns from..to on the text's rows.
    const auto inked = [&](const QImage& image, int from, int to)
    {
        int n = 0;
        // The texts are centred on y, so 12 rows to either side take in a text of about 13 pixels,
        // its height at 96 dpi.
        for (int row = y - 12; row <= y + 12; ++row)
            for (int x = from; x < to; ++x)
                n += image.pixel(x, row) != qRgb(255, 255, 255) ? 1 : 0;
        return n;
    };
    // The limit's own column may fall either way.
    ASSERT_GT(inked(whole, limit + 2, limit + 40), 0);
    // The uncut image has ink here, so zero is the work of the clipping.
    EXPECT_EQ(inked(cut, limit + 2, limit + 40), 0);
    ASSERT_GT(inked(whole, limit - 40, limit - 1), 0);
    // West of the limit the same amount of ink must remain, which shows that the text is cut and
    // not dropped.
    EXPECT_EQ(inked(cut, limit - 40, limit - 1), inked(whole, limit - 40, limit - 1));
    EXPECT_EQ(inked(cut, inside - 40, inside + 40), inked(whole, inside - 40, inside + 40));
    ASSERT_GT(inked(whole, outside - 40, outside + 40), 0);
    EXPECT_EQ(inked(cut, outside - 40, outside + 40), 0);
}

// Contour labels come at the mid-point of every edge: on the short edges of one contour, or on an edge
// that both its contour and a depth area label, they would stand side by side.
TEST_F(DrawingListTexts, AContourValueIsLabelledOnceWithinALabelSpacing)
{
    Begin(*view);
    ASSERT_EQ(list.GetResolutions().number, 100); // a spacing of 150 pixels
    const geo::SPixelF anchor = Project({500000000, 0});
    ASSERT_TRUE(list.TakeContourLabelPlace({500000000, 0}, 5.0));
    // The same value is refused at 0, 100 and about 117 pixels, the last being the diagonal of 60
    // and 100, and accepted at 200 and 160. Another value may stand on the same spot.
    struct SCase
    {
        double dx, dy, value;
        bool taken;
    } cases[] = {
        {0, 0, 5.0, false}, {100, 0, 5.0, false}, {-60, 100, 5.0, false},
        {0, 0, 10.0, true}, {200, 0, 5.0, true},  {0, -160, 5.0, true},
    };
    for (const SCase& c : cases)
    {
        geo::SCylPoint p;
        ASSERT_TRUE(
            view->PixelToGeo(p, {static_cast<float>(anchor.x + c.dx), static_cast<float>(anchor.y + c.dy)}));
        // The places taken by the cases before are far enough from each case's own.
        EXPECT_EQ(list.TakeContourLabelPlace(p, c.value), c.taken) << c.dx << " " << c.dy << " " << c.value;
    }
}

// One label of each decoration, and texts in each justification around cross marks.
QImage LabelSheet(zvtest::CDrawRecorder* recorder = nullptr)
{
    CDrawingList list;
    const auto library = Library(0);
    const auto palette = s57::CDrawContext::MakePalette(library->GetPaletteDB().GetPalette(1));
    // Sized once and not grown: the chain holds the addresses of the elements, which a
    // reallocation would change.
    std::vector<CDrawingList::CNumberObject> labels(7);
    CDrawingList::SChain<CDrawingList::CNumberObject> numbers;
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        CDrawingList::SNumberLabel record;
        record.SetText(i == 6 ? u"123" : u"47");
        // The seven labels are: plain in mode 0, plain in mode 1, then five outlined in mode 2,
        // the last four with a lowered last digit, and of those one underlined, one with a bracket
        // and one with a circle.
        record.mode = i == 0 ? 0 : i == 1 ? 1 : 2;
        record.loweredLast = i >= 3;
        record.underline = i == 4;
        record.bracket = i == 5;
        record.circle = i == 6;
        // 150 dpi gives 20.7 and so a size of 21, which the recorder test counts on.
        labels[i].Set(record, 150);
        labels[i].position = {40.0f + 60.0f * static_cast<float>(i), 40.0f};
        labels[i].fonts = &list.Fonts();
        numbers.PushBack(&labels[i]);
    }
    std::vector<CDrawingList::CTextObject> texts(9);
    CDrawingList::SChain<CDrawingList::CTextObject> chain;
    for (int h = 1; h <= 3; ++h)
        for (int v = 1; v <= 3; ++v)
        {
            CDrawingList::CTextObject& t = texts[static_cast<std::size_t>((h - 1) * 3 + v - 1)];
            t.fonts = &list.Fonts();
            t.position = {80.0f + 140.0f * static_cast<float>(h - 1), 110.0f + 45.0f * static_cast<float>(v - 1)};
            t.Set(u"Text"_qs, h, v, 2, v == 2 ? u"16112" : u"15112", 0, 0, eCHBLK, 21, 100);
            chain.PushBack(&t);
        }
    // Over the shallow-water blue, so that the outlines show.
    QImage image(440, 260, QImage::Format_ARGB32);
    image.fill(QColor::fromRgb(palette[54]));
    QPainter painter;
    // With a recorder the calls go there and the returned image holds the background alone;
    // without one the image is painted.
    if (recorder)
        painter.begin(recorder);
    else
        painter.begin(&image);
    painter.setPen(Qt::red);
    for (const CDrawingList::CTextObject& t : texts)
    {
        painter.drawLine(QPointF(t.position.x - 3, t.position.y), QPointF(t.position.x + 3, t.position.y));
        painter.drawLine(QPointF(t.position.x, t.position.y - 3), QPointF(t.position.x, t.position.y + 3));
    }
    s57::CDrawContext dc(painter, palette);
    CDrawingList::RenderNumberLabels(numbers, dc);
    CDrawingList::RenderTexts(chain, dc);
    painter.end();
    return image;
}

TEST_F(DrawingListTextRender, LabelsAndTextsPaintWithTheirColoursAndDecorations)
{
    zvtest::CDrawRecorder recorder(440, 260);
    LabelSheet(&recorder);
    const auto palette = s57::CDrawContext::MakePalette(Library(0)->GetPaletteDB().GetPalette(1));
    const auto colour = [&](int token, int alpha = 255) {
        QColor c = QColor::fromRgb(palette[static_cast<std::size_t>(token)]);
        c.setAlpha(alpha);
        return c;
    };
    std::vector<SDrawCall> calls;
    // Leaves out the cross marks, so that the indices below count labels and texts alone.
    for (const SDrawCall& c : recorder.Calls())
        if (c.penColour != QColor(Qt::red) || c.kind != SDrawCall::eLines)
            calls.push_back(c);
    // Labels: plain in SNDG2, plain in SNDG1, outlined, outlined with a lowered digit, the same
    // underlined, with a bracket, with a circle; then nine outlined texts.
    std::vector<SDrawCall::EKind> kinds;
    for (const SDrawCall& c : calls)
        kinds.push_back(c.kind);
    using K = SDrawCall::EKind;
    // Calls 0 and 1 are the plain labels. From 2 on an outlined item takes two paths, stroke then
    // fill; the bracket follows its label as call 10 and the circle as call 13. The underline has
    // no call of its own. The texts begin at 14.
    std::vector<K> expected{K::eText, K::eText, K::ePath, K::ePath, K::ePath, K::ePath, K::ePath, K::ePath,
                            K::ePath, K::ePath, K::ePolyline, K::ePath, K::ePath, K::eEllipse};
    for (int i = 0; i < 9; ++i)
        expected.insert(expected.end(), {K::ePath, K::ePath});
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(calls[0].penColour, colour(eSNDG2));
    EXPECT_EQ(calls[1].penColour, colour(eSNDG1));
    // The strokes of the five outlined labels and of the first text; the fill is the next call.
    for (const std::size_t stroke : {2u, 4u, 6u, 8u, 11u, 14u})
    {
        EXPECT_EQ(calls[stroke].penColour, colour(eDEPDW, 196)) << stroke;
        EXPECT_EQ(calls[stroke].penWidth, 2) << stroke;
        EXPECT_EQ(calls[stroke].miterLimit, 1.5) << stroke;
        EXPECT_EQ(calls[stroke].brushStyle, Qt::NoBrush) << stroke;
        EXPECT_EQ(calls[stroke + 1].penStyle, Qt::NoPen) << stroke;
        EXPECT_EQ(calls[stroke + 1].brushColour, stroke < 14 ? colour(eSNDG1) : colour(eCHBLK)) << stroke;
        EXPECT_FALSE(calls[stroke].antialiased);
    }
    CDrawingList list;
    CDrawingList::CFontCache::SFontEntry& font = list.Fonts().GetFont(21, 0);
    const float h = font.GetHeight();
    const float w = font.GetWidth(2);
    // The bracket under the label at x 340.
    const double c = 0.1 * h + w / 2;
    // The bracket belongs to label 5, at 40 + 5 * 60 = 340. Its left end lies half the width of
    // two figures and a tenth of the height from the centre, and it reaches 1.2 heights below the
    // anchor.
    ASSERT_EQ(calls[10].points.size(), 4);
    EXPECT_NEAR(calls[10].points[0].x(), 340 - c, 1e-3);
    EXPECT_NEAR(calls[10].points[1].y(), 40 + 1.2 * h, 1e-3);
    EXPECT_NEAR(calls[10].penWidth, 0.2 * 21, 1e-6);
    EXPECT_EQ(calls[10].penColour, colour(eSNDG1));
    // The circle around the three figures at x 400.
    const double d = h / 2 + font.GetWidth(3);
    // Label 6 stands at 40 + 6 * 60 = 400. The circle is as wide as its three figures and half a
    // height more.
    EXPECT_NEAR(calls[13].points.boundingRect().width(), d, 1e-3);
    EXPECT_NEAR(calls[13].points.boundingRect().center().x(), 400, 1e-3);
    EXPECT_NEAR(calls[13].penWidth, 0.07 * 21, 1e-6);
    EXPECT_EQ(calls[13].penColour, colour(eSNDG1));
    // The lowered digit of the fourth label drops by 0.3 of the height and ends where the figure ends.
    const QRectF whole = calls[4].points.boundingRect();
    // A centred figure that is not lowered would end at half the height below 40. The fourth label
    // stands at x 220, so the right edge shows that the drop does not widen the number.
    EXPECT_GT(whole.bottom(), 40 + h / 2);
    EXPECT_LE(whole.right(), 220 + w / 2 + 2);
}

TEST_F(DrawingListTextRender, SheetOfLabelsAndJustifications)
{
    EXPECT_TRUE(zvtest::MatchesDrawingGolden(LabelSheet(), u"libs/s57/draw/golden/number_labels_and_texts.png"_qs));
}
} // namespace
} // namespace texts_test
