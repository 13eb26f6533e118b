#pragma once
// A short printout in pages: the printer-client interface of a display that prints, and the page
// decoration of its job (a header block at the top of every page, a footer block at the bottom ending
// in the "Page %1" line). The job itself is CSimplePrint.

#include "mfcx/widgets/DoubleBuffer.h"
#include "win/LogFont.h"

#include <QRect>
#include <QString>

class QPainter;

namespace mfcx
{
class CSimplePrinter
{
public:
    struct SPrintInfo
    {
        QRect body; // device units: every page's body is drawn into it
        bool singlePage = false;
    };

    virtual ~CSimplePrinter() = default;
    // Draws the next page's body into rect and moves the client's position on (paginate; clients draw
    // everything at once on screen without it). True when the page took some of the content: a page that
    // takes nothing while more is left would repeat for ever, so the job stops there.
    virtual bool DrawPage(QPainter& dc, const QRect& rect, bool paginate) = 0;
    // The font of the body and of the decoration on that device; null: the device's own font.
    virtual const LOGFONTW* GetFont(QPainter& dc)
    {
        (void)dc;
        return nullptr;
    }
    // The header block's font on that device; null: the body's (GetFont). Same height as GetFont's,
    // since the layout measures lines with that.
    virtual const LOGFONTW* GetHeaderFont(QPainter& dc) { return GetFont(dc); }
    // Back to the first page.
    virtual void BeginPrinting(const SPrintInfo& info) { (void)info; }
    virtual void EndPrinting() {}
    virtual bool HasMorePages() { return false; }
};

class CSimplePrintProcessor
{
public:
    // The client is borrowed and must outlive the job.
    CSimplePrintProcessor(CSimplePrinter* client, const QString& title, bool singlePage);

    // Lines are separated by '\n'.
    void SetHeader(const QString& text) { m_header = text; }
    void SetFooter(const QString& text) { m_footer = text; }

    // Hundredths of a millimetre; the job takes them from the page set-up.
    void SetMargins(const SMargins& margins)
    {
        m_marginLeft = margins.left;
        m_marginTop = margins.top;
        m_marginRight = margins.right;
        m_marginBottom = margins.bottom;
    }

    // 0 for an empty text, else one more than its line feeds.
    static int CountLines(const QString& text);

    // Lays the body, header and footer out on the device for margins in hundredths of a millimetre from
    // the edges of the printable area. False when no body is left.
    bool Layout(QPainter& dc);
    // Draws the page's body and decoration; what the client's DrawPage answered.
    bool PrintPage(QPainter& dc, int page);

    const QRect& GetBodyRect() const { return m_body; }
    const QRect& GetHeaderRect() const { return m_headerRect; }
    const QRect& GetFooterRect() const { return m_footerRect; }
    // The footer block's text on that page.
    QString GetFooterText(int page) const;

protected:
    CSimplePrinter* m_client;
    QString m_title;
    bool m_singlePage;
    QString m_footer;
    QString m_header;
    QString m_pageFormat;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
    QRect m_body;
    QRect m_headerRect;
    QRect m_footerRect;
};
} // namespace mfcx
