#pragma once
// The runs of one area face as area assembly finds its vertices, merged while the vertices follow on
// along one edge. Vertices can come one at a time or as a stretch along an edge; both give the same
// runs.

namespace s57
{
class CVector_Area;
class CVector_Edge;

class CFaceRunBuilder
{
public:
    // added: the assembly's added-points edge as it stands (null until it is made), whose vertex numbers
    // do not wrap round.
    CFaceRunBuilder(CVector_Area& face, CVector_Edge* const& added) : m_face(face), m_added(added) {}

    void Add(CVector_Edge* e, int i);
    // The same as Add(e, first + k * step) for k = 0 .. count - 1, step 1 or -1, every one of them a
    // vertex number of e.
    void AddRun(CVector_Edge* e, int first, int count, int step);
    // Closes the last run, joining it to the first entry when they continue each other on one edge.
    void Finish();

private:
    void Start(CVector_Edge* e, int i);
    void Close();
    // The vertex that continues an open run of two or more.
    int Expected() const;
    // The first entry becomes (edge, first, count), keeping its reference; the others stay in order.
    void Replace(int first, int count);

    CVector_Area& m_face;
    CVector_Edge* const& m_added;
    CVector_Edge* m_edge = nullptr;
    int m_first = 0;
    int m_count = 0;
};
} // namespace s57
