/*
 * Holds one list of open panels for the process and a pointer to the active one. CreatePanel
 * appends to the list, and a panel's destructor comes back through RemovePanel, so the list
 * follows the panels' lifetimes. SerializeLayout saves that list as kind and id pairs; on load it
 * creates nothing itself but asks the frame by message.
 */
#include "dockbase/PanelRegistry.h"

#include "dockbase/BarActivity.h"
#include "dockbase/DockMainFrameBase.h"
#include "dockbase/DockPanel.h"
#include "dockbase/ViewsLayout.h"
#include "env/ContextScope.h"
#include "mfcx/widgets/Interaction.h"
#include "pmx/ProfilePrivate.h"

#include <algorithm>
#include <vector>

namespace dockbase
{
namespace
{
const QString kViewsEntry = QStringLiteral("Views");
} // namespace

CPanelRegistry& GetPanelRegistry()
{
    static CPanelRegistry registry;
    return registry;
}

CDockPanel* CPanelRegistry::CreatePanel(CDockMainFrameBase* frame, const QString& title, int dockStyle,
                                        unsigned id, bool persistent, int width, int height)
{
    // At or past the limit: transient panels may have pushed the count beyond it.
    if (persistent && GetCount() >= kMaxPanels)
    {
        mfcx::AfxMessageBox(QString::fromUtf16(env::TranslateText(u"Too many docking windows !", __FILE__, __LINE__)), mfcx::MB_ICONWARNING);
        return nullptr;
    }
    if (!frame)
        return nullptr;
    if (id == 0)
        id = frame->FindFreeBarId();
    auto* panel = new CDockPanel(frame, this, title, id, persistent);
    frame->addDockWidget(Qt::LeftDockWidgetArea, panel);
    panel->EnableDocking(dockStyle);
    panel->resize(width, height);
    frame->resizeDocks({panel}, {width}, Qt::Horizontal);
    m_panels.push_back(panel);
    return panel;
}

void CPanelRegistry::RemovePanel(CDockPanel* panel)
{
    m_panels.remove(panel);
    // Without this, the next SetActivePanel would call RefreshCaption on a destroyed panel.
    if (m_active == panel)
        m_active = nullptr;
}

void CPanelRegistry::DestroyTransientPanels()
{
    // Collected first: each deletion unlinks its panel.
    std::vector<CDockPanel*> transient;
    for (CDockPanel* panel : m_panels)
        if (!panel->IsPersistent())
            transient.push_back(panel);
    for (CDockPanel* panel : transient)
        delete panel;
}

void CPanelRegistry::SetActivePanel(CDockPanel* panel)
{
    // m_active changes before the repaint is asked for, so the old panel is already inactive by
    // then. Null is accepted and leaves no panel active; naming the active panel again repaints
    // nothing.
    CDockPanel* previous = m_active;
    m_active = panel;
    if (previous && previous != panel)
        previous->RefreshCaption();
}

void CPanelRegistry::SerializeLayout(QWidget* frame, const QString& section, bool save)
{
    pmx::CProfilePrivate record(section);
    record.SetEntry(kViewsEntry);
    if (save)
    {
        std::vector<SPanelKey> panels;
        // Transient panels are written too; the pairs carry no mark of persistence.
        for (const CDockPanel* panel : m_panels)
            panels.push_back({panel->GetKind(), panel->GetId()});
        WriteViewsLayout(record, panels);
        return;
    }
    const SViewsLayout layout = ReadViewsLayout(record, kMaxPanels);
    if (layout.useDefaults)
    {
        // The pair (0, 0) cannot be mistaken for a stored panel, because ReadViewsLayout drops
        // kind 0.
        mfcx::SendMessage(frame, WM_DOCK_RESTOREPANEL, 0, 0);
        return;
    }
    for (const SPanelKey& panel : layout.panels)
        mfcx::SendMessage(frame, WM_DOCK_RESTOREPANEL, WPARAM(panel.kind), LPARAM(panel.id));
}

void CPanelRegistry::NotifyActivity(int code)
{
    NotifyBarActivity(code);
}
} // namespace dockbase
