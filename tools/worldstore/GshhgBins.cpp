/*
 * Reads a binned netCDF shoreline file into one SBin per bin, ready for BuildBinPolygons.
 * ReadBinnedFile loads whole arrays through CFile, decides which source polygons to drop, checks
 * that the arrays fit together, and only then unpacks each bin's corner levels and segments from
 * their bit fields. Segments refer to their points and their polygon by index into those arrays.
 * South and West turn a bin's index back into its position, so they rely on the row order of bins.
 */
#include "GshhgBins.h"

#include <netcdf.h>

#include <algorithm>
#include <stdexcept>

namespace worldstore
{
namespace
{
// Antarctica's grounding line where it leaves the ice front.
constexpr int kGroundingLineLevel = 6;

// Owns one open netCDF handle. Copying is deleted because two owners would close the same handle
// twice.
class CFile
{
public:
    explicit CFile(const std::string& path) : m_path(path)
    {
        if (nc_open(path.c_str(), NC_NOWRITE, &m_id) != NC_NOERR)
            throw std::runtime_error("cannot open " + path);
    }
    ~CFile() { nc_close(m_id); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    std::vector<int> Ints(const char* name) const { return Values<int>(name, nc_get_var_int); }
    std::vector<double> Doubles(const char* name) const { return Values<double>(name, nc_get_var_double); }

private:
    // T must be the element type that get writes, since the buffer is sized in T. The library
    // converts from the type on disk.
    template <class T, class Get>
    std::vector<T> Values(const char* name, Get get) const
    {
        int var = 0;
        int dimensions = 0;
        // The test for exactly one dimension must precede nc_inq_vardimid, which writes one id per
        // dimension and has room here for a single int.
        if (nc_inq_varid(m_id, name, &var) != NC_NOERR ||
            nc_inq_varndims(m_id, var, &dimensions) != NC_NOERR || dimensions != 1)
            throw std::runtime_error(m_path + ": no variable " + name);
        int dimension = 0;
        std::size_t length = 0;
        nc_inq_vardimid(m_id, var, &dimension);
        nc_inq_dimlen(m_id, dimension, &length);
        std::vector<T> values(length);
        if (length && get(m_id, var, values.data()) != NC_NOERR)
            throw std::runtime_error(m_path + ": cannot read " + name);
        return values;
    }

    std::string m_path;
    int m_id = -1;
};
} // namespace

int SBinnedFile::South(std::size_t bin) const
{
    // Rows count down from the north pole: with 1200-minute bins, 18 across, bin 19 is in row 1
    // and its south side is 5400 - 2 * 1200 = 3000 minutes, 50 degrees north.
    return 90 * 60 - (static_cast<int>(bin) / binsAcross + 1) * binMinutes;
}

int SBinnedFile::West(std::size_t bin) const
{
    return static_cast<int>(bin) % binsAcross * binMinutes;
}

SBinnedFile ReadBinnedFile(const std::string& path, int minMicroFraction, bool riverLakes)
{
    const CFile file(path);
    SBinnedFile result;
    result.binMinutes = file.Ints("Bin_size_in_minutes").at(0);
    result.binsAcross = file.Ints("N_bins_in_360_longitude_range").at(0);
    result.binsDown = file.Ints("N_bins_in_180_degree_latitude_range").at(0);
    const std::vector<int> firstSegment = file.Ints("Id_of_first_segment_in_a_bin");
    const std::vector<int> nodeLevels = file.Ints("Embedded_node_levels_in_a_bin");
    const std::vector<int> segmentCount = file.Ints("N_segments_in_a_bin");
    const std::vector<int> segmentInfo = file.Ints("Embedded_npts_levels_exit_entry_for_a_segment");
    const std::vector<int> firstPoint = file.Ints("Id_of_first_point_in_a_segment");
    const std::vector<int> dx = file.Ints("Relative_longitude_from_SW_corner_of_bin");
    const std::vector<int> dy = file.Ints("Relative_latitude_from_SW_corner_of_bin");
    const std::vector<int> polygonIds = file.Ints("Id_of_GSHHS_ID");
    std::vector<int> fractions = file.Ints("Micro_fraction_of_full_resolution_area");
    if (!riverLakes)
    {
        // The source marks its river-lakes by a negative area.
        const std::vector<double> areas = file.Doubles("The_km_squared_area_of_polygons");
        // A fraction of -1 is below any threshold of zero or more, so river-lakes go out with the
        // collapsed polygons, along with whatever lies within them.
        for (std::size_t i = 0; i < fractions.size() && i < areas.size(); ++i)
            if (areas[i] < 0)
                fractions[i] = -1;
    }
    const std::vector<bool> collapsed =
        CollapsedPolygons(fractions, file.Ints("Id_of_parent_polygons"), minMicroFraction);
    result.collapsed = static_cast<std::size_t>(std::count(collapsed.begin(), collapsed.end(), true));
    // The loops below index these arrays in parallel, so their sizes must agree first. Bins must
    // also tile the globe exactly, as 18 by 9 bins of 1200 minutes do.
    if (result.binMinutes <= 0 || result.binsAcross * result.binMinutes != 360 * 60 ||
        result.binsDown * result.binMinutes != 180 * 60 ||
        firstSegment.size() != static_cast<std::size_t>(result.binsAcross * result.binsDown) ||
        nodeLevels.size() != firstSegment.size() || segmentCount.size() != firstSegment.size() ||
        firstPoint.size() != segmentInfo.size() || dx.size() != dy.size() || polygonIds.size() != segmentInfo.size())
        throw std::runtime_error(path + ": inconsistent bin layout");
    result.bins.resize(firstSegment.size());
    for (std::size_t b = 0; b < result.bins.size(); ++b)
    {
        SBin& bin = result.bins[b];
        const int corners = nodeLevels[b] & 0xFFFF;
        // Three bits per corner, south-west highest: 513 (octal 1001) gives {1, 0, 0, 1}, land
        // along the west side.
        bin.cornerLevels = {(corners >> 9) & 7, (corners >> 6) & 7, (corners >> 3) & 7, corners & 7};
        for (int s = firstSegment[b]; s < firstSegment[b] + (segmentCount[b] & 0xFFFF); ++s)
        {
            const auto index = static_cast<std::size_t>(s);
            // A negative start also fails here, as the cast makes it huge.
            if (index >= segmentInfo.size())
                throw std::runtime_error(path + ": segment beyond the file");
            const int info = segmentInfo[index];
            SSegment segment;
            // The point count sits above three fields of three bits: 2626 is 5 points, level 1,
            // entry 0 (south), exit 2 (north).
            const int count = info >> 9;
            segment.level = (info >> 6) & 7;
            segment.entry = (info >> 3) & 7;
            segment.exit = info & 7;
            if (segment.level == kGroundingLineLevel)
                continue;
            // A segment whose polygon id is out of range is kept.
            if (const int id = polygonIds[index]; id >= 0 && static_cast<std::size_t>(id) < collapsed.size() &&
                                                   collapsed[static_cast<std::size_t>(id)])
                continue;
            const auto first = static_cast<std::size_t>(firstPoint[index]);
            if (count < 0 || first + static_cast<std::size_t>(count) > dx.size())
                throw std::runtime_error(path + ": points beyond the file");
            // The mask restores unsigned 16-bit offsets that were read as negative: -1 becomes
            // 65535, the far side of the bin.
            for (std::size_t p = first; p < first + static_cast<std::size_t>(count); ++p)
                segment.points.push_back({dx[p] & 0xFFFF, dy[p] & 0xFFFF});
            bin.segments.push_back(std::move(segment));
        }
    }
    return result;
}
} // namespace worldstore
