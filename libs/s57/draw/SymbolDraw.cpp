// Drawing a symbol at a point: the draw state and the fifteen command types.
#include "s57/draw/SymbolDraw.h"

#include "s57/draw/DrawContext.h"
#include "s57/draw/SharedTextFont.h"
#include "vc/draw/CoverageFill.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>

namespace s57
{
namespace
{
using SCommand = CSymbol::SCommand;

bool Within(long long first, long long count, qsizetype size)
{
    return first >= 0 && count >= 0 && first + count <= (long long)size;
}

int OpacityOf(int transparency)
{
    switch (transparency)
    {
    case 1:
        return 192;
    case 2:
        return 128;
    case 3:
        return 64;
    default:
        return 255;
    }
}

// Qt strokes a non-cosmetic pen wider than a pixel by filling its outline; filling the same outline
// made once draws the same pixels without stroking again.
bool IsWideStroke(const QPen& pen)
{
    return pen.style() == Qt::SolidLine && !pen.isCosmetic() && pen.widthF() > 1;
}

void SetSymbolPen(QPen& pen, int colourCount)
{
    pen.setCapStyle(colourCount < 2 ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(3);
}

// The wide strokes of one symbol at one rotation and resolution. The symbol's points and commands are
// kept to be compared: another symbol may later live at the same address.
struct SOutlines
{
    std::vector<CSymbol::SPoint> points;
    std::vector<SCommand> commands;
    int colourCount = 0;
    std::vector<CSymbol::CDrawState::SOutline> paths;
};

struct SOutlineKey
{
    const CSymbol* symbol;
    double rotation;
    double resolution;
    bool operator==(const SOutlineKey&) const = default;
};

struct SOutlineKeyHash
{
    std::size_t operator()(const SOutlineKey& key) const noexcept
    {
        return qHashMulti(0, key.symbol, key.rotation, key.resolution);
    }
};

std::vector<CSymbol::CDrawState::SOutline> MakeOutlines(const SOutlines& symbol, double rotation,
                                                        double resolution)
{
    CSymbol::CDrawState state(rotation, resolution);
    state.Transform(symbol.points);
    SetSymbolPen(state.pen, symbol.colourCount);
    const auto& points = state.buffer;
    const qsizetype count = points.size();
    std::vector<CSymbol::CDrawState::SOutline> paths(symbol.commands.size());
    for (std::size_t i = 0; i < symbol.commands.size(); ++i)
    {
        const SCommand& command = symbol.commands[i];
        if (command.type == 0)
            state.pen.setWidthF(command.b * state.GetScale());
        if (!IsWideStroke(state.pen))
            continue;
        QPainterPath path;
        // A lone point stays with the painter, which may draw a cap for it.
        if ((command.type == 2 || command.type == 3) && Within(command.a, command.b, count) && command.b > 1)
        {
            path.moveTo(points[command.a]);
            for (int k = 1; k < command.b; ++k)
                path.lineTo(points[command.a + k]);
            if (command.type == 3)
                path.lineTo(points[command.a]);
        }
        else if (command.type == 4 && Within(command.a, 1, count))
        {
            const double r = command.b * state.GetScale();
            path.addEllipse(points[command.a], r, r);
        }
        else
            continue;
        CSymbol::CDrawState::SOutline& outline = paths[i];
        outline.path = QPainterPathStroker(state.pen).createStroke(path);
        outline.flat = vc::PathRings(outline.path, outline.points, outline.counts);
    }
    return paths;
}

// Per thread, so that drawing needs no lock; dropped whole when it grows past a screenful of rotations.
const std::vector<CSymbol::CDrawState::SOutline>& GetOutlines(const CSymbol& symbol, double rotation,
                                                              double resolution)
{
    constexpr std::size_t kMaxEntries = 4096;
    thread_local std::unordered_map<SOutlineKey, SOutlines, SOutlineKeyHash> cache;
    const SOutlineKey key{&symbol, rotation, resolution};
    auto found = cache.find(key);
    if (found != cache.end() && found->second.points == symbol.GetPoints() &&
        found->second.commands == symbol.GetCommands() && found->second.colourCount == symbol.GetColourCount())
        return found->second.paths;
    if (found == cache.end() && cache.size() >= kMaxEntries)
        cache.clear();
    SOutlines& entry = cache[key];
    entry.points = symbol.GetPoints();
    entry.commands = symbol.GetCommands();
    entry.colourCount = symbol.GetColourCount();
    entry.paths = MakeOutlines(entry, rotation, resolution);
    return entry.paths;
}

// A point symbol drawn without antialiasing, moved by whole pixels, sets the same pixels; so each
// (symbol, rotation, resolution, sub-pixel phase of the pivot, colours) is drawn once into a premultiplied
// image that is then composed at every pivot with that phase. Source-over composition gives the very
// pixels of direct drawing as long as no pixel is blended twice with a translucent colour: opaque
// layers replace, and one translucent layer on top of them (or alone) blends alike. Symbols with texts,
// translucent pens or more than one translucent fill are drawn directly. Antialiased, every edge pixel
// is a partial blend: a symbol of single fills is composed fill by fill, each a layer of its own, and
// only where it lies whole on the device without a clip.
struct SStampNode
{
    const CSymbol* symbol = nullptr;
    std::vector<CSymbol::SPoint> points;
    std::vector<SCommand> commands;
    std::vector<const CSymbol*> called;
    int colourCount = 0;
};

struct SStamp
{
    // What the image was drawn from, compared at each use: another symbol may later live at the same
    // address, and the palette or the context's opacity may change.
    std::vector<SStampNode> nodes;
    std::vector<std::uint32_t> colours;
    bool usable = false;
    bool built = false;
    double left = 0; // the pixels the drawing may reach, relative to the pivot
    double top = 0;
    double right = 0;
    double bottom = 0;
    QImage image;
    QSize size;    // the image's, kept without it
    QPoint origin; // the image's top left relative to the pivot's whole pixel
    // The image's pixels that are not transparent, row by row: only they change the target.
    struct SRun
    {
        std::int16_t row;
        std::int16_t x;
        std::int16_t length;
        bool opaque;
        std::uint32_t first; // in pixels
    };
    std::vector<SRun> runs;
    std::vector<std::uint32_t> pixels;
    // Whether a drawing cut by the device's edge sets the pixels of the whole drawing that lie on the
    // device. Thin pens are not: their lines are cut in floating point before they are stepped.
    bool cuttable = true;
    int fills = 0;           // drawing commands
    bool singleFills = true; // each a single fill of its area, as an antialiased painter draws it
    // Antialiased with more than one fill: the fills' own runs, composed in turn instead of the image's.
    std::vector<SStamp> layers;
};

// Source-over of one premultiplied pixel, rounded as the raster engine rounds it.
inline std::uint32_t ByteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

void FindRuns(SStamp& stamp)
{
    const QImage& image = stamp.image;
    for (int y = 0; y < image.height(); ++y)
    {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width();)
        {
            const std::uint32_t alpha = qAlpha(line[x]);
            if (alpha == 0)
            {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < image.width() && (qAlpha(line[end]) == 255) == (alpha == 255) && qAlpha(line[end]) != 0)
                ++end;
            stamp.runs.push_back(
                {std::int16_t(y), std::int16_t(x), std::int16_t(end - x), alpha == 255, std::uint32_t(stamp.pixels.size())});
            stamp.pixels.insert(stamp.pixels.end(), line + x, line + end);
            x = end;
        }
    }
}

// Composes the kept pixels that fall on the image straight into it: for a premultiplied or opaque
// target without a clip that is what the engine's source-over does.
void ComposeRuns(const SStamp& stamp, QImage& target, const QPoint& at)
{
    // The engine writes through the image's current buffer; so do we (bits() could detach it).
    auto* bits = const_cast<uchar*>(target.constBits());
    const qsizetype stride = target.bytesPerLine();
    const int width = target.width();
    const int height = target.height();
    for (const SStamp::SRun& run : stamp.runs)
    {
        const int y = at.y() + run.row;
        if (y < 0 || y >= height)
            continue;
        int x = at.x() + run.x;
        int skip = std::max(0, -x);
        const int length = std::min(int(run.length), width - x) - skip;
        if (length <= 0)
            continue;
        x += skip;
        const std::uint32_t* from = stamp.pixels.data() + run.first + skip;
        auto* to = reinterpret_cast<std::uint32_t*>(bits + y * stride) + x;
        if (run.opaque)
            std::memcpy(to, from, std::size_t(length) * 4);
        else
            for (int i = 0; i < length; ++i)
                to[i] = from[i] + ByteMul(to[i], 255 - qAlpha(from[i]));
    }
}

struct SStampKey
{
    const CSymbol* symbol;
    double rotation;
    double resolution;
    float phaseX;
    float phaseY;
    int hints;
    bool operator==(const SStampKey&) const = default;
};

struct SStampKeyHash
{
    std::size_t operator()(const SStampKey& key) const noexcept
    {
        return qHashMulti(0, key.symbol, key.rotation, key.resolution, key.phaseX, key.phaseY, key.hints);
    }
};

struct SStamps
{
    std::unordered_map<SStampKey, SStamp, SStampKeyHash> entries;
    std::size_t bytes = 0;
    std::size_t built = 0;
};

// Per thread, so that drawing needs no lock; dropped whole when it outgrows its bounds.
SStamps& Stamps()
{
    thread_local SStamps stamps;
    return stamps;
}

constexpr std::size_t kMaxStampEntries = 16384;
constexpr std::size_t kMaxStampBytes = std::size_t(32) << 20;
constexpr int kMaxStampNodes = 64;

// The symbols being walked, outermost first, as a draw state keeps its callers.
using SymbolChain = std::array<const CSymbol*, CSymbol::CDrawState::kMaxDepth + 1>;

// Walks the symbol as Draw and ExecuteCommand do: what it is drawn from, whether composing its image
// gives the pixels of drawing it, and how far it may reach from the pivot (px, py).
void WalkStamp(const CSymbol& symbol, const CDrawContext& dc, double rotation, double resolution, double px,
               double py, int depth, SymbolChain& chain, SStamp& stamp, int& translucentFills)
{
    chain[std::size_t(depth)] = &symbol;
    if (int(stamp.nodes.size()) >= kMaxStampNodes)
    {
        stamp.usable = false;
        return;
    }
    SStampNode& node = stamp.nodes.emplace_back();
    node.symbol = &symbol;
    node.points = symbol.GetPoints();
    node.commands = symbol.GetCommands();
    node.colourCount = symbol.GetColourCount();
    for (const SSymbolRef& ref : symbol.GetSymbols())
        node.called.push_back(ref.symbol);
    CSymbol::CDrawState state(rotation, resolution, {0, 0});
    const double s = state.GetScale();
    const geo::RECT box = symbol.GetExtent({0, 0}, rotation, resolution);
    double widest = 1;
    double penWidth = 1;
    std::uint32_t pen = 0xFF000000;
    std::uint32_t brush = 0xFF000000;
    const auto& points = symbol.GetPoints();
    const qsizetype count = qsizetype(points.size());
    for (const SCommand& command : symbol.GetCommands())
    {
        switch (command.type)
        {
        case 0:
            pen = dc.GetColour(255, command.a);
            stamp.colours.push_back(pen);
            penWidth = command.b * s;
            widest = std::max(widest, penWidth);
            break;
        case 1:
            brush = dc.GetColour(OpacityOf(command.b), command.a);
            stamp.colours.push_back(brush);
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            if (qAlpha(pen) != 255)
                stamp.usable = false;
            if (command.type == 5 || !(penWidth > 1))
                stamp.cuttable = false;
            // A wide pen is filled as its outline; a thin one is stepped line by line, a joint twice.
            ++stamp.fills;
            if (!(penWidth > 1) || ((command.type == 2 || command.type == 3) && command.b <= 1))
                stamp.singleFills = false;
            break;
        case 6:
        case 7:
        case 14:
            if (qAlpha(brush) != 255)
                ++translucentFills;
            ++stamp.fills;
            break;
        case 8:
        case 9:
        case 10:
            if (Within(command.a, 1, qsizetype(symbol.GetSymbols().size())) && Within(command.b, 1, count) &&
                depth < CSymbol::CDrawState::kMaxDepth)
            {
                const CSymbol* called = symbol.GetSymbols()[std::size_t(command.a)].symbol;
                const auto walked = chain.begin() + depth + 1;
                if (!called || std::find(chain.begin(), walked, called) != walked)
                    break;
                const double turned = command.type == 8 ? 0.0 : command.type == 9 ? rotation : rotation + 90.0;
                const QPointF p = state.Map(points[std::size_t(command.b)]);
                // The drawing puts the called pivot at float precision.
                WalkStamp(*called, dc, turned, resolution, double(float(p.x() + px)),
                          double(float(p.y() + py)), depth + 1, chain, stamp, translucentFills);
            }
            break;
        case 11:
        case 12:
            stamp.usable = false;
            break;
        default:
            break;
        }
    }
    const double reach = widest + 2;
    stamp.left = std::min(stamp.left, px + box.left - reach);
    stamp.top = std::min(stamp.top, py + box.top - reach);
    stamp.right = std::max(stamp.right, px + box.right + reach);
    stamp.bottom = std::max(stamp.bottom, py + box.bottom + reach);
}

bool StampMatches(const SStamp& stamp, const CDrawContext& dc)
{
    std::size_t colour = 0;
    for (const SStampNode& node : stamp.nodes)
    {
        const CSymbol& symbol = *node.symbol;
        if (symbol.GetColourCount() != node.colourCount || symbol.GetPoints() != node.points ||
            symbol.GetCommands() != node.commands || symbol.GetSymbols().size() != node.called.size())
            return false;
        for (std::size_t i = 0; i < node.called.size(); ++i)
            if (symbol.GetSymbols()[i].symbol != node.called[i])
                return false;
        for (const SCommand& command : node.commands)
            if (command.type == 0 || command.type == 1)
            {
                const int alpha = command.type == 0 ? 255 : OpacityOf(command.b);
                if (colour >= stamp.colours.size() || dc.GetColour(alpha, command.a) != stamp.colours[colour++])
                    return false;
            }
    }
    return colour == stamp.colours.size();
}

// The layers of an antialiased symbol of several fills: each drawing command alone, as in the image of the
// whole symbol. Composed one after another they blend each pixel as often, and as, the drawing does. A
// symbol that calls others is not taken apart.
bool DrawLayers(const CSymbol& symbol, SStamp& stamp, const CDrawContext& dc, const QSize& size,
                const geo::SPixelF& pivot, double rotation, double resolution)
{
    if (stamp.nodes.size() != 1 || !symbol.GetSymbols().empty())
        return false;
    const std::vector<SCommand>& commands = symbol.GetCommands();
    for (std::size_t k = 0; k < commands.size(); ++k)
    {
        if (commands[k].type <= 1)
            continue;
        std::vector<SCommand> alone;
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (commands[i].type <= 1 || i == k)
                alone.push_back(commands[i]);
        const CSymbol part(symbol.GetKind(), symbol.GetName(), symbol.GetBox(), symbol.GetDescription(),
                           QString(), 2540, symbol.GetPoints(), {}, symbol.GetTexts(), std::move(alone));
        if (part.GetColourCount() != symbol.GetColourCount())
            return false;
        SStamp& layer = stamp.layers.emplace_back();
        layer.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        layer.image.fill(Qt::transparent);
        {
            QPainter painter(&layer.image);
            painter.setRenderHints(dc.Painter().renderHints());
            CDrawContext partDc(painter, dc);
            DrawSymbolThroughPainter(part, partDc, pivot, rotation, resolution);
        }
        FindRuns(layer);
        layer.image = QImage();
    }
    return true;
}

std::size_t StampBytes(const SStamp& stamp)
{
    std::size_t bytes = std::size_t(stamp.image.sizeInBytes()) + stamp.pixels.size() * 4;
    for (const SStamp& layer : stamp.layers)
        bytes += layer.pixels.size() * 4;
    return bytes;
}

bool ComposesLikeDrawing(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = painter.device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image)
        return false;
    const QImage::Format format = static_cast<const QImage*>(device)->format();
    // A target that is not premultiplied rounds each blend through its own conversion: drawn directly.
    return (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32) &&
           painter.deviceTransform().type() == QTransform::TxNone &&
           painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0;
}

// Draws the image of the symbol when there is one that gives the same pixels; false when the caller
// must draw the symbol itself.
bool DrawStamp(const CSymbol& symbol, CDrawContext& dc, const geo::SPixelF& position, double rotation,
               double resolution)
{
    QPainter& painter = dc.Painter();
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || std::abs(position.x) > 1e6f ||
        std::abs(position.y) > 1e6f || !ComposesLikeDrawing(painter))
        return false;
    const float wholeX = std::floor(position.x);
    const float wholeY = std::floor(position.y);
    const SStampKey key{&symbol, rotation, resolution, position.x - wholeX, position.y - wholeY,
                        int(painter.renderHints())};
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    SStamps& stamps = Stamps();
    auto found = stamps.entries.find(key);
    if (found == stamps.entries.end() || !StampMatches(found->second, dc))
    {
        // Seen once: remembered only. A pivot phase that comes back gets its image.
        if (found == stamps.entries.end())
        {
            if (stamps.entries.size() >= kMaxStampEntries)
            {
                stamps.entries.clear();
                stamps.bytes = 0;
                stamps.built = 0;
            }
            found = stamps.entries.emplace(key, SStamp{}).first;
        }
        SStamp& stamp = found->second;
        if (stamp.built)
        {
            stamps.bytes -= StampBytes(stamp);
            --stamps.built;
        }
        stamp = SStamp{};
        stamp.usable = true;
        int translucentFills = 0;
        SymbolChain chain{};
        WalkStamp(symbol, dc, rotation, resolution, key.phaseX, key.phaseY, 0, chain, stamp,
                  translucentFills);
        if (translucentFills > 1 || (antialiased && !stamp.singleFills))
            stamp.usable = false;
        return false;
    }
    SStamp& stamp = found->second;
    if (!stamp.usable)
        return false;
    if (!stamp.built)
    {
        const int left = int(std::floor(stamp.left)) - 1;
        const int top = int(std::floor(stamp.top)) - 1;
        const int width = int(std::ceil(stamp.right)) + 2 - left;
        const int height = int(std::ceil(stamp.bottom)) + 2 - top;
        // The pivot inside the image must be the same float the direct drawing would see, less whole pixels.
        const float x = key.phaseX - float(left);
        const float y = key.phaseY - float(top);
        if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || double(x) != double(key.phaseX) - left ||
            double(y) != double(key.phaseY) - top)
        {
            stamp.usable = false;
            return false;
        }
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter stampPainter(&image);
            stampPainter.setRenderHints(painter.renderHints());
            CDrawContext stampDc(stampPainter, dc);
            DrawSymbolThroughPainter(symbol, stampDc, {x, y}, rotation, resolution);
        }
        // A drawing that reached the image's edge may have been cut: not used.
        for (int row = 0; row < height && stamp.usable; ++row)
        {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row));
            if (row == 0 || row == height - 1)
                stamp.usable = std::all_of(line, line + width, [](QRgb p) { return p == 0; });
            else
                stamp.usable = line[0] == 0 && line[width - 1] == 0;
        }
        if (stamp.usable && antialiased && stamp.fills > 1)
            stamp.usable = DrawLayers(symbol, stamp, dc, image.size(), {x, y}, rotation, resolution);
        if (!stamp.usable)
            return false;
        stamp.size = image.size();
        stamp.origin = QPoint(left, top);
        if (stamp.layers.empty())
        {
            stamp.image = std::move(image);
            FindRuns(stamp);
        }
        // Antialiased images are never drawn through a clip: their runs are enough.
        if (antialiased)
            stamp.image = QImage();
        const std::size_t bytes = StampBytes(stamp);
        if (stamps.bytes + bytes > kMaxStampBytes)
        {
            // Dropping the others keeps this one: the map's other entries go, their images with them.
            SStamp kept = std::move(stamp);
            stamps.entries.clear();
            stamps.bytes = 0;
            stamps.built = 0;
            found = stamps.entries.emplace(key, std::move(kept)).first;
        }
        found->second.built = true;
        stamps.bytes += bytes;
        ++stamps.built;
    }
    SStamp& entry = found->second;
    const QRect at(QPoint(int(wholeX) + entry.origin.x(), int(wholeY) + entry.origin.y()), entry.size);
    const QPaintDevice* device = painter.device();
    const bool whole = QRect(0, 0, device->width(), device->height()).contains(at);
    if (!whole && (!entry.cuttable || antialiased))
        return false;
    if (painter.hasClipping())
    {
        if (antialiased)
            return false;
        // The engine cuts thin lines at the device, not at the clip.
        if (!painter.clipBoundingRect().contains(QRectF(at)) && !entry.cuttable)
            return false;
        painter.drawImage(at.topLeft(), entry.image);
        return true;
    }
    if (entry.layers.empty())
        ComposeRuns(entry, *static_cast<QImage*>(painter.device()), at.topLeft());
    for (const SStamp& layer : entry.layers)
        ComposeRuns(layer, *static_cast<QImage*>(painter.device()), at.topLeft());
    return true;
}

// Line styles measure their texts while they are built; the drawing code knows the font.
const bool g_measureInstalled = []
{
    CSymbol::SetTextMeasure(&CSymbol::MeasureText);
    return true;
}();
} // namespace

QFont GetSymbolFont(double emSize)
{
    return CSharedTextFont::Get(static_cast<float>(emSize));
}

CSymbol::CDrawState::CDrawState(double rotation, double resolution, const geo::SPixelF& translation)
    : m_translation(translation)
{
    m_resolution = -1; // forces the first computation
    Set(rotation, resolution);
}

CSymbol::CDrawState::CDrawState(double rotation, double resolution, const geo::SPixelF& translation,
                                const CDrawState& caller, const CSymbol& callerSymbol)
    : CDrawState(rotation, resolution, translation)
{
    // Callers stop calling at the depth limit; a state made there anyway stays at it.
    m_callers = caller.m_callers;
    m_depth = caller.m_depth;
    if (m_depth < kMaxDepth)
        m_callers[std::size_t(m_depth++)] = &callerSymbol;
}

bool CSymbol::CDrawState::IsCalledFrom(const CSymbol& symbol) const
{
    return std::find(m_callers.begin(), m_callers.begin() + m_depth, &symbol) != m_callers.begin() + m_depth;
}

void CSymbol::CDrawState::Set(double rotation, double resolution)
{
    if (rotation == m_rotation && resolution == m_resolution)
        return;
    m_rotation = rotation;
    m_resolution = resolution;
    const double angle = rotation * std::numbers::pi / 180.0;
    m_sin = std::sin(angle);
    m_cos = std::cos(angle);
    m_scale = resolution * kSymbolInchesPer100thMm;
    m_sc = m_scale * m_cos;
    m_ss = m_scale * m_sin;
}

void CSymbol::CDrawState::Transform(const std::vector<SPoint>& points)
{
    buffer.resize(qsizetype(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        buffer[qsizetype(i)] = Map(points[i]);
}

CSymbol::SBox CSymbol::MeasureText(const QString& text, const SPoint& at)
{
    // Fonts need a GUI application; a tool without one measures a text as its point.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {at.x, at.y, at.x, at.y};
    const QFontMetricsF metrics(GetSymbolFont(kSymbolTextEm));
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    return {int(std::lround(at.x - width / 2)), int(std::lround(at.y - height / 2)),
            int(std::lround(at.x + width / 2)), int(std::lround(at.y + height / 2))};
}

void DrawSymbolThroughPainter(const CSymbol& symbol, CDrawContext& dc, const geo::SPixelF& position, double rotation,
                              double resolution)
{
    CSymbol::CDrawState state(rotation, resolution, position);
    // The raster engine is the one known to stroke by filling the outline.
    const QPaintEngine* engine = dc.Painter().paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster && dc.Painter().transform().type() == QTransform::TxNone)
        state.outlines = &GetOutlines(symbol, rotation, resolution);
    symbol.Draw(dc, state);
}

std::size_t GetKeptSymbolImageCount()
{
    return Stamps().built;
}

void CSymbol::DrawAt(CDrawContext& dc, const geo::SPixelF& position, double rotation, double resolution) const
{
    if (!DrawStamp(*this, dc, position, rotation, resolution))
        DrawSymbolThroughPainter(*this, dc, position, rotation, resolution);
}

void CSymbol::Draw(CDrawContext& dc, CDrawState& state) const
{
    SetSymbolPen(state.pen, m_colourCount);
    state.Transform(m_points);
    for (const SCommand& command : m_commands)
        ExecuteCommand(dc, state, command);
}

void CSymbol::ExecuteCommand(CDrawContext& dc, CDrawState& state, const SCommand& command) const
{
    QPainter& painter = dc.Painter();
    const auto& points = state.buffer;
    const qsizetype count = points.size();
    const double s = state.GetScale();
    if (state.outlines && state.outlines->size() == m_commands.size() && &command >= m_commands.data() &&
        &command < m_commands.data() + m_commands.size())
    {
        const CDrawState::SOutline& outline = (*state.outlines)[std::size_t(&command - m_commands.data())];
        if (!outline.path.isEmpty())
        {
            const geo::SPixelF& at = state.GetTranslation();
            const QColor colour = state.pen.color();
            // Straight into the image where the painter's state and the colour allow it, with its pixels.
            if (outline.flat && QColor::fromRgba(colour.rgba()) == colour)
            {
                vc::CCoverageCanvas canvas(painter);
                if (canvas.IsUsable() &&
                    canvas.FillRings(outline.points.data(), outline.counts.data(), int(outline.counts.size()),
                                     QPointF(at.x, at.y), colour.rgba(), outline.path.fillRule()))
                    return;
            }
            painter.fillPath(outline.path.translated(at.x, at.y), colour);
            return;
        }
    }
    switch (command.type)
    {
    case 0:
        state.pen.setColor(dc.GetQColor(255, command.a));
        state.pen.setWidthF(command.b * s);
        break;
    case 1:
        state.brush.setColor(dc.GetQColor(OpacityOf(command.b), command.a));
        break;
    case 2:
        if (Within(command.a, command.b, count) && command.b > 0)
        {
            painter.setPen(state.pen);
            painter.drawPolyline(points.data() + command.a, command.b);
        }
        break;
    case 3:
        if (Within(command.a, command.b, count) && command.b > 0)
        {
            painter.setPen(state.pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(points.data() + command.a, command.b);
        }
        break;
    case 6:
        if (Within(command.a, command.b, count) && command.b > 0)
        {
            painter.setPen(Qt::NoPen);
            painter.setBrush(state.brush);
            painter.drawPolygon(points.data() + command.a, command.b, Qt::OddEvenFill);
        }
        break;
    case 4:
    case 7:
        if (Within(command.a, 1, count))
        {
            const double r = command.b * s;
            if (command.type == 4)
            {
                painter.setPen(state.pen);
                painter.setBrush(Qt::NoBrush);
            }
            else
            {
                painter.setPen(Qt::NoPen);
                painter.setBrush(state.brush);
            }
            painter.drawEllipse(points[command.a], r, r);
        }
        break;
    case 5:
        if (Within(command.a, 1, count))
        {
            const QPointF p = points[command.a];
            painter.setPen(state.pen);
            painter.drawLine(QPointF(p.x() - 0.5, p.y()), QPointF(p.x() + 0.5, p.y()));
        }
        break;
    case 8:
    case 9:
    case 10:
        if (Within(command.a, 1, qsizetype(m_symbols.size())) && Within(command.b, 1, count) &&
            state.GetDepth() < CDrawState::kMaxDepth)
        {
            const CSymbol* called = m_symbols[std::size_t(command.a)].symbol;
            // A symbol already being drawn is not drawn again inside itself.
            if (!called || called == this || state.IsCalledFrom(*called))
                break;
            // 9 turns along the line (tangential) and 10 across it, as the library's SC orientations 1
            // and 2 are translated.
            const double rotation = command.type == 8   ? 0.0
                                    : command.type == 9 ? state.GetRotation()
                                                        : state.GetRotation() + 90.0;
            const QPointF p = points[command.b];
            CDrawState inner(rotation, state.GetResolution(), {float(p.x()), float(p.y())}, state, *this);
            called->Draw(dc, inner);
        }
        break;
    case 11:
    case 12:
        if (Within(command.a, 1, qsizetype(m_texts.size())) && Within(command.b, 1, count))
        {
            const bool hinted = painter.testRenderHint(QPainter::TextAntialiasing);
            painter.save();
            painter.setRenderHint(QPainter::TextAntialiasing, true);
            painter.translate(points[command.b]);
            painter.rotate(state.GetRotation());
            painter.setFont(GetSymbolFont(s * kSymbolTextEm));
            painter.setPen(dc.GetQColor(255, m_colour));
            const int vertical = command.type == 11 ? Qt::AlignVCenter : Qt::AlignTop;
            painter.drawText(QRectF(), Qt::AlignHCenter | vertical | Qt::TextDontClip, m_texts[std::size_t(command.a)]);
            painter.restore();
            painter.setRenderHint(QPainter::TextAntialiasing, hinted);
        }
        break;
    case 14:
    {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        for (const std::int32_t packed : {command.a, command.b, command.c})
        {
            const int start = int(std::uint32_t(packed) & 0xFFFF);
            const int n = std::int16_t(std::uint32_t(packed) >> 16);
            if (n == 0)
                break;
            if (n < 0)
            {
                if (Within(start, 1, count))
                    path.addEllipse(points[start], -n * s, -n * s);
                continue;
            }
            if (!Within(start, n, count))
                continue;
            int used = n;
            // A ring that repeats its first point ends one point earlier.
            if (n > 1)
            {
                const QPointF d = points[start + n - 1] - points[start];
                if (d.x() * d.x() + d.y() * d.y() <= 0.2)
                    --used;
            }
            QPolygonF ring(used);
            for (int i = 0; i < used; ++i)
                ring[i] = points[start + i];
            path.addPolygon(ring);
            path.closeSubpath();
        }
        painter.fillPath(path, state.brush);
        break;
    }
    default:
        // 13 (images) has no images to draw in this program's libraries.
        break;
    }
}
} // namespace s57
