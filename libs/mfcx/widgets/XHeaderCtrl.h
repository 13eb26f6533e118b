#pragma once
// The header of the program's lists: column widths kept within limits (a drag past a limit is
// accepted, then the column snaps back) and the sort arrow.

#include <QHeaderView>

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

private:
    void OnSectionResized(int column, int oldSize, int newSize);

    int m_sortColumn = -1;
    bool m_sortAscending = true;
    std::vector<int> m_minimumWidths;
    std::vector<int> m_maximumWidths;
};
} // namespace mfcx
