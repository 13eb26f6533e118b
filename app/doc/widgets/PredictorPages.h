#pragma once
// The pages a station's new sheet gets, in their fixed order: a port's by its page mask, a stream's
// four (five with a note). The sheet's creation adds them.

#include "mfcx/widgets/XPropPage.h"

#include <memory>
#include <vector>

class CNotices;

namespace mfcx
{
class CXPropSheet;
}

namespace hv
{
class CPredictorPort;
class CPredictorStream;

using StationPageList = std::vector<std::shared_ptr<mfcx::CXPropPage>>;

// One page per bit of the port's page mask, from bit 0; the clearance page gets the sheet, the notice
// page the application's notices.
StationPageList MakePortPages(CPredictorPort& predictor, mfcx::CXPropSheet* sheet, CNotices* notices);
StationPageList MakeStreamPages(CPredictorStream& predictor);
// Adds the pages to the sheet as shared pages.
void AddPortPages(CPredictorPort& predictor, mfcx::CXPropSheet& sheet, CNotices* notices);
void AddStreamPages(CPredictorStream& predictor, mfcx::CXPropSheet& sheet);
// Makes every new port and stream sheet get its header and its pages (the notice page shows the given
// notices).
void InstallStationPages(CNotices* notices);
} // namespace hv
