#pragma once
// The chart topology as the projections see it: an edge as a line and a face as an area. Neither
// adaptor holds a reference on what it wraps, which must outlive it.
#include "geo/VectorChart.h"
#include "vc/Topology.h"

#include <vector>

namespace vc
{
// All n + 2 vertices of an edge, as CEdgeVertexIterator walks them, read straight from the edge: the
// projections ask for every vertex of every edge line of a pass.
class CGeoPix_Edge_LineVertexEnumerator final : public geo::CVectorChartLine::CVertexEnumerator
{
public:
    // forwards: from vertex 0 to vertex n + 1.
    void Reset(const CEdge& edge, bool forwards) noexcept;
    bool Next(geo::SCylPoint& out) override;

private:
    geo::SCylPoint m_first;
    geo::SCylPoint m_last;
    const geo::SCylPoint* m_positions = nullptr;
    std::size_t m_middle = 0;
    // Past the end until reset.
    std::size_t m_done = 2;
    bool m_forwards = true;
};

class CGeoPix_Edge_Line final : public geo::CVectorChartLine
{
public:
    // forwards: from vertex 0 to vertex n + 1.
    CGeoPix_Edge_Line(const CEdge& edge, bool forwards) : m_edge(edge), m_forwards(forwards) {}
    CGeoPix_Edge_Line(const CGeoPix_Edge_Line&) = delete;
    CGeoPix_Edge_Line& operator=(const CGeoPix_Edge_Line&) = delete;
    const SResult* GetVertexEnumerator(const geo::SCylRect& clip) override;
    // What the enumerator gives, in one go, in place of vertices' contents: the projections recognise
    // this adaptor and skip a call per vertex. False, with no vertices, when it would give null.
    bool GetVertices(const geo::SCylRect& clip, std::vector<geo::SCylPoint>& vertices) const;
    // For the projections' own walk of the edge, without a copy of its vertices.
    const CEdge& GetEdge() const noexcept { return m_edge; }
    bool IsForwards() const noexcept { return m_forwards; }

private:
    const CEdge& m_edge;
    bool m_forwards;
    CGeoPix_Edge_LineVertexEnumerator m_enumerator;
    SResult m_result;
};

// A face's boundary as CFaceVertexIterator walks it forwards, read straight from the uses and edges:
// the projections ask for every vertex of every area of a pass.
class CGeoPix_Face_AreaVertexEnumerator final : public geo::CVectorChartArea::CVertexEnumerator
{
public:
    void Reset(const CFace& face, const geo::SCylRect& clip) noexcept;
    bool Next(geo::SCylPoint& out) override;
    // Everything Next would still give, appended to out.
    void AppendRest(std::vector<geo::SCylPoint>& out);

private:
    bool EnterNextUse() noexcept;

    const CFace::SEdgeUse* m_use = nullptr;
    const CFace::SEdgeUse* m_end = nullptr;
    geo::SCylRect m_clip;
    // The current use's edge: vertex 0, n + 1 and the n between.
    geo::SCylPoint m_first;
    geo::SCylPoint m_last;
    const geo::SCylPoint* m_positions = nullptr;
    int m_count = 0;
    int m_vertex = 0;
    int m_step = 1;
    int m_remaining = 0;
    // An edge outside the clip gives its use's last vertex after the first.
    bool m_pendingLast = false;
    int m_lastVertex = 0;
};

class CGeoPix_Face_Area final : public geo::CVectorChartArea
{
public:
    explicit CGeoPix_Face_Area(const CFace& face) : m_face(face) {}
    CGeoPix_Face_Area(const CGeoPix_Face_Area&) = delete;
    CGeoPix_Face_Area& operator=(const CGeoPix_Face_Area&) = delete;
    const SResult* GetVertexEnumerator(const geo::SCylRect& window, const geo::SCylRect& visibility,
                                       const geo::SCylRect& clip) override;
    // What the enumerator gives, in one go, in place of vertices' contents, and the result's covers flag.
    // False, with no vertices, when it would give null.
    bool GetVertices(const geo::SCylRect& window, const geo::SCylRect& visibility, const geo::SCylRect& clip,
                     std::vector<geo::SCylPoint>& vertices, bool& covers) const;
    const CFace& GetFace() const noexcept { return m_face; }

private:
    const CFace& m_face;
    CGeoPix_Face_AreaVertexEnumerator m_enumerator;
    SResult m_result;
};
} // namespace vc
