#pragma once
// The program's report list: rows painted cell by cell through DrawSubItem, a read-only mode, columns
// weighted to the width with limits kept by the header, an optional stretching last column, and the
// in-place editing protocol: the list posts its edit message to the notification target with
// wParam MAKEWPARAM(2, sub-item) and lParam the row to begin editing a cell, MAKEWPARAM(0, 0) when a
// click on the list ends editing and MAKEWPARAM(1, 0) when a scroll, header action, resize or key
// does. The owner shows the editor and calls SetEditing. The request to begin waits out the double-click
// time: a second click within it is a double-click (doubleClicked), not an edit.

#include "mfcx/widgets/ImageList.h"
#include "mfcx/widgets/XHeaderCtrl.h"
#include "win/Types.h"

#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <span>
#include <vector>

class QFontMetrics;
class QPainter;

namespace mfcx
{
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr int LVCFMT_JUSTIFYMASK = 3;

inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;

inline constexpr UINT ILD_NORMAL = 0x0000;
inline constexpr UINT ILD_SELECTED = 0x0004; // blended with the highlight colour

// Shortens the text so that it fits the width, ending it in "..."; false (and unchanged) when it fits.
// The longest prefix that fits beside the "..." stays, at least one character.
bool AbbreviateToWidth(const QFontMetrics& metrics, QString& text, int width);
// The same for a text whose width, metrics.horizontalAdvance(text), the caller already has.
bool AbbreviateToWidth(const QFontMetrics& metrics, QString& text, int width, int advance);

// Where a context menu of the list opens: the cursor when it lies on the first visible selected row
// (in row order), else that row's visible part's centre; the cursor when no selected row is in view.
QPoint GetListContextMenuPoint(const QAbstractItemView* list);

// Draws a cell's text: abbreviated to the cell (then always from the left), else placed by the format.
void DrawCellText(QPainter& painter, const QRect& rect, QString text, int format);
// The width a cell's text may take before DrawCellText abbreviates it.
int GetCellTextRoom(const QRect& rect, int format);
// Where DrawCellText starts a text of that advance (the full text's), abbreviated or not.
int GetCellTextLeft(const QFontMetrics& metrics, const QRect& rect, int format, int advance, bool abbreviated);

// Draws image index image (a row's ImageRole) of images at point; with ILD_SELECTED half the highlight
// colour over its own pixels. Nothing when the list has no images or the row no image.
void DrawListImage(QPainter& painter, const CImageList& images, const QVariant& image, QPoint point, UINT style);

// The focus rectangle of a row: dotted, inverting what lies below, over rect.
void DrawListFocus(QPainter& painter, const QRect& rect);

struct SListColumn
{
    int subItem = -1; // -1: the column's position
    QString title;
    int format = LVCFMT_LEFT;
    int weight = 1;
    int minimum = -1; // -1: no limit
    int maximum = -1;
};

class CXListCtrl : public QTreeView
{
public:
    explicit CXListCtrl(QWidget* parent = nullptr);

    // Column 0's item holds the row's image index (ImageRole) and its check state (Qt::CheckStateRole).
    static constexpr int ImageRole = Qt::UserRole + 1;

    QStandardItemModel& Model() { return m_model; }
    CXHeaderCtrl& Header() { return *m_header; }

    // Columns sharing the width by weight (equal shares when every weight is 0); surplus columns go.
    void SetColumns(std::span<const SListColumn> columns);
    int GetColumnFormat(int column) const;
    int GetSubItemId(int column) const;

    void SetEditMessage(UINT message) { m_editMessage = message; }
    void SetNotificationTarget(QObject* target) { m_target = target; }
    void SetEditing(bool editing);
    bool IsEditing() const { return m_editing; }
    QPoint GetEditCell() const { return {m_editItem, m_editSubItem}; } // (item, sub-item)
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_readOnly; }
    void SetStretchLastColumn(bool stretch) { m_stretchLast = stretch; }
    // LVSIL_SMALL: the row images; LVSIL_STATE: image 0 unchecked, 1 checked. An empty list removes it.
    void SetImageList(const CImageList& images, int which);
    // Check boxes before the row images, drawn from the state images; a click on one toggles it.
    void SetCheckBoxes(bool checkBoxes);
    bool HasCheckBoxes() const { return m_checkBoxes; }

    // Where a row's first cell puts its check box, image and text (viewport coordinates).
    struct SItemRects
    {
        QRect check; // empty without check boxes
        QRect icon;  // empty without row images
        QRect label;
    };
    SItemRects GetItemRects(int item) const;
    int ImagesHeight() const; // the row height the images need

    // The row and column under a point of the viewport; false (item -1) left of the first cell or past
    // the last column.
    bool HitTestCell(int* item, int* subItem, QPoint point) const;

    // Paints one cell's text, abbreviated to fit and placed by the column format.
    virtual void DrawSubItem(QPainter& painter, const QRect& rect, int item, int subItem, int format);
    // The row's image from the small image list, if any; style ILD_NORMAL or ILD_SELECTED.
    virtual void DrawItemIcon(QPainter& painter, QPoint point, int item, UINT style);
    // State image 1 when the row is checked, else 0, if there is a state image list.
    virtual void DrawItemCheck(QPainter& painter, QPoint point, int item, UINT style);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void PostEdit(int code, int subItem, int item);
    void EndEditingOnChange();

    QStandardItemModel m_model;
    CXHeaderCtrl* m_header;
    UINT m_editMessage = 0;
    bool m_editing = false;
    int m_editItem = -1;
    int m_editSubItem = -1;
    qint64 m_lastClickMs = -1;
    QTimer m_editTimer;
    bool m_readOnly = false;
    bool m_stretchLast = false;
    std::vector<int> m_subItems;
    std::vector<int> m_formats;
    QObject* m_target = nullptr;
    CImageList m_smallImages;
    CImageList m_stateImages;
    bool m_checkBoxes = false;
};
} // namespace mfcx
