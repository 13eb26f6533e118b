#include "vc/FaceGraph.h"

#include "vc/PolygonSplit.h"
#include "vc/Predicates.h"
#include "vc/Ring.h"

#include <algorithm>
#include <set>

namespace vc
{
namespace
{
using Neighbours = std::vector<CFaceGraph::SNeighbour>;

Neighbours::iterator FindEntry(Neighbours& list, int vertex)
{
    return std::find_if(list.begin(), list.end(),
                        [vertex](const CFaceGraph::SNeighbour& e) { return e.vertex == vertex; });
}

Neighbours::const_iterator FindEntry(const Neighbours& list, int vertex)
{
    return std::find_if(list.begin(), list.end(),
                        [vertex](const CFaceGraph::SNeighbour& e) { return e.vertex == vertex; });
}
} // namespace

void CFaceGraph::AddEdge(int from, int to, int kind)
{
    Neighbours& list = m_vertices[from];
    if (FindEntry(list, to) != list.end())
        return;
    const SNeighbour entry{to, kind != eRingBackward, kind != eRingForward};
    if (list.size() < 2)
    {
        list.push_back(entry);
        ++m_entries;
        return;
    }
    const geo::SCylPoint v = At(from), a = At(to);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        const geo::SCylPoint p = At(list[i == 0 ? list.size() - 1 : i - 1].vertex);
        const geo::SCylPoint c = At(list[i].vertex);
        const bool takes = ClockwiseTurn(p, v, c) == 1
                               ? ClockwiseTurn(v, a, p) == 1 && ClockwiseTurn(v, a, c) == -1
                               : ClockwiseTurn(v, a, p) == 1 || ClockwiseTurn(v, a, c) == -1;
        if (takes)
        {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), entry);
            ++m_entries;
            return;
        }
    }
}

int CFaceGraph::GetFirstOpenNeighbour(int vertex) const
{
    const auto found = m_vertices.find(vertex);
    if (found == m_vertices.end())
        return -1;
    for (const SNeighbour& e : found->second)
        if (e.arrive)
            return e.vertex;
    return -1;
}

int CFaceGraph::GetNextAfter(int at, int from) const
{
    const auto found = m_vertices.find(at);
    if (found == m_vertices.end())
        return -1;
    const Neighbours& list = found->second;
    const auto entry = FindEntry(list, from);
    if (entry == list.end())
        return -1;
    const auto next = entry + 1 == list.end() ? list.begin() : entry + 1;
    return next->vertex;
}

std::size_t CFaceGraph::GetDirectedEdgeCount() const noexcept
{
    return m_entries;
}

void CFaceGraph::Unlink(int v, int w)
{
    const auto found = m_vertices.find(v);
    if (found == m_vertices.end())
        return;
    const auto entry = FindEntry(found->second, w);
    if (entry != found->second.end())
    {
        found->second.erase(entry);
        --m_entries;
    }
    if (found->second.empty())
        m_vertices.erase(found);
}

bool CFaceGraph::IsDeadEnd(int vertex, int& neighbour) const
{
    neighbour = GetFirstOpenNeighbour(vertex);
    return neighbour != -1 && GetNextAfter(vertex, neighbour) == neighbour;
}

void CFaceGraph::PruneDeadEnds()
{
    // Always the lowest vertex that qualifies, as a rescan from the first would find, but only
    // vertices whose lists changed are looked at again.
    std::set<std::int32_t> candidates;
    for (const auto& [vertex, list] : m_vertices)
        candidates.insert(candidates.end(), vertex);
    while (!candidates.empty())
    {
        const std::int32_t v = *candidates.begin();
        candidates.erase(candidates.begin());
        int a = -1;
        if (!IsDeadEnd(v, a))
            continue;
        Unlink(a, v);
        Unlink(v, a);
        if (m_vertices.count(a) != 0)
            candidates.insert(a);
    }
}

void CFaceGraph::RemoveStraightCutVertices()
{
    std::set<std::int32_t> candidates;
    for (const auto& [vertex, list] : m_vertices)
        candidates.insert(candidates.end(), vertex);
    while (!candidates.empty())
    {
        const std::int32_t v = *candidates.begin();
        candidates.erase(candidates.begin());
        const auto found = m_vertices.find(v);
        if (found == m_vertices.end())
            continue;
        const Neighbours& list = found->second;
        if (list.size() != 2 || !list[0].leave || !list[0].arrive || !list[1].leave || !list[1].arrive)
            continue;
        const int n0 = list[0].vertex, n1 = list[1].vertex;
        if (Orientation(At(n0), At(n1), At(v)) != 0 || !IsBetween(At(n0), At(n1), At(v)))
            continue;
        Unlink(n0, v);
        Unlink(n1, v);
        Unlink(v, n0);
        Unlink(v, n1);
        AddEdge(n0, n1, eCut);
        AddEdge(n1, n0, eCut);
        candidates.insert(n0);
        candidates.insert(n1);
    }
}

bool CFaceTable::TraceFace(const CFaceGraph& graph, int from, int to)
{
    const auto mapped = m_edges.find({from, to});
    if (mapped != m_edges.end())
        return m_faces[mapped->second].traced;
    const auto& vertices = graph.GetPolygon().GetVertices();
    const auto& rings = graph.GetPolygon().GetRings();
    const auto onRing = [&](int v)
    { return rings[static_cast<std::size_t>(vertices[static_cast<std::size_t>(v)].ring)].count > 1; };
    if (from == -1 || to == -1 || from == to || (onRing(from) && onRing(to)))
        return false;
    const std::size_t face = m_faces.size();
    m_faces.push_back(SFace{});
    m_faceEdges.emplace_back();
    std::vector<std::int32_t> walked;
    std::set<std::int32_t> visited;
    int fromVisits = 0, toVisits = 0;
    int x = from, y = to;
    // An inconsistent graph could cycle without returning to the first edge.
    const std::size_t bound = graph.GetDirectedEdgeCount() + 1;
    bool ok = false;
    for (std::size_t step = 0; step < bound; ++step)
    {
        if (!visited.insert(x).second && (x == from || x == to))
            break;
        fromVisits += x == from;
        toVisits += x == to;
        m_edges[{x, y}] = face;
        m_faceEdges[face].emplace_back(x, y);
        walked.push_back(x);
        const int z = graph.GetNextAfter(y, x);
        if (z == -1)
            break;
        x = y;
        y = z;
        if (x == from && y == to)
        {
            ok = true;
            break;
        }
    }
    if (!ok || fromVisits != 1 || toVisits != 1)
        return false;
    SFace& record = m_faces[face];
    std::vector<geo::SCylPoint> points;
    points.reserve(walked.size());
    for (std::int32_t v : walked)
    {
        const auto& vertex = vertices[static_cast<std::size_t>(v)];
        points.push_back(vertex.Unwrapped());
        record.bounds = record.bounds.Include(vertex.Position());
    }
    record.area = DoubledArea(points);
    record.traced = true;
    return true;
}

double CFaceTable::GetArea(const Edge& edge) const
{
    const auto found = m_edges.find(edge);
    return found == m_edges.end() ? 0.0 : m_faces[found->second].area;
}

geo::SCylRect CFaceTable::GetBounds(const Edge& edge) const
{
    const auto found = m_edges.find(edge);
    return found == m_edges.end() ? geo::SCylRect() : m_faces[found->second].bounds;
}

void CFaceTable::ForgetFace(const Edge& edge)
{
    const auto found = m_edges.find(edge);
    if (found == m_edges.end())
        return;
    const std::size_t face = found->second;
    for (const Edge& e : m_faceEdges[face])
    {
        const auto mapped = m_edges.find(e);
        if (mapped != m_edges.end() && mapped->second == face)
            m_edges.erase(mapped);
    }
    m_faceEdges[face].clear();
}

void CFaceGraph::RemoveEdge(CFaceTable& table, int v, int w)
{
    Unlink(v, w);
    Unlink(w, v);
    for (int start : {v, w})
    {
        int current = start, neighbour = -1;
        while (IsDeadEnd(current, neighbour))
        {
            Unlink(current, neighbour);
            Unlink(neighbour, current);
            current = neighbour;
        }
    }
    table.ForgetFace({v, w});
    table.ForgetFace({w, v});
}

bool CFaceGraph::MergeThinFaces(CFaceTable& table, const bool* cancel)
{
    bool merged = true;
    while (merged)
    {
        merged = false;
        for (auto it = m_vertices.begin(); it != m_vertices.end(); ++it)
        {
            const int v = it->first;
            const int w = GetFirstOpenNeighbour(v);
            if (table.TraceFace(*this, v, w) && table.TraceFace(*this, w, v))
            {
                const double a1 = table.GetArea({v, w}), a2 = table.GetArea({w, v});
                const double length2 = m_polygon.GetEdgeLength2(v, w);
                const geo::SCylRect r1 = table.GetBounds({v, w}), r2 = table.GetBounds({w, v});
                const geo::SCylRect u = r1.Union(r2);
                if (std::min(a1, a2) < length2 * 0.01 &&
                    double(u.GetWidth()) < std::max(double(r1.GetWidth()), double(r2.GetWidth())) * 1.1 &&
                    double(u.GetHeight()) < std::max(double(r1.GetHeight()), double(r2.GetHeight())) * 1.1)
                {
                    RemoveEdge(table, v, w);
                    merged = true;
                    break;
                }
            }
            if (cancel != nullptr && *cancel)
                return false;
        }
    }
    return true;
}

void CFaceGraph::OutputFaces(std::vector<CPolygon::SPart>& parts)
{
    // Walking an edge clears its flags, so every face is emitted once and the map empties.
    const auto walk = [this](int x, int y)
    {
        if (const auto fx = m_vertices.find(x); fx != m_vertices.end())
            if (const auto e = FindEntry(fx->second, y); e != fx->second.end())
            {
                e->leave = false;
                if (!e->arrive)
                    Unlink(x, y);
            }
        if (const auto fy = m_vertices.find(y); fy != m_vertices.end())
            if (const auto e = FindEntry(fy->second, x); e != fy->second.end())
            {
                e->arrive = false;
                if (!e->leave)
                    Unlink(y, x);
            }
    };
    while (!m_vertices.empty())
    {
        const int s = m_vertices.begin()->first;
        const int f = GetFirstOpenNeighbour(s);
        if (f == -1)
        {
            // Nothing arrives here any more: what is left of this vertex cannot close a face.
            m_entries -= m_vertices.begin()->second.size();
            m_vertices.erase(m_vertices.begin());
            continue;
        }
        std::vector<std::int32_t> visited{s};
        const std::size_t bound = GetDirectedEdgeCount() + 1;
        int p = f, x = s;
        bool ok = false;
        for (std::size_t step = 0; step < bound; ++step)
        {
            const int n = GetNextAfter(x, p);
            if (n == -1)
                break;
            if (x == f && n == s)
            {
                ok = true;
                break;
            }
            visited.push_back(n);
            p = x;
            x = n;
        }
        // The walked edges go, successful or not, so that the loop always progresses.
        walk(f, s);
        for (std::size_t k = 0; k + 1 < visited.size(); ++k)
            walk(visited[k], visited[k + 1]);
        if (!ok)
            continue;
        CPolygon::SPart part(&m_polygon, std::move(visited));
        if (part.GetArea2() > 0)
            parts.push_back(std::move(part));
    }
}
} // namespace vc
