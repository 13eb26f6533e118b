#include "shell/widgets/ViewDocks.h"

#include "dockbase/DockMessages.h"
#include "dockbase/DockPanel.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/PrintPreview.h"

using namespace Qt::StringLiterals;

namespace hv
{
CViewListDock::CViewListDock(QWidget* parent) : dockbase::CDockViewT<CViewList>(parent)
{
    if (dockbase::CDockPanel* panel = GetPanel())
        panel->setWindowTitle(QString::fromLatin1(kPanelName));
    OnCommand(mfcx::ID_FILE_PRINT_PREVIEW, [this](int) { OnPrintPreview(); });
}

QString CViewListDock::MakePanelName(unsigned number)
{
    return u"%1-%2"_s.arg(QString::fromLatin1(kPanelName)).arg(number);
}

bool CViewListDock::event(QEvent* event)
{
    if (event->type() == mfcx::CMessageEvent::EventType())
    {
        const auto* message = static_cast<const mfcx::CMessageEvent*>(event);
        if (message->m_message == dockbase::WM_DOCK_SETPANELID)
            if (dockbase::CDockPanel* panel = GetPanel())
            {
                panel->setWindowTitle(MakePanelName(unsigned(message->m_wParam)));
            }
    }
    return dockbase::CDockViewT<CViewList>::event(event);
}

void CViewListDock::OnPrintPreview()
{
    // A floating panel steps aside while its preview is up, and comes back when the preview closes.
    dockbase::CDockPanel* panel = GetPanel();
    if (panel)
        panel->PrepareForPreview();
    OnFilePrintPreview();
    if (!panel)
        return;
    // Asked again while it is up, the preview only comes forward: the panel comes back once, either way.
    if (mfcx::CPrintPreviewWnd* preview = GetPreviewWindow())
        QObject::connect(preview, &QObject::destroyed, panel, [panel] { panel->RestoreAfterPreview(); });
    else
        panel->RestoreAfterPreview();
}

CViewTreeDock::CViewTreeDock(QWidget* parent) : dockbase::CDockViewT<CViewTree>(parent) {}
} // namespace hv
