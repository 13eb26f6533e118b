// Painting number labels and texts: figures from the font cache with their decorations, and texts
// outlined in the background colour so that they stay readable over any fill.
#include "s57/draw/DrawContext.h"
#include "s57/draw/DrawingList.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace s57
{
namespace
{
enum : int
{
    eTextSNDG1 = 47,
    eDEPDW = 51
};
constexpr int kUnderlined = 4;

QPen OutlinePen(const CDrawContext& dc)
{
    QPen pen(dc.GetQColor(196, CDrawContext::PaletteColour(eDEPDW)), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(1.5);
    return pen;
}

// A text whose layout box has its top left corner at the point.
void AddPathText(QPainterPath& path, const QPointF& topLeft, const QFont& font, const QString& text)
{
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
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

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
        const float h = plain.GetHeight();
        const float w = plain.GetWidth(count);
        const float digit = plain.GetWidth(1);
        const QFont plainFont = *plain.font;
        CFontCache::SFontEntry& drawing = n->label.underline ? n->fonts->GetFont(n->size, kUnderlined) : plain;
        const QFont drawingFont = drawing.font ? *drawing.font : plainFont;
        const QPointF p(n->position.x, n->position.y);
        const QPointF start(p.x() - w / 2, p.y() - h / 2);
        // The lowered digit ends where the whole figure would end.
        const QPointF lowered(start.x() + w - digit, start.y() + 0.3 * h);
        const QString text = n->label.GetText().toString();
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
        painter.setBrush(Qt::NoBrush);
        if (n->label.bracket)
        {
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
            const double d = h / 2.0 + w;
            painter.setPen(QPen(dc.GetQColor(255, CDrawContext::PaletteColour(eTextSNDG1)), 0.07 * n->size));
            painter.drawEllipse(QRectF(p.x() - d / 2, p.y() - d / 2, d, d));
        }
    }
    painter.restore();
}

void CDrawingList::RenderTexts(const SChain<CTextObject>& texts, CDrawContext& dc)
{
    QPainter& painter = dc.Painter();
    BeginTextPainting(painter);
    for (const CTextObject* t = texts.head; t; t = t->next)
    {
        if (!t->fonts || t->text.isEmpty())
            continue;
        CFontCache::SFontEntry& entry = t->fonts->GetFont(t->height, t->bold ? 1 : 0);
        if (!entry.font)
            continue;
        const QColor colour = dc.GetQColor(255, CDrawContext::PaletteColour(t->colour));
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
        if (t->outlined)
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
    }
    painter.restore();
}
} // namespace s57
