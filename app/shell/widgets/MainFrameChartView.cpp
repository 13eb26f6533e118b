// The chart view of the main frame. Until the chart is at hand here, the middle of the frame is a plain
// empty view.
#include "shell/widgets/MainFrame.h"

#include "mfcx/widgets/Document.h"

#include <QWidget>

namespace hv
{
namespace
{
class CEmptyChartView : public QWidget, public mfcx::CView
{
public:
    explicit CEmptyChartView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("chartView"));
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        setMinimumSize(120, 90);
    }
    QWidget* GetViewWidget() override { return this; }
};
} // namespace

tide::SViewClass MakeChartViewClass()
{
    return {[](QWidget* parent) -> mfcx::CView* { return new CEmptyChartView(parent); },
            [](mfcx::CView* view) { return dynamic_cast<CEmptyChartView*>(view) != nullptr; }};
}
} // namespace hv
