/*
 * Adds zooming and printing to the rich-text control. Zoom rescales the fonts in the document
 * itself, at once through SetZoom or in OnDocumentRead for a newly read text, and stores the
 * unscaled size of sized runs so that repeated changes do not add up. Wheel events are caught at
 * the view's viewport. Printing works on a clone: a trial layout on an in-memory PDF device
 * chooses between a one-page and a longer job, then the clone is laid out afresh and drawn page by
 * page.
 */
#include "terx/widgets/TerPrint.h"

#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/PrintPageInfo.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/SimplePrint.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QWheelEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace terx
{
namespace
{
// Both set at start: until the wheel has turned once each way, a turn first nudges the scroll position.
bool g_wheelUpPending = true;
bool g_wheelDownPending = true;

// Where a run's own size at 100 % is kept while zoomed.
constexpr int kUnzoomedSize = QTextFormat::UserProperty + 1;

// The document on the pages of a job: laid out on the printing device at the body's size.
class CDocumentPrinter : public mfcx::CSimplePrinter
{
public:
    explicit CDocumentPrinter(const QTextDocument& source) : m_source(source)
    {
        // Serves as a template: Font replaces the height and weight for the device at hand.
        mfcx::CLogFont standard;
        mfcx::GetStandardLogFont(standard, 0);
        m_font = standard.m_logFont;
    }

    // Leaves the clone laid out for this device; BeginPrinting discards it before the real job.
    int CountPages(QPaintDevice* device, const QSize& body)
    {
        LayOut(device, body);
        return m_pages;
    }

    const LOGFONTW* GetFont(QPainter& dc) override { return Font(dc, false); }
    const LOGFONTW* GetHeaderFont(QPainter& dc) override { return Font(dc, true); }
    void BeginPrinting(const SPrintInfo& /*info*/) override
    {
        // The layout left by CountPages belongs to the probe device, which no longer exists by
        // then. Without the reset, DrawPage would reuse it instead of laying out for the job's
        // device.
        m_page = 0;
        m_document.reset();
    }
    bool HasMorePages() override { return m_page < m_pages; }

    bool DrawPage(QPainter& dc, const QRect& rect, bool /*paginate*/) override
    {
        if (!m_document)
            LayOut(dc.device(), rect.size());
        const qreal height = rect.height();
        // The document is one tall strip of pages. With a body height of 1000, page index 2 covers
        // 2000 to 3000, and moving the painter up by 2000 puts that slice on the body rectangle.
        // The clip is set after both translations because it is in document coordinates.
        const QRectF clip(0, m_page * height, rect.width(), height);
        dc.translate(rect.topLeft());
        dc.translate(0, -clip.top());
        dc.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        // Text without a colour of its own prints black, whatever the palette of the screen.
        context.palette.setColor(QPalette::Text, Qt::black);
        m_document->documentLayout()->draw(&dc, context);
        ++m_page;
        return true;
    }

private:
    void LayOut(QPaintDevice* device, const QSize& body)
    {
        // A clone, because a different paint device and page size on the source would disturb the
        // layout the view shows.
        m_document.reset(m_source.clone());
        // The device comes before the page size, so that the pages are broken with its font
        // metrics.
        m_document->documentLayout()->setPaintDevice(device);
        m_document->setPageSize(QSizeF(body));
        m_pages = std::max(1, m_document->pageCount());
    }

    const LOGFONTW* Font(QPainter& dc, bool bold)
    {
        m_device = m_font;
        // A negative height means character height without internal leading. 8 pt at 600 dpi is 8
        // * 600 / 72 = 66.7, so -67.
        m_device.lfHeight = -LONG(std::lround(8.0 * dc.device()->logicalDpiY() / 72));
        m_device.lfWeight = bold ? 700 : 400;
        // Points to the shared member: the next call of GetFont or GetHeaderFont overwrites it.
        return &m_device;
    }

    // Held by reference, so the source must outlive this printer.
    const QTextDocument& m_source;
    std::unique_ptr<QTextDocument> m_document;
    LOGFONTW m_font;
    LOGFONTW m_device;
    int m_page = 0;
    int m_pages = 1;
};

QString WithoutFinalLineEnds(QString text)
{
    // Done first, so that the loop has one kind of line end to test: "A\r\nB\r\n\r\n" becomes
    // "A\nB".
    text.replace(u"\r\n"_s, u"\n"_s);
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Whether the document fits one page of the job: laid out once on a PDF device of the printer's
// resolution and page, with the body a one-page job would have.
bool FitsOnePage(CDocumentPrinter& client, const QString& header, const QString& footer)
{
    const std::unique_ptr<QPrinter> printer = mfcx::CPrinterSettings::Get().CreatePrinter();
    if (!printer)
        return true; // the job will say that there is no printer
    // The PDF goes to memory and is thrown away; it exists only to give the layout a device.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter probe(&sink);
    probe.setResolution(printer->resolution());
    probe.setPageLayout(printer->pageLayout());
    QPainter dc(&probe);
    mfcx::CSimplePrintProcessor job(&client, QString(), true);
    job.SetHeader(header);
    job.SetFooter(footer);
    job.SetMargins(mfcx::CPrintPageInfo(u"General Page Setup"_s).GetMargins());
    // A layout that fails counts as fitting, and the pages are then not counted.
    const bool fits = !job.Layout(dc) || client.CountPages(dc.device(), job.GetBodyRect().size()) <= 1;
    dc.end();
    return fits;
}
} // namespace

CTerPrint::CTerPrint(bool wideNotifications, bool optionVariant, QWidget* parent)
    : CTerx(wideNotifications, optionVariant, parent)
{
    // Wheel events arrive at the viewport, not at this control, so they have to be filtered there.
    GetView()->viewport()->installEventFilter(this);
}

// Restores the start state for the whole process, since all controls share the two flags.
void CTerPrint::ResetWheelFlags()
{
    g_wheelUpPending = g_wheelDownPending = true;
}

bool CTerPrint::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GetView()->viewport() && event->type() == QEvent::Wheel)
    {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (OnMouseWheel(wheel))
            return true;
        if (wheel->modifiers() & Qt::ControlModifier)
        {
            // The view would zoom on its own with Ctrl held; here it only scrolls.
            QWheelEvent plain(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(),
                              wheel->angleDelta(), wheel->buttons(),
                              wheel->modifiers() & ~Qt::ControlModifier, wheel->phase(), wheel->inverted(),
                              wheel->source());
            // The copy passes through this filter again, but without Ctrl it goes on to the base
            // class, so the recursion ends there.
            QCoreApplication::sendEvent(GetView()->viewport(), &plain);
            return true;
        }
    }
    return CTerx::eventFilter(watched, event);
}

bool CTerPrint::OnMouseWheel(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // Both flags must be cleared to end the nudging: after two turns up, the second still nudges
    // because no turn down has come yet.
    if (g_wheelUpPending || g_wheelDownPending)
    {
        QScrollBar* bar = GetView()->verticalScrollBar();
        // Keeps listeners of the bar from hearing about this one-unit step.
        const QSignalBlocker quiet(bar);
        if (delta > 0)
        {
            bar->setValue(bar->value() - 1);
            g_wheelUpPending = false;
        }
        else
        {
            bar->setValue(bar->value() + 1);
            g_wheelDownPending = false;
        }
    }
    // One wheel notch is 120 units. Division truncates toward zero, so a fine turn of 60 gives no
    // step and falls through to scrolling, while -240 with Ctrl takes 100 % to 80 %.
    const int steps = delta / 120;
    if (steps != 0 && (event->modifiers() & Qt::ControlModifier))
    {
        // These limits decide whether the wheel may zoom further; SetZoom has its own, wider
        // range.
        if ((steps > 0 && m_zoom < 200) || (steps < 0 && m_zoom > 50))
        {
            SetZoom(m_zoom + 10 * steps);
            event->accept();
            return true;
        }
    }
    return false;
}

void CTerPrint::SetZoom(int percent)
{
    percent = std::clamp(percent, 10, 1000);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    ApplyZoom(*GetView()->document());
}

void CTerPrint::OnDocumentRead(QTextDocument& document)
{
    // Zoomed before the view lays it out, so that it is laid out once.
    if (m_zoom != 100)
        ApplyZoom(document);
}

void CTerPrint::ApplyZoom(QTextDocument& document)
{
    // Taken once and then kept: ReplaceDocument hands the already scaled default font to the next
    // document. With a base of 10 pt at 150 %, that document arrives with 15 pt, and scaling from
    // there would give 22.5.
    if (m_basePointSize <= 0)
        m_basePointSize = document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 10;
    const qreal scale = m_zoom / 100.0;
    QFont font = document.defaultFont();
    font.setPointSizeF(m_basePointSize * scale);
    document.setDefaultFont(font);
    // Runs with a size of their own scale from that size.
    QTextCursor cursor(&document);
    // One edit block lets the layout react once at the end, not after each run.
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
        {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            // Present once the run has been zoomed. A 14 pt run shows 21 pt at 150 % and then 11.2
            // pt at 80 %, computed from 14 and not from 21.
            qreal own = format.doubleProperty(kUnzoomedSize);
            if (own <= 0)
            {
                own = format.fontPointSize();
                if (own <= 0)
                    continue;
                format.setProperty(kUnzoomedSize, own);
            }
            format.setFontPointSize(own * scale);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    cursor.endEditBlock();
    // Changing the zoom is not an edit of the text.
    document.setModified(false);
}

void CTerPrint::OnPrintCommand()
{
    const mfcx::CPrinterSettings& settings = mfcx::CPrinterSettings::Get();
    Print(settings.GetOutput() == mfcx::CPrinterSettings::EOutput::PdfFile ? settings.GetPdfFile()
                                                                           : settings.GetPrinterName(),
          QString(), QString(), QString());
}

void CTerPrint::Print(const QString& printer, const QString& header, const QString& header2,
                      const QString& footer)
{
    (void)printer;
    // The destructor hands the focus to the parent on every way out of Print, including an
    // exception that is not caught below.
    struct CFocusParent
    {
        QWidget* control;
        ~CFocusParent()
        {
            if (QWidget* parent = control->parentWidget())
                parent->setFocus();
        }
    } focus{this};

    CDocumentPrinter client(*GetView()->document());
    const QString head = WithoutFinalLineEnds(header) + u'\n' + WithoutFinalLineEnds(header2);
    const QString foot = WithoutFinalLineEnds(footer);
    const bool onePage = FitsOnePage(client, head, foot);
    // The job's title is the first line of the header.
    mfcx::CSimplePrint job(&client, WithoutFinalLineEnds(header).section(u'\n', 0, 0), onePage);
    job.SetHeader(head);
    job.SetFooter(foot);
    try
    {
        job.Print();
    }
    catch (const mfcx::CSimplePrint::CExceptionCancelled&)
    {
    }
}
} // namespace terx
