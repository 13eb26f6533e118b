#pragma once
// The sheet of a point the user marked on the chart: no caption, the sun and moon page of the point as
// its only page. Closing it hides it and takes the marker off the chart, through a hook the shell
// installs (this layer never reaches the chart view itself).

#include "mfcx/widgets/XPropSheet.h"

#include <functional>

namespace hv
{
class CPointPropertiesSheet : public mfcx::CXPropSheet
{
public:
    explicit CPointPropertiesSheet(QWidget* parent = nullptr);

    // The chart view's ClearPointMarker; none installed: closing only hides the sheet.
    static void SetClearPointMarkerHook(std::function<void()> hook);

    void OnClose();

protected:
    void closeEvent(QCloseEvent* event) override;
};
} // namespace hv
