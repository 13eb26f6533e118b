#pragma once
// The "Diamond" page of a tidal-stream station's sheet: the diamond table, repainted at every refresh
// and change of units; its rows come from the server once.

#include "doc/PredictorPage.h"

namespace hv
{
class CTidalDiamondWnd;

class CStreamPageTidalDiamond : public CPredictorPage
{
public:
    static constexpr int kDiamondId = 1000;

    explicit CStreamPageTidalDiamond(CPredictor* predictor);
    ~CStreamPageTidalDiamond() override;

    CTidalDiamondWnd* GetDiamond() const { return m_diamond; }

    void OnInitPage() override;
    void RefreshFromModel() override;
    int GetPageIconId() const override { return 345; }

private:
    CTidalDiamondWnd* m_diamond;
};
} // namespace hv
