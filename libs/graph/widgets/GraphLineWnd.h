#pragma once
// The graph window that draws each data series as one continuous anti-aliased line through its points,
// in their order, instead of point markers. Everything else is the graph window's.

#include "graph/widgets/GraphWnd.h"

namespace graph
{
class CGraphLineWnd : public CGraphWnd
{
public:
    using CGraphWnd::CGraphWnd;

    void DrawData(QPainter& dc) override;
    // Pixels; 0 or less: the default width, a tenth of the graph font's height (at least 1).
    virtual int GetLineWidth(QPainter& dc);
    virtual int GetSeriesLineWidth(QPainter& dc, int series);
};
} // namespace graph
