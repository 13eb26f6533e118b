#pragma once
#include "vc/PixelAreaBuilder.h"
#include "vc/PixelPolylines.h"

class QPainter;
class QPainterPath;

namespace vc
{
// Adds every ring as a closed subpath and sets the odd-even fill the area drawing relies on.
void AddToPath(QPainterPath& path, const CPixelPolygons& polygons);
// Draws every part as an open line with the painter's pen.
void Draw(QPainter& painter, const CPixelPolylines& polylines);
} // namespace vc
