/*
 * Paints a flat list on top of a tree widget. For each cell the delegate turns the enabled,
 * selected and active state into a background and a text colour index, passes both through the
 * view's overridable lookups, then has the view draw icon and text. Once a row's cells are done,
 * drawRow frames the current row if the view is active. Both steps read the same active flag, set
 * by view activation and focus events, and both take the label's start from GetItemRects.
 */
#include "mfcx/widgets/XListView.h"

#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/XListCtrl.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace mfcx
{
namespace
{
// COLORREF keeps red in its lowest byte, so 0xCCFFFF unpacks to red 0xFF, green 0xFF and blue
// 0xCC.
QColor ToColour(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int FormatOf(const QModelIndex& index)
{
    // The header's alignment decides for the whole column; a model that gives none yields 0, which
    // ends as LVCFMT_LEFT.
    const int align = index.model()->headerData(index.column(), Qt::Horizontal, Qt::TextAlignmentRole).toInt();
    return align & Qt::AlignRight ? LVCFMT_RIGHT : align & Qt::AlignHCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
}

class CViewDelegate : public QStyledItemDelegate
{
public:
    explicit CViewDelegate(CXListView* view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        int background = COLOR_WINDOW;
        int text = COLOR_WINDOWTEXT;
        // Disabled is tested first, so a selected row in a disabled view gets the same colours as
        // its neighbours.
        if (!m_view->isEnabled())
        {
            background = COLOR_BTNFACE;
            text = COLOR_GRAYTEXT;
        }
        else if (selected && m_view->IsActive())
        {
            background = COLOR_HIGHLIGHT;
            text = COLOR_HIGHLIGHTTEXT;
        }
        else if (selected)
        {
            background = COLOR_BTNFACE;
            text = COLOR_INACTIVECAPTIONTEXT;
        }
        const UINT iconStyle =
            !m_view->isEnabled() || (selected && m_view->IsActive()) ? ILD_SELECTED : ILD_NORMAL;
        // The view reuses this painter for further cells, so the pen and font set here must not
        // leak out.
        painter->save();
        painter->fillRect(option.rect, ToColour(m_view->GetItemBkColor(background)));
        painter->setPen(ToColour(m_view->GetItemTextColor(text)));
        painter->setFont(option.font);
        QRect rect = option.rect;
        if (index.column() == 0)
        {
            const CXListView::SItemRects rects = m_view->GetItemRects(index.row());
            if (!rects.icon.isEmpty())
                m_view->DrawItemIcon(*painter, rects.icon.topLeft(), index.row(), iconStyle);
            rect = rects.label;
        }
        m_view->DrawSubItem(*painter, rect, index.row(), index.column(), FormatOf(index));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows tall enough for their images.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Column 0 is the only one with an icon; raising its height alone is enough because a row
        // takes its tallest cell.
        if (index.column() == 0)
            size.setHeight(std::max(size.height(), m_view->ImagesHeight()));
        return size;
    }

private:
    CXListView* m_view;
};
} // namespace

CXListView::CXListView(QWidget* parent) : QTreeView(parent), m_header(new CXHeaderCtrl(this))
{
    setHeader(m_header);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(false); // drawRow draws our own focus rectangle
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new CViewDelegate(this));
}

void CXListView::OnActivateView(bool activate, CView* activateView, CView* deactiveView)
{
    m_active = activate;
    CView::OnActivateView(activate, activateView, deactiveView);
}

void CXListView::SetSortIndicator(int column, bool ascending)
{
    m_header->SetSortIndicator(column, ascending);
}

void CXListView::SetImageList(const CImageList& images, int which)
{
    if (which != LVSIL_SMALL)
        return;
    m_smallImages = images;
    scheduleDelayedItemsLayout(); // row heights follow the images
    viewport()->update();
}

int CXListView::ImagesHeight() const
{
    return m_smallImages.GetImageSize().isEmpty() ? 0 : m_smallImages.GetImageSize().height();
}

CXListView::SItemRects CXListView::GetItemRects(int item) const
{
    SItemRects rects;
    if (!model())
        return rects;
    const QRect cell = visualRect(model()->index(item, 0));
    if (!cell.isValid())
        return rects;
    const QSize small = m_smallImages.GetImageSize();
    // The label starts after the image but no further than one past the cell's right edge. With a
    // 16-pixel image, a cell spanning 0 to 99 splits into icon 0 to 15 and label 16 to 99, while a
    // cell spanning 0 to 9 becomes all icon with an empty label at 10.
    const int labelLeft = std::min(cell.left() + (small.isEmpty() ? 0 : small.width()), cell.right() + 1);
    if (!small.isEmpty() && labelLeft > cell.left())
        rects.icon = QRect(QPoint(cell.left(), cell.top()), QPoint(labelLeft - 1, cell.bottom()));
    rects.label = QRect(QPoint(labelLeft, cell.top()), cell.bottomRight());
    return rects;
}

void CXListView::DrawItemIcon(QPainter& painter, QPoint point, int item, UINT style)
{
    if (model())
        DrawListImage(painter, m_smallImages, model()->index(item, 0).data(CXListCtrl::ImageRole), point, style);
}

void CXListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The cells fill their backgrounds here, so the frame has to come afterwards or it would be
    // painted over.
    QTreeView::drawRow(painter, option, index);
    if (!m_active || !currentIndex().isValid() || currentIndex().row() != index.row())
        return;
    // Over the text of the row, to its right edge.
    const QRect label = GetItemRects(index.row()).label;
    // Visual order may differ from column numbers, so the loop takes the furthest right edge among
    // the visible columns.
    int right = label.right();
    for (int column = 0; column < m_header->count(); ++column)
        if (!m_header->isSectionHidden(column))
            right = std::max(right, visualRect(model()->index(index.row(), column)).right());
    DrawListFocus(*painter, QRect(QPoint(label.left(), label.top()), QPoint(right, label.bottom())));
}

void CXListView::DrawSubItem(QPainter& painter, const QRect& rect, int item, int subItem, int format)
{
    if (model())
        DrawCellText(painter, rect, model()->index(item, subItem).data().toString(), format);
}

// An override gets the index chosen for the row's state, not the row: COLOR_BTNFACE means either a
// disabled view or a selected row in an inactive one.
COLORREF CXListView::GetItemBkColor(int colorIndex)
{
    return GetSysColor(colorIndex);
}

COLORREF CXListView::GetItemTextColor(int colorIndex)
{
    return GetSysColor(colorIndex);
}

void CXListView::focusInEvent(QFocusEvent* event)
{
    m_active = true;
    QTreeView::focusInEvent(event);
}

void CXListView::focusOutEvent(QFocusEvent* event)
{
    m_active = false;
    QTreeView::focusOutEvent(event);
}
} // namespace mfcx
