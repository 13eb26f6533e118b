#pragma once
// A station of an area data cell: a port or a tidal-stream station, an S-57 point feature that owns its
// predictor while somebody uses it. The predictor is created on the first use and deleted on the last
// release; an open property sheet holds one use.

#include "s57/Feature.h"

#include <cstdint>
#include <memory>

class QWidget;

namespace hv
{
class CCell_AreaData;
class CPredictor;

class CFeature_Point : public s57::CFeature_Point
{
public:
    CFeature_Point() = default;
    CFeature_Point(const s57::LongForeignPointer& name, s57::CVector_Point* point)
        : s57::CFeature_Point(name, point)
    {
    }
    ~CFeature_Point() override;

    CPredictor* GetPredictor() const { return m_Predictor.get(); }
    std::uint16_t GetPredictorUses() const { return m_PredictorUses; }
    bool IsIncluded() const { return m_Included; }
    // True when the flag changed.
    bool SetIncludedFlag(bool include);

    // Counts a use up or down; the first use creates the predictor, the last release deletes it. A
    // release without a use is ignored.
    void UsePredictor(bool use);
    // Opens the sheet (taking a use for it) or shows the open one again. When no sheet results the use is
    // given back, so a later request tries again.
    void ShowPropertySheet(QWidget* parent, bool showNotice);
    void ClosePropertySheet();
    bool IsPropertySheetOpen() const { return m_SheetOpen; }
    // The predictor's open sheet window, or null.
    QWidget* GetPropertySheetWindow() const;

protected:
    // The station's predictor; none for plain points, ports and streams. May throw win::CException.
    virtual std::unique_ptr<CPredictor> CreatePredictor() { return nullptr; }

    CCell_AreaData* m_Cell = nullptr;

private:
    std::unique_ptr<CPredictor> m_Predictor;
    bool m_Included = true;
    bool m_SheetOpen = false;
    std::uint16_t m_PredictorUses = 0;
};
} // namespace hv
