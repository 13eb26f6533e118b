#pragma once
// Wide dashed polylines filled straight into the painter's image: the dashes, flat caps and mitred
// joins of the painter's stroking, the pixels whose centres they cover set in the pen's colour.

class QPainter;
class QPen;
class QPointF;

namespace s57
{
// Draws what painter.drawPolyline(points, count) draws with the pen, and returns true; false, having
// drawn nothing, where it does not handle the case (thin, translucent, antialiased, transformed,
// clipped, non-premultiplied target, round or square shapes, zero-length segments...) and the
// painter must draw it. Only boundary pixels of the stroke may differ from the painter's.
bool FillDashedPolyline(QPainter& painter, const QPen& pen, const QPointF* points, int count);
} // namespace s57
