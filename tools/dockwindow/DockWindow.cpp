// A docking main frame with a station tree and a station list docked and a table floating, for looking
// at: `--classic` draws the classic way, `--screenshot FILE` saves the screen and quits. The frame saves
// no layout.

#include "dockbase/DockDocBase.h"
#include "dockbase/DockMainFrameBase.h"
#include "dockbase/DockPanel.h"
#include "dockbase/DockView.h"
#include "dockbase/PanelRegistry.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XStatusBar.h"
#include "otx/ToolBarState.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeWidget>

namespace
{
// Shows a docking frame filled with fixed sample texts. CFrame.RestorePanel turns a kind number
// into a titled panel and has it build the matching view: the tree for 1, the list for 2, the
// table for anything else. CreateDefaultPanels asks for the first two, and main adds the table as
// a floating panel and arranges the windows. With a screenshot asked for, two timers activate the
// tree's panel and then photograph the screen and quit.
class CTreeView : public dockbase::CDockViewT<QTreeWidget>
{
public:
    explicit CTreeView(QWidget* parent) : CDockViewT<QTreeWidget>(parent)
    {
        setHeaderHidden(true);
        auto* region = new QTreeWidgetItem(this, {QStringLiteral("North Sea")});
        for (const char* name : {"Aberdeen", "Dover", "Harwich", "Lerwick"})
            new QTreeWidgetItem(region, {QString::fromLatin1(name)});
        expandAll();
    }
};

class CListView : public dockbase::CDockViewT<QListWidget>
{
public:
    explicit CListView(QWidget* parent) : CDockViewT<QListWidget>(parent)
    {
        addItems({QStringLiteral("Aberdeen  57.14N  2.08W"), QStringLiteral("Dover  51.11N  1.32E"),
                  QStringLiteral("Harwich  51.95N  1.29E")});
    }
};

class CTableView : public dockbase::CDockViewT<QPlainTextEdit>
{
public:
    explicit CTableView(QWidget* parent) : CDockViewT<QPlainTextEdit>(parent)
    {
        setPlainText(QStringLiteral("HW 04:12  5.9 m\nLW 10:31  1.1 m\nHW 16:40  6.1 m\nLW 22:58  0.9 m"));
    }
};

class CFrame : public dockbase::CDockMainFrameBase
{
public:
    // Keeps a plain pointer to the document without owning it, so the document must outlive the
    // frame.
    explicit CFrame(dockbase::CDockDocBase* document) : m_document(document)
    {
        auto* chart = new QWidget(this);
        // Qt paints the background role of a plain widget only with automatic filling switched on.
        chart->setAutoFillBackground(true);
        chart->setBackgroundRole(QPalette::Base);
        setCentralWidget(chart);
    }
    bool CreateToolBars() override
    {
        auto* bar = new dockbase::CXXToolBar(QStringLiteral("Main"), this);
        bar->setObjectName(QStringLiteral("Main"));
        mfcx::SetDlgCtrlID(bar, otx::AFX_IDW_TOOLBAR);
        bar->addAction(QStringLiteral("Today"));
        bar->addAction(QStringLiteral("Next"));
        addToolBar(bar);
        auto* status = new mfcx::CXStatusBar(this);
        setStatusBar(status);
        status->SetIndicators({0, 1});
        status->SetPaneText(0, QStringLiteral("Ready"));
        return true;
    }
    // Returns null when the registry gives no panel, and callers must allow for that. The id and
    // the persistent flag go to the registry unchanged.
    dockbase::CDockPanel* RestorePanel(int kind, unsigned id, bool persistent) override
    {
        // This choice and the one in the view factory below must agree, or a panel gets a title
        // that does not fit its contents. A new kind needs a branch in both.
        const QString title = kind == 1 ? QStringLiteral("Filter") : kind == 2 ? QStringLiteral("List")
                                                                               : QStringLiteral("Tide Table");
        dockbase::CDockPanel* panel = dockbase::GetPanelRegistry().CreatePanel(this, title, dockbase::CBRS_ALIGN_ANY,
                                                                               id, persistent, 300, 180);
        if (!panel)
            return nullptr;
        panel->SetDocument(m_document);
        // The factory captures kind by value, so it does not depend on this call's parameters
        // still being alive when it runs.
        panel->CreateView(
            [kind](QWidget* parent) -> mfcx::CView* {
                if (kind == 1)
                    return new CTreeView(parent);
                if (kind == 2)
                    return new CListView(parent);
                return new CTableView(parent);
            },
            kind, false);
        return panel;
    }
    // Both panels are asked for with id 0, while main later looks them up by the names Panel100
    // and Panel101 and takes the first for the tree. Keep the order in step with those lookups.
    void CreateDefaultPanels() override
    {
        RestorePanel(1, 0, true);
        RestorePanel(2, 0, true);
    }
    bool ShouldSaveLayout() override { return false; }

private:
    dockbase::CDockDocBase* m_document;
};
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The style is set before any window is made, so the frame and its panels are built with it.
    if (QApplication::arguments().contains(QStringLiteral("--classic")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("windows")));
    // Declared before the frame and therefore destroyed after it, as the frame and its panels hold
    // pointers to it.
    dockbase::CDockDocBase document;
    CFrame frame(&document);
    if (!frame.Create())
        return 1;
    frame.menuBar()->addMenu(QStringLiteral("&File"));
    frame.menuBar()->addMenu(QStringLiteral("&View"));
    // The frame ends at x = 20 + 620 = 640, which leaves the floating table at x = 660 beside it
    // and not on top.
    frame.setGeometry(20, 30, 620, 420);
    frame.show();
    // Moves an existing panel to the bottom area. The lookup goes by object name and must find the
    // panel, since addDockWidget needs a real one.
    frame.addDockWidget(Qt::BottomDockWidgetArea, frame.findChild<dockbase::CDockPanel*>(QStringLiteral("Panel101")));
    if (dockbase::CDockPanel* table = frame.RestorePanel(3, 0, false))
    {
        // Floating comes first: a docked panel is placed by the frame's layout, while a floating
        // one is a window of its own and takes the geometry in screen coordinates.
        table->setFloating(true);
        table->setGeometry(660, 60, 220, 150);
    }

    const QStringList args = QApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--screenshot"));
    // Without a file name after it the switch has no effect and the window stays open. With three
    // words and the switch at 1, the test is 2 < 3 and passes.
    if (at >= 0 && at + 1 < args.size())
    {
        const QString out = args[at + 1];
        // The tree's panel active, as after a click into it.
        QTimer::singleShot(700, &app, [&frame] {
            frame.activateWindow();
            if (auto* filter = frame.findChild<dockbase::CDockPanel*>(QStringLiteral("Panel100")))
                mfcx::SendMessage(filter, dockbase::WM_DOCK_ACTIVATE, 1, 0);
        });
        // Both timers count from about the same moment, which leaves some 800 ms after the
        // activation for repainting. The name is captured by value because the local variable is
        // gone when the timer fires.
        QTimer::singleShot(1500, &app, [out] {
            // Window 0 means the whole screen, so the floating table is in the picture along with
            // the frame.
            QGuiApplication::primaryScreen()->grabWindow(0).save(out);
            QApplication::quit();
        });
    }
    return app.exec();
}
