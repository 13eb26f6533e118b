#pragma once
// The pages of the station sheets, each made with its predictor (and what else it needs), and what
// each follows: a change of any of those only marks the page stale (CPredictorPage).

#include "doc/PortPageNotice.h"
#include "doc/widgets/FeaturePageAstro.h"
#include "doc/widgets/FeaturePageNote.h"
#include "doc/widgets/PortPageAbsolutes.h"
#include "doc/widgets/PortPageClearance.h"
#include "doc/widgets/PortPageClearanceDiagram.h"
#include "doc/widgets/PortPageExtreme.h"
#include "doc/widgets/PortPageExtremeStats.h"
#include "doc/widgets/PortPageGraph.h"
#include "doc/widgets/PortPageHeightsTable.h"
#include "doc/widgets/PortPageSafe.h"
#include "doc/widgets/PortPageStats.h"
#include "doc/widgets/StatisticsPage.h"
#include "doc/widgets/StreamPageRateTable.h"
#include "doc/widgets/StreamPageTidalDiamond.h"
#include "doc/widgets/StreamPageVector.h"
#include "mfcx/widgets/XPropPage.h"

class CNotices;

namespace mfcx
{
class CXPropSheet;
}
