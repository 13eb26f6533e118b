#pragma once
// The list and tree views of the document/view layer: the station list and report lists (rows painted
// cell by cell through DrawSubItem, colours by row state through two overridable lookups, the sort
// arrow in the header) and the station tree.

#include "mfcx/widgets/Document.h"
#include "mfcx/widgets/ImageList.h"
#include "mfcx/widgets/XHeaderCtrl.h"
#include "win/Types.h"

#include <QTreeView>

namespace mfcx
{
class CXListView : public QTreeView, public CView
{
public:
    explicit CXListView(QWidget* parent = nullptr);

    QWidget* GetViewWidget() override { return this; }
    void OnActivateView(bool activate, CView* activateView, CView* deactiveView) override;
    bool IsActive() const { return m_active; }

    void SetSortIndicator(int column, bool ascending);
    CXHeaderCtrl& AttachHeader() { return *m_header; }

    // The small images of the rows (LVSIL_SMALL; the view has no check boxes): column 0's ImageRole of
    // CXListCtrl picks a row's image.
    void SetImageList(const CImageList& images, int which);

    // The cell's text from the model, abbreviated to the cell and placed by the column's alignment.
    virtual void DrawSubItem(QPainter& painter, const QRect& rect, int item, int subItem, int format);
    // The row's image from the small images, in style (ILD_SELECTED: highlighted), as the list control.
    virtual void DrawItemIcon(QPainter& painter, QPoint point, int item, UINT style);
    // A derived view recolours rows here; the system colour of the index by default.
    virtual COLORREF GetItemBkColor(int colorIndex);
    virtual COLORREF GetItemTextColor(int colorIndex);

    // Column 0's image and label rectangles of item (the icon empty without small images).
    struct SItemRects
    {
        QRect icon;
        QRect label;
    };
    SItemRects GetItemRects(int item) const;
    int ImagesHeight() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CXHeaderCtrl* m_header;
    bool m_active = false;
    CImageList m_smallImages;
};

class CXTreeView : public QTreeView, public CView
{
public:
    explicit CXTreeView(QWidget* parent = nullptr) : QTreeView(parent) { setHeaderHidden(true); }
    QWidget* GetViewWidget() override { return this; }
};
} // namespace mfcx
