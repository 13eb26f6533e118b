#pragma once
// The station tree (the "filter"): every station of the loaded data under a "Ports" and a "Streams"
// branch, each item with a three-state image of whether it is included in the list and the chart, and
// the commands that include or exclude stations and move the list and the chart to them.

#include "mfcx/widgets/XListView.h"

#include <QString>
#include <QStringList>

#include <any>
#include <map>
#include <memory>
#include <vector>

class QStandardItem;
class QStandardItemModel;

namespace hv
{
class CFeature_Point;

class CViewTree : public mfcx::CXTreeView
{
public:
    // State images: excluded, included, mixed.
    enum EState
    {
        StateExcluded = 1,
        StateIncluded = 2,
        StateMixed = 3
    };
    static constexpr int kBranchCode = 0x4000;
    static constexpr int ID_INCLUDE = 32794;
    static constexpr int ID_EXCLUDE = 32795;
    static constexpr int ID_SCROLL_CHART_BRANCH = 32796;
    static constexpr int ID_SCROLL_FILTER = 32797;
    static constexpr int ID_SCROLL_LIST = 32798;
    static constexpr int ID_SCROLL_LIST_AND_CHART = 32866;
    static constexpr int ID_SCROLL_CHART = 32786;
    static constexpr int ID_PROPERTIES = 32772;
    static constexpr int ID_COPY = 57634;
    static constexpr int ID_EXPORT = 32983;

    explicit CViewTree(QWidget* parent = nullptr);
    ~CViewTree() override;

    void OnInitialUpdate() override;
    void OnUpdate(mfcx::CView* sender, mfcx::LPARAM hint, const std::any& object) override;

    void Rebuild();

    // Items: a branch's model index or a station's; the caret is the current index.
    QModelIndex FindStation(const CFeature_Point* station) const;
    QModelIndex FindBranch(const QString& group) const;
    static CFeature_Point* GetStation(const QModelIndex& index);
    static bool IsBranch(const QModelIndex& index);
    int GetState(const QModelIndex& index) const;
    QString GetText(const QModelIndex& index) const;

    // The popup (0 "AreaBranches", 1 "CustomBranches", 2 "AreaLeafs", 3 "CustomLeafs", 4 "Excluded") for
    // the caret item, -1 without one; and its command ids after the "Include" fix-up (0 a separator).
    int GetContextMenu() const;
    std::vector<int> GetPopupCommands(int popup);
    // The popup's default item; 0 when none.
    int GetDefaultCommand(int popup) const;

    void OnInclude(bool include);
    void ScrollChartToBranch();
    void ScrollFilterToSelection();
    void ScrollListAndChart();
    void SyncCaretWithSelection();
    // What a double-click (or Enter on a station) does: the default item, when enabled, to the main frame.
    void RunDefaultCommand();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnCurrentChanged(const QModelIndex& current);
    QStandardItem* ItemOfStation(const CFeature_Point* station) const;
    void SetStationState(const CFeature_Point* station, int state);
    void UpdateBranchState(QStandardItem* branch);
    // The first station below the item (the item itself for a station); null when none.
    CFeature_Point* FirstStationBelow(const QModelIndex& index) const;
    void PostCommand(int id);

    std::unique_ptr<QStandardItemModel> m_model;
    QStringList m_groups;
    std::map<QString, QStandardItem*> m_branches; // by path key ("%d,")
    std::map<const CFeature_Point*, QStandardItem*> m_stations;
    bool m_changingSelection = false;
    // The popups as loaded; "Include" is removed and put back in place between uses.
    std::vector<std::vector<int>> m_popups;
};
} // namespace hv
