#pragma once
// Text helpers the port pages share for their footers.

#include <QString>

class QWidget;

namespace hv
{
// Appends the line after a line break; an empty text becomes the line; an empty line changes nothing.
void AppendLine(QString& text, const QString& line);

// Sets the static's text and fits its height to the text, word-wrapped in the static's width with the
// font of its parent dialog, but not below minimum (0: no minimum). The static grows or shrinks
// upwards (its bottom edge stays) and the neighbour, when given, keeps its top and changes by the
// opposite amount. Answers the change in pixels, so a caller can move further controls by as much;
// 0 without a static.
int FitStaticTextHeight(const QString& text, QWidget* label, QWidget* neighbour, int minimum);
} // namespace hv
