#include "zelvane/MakeMainFrame.h"

#include "dockbase/DockView.h"
#include "doc/Doc.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/ProfileKeys.h"
#include "shell/widgets/MainFrameBase.h"
#include "shell/widgets/ViewList.h"
#include "shell/widgets/ViewTree.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;

namespace
{
// Stands in the middle of the window until the chart view takes its place.
class CChartPlaceholder : public dockbase::CDockViewT<QWidget>
{
public:
    explicit CChartPlaceholder(QWidget* parent) : dockbase::CDockViewT<QWidget>(parent)
    {
        setObjectName(u"ChartView"_s);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        setMinimumSize(200, 150);
    }
};

class CMainFrame : public tide::CMainFrameBase
{
public:
    explicit CMainFrame(hv::CDoc& doc)
    {
        setWindowTitle(pmx::GetProfileProductName() + u" %1"_s.arg(2025));
        // Without a saved placement the window takes three quarters of the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            resize(screen->availableSize() * 3 / 4);
        m_chart = new CChartPlaceholder(this);
        setCentralWidget(m_chart);
        doc.AddView(m_chart);
    }

    void CreateOptionsWindows() override
    {
        m_options = new mfcx::CXPropSheet(this, false, false, u"Options"_s);
    }
    tide::SViewClass GetTreeDockClass() const override
    {
        return {[](QWidget* parent) -> mfcx::CView* { return new hv::CViewTree(parent); },
                [](mfcx::CView* view) { return dynamic_cast<hv::CViewTree*>(view) != nullptr; }};
    }
    tide::SViewClass GetListDockClass() const override
    {
        return {[](QWidget* parent) -> mfcx::CView* { return new hv::CViewList(parent); },
                [](mfcx::CView* view) { return dynamic_cast<hv::CViewList*>(view) != nullptr; }};
    }
    tide::SViewClass GetChartViewClass() const override
    {
        return {nullptr, [](mfcx::CView* view) { return dynamic_cast<CChartPlaceholder*>(view) != nullptr; }};
    }
    void SetSearchPattern(const QString& pattern) override { hv::CDoc::SetSearchText(pattern); }
    void ShowGeographicArea(const geo::SCylRect& area) override { hv::CDoc::ShowRect(area); }

private:
    CChartPlaceholder* m_chart;
};
} // namespace

std::unique_ptr<tide::CMainFrameBase> MakeMainFrame(hv::CDoc& doc)
{
    auto frame = std::make_unique<CMainFrame>(doc);
    if (!frame->OnCreate())
        return nullptr;
    return frame;
}
