#pragma once
// The base of the station sheets' pages, and the notice page of a port's sheet. The opener looks for the
// notice page by type to show a port's notice; what the pages show is the sheets' own business.

#include "mfcx/widgets/XPropPage.h"

class CNotices;

namespace hv
{
class CPredictor;

class CPredictorPage : public mfcx::CXPropPage
{
public:
    explicit CPredictorPage(CPredictor* predictor, const QString& caption = {})
        : CXPropPage({}, caption), m_predictor(predictor)
    {
    }
    CPredictor* GetPredictor() const { return m_predictor; }

private:
    CPredictor* m_predictor;
};

class CPortPageNotice : public CPredictorPage
{
public:
    explicit CPortPageNotice(CPredictor* predictor, CNotices* notices = nullptr)
        : CPredictorPage(predictor, QStringLiteral("Notice")), m_notices(notices)
    {
    }
    CNotices* GetNotices() const { return m_notices; }

private:
    CNotices* m_notices;
};
} // namespace hv
