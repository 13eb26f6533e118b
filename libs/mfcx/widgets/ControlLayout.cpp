/*
 * Places a dialog's controls from stored rectangles and anchor codes. Attach records where each
 * control is, and Resize computes each new place from that record and the total growth since then,
 * never from the current geometry, so halved steps do not add up rounding errors. OffsetControls
 * changes the record itself and places the controls again, and GetMinTrackExtra reads from it how
 * far edges have crossed.
 */
#include "mfcx/widgets/ControlLayout.h"

#include "mfcx/widgets/WindowFacts.h"

#include <algorithm>

namespace mfcx
{
namespace
{
// These codes move the far edge further than the near one, so the size depends on the growth.
bool IsStretching(int code)
{
    return code == 1 || code == 4 || code == 5;
}

// The candidate extra size of one inverted direction.
int Extra(int nearEdge, int farEdge, int code)
{
    // Edges in order need nothing. With near 50 and far 45 the result is 5 + 20 = 25, or 50 for
    // codes 4 and 5, whose size gains only half of the growth.
    if (nearEdge <= farEdge)
        return 0;
    const int extra = nearEdge - farEdge + 20;
    return code == 4 || code == 5 ? 2 * extra : extra;
}
} // namespace

void CControlLayout::ApplyAnchor(int code, int d, int& nearEdge, int& farEdge)
{
    const int half = d / 2; // truncates toward zero: -7 gives -3
    switch (code)
    {
    case 1: farEdge += d; break;
    case 2: nearEdge += d; farEdge += d; break;
    case 3: nearEdge += half; farEdge += half; break;
    case 4: farEdge += half; break;
    case 5: nearEdge += half; farEdge += d; break;
    default: break;
    }
}

CControlLayout::SEntry CControlLayout::MakeEntry(const SLayoutItem& item) const
{
    // The entry is kept even without a control, so its codes still count in IsFixedWidth and
    // IsFixedHeight.
    SEntry entry{item, {}, nullptr};
    if (!m_parent)
        return entry;
    QWidget* control = GetDlgItem(m_parent, item.id);
    if (!control)
        return entry;
    // A control nested deeper is recorded in the layout parent's coordinates; Resize maps it back.
    const QPoint topLeft = control->parentWidget() == m_parent
                               ? control->pos()
                               : control->mapTo(m_parent.data(), QPoint(0, 0));
    // Built from width and height because QRect::right() and bottom() lie one pixel further in.
    entry.rect = {topLeft.x(), topLeft.y(), topLeft.x() + control->width(), topLeft.y() + control->height()};
    entry.control = control;
    return entry;
}

void CControlLayout::Add(std::span<const SLayoutItem> items)
{
    for (const auto& item : items)
        AddItem(item);
}

void CControlLayout::AddItem(const SLayoutItem& item)
{
    m_entries.push_back(MakeEntry(item));
}

void CControlLayout::Attach(QWidget* parent, int initialWidth, int initialHeight)
{
    m_parent = parent;
    m_initialWidth = initialWidth;
    m_initialHeight = initialHeight;
    // The items are copied out first because Add appends to the list being cleared. Reading the
    // rectangles again also drops earlier offsets.
    std::vector<SLayoutItem> items;
    items.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        items.push_back(entry.item);
    m_entries.clear();
    Add(items);
}

void CControlLayout::Resize(int width, int height)
{
    if (m_initialWidth == 0 || !m_parent)
        return;
    const int dx = width - m_initialWidth;
    const int dy = height - m_initialHeight;
    for (const auto& entry : m_entries)
    {
        if (!entry.control)
            continue;
        SEdges r = entry.rect;
        ApplyAnchor(entry.item.horizontal, dx, r.left, r.right);
        ApplyAnchor(entry.item.vertical, dy, r.top, r.bottom);
        // The far edge is raised to the near one, so a control shrunk too far keeps its near edge
        // and gets size zero.
        r.right = std::max(r.right, r.left);
        r.bottom = std::max(r.bottom, r.top);
        QPoint topLeft(r.left, r.top);
        if (entry.control->parentWidget() != m_parent)
            topLeft = entry.control->parentWidget()->mapFrom(m_parent.data(), topLeft);
        entry.control->setGeometry(topLeft.x(), topLeft.y(), r.right - r.left, r.bottom - r.top);
    }
    // Labels drawn over their old place would leave their text smeared.
    for (const auto& entry : m_entries)
        if (entry.control && ClassifyControl(entry.control) == EControlClass::staticText &&
            !GetWindowText(entry.control).isEmpty())
            entry.control->update();
}

bool CControlLayout::IsFixedWidth() const
{
    return std::none_of(m_entries.begin(), m_entries.end(),
                        [](const SEntry& e) { return IsStretching(e.item.horizontal); });
}

bool CControlLayout::IsFixedHeight() const
{
    return std::none_of(m_entries.begin(), m_entries.end(),
                        [](const SEntry& e) { return IsStretching(e.item.vertical); });
}

QSize CControlLayout::GetMinTrackExtra() const
{
    int width = 0;
    int height = 0;
    for (const auto& e : m_entries)
    {
        width = std::max(width, Extra(e.rect.left, e.rect.right, e.item.horizontal));
        height = std::max(height, Extra(e.rect.top, e.rect.bottom, e.item.vertical));
    }
    return {width, height};
}

void CControlLayout::OffsetControls(const std::set<int>& grow, const std::set<int>& move, int dx, int dy)
{
    for (auto& e : m_entries)
    {
        // An id in both sets shifts as a whole: 10 to 50 with dx 15 becomes 25 to 65. In the move
        // set alone, only the near edges shift and the control shrinks.
        if (grow.contains(e.item.id))
        {
            e.rect.right += dx;
            e.rect.bottom += dy;
        }
        if (move.contains(e.item.id))
        {
            e.rect.left += dx;
            e.rect.top += dy;
        }
    }
    if (m_parent)
        Resize(m_parent->width(), m_parent->height());
}
} // namespace mfcx
