#pragma once
// The "Regions" page of the Options sheet: edits a working copy of the application's regions (add the
// chart's visible area, rename in place, delete, go to, restore the installed ones). The copy replaces the
// application's list only when the sheet applies.

#include "mfcx/widgets/XImageList.h"
#include "mfcx/widgets/XPropPage.h"
#include "pmx/DisplayPalette.h"
#include "shell/Regions.h"

#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace mfcx
{
class CTextCtrl;
class CXButton;
class CXListCtrl;
} // namespace mfcx

namespace pvcui
{
class CLatLonFormatterDB;
}

namespace hv
{
// What the page needs of the chart view. The frame installs the hook that finds it; without one, or
// when the hook finds none, Add and Go To do nothing.
class IRegionsChartView
{
public:
    virtual ~IRegionsChartView() = default;
    virtual geo::SCylRect GetVisibleCylRect() = 0;
    virtual void ZoomToRect(const geo::SCylRect& rect) = 0;
};
using RegionsChartViewHook = std::function<IRegionsChartView*()>;
void SetRegionsChartViewHook(RegionsChartViewHook hook);

class COptionsPage_Regions : public mfcx::CXPropPage,
                             public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    static constexpr UINT kListEditMessage = 0x9291;
    static constexpr int kEditorId = 1043;

    explicit COptionsPage_Regions(std::shared_ptr<pvcui::CLatLonFormatterDB> positionFormatter);
    ~COptionsPage_Regions() override;

    void OnInitPage() override;
    void RefreshFromModel() override;
    bool StoreToModel() override;
    int GetPageIconId() const override { return 243; }
    void OnInterestChanged(void* hint) override;

    void OnAdd();
    void OnEdit();
    void OnDelete();
    void OnGoTo();
    void OnRestore();
    // (-1, -1) is the menu key: the menu opens at the list's menu point.
    void OnContextMenu(QPoint globalPoint);
    // Ends an edit, selects the row under the point when it is not selected and enables the menu's
    // items; false when an editor stays open. The point becomes where the menu opens.
    bool PrepareContextMenu(QPoint& globalPoint);
    void OnListEditMessage(int request, int column, int row);

    void FillList();
    void SetRowTexts(int row);
    void UpdateButtons();
    void SelectOnly(int row);
    void BeginEdit(int row, int column);
    // True when no editor remains.
    bool EndEdit(bool discardInvalid, bool commit);
    static int NextEditableColumn(int column);

    const CRegionList& GetWorkingList() const { return m_working; }
    const CRegionList& GetUsedList() const { return m_used; }
    mfcx::CXListCtrl& GetList() { return *m_list; }
    mfcx::CTextCtrl* GetEditor() const { return m_editor.get(); }
    // The context menu, built on first use and kept.
    QMenu& GetContextMenu();

protected:
    void DoDataExchange(mfcx::CDataExchange& dx) override;
    bool event(QEvent* event) override;

private:
    std::vector<int> SelectedRows() const;
    void BuildImages();

    mfcx::CXListCtrl* m_list;
    mfcx::CXImageList m_images;
    mfcx::CXButton* m_restore;
    mfcx::CXButton* m_add;
    mfcx::CXButton* m_edit;
    mfcx::CXButton* m_delete;
    mfcx::CXButton* m_goTo;
    CRegionList m_working;
    CRegionList m_used;
    std::shared_ptr<pvcui::CLatLonFormatterDB> m_positionFormatter;
    std::unique_ptr<mfcx::CTextCtrl> m_editor;
    int m_editRow = -1;
    int m_editColumn = -1;
    std::unique_ptr<QMenu> m_menu;
};
} // namespace hv
