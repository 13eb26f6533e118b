/*
 * Only fetches a reference to constant tables, so repeated calls change nothing.
 */
#include "geo/SpatialIndex.h"

void geo::BuildMortonTables() noexcept
{
    (void)detail::MortonTables();
}
