#pragma once
// The header of the program's lists: column widths kept within limits (a drag past a limit is
// accepted, then the column snaps back), the sort arrow, and an optional companion window below the
// sections: the header grows by its height and keeps it as wide as the list.

#include <QHeaderView>
#include <QPointer>

#include <vector>

namespace mfcx
{
class CXHeaderCtrl : public QHeaderView
{
public:
    explicit CXHeaderCtrl(QWidget* parent = nullptr);

    // -1: no limit. The limit lists grow as needed.
    void SetColumnLimits(int column, int minimum, int maximum);
    // The arrow on that column only; -1 removes it.
    void SetSortIndicator(int column, bool ascending);
    int GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }

    // The caller places the companion; null removes it. Only a visible companion takes room.
    void SetCompanion(QWidget* companion);
    QWidget* GetCompanion() const { return m_companion; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void OnSectionResized(int column, int oldSize, int newSize);
    int CompanionHeight() const;

    int m_sortColumn = -1;
    bool m_sortAscending = true;
    std::vector<int> m_minimumWidths;
    std::vector<int> m_maximumWidths;
    QPointer<QWidget> m_companion;
};
} // namespace mfcx
