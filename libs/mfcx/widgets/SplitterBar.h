#pragma once
// Two small controls: a bar the user drags to share space between the controls on either side of it,
// and a drop-down combo box that keeps the last texts entered at the top of its list.

#include "win/Types.h"

#include <QComboBox>
#include <QFrame>
#include <QPointer>

#include <cstdint>
#include <vector>

namespace mfcx
{
// On release the bar sends its target the message with its control id and the address of two int32
// values (dx, dy), the movement along its axis; the target moves the controls. Each neighbour keeps at
// least 20 pixels. While dragging, a tracker bar drawn over the parent shows where the bar would go.
class CSplitterBar : public QFrame
{
public:
    static constexpr int kMinimumNeighbour = 20;

    CSplitterBar(QObject* target, UINT message, std::vector<int> idsBefore, std::vector<int> idsAfter,
                 QWidget* parent = nullptr);
    ~CSplitterBar() override;

    // 1: wider than high, moves up and down; 0: moves left and right.
    int GetOrientation();
    bool IsDragging() const { return m_dragging; }
    // Where the tracker stands now, in the parent's coordinates.
    QRect GetTrackerRect() const { return m_barRect; }

    // Paints the tracker; the default fills it with the button-face colour.
    virtual void DrawTracker(QPainter& painter, const QRect& rect);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPoint Constrain(QPoint point);
    QPoint Clamp(QPoint point) const;
    void EndDrag();
    int Limit(const std::vector<int>& ids);

    int m_orientation = -1;
    bool m_dragging = false;
    QRect m_barRect;
    QPoint m_start, m_last;
    QRect m_limits;
    QPointer<QWidget> m_previousFocus;
    QPointer<QObject> m_target;
    UINT m_message;
    std::vector<int> m_before, m_after;
    QWidget* m_tracker = nullptr;
};

// The target is posted the message with (0, 0) on an edit or a choice from the list, and with (1, 0) on
// Enter when Enter notifies.
class CComboBoxHistory : public QComboBox
{
public:
    explicit CComboBoxHistory(QWidget* parent = nullptr, int id = 0, bool enterNotifies = false);

    void SetNotify(QObject* target, UINT message);
    // The text goes to the top of the list; a same text in other letters' case is dropped, and the list
    // keeps at most GetMaxCount texts. The edit box's text stays as it was.
    void AddToHistory(const QString& text);
    // AddToHistory keeping the edit box's selection; an empty text does nothing.
    void SetTextKeepSelection(const QString& text);

    int GetMaxCount() const { return m_maxCount; }
    // Texts kept (and rows shown) at most; applies to the texts added from now on.
    void SetMaxCount(int count)
    {
        m_maxCount = count;
        setMaxVisibleItems(count);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Enter, and the clipboard keys on the edit; false for other keys.
    bool HandleKey(const QKeyEvent& key);
    void Notify(int wParam);

    int m_maxCount = 6;
    QPointer<QObject> m_target;
    UINT m_message = 0;
    bool m_enterNotifies;
};
} // namespace mfcx
