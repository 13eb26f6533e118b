/*
 * Strokes the pixel points that the base window's layout left in m_points, one polyline per
 * series, so DrawData has to run after that layout, inside DrawGraph, which also clips it to the
 * plot.
 */
#include "graph/widgets/GraphLineWnd.h"

#include <QPainter>

#include <algorithm>

namespace graph
{
int CGraphLineWnd::GetLineWidth(QPainter&)
{
    // Not positive, so DrawData falls back to its default width.
    return -1;
}

int CGraphLineWnd::GetSeriesLineWidth(QPainter& dc, int)
{
    return GetLineWidth(dc);
}

void CGraphLineWnd::DrawData(QPainter& dc)
{
    // A font height of 15 gives 1 pixel, one of 32 gives 3.
    const int defaultWidth = std::max(1, STextMetrics::Of(dc).height / 10);
    // The count the layout used: the series arrays are what is drawn.
    const int n = int(m_points.size());
    std::vector<int> widths;
    widths.reserve(std::size_t(n));
    for (int s = 0; s < n; ++s)
        widths.push_back(GetSeriesLineWidth(dc, s));

    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setBrush(Qt::NoBrush);
    for (int s = 0; s < n; ++s)
    {
        const auto& points = m_points[std::size_t(s)];
        if (points.empty())
            continue;
        const COLORREF colour = GetSeriesColour(s);
        QPen pen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)),
                 double(widths[std::size_t(s)] > 0 ? widths[std::size_t(s)] : defaultWidth));
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        dc.setPen(pen);
        dc.drawPolyline(points.data(), int(points.size()));
    }
    dc.restore();
}
} // namespace graph
