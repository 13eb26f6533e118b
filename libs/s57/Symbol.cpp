/*
 * Builds symbol objects from drawing commands and derives the values that drawing reads from them.
 * The public constructors forward to one private constructor, which converts units, then works out
 * pen, colours, length and anchor, and for line styles runs AnalyseDashes. ForEachRun and
 * RenumberPoints know which operand of a command is a point index, and ShareRun and CompactPoints
 * rely on the two agreeing. The text measure is shared between symbols and must be installed
 * before a line style with texts is constructed, because the analysis is not repeated later.
 */
#include "s57/Symbol.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <utility>

namespace s57
{
namespace
{
using SPoint = CSymbol::SPoint;
using SCommand = CSymbol::SCommand;

constexpr int kPartsOfFigure = 3;

// One part of a filled figure: start point and count (negative: a circle of that radius).
struct SPart
{
    int start = 0;
    int count = 0;
};

// The high half goes through a signed 16-bit type so that a circle's negative count survives:
// 0x00040002 gives start 2 and count 4, 0xFFCE0002 gives start 2 and count -50, a circle of radius
// 50.
SPart UnpackPart(std::int32_t packed)
{
    return {int(std::uint32_t(packed) & 0xFFFF), int(std::int16_t(std::uint32_t(packed) >> 16))};
}

std::int32_t PackPart(const SPart& part)
{
    return std::int32_t((std::uint32_t(std::uint16_t(part.count)) << 16) |
                        (std::uint32_t(part.start) & 0xFFFF));
}

std::int32_t* FigurePart(SCommand& command, int i)
{
    return i == 0 ? &command.a : i == 1 ? &command.b : &command.c;
}

std::int32_t FigurePart(const SCommand& command, int i)
{
    return i == 0 ? command.a : i == 1 ? command.b : command.c;
}

// Calls visit(first, count) for every run of points the command uses (a circle of a figure uses one).
template <typename Visit> void ForEachRun(const SCommand& command, Visit visit)
{
    // This switch and the one in RenumberPoints must treat the same types with the same operand. A
    // type missing here would have its points dropped by CompactPoints; one missing there would
    // keep stale indices after points have moved.
    switch (command.type)
    {
    case 2:
    case 3:
    case 6:
        visit(command.a, command.b);
        break;
    case 4:
    case 5:
    case 7:
        visit(command.a, 1);
        break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
        visit(command.b, 1);
        break;
    case 13:
        visit(command.b, 3);
        break;
    case 14:
        for (int i = 0; i < kPartsOfFigure; ++i)
        {
            const SPart part = UnpackPart(FigurePart(command, i));
            if (part.count == 0)
                break;
            visit(part.start, part.count > 0 ? part.count : 1);
        }
        break;
    default:
        break;
    }
}

// Replaces every point index of the command by map(index).
template <typename Map> void RenumberPoints(SCommand& command, Map map)
{
    switch (command.type)
    {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        command.a = map(command.a);
        break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        command.b = map(command.b);
        break;
    case 14:
        for (int i = 0; i < kPartsOfFigure; ++i)
        {
            std::int32_t* packed = FigurePart(command, i);
            SPart part = UnpackPart(*packed);
            if (part.count == 0)
                break;
            // The new start must still fit in 16 bits. That holds for ShareRun and CompactPoints
            // because both only move indices downwards.
            part.start = map(part.start);
            *packed = PackPart(part);
        }
        break;
    default:
        break;
    }
}

std::atomic<CSymbol::TextMeasure> g_textMeasure{nullptr};

constexpr double kInchesPer100thMm = 0.0003937008;

// The sum is formed in long long, so a start and count taken straight from 32-bit operands cannot
// overflow.
bool RunWithin(long long first, long long count, std::size_t size)
{
    return first >= 0 && count >= 0 && first + count <= (long long)size;
}

// From 1/unitsPerInch inch to 0.01 mm, halves away from zero.
int ToHundredthsMm(int value, double factor)
{
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. With factor 10, 300000000 would become 3000000000 and is held at 2147483647.
    const double scaled = std::round(double(value) * factor);
    return int(
        std::clamp(scaled, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
} // namespace

SCommand SCommand::Convert(const SCommand& compact)
{
    // Only the operands a type uses are copied; the others stay 0. For type 14 the zero in b also
    // ends the list of parts after the first one.
    SCommand command;
    command.type = compact.type;
    switch (compact.type)
    {
    case 0:
    case 1:
        command.a = kPaletteColour + (compact.a & 0xFFFF);
        command.b = compact.b;
        break;
    case 5:
        command.a = compact.a;
        break;
    case 14:
        command.a = PackPart({compact.a, compact.b});
        break;
    default:
        if (compact.type >= 2 && compact.type <= 13)
        {
            command.a = compact.a;
            command.b = compact.b;
        }
        break;
    }
    return command;
}

int SCommand::ShareRun(const std::vector<SPoint>& points)
{
    long long first = std::numeric_limits<long long>::max();
    long long end = -1;
    bool within = true;
    // first and end enclose every run of the command, so a figure of several parts is compared and
    // moved as one block, together with points lying between its parts.
    ForEachRun(*this,
               [&](long long runFirst, long long count)
               {
                   within = within && RunWithin(runFirst, count, points.size());
                   first = std::min(first, runFirst);
                   end = std::max(end, runFirst + count);
               });
    if (end < 0 || !within)
        return -1;
    const auto runStart = points.begin() + first;
    const auto runEnd = points.begin() + end;
    // Searches from the front, so the earliest match wins. i stays below first, so the compared
    // range ends before runEnd and thus inside points. A run at 10 to 13 that equals points 2 to 5
    // gets the shift -8.
    for (long long i = 0; i < first; ++i)
    {
        if (std::equal(runStart, runEnd, points.begin() + i))
        {
            const int shift = int(i - first);
            RenumberPoints(*this, [shift](int index) { return index + shift; });
            return int(i);
        }
    }
    return int(first);
}

void CSymbol::CompactPoints(std::vector<SPoint>& points, std::vector<SCommand>& commands)
{
    // Several commands may share a point, so it can be dropped only after each command has marked
    // what it uses.
    std::vector<char> used(points.size(), 0);
    for (const SCommand& command : commands)
    {
        ForEachRun(command,
                   [&](long long first, long long count)
                   {
                       if (RunWithin(first, count, points.size()))
                           std::fill(used.begin() + first, used.begin() + first + count, char(1));
                   });
    }
    // Maps old to new positions, -1 for a dropped point. With five points of which 0, 1 and 4 are
    // used it becomes 0, 1, -1, -1, 2 and three points remain.
    std::vector<int> newIndex(points.size(), -1);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        if (used[i])
        {
            newIndex[i] = int(kept);
            points[kept++] = points[i];
        }
    }
    points.resize(kept);
    for (SCommand& command : commands)
    {
        // An index outside the points was never a point; it stays as it is.
        RenumberPoints(command,
                       [&](int index)
                       {
                           return index >= 0 && std::size_t(index) < newIndex.size() &&
                                          newIndex[std::size_t(index)] >= 0
                                      ? newIndex[std::size_t(index)]
                                      : index;
                       });
    }
}

CSymbol::CSymbol(const QString& kind, const QString& name, const SBox& box, const QString& description,
                 const QString& vectorText, int unitsPerInch, std::vector<SPoint> points,
                 std::vector<SSymbolRef> symbols, std::vector<QString> texts, std::vector<SCommand> commands)
    : CSymbol(EShape::Point, kind, name, box, description, vectorText, unitsPerInch, std::move(points),
              std::move(symbols), std::move(texts), std::move(commands), true, 0, false)
{
}

CSymbol::CSymbol(const QString& kind, const QString& name, const SBox& box, const QString& description,
                 const QString& vectorText, int unitsPerInch, std::vector<SPoint> points,
                 std::vector<SSymbolRef> symbols, std::vector<QString> texts, std::vector<SCommand> commands,
                 bool joinLines)
    : CSymbol(EShape::Line, kind, name, box, description, vectorText, unitsPerInch, std::move(points),
              std::move(symbols), std::move(texts), std::move(commands), joinLines, 0, false)
{
}

CSymbol::CSymbol(const QString& kind, const QString& name, const SBox& box, const QString& description,
                 const QString& vectorText, int unitsPerInch, std::vector<SPoint> points,
                 std::vector<SSymbolRef> symbols, std::vector<QString> texts, std::vector<SCommand> commands,
                 int spacing, bool staggered)
    : CSymbol(EShape::Pattern, kind, name, box, description, vectorText, unitsPerInch, std::move(points),
              std::move(symbols), std::move(texts), std::move(commands), true, spacing, staggered)
{
}

CSymbol::CSymbol(EShape shape, const QString& kind, const QString& name, const SBox& box,
                 const QString& description, const QString& vectorText, int unitsPerInch,
                 std::vector<SPoint> points, std::vector<SSymbolRef> symbols, std::vector<QString> texts,
                 std::vector<SCommand> commands, bool joinLines, int spacing, bool staggered)
    : m_kind(kind), m_name(name), m_box(box), m_description(description), m_vectorText(vectorText),
      m_points(std::move(points)), m_symbols(std::move(symbols)), m_texts(std::move(texts)),
      m_commands(std::move(commands)), m_joinLines(joinLines), m_spacing(spacing), m_staggered(staggered)
{
    // Units come first, because the pen width, length, anchor and dash analysis below read the
    // converted members. At 254 units per inch the factor is 10, so a pen width of 3 becomes 30.
    if (unitsPerInch != 2540)
    {
        const double factor = 2540.0 / unitsPerInch;
        auto convert = [factor](int value) { return ToHundredthsMm(value, factor); };
        m_box = {convert(m_box.left), convert(m_box.top), convert(m_box.right), convert(m_box.bottom)};
        for (SPoint& point : m_points)
            point = {convert(point.x), convert(point.y)};
        for (SCommand& command : m_commands)
        {
            if (command.type == 0 || command.type == 4 || command.type == 7)
                command.b = convert(command.b);
            else if (command.type == 14)
            {
                for (int i = 0; i < kPartsOfFigure; ++i)
                {
                    std::int32_t* packed = FigurePart(command, i);
                    SPart part = UnpackPart(*packed);
                    if (part.count == 0)
                        break;
                    // Only circles hold a length here; a polygon's count must not be scaled. The
                    // radius still has to fit the signed half-word: 4000 at factor 10 is stored as
                    // -4000, becomes -40000 and is held at -32768.
                    if (part.count < 0)
                    {
                        part.count =
                            std::max(convert(part.count), int(std::numeric_limits<std::int16_t>::min()));
                        *packed = PackPart(part);
                    }
                }
            }
        }
        if (shape == EShape::Pattern)
            m_spacing = convert(m_spacing);
    }

    std::set<std::int32_t> colours;
    bool penSeen = false;
    // Walks backwards so that the first pen met is the last one set; its colour and width are the
    // ones kept. Without a pen command they remain 0 and 1.
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
    {
        if (it->type != 0)
            continue;
        colours.insert(it->a);
        if (!penSeen)
        {
            m_colour = it->a;
            m_penWidth = it->b;
            penSeen = true;
        }
    }
    m_colourCount = int(colours.size());

    if (!m_points.empty())
        m_length = std::max_element(m_points.begin(), m_points.end(),
                                    [](const SPoint& p, const SPoint& q) { return p.x < q.x; })
                       ->x;
    // Clamps the pivot into the box: left 100 and right 300 give x = 100, while -300 and 300 give
    // 0. Line styles and patterns keep the anchor (0, 0).
    if (shape == EShape::Point)
        m_anchor = {std::max(m_box.left, std::min(0, m_box.right)),
                    std::max(m_box.top, std::min(0, m_box.bottom))};
    else if (shape == EShape::Line)
        AnalyseDashes();
}

void CSymbol::SetTextMeasure(TextMeasure measure)
{
    g_textMeasure.store(measure);
}

// A line style whose strokes all lie on its axis, two points each, before any called symbol or text, is
// drawn with one dashed pen; its called symbols and texts are then laid along the line by themselves.
void CSymbol::AnalyseDashes()
{
    // Keyed by the smaller x, so the strokes come out from left to right whatever order or
    // direction the commands draw them in.
    std::map<int, int> strokes;
    std::vector<SCommand> laid;
    SBox united;
    bool disqualified = false;
    const auto unite = [&](const SBox& box)
    {
        // The command is added to laid before this runs, so a size of 1 means the first box. It is
        // taken as it stands, since joining it with the initial zero box would drag the origin in.
        if (laid.size() == 1)
            united = box;
        else
            united = {std::min(united.left, box.left), std::min(united.top, box.top),
                      std::max(united.right, box.right), std::max(united.bottom, box.bottom)};
    };
    for (const SCommand& command : m_commands)
    {
        switch (command.type)
        {
        case 0:
            // Pen commands are not kept in laid, so a pen change after the first laid symbol or
            // text would be lost.
            disqualified = disqualified || !laid.empty();
            break;
        case 2:
            if (command.b == 2 && RunWithin(command.a, 2, m_points.size()) &&
                m_points[std::size_t(command.a)].y == 0 && m_points[std::size_t(command.a) + 1].y == 0)
            {
                const int x0 = m_points[std::size_t(command.a)].x;
                const int x1 = m_points[std::size_t(command.a) + 1].x;
                strokes[std::min(x0, x1)] = std::max(x0, x1);
            }
            else
                disqualified = true;
            break;
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        {
            const bool isText = command.type >= 11;
            SPoint at;
            if (RunWithin(command.b, 1, m_points.size()))
                at = m_points[std::size_t(command.b)];
            laid.push_back(command);
            SBox box{at.x, at.y, at.x, at.y};
            if (isText)
            {
                const TextMeasure measure = g_textMeasure.load();
                if (measure && RunWithin(command.a, 1, m_texts.size()))
                    box = measure(m_texts[std::size_t(command.a)], at);
            }
            else if (RunWithin(command.a, 1, m_symbols.size()) && m_symbols[std::size_t(command.a)].symbol)
            {
                // At 2540 pixels per inch a pixel is 0.01 mm.
                const geo::RECT r = m_symbols[std::size_t(command.a)].symbol->GetExtent(
                    {float(at.x), float(at.y)}, 0, 1 / kInchesPer100thMm);
                // At scale 1 the pixel edges are already hundredths of a millimetre, with
                // GetExtent's margin included. A symbol not resolved yet counts as its point
                // alone.
                box = {r.left, r.top, r.right, r.bottom};
            }
            unite(box);
            break;
        }
        default:
            disqualified = true;
            break;
        }
    }
    if (laid.empty())
        return;
    // Done even for a style that does not qualify for the dashed pen, because its box and length
    // must cover the called symbols and texts too.
    m_box = {std::min(m_box.left, united.left), std::min(m_box.top, united.top),
             std::max(m_box.right, united.right), std::max(m_box.bottom, united.bottom)};
    m_length = std::max(m_length, united.right);
    if (disqualified)
        return;
    m_isDashPattern = true;
    m_commands = std::move(laid);
    if (!strokes.empty())
    {
        const float width = float(std::max(m_penWidth, 1));
        std::vector<float> bounds;
        for (const auto& [start, end] : strokes)
        {
            bounds.push_back(float(start) / width);
            bounds.push_back(float(end) / width);
        }
        // The pattern repeats after m_length, so the closing gap runs to the first stroke's start
        // plus one length. Strokes 100-300 and 400-600 with length 700 and pen width 100 give
        // bounds 1, 3, 4, 6 and the repeat end 8; the offset is 1 and the dashes are 2, 1, 2, 2,
        // together 7 widths. If the last stroke already reaches the repeat end, no gap is added.
        const float repeatEnd = float(m_length + strokes.begin()->first) / width;
        if (bounds.back() < repeatEnd)
            bounds.push_back(repeatEnd);
        m_dashOffset = bounds.front();
        for (std::size_t i = 1; i < bounds.size(); ++i)
            m_dashes.push_back(bounds[i] - bounds[i - 1]);
    }
    CompactPoints(m_points, m_commands);
}

geo::POINT CSymbol::GetAnchorPixels(double resolution) const
{
    if (m_anchor.x == 0 && m_anchor.y == 0)
        return {0, 0};
    const double s = resolution * kInchesPer100thMm;
    return {std::int32_t(std::round(s * m_anchor.x)), std::int32_t(std::round(s * m_anchor.y))};
}

int CSymbol::GetHeightPixels(double resolution) const
{
    return int(std::trunc(double(m_box.bottom - m_box.top) * kInchesPer100thMm * resolution + 0.5));
}
geo::RECT ToPixelRect(const vc::SRectF& r)
{
    const auto round = [](float v) { return static_cast<std::int32_t>(std::round(v)); };
    // The far edges are rounded from the sum, not from a rounded width: left 0.4 and width 0.4
    // give right 1.
    return {round(r.left), round(r.top), round(r.left + r.width), round(r.top + r.height)};
}

geo::RECT CSymbol::GetExtent(const geo::SPixelF& position, double rotation, double resolution) const
{
    const double scale = resolution * kInchesPer100thMm;
    const double angle = rotation * std::numbers::pi / 180.0;
    const double c = scale * std::cos(angle);
    const double s = scale * std::sin(angle);
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const auto& [x, y] : {std::pair{m_box.left, m_box.top}, std::pair{m_box.right, m_box.top},
                               std::pair{m_box.right, m_box.bottom}, std::pair{m_box.left, m_box.bottom}})
    {
        const double px = c * x - s * y + position.x;
        const double py = s * x + c * y + position.y;
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    }
    // ToPixelRect adds the width to the left edge, so the 5 puts the far edge at the maximum plus
    // 3: corners spanning 10 to 20 give 8 to 23.
    return ToPixelRect({static_cast<float>(minX - 2), static_cast<float>(minY - 2),
                        static_cast<float>(maxX - minX + 5), static_cast<float>(maxY - minY + 5)});
}
} // namespace s57
