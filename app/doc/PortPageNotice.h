#pragma once
// The notice page of a port's sheet. The opener looks for the notice page by type to show a port's
// notice; what the pages show is the sheets' own business.

#include "doc/PredictorPage.h"

class CNotices;

namespace hv
{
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
