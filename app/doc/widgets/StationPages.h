#pragma once
// The pages of the station sheets, each made with its predictor (and what else it needs). They hold
// nothing yet but their predictor: the pages' contents are the sheets' own business.

#include "doc/PortPageNotice.h"
#include "mfcx/widgets/XPropPage.h"

class CNotices;

namespace mfcx
{
class CXPropSheet;
}

namespace hv
{
class CPredictor;

class CPortPageGraph : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CPortPageExtreme : public CPredictorPage
{
public:
    CPortPageExtreme(CPredictor* predictor, bool graphPage) : CPredictorPage(predictor), m_graphPage(graphPage) {}
    // The sheet also has the graph page.
    bool HasGraphPage() const { return m_graphPage; }

private:
    bool m_graphPage;
};

class CPortPageHeightsTable : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CPortPageAbsolutes : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CPortPageClearance : public CPredictorPage
{
public:
    CPortPageClearance(CPredictor* predictor, mfcx::CXPropSheet* sheet) : CPredictorPage(predictor), m_sheet(sheet) {}
    mfcx::CXPropSheet* GetOwnerSheet() const { return m_sheet; }

private:
    mfcx::CXPropSheet* m_sheet;
};

class CPortPageClearanceDiagram : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CPortPageSafe : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CPortPageStats : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CPortPageExtremeStats : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CFeaturePageAstro : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CFeaturePageNote : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CStreamPageVector : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CStreamPageTidalDiamond : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};

class CStreamPageRateTable : public CPredictorPage
{
public:
    using CPredictorPage::CPredictorPage;
};
} // namespace hv
