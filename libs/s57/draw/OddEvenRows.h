#pragma once
// Odd-even containment of many points of a polygonal painter path, answered a horizontal line at a time:
// the same answers as QPainterPath::contains for each point, without walking the whole path per point.

#include <vector>

class QPainterPath;

namespace vc
{
class CPixelPolygons;
}

namespace s57
{
class COddEvenRows
{
public:
    // False where the path holds curves or fills by winding, which only QPainterPath::contains answers.
    bool Assign(const QPainterPath& path);
    // The same for the odd-even path of closed rings of whole points, without the path: its edges are the
    // rings' own, and its box their points'. False where a ring of one point leaves the path's make-up
    // to the painter path; rings after a part count that does not fit are not part of the path.
    bool Assign(const vc::CPixelPolygons& rings);
    // The line the next Contains calls ask about.
    void SetRow(double y);
    bool Contains(double x) const;

private:
    struct SEdge
    {
        // y0 < y1; horizontal edges are left out, as the painter's scan conversion leaves them out.
        double x0, y0, x1, y1;
    };
    std::vector<SEdge> m_edges;
    std::vector<double> m_crossings;
    double m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    double m_y = 0;
    bool m_empty = true;
};
} // namespace s57
