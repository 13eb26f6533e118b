// Painting number labels and texts: figures from the font cache with their decorations, and texts
// outlined in the background colour so that they stay readable over any fill.
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEngine>

#include <cmath>
#include <vector>

namespace s57
{
namespace
{
// Paints chains of number labels and of texts through the painter of the draw context. Number
// labels are drawn afresh on each pass, while outlined texts on an untransformed or merely shifted
// raster device are rendered once into a cached image and then copied. GetGlyphSize and GetSprite
// keep their results in the caches that TextCaches returns, and both empty a cache that has
// reached its bound. Both render methods save the painter state first and restore it last, so
// pens, fonts and clips set between do not reach the caller.
enum : int
{
    eTextSNDG1 = 47,
    eDEPDW = 51
};
// A style value for GetFont, where the calls below also pass 0 for regular and 1 for bold.
constexpr int kUnderlined = 4;

QPen OutlinePen(const CDrawContext& dc)
{
    // The pen is centred on the glyph edge, so one of its two pixels lies outside. The miter limit
    // keeps sharp corners from growing long spikes. GetSprite builds its pen with the same width
    // and joins, and the two must stay alike or copied and directly painted texts will differ.
    QPen pen(dc.GetQColor(196, CDrawContext::PaletteColour(eDEPDW)), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(1.5);
    return pen;
}

// A text whose layout box has its top left corner at the point.
void AddPathText(QPainterPath& path, const QPointF& topLeft, const QFont& font, const QString& text)
{
    // Qt places text by its baseline, so the ascent is added: a box top at 100 with an ascent of
    // 12 gives a baseline at 112.
    path.addText(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent(), font, text);
}

void DrawTextAt(QPainter& painter, const QPointF& topLeft, const QFont& font, const QString& text)
{
    painter.setFont(font);
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), text);
}

// Figures and texts: glyphs smoothed, outlines and decorations not.
void BeginTextPainting(QPainter& painter)
{
    // The caller must match this with a restore.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

// The stroke goes first so that the fill then covers its inner half and the strokes keep their
// full thickness. The painter is left without a pen and with the fill as its brush, so whoever
// draws next must set both.
void StrokeAndFill(QPainter& painter, const QPainterPath& path, const QPen& outline, const QColor& fill)
{
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(path);
}
} // namespace

void CDrawingList::RenderNumberLabels(const SChain<CNumberObject>& labels, CDrawContext& dc)
{
    QPainter& painter = dc.Painter();
    BeginTextPainting(painter);
    for (const CNumberObject* n = labels.head; n; n = n->next)
    {
        if (!n->fonts)
            continue;
        const int count = n->label.GetCount();
        CFontCache::SFontEntry& plain = n->fonts->GetFont(n->size, 0);
        if (!plain.font)
            continue;
        // Layout is measured in the plain font even when the underlined one draws, so the
        // underline does not shift a figure. With a position of (100, 50), h 10, w 18 and digit 6,
        // the figure starts at (91, 45) and a lowered digit at (103, 48), ending at 109 like the
        // whole figure.
        const float h = plain.GetHeight();
        const float w = plain.GetWidth(count);
        const float digit = plain.GetWidth(1);
        const QFont plainFont = *plain.font;
        CFontCache::SFontEntry& drawing = n->label.underline ? n->fonts->GetFont(n->size, kUnderlined) : plain;
        // Without an underlined font the figure is still drawn, only plain.
        const QFont drawingFont = drawing.font ? *drawing.font : plainFont;
        const QPointF p(n->position.x, n->position.y);
        const QPointF start(p.x() - w / 2, p.y() - h / 2);
        // The lowered digit ends where the whole figure would end.
        const QPointF lowered(start.x() + w - digit, start.y() + 0.3 * h);
        const QString text = n->label.GetText().toString();
        // An empty label has no last digit to split off, so it takes the undivided path.
        const bool lowerLast = n->label.loweredLast != 0 && count > 0;
        const QColor colour = dc.GetQColor(255, CDrawContext::PaletteColour(n->colour));
        if (n->label.mode == 2)
        {
            QPainterPath path;
            if (lowerLast)
            {
                AddPathText(path, start, drawingFont, text.left(count - 1));
                AddPathText(path, lowered, plainFont, text.right(1));
            }
            else
                AddPathText(path, start, drawingFont, text);
            StrokeAndFill(painter, path, OutlinePen(dc), colour);
        }
        else
        {
            painter.setPen(colour);
            if (lowerLast)
            {
                DrawTextAt(painter, start, drawingFont, text.left(count - 1));
                DrawTextAt(painter, lowered, plainFont, text.right(1));
            }
            else
                DrawTextAt(painter, start, drawingFont, text);
        }
        // The outlined branch leaves the fill colour as brush, which would paint the circle below
        // solid over the figure.
        painter.setBrush(Qt::NoBrush);
        if (n->label.bracket)
        {
            // An open-topped bracket under the figure. With the numbers above, c is 10, so it runs
            // from (90, 58) down to 62, across to 110 and back up.
            const double c = 0.1 * h + w / 2.0;
            painter.setPen(QPen(colour, 0.2 * n->size));
            const QPointF bracket[] = {{p.x() - c, p.y() + 0.8 * h},
                                       {p.x() - c, p.y() + 1.2 * h},
                                       {p.x() + c, p.y() + 1.2 * h},
                                       {p.x() + c, p.y() + 0.8 * h}};
            painter.drawPolyline(bracket, 4);
        }
        if (n->label.circle)
        {
            // The diameter grows with the figure's width: h 10 and w 18 give 23, centred on the
            // position.
            const double d = h / 2.0 + w;
            painter.setPen(QPen(dc.GetQColor(255, CDrawContext::PaletteColour(eTextSNDG1)), 0.07 * n->size));
            painter.drawEllipse(QRectF(p.x() - d / 2, p.y() - d / 2, d, d));
        }
    }
    painter.restore();
}

std::size_t CDrawingList::CFontCache::SSpriteKeyHash::operator()(const SSpriteKey& k) const noexcept
{
    // All four key fields enter the hash, since texts differing only in colour need separate
    // sprites.
    std::size_t h = qHash(k.text);
    h = h * 31 + static_cast<std::size_t>(k.size);
    h = h * 31 + k.fill;
    return h * 31 + k.outline;
}

// Gives the bounds of the glyphs alone, in the regular style, measured the same way as the size
// GetSprite stores. If there is no font, the empty size is cached too.
QSizeF CDrawingList::CFontCache::GetGlyphSize(const QString& text, int size)
{
    // Beside the measured sizes, under a style no font has.
    constexpr QRgb kGlyphs = 0x100;
    auto& sizes = TextCaches().measured;
    SSpriteKey key{text, size, kGlyphs, 0};
    if (const auto found = sizes.find(key); found != sizes.end())
        return found->second;
    QSizeF glyphs;
    if (const SFontEntry& entry = GetFont(size, 0); entry.font)
    {
        QPainterPath path;
        AddPathText(path, {0, 0}, *entry.font, text);
        glyphs = path.boundingRect().size();
    }
    constexpr std::size_t kMostSizes = 16384;
    // Clearing also drops the ordinary measurements that share this map; they have to be measured
    // again.
    if (sizes.size() >= kMostSizes)
        sizes.clear();
    sizes.emplace(std::move(key), glyphs);
    return glyphs;
}

// The returned reference points into the cache, and a later call that misses may clear it, so use
// the sprite before asking for another.
const CDrawingList::CFontCache::SSprite& CDrawingList::CFontCache::GetSprite(const QString& text, int size,
                                                                             QRgb fill, QRgb outline)
{
    STextCaches& caches = TextCaches();
    SSpriteKey key{text, size, fill, outline};
    if (const auto found = caches.sprites.find(key); found != caches.sprites.end())
        return found->second;
    // A bound on memory: the texts of a few screens, a few kilobytes each.
    constexpr std::size_t kMostSpriteBytes = std::size_t{24} << 20;
    // Tested only on a miss and before adding, so the total can pass the bound by the last sprite.
    if (caches.spriteBytes >= kMostSpriteBytes)
    {
        caches.sprites.clear();
        caches.spriteBytes = 0;
    }
    SSprite sprite;
    // The outline is always made in the regular style, bold or not.
    const SFontEntry& entry = GetFont(size, 0);
    if (entry.font)
    {
        QPainterPath path;
        AddPathText(path, {0, 0}, *entry.font, text);
        const QRectF bounds = path.boundingRect();
        // The outline pen reaches a pixel beyond the glyphs, and aliased edges round outwards.
        constexpr int kMargin = 2;
        // Glyph bounds of 30.4 by 9.2 give an image of 36 by 15.
        const int width = static_cast<int>(std::ceil(bounds.width())) + 2 * kMargin + 1;
        const int height = static_cast<int>(std::ceil(bounds.height())) + 2 * kMargin + 1;
        sprite.glyphs = bounds.size();
        sprite.offset = {-kMargin, -kMargin};
        // Texts without visible glyphs, or too large, keep a null image, which RenderTexts skips.
        if (!bounds.isEmpty() && width < 4096 && height < 4096)
        {
            sprite.image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
            sprite.image.fill(Qt::transparent);
            QPainter painter(&sprite.image);
            painter.setRenderHint(QPainter::Antialiasing, false);
            // Puts the glyphs' top left corner at (2, 2) in the image; the sprite's offset of (-2,
            // -2) takes the margin back when it is drawn.
            path.translate(QPointF(kMargin, kMargin) - bounds.topLeft());
            QPen pen(QColor::fromRgba(outline), 2);
            pen.setJoinStyle(Qt::MiterJoin);
            pen.setMiterLimit(1.5);
            StrokeAndFill(painter, path, pen, QColor::fromRgba(fill));
        }
    }
    // The fixed part makes null images count towards the bound as well. The size must be read
    // before the sprite is moved into the map.
    caches.spriteBytes += static_cast<std::size_t>(sprite.image.sizeInBytes()) + sizeof(SSprite) + 64;
    return caches.sprites.emplace(std::move(key), std::move(sprite)).first->second;
}

void CDrawingList::RenderTexts(const SChain<CTextObject>& texts, CDrawContext& dc, STextClip* clip)
{
    QPainter& painter = dc.Painter();
    BeginTextPainting(painter);
    // Into an image the drawn texts are copied; on other devices (prints, recordings) they stay outlines.
    const bool copy = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster &&
                      painter.worldTransform().type() <= QTransform::TxTranslate;
    const QColor outline = OutlinePen(dc).color();
    const auto draw = [&](const CTextObject* t)
    {
        CFontCache::SFontEntry& entry = t->fonts->GetFont(t->height, t->bold ? 1 : 0);
        if (!entry.font)
            return;
        const QColor colour = dc.GetQColor(255, CDrawContext::PaletteColour(t->colour));
        // Turns the anchor and the given size into a top left corner. The codes differ by axis: 1
        // centres horizontally but puts the bottom at the anchor vertically, while 2 right-aligns
        // horizontally but centres vertically. An x of 200 with offset 5 and width 40 gives 185
        // for 1 and 165 for 2.
        const auto place = [t](const QSizeF& size) {
            double x = static_cast<double>(t->position.x) + t->xOffset;
            double y = static_cast<double>(t->position.y) + t->yOffset;
            if (t->hJustify == 1)
                x -= size.width() / 2;
            else if (t->hJustify == 2)
                x -= size.width();
            if (t->vJustify == 1)
                y -= size.height();
            else if (t->vJustify == 2)
                y -= size.height() / 2;
            return QPointF(x, y);
        };
        if (t->outlined && copy)
        {
            const CFontCache::SSprite& sprite =
                t->fonts->GetSprite(t->text, t->height, colour.rgba(), outline.rgba());
            if (sprite.image.isNull())
                return;
            const QPointF at = place(sprite.glyphs);
            // Rounding to whole pixels keeps the copy sharp.
            painter.drawImage(
                QPoint(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))) +
                    sprite.offset,
                sprite.image);
        }
        else if (t->outlined)
        {
            // The outline is always made in the regular style, bold or not.
            QFont font = *entry.font;
            font.setBold(false);
            QPainterPath path;
            AddPathText(path, {0, 0}, font, t->text);
            // The glyphs themselves, not their line box, are justified about the anchor.
            const QRectF bounds = path.boundingRect();
            path.translate(place(bounds.size()) - bounds.topLeft());
            StrokeAndFill(painter, path, OutlinePen(dc), colour);
        }
        else
        {
            painter.setPen(colour);
            DrawTextAt(painter, place(entry.Measure(t->text)), *entry.font, t->text);
        }
    };
    std::vector<const CTextObject*> crossing;
    for (const CTextObject* t = texts.head; t; t = t->next)
    {
        if (!t->fonts || t->text.isEmpty() || !t->shown)
            continue;
        // Without a clip everything is drawn at once. Deferred texts wait until the loop ends, so
        // the clip is set once and they are painted over the others.
        if (clip && !clip->shape.IsRectCovered(t->rect))
            crossing.push_back(t);
        else
            draw(t);
    }
    // Texts at the limit of their cells' data are cut there; those wholly outside are not drawn.
    if (!crossing.empty())
    {
        // The region is built only when a text first needs it, then kept in the clip for later
        // calls. The clip cannot be null here, as only a clip fills the list.
        if (!clip->region)
        {
            clip->region.emplace();
            clip->shape.AddToRegion(*clip->region);
        }
        // Intersecting keeps any clip the caller had already set.
        painter.setClipRegion(*clip->region, Qt::IntersectClip);
        for (const CTextObject* t : crossing)
        {
            const geo::RECT& r = t->rect;
            if (clip->region->intersects(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)))
                draw(t);
        }
    }
    painter.restore();
}
} // namespace s57
