#pragma once
// The natural order of texts with numbers in them: "Port 9" before "Port 10", case ignored.

#include <QStringList>
#include <QStringView>

namespace pmx
{
// Negative, 0 or positive. Runs of digits compare as numbers (leading zeros ignored, so "file007"
// equals "file7"); other characters compare without regard to ASCII case; at a point where one text
// has a longer run of non-digits than the other, that text is the greater ("abc" after "ab5").
int CompareNatural(QStringView a, QStringView b);

// Empties sorted and fills it with the strings of source in natural order; a string equal to one
// already placed goes after it.
void SortNatural(QStringList& sorted, const QStringList& source);
} // namespace pmx
