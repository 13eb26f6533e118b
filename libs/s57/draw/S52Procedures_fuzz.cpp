// A feature of a class chosen by the first byte, with attribute values from the rest of the input, run
// through its conditional procedure on the recording device: no crash and bounded output. The second
// byte picks the settings. The rest is lines of "code=value" for the feature, "e code=value" for its
// edge or its point's position record.
#include "s57/ListOfAttributes.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/draw/CoverageTesting.h"
#include "testing/drawrec/DrawRecorder.h"

#include <QGuiApplication>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
struct SProcedureClass
{
    std::uint16_t objl;
    std::uint8_t prim; // 1 point (a sounding for SOUNDG), 2 line, 3 area
    void (s57::CDrawingList::*procedure)(const s57::CFeature*);
};

// One row per class whose procedure is fuzzed; further classes take a row at the end, so that the seeds
// keep their rows.
const SProcedureClass kClasses[] = {
    {42, 3, &s57::CDrawingList::CSP_DEPARE03},  // DEPARE
    {46, 3, &s57::CDrawingList::CSP_DEPARE03},  // DRGARE
    {43, 2, &s57::CDrawingList::CSP_DEPCNT03},  // DEPCNT
    {129, 1, &s57::CDrawingList::CSP_SOUNDG03}, // SOUNDG
    {75, 1, &s57::CDrawingList::CSP_LIGHTS06},  // LIGHTS
    {144, 1, &s57::CDrawingList::CSP_TOPMAR01}, // TOPMAR
    {112, 3, &s57::CDrawingList::CSP_RESARE04}, // RESARE
    {4, 3, &s57::CDrawingList::CSP_RESTRN01},   // ACHARE
    {86, 1, &s57::CDrawingList::CSP_OBSTRN07},  // OBSTRN
    {86, 2, &s57::CDrawingList::CSP_OBSTRN07},  {86, 3, &s57::CDrawingList::CSP_OBSTRN07},
    {153, 1, &s57::CDrawingList::CSP_OBSTRN07}, // UWTROC
    {159, 1, &s57::CDrawingList::CSP_WRECKS05}, // WRECKS
    {159, 3, &s57::CDrawingList::CSP_WRECKS05},
};

// Number labels measure their figures with the application's fonts.
void EnsureApplication()
{
    if (QGuiApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
}

const s57::CPresentationLibraries& Libraries()
{
    static const s57::CPresentationLibraries world(
        std::make_shared<s57::CPresentationLibrary>(0, nullptr, 0, file::CFileName()));
    return world;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    EnsureApplication();
    const SProcedureClass& c = kClasses[data[0] % std::size(kClasses)];
    std::vector<s57::CListOfAttributes::SPair> attributes, recordAttributes;
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    for (const QString& line : text.split(u'\n'))
    {
        const bool record = line.startsWith(u"e ");
        const QString pair = record ? line.mid(2) : line;
        const qsizetype eq = pair.indexOf(u'=');
        bool ok = false;
        const uint code = pair.left(eq).toUInt(&ok);
        if (eq < 0 || !ok || code > 65535)
            continue;
        (record ? recordAttributes : attributes)
            .emplace_back(static_cast<std::uint16_t>(code), pair.mid(eq + 1));
    }

    const auto view = s57test::MakeView(256, 256);
    s57test::SRing ring{c.objl, s57test::Box(40, 40, 200, 200), {}, c.prim};
    if (c.objl == 129)
        ring.depths = {50, -12, 1000000, 31};
    s57::CCell cell;
    s57test::LoadBytes(cell, s57test::RingCellBytes(*view, {ring}));
    if (cell.GetDiscreteFeatures().size() != 1)
        return 0;
    auto* feature = const_cast<s57::CFeature*>(cell.GetDiscreteFeatures().front());
    try
    {
        feature->GetAttributes().Pack(attributes);
        if (feature->GetPrimitive() == s57::ePrimitivePoint)
        {
            s57::CListOfAttributes& point =
                static_cast<s57::CFeature_Point*>(feature)->GetPoint().GetAttributes();
            auto pairs = point.GetPairs();
            pairs.insert(pairs.begin(), recordAttributes.begin(), recordAttributes.end());
            point.Pack(pairs);
        }
        else if (const auto* edges = dynamic_cast<const s57::CFeatureEdges*>(feature);
                 edges && !edges->GetEdges().empty())
        {
            s57::CListOfAttributes& edge = edges->GetEdges().front()->GetAttributes();
            auto pairs = edge.GetPairs();
            pairs.insert(pairs.begin(), recordAttributes.begin(), recordAttributes.end());
            edge.Pack(pairs);
        }
    }
    catch (...)
    {
        return 0; // attributes too large for a record
    }

    s57::SChartDrawSettings settings;
    for (auto& word : settings.viewingGroups)
        word = ~std::uint64_t{0};
    for (auto& word : settings.textGroups)
        word = ~std::uint64_t{0};
    settings.depthShadeMode = data[1] % 3;
    settings.heightUnit = (data[1] & 4) ? 12 : (data[1] & 8) ? 7 : 5;
    settings.safetyContour = {(data[1] >> 4) * 2.5, pvc::CDistance::Metres};
    settings.safetyDepth = settings.safetyContour;
    settings.isolatedDangers = (data[1] & 0x10) != 0;
    settings.fullLightSectors = (data[1] & 0x20) != 0;

    s57::CDrawingList list;
    list.SetPresentationLibraries(&Libraries());
    list.BeginPass((data[1] & 0x80) != 0, false, false, view.get(), &settings);
    list.BeginCell(nullptr, false);
    (list.*c.procedure)(feature);
    const auto& staged = list.Current();
    if (staged.symbols.Count() + staged.upperSymbols.Count() > 64 || staged.numbers.Count() > 16 ||
        staged.texts.Count() > 16 || staged.lines.Count() > 16)
        std::abort();
    list.CommitFeature(feature, 5);
    list.EndCell(0x0100, 0);
    zvtest::CDrawRecorder recorder(256, 256);
    QPainter painter(&recorder);
    s57::CDrawContext dc(
        painter, s57::CDrawContext::MakePalette(Libraries().GetLibrary(0)->GetPaletteDB().GetPalette(0)));
    list.Render(dc);
    painter.end();
    list.Reset();
    return 0;
}
