#pragma once
// The station list and the station tree as the main frame shows them, each in a docking panel: the
// panel forwards the document's updates to the view, and the view names its panel.

#include "dockbase/DockView.h"
#include "shell/widgets/ViewList.h"
#include "shell/widgets/ViewTree.h"

#include <QString>

namespace hv
{
class CViewListDock : public dockbase::CDockViewT<CViewList>
{
public:
    static constexpr const char* kPanelName = "List View";

    // The panel that holds the view is its parent; it takes the name "List View".
    explicit CViewListDock(QWidget* parent = nullptr);

    // The name of the panel of that number: "List View-<number>".
    static QString MakePanelName(unsigned number);

protected:
    bool event(QEvent* event) override;

private:
    void OnPrintPreview();
};

class CViewTreeDock : public dockbase::CDockViewT<CViewTree>
{
public:
    explicit CViewTreeDock(QWidget* parent = nullptr);
};
} // namespace hv
