#include "mfcx/widgets/XHeaderCtrl.h"

#include <QResizeEvent>
#include <QTimer>

namespace mfcx
{
CXHeaderCtrl::CXHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setMinimumSectionSize(0); // the column limits are ours
    connect(this, &QHeaderView::sectionResized, this, &CXHeaderCtrl::OnSectionResized);
}

void CXHeaderCtrl::SetColumnLimits(int column, int minimum, int maximum)
{
    if (column < 0)
        return;
    if (std::size_t(column) >= m_minimumWidths.size())
    {
        m_minimumWidths.resize(column + 1, 0);
        m_maximumWidths.resize(column + 1, 0);
    }
    m_minimumWidths[column] = minimum;
    m_maximumWidths[column] = maximum;
}

void CXHeaderCtrl::SetSortIndicator(int column, bool ascending)
{
    // Qt draws its ascending order as the downward arrow; ours points up.
    setSortIndicatorShown(column >= 0);
    setSortIndicator(column, ascending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_sortColumn = column;
    m_sortAscending = ascending;
}

void CXHeaderCtrl::SetCompanion(QWidget* companion)
{
    m_companion = companion;
    emit geometriesChanged(); // the list lays out its header and rows again
}

int CXHeaderCtrl::CompanionHeight() const
{
    return m_companion && m_companion->isVisible() ? m_companion->height() : 0;
}

QSize CXHeaderCtrl::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.rheight() += CompanionHeight();
    return size;
}

void CXHeaderCtrl::resizeEvent(QResizeEvent* event)
{
    QHeaderView::resizeEvent(event);
    if (m_companion && m_companion->isVisible() && parentWidget())
        m_companion->resize(parentWidget()->width(), m_companion->height());
}

void CXHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The sections keep their own height above the companion.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -CompanionHeight()), logicalIndex);
}

void CXHeaderCtrl::OnSectionResized(int column, int, int newSize)
{
    if (column < 0 || std::size_t(column) >= m_minimumWidths.size())
        return;
    int limit = -1;
    if (m_maximumWidths[column] != -1 && newSize > m_maximumWidths[column])
        limit = m_maximumWidths[column];
    else if (m_minimumWidths[column] != -1 && newSize < m_minimumWidths[column])
        limit = m_minimumWidths[column];
    if (limit < 0)
        return;
    // The resize itself is accepted; the correction comes after it, as a posted width.
    QTimer::singleShot(0, this, [this, column, limit] { resizeSection(column, limit); });
}
} // namespace mfcx
