#pragma once
// The one font of the presentation library's symbol texts: Arial, for which Liberation Sans stands in.
// It is made on request at an em size, made again when another size is asked for, and let go when the
// last symbol goes (CSharedTextFontRef counts them).

#include <QFont>

namespace s57
{
class CSharedTextFont
{
public:
    // The font at an em size in pixels (at least one pixel).
    static QFont Get(float emSize);
    // Whether the font is made now.
    static bool Exists();
};
} // namespace s57
