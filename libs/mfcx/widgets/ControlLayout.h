#pragma once
// Anchored layout of a dialog's controls: each control keeps the rectangle it had when the layout was
// attached and moves or stretches by the growth of the parent's client area since then, by one anchor
// code per direction. Positions are absolute (Qt layouts cannot move an edge by half the growth or clamp
// a control to zero size). Children without an entry are never moved.

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <set>
#include <span>
#include <vector>

namespace mfcx
{
// Anchor codes, the same in both directions (near edge = left or top; d = growth, d/2 truncated):
// 0 fixed, 1 stretch (far + d), 2 move (both + d), 3 move by half (both + d/2), 4 stretch by half
// (far + d/2), 5 near + d/2 and far + d. Codes above 5 act like 0.
struct SLayoutItem
{
    int id = 0;
    int horizontal = 0;
    int vertical = 0;
};

class CControlLayout
{
public:
    // Edges as the window rectangle gives them, right and bottom just outside; may become inverted
    // through negative offsets.
    struct SEdges
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };
    struct SEntry
    {
        SLayoutItem item;
        SEdges rect;                // in the parent's client coordinates, at attachment
        QPointer<QWidget> control;  // null when the control did not exist
    };

    CControlLayout() = default;
    explicit CControlLayout(std::span<const SLayoutItem> items) { Add(items); }

    // Appends entries; once attached, each takes the current rectangle of the parent's control.
    void Add(std::span<const SLayoutItem> items);
    void AddItem(const SLayoutItem& item);

    // Takes every entry's rectangle and control again from the parent.
    void Attach(QWidget* parent, int initialWidth, int initialHeight);
    // Places every existing control for the new client size; nothing before Attach.
    void Resize(int width, int height);

    bool IsFixedWidth() const;
    bool IsFixedHeight() const;
    // The width and height the window needs beyond its initial size, for rectangles inverted by offsets.
    QSize GetMinTrackExtra() const;
    // Grows (right, bottom) or moves (left, top) the stored rectangles of the listed ids, then re-applies.
    void OffsetControls(const std::set<int>& grow, const std::set<int>& move, int dx, int dy);

    const std::vector<SEntry>& Entries() const { return m_entries; }
    QWidget* GetParent() const { return m_parent; }

    // One anchor code applied to a near and far edge for a growth d.
    static void ApplyAnchor(int code, int d, int& nearEdge, int& farEdge);

private:
    SEntry MakeEntry(const SLayoutItem& item) const;

    QPointer<QWidget> m_parent;
    int m_initialWidth = 0;
    int m_initialHeight = 0;
    std::vector<SEntry> m_entries;
};
} // namespace mfcx
