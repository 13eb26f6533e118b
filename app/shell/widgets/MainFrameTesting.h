/*
 * Route handlers append a name to one shared CRouteLog, so a test sends an id through the frame
 * and reads from the log who took it. The frame makes its chart stub in the constructor and gives
 * out factories for the panel stubs, which find the same log and document through copied pointers.
 * Finds, help calls, patterns and areas go into vectors of the object that received them. Nothing
 * here owns the log, the document or the selection, so they must outlive their users.
 */
#pragma once
// A stub concrete frame over the frame base for tests: stub views that record which of them handled a
// command, a list panel view that records the Finds it receives, and a recording application target whose
// routing ends with a recording selection.

#include "dockbase/DockView.h"
#include "dockbase/PanelRegistry.h"
#include "doc/Doc.h"
#include "mfcx/widgets/XPropPage.h"
#include "mfcx/widgets/XPropSheet.h"
#include "shell/widgets/MainFrameBase.h"

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace zvtest
{
// Ids that the route's targets take: the target of rank r takes kRouteBase + 0 .. r, so the id
// kRouteBase + r reaches exactly the target of rank r first.
inline constexpr int kRouteBase = 40100;
// Lies beyond the highest rank id, kRouteBase + 6 = 40106, so it cannot be mistaken for a step of
// the route.
inline constexpr int kThrowingCommand = 40190;
// Routes the throwing command from inside its own handler, as a modal loop in a handler would.
inline constexpr int kNestingCommand = 40191;

class CRouteLog
{
public:
    std::vector<QString> handled;
};

class CStubView : public dockbase::CDockViewT<QWidget>
{
public:
    CStubView(QWidget* parent, const QString& name, int rank, CRouteLog* log)
        : dockbase::CDockViewT<QWidget>(parent), m_name(name)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        setMinimumSize(80, 60);
        // The bound is inclusive: rank 3 takes kRouteBase + 0 to + 3, while rank -1 skips the loop
        // and leaves the view without route ids.
        for (int i = 0; i <= rank; ++i)
            OnCommand(kRouteBase + i, [log, name](int) { log->handled.push_back(name); });
        // Taken whatever the rank, so a panel view made with rank -1 still records its Finds, here
        // and not in the log.
        OnCommand(tide::ID_FIND, [this](int) { finds.push_back(tide::ID_FIND); });
        OnCommand(tide::ID_FIND_LAST, [this](int) { finds.push_back(tide::ID_FIND_LAST); });
    }
    const QString& Name() const { return m_name; }
    std::vector<int> finds;

private:
    QString m_name;
};

class CStubSelection : public mfcx::CCmdTarget
{
public:
    explicit CStubSelection(CRouteLog* log)
    {
        // Goes one id further than the application's loop, so kRouteBase + 6 shows that a command
        // got to the end of the route.
        for (int i = 0; i <= 6; ++i)
            OnCommand(kRouteBase + i, [log](int) { log->handled.push_back(QStringLiteral("selection")); });
    }
};

class CStubApplication : public mfcx::CCmdTarget
{
public:
    CStubApplication(CRouteLog* log, CStubSelection* selection) : m_selection(selection)
    {
        for (int i = 0; i <= 5; ++i)
            OnCommand(kRouteBase + i, [log](int) { log->handled.push_back(QStringLiteral("application")); });
    }
    bool OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui) override
    {
        // The selection is asked only when no handler of the application's own took the id:
        // kRouteBase + 5 stops here, kRouteBase + 6 goes on.
        return DispatchOwn(id, code, ui) || m_selection->OnCmdMsg(id, code, ui);
    }

private:
    CStubSelection* m_selection;
};

class CStubFrame : public tide::CMainFrameBase
{
public:
    explicit CStubFrame(hv::CDoc* doc, CRouteLog* log) : m_doc(doc), m_log(log)
    {
        resize(1000, 640);
        // With rank 3 the chart leaves kRouteBase + 4 to the frame, whose own loop below ends
        // there.
        m_chart = new CStubView(this, QStringLiteral("chart"), 3, log);
        setCentralWidget(m_chart);
        doc->AddView(m_chart);
        for (int i = 0; i <= 4; ++i)
            OnCommand(kRouteBase + i, [log](int) { log->handled.push_back(QStringLiteral("frame")); });
        OnCommand(kThrowingCommand,
                  [this](int)
                  {
                      // Counted before the throw, so the count shows that the handler ran although
                      // it does not return.
                      ++throws;
                      throw std::runtime_error("the handler failed");
                  });
        OnCommand(kNestingCommand,
                  [this](int)
                  {
                      // The count after this call goes up only if the inner dispatch returns
                      // normally; an exception that escaped it would skip the increment.
                      OnCmdMsg(kThrowingCommand, mfcx::ECmdCode::command, nullptr);
                      ++nestedReturns;
                  });
    }

    // A sheet of two pages under the keys 0 and 1.
    void CreateOptionsWindows() override
    {
        m_options = new mfcx::CXPropSheet(this, false, false, QStringLiteral("Options"));
        for (const int key : {0, 1})
        {
            auto page = std::make_shared<mfcx::CXPropPage>(std::span<const mfcx::SLayoutItem>{},
                                                           QStringLiteral("Page %1").arg(key));
            m_pages[key] = page;
            m_options->AddSharedPage(page);
        }
    }
    mfcx::CXPropSheet* GetOptions() const { return m_options; }
    tide::SViewClass GetTreeDockClass() const override
    {
        return ViewClass(QStringLiteral("tree panel"), false);
    }
    tide::SViewClass GetListDockClass() const override
    {
        return ViewClass(QStringLiteral("list panel"), true);
    }
    tide::SViewClass GetChartViewClass() const override
    {
        // There is no factory because the constructor has already made the chart; the pair serves
        // to recognise it.
        return {nullptr, [](mfcx::CView* view)
                {
                    const auto* stub = dynamic_cast<CStubView*>(view);
                    return stub && stub->Name() == QStringLiteral("chart");
                }};
    }
    void SetSearchPattern(const QString& pattern) override { patterns.push_back(pattern); }
    void ShowGeographicArea(const geo::SCylRect& area) override { areas.push_back(area); }
    void HtmlHelp(std::uint32_t data, unsigned command) override { helps.emplace_back(data, command); }
    // The tree panels have a help topic of their own.
    std::uint32_t GetWindowHelpContext(const QWidget* window) const override
    {
        // A null window or one that is no stub view fails the cast and gives 0.
        const auto* stub = dynamic_cast<const CStubView*>(window);
        return stub && stub->Name() == QStringLiteral("tree panel") ? kTreeHelpContext : 0;
    }
    static constexpr std::uint32_t kTreeHelpContext = 0x180B4;

    CStubView* Chart() const { return m_chart; }
    // The views of the frame's panels, in creation order.
    std::vector<CStubView*> PanelViews() const
    {
        std::vector<CStubView*> views;
        // The registry may hold panels of other frames, and panels whose view is no stub are
        // skipped, so the result can be shorter than the list of panels.
        for (const dockbase::CDockPanel* panel : dockbase::GetPanelRegistry().GetPanels())
            if (panel->GetFrame() == this)
                if (auto* view = dynamic_cast<CStubView*>(panel->GetView()))
                    views.push_back(view);
        return views;
    }

    std::vector<QString> patterns;
    std::vector<geo::SCylRect> areas;
    std::vector<std::pair<std::uint32_t, unsigned>> helps;
    int throws = 0;
    int nestedReturns = 0;

private:
    tide::SViewClass ViewClass(const QString& name, bool list) const
    {
        // Copied to locals so that the lambdas capture the pointers and not this; the returned
        // pair then does not depend on the frame's lifetime.
        hv::CDoc* doc = m_doc;
        CRouteLog* log = m_log;
        return {[doc, log, name, list](QWidget* parent) -> mfcx::CView*
                {
                    auto* view = new CStubView(parent, name, -1, log);
                    // With several list panels, the one made last is the last to be set as the
                    // document's list view.
                    if (list)
                        doc->SetListView(view);
                    return view;
                },
                [name](mfcx::CView* view)
                {
                    const auto* stub = dynamic_cast<CStubView*>(view);
                    return stub && stub->Name() == name;
                }};
    }

    hv::CDoc* m_doc;
    CRouteLog* m_log;
    CStubView* m_chart;
};
} // namespace zvtest
