#pragma once
// A chart view over the two earth-drawing layers of vcx/ChartTesting.h, for the view's tests, its
// benchmark and a look at it under a display.

#include "vcx/ChartTesting.h"
#include "vcx/widgets/ChartView.h"

#include <QElapsedTimer>
#include <QTest>

namespace vcxtest
{
class CTestChartView : public vcx::CChartView
{
public:
    explicit CTestChartView(QWidget* parent = nullptr) : CChartView(parent) {}
    void Create(unsigned scale = 1000000, double rotation = 0)
    {
        CChartView::Create(scale, Point(50, 0), {}, Degrees(rotation), 20000, 2500000, layers, 10);
    }
    void BeginChange() override {}
    void EndChange() override {}
    void OnDrawFailure(const std::shared_ptr<env::CInformationAboutException>& failure) override
    {
        failures.push_back(failure);
    }

    // Until the full pass of the current view is on screen: no pass running, none pending, the front
    // buffer where the projection is.
    bool WaitUntilDrawn(int ms = 5000)
    {
        return QTest::qWaitFor(
            [this]
            {
                const auto& buffers = GetBuffers();
                viewport()->repaint();
                QCoreApplication::processEvents();
                if (!buffers->GetRunner() || !buffers->GetRunner()->IsIdle() || IsRedrawPending())
                    return false;
                for (const vc::CDrawingLayer* layer : layers)
                    if (layer->NeedsPrepare())
                        return false;
                const auto now = GetProjection()->GetCornerPositions();
                const auto& front = buffers->GetFront()->corners;
                if (!front.valid)
                    return false;
                for (int i = 0; i < 4; ++i)
                    if (front.corners[i].lat != now.corners[i].lat ||
                        front.corners[i].lon != now.corners[i].lon)
                        return false;
                return true;
            },
            ms);
    }

    CSeaLayer sea;
    CIslandLayer island;
    std::vector<vc::CDrawingLayer*> layers{&sea, &island};
    std::vector<std::shared_ptr<env::CInformationAboutException>> failures;
};
} // namespace vcxtest
