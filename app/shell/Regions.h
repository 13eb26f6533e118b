#pragma once
// User regions: named latitude/longitude rectangles the chart scrolls and zooms to. One process-wide list,
// kept per user in "<product>.rgn" in the product's data folder and seeded from the regions installed
// beside the program (or a built-in string), plus the most-recently-used order of its indexes, kept under
// "Chart View"/"Regions MRU". User-interface thread only.
//
// The region file is a settings-record text file: the version 1 on the first line, then one line per
// region: name, north, west, south, east (degrees, "%.18g"); an unset rectangle is four 1024 tokens.

#include "geo/CylRect.h"
#include "win/Types.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace hv
{
struct SRegion
{
    QString name;
    geo::SCylRect rectangle; // unset in a default region

    friend bool operator==(const SRegion&, const SRegion&) = default;
};

using CRegionList = std::vector<SRegion>;

// The list, loaded on the first call: the user's file with its order, else the installed regions, which
// are then written as the user's file. A user's file that exists but cannot be read gives no regions and
// is renamed "<file>.unreadable" before the first write over it.
const CRegionList& GetRegions();
// The list becomes a copy of regions, the user's file is rewritten and the order rebuilt, so surviving
// regions keep their recency. False when the file could not be written: the old file is then kept (the
// list still changes) and GetRegionsWriteError says why.
bool ReplaceRegions(const CRegionList& regions);
QString GetRegionsWriteError();

// The installed file beside the program, else the built-in string; loaded on the first call.
const CRegionList& GetInstalledRegions();
// The string resource of the built-in list (1011 until set; start-up sets 1012).
void SetInstalledRegionsResource(UINT stringId);

// The regions whose indexes are among the first n of the order, in list order.
CRegionList GetRecentRegions(std::size_t n);
// Every region of the list with exactly this name and edges within 1e-5 degree goes to the front of the
// order, in list order, so the last of them ends first.
void UseRegion(const SRegion& region);
// The region at the index goes to the front of the order; an index outside the list changes nothing.
void UseRegionAt(int index);
// The order, most recent first.
std::vector<int> GetRegionsMru();

// The region at the index, or an empty region for an index out of range.
const SRegion& GetRegionAt(const CRegionList& list, int index);
// Appends "New region" with the rectangle.
void AddNewRegion(CRegionList& list, const geo::SCylRect& rectangle);
// Nothing for an index out of range.
void SetRegionAt(CRegionList& list, int index, const QString& name, const geo::SCylRect& rectangle);
// a before b: names by code unit, then north, south, east, west as exact degrees.
bool CompareRegions(const SRegion& a, const SRegion& b);

// The region file in either direction: storing writes the list, else the list is read; ReadRegionFile
// and WriteRegionFile below are its two directions.
bool SerializeRegions(const QString& path, CRegionList& regions, bool storing, QString* error = nullptr);
// The region file's reader: the list is emptied first. A file that cannot be opened, is larger than
// kMaxRegionFileBytes or has a version other than 1 reads as empty (false, with the reason in error when
// given). Lines without a usable rectangle (unset, not four finite numbers, north below south) or whose
// name, trimmed, is empty or starts with ';' are skipped.
bool ReadRegionFile(const QString& path, CRegionList& regions, QString* error = nullptr);
// Writes the whole file in place of the old one; false (old file unchanged) when that failed.
bool WriteRegionFile(const QString& path, const CRegionList& regions, QString* error = nullptr);
// A built-in list: groups of name, north, west, south, east until an empty name; nothing is skipped.
void LoadRegionsFromResource(UINT stringId, CRegionList& regions);

// Larger region files are refused: a thousand regions take about 60 KB.
inline constexpr qint64 kMaxRegionFileBytes = 8 * 1024 * 1024;

// The user's and the installed file paths.
QString GetUserRegionFilePath();
QString GetInstalledRegionFilePath();

// Forgets the loaded lists and the order, and takes the two file paths from the arguments (the standard
// places when empty) and the resource id 1011; for tests.
void ResetRegionsForTests(const QString& userPath = {}, const QString& installedPath = {});
} // namespace hv
