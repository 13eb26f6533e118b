#pragma once
// Projected lines: float pixel points of all parts one after the other, and the point count of each
// part. The projections empty both before use.
#include "geo/GeoPix.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <vector>

namespace vc
{
// (left, top, width, height); the bounds below have width = max x - min x, with no + 1.
struct SRect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const SRect&, const SRect&) = default;
};

struct SRectF
{
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const SRectF&, const SRectF&) = default;
};

// Whether the segment a-b meets the closed rectangle [x0, x1] x [y0, y1].
bool SegmentMeetsRect(double ax, double ay, double bx, double by, double x0, double y0, double x1,
                      double y1) noexcept;

// The point count of each part, as a vector of int32 would hold them. Up to four counts sit in the object
// itself, so a drawing object's counts arrive with the object and only its points are a block of their
// own; beyond four they go to the heap, which, like a vector's, is kept when emptied.
class CPartCounts
{
public:
    using value_type = std::int32_t;
    using size_type = std::size_t;
    using iterator = std::int32_t*;
    using const_iterator = const std::int32_t*;

    CPartCounts() noexcept = default;
    CPartCounts(std::initializer_list<std::int32_t> counts) { assign(counts.begin(), counts.end()); }
    CPartCounts(const CPartCounts& other) { assign(other.begin(), other.end()); }
    CPartCounts(CPartCounts&& other) noexcept { Take(other); }
    CPartCounts& operator=(const CPartCounts& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    CPartCounts& operator=(CPartCounts&& other) noexcept
    {
        if (this != &other)
        {
            Free();
            Take(other);
        }
        return *this;
    }
    CPartCounts& operator=(std::initializer_list<std::int32_t> counts)
    {
        assign(counts.begin(), counts.end());
        return *this;
    }
    ~CPartCounts() { Free(); }

    std::int32_t* data() noexcept { return IsInline() ? m_store.local : m_store.heap; }
    const std::int32_t* data() const noexcept { return IsInline() ? m_store.local : m_store.heap; }
    std::size_t size() const noexcept { return m_size; }
    std::size_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_size == 0; }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + m_size; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + m_size; }
    std::int32_t& operator[](std::size_t i) noexcept { return data()[i]; }
    std::int32_t operator[](std::size_t i) const noexcept { return data()[i]; }
    std::int32_t& front() noexcept { return data()[0]; }
    std::int32_t front() const noexcept { return data()[0]; }
    std::int32_t& back() noexcept { return data()[m_size - 1]; }
    std::int32_t back() const noexcept { return data()[m_size - 1]; }

    void clear() noexcept { m_size = 0; }
    void push_back(std::int32_t count)
    {
        if (m_size == m_capacity)
            Grow(m_size + 1);
        data()[m_size++] = count;
    }
    void pop_back() noexcept { --m_size; }
    void reserve(std::size_t n)
    {
        if (n > m_capacity)
            Grow(n);
    }
    void assign(std::size_t n, std::int32_t count)
    {
        m_size = 0;
        reserve(n);
        std::fill_n(data(), n, count);
        m_size = static_cast<std::uint32_t>(n);
    }
    void assign(const std::int32_t* first, const std::int32_t* last)
    {
        clear();
        insert(end(), first, last);
    }
    // The source may lie in this object's own counts.
    iterator insert(const_iterator at, const std::int32_t* first, const std::int32_t* last)
    {
        const std::size_t offset = static_cast<std::size_t>(at - data());
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (n == 0)
            return data() + offset;
        if (std::less<const std::int32_t*>()(first, end()) && std::less<const std::int32_t*>()(begin(), last))
        {
            const std::vector<std::int32_t> copy(first, last);
            return insert(at, copy.data(), copy.data() + n);
        }
        if (m_size + n > m_capacity)
            Grow(m_size + n);
        std::int32_t* const p = data();
        std::memmove(p + offset + n, p + offset, (m_size - offset) * sizeof(std::int32_t));
        std::memcpy(p + offset, first, n * sizeof(std::int32_t));
        m_size += static_cast<std::uint32_t>(n);
        return p + offset;
    }

    friend bool operator==(const CPartCounts& a, const CPartCounts& b) noexcept
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const CPartCounts& a, const std::vector<std::int32_t>& b) noexcept
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t kLocal = 4;

    bool IsInline() const noexcept { return m_capacity == kLocal; }
    void Grow(std::size_t n)
    {
        const std::size_t capacity = std::max(n, 2 * std::size_t(m_capacity));
        auto* heap = static_cast<std::int32_t*>(std::malloc(capacity * sizeof(std::int32_t)));
        if (!heap)
            throw std::bad_alloc();
        std::memcpy(heap, data(), m_size * sizeof(std::int32_t));
        Free();
        m_store.heap = heap;
        m_capacity = static_cast<std::uint32_t>(capacity);
    }
    void Free() noexcept
    {
        if (!IsInline())
            std::free(m_store.heap);
    }
    // Leaves other empty, with its own inline store.
    void Take(CPartCounts& other) noexcept
    {
        m_store = other.m_store;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_size = 0;
        other.m_capacity = kLocal;
    }

    union
    {
        std::int32_t* heap;
        std::int32_t local[kLocal] = {};
    } m_store;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = kLocal;
};

class CPixelPolylines
{
public:
    std::vector<geo::SPixelF> points;
    CPartCounts counts;

    void Clear() noexcept
    {
        points.clear();
        counts.clear();
    }
    bool IsEmpty() const noexcept { return points.empty(); }
    // Joins p0-p1 to the last part when the last point lies within 0.3 pixel (in x and y) of p0, leaving
    // out a p1 that adds nothing; otherwise starts a new part, overwriting a last part that is only two
    // points within 0.3 pixel of each other.
    void AddSegment(geo::SPixelF p0, geo::SPixelF p1);
    // AddSegment(p0, p1) right after an AddSegment that ended at p0, whose end is then within 0.3 pixel
    // of the last point: p1 joins the last part. For callers adding a polyline point by point.
    [[gnu::always_inline]] void AddNextSegment(geo::SPixelF p1);
    // Points only: the caller drops or corrects the last part count.
    void RemoveLastPoints(std::size_t count) noexcept;
    // All zero without points.
    SRectF GetBounds() const noexcept;
    // Whether a segment of any part meets r grown by the tolerance on every side (edges included).
    bool IsNear(double tolerance, const SRectF& r) const noexcept;
};

// Within 0.3 pixel in both x and y: closer than anything a pixel line can show.
inline bool IsNearPixel(const geo::SPixelF& a, const geo::SPixelF& b) noexcept
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx <= 0.3f && dx >= -0.3f && dy <= 0.3f && dy >= -0.3f;
}

inline void CPixelPolylines::AddNextSegment(geo::SPixelF p1)
{
    // Whether p1 adds anything only sets the sizes: along a line wandering a fraction of a pixel per
    // point it is a coin toss, which a branch would keep mispredicting.
    const geo::SPixelF last = points.back();
    // IsNearPixel's test without its short circuit, so the compiler can keep it free of branches.
    const bool nearX = std::abs(p1.x - last.x) <= 0.3f;
    const bool nearY = std::abs(p1.y - last.y) <= 0.3f;
    const bool adds = !(nearX & nearY);
    points.push_back(p1);
    if (!adds)
        points.pop_back();
    counts.back() += adds;
}
} // namespace vc
