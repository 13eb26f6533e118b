#pragma once
// A loaded cell written in a form that another reader's output can be turned into line for line:
// classes by acronym with their feature counts, features by identifier, the attributes read from the
// file (those the loader derives itself are left out), slaves by long name, soundings (depth in mm),
// points and lines in 1e-7 degree. An area is only named: its simple rings (holes cut away by the
// assembly) have no line-for-line counterpart in another reader's polygons.

#include <QTextStream>

namespace s57
{
class CCell;
}

namespace s57dump
{
void WriteCanonical(const s57::CCell& cell, QTextStream& out);
}
