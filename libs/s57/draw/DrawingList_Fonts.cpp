// The drawing list's font cache: Arial (Liberation Sans) at a few sizes, digit metrics at 96 DPI.
#include "s57/draw/DrawingList.h"

#include <QFontMetricsF>
#include <QImage>

#include <cmath>

namespace s57
{
namespace
{
// Measuring never needs a screen: a 96 DPI image stands in for the device.
const QImage& MeasuringDevice()
{
    // Built on the first call and shared from then on. 3780 dots per metre are 96.01 DPI, the
    // nearest whole number to 96.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}
} // namespace

void CDrawingList::CFontCache::Make(SFontEntry& entry)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    // Points at 96 DPI, so that fractional pixel em sizes survive.
    font.setPointSizeF(static_cast<double>(entry.size) * 1.35 * 72.0 / 96.0);
    font.setBold((entry.style & 1) != 0);
    font.setItalic((entry.style & 2) != 0);
    font.setUnderline((entry.style & 4) != 0);
    entry.font = font;
    // An entry is reused for other sizes and styles, so metrics of its former font must not
    // outlive it.
    entry.measured = false;
    ++m_createdCount;
}

void CDrawingList::CFontCache::CreateAll()
{
    if (m_created)
        return;
    for (SFontEntry& entry : m_entries)
        Make(entry);
    m_next = 0;
    m_created = true;
}

// Searches the ring from where the last call stopped and stays on a match. After a full round
// without one m_next is back at its start, and the entry after it is remade, so the entry used
// last is not the one replaced. A returned reference may therefore describe another font after
// later calls.
CDrawingList::CFontCache::SFontEntry& CDrawingList::CFontCache::GetFont(int size, int style)
{
    for (int step = 0; step < kEntries; ++step)
    {
        SFontEntry& entry = m_entries[static_cast<std::size_t>(m_next)];
        if (entry.size == size && entry.style == style)
            return entry;
        m_next = (m_next + 1) % kEntries;
    }
    m_next = (m_next + 1) % kEntries;
    SFontEntry& entry = m_entries[static_cast<std::size_t>(m_next)];
    entry.size = size;
    entry.style = style;
    Make(entry);
    return entry;
}

CDrawingList::CFontCache::SFontEntry::SMetrics CDrawingList::CFontCache::SFontEntry::GetMetrics()
{
    if (!measured)
    {
        if (font)
        {
            const QFontMetricsF metrics(*font, &MeasuringDevice());
            const auto one = static_cast<float>(metrics.horizontalAdvance(QStringLiteral("8")));
            const auto two = static_cast<float>(metrics.horizontalAdvance(QStringLiteral("88")));
            height = static_cast<float>(metrics.height());
            // Chosen so that count times advance plus allowance is exact for one and two digits.
            // If 8 is 8 wide and 88 is 15, the advance is 7 and the allowance 1, and three digits
            // take 22.
            allowance = 2 * one - two;
            advance = two - one;
        }
        else
        {
            height = allowance = advance = 0;
        }
        measured = true;
    }
    return {height, allowance, advance};
}

QSizeF CDrawingList::CFontCache::SFontEntry::Measure(const QString& text) const
{
    if (!font)
        return {};
    const QFontMetricsF metrics(*font, &MeasuringDevice());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

CDrawingList::CFontCache::STextCaches& CDrawingList::CFontCache::TextCaches()
{
    if (!m_textCaches)
        m_textCaches = std::make_unique<STextCaches>();
    return *m_textCaches;
}

QSizeF CDrawingList::CFontCache::Measure(const QString& text, int size, int style)
{
    auto& sizes = TextCaches().measured;
    // The style travels in the key's colour field. A size depends only on text, size and style, so
    // it stays valid after its font has left the ring.
    SSpriteKey key{text, size, static_cast<QRgb>(style), 0};
    if (const auto found = sizes.find(key); found != sizes.end())
        return found->second;
    constexpr std::size_t kMostSizes = 16384;
    // The whole map is dropped at the limit; sizes still needed are simply measured again.
    if (sizes.size() >= kMostSizes)
        sizes.clear();
    const QSizeF measured = GetFont(size, style).Measure(text);
    sizes.emplace(std::move(key), measured);
    return measured;
}

geo::RECT CDrawingList::GetNumberBox(const CNumberObject& number)
{
    if (!number.fonts)
        return {};
    CFontCache::SFontEntry& entry = number.fonts->GetFont(number.size, 0);
    const float w = entry.GetWidth(number.label.GetCount());
    const float h = entry.GetHeight();
    const float left = number.position.x - w / 2;
    const float top = number.position.y - h / 2;
    // A lowered last digit stretches the box downwards only, as top was taken from the plain
    // height: with h 20 at y 100 the box runs from 90 to 116 instead of 110.
    const float height = number.label.loweredLast != 0 ? h * 1.3f : h;
    const auto l = static_cast<std::int32_t>(std::lround(left));
    const auto t = static_cast<std::int32_t>(std::lround(top));
    // Width and height are rounded on their own, so the box keeps its size wherever the label
    // lies.
    return {l, t, l + static_cast<std::int32_t>(std::lround(w)), t + static_cast<std::int32_t>(std::lround(height))};
}
} // namespace s57
