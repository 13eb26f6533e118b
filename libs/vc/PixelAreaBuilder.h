#pragma once
// Turns the projected rings of an area into closed integer pixel rings clipped to a rectangle (the
// window plus a margin). Points arrive in ring order; the visible runs are kept as open parts, and
// Finish closes them by walking clockwise along the rectangle's border from each exit to the next entry.
// Every edge of the rectangle belongs to it (x = right and y = bottom are inside). The ring orientation
// that makes the clockwise walk fill the inside is the one the projections produce; it is not checked.
#include "geo/GeoPix.h"
#include "vc/PixelPolylines.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace vc
{
// A float rounded half away from zero, saturated at the int32 limits, NaN to the minimum. Below 2^52 in
// magnitude a float plus a half of its sign is exact in double (beyond 2^23 every float is whole), so
// truncating the sum rounds; the clamps come first, so the truncation never leaves the int32 range, and
// the lower one is written so that NaN fails it.
inline std::int32_t RoundToInt32(float v) noexcept
{
    const double x = v;
    double r = x + std::copysign(0.5, x);
    r = r > -2147483648.0 ? r : -2147483648.0;
    r = r < 2147483647.0 ? r : 2147483647.0;
    return static_cast<std::int32_t>(r);
}

class CPixelPolygons
{
public:
    struct SPoint
    {
        std::int32_t x = 0;
        std::int32_t y = 0;
        friend bool operator==(const SPoint&, const SPoint&) = default;
    };
    std::vector<SPoint> points;
    CPartCounts counts;

    void Clear() noexcept
    {
        points.clear();
        counts.clear();
    }
    bool IsEmpty() const noexcept { return points.empty(); }
    // Rounded half away from zero (saturated at the int32 limits), repeats dropped; a ring of fewer
    // than 3 points is not kept.
    void AddRing(std::span<const geo::SPixelF> ring);
    void AddRing(const std::vector<geo::SPixelF>& ring) { AddRing(std::span<const geo::SPixelF>(ring)); }
    void AddRect(const geo::RECT& r);
    // All zero without points.
    SRect GetBounds() const noexcept;
    // Whether the even-odd inside of a ring, with its edges, shares a point with the closed rectangle;
    // each ring is tested alone, as the area drawing fills them.
    bool IntersectsRect(const SRectF& r) const noexcept;
};

class CPixelAreaBuilder
{
public:
    using CPart = std::vector<geo::SPixelF>;

    struct SBorderNode
    {
        float x = 0;
        float y = 0;
        std::int32_t part = 0;
        std::uint8_t isStart = 0;
        std::uint8_t removed = 0;
    };

    // The part ends on the border in clockwise order, starting at the top-left corner.
    class CBorderList
    {
    public:
        CBorderList(const geo::RECT& clip, const geo::SPixelF& direction) : m_clip(clip), m_direction(direction) {}
        void AddStart(std::int32_t part, const geo::SPixelF& point) { Add(part, point, true); }
        void AddEnd(std::int32_t part, const geo::SPixelF& point) { Add(part, point, false); }
        // Concatenates the sides and settles nodes that share a position.
        void Merge(const std::vector<CPart>& parts);
        std::vector<SBorderNode>& Nodes() noexcept { return m_merged; }
        const std::vector<SBorderNode>& Nodes() const noexcept { return m_merged; }
        bool IsInclusive() const noexcept { return m_inclusive; }
        void RemovePair(std::size_t end, std::size_t start);

    private:
        void Add(std::int32_t part, geo::SPixelF point, bool isStart);
        void ResolveTies(const std::vector<CPart>& parts);

        geo::RECT m_clip;
        geo::SPixelF m_direction;
        // Left, top, right, bottom: indexed by border side.
        std::vector<SBorderNode> m_sides[4];
        std::vector<SBorderNode> m_merged;
        bool m_inclusive = false;
    };

    // Changed by the projections as the ring passes the poles; both odd means the ring encloses the
    // rectangle.
    std::int32_t northCrossings = 0;
    std::int32_t southCrossings = 0;

    void Begin(const geo::RECT& clip, const geo::SPixelF& direction, std::size_t expectedPoints);
    void MoveTo(const geo::SPixelF& p);
    void LineTo(const geo::SPixelF& p);
    void EndPart();
    // Appends the closed rings; border stretches used to close them go to border when given.
    void Finish(CPixelPolygons& out, CPixelPolylines* border = nullptr);

    const std::vector<CPart>& GetParts() const noexcept { return m_parts; }

    // 1 y above top, 2 below bottom, 4 right of right, 8 left of left.
    static std::int32_t OutCode(const geo::RECT& r, const geo::SPixelF& p) noexcept;
    // 1 top (walked rightwards), 2 right (down), 3 bottom (leftwards), 0 left (up); each corner belongs to
    // the side that starts there; 5 off the border.
    static int BorderSide(const geo::RECT& r, const geo::SPixelF& p) noexcept;
    static geo::SPixelF SlideToBorder(const geo::RECT& r, const geo::SPixelF& z, const geo::SPixelF& direction) noexcept;
    static geo::SPixelF ClipEndpoint(const geo::RECT& r, const geo::SPixelF& fixed, const geo::SPixelF& moving,
                                     std::int32_t code) noexcept;
    // Pushes the corners from a to b clockwise onto part; with inclusive set, b at a's own position counts
    // as behind it (a whole turn).
    // a and b by value: they are often points of part itself, which the walk may reallocate.
    static void WalkBorder(const geo::RECT& r, CPart& part, CPixelPolylines* border, geo::SPixelF a,
                           geo::SPixelF b, bool inclusive);
    // Whether the end of part a turns so that the start of part b lies on its inside, when the two meet
    // at one border point: 1 yes, 0 no, -1 undecided (the parts run together to their limits).
    static int TurnBetween(const CPart& a, const CPart& b, bool samePart);

private:
    void Push(const geo::SPixelF& p);
    void EmitWholeBorder(CPixelPolygons& out, CPixelPolylines* border) const;

    std::vector<CPart> m_parts;
    geo::RECT m_clip;
    geo::SPixelF m_direction;
    std::int32_t m_lastCode = 0;
    geo::SPixelF m_last;
};
} // namespace vc
