// The port graph's window over a bundled station and the real prediction server: its context menu, the
// readout going before the menu, copy as a bitmap only, scroll list and chart, and the one-page print
// into the test folder that stands in for the default printer.

#include "doc/widgets/TideHeightWnd.h"

#include "doc/DocBase.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/SampleStationTesting.h"
#include "doc/widgets/SimplePrintText.h"
#include "env/Boundary.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/MenuTools.h"
#include "testing/ScopedEnv.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{
// Looks at the menu instead of showing it, then runs the command the test chose.
class CTrackingGraph : public hv::CTideHeightWnd
{
public:
    using hv::CTideHeightWnd::CTideHeightWnd;

    bool DrawPage(QPainter& dc, const QRect& rect, bool paginate) override
    {
        printedColumns = GetSamples().size();
        printWidth = rect.width();
        if (failPrinting)
            throw std::runtime_error("toner low");
        return hv::CTideHeightWnd::DrawPage(dc, rect, paginate);
    }

    int choose = 0;
    int tracked = 0;
    QPoint trackedAt;
    bool balloonShownAtTrack = true;
    int cursorColumnAtTrack = 0;
    bool failPrinting = false;
    std::size_t printedColumns = 0;
    int printWidth = 0;

protected:
    void TrackPopupMenu(QMenu&, const QPoint& screenPoint) override
    {
        ++tracked;
        trackedAt = screenPoint;
        balloonShownAtTrack = GetBalloon().isVisible();
        cursorColumnAtTrack = GetCursorColumn();
        if (choose != 0)
            OnCmdMsg(choose, mfcx::ECmdCode::command, nullptr);
    }
};

class ScrollTarget : public mfcx::CCmdTarget
{
public:
    ScrollTarget()
    {
        OnCommand(tide::CDocBase::kScrollChartCommand, [this](int) { ++scrolls; });
    }
    int scrolls = 0;
};

// A port of the sample area with its graph over one day, shown; the default printer is the test
// folder and problems are collected instead of shown.
class TideHeightWndServer : public zvtest::SampleStations
{
protected:
    void SetUp() override
    {
        SampleStations::SetUp();
        {
            zvtest::CScopedEnv hook("ZELVANE_PRINT_TO_PDF", QFile::encodeName(m_folder.path()).constData());
            mfcx::CPrinterSettings::Get().Reset();
        }
        m_previous =
            env::SetReporter([this](const env::SProblem& problem) { m_problems.push_back(problem); });
        m_station = Find<hv::CFeature_Port_Harmonic>(Load(14), [](hv::CFeature_Point&) { return true; });
        ASSERT_NE(m_station, nullptr);
        m_port = dynamic_cast<hv::CPredictorPort*>(m_station->GetPredictor());
        ASSERT_NE(m_port, nullptr);
        m_graph = std::make_unique<CTrackingGraph>(m_port);
        m_graph->resize(640, 320);
        m_graph->show();
        m_graph->SetPeriod(m_time, 24, false, 0, 0);
        m_graph->grab();
    }
    void TearDown() override
    {
        m_graph.reset();
        env::SetReporter(m_previous);
        SampleStations::TearDown();
    }

    QStringList Pdfs() const
    {
        return QDir(m_folder.path()).entryList({u"*.pdf"_s}, QDir::Files, QDir::Name);
    }

    zvtest::CScriptedInteraction m_interaction; // the toolkit's warnings without a printer
    QTemporaryDir m_folder;
    zvtest::CScopedPdfPrinter m_restore{QString()}; // the settings as they were, at the end
    env::Reporter m_previous;
    std::vector<env::SProblem> m_problems;
    hv::CFeature_Point* m_station = nullptr;
    hv::CPredictorPort* m_port = nullptr;
    std::unique_ptr<CTrackingGraph> m_graph;
};

QString HeightPdfTitle(const QString& file)
{
    QProcess info;
    info.start(u"pdfinfo"_s, {file});
    info.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Title:"))
            return line.mid(6).trimmed();
    return {};
}

TEST_F(TideHeightWndServer, MenuGreysPrintWithoutAPrinterAndHasNoDefault)
{
    struct SItem
    {
        int id;
        QString text;
    };
    const SItem items[] = {
        {57634, u"Copy"_s}, {32811, u"Print"_s}, {0, {}}, {32866, u"Scroll List && Chart  "_s}};
    for (const bool printer : {true, false})
    {
        SCOPED_TRACE(printer);
        if (!printer)
            mfcx::CPrinterSettings::Get().SelectNone();
        QMenu& menu = hv::CTideHeightWnd::GetContextMenu();
        EXPECT_EQ(&menu, &hv::CTideHeightWnd::GetContextMenu());
        const QList<QAction*> actions = menu.actions();
        ASSERT_EQ(actions.size(), 4);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(actions[i]->isSeparator(), items[i].id == 0);
            if (items[i].id == 0)
                continue;
            EXPECT_EQ(mfcx::CCommandManager::GetCommandId(actions[i]), items[i].id);
            EXPECT_EQ(actions[i]->text(), items[i].text);
            EXPECT_EQ(actions[i]->isEnabled(), items[i].id != 32811 || printer);
        }
        EXPECT_EQ(mfcx::GetMenuDefaultItem(&menu), -1);
    }
}

// The balloon and the cursor line go before the menu opens; the menu key opens it at the cursor.
TEST_F(TideHeightWndServer, ContextMenuRemovesTheReadoutFirst)
{
    const graph::SRect& plot = m_graph->GetPlotRect();
    const QPoint inside((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    // The balloon shows only over the active window.
    m_graph->activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != m_graph.get(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(QApplication::activeWindow(), m_graph.get());
    for (const bool keyboard : {false, true})
    {
        SCOPED_TRACE(keyboard);
        m_graph->ShowReadoutAt(inside);
        ASSERT_EQ(m_graph->GetCursorColumn(), inside.x());
        ASSERT_TRUE(m_graph->GetBalloon().isVisible());
        const QPoint global = m_graph->mapToGlobal(inside);
        QContextMenuEvent event(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, inside,
                                global);
        QApplication::sendEvent(m_graph.get(), &event);
        EXPECT_EQ(m_graph->tracked, keyboard ? 2 : 1);
        EXPECT_FALSE(m_graph->balloonShownAtTrack);
        EXPECT_EQ(m_graph->cursorColumnAtTrack, -1);
        EXPECT_EQ(m_graph->trackedAt, keyboard ? QCursor::pos() : global);
    }
}

// Copy puts the picture with its caption and nothing else; the tables also put two texts.
TEST_F(TideHeightWndServer, CopyFromTheMenuPutsABitmapOnly)
{
    QGuiApplication::clipboard()->setText(u"stale"_s);
    m_graph->choose = hv::CTideHeightWnd::kCommandCopy;
    m_graph->OnContextMenu(QPoint(-1, -1));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasImage());
    EXPECT_FALSE(data->hasText());
    EXPECT_FALSE(data->hasFormat(u"text/csv"_s));
    const QImage copy = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copy.size(), QSize(m_graph->GetAreaRect().Width(), m_graph->GetAreaRect().Height()));
}

// From the menu the station is selected and the chart scrolls to it; a double click runs only a
// default item, which menu 167 does not have.
TEST_F(TideHeightWndServer, ScrollListAndChartFromTheMenuAndDoubleClickOnlyWithADefault)
{
    QWidget main;
    ScrollTarget target;
    mfcx::CCommandManager commands(&main, &target);
    mfcx::CDlgMonitor::SetMainWindow(&main);
    const auto doubleClick = [this]
    {
        const QPoint at(20, 20);
        QMouseEvent event(QEvent::MouseButtonDblClick, at, m_graph->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_graph.get(), &event);
        // The posted command, then the chart's queued scroll.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    doubleClick();
    EXPECT_FALSE(m_station->IsSelected());
    EXPECT_EQ(target.scrolls, 0);

    m_graph->choose = hv::CTideHeightWnd::kCommandScrollListAndChart;
    m_graph->OnContextMenu(QPoint(-1, -1));
    EXPECT_TRUE(m_station->IsSelected());
    QCoreApplication::processEvents();
    EXPECT_EQ(target.scrolls, 1);

    // Were the menu given a default, a double click would post it to the window.
    QMenu& menu = hv::CTideHeightWnd::GetContextMenu();
    mfcx::SetMenuDefaultItem(&menu, hv::CTideHeightWnd::kCommandScrollListAndChart);
    doubleClick();
    mfcx::SetMenuDefaultItem(&menu, -1);
    EXPECT_EQ(target.scrolls, 2);
    mfcx::CDlgMonitor::SetMainWindow(nullptr);
}

// One page titled "Zelvane Graph" with the station's heading and footer and no page number, sampled at
// the page's width; afterwards the window's own resolution again.
TEST_F(TideHeightWndServer, PrintsOnePageWithTheHeadingAndComesBackToTheWindowsWidth)
{
    if (!zvtest::HasPoppler())
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are needed to read the PDFs";
    ASSERT_EQ(m_graph->GetSamples().size(), std::size_t(m_graph->width()));
    m_graph->choose = hv::CTideHeightWnd::kCommandPrint;
    m_graph->OnContextMenu(QPoint(-1, -1));
    EXPECT_TRUE(m_problems.empty());
    ASSERT_EQ(Pdfs(), QStringList{u"print-0001.pdf"_s});
    const QString pdf = m_folder.filePath(u"print-0001.pdf"_s);
    EXPECT_EQ(zvtest::PdfPageCount(pdf), 1);
    EXPECT_EQ(HeightPdfTitle(pdf), u"Zelvane Graph"_s);

    EXPECT_GT(m_graph->printWidth, 4 * m_graph->width());
    EXPECT_EQ(m_graph->printedColumns, std::size_t(m_graph->printWidth));
    EXPECT_EQ(m_graph->GetSamples().size(), std::size_t(m_graph->width()));
    EXPECT_FALSE(m_graph->IsPrintingJob());

    const QString text = zvtest::PdfText(pdf);
    const CSimplePrintText texts(m_port, &m_graph->GetStart());
    for (const QString& line : texts.GetHeaderText().split(u"\r\n"_s, Qt::SkipEmptyParts))
        EXPECT_TRUE(text.simplified().contains(line.simplified())) << line.toStdString();
    EXPECT_TRUE(text.contains(u"Printed by Zelvane"_s));
    EXPECT_TRUE(text.contains(u"Tidal Height"_s));
    EXPECT_FALSE(text.contains(u"Page 1"_s));
}

// A job that fails, here part way or for want of a printer, is reported once, leaves no file and hands
// the window back at its own width; the command returns.
TEST_F(TideHeightWndServer, AFailedPrintIsReportedOnceAndLeavesThePrintingState)
{
    const struct
    {
        const char* what;
        bool noPrinter;
        QString description;
    } cases[] = {{"page", false, u"toner low"_s}, {"printer", true, u"No printer found"_s}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.what);
        m_problems.clear();
        if (row.noPrinter)
            mfcx::CPrinterSettings::Get().SelectNone();
        m_graph->failPrinting = !row.noPrinter;
        EXPECT_NO_THROW(
            m_graph->OnCmdMsg(hv::CTideHeightWnd::kCommandPrint, mfcx::ECmdCode::command, nullptr));
        ASSERT_EQ(m_problems.size(), 1u);
        EXPECT_EQ(m_problems.front().description, row.description);
        EXPECT_EQ(m_problems.front().iconId, 100);
        EXPECT_TRUE(Pdfs().isEmpty()) << Pdfs().join(u' ').toStdString();
        EXPECT_FALSE(m_graph->IsPrintingJob());
        EXPECT_EQ(m_graph->GetSamples().size(), std::size_t(m_graph->width()));
    }
}

// A new width is sampled at once, one height per column.
TEST_F(TideHeightWndServer, ResizingSamplesTheNewWidth)
{
    for (const int width : {320, 901})
    {
        m_graph->resize(width, 300);
        EXPECT_EQ(m_graph->GetSamples().size(), std::size_t(width));
    }
}
} // namespace
