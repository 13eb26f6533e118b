#include "mfcx/widgets/XListView.h"

#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/XListCtrl.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace mfcx
{
namespace
{
QColor ToColour(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

int FormatOf(const QModelIndex& index)
{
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
        painter->save();
        painter->fillRect(option.rect, ToColour(m_view->GetItemBkColor(background)));
        painter->setPen(ToColour(m_view->GetItemTextColor(text)));
        painter->setFont(option.font);
        m_view->DrawSubItem(*painter, option.rect, index.row(), index.column(), FormatOf(index));
        painter->restore();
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
    setAllColumnsShowFocus(true);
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

void CXListView::DrawSubItem(QPainter& painter, const QRect& rect, int item, int subItem, int format)
{
    if (model())
        DrawCellText(painter, rect, model()->index(item, subItem).data().toString(), format);
}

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
