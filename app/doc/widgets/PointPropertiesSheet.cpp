/*
 * Keeps one marker-clearing callback for all sheets of this class and runs it at a close event
 * before the base class handles the event.
 */
#include "doc/widgets/PointPropertiesSheet.h"

#include "env/Boundary.h"

#include <QCloseEvent>

namespace hv
{
namespace
{
std::function<void()>& ClearPointMarkerHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

CPointPropertiesSheet::CPointPropertiesSheet(QWidget* parent) : CXPropSheet(parent)
{
    setWindowTitle(QString());
}

void CPointPropertiesSheet::SetClearPointMarkerHook(std::function<void()> hook)
{
    ClearPointMarkerHook() = std::move(hook);
}

void CPointPropertiesSheet::OnClose()
{
    // An empty function object tests false, so without an installed hook nothing is called.
    if (const auto& hook = ClearPointMarkerHook())
        env::RunAtBoundary(__FILE__, __LINE__, [&hook] { hook(); });
}

void CPointPropertiesSheet::closeEvent(QCloseEvent* event)
{
    OnClose();
    CXPropSheet::closeEvent(event);
}
} // namespace hv
