// Drawing a symbol at a point: the draw state and the fifteen command types.
#include "s57/draw/SymbolDraw.h"

#include "s57/draw/DrawContext.h"
#include "s57/draw/SharedTextFont.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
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
    std::vector<QPainterPath> paths;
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

std::vector<QPainterPath> MakeOutlines(const SOutlines& symbol, double rotation, double resolution)
{
    CSymbol::CDrawState state(rotation, resolution);
    state.Transform(symbol.points);
    SetSymbolPen(state.pen, symbol.colourCount);
    const auto& points = state.buffer;
    const qsizetype count = points.size();
    std::vector<QPainterPath> paths(symbol.commands.size());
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
        paths[i] = QPainterPathStroker(state.pen).createStroke(path);
    }
    return paths;
}

// Per thread, so that drawing needs no lock; dropped whole when it grows past a screenful of rotations.
const std::vector<QPainterPath>& GetOutlines(const CSymbol& symbol, double rotation, double resolution)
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

CSymbol::CDrawState::CDrawState(double rotation, double resolution, const geo::SPixelF& translation, int depth)
    : m_translation(translation), m_depth(depth)
{
    m_resolution = -1; // forces the first computation
    Set(rotation, resolution);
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

void CSymbol::DrawAt(CDrawContext& dc, const geo::SPixelF& position, double rotation, double resolution) const
{
    CDrawState state(rotation, resolution, position);
    // The raster engine is the one known to stroke by filling the outline.
    const QPaintEngine* engine = dc.Painter().paintEngine();
    if (engine && engine->type() == QPaintEngine::Raster && dc.Painter().transform().type() == QTransform::TxNone)
        state.outlines = &GetOutlines(*this, rotation, resolution);
    Draw(dc, state);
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
        const QPainterPath& outline = (*state.outlines)[std::size_t(&command - m_commands.data())];
        if (!outline.isEmpty())
        {
            const geo::SPixelF& at = state.GetTranslation();
            painter.fillPath(outline.translated(at.x, at.y), state.pen.color());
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
            if (!called)
                break;
            // 9 turns along the line (tangential) and 10 across it, as the library's SC orientations 1
            // and 2 are translated.
            const double rotation = command.type == 8   ? 0.0
                                    : command.type == 9 ? state.GetRotation()
                                                        : state.GetRotation() + 90.0;
            const QPointF p = points[command.b];
            CDrawState inner(rotation, state.GetResolution(), {float(p.x()), float(p.y())}, state.GetDepth() + 1);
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
