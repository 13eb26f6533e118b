#pragma once
// The Window menu's list of open station property sheets, rebuilt each time the menu shows, and the
// document's "&Export..." command, which the selection carries out.

#include <functional>
#include <map>

namespace mfcx
{
class CCmdUI;
}

namespace hv
{
class CFeature_Point;

class CDocWindowMenu
{
public:
    static constexpr int kFirstCommand = 32820;
    static constexpr int kLastCommand = 32849;
    static constexpr int kMaxSheets = kLastCommand - kFirstCommand + 1;
    static constexpr int kExportCommand = 32983;

    using Visit = std::function<void(CFeature_Point& station)>;
    // Every station once, in the document's order.
    using ForEachStation = std::function<void(const Visit& visit)>;

    explicit CDocWindowMenu(ForEachStation forEachStation) : m_forEachStation(std::move(forEachStation)) {}

    // The list is built on the update of the first command only, and only for a menu.
    void OnUpdateWindowList(mfcx::CCmdUI& ui);
    // Brings the chosen station's sheet forward.
    void OnShowPropertyWindow(int id);
    // The station an item of the last built list shows, or null.
    CFeature_Point* GetStation(int id) const;
    // Forgets the last built list (its stations are about to go).
    void Clear() { m_items.clear(); }

    static void OnExport();
    static void OnUpdateExport(mfcx::CCmdUI& ui);

private:
    ForEachStation m_forEachStation;
    std::map<int, CFeature_Point*> m_items;
};
} // namespace hv
