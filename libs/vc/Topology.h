#pragma once
// The chart's topology: nodes (positions), edges (chains of positions between two nodes) and faces
// (areas bounded by runs of edge vertices). Edges hold references on their nodes and faces on their
// edges. Bounding rectangles are worked out on first request and never change afterwards, since the
// chart code does not change geometry once built. Nothing here locks.
#include "geo/CylRect.h"
#include "vc/ReferenceCount.h"

#include <cstdint>
#include <utility>
#include <vector>

class QTextStream;

namespace vc
{
class CEdge;
// A load's area builds on helper threads add and drop face uses of the loader's edges.
template <> inline constexpr bool kSharedReferenceCount<CEdge> = true;

class CNode : public CReferenceCount<CNode>
{
public:
    CNode() = default;
    explicit CNode(const geo::SCylPoint& position) : m_position(position) {}
    virtual void Dump(QTextStream& out, int indent) const;
    const geo::SCylPoint& GetPosition() const noexcept { return m_position; }
    void SetPosition(const geo::SCylPoint& position) noexcept { m_position = position; }

private:
    geo::SCylPoint m_position;
};

// Vertex 0 is the start node, 1 .. n the intermediate positions, n + 1 the end node.
class CEdge : public CReferenceCount<CEdge>
{
public:
    CEdge() = default;
    ~CEdge() override;
    virtual void Dump(QTextStream& out, int indent) const;

    // Each takes a reference on the new node and releases the old one.
    void SetStartNode(CNode* node);
    void SetEndNode(CNode* node);
    CNode* GetStartNode() const noexcept { return m_start; }
    CNode* GetEndNode() const noexcept { return m_end; }
    std::vector<geo::SCylPoint>& GetPositions() noexcept { return m_positions; }
    const std::vector<geo::SCylPoint>& GetPositions() const noexcept { return m_positions; }
    int GetVertexCount() const noexcept { return static_cast<int>(m_positions.size()) + 2; }
    // The unset pair for a missing node or a number out of range. Inline, as the rectangle below: the
    // face tests ask for them at every edge use.
    geo::SCylPoint GetVertex(int k) const noexcept
    {
        const int n = static_cast<int>(m_positions.size());
        if (k == 0)
            return m_start ? m_start->GetPosition() : geo::SCylPoint{};
        if (k == n + 1)
            return m_end ? m_end->GetPosition() : geo::SCylPoint{};
        if (k > 0 && k <= n)
            return m_positions[static_cast<std::size_t>(k - 1)];
        return {};
    }

    // Empty until both nodes are set.
    const geo::SCylRect& GetBoundingCylRect() const { return m_rectDone ? m_rect : ComputeBoundingCylRect(); }
    bool HasNode(const CNode* node) const noexcept { return node != nullptr && (node == m_start || node == m_end); }
    // Crossings only: segments that merely touch do not count.
    bool IntersectsSegment(const geo::SCylPoint& p1, const geo::SCylPoint& p2) const;
    bool Intersects(const CEdge& other) const;
    bool IntersectsRange(int first, int count, bool forwards, const CEdge& other, int otherFirst, int otherCount,
                         bool otherForwards) const;

protected:
    // For archives, which restore the nodes' counts themselves: takes the pointers without adding or
    // releasing references (null forgets them).
    void AdoptNodes(CNode* start, CNode* end) noexcept
    {
        m_start = start;
        m_end = end;
    }
    void SetBoundingCylRect(const geo::SCylRect& rect) noexcept
    {
        m_rect = rect;
        m_rectDone = true;
    }

private:
    const geo::SCylRect& ComputeBoundingCylRect() const;

    CNode* m_start = nullptr;
    std::vector<geo::SCylPoint> m_positions;
    CNode* m_end = nullptr;
    mutable geo::SCylRect m_rect;
    mutable bool m_rectDone = false;
};

// Walks a run of an edge's vertices, cyclically: forwards past vertex n + 1 continues at 0, backwards
// past 0 at n + 1.
class CEdgeVertexIterator
{
public:
    CEdgeVertexIterator() = default;
    // All n + 2 vertices, from vertex 0 forwards or from vertex n + 1 backwards.
    CEdgeVertexIterator(const CEdge& edge, bool forwards);
    // count vertices from vertex first (0 .. n + 1; another number yields nothing).
    CEdgeVertexIterator(const CEdge& edge, int first, int count, bool forwards);
    bool Next();
    geo::SCylPoint GetPoint() const;
    const CEdge* GetEdge() const noexcept { return m_edge; }

private:
    void Place(int first, bool forwards);

    const CEdge* m_edge = nullptr;
    std::size_t m_current = 0; // index of the intermediate position
    int m_state = 0;
    int m_budget = 0;
    int m_remaining = 0;
};

class CFace : public CReferenceCount<CFace>
{
public:
    struct SEdgeUse
    {
        CEdge* edge = nullptr;
        std::uint16_t start = 0;
        // |count| vertices; negative runs towards lower vertex numbers.
        std::int16_t count = 0;
        int Magnitude() const noexcept { return count < 0 ? -count : count; }
        bool Forwards() const noexcept { return count >= 0; }
        // The use's last vertex, cyclically.
        int Last() const noexcept;
    };

    CFace() = default;
    ~CFace() override;
    virtual void Dump(QTextStream& out, int indent) const;

    // Takes one reference on the edge per use.
    void AddEdgeUse(CEdge* edge, std::uint16_t start, std::int16_t count);
    // Room for the uses a builder expects, so that adding them allocates once.
    void ReserveEdgeUses(std::size_t count) { m_uses.reserve(count); }
    const std::vector<SEdgeUse>& GetEdgeUses() const noexcept { return m_uses; }

    const geo::SCylRect& GetBoundingCylRect() const { return m_rectDone ? m_rect : ComputeBoundingCylRect(); }
    // 0 outside, 1 on the boundary, 2 inside.
    int Locate(const geo::SCylPoint& p) const;
    bool ContainsNode(const CNode& node) const { return Locate(node.GetPosition()) != 0; }
    bool Intersects(const CEdge& edge) const;
    bool Intersects(const CFace& other) const;

protected:
    // For builders that track the ring's extent as they go, and for archives.
    const geo::SCylRect& GetCachedBounds() const noexcept { return m_rect; }
    void SetCachedBounds(const geo::SCylRect& rect) noexcept
    {
        m_rect = rect;
        m_rectDone = true;
    }
    // For archives, which restore the edges' counts themselves: takes the uses without adding or
    // releasing references (an empty list forgets them).
    void AdoptEdgeUses(std::vector<SEdgeUse> uses) noexcept { m_uses = std::move(uses); }
    // The counterpart for builders that rewrite uses in place: hands the list over with its references,
    // leaving the face without uses until they are adopted back.
    std::vector<SEdgeUse> TakeEdgeUses() noexcept { return std::move(m_uses); }

private:
    const geo::SCylRect& ComputeBoundingCylRect() const;

    std::vector<SEdgeUse> m_uses;
    mutable geo::SCylRect m_rect;
    mutable bool m_rectDone = false;
};

class CFaceEdgeIterator
{
public:
    CFaceEdgeIterator(const CFace& face, bool forwards, const geo::SCylRect& clip);
    // Moves to the next use whose edge meets the clip rectangle.
    bool Next();
    const CFace::SEdgeUse& GetUse() const { return m_face->GetEdgeUses()[static_cast<std::size_t>(m_use)]; }

private:
    bool m_forwards;
    bool m_firstStep = true;
    const CFace* m_face;
    geo::SCylRect m_clip;
    int m_use;
};

// The face's boundary vertex by vertex; a use whose edge misses the clip rectangle gives only its first
// and last vertex, so the ring stays closed while far boundary costs nothing.
class CFaceVertexIterator
{
public:
    CFaceVertexIterator(const CFace& face, bool forwards, const geo::SCylRect& clip);
    bool Next();
    geo::SCylPoint GetPoint() const { return m_edgeIt.GetPoint(); }
    // The sum of |count| over the uses: an upper bound of what Next yields.
    int GetVertexCount();

private:
    bool m_forwards;
    bool m_firstStep = true;
    bool m_pendingLast = false;
    const CFace* m_face;
    geo::SCylRect m_clip;
    int m_use;
    CEdgeVertexIterator m_edgeIt;
    int m_vertexCount = 0;
};
} // namespace vc
