/*
 * Answers the menu commands and the selection of a station. Properties goes straight to the
 * station's own sheet, while export and copy pass through one process-wide maker function, which
 * has to be installed with SetFeatureContextMaker before either can succeed.
 */
#include "doc/Feature_Point.h"

#include "doc/Doc.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DlgPositioner.h"

#include <utility>

namespace hv
{
namespace
{
constexpr int CommandProperties = 32772;
constexpr int CommandExport = 32983;
constexpr int CommandCopy = mfcx::ID_EDIT_COPY;

FeatureContextMaker& ContextMaker()
{
    // Built on the first call, so the maker can be installed or asked for at any point of
    // start-up.
    static FeatureContextMaker maker;
    return maker;
}
} // namespace

FeatureContextMaker SetFeatureContextMaker(FeatureContextMaker maker)
{
    return std::exchange(ContextMaker(), std::move(maker));
}

bool CFeature_Point::SupportsCommand(int id, const CSelection& others) const
{
    switch (id)
    {
    case CommandProperties:
        // With a limit of 10, a count of 9 is accepted and 10 refused.
        return others.GetCount() < GetMaxOpenPropertySheets();
    case CommandExport:
    case CommandCopy:
        return true;
    default:
        return false;
    }
}

bool CFeature_Point::ExecuteCommand(int id, std::unique_ptr<CSelectionContext>& context)
{
    switch (id)
    {
    case CommandProperties:
        ShowPropertySheet(mfcx::CDlgMonitor::GetMainWindow(), false);
        return true;
    case CommandExport:
    case CommandCopy:
        // Calling an empty std::function throws, so a missing maker is tested first and gives
        // false.
        return ContextMaker() && ContextMaker()(context, *this);
    default:
        return false;
    }
}

void CFeature_Point::Select(bool select)
{
    // Through the document, so that the views hear of it; without one only the state is kept.
    if (CDoc::GetCurrent())
        CDoc::SetFeatureSelected(this, select);
    else
        SetSelected(select);
}
} // namespace hv
