#pragma once
// The depth code the loader writes on each edge ("depedg"): contour value, the depths on both sides and
// the flags the safety contour is decided by.
#include <QStringView>

namespace s57
{
class CListOfAttributes;

struct SEdgeDepths
{
    static constexpr double kNone = -1000000.0;
    double value = kNone; // the contour on the edge
    double sideA = kNone;
    double sideB = kNone;
    bool x = false, l = false, p = false, s = false, w = false;
};

// Reads the code left to right: digits, "." and "-" build a number, each letter stores it and starts
// the next. Unknown characters are passed over.
SEdgeDepths ParseEdgeDepths(QStringView text);
// The edge's "depedg"; false without it.
bool GetEdgeDepths(const CListOfAttributes& attributes, SEdgeDepths& depths);
} // namespace s57
