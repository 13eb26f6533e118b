#pragma once
// Whether integer rings cover every pixel of a rectangle, with the pixels QRegion gives the same rings,
// answered row by row without building regions (their polygon scan conversion allocates per row and
// per ring). In row y an edge from (x0, y0) down to (x1, y1), y0 <= y < y1, is crossed at
// x0 + ceil((x1 - x0) (y - y0) / (y1 - y0)); a pixel is inside a ring when the crossings at or left of
// it wind (or, even-odd, count) to inside. An open row ends the walk, so an open view answers early.

#include "geo/PixelRect.h"
#include "vc/PixelAreaBuilder.h"

#include <cstdint>
#include <vector>

namespace vc
{
class CScanCover
{
public:
    // One at a time per thread: the work space is the thread's own, kept at its largest, since fresh
    // buffers the size of a covered view's edges cost page faults on every call.
    explicit CScanCover(const geo::RECT& r);

    // Every ring under the winding rule, each one on its own.
    void AddWindingRings(const CPixelPolygons& rings);
    // The outline rings less the cut-out rings, each side under the even-odd rule.
    void AddEvenOddPart(const CPixelPolygons& outline, const CPixelPolygons& cutOuts);
    // By the union of all that was added.
    bool IsCovered();

private:
    // A run of edges that all go down, or all go up, round a ring (horizontal ones aside), walked from
    // its top: the next edge starts in the row where the last one ended.
    struct SChain
    {
        const CPixelPolygons::SPoint* points;
        std::int32_t count;
        std::int32_t edge; // edge j joins point j - 1 (the last point for j = 0) to point j
        std::int32_t last;
        std::int32_t firstRow; // of the current edge, within the rectangle
        std::int32_t endRow;   // the current edge's bottom
        std::int32_t group;
        std::int8_t dir; // +1 going down the ring's order, -1 going up
        bool cut;
        std::int64_t x;    // crossing in the current row
        std::int64_t step; // floor(dx / dy)
        std::int64_t rest; // dx - step dy
        std::int64_t dy;
        std::int64_t error; // how far x lies right of the exact crossing, times dy: [0, dy)

        void Begin(std::int32_t row);
        bool Next();
        void Step() noexcept
        {
            // Without a branch: whether the error wraps is as good as random.
            x += step;
            error -= rest;
            const std::int64_t wrap = error >> 63;
            error += dy & wrap;
            x -= wrap;
        }
    };

    struct SGroup
    {
        int winding;
        bool outlineOdd;
        bool cutOdd;
        bool evenOdd;

        bool IsInside() const noexcept { return evenOdd ? outlineOdd && !cutOdd : winding != 0; }
    };

    // A group is what is united: one winding ring, or one even-odd part.
    int NewGroup(bool evenOdd);
    // Rings of fewer than three points are empty, as in QRegion.
    void AddRing(const CPixelPolygons::SPoint* points, std::int32_t count, int group, bool cut);
    void AddChain(const CPixelPolygons::SPoint* points, std::int32_t count, std::int32_t first,
                  std::int32_t last, int dir, int group, bool cut);
    bool IsRowCovered();

    // A chain met by the current row, with what the row's walk reads of it kept at hand.
    struct SActive
    {
        std::int64_t x;
        std::uint32_t chain;
        std::int32_t group;
        std::int8_t dir;
        bool cut;
    };

    struct SWork
    {
        std::vector<SChain> chains;
        std::vector<SActive> active; // by crossing
        std::vector<SGroup> groups;
    };
    static SWork& Work();

    geo::RECT m_rect;
    SWork& m_work = Work();
    std::vector<SChain>& m_chains = m_work.chains;
    std::vector<SActive>& m_active = m_work.active;
    std::vector<SGroup>& m_groups = m_work.groups;
};
} // namespace vc
