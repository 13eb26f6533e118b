#pragma once
// The default datum's names and the word for a chart, as the position texts show them.

#include <QString>

namespace pmx
{
// 0 "WGE" (the datum's code), 1 "WGS84" (short name), 2 "World Geodetic System 1984 (WGS84)";
// empty for any other index.
QString GetTermText(int index);

// "chart", through the term translator.
QString GetChartTerm();
} // namespace pmx
