/*
 * Sizes, places and paints a tooltip-like window from a text whose lines may be words, pictures or
 * a mix of both. Create has to come first, since it prepares the font on which all measuring
 * rests. Show then stores the pictures, hands the text to SetText, which resizes the window, and
 * lets ShowAt decide on place and visibility. SizeToText and paintEvent walk the same lines with
 * the same rules for heights and gaps, so a change to one needs the same change in the other.
 */
#include "mfcx/widgets/BubbleWnd.h"

#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/SystemMetrics.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace mfcx
{
namespace
{
enum class ELine
{
    text,
    picture,
    inlineGraphics,
};

int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    return text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
}

QWidget* TopVisible(QWidget* window)
{
    return window ? window->window() : nullptr;
}
} // namespace

CBubbleWnd::CBubbleWnd(int pointSize, int alignment, bool noTheme)
    : m_pointSize(pointSize), m_alignment(alignment), m_noTheme(noTheme)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt does not clear the background with this attribute, so paintEvent must fill the whole
    // rectangle in both styles.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // The bubble only accompanies an active application.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state)
            {
                // Becoming active again does not bring the bubble back; that takes another Show.
                if (state != Qt::ApplicationActive)
                    hide();
            });
}

CBubbleWnd::~CBubbleWnd()
{
    winx::CUxTheme().CloseThemeData(m_theme);
}

// Call this before setting a text, because SizeToText does nothing while there is no font. The
// result is that of ApplyFont. When themes are declined the handle stays empty, which selects the
// classic drawing.
bool CBubbleWnd::Create(QWidget* owner)
{
    m_owner = owner;
    const Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                  Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint;
    // A window of its own rather than a child of the owner, so that neither ends the other.
    setWindowFlags(flags);
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
    hide();
    if (!m_noTheme)
        m_theme = winx::CUxTheme().OpenThemeData(this, QStringLiteral("TOOLTIP"));
    m_created = ApplyFont();
    return m_created;
}

bool CBubbleWnd::ApplyFont()
{
    m_font.Release();
    CLogFont description;
    if (m_pointSize != 0)
    {
        GetStandardLogFont(description, 0);
        // A negative height in a LOGFONT asks for the character height without internal leading.
        // At 96 dpi, 9 points give 9 * 96 / 72 = 12, so -12 is stored.
        description.m_logFont.lfHeight = -int(std::lround(m_pointSize * logicalDpiY() / 72.0));
    }
    else
    {
        GetStandardLogFont(description, 3);
    }
    if (!m_font.CreateFontIndirect(description.m_logFont) || m_font.GetFont() == nullptr)
        return false;
    const QFontMetrics metrics(*m_font.GetFont(), this);
    const int externalLeading = std::max(metrics.leading(), 0);
    m_lineHeight = metrics.height() + externalLeading;
    // Half the external leading goes above the baseline: ascent 12, descent 3 and leading 2 give a
    // line height of 17 and an offset of 13.
    m_ascentOffset = metrics.ascent() + externalLeading / 2;
    m_verticalMargin = GetSystemMetrics(SM_CYBORDER);
    m_horizontalMargin = 3 * GetSystemMetrics(SM_CXBORDER);
    if (m_verticalMargin > 0 && externalLeading == 0)
        --m_ascentOffset;
    return true;
}

// Collects characters until a separator closes the part, so n separators give n + 1 parts: "High
// water{dot" becomes "High water" and "dot".
QStringList CBubbleWnd::SplitInline(const QString& line)
{
    QStringList parts;
    QString part;
    for (const QChar c : line)
    {
        if (c == u'{' || c == u'~' || c == u'@' || c == u']')
        {
            parts << part;
            part.clear();
        }
        else
        {
            part += c;
        }
    }
    parts << part;
    return parts;
}

// A missing name and a name stored with a null image both give null, and the callers then treat
// the name as text. The pointer refers to an image held by m_images, so don't keep it past the
// next Show.
const QImage* CBubbleWnd::Picture(const QString& name) const
{
    const auto it = m_images.find(name);
    return it != m_images.end() && it->second ? it->second.get() : nullptr;
}

void CBubbleWnd::SizeToText()
{
    if (m_font.GetFont() == nullptr)
        return;
    const QFontMetrics metrics(*m_font.GetFont(), this);
    const QString marker = QString::fromUtf16(kInlineMarker);
    int w = 0, extra = 0, textLines = 0;
    for (const QString& line : m_text.split(u'\n'))
    {
        if (const QImage* picture = Picture(line))
        {
            extra += picture->height() + 5;
            w = std::max(w, picture->width() + 5);
        }
        else if (line.startsWith(marker))
        {
            int sum = 0, tallest = 0;
            for (const QString& segment : SplitInline(line.mid(marker.size())))
            {
                if (const QImage* picture = Picture(segment))
                {
                    sum += picture->width() + 5;
                    tallest = std::max(tallest, picture->height() + 5);
                }
                else
                {
                    sum += TextWidth(metrics, segment);
                }
            }
            // A picture that fits the line height, its gap of 5 included, adds no height of its
            // own. With a line height of 16, a picture 4 high counts 9 and leaves a text line,
            // while one 30 high adds 35 instead.
            if (m_lineHeight >= tallest)
                ++textLines;
            else
                extra += tallest;
            w = std::max(w, sum + 5);
        }
        else
        {
            ++textLines;
            w = std::max(w, TextWidth(metrics, line));
        }
    }
    const int height = extra + textLines * m_lineHeight + 2 * m_verticalMargin;
    const int width = w + 2 * m_horizontalMargin;
    if (m_theme)
    {
        // The 4 extra pixels are the frame of 2 on each side that paintEvent takes off again
        // before it draws the lines.
        resize(width + 4, height + 4);
        // Corners rounded by one pixel: each corner pixel is cut.
        QRegion rounded(0, 0, width + 4, height + 4);
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(width + 3, 0), QPoint(0, height + 3), QPoint(width + 3, height + 3)})
            rounded -= QRegion(QRect(corner, QSize(1, 1)));
        setMask(rounded);
    }
    else
    {
        clearMask();
        resize(width, height);
    }
}

void CBubbleWnd::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    SizeToText();
    update();
}

void CBubbleWnd::Show(const QPoint& screenPoint, const QString& text, const ImageTable& images)
{
    // The pictures must be in place before SetText, because SizeToText looks the names up in
    // m_images. The copied table shares the images, so they outlive the caller's own table.
    if (&images != &m_images)
        m_images = images;
    SetText(text);
    ShowAt(screenPoint.x(), screenPoint.y());
}

void CBubbleWnd::ShowAt(int x, int y)
{
    // Only over the active application window.
    QWidget* active = TopVisible(QApplication::activeWindow());
    // A destroyed owner leaves m_owner null, which never equals the active window here, so nothing
    // is shown.
    if (active == nullptr || TopVisible(m_owner) != active)
        return;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen)
    {
        const QRect work = screen->availableGeometry();
        // The near edge is applied last, so a bubble larger than the work area keeps its top left
        // corner inside. In an area from 0 to 800, a bubble 100 wide asked for at 750 lands at
        // 700.
        x = std::max(std::min(x, work.x() + work.width() - width()), work.x());
        y = std::max(std::min(y, work.y() + work.height() - height()), work.y());
    }
    move(x, y);
    show(); // a tooltip window stays above the others
}

void CBubbleWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect r = rect();
    if (m_theme)
    {
        painter.fillRect(r, palette().color(QPalette::ToolTipBase));
        winx::CUxTheme().DrawThemeBackground(m_theme, painter, winx::TTP_STANDARD, 1, r);
        r.adjust(2, 2, -2, -2);
    }
    else
    {
        painter.fillRect(r, palette().color(QPalette::ToolTipBase));
        painter.setPen(palette().color(QPalette::ToolTipText));
        painter.drawRect(r.adjusted(0, 0, -1, -1)); // the classic one-pixel border
    }
    if (m_font.GetFont() == nullptr)
        return;
    painter.setFont(*m_font.GetFont());
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QFontMetrics metrics(*m_font.GetFont(), this);
    const int x0 = m_alignment == 0 ? (r.left() + r.right() + 2) / 2 : m_alignment == 1 ? r.left() + 1 : 0;
    auto textAt = [&](int x, int y, const QString& text, bool centred)
    { painter.drawText(centred ? x - TextWidth(metrics, text) / 2 : x, y, text); };
    auto pictureAt = [&](int x, int y, const QImage& picture)
    {
        // A picture wider than the panel less 10 pixels is cut on the right, not scaled. The drawn
        // width is returned so that the next segment follows what was really drawn.
        const int width = std::min(picture.width(), std::max(r.width() - 10, 0));
        painter.drawImage(QPoint(x, y), picture, QRect(0, 0, width, picture.height()));
        return width;
    };
    const QString marker = QString::fromUtf16(kInlineMarker);
    // y is the baseline of the current line, not its top, which is why pictures start at y -
    // m_lineHeight + 5. With a baseline at 14 and a line height of 17, a picture's top is at 2.
    int y = r.top() + m_verticalMargin + m_ascentOffset;
    for (const QString& line : m_text.split(u'\n'))
    {
        if (const QImage* picture = Picture(line))
        {
            pictureAt(5, y - m_lineHeight + 5, *picture);
            y += picture->height() + 5;
        }
        else if (line.startsWith(marker))
        {
            int x = x0, tallest = 0;
            for (const QString& segment : SplitInline(line.mid(marker.size())))
            {
                if (const QImage* picture = Picture(segment))
                {
                    x += pictureAt(x, y - m_lineHeight + 5, *picture) + 5;
                    tallest = std::max(tallest, picture->height() + 5);
                }
                else
                {
                    textAt(x, y, segment, false);
                    x += TextWidth(metrics, segment);
                }
            }
            y += std::max(m_lineHeight, tallest);
        }
        else
        {
            textAt(x0, y, line, m_alignment == 0);
            y += m_lineHeight;
        }
    }
}
} // namespace mfcx
