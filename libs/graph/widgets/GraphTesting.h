#pragma once
// A graph of series given as point lists, with every choice of the graph window settable, in DejaVu
// Sans so that pictures are the same on every machine.

#include "graph/widgets/GraphLineWnd.h"
#include "mfcx/widgets/LogFont.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPointF>

#include <cmath>
#include <cstring>
#include <vector>

namespace graph::testing
{
template <class Base> class CSyntheticGraph : public Base
{
public:
    std::vector<std::vector<QPointF>> series;
    CSideSet tickSides = 0x39;
    CSideSet labelSides = 0x09;
    CSideSet axisLines = 0x39;
    bool grid = false;
    QString topCaption;
    QString bottomCaption;
    UINT topAlign = TA_CENTER;

    int GetSeriesCount() override { return int(series.size()); }
    int GetPointCount(int s) override { return int(series[std::size_t(s)].size()); }
    double GetValue(int s, int i, int axis) override
    {
        const QPointF& p = series[std::size_t(s)][std::size_t(i)];
        return axis == 0 ? p.x() : axis == 1 ? p.y() : 0;
    }
    CSideSet GetTickSides() override { return tickSides; }
    CSideSet GetLabelSides() override { return labelSides; }
    CSideSet GetAxisLines() override { return axisLines; }
    bool ShowGrid(int, bool) override { return grid; }
    QString GetTopCaption() override { return topCaption; }
    QString GetBottomCaption(int) override { return bottomCaption; }
    UINT GetTopCaptionAlign() override { return topAlign; }
    const LOGFONTW* GetFont(QPainter& dc) override
    {
        LOGFONTW* font = const_cast<LOGFONTW*>(Base::GetFont(dc));
        mfcx::SetFaceName(*font, QStringLiteral("DejaVu Sans"));
        return font;
    }
};

// n points of a sine of the amplitude, period and offset over 0 .. 24.
inline std::vector<QPointF> Sine(int n, double amplitude, double period, double offset)
{
    std::vector<QPointF> points;
    for (int i = 0; i < n; ++i)
    {
        const double x = 24.0 * i / std::max(1, n - 1);
        points.emplace_back(x, offset + amplitude * std::sin(2 * M_PI * x / period));
    }
    return points;
}
} // namespace graph::testing
