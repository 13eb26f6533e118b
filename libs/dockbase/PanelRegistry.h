#pragma once
// The process's docking panels: creation (with the limit on persistent panels), the active panel, the
// bar-activity hook, and the open panels kept in the main frame's settings as "Views".

#include <QString>

#include <list>

class QWidget;

namespace dockbase
{
class CDockMainFrameBase;
class CDockPanel;

class CPanelRegistry
{
public:
    // Persistent panels are refused once this many panels of any kind are open.
    static constexpr int kMaxPanels = 10;

    CPanelRegistry() = default;
    CPanelRegistry(const CPanelRegistry&) = delete;
    CPanelRegistry& operator=(const CPanelRegistry&) = delete;

    // A panel docked at the frame's left with the title, or null: a persistent panel is refused with a
    // warning box when the limit is reached; transient panels always pass. Id 0 takes the frame's first
    // free id from 100 on.
    CDockPanel* CreatePanel(CDockMainFrameBase* frame, const QString& title, int dockStyle, unsigned id,
                            bool persistent, int width, int height);
    // Every entry of the panel goes; the panel's destructor calls it.
    void RemovePanel(CDockPanel* panel);
    // Closes and destroys every panel that is not persistent.
    void DestroyTransientPanels();

    // Repaints the caption of the panel that was active before.
    void SetActivePanel(CDockPanel* panel);
    CDockPanel* GetActivePanel() const { return m_active; }

    // In creation order.
    const std::list<CDockPanel*>& GetPanels() const { return m_panels; }
    int GetCount() const { return int(m_panels.size()); }

    // Entry "Views" of the section: save writes the open panels; load sends the frame WM_DOCK_RESTOREPANEL
    // per stored panel in order, or once with (0, 0) when no layout is stored.
    void SerializeLayout(QWidget* frame, const QString& section, bool save);

    // The bar-activity hook (BarActivity.h).
    void NotifyActivity(int code);

private:
    std::list<CDockPanel*> m_panels;
    CDockPanel* m_active = nullptr;
};

CPanelRegistry& GetPanelRegistry();
} // namespace dockbase
