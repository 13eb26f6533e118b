#pragma once
// The look-up entries that send the stations and the areas of the station data to the station drawing
// list's own procedures. The document adds them while it builds the presentation library.

namespace s57
{
class CPresentationLibrary;
}

namespace hv
{
// Ports (T_HMON, T_NHMN) to "CS(hvport01)", streams (TS_PRH, TS_PNH) to "CS(hvstrm01)", replacing the
// classes' plain entries.
void RegisterStationSymbology(s57::CPresentationLibrary& library);
// The area object (45001) to "CS(hvarea01)", ahead of the class's other entries.
void RegisterAreaSymbology(s57::CPresentationLibrary& library);
} // namespace hv
