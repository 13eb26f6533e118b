#pragma once
// The station tree (the "filter"): every station of the loaded data under a "Ports" and a "Streams"
// branch, each item with a three-state image of whether it is included in the list and the chart, and
// the commands that include or exclude stations and move the list and the chart to them.

#include "mfcx/widgets/SizedIcon.h"
#include "mfcx/widgets/XListView.h"
#include "pmx/DisplayPalette.h"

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

class CViewTree : public mfcx::CXTreeView,
                  public pmx::CInterestObserver<pmx::CInterestSubject_DisplayPaletteInterface>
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
    // The state images: excluded, included, mixed.
    static constexpr int IDI_STATE_MIXED = 290;
    static constexpr int IDI_STATE_EXCLUDED = 291;
    static constexpr int IDI_STATE_INCLUDED = 292;

    explicit CViewTree(QWidget* parent = nullptr);
    ~CViewTree() override;

    void OnInitialUpdate() override;
    bool IsSubscribed() const { return m_subscribed; }
    // Takes the tooltip down and has tips shown even while the window is inactive (after the panel lost the
    // focus, as at the initial update).
    void RecreateToolTip();
    // The image shown for a state; null when the state images did not load (the item then shows a check
    // state instead).
    QPixmap GetStateImage(int state) const;
    // Where the item's state image is drawn, in viewport coordinates.
    QRect GetStateImageRect(const QModelIndex& index) const;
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
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void OnInterestChanged(void* hint) override;
    void LoadStateImages();
    void SetItemState(QStandardItem* item, int state);
    // Whether the tree is the current view of its frame (true without a frame).
    bool IsFramesCurrentView() const;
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
    bool m_subscribed = false;
    // Icons 290, 291, 292 and 290 for the states 0 to 3.
    mutable std::vector<mfcx::CSizedIcon> m_stateImages; // handles follow the palette when asked for
    // The popups as loaded; "Include" is removed and put back in place between uses.
    std::vector<std::vector<int>> m_popups;
};
} // namespace hv
