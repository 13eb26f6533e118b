#pragma once
// The "Stream" page of a tidal-stream station's sheet: the compass arrow of the stream at the
// prediction time, asked again whenever the time, the zone or the units change.

#include "doc/PredictorPage.h"

namespace hv
{
class CStreamVectorWnd;

class CStreamPageVector : public CPredictorPage
{
public:
    static constexpr int kVectorId = 1000;

    explicit CStreamPageVector(CPredictor* predictor);
    ~CStreamPageVector() override;

    CStreamVectorWnd* GetVector() const { return m_vector; }

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 138; }

private:
    CStreamVectorWnd* m_vector;
};
} // namespace hv
