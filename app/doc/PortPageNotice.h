#pragma once
// The notice page of a port's sheet. The opener looks for it by type to show a port's notice; what the
// page shows comes with the notices.

#include "mfcx/widgets/XPropPage.h"

namespace hv
{
class CPredictor;

class CPortPageNotice : public mfcx::CXPropPage
{
public:
    explicit CPortPageNotice(CPredictor* predictor)
        : CXPropPage({}, QStringLiteral("Notice")), m_predictor(predictor)
    {
    }
    CPredictor* GetPredictor() const { return m_predictor; }

private:
    CPredictor* m_predictor;
};
} // namespace hv
