/*
 * Works out where the body, header and footer of a printed page go, and draws them. Layout turns
 * the margins into device pixels, takes off the decoration's lines and stores three rectangles;
 * PrintPage hands the body to the client and draws the two text blocks into the others, so Layout
 * must have returned true first. The client is asked for its font in both steps.
 */
#include "mfcx/widgets/SimplePrintProcessor.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "mfcx/widgets/LogFont.h"
#include "pmx/NumberText.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace mfcx
{
namespace
{
// GDI's DrawText with DT_CENTER | DT_WORDBREAK | DT_NOPREFIX.
constexpr int kDecorationFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// HIMETRICtoLP on a device whose logical units are its pixels; held in int range.
int ClampedHimetricToDevice(int himetric, int dpi)
{
    // An inch is 2540 hundredths of a millimetre: 2000 at 1200 dpi gives 944.88, rounded to 945.
    // The product is made in double because it could overflow an int, and the clamp keeps the cast
    // in range.
    return int(
        std::clamp(std::round(double(himetric) * dpi / 2540), double(INT_MIN) / 4, double(INT_MAX) / 4));
}

// The client's font on the device, turned upright; the device's own font without one.
QFont DecorationFont(CSimplePrinter& client, QPainter& dc, bool header = false)
{
    if (const LOGFONTW* logFont = header ? client.GetHeaderFont(dc) : client.GetFont(dc))
    {
        // Works on a copy, because the LOGFONTW behind the pointer belongs to the client.
        LOGFONTW upright = *logFont;
        upright.lfEscapement = 0;
        upright.lfOrientation = 0;
        return MakeQFont(upright);
    }
    return dc.font();
}
} // namespace

CSimplePrintProcessor::CSimplePrintProcessor(CSimplePrinter* client, const QString& title, bool singlePage)
    : m_client(client), m_title(title), m_singlePage(singlePage),
      m_pageFormat(QString::fromUtf16(env::TranslateText(u"Page %1", __FILE__, __LINE__)))
{
}

int CSimplePrintProcessor::CountLines(const QString& text)
{
    // An empty text needs its own case, or it would count as one line. "One\nTwo" gives 2.
    return text.isEmpty() ? 0 : int(text.count(u'\n')) + 1;
}

bool CSimplePrintProcessor::Layout(QPainter& dc)
{
    QPaintDevice* device = dc.device();
    const int dpiX = device->logicalDpiX();
    const int dpiY = device->logicalDpiY();
    // Held in 64 bits, so that adding line heights to margins near the clamp's limit cannot
    // overflow.
    const qint64 lw = ClampedHimetricToDevice(m_marginLeft, dpiX);
    const qint64 th = ClampedHimetricToDevice(m_marginTop, dpiY);
    const qint64 rw = ClampedHimetricToDevice(m_marginRight, dpiX);
    const qint64 bh = ClampedHimetricToDevice(m_marginBottom, dpiY);

    const int nh = CountLines(m_header);
    // The page line takes a footer line of its own: the footer "One\nTwo" reserves 3 lines, but
    // only 2 in a single-page job.
    const int nf = CountLines(m_footer) + (m_singlePage ? 0 : 1);
    qint64 h = 0;
    if (nh != 0 || nf != 0)
    {
        const QFontMetrics metrics(DecorationFont(*m_client, dc), device);
        // A font's leading can be negative; such a value is left out, so that it does not shrink
        // the reserved line.
        h = metrics.height() + std::max(0, metrics.leading());
    }

    // The painter's origin is the printable area's corner, as a printer DC's is.
    const qint64 left = lw;
    const qint64 top = th + nh * h;
    const qint64 right = qint64(device->width()) - rw;
    const qint64 bottom = qint64(device->height()) - (bh + nf * h);
    // Cleared first, so a refused layout leaves empty rectangles and not those of an earlier call.
    m_body = m_headerRect = m_footerRect = QRect();
    if (right - left < 1 || bottom - top < 1)
        return false;
    // QRect's second corner lies inside the rectangle, hence the - 1: left 945 and right 9000 give
    // a width of 8055.
    m_body = QRect(QPoint(int(left), int(top)), QPoint(int(right) - 1, int(bottom) - 1));
    // Reaches down to the body's bottom, so a header line that wraps is not cut off where the body
    // starts.
    m_headerRect = QRect(QPoint(int(left), int(top - nh * h)), QPoint(int(right) - 1, int(bottom) - 1));
    m_footerRect = QRect(QPoint(int(left), int(bottom)), QPoint(int(right) - 1, int(bottom + nf * h) - 1));
    return true;
}

QString CSimplePrintProcessor::GetFooterText(int page) const
{
    QString text = m_footer;
    if (!m_singlePage)
    {
        QString line;
        const QString number = pmx::FormatNumberWhole(page, LOCALE_USER_DEFAULT);
        env::FormatString1(line, reinterpret_cast<const char16_t*>(m_pageFormat.utf16()),
                           reinterpret_cast<const char16_t*>(number.utf16()));
        text = text.isEmpty() ? line : text + u'\n' + line;
    }
    return text;
}

bool CSimplePrintProcessor::PrintPage(QPainter& dc, int page)
{
    // The client's pen, transform and clipping end with its body, so they cannot cut the decoration; also
    // when the client throws.
    struct CRestore
    {
        QPainter& dc;
        ~CRestore() { dc.restore(); }
    };
    bool took = false;
    {
        dc.save();
        CRestore restore{dc};
        took = m_client->DrawPage(dc, m_body, true);
    }

    dc.save();
    // Lifts a clip that the caller had set before the page, too; the restore at the end brings it
    // back.
    dc.setClipping(false);
    dc.setFont(DecorationFont(*m_client, dc));
    dc.setPen(Qt::black);
    dc.setBackgroundMode(Qt::TransparentMode);
    if (!m_header.isEmpty())
    {
        dc.setFont(DecorationFont(*m_client, dc, true));
        dc.drawText(m_headerRect, kDecorationFlags, m_header);
        // The header's font is for the header alone; the footer is drawn in the font that Layout
        // measured.
        dc.setFont(DecorationFont(*m_client, dc));
    }
    const QString footer = GetFooterText(page);
    if (!footer.isEmpty())
        dc.drawText(m_footerRect, kDecorationFlags, footer);
    dc.restore();
    return took;
}
} // namespace mfcx
