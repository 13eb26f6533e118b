#pragma once
// The two drawing layers of an S-57 chart: the chart itself, drawn through a chart draw, and the
// background, filled with one colour of the display palette (or left transparent).

#include "s57/draw/ChartDraw.h"
#include "s57/draw/Palette.h"
#include "vc/draw/DrawingLayer.h"

#include <memory>

namespace s57
{
class CPresentationLibraries;

class CDrawingLayer : public vc::CDrawingLayer
{
public:
    explicit CDrawingLayer(std::shared_ptr<CChartDraw> chart) : m_chart(std::move(chart)) {}

    bool SetDrawParameters(const vc::SDrawParameters& parameters) override
    {
        return m_chart->SetDrawParameters(parameters);
    }
    void Invalidate() override { m_chart->Invalidate(); }
    void Prepare(const void* data, int level) override { m_chart->Prepare(data, level); }
    void Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT& clip, geo::CGeoPix& projection,
              bool flag) override
    {
        m_chart->Draw(painter, rect, clip, projection, flag);
    }
    void OnBufferTaken(bool complete) override { m_chart->OnBufferTaken(complete); }
    bool NeedsPrepare() const override { return m_chart->NeedsPrepare(); }
    bool CanDrawOnWorkerThread() const override { return true; }
    QString GetName() const override { return QStringLiteral("S57"); }

    CChartDraw& GetChartDraw() const noexcept { return *m_chart; }

private:
    std::shared_ptr<CChartDraw> m_chart;
};

class CDrawingLayer_Background : public vc::CDrawingLayer
{
public:
    // Colour index 20 leaves the picture transparent; any other fills it with that palette colour.
    CDrawingLayer_Background(std::shared_ptr<const CPresentationLibraries> libraries, int colourIndex);

    bool SetDrawParameters(const vc::SDrawParameters& parameters) override;
    void Invalidate() override {}
    void Prepare(const void* data, int level) override;
    void Draw(QPainter& painter, const geo::RECT& rect, const geo::RECT& clip, geo::CGeoPix& projection,
              bool flag) override;
    void OnBufferTaken(bool) override {}
    bool NeedsPrepare() const override { return m_needsPrepare; }
    bool CanDrawOnWorkerThread() const override { return true; }
    QString GetName() const override { return QStringLiteral("S57 background"); }

    // A change asks for a new preparation.
    void SetColourIndex(int index);
    // The libraries of a newly built presentation library; asks for a new preparation.
    void SetLibraries(std::shared_ptr<const CPresentationLibraries> libraries)
    {
        m_libraries = std::move(libraries);
        m_needsPrepare = true;
    }
    int GetColourIndex() const noexcept { return m_colourIndex; }
    const CPalette& GetPalette() const noexcept { return m_palette; }

private:
    vc::SDrawParameters m_parameters;
    std::shared_ptr<const CPresentationLibraries> m_libraries;
    int m_colourIndex;
    bool m_needsPrepare = true;
    vc::SDrawParameters m_lastParameters;
    std::shared_ptr<const CPresentationLibraries> m_holderLibraries;
    int m_holderColourIndex = 20;
    CPalette m_palette;
};
} // namespace s57
