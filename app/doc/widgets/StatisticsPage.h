#pragma once
// What the three statistics pages (extreme statistics, safe periods, tide-over periods) share: a
// read-only rich-text control (dialog item 1000) that scrolls with the wheel but does not zoom, the
// context menu 242 with its item states, and the handlers of Copy, Select All, Print, Scroll List &&
// Chart and of the refresh message 2024 that the page's value controls send.

#include "doc/PredictorPage.h"
#include "terx/widgets/TerPrint.h"

#include <QPoint>

#include <memory>

class QMenu;

namespace hv
{
// The rich-text control of a statistics page.
class CStatisticsTer : public terx::CTerPrint
{
public:
    explicit CStatisticsTer(QWidget* parent = nullptr) : CTerPrint(true, false, parent) {}
    // Ctrl+wheel is swallowed: nothing scrolls and nothing zooms.
    bool OnMouseWheel(QWheelEvent* event) override;
};

class CStatisticsPage : public CPredictorPage
{
public:
    static constexpr int kRichTextId = 1000;
    static constexpr int kMenuId = 242;
    static constexpr int kCommandCopy = 629;
    static constexpr int kCommandSelectAll = 625;
    static constexpr int kCommandPrint = 32810;
    static constexpr int kCommandScrollListAndChart = 32866;
    // WM_USER + 1000.
    static constexpr unsigned kRefreshMessage = 2024;

    // Takes the page's own control.
    CStatisticsPage(CPredictor* predictor, std::unique_ptr<CStatisticsTer> richText,
                    const QString& caption = {});
    ~CStatisticsPage() override;

    CStatisticsTer* GetRichText() const { return m_richText; }

    // The context menu at a point in screen coordinates: only over the rich text.
    void OnContextMenu(QWidget* window, const QPoint& screenPoint);
    // The first pop-up of menu 242 ("TideHeight"), every command's action carrying its id as data.
    static std::unique_ptr<QMenu> CreateContextMenu();
    // Enables the items that can run now and greys the others.
    void OnInitMenuPopup(QMenu* menu, int index, bool systemMenu);

    long OnRefreshRequest();
    void OnCopy();
    void OnSelectAll();
    // Prints the rich text with the station header and footer; failures are reported.
    void OnPrint();
    void OnScrollListAndChart();

protected:
    // Shows the menu at the point; the chosen command comes back to the page.
    virtual void TrackPopupMenu(QMenu& menu, const QPoint& screenPoint);
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CStatisticsTer* m_richText; // a child of the page
};
} // namespace hv
