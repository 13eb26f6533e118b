#pragma once
// The binned shoreline files (netCDF): per bin its corners' levels and its segments, in bin-relative units.

#include "BinPolygons.h"

#include <string>
#include <vector>

namespace worldstore
{
struct SBinnedFile
{
    int binMinutes = 0;
    int binsAcross = 0; // bins in 360 degrees of longitude
    int binsDown = 0;   // bins in 180 degrees of latitude
    // Row by row from the north, each west to east from 0 degrees.
    std::vector<SBin> bins;
    // Polygons of the source left out as collapsed (CollapsedPolygons) or as river-lakes.
    std::size_t collapsed = 0;

    int South(std::size_t bin) const; // minutes
    int West(std::size_t bin) const;  // minutes, 0 to 360 degrees
};

// Antarctica by its ice front: the grounding-line segments are left out and the corner levels are those of
// the ice front. The segments of polygons collapsed below minMicroFraction (CollapsedPolygons) are left out
// too, and those of river-lakes (rivers wide enough to be drawn as lakes) unless riverLakes. Throws
// std::runtime_error on a file it cannot read.
SBinnedFile ReadBinnedFile(const std::string& path, int minMicroFraction, bool riverLakes);
} // namespace worldstore
