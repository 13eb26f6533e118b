/*
 * Builds the property pages of port and stream stations and hooks them into the making of sheets.
 * A port's mask or a stream's page list is turned into a list of shared pages, each tied to the
 * predictor, and the list is then added to the sheet in that order. InstallStationPages registers
 * callbacks that do this for sheets made later, so it has to run before the first sheet is opened.
 */
#include "doc/widgets/PredictorPages.h"

#include "doc/PredictorPort.h"
#include "doc/PredictorStream.h"
#include "doc/PropSheet.h"
#include "doc/widgets/FeatureHeaderDlg.h"
#include "doc/widgets/StationPages.h"
#include "doc/widgets/StreamHeaderDlg.h"
#include "mfcx/widgets/XPropSheet.h"

namespace hv
{
namespace
{
// The sheet's page order is the order of the list. The list itself is only a temporary of the
// callers, so afterwards the pages live on through the sheet's shares.
void AddAll(mfcx::CXPropSheet& sheet, const StationPageList& pages)
{
    for (const auto& page : pages)
        sheet.AddSharedPage(page);
}
} // namespace

// The sheet may be null when the mask has no clearance page, since no other page is given it. An
// empty mask gives an empty list.
StationPageList MakePortPages(CPredictorPort& predictor, mfcx::CXPropSheet* sheet, CNotices* notices)
{
    const std::uint32_t mask = predictor.GetPageMask();
    // Worked out before the loop because the extremes page is told whether a graph page stands
    // beside it. Mask 0xFFF gives true, 0xE02 false.
    const bool graph = mask & (1u << PortPageGraph);
    StationPageList pages;
    // Bits from PortPageCount upwards are ignored. The bit's number is also the page's constant,
    // so renumbering those constants changes both the order of the pages and the meaning of a
    // mask.
    for (int bit = 0; bit < PortPageCount; ++bit)
    {
        if (!(mask & (1u << bit)))
            continue;
        CPredictor* p = &predictor;
        switch (bit)
        {
        case PortPageGraph:
            pages.push_back(std::make_shared<CPortPageGraph>(p));
            break;
        case PortPageExtreme:
            pages.push_back(std::make_shared<CPortPageExtreme>(p, graph));
            break;
        case PortPageHeightsTable:
            pages.push_back(std::make_shared<CPortPageHeightsTable>(p));
            break;
        case PortPageAbsolutes:
            pages.push_back(std::make_shared<CPortPageAbsolutes>(p));
            break;
        case PortPageClearance:
            pages.push_back(std::make_shared<CPortPageClearance>(p, sheet));
            break;
        case PortPageClearanceDiagram:
            pages.push_back(std::make_shared<CPortPageClearanceDiagram>(p));
            break;
        case PortPageSafe:
            pages.push_back(std::make_shared<CPortPageSafe>(p));
            break;
        case PortPageStats:
            pages.push_back(std::make_shared<CPortPageStats>(p));
            break;
        case PortPageExtremeStats:
            pages.push_back(std::make_shared<CPortPageExtremeStats>(p));
            break;
        case FeaturePageAstro:
            pages.push_back(std::make_shared<CFeaturePageAstro>(p));
            break;
        case FeaturePageNote:
            pages.push_back(std::make_shared<CFeaturePageNote>(p));
            break;
        default:
            // Every counted bit without a case of its own ends here. A new page constant therefore
            // needs its own case, or it shows up as a second notice page.
            pages.push_back(std::make_shared<CPortPageNotice>(p, notices));
            break;
        }
    }
    return pages;
}

StationPageList MakeStreamPages(CPredictorStream& predictor)
{
    StationPageList pages;
    // The predictor decides both the choice and the order; a page listed twice would be made
    // twice.
    for (int page : predictor.GetPages())
    {
        CPredictor* p = &predictor;
        switch (page)
        {
        case StreamPageVector:
            pages.push_back(std::make_shared<CStreamPageVector>(p));
            break;
        case StreamPageTidalDiamond:
            pages.push_back(std::make_shared<CStreamPageTidalDiamond>(p));
            break;
        case StreamPageRateTable:
            pages.push_back(std::make_shared<CStreamPageRateTable>(p));
            break;
        case StreamPageAstro:
            pages.push_back(std::make_shared<CFeaturePageAstro>(p));
            break;
        default:
            // Any value not named above becomes a note page, so a new stream page needs its own
            // case here too.
            pages.push_back(std::make_shared<CFeaturePageNote>(p));
            break;
        }
    }
    return pages;
}

void AddPortPages(CPredictorPort& predictor, mfcx::CXPropSheet& sheet, CNotices* notices)
{
    // The sheet serves twice: it receives the pages, and the clearance page among them is handed
    // its address.
    AddAll(sheet, MakePortPages(predictor, &sheet, notices));
}

void AddStreamPages(CPredictorStream& predictor, mfcx::CXPropSheet& sheet)
{
    AddAll(sheet, MakeStreamPages(predictor));
}
void InstallStationPages(CNotices* notices)
{
    SStationPageMakers makers;
    // The notices pointer is copied into the callback, so the notices must exist for as long as
    // these makers are installed and sheets can be made.
    makers.port = [notices](CPredictorPort& predictor, CPropSheet& sheet)
    { AddPortPages(predictor, sheet, notices); };
    makers.stream = [](CPredictorStream& predictor, CPropSheet& sheet) { AddStreamPages(predictor, sheet); };
    makers.header = [](CPredictor& predictor, QWidget* owner)
    {
        // The stream header is tried first for any predictor; the station header is made only when
        // that returns nothing.
        if (auto header = MakeStreamHeader(predictor, owner))
            return header;
        return MakeStationHeader(predictor, owner);
    };
    SetStationPageMakers(std::move(makers));
}
} // namespace hv
