/*
 * Shows the pages of a page source in a QPrintPreviewWidget and prints them from there. Build
 * settles the printer and its paper orientation first, then creates the widget, the actions and
 * their connections. Whenever the widget wants pages it emits paintRequested, and OnPaintRequested
 * has the source print onto the printer it is handed; previewChanged then brings UpdateState to
 * refresh the status line and the navigation actions. Real printing goes through PrintTo to the
 * same source with the preview flag off. Both paths leave the reason of a failure in m_error,
 * which UpdateState shows in place of the page number.
 */
#include "mfcx/widgets/PrintPreview.h"

#include "mfcx/widgets/DoubleBuffer.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/PrinterSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
// The pages of a double-buffered view: the print parameters its PreparePrinting stored.
class CDoubleBufferPages : public CPrintPageSource
{
public:
    // Buffer and view are borrowed and are used at every count and print, so both must outlive the
    // preview window.
    CDoubleBufferPages(CDoubleBuffer_Base& buffer, QWidget* view) : m_buffer(buffer), m_view(view) {}

    int CountPages(QPrinter& printer) override
    {
        const SPrinterMetrics metrics = SPrinterMetrics::Of(printer);
        // A copy of the stored parameters, laid out afresh with this printer's metrics, so the
        // count follows the paper and orientation the printer has now. The move below empties only
        // this copy.
        CDoubleBufferParams params = m_buffer.GetPrintParams();
        SPrintInfo info;
        if (!m_buffer.PreparePrinting(info, params.scale, params.area, params.marginLeft, params.marginTop,
                                      params.marginRight, params.marginBottom, params.metricMargins,
                                      std::move(params.ownerValues), &metrics))
            return 0;
        // The highest page number serves as the count: an area of 1300 x 1100 units on pages of
        // 690 x 1000 needs 2 x 2 pages, so 4.
        return info.maxPage;
    }
    bool PrintPages(QPrinter& printer, bool preview) override
    {
        return m_buffer.PrintDocument(m_view, printer, preview);
    }
    QString GetPrintError() const override { return m_buffer.GetPrintError(); }
    bool KeepsDrawingWhole() const override { return true; }

private:
    CDoubleBuffer_Base& m_buffer;
    QWidget* m_view;
};
} // namespace

// m_source is taken from m_ownSource in the initialiser list, which works only while m_ownSource
// is declared before it in the class.
CPrintPreviewWnd::CPrintPreviewWnd(CDoubleBuffer_Base& buffer, QWidget* view, QPrinter* printer,
                                   QWidget* parent)
    : QMainWindow(parent), m_ownSource(std::make_unique<CDoubleBufferPages>(buffer, view)),
      m_source(m_ownSource.get()), m_printer(printer)
{
    Build();
}

CPrintPreviewWnd::CPrintPreviewWnd(CPrintPageSource& source, QPrinter* printer, QWidget* parent)
    : QMainWindow(parent), m_source(&source), m_printer(printer)
{
    Build();
}

void CPrintPreviewWnd::Build()
{
    if (m_printer == nullptr)
    {
        // Null when no output is chosen or the chosen printer is gone; a plain QPrinter then
        // stands in, so that m_printer is never null from here on.
        m_ownPrinter = CPrinterSettings::Get().CreatePrinter();
        if (!m_ownPrinter)
            m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_ownPrinter.get();
    }
    setWindowTitle(u"Print Preview"_s);
    // Needs m_printer and has to run before the preview widget is shown, so that the first layout
    // already uses the paper as turned.
    KeepTheDrawingWhole();
    m_preview = new QPrintPreviewWidget(m_printer, this);
    setCentralWidget(m_preview);
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);

    auto* bar = addToolBar(u"Preview"_s);
    bar->setMovable(false);
    AddAction(Print, u"&Print..."_s, QKeySequence::Print);
    bar->addAction(m_actions[Print]);
    bar->addSeparator();
    AddAction(First, u"&First Page"_s, Qt::CTRL | Qt::Key_Home);
    AddAction(Previous, u"P&revious Page"_s, Qt::Key_PageUp);
    AddAction(Next, u"&Next Page"_s, Qt::Key_PageDown);
    AddAction(Last, u"&Last Page"_s, Qt::CTRL | Qt::Key_End);
    for (EAction a : {First, Previous, Next, Last})
        bar->addAction(m_actions[a]);
    bar->addSeparator();
    AddAction(OnePage, u"&One Page"_s, {});
    AddAction(AllPages, u"&All Pages"_s, {});
    // An action group is exclusive by default, so checking one of the two view modes unchecks the
    // other.
    auto* mode = new QActionGroup(this);
    for (EAction a : {OnePage, AllPages})
    {
        m_actions[a]->setCheckable(true);
        mode->addAction(m_actions[a]);
        bar->addAction(m_actions[a]);
    }
    m_actions[OnePage]->setChecked(true);
    AddAction(FitPage, u"Fit &Page"_s, {});
    AddAction(ZoomIn, u"Zoom &In"_s, QKeySequence::ZoomIn);
    AddAction(ZoomOut, u"Zoom O&ut"_s, QKeySequence::ZoomOut);
    for (EAction a : {FitPage, ZoomIn, ZoomOut})
        bar->addAction(m_actions[a]);
    bar->addSeparator();
    AddAction(Close, u"&Close"_s, Qt::Key_Escape);
    bar->addAction(m_actions[Close]);

    // Takes a function rather than a number, so that the target page is worked out when the action
    // is triggered and not while the window is being built.
    auto go = [this](auto page)
    {
        m_preview->setCurrentPage(page());
        UpdateState();
    };
    connect(m_actions[First], &QAction::triggered, this, [go] { go([] { return 1; }); });
    connect(m_actions[Previous], &QAction::triggered, this,
            [this, go] { go([this] { return GetCurrentPage() - 1; }); });
    connect(m_actions[Next], &QAction::triggered, this,
            [this, go] { go([this] { return GetCurrentPage() + 1; }); });
    connect(m_actions[Last], &QAction::triggered, this,
            [this, go] { go([this] { return GetPageCount(); }); });
    connect(m_actions[OnePage], &QAction::triggered, m_preview, &QPrintPreviewWidget::setSinglePageViewMode);
    connect(m_actions[AllPages], &QAction::triggered, m_preview, &QPrintPreviewWidget::setAllPagesViewMode);
    connect(m_actions[FitPage], &QAction::triggered, m_preview, &QPrintPreviewWidget::fitInView);
    // The lambdas keep the bool of triggered away from zoomIn and zoomOut, whose optional
    // parameter is the zoom factor; connected directly, false would arrive as a factor of 0.
    connect(m_actions[ZoomIn], &QAction::triggered, m_preview, [this] { m_preview->zoomIn(); });
    connect(m_actions[ZoomOut], &QAction::triggered, m_preview, [this] { m_preview->zoomOut(); });
    connect(m_actions[Print], &QAction::triggered, this, &CPrintPreviewWnd::OnPrint);
    connect(m_actions[Close], &QAction::triggered, this, &QWidget::close);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &CPrintPreviewWnd::OnPaintRequested);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &CPrintPreviewWnd::UpdateState);
    resize(760, 820);
}

CPrintPreviewWnd::~CPrintPreviewWnd() = default;

void CPrintPreviewWnd::KeepTheDrawingWhole()
{
    if (!m_source->KeepsDrawingWhole())
        return;
    // A drawing split over pages as the paper lies, which one turned page holds whole, is laid out on the
    // turned paper: a picture and its caption stay together.
    if (m_source->CountPages(*m_printer) <= 1)
        return;
    const QPageLayout::Orientation lies = m_printer->pageLayout().orientation();
    m_printer->setPageOrientation(lies == QPageLayout::Portrait ? QPageLayout::Landscape
                                                                : QPageLayout::Portrait);
    // Turning is a trial, undone unless it gives exactly one page. On A5 with 690 x 1000 units a
    // page, a 900 x 600 drawing takes 2 pages upright and 1 turned, so the paper stays turned;
    // 1300 x 1100 takes 4 either way, so the old orientation returns. A count of 0 on the turned
    // paper also restores it.
    if (m_source->CountPages(*m_printer) != 1)
        m_printer->setPageOrientation(lies);
}

// The slots of m_actions are null until this has run for them, so Build creates the actions before
// it connects them or anything that leads to UpdateState. An empty key leaves the action without a
// shortcut.
void CPrintPreviewWnd::AddAction(EAction action, const QString& text, const QKeySequence& key)
{
    m_actions[action] = new QAction(text, this);
    m_actions[action]->setShortcut(key);
}

int CPrintPreviewWnd::GetPageCount() const
{
    return m_preview->pageCount();
}

int CPrintPreviewWnd::GetCurrentPage() const
{
    return m_preview->currentPage();
}

QString CPrintPreviewWnd::GetStatusText() const
{
    return m_status->text();
}

void CPrintPreviewWnd::OnPaintRequested(QPrinter* printer)
{
    // Cleared first, so that a successful redraw removes the message of an earlier failure.
    m_error.clear();
    if (!m_source->PrintPages(*printer, true))
        m_error = m_source->GetPrintError();
}

// The printer may be another than the one previewed. Success empties m_error, and the status line
// goes back to the page number.
bool CPrintPreviewWnd::PrintTo(QPrinter& printer)
{
    const bool printed = m_source->PrintPages(printer, false);
    m_error = printed ? QString() : m_source->GetPrintError();
    UpdateState();
    return printed;
}

void CPrintPreviewWnd::OnPrint()
{
    QPrintDialog dialog(m_printer, this);
    // With no pages the upper limit would be 0, below the lower one; the maximum keeps the range
    // at 1 to 1.
    dialog.setMinMax(1, std::max(1, GetPageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (PrintTo(*m_printer))
    {
        close();
        return;
    }
    // The box has to come before updatePreview, because the redraw clears m_error in
    // OnPaintRequested. The dialog works on m_printer itself, the printer the preview is laid out
    // on.
    GetInteraction().MessageBox(this, m_error, windowTitle(), MB_OK | MB_ICONWARNING);
    // Another paper or resolution may have changed the pages.
    m_preview->updatePreview();
}

void CPrintPreviewWnd::UpdateState()
{
    const int count = GetPageCount();
    const int page = GetCurrentPage();
    // An error takes precedence over the page number, even when pages from an earlier layout are
    // still counted.
    m_status->setText(!m_error.isEmpty() ? m_error
                      : count > 0        ? u"Page %1 of %2"_s.arg(page).arg(count)
                                         : u"No pages"_s);
    // On page 1 of 4 only Next and Last are enabled, on page 4 only First and Previous; on a
    // single page all four are off.
    m_actions[First]->setEnabled(page > 1);
    m_actions[Previous]->setEnabled(page > 1);
    m_actions[Next]->setEnabled(page < count);
    m_actions[Last]->setEnabled(page < count);
}
} // namespace mfcx
