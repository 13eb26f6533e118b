// The chart view of the main frame.
#include "shell/widgets/MainFrame.h"
#include "shell/widgets/ViewChart.h"

namespace hv
{
tide::SViewClass MakeChartViewClass()
{
    return {[](QWidget* parent) -> mfcx::CView* { return new CViewChart(parent); },
            [](mfcx::CView* view) { return dynamic_cast<CViewChart*>(view) != nullptr; }};
}
} // namespace hv
