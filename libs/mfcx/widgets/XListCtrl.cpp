/*
 * Implements a report list on top of QTreeView in which the list itself draws its cells and runs
 * the timing of in-place editing. For each cell the delegate picks colours from the row state and
 * calls DrawSubItem, which shortens and aligns the text; GetItemRects gives the geometry shared by
 * painting, check box clicks and hit tests. A press on the sole selected row stores the cell and
 * starts m_editTimer, whose timeout posts the request to edit unless something cancels it first.
 * While the owner keeps m_editing set, clicks, scrolls, resizes and many keys post requests to end
 * the edit instead. Text shortening shares one font cache behind a mutex.
 */
#include "mfcx/widgets/XListCtrl.h"

#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/SystemMetrics.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <numeric>

namespace mfcx
{
namespace
{
// A COLORREF holds red in its lowest byte, then green, then blue, the reverse of the usual RGB
// notation: 0x00D77800 becomes red 0, green 120, blue 215.
QColor SysColour(int index)
{
    const COLORREF c = GetSysColor(index);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Each half is cut to 16 bits before they are joined, so a negative low part cannot spill into the
// high one: (-1, 0) gives 0x0000FFFF and (2, 3) gives 0x00030002. The high half is widened to 32
// unsigned bits first, because shifting it as an int could overflow.
WPARAM MakeWParam(int low, int high)
{
    return WPARAM(std::uint32_t(std::uint16_t(low)) | std::uint32_t(std::uint16_t(high)) << 16);
}

// Paints every cell through the list's DrawSubItem on the colours of its row state.
class CSubItemDelegate : public QStyledItemDelegate
{
public:
    // The list is also the QObject parent and so deletes the delegate; setItemDelegate takes no
    // ownership.
    explicit CSubItemDelegate(CXListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}

    // Colours are settled first, then column 0 gives up part of its cell to the check box and
    // image, and the rest goes to DrawSubItem as text.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool focus = m_list->hasFocus();
        int background = m_list->IsReadOnly() ? COLOR_BTNFACE : COLOR_WINDOW;
        int text = COLOR_WINDOWTEXT;
        // Being disabled is tested before selection, so a selected row of a disabled list looks
        // like its neighbours.
        if (!m_list->isEnabled())
        {
            background = COLOR_BTNFACE;
            text = COLOR_GRAYTEXT;
        }
        else if (selected && focus)
        {
            background = COLOR_HIGHLIGHT;
            text = m_list->IsReadOnly() ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT;
        }
        else if (selected)
        {
            background = COLOR_BTNFACE;
        }
        // The images of a disabled list are blended with the highlight as well, although its rows
        // have no highlight background.
        const UINT iconStyle = !m_list->isEnabled() || (selected && focus) ? ILD_SELECTED : ILD_NORMAL;
        // The pen and font set for this cell must not leak into the next one, which is painted
        // with the same painter.
        painter->save();
        painter->fillRect(option.rect, SysColour(background));
        painter->setPen(SysColour(text));
        painter->setFont(option.font);
        QRect rect = option.rect;
        if (index.column() == 0)
        {
            // The check box and image are placed by the same rectangles that mousePressEvent and
            // HitTestCell use, so what is drawn is what can be clicked.
            const auto rects = m_list->GetItemRects(index.row());
            if (m_list->HasCheckBoxes())
                m_list->DrawItemCheck(*painter, rects.check.topLeft(), index.row(), iconStyle);
            m_list->DrawItemIcon(*painter, rects.icon.topLeft(), index.row(), iconStyle);
            rect = rects.label;
        }
        // The model column is passed as the sub-item, not the identifier from GetSubItemId,
        // because DrawSubItem looks the text up in the model with it.
        m_list->DrawSubItem(*painter, rect, index.row(), index.column(),
                            m_list->GetColumnFormat(index.column()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows tall enough for their images.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The images stand in column 0 alone, and the tallest cell decides the row height, so
        // raising this one cell is enough.
        if (index.column() == 0)
            size.setHeight(std::max(size.height(), m_list->ImagesHeight()));
        return size;
    }

private:
    CXListCtrl* m_list;
};
} // namespace

// Takes the selected rows from the top down and stops at the first whose on-screen part is not
// empty.
QPoint GetListContextMenuPoint(const QAbstractItemView* list)
{
    const QPoint cursor = QCursor::pos();
    if (!list || !list->model() || !list->selectionModel())
        return cursor;
    // Everything is compared in global coordinates, as the cursor position is global.
    const QRect window(list->mapToGlobal(QPoint(0, 0)), list->size());
    QModelIndexList rows = list->selectionModel()->selectedRows();
    // The selection model lists rows in no promised order, so they are sorted before the first
    // visible one is sought.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const int lastColumn = list->model()->columnCount() - 1;
    for (const QModelIndex& row : rows)
    {
        const QRect bounds = list->visualRect(row).united(list->visualRect(row.siblingAtColumn(lastColumn)));
        // A row scrolled out of view has an empty intersection and is passed over. A row from y
        // 290 to 309 in a list ending at 299 keeps 290 to 299, and the centre taken is at 294.
        const QRect visible = QRect(list->viewport()->mapToGlobal(bounds.topLeft()), bounds.size()) & window;
        if (!visible.isEmpty())
            return visible.contains(cursor) ? cursor : visible.center();
    }
    return cursor;
}

namespace
{
// The string that is measured and the string that is appended are the same object, so the room
// reserved matches what is added.
const QString& Ellipsis()
{
    static const QString ellipsis = QStringLiteral("...");
    return ellipsis;
}

// What the abbreviation measures of one font, measured again only when the font changes: the ellipsis's
// width and the glyph advances of ASCII characters (NaN until asked for). The metrics kept hold their font,
// so a match is never a later font at the same address; they are kept to the end, since fonts cannot go
// after the application.
struct SFontWidths
{
    QFontMetrics* metrics = nullptr;
    int ellipsis = 0;
    std::array<qreal, 128> ascii{};
};

// Guards the single cache in FontWidths. AbbreviateToWidth holds it while it reads or fills the
// glyph advances and lets go before it shapes any prefix.
std::mutex& FontWidthsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The widths of the font of metrics; the caller holds FontWidthsMutex.
SFontWidths& FontWidths(const QFontMetrics& metrics)
{
    // There is room for one font; asking for another discards the widths of the previous one.
    static SFontWidths widths;
    if (!widths.metrics || !(*widths.metrics == metrics))
    {
        if (widths.metrics)
            *widths.metrics = metrics;
        else
            widths.metrics = new QFontMetrics(metrics);
        widths.ellipsis = metrics.horizontalAdvance(Ellipsis());
        // NaN marks a glyph not yet measured, since 0 can be a real advance.
        widths.ascii.fill(std::numeric_limits<qreal>::quiet_NaN());
    }
    return widths;
}

// The longest prefix of 1 to text.size() - 1 characters that fits room (1 when none does), as bisection
// over shaped prefixes finds it: widths grow with length.
qsizetype BisectPrefix(const QFontMetrics& metrics, const QString& text, int room)
{
    // The whole text is already known not to fit, so the search ends one character short of it.
    // With 10 characters of which 4 fit, the range 1 to 9 tries 5 (too wide), 3 (fits) and 4
    // (fits), and ends at 4. With one character the loop does not run.
    qsizetype low = 1, high = text.size() - 1;
    while (low < high)
    {
        // Rounded up, so that low = mid makes progress: between 3 and 4, rounding down would try 3
        // for ever.
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    return std::max<qsizetype>(low, 1);
}
} // namespace

// A caller that needs the full width for itself, as DrawCellText does, should use the other
// overload and save measuring the text twice.
bool AbbreviateToWidth(const QFontMetrics& metrics, QString& text, int width)
{
    return AbbreviateToWidth(metrics, text, width, metrics.horizontalAdvance(text));
}

// Adds up glyph advances to guess how many characters fit, corrects the guess with a few shaped
// measurements, and falls back to BisectPrefix when that does not settle it.
bool AbbreviateToWidth(const QFontMetrics& metrics, QString& text, int width, int advance)
{
    // Text that fits leaves before the lock is taken.
    if (advance <= width)
        return false;
    // Must stay held as long as widths is in use, since another thread asking for another font
    // would overwrite the cache.
    std::unique_lock lock(FontWidthsMutex());
    SFontWidths& widths = FontWidths(metrics);
    // Negative when the cell is narrower than the ellipsis; no prefix fits then, and one character
    // is kept.
    const int room = width - widths.ellipsis;
    // At least one character has to go, so this is the longest prefix considered. Texts of one or
    // two characters skip the guess and keep one; an empty text against a negative width becomes
    // just the ellipsis.
    const qsizetype last = text.size() - 1;
    // Shaping a prefix costs as much as laying it out, so the answer of the bisection is guessed from the
    // glyph advances and settled by shaped prefixes next to the guess: the prefix that fits while one
    // character more does not (kerning makes the guess a character or so off). That is the bisection's
    // answer where prefix widths grow with length: in scripts whose letters do not join (those before
    // Hebrew, with their combining marks). Joined scripts change a letter's form as the prefix grows:
    // they, and a guess far off, take the bisection itself.
    qsizetype keep = 1;
    // Surrogate halves lie above this limit too, so text with characters beyond the basic plane
    // also goes to the bisection.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x0590; }))
    {
        lock.unlock();
        keep = BisectPrefix(metrics, text, room);
    }
    else if (last > 1)
    {
        // Fractional advances are summed, because rounding each glyph would add up to an error of
        // several characters in a long text.
        const QFontMetricsF advances(metrics);
        qreal guessed = 0;
        for (qsizetype length = 1; length <= last; ++length)
        {
            const QChar c = text[length - 1];
            // ASCII advances come from the cache, other characters are measured at each
            // occurrence.
            if (c.unicode() < widths.ascii.size())
            {
                // This is the advance of one glyph and hides the parameter of the same name; the
                // reference writes a new measurement straight back to the cache.
                qreal& advance = widths.ascii[c.unicode()];
                if (std::isnan(advance))
                    advance = advances.horizontalAdvance(c);
                guessed += advance;
            }
            else
            {
                guessed += advances.horizontalAdvance(c);
            }
            // Shaped widths are whole pixels, so up to half a pixel over may still round to a fit:
            // with room for 50, a sum of 50.4 goes on and 50.6 stops.
            if (guessed > room + 0.5)
                break;
            keep = length;
        }
        // The cache is not used below this point, so others need not wait for the shaping.
        lock.unlock();
        // Bounds the shaped measurements spent near the guess; a step that takes the count past
        // this number gives up in favour of the bisection.
        constexpr int kMostShaped = 6;
        int shaped = 0;
        const auto fits = [&](qsizetype length)
        {
            ++shaped;
            return metrics.horizontalAdvance(text.left(length)) <= room;
        };
        // Up while one more fits; else down until one fits (1 whether or not it fits).
        bool fitting = false;
        bool settled = true;
        // With a guess of 12 and an answer of 11, this loop finds 13 too wide, and the next one
        // finds 12 too wide and 11 fitting: three measurements in all.
        while (settled && keep < last && fits(keep + 1))
        {
            ++keep;
            fitting = true;
            settled = shaped <= kMostShaped;
        }
        // Skipped after a step up, as the last prefix tried there is already known to fit.
        while (settled && !fitting && keep > 1 && !fits(keep))
        {
            --keep;
            settled = shaped <= kMostShaped;
        }
        if (!settled)
            keep = BisectPrefix(metrics, text, room);
    }
    text = text.left(keep) + Ellipsis();
    return true;
}

// Turns off the tree features of the view and replaces its delegate, header and editing with the
// list's own.
CXListCtrl::CXListCtrl(QWidget* parent) : QTreeView(parent), m_header(new CXHeaderCtrl(this))
{
    setHeader(m_header);
    setModel(&m_model);
    setRootIsDecorated(false);
    // The view then measures one row for all. That holds because ImagesHeight depends on the
    // list's images and not on the row.
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(false); // drawRow draws our own focus rectangle
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view must not open editors of its own; editing runs through the messages of PostEdit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new CSubItemDelegate(this));
    m_header->setStretchLastSection(false);
    // A press on the header or a double-click on a divider may move the cells from under an open
    // editor.
    connect(m_header, &QHeaderView::sectionPressed, this, [this] { EndEditingOnChange(); });
    connect(m_header, &QHeaderView::sectionHandleDoubleClicked, this, [this] { EndEditingOnChange(); });
    m_editTimer.setSingleShot(true);
    connect(&m_editTimer, &QTimer::timeout, this,
            [this]
            {
                // Only while the row is still the one selected.
                const auto selected = selectionModel()->selectedRows();
                // During the wait the owner may have opened an editor, or the keyboard may have
                // moved the selection; the request is then dropped, not put off.
                if (!m_editing && selected.size() == 1 && selected.front().row() == m_editItem)
                    PostEdit(2, m_editSubItem, m_editItem);
            });
}

// Each column gets weight * available / sum, rounded down, so a few pixels may be left over:
// weights 2, 1, 1 over 400 give 200, 100, 100, and three equal shares give 133 each.
void CXListCtrl::SetColumns(std::span<const SListColumn> columns)
{
    const int count = int(columns.size());
    int sum = 0;
    for (const auto& c : columns)
        sum += c.weight;
    // Room for a vertical scroll bar is set aside whether or not one is showing.
    int available = width() - GetSystemMetrics(SM_CXVSCROLL) - count * 2 * GetSystemMetrics(SM_CXBORDER);
    // A weight is also a least width in pixels: 300, 200, 100 in a width of 400 raise it to 600
    // and keep their own values.
    if (available < sum)
        available = sum;
    // The columns must exist before their widths and header texts are set below.
    m_model.setColumnCount(count);
    m_subItems.assign(count, 0);
    m_formats.assign(count, LVCFMT_LEFT);
    // With no columns the body does not run, so the division by count is not reached. The product
    // of weight and width is taken in 64 bits, where an int could overflow.
    for (int j = 0; j < count; ++j)
    {
        const auto& c = columns[j];
        m_header->SetColumnLimits(j, c.minimum, c.maximum);
        // All-zero weights would divide by zero: the columns share equally.
        const int columnWidth = sum != 0 ? int(qint64(c.weight) * available / sum) : available / count;
        m_subItems[j] = c.subItem == -1 ? j : c.subItem;
        m_formats[j] = c.format;
        m_model.setHeaderData(j, Qt::Horizontal, c.title);
        const int align = (c.format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? Qt::AlignRight
                          : (c.format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                               : Qt::AlignLeft;
        m_model.setHeaderData(j, Qt::Horizontal, int(align | Qt::AlignVCenter), Qt::TextAlignmentRole);
        setColumnWidth(j, columnWidth);
    }
}

// The delegate may ask before SetColumns has run, when m_formats is still empty; it then gets left
// alignment.
int CXListCtrl::GetColumnFormat(int column) const
{
    return column >= 0 && std::size_t(column) < m_formats.size() ? m_formats[column] : LVCFMT_LEFT;
}

int CXListCtrl::GetSubItemId(int column) const
{
    return column >= 0 && std::size_t(column) < m_subItems.size() ? m_subItems[column] : column;
}

// Starting an edit also forgets the pending cell, so the owner has to read GetEditCell before it
// calls this with true. Ending an edit leaves the cell and timer alone.
void CXListCtrl::SetEditing(bool editing)
{
    m_editing = editing;
    if (editing)
    {
        m_editTimer.stop();
        m_editItem = -1;
        m_editSubItem = -1;
    }
}

// The palette colours the area outside the rows and the delegate colours the rows from m_readOnly;
// both have to change together.
void CXListCtrl::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    QPalette p = palette();
    p.setColor(QPalette::Base, SysColour(readOnly ? COLOR_BTNFACE : COLOR_WINDOW));
    setPalette(p);
    viewport()->update();
}

// What is written depends on the miss: nothing when no row is hit, the item alone (-1) at or left
// of the text's left edge, both as -1 past the last column. Callers should set both beforehand.
bool CXListCtrl::HitTestCell(int* item, int* subItem, QPoint point) const
{
    // The row under the point wherever it lies across the row, as the control's own hit test finds it.
    const QModelIndex hit = indexAt(QPoint(columnViewportPosition(0) + 1, point.y()));
    if (!hit.isValid())
        return false;
    const QRect label = GetItemRects(hit.row()).label;
    if (point.y() < label.top() || point.y() > label.bottom())
        return false;
    // The check box and image lie left of the label, so they count as no cell.
    if (point.x() <= label.left())
    {
        *item = -1;
        return false;
    }
    *item = hit.row();
    if (point.x() <= label.right())
    {
        *subItem = 0;
        return true;
    }
    int right = label.right();
    // Walks the columns in screen order from the right edge of the first. With widths 200, 100,
    // 100 that edge is 199; x 349 is not below 299 but is below 399, which gives the third column.
    // A hidden section has size 0 and cannot be hit.
    for (int visual = 1; visual < m_header->count(); ++visual)
    {
        const int column = m_header->logicalIndex(visual);
        right += m_header->sectionSize(column);
        if (right > point.x())
        {
            *subItem = column;
            return true;
        }
    }
    *item = -1;
    *subItem = -1;
    return false;
}

// Right-aligned text gives up a further tenth of the cell: 100 pixels leave 86 for it and 96 for
// the other formats.
int GetCellTextRoom(const QRect& rect, int format)
{
    return (format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? rect.width() - rect.width() / 10 - 4
                                                         : rect.width() - 4;
}

// In a cell from 0 to 99 with a text 40 wide and an average character of 6, right alignment starts
// at 99 - 6 - 1 - 40 = 52 and centring at 30.
int GetCellTextLeft(const QFontMetrics& metrics, const QRect& rect, int format, int advance, bool abbreviated)
{
    const int justify = format & LVCFMT_JUSTIFYMASK;
    if (abbreviated || justify == LVCFMT_LEFT)
        return rect.left() + 2;
    if (justify == LVCFMT_RIGHT)
        return std::max(0, rect.right() - metrics.averageCharWidth() - 1 - advance);
    return rect.left() + (rect.width() - advance) / 2;
}

void DrawCellText(QPainter& painter, const QRect& rect, QString text, int format)
{
    const QFontMetrics metrics(painter.font());
    // Measured before the text may be shortened, since both the check for fit and the alignment
    // work from the full width.
    const int advance = metrics.horizontalAdvance(text);
    const bool abbreviated = AbbreviateToWidth(metrics, text, GetCellTextRoom(rect, format), advance);
    painter.save();
    // At least one character and the ellipsis are drawn however narrow the cell is, and the clip
    // keeps them out of the next cell.
    painter.setClipRect(rect);
    // drawText takes the baseline, so the ascent is added to the top edge.
    painter.drawText(GetCellTextLeft(metrics, rect, format, advance, abbreviated),
                     rect.top() + 1 + metrics.ascent(), text);
    painter.restore();
}

void CXListCtrl::DrawSubItem(QPainter& painter, const QRect& rect, int item, int subItem, int format)
{
    DrawCellText(painter, rect, m_model.data(m_model.index(item, subItem)).toString(), format);
}

void CXListCtrl::SetImageList(const CImageList& images, int which)
{
    // Any other kind is ignored without a new layout.
    if (which == LVSIL_SMALL)
        m_smallImages = images;
    else if (which == LVSIL_STATE)
        m_stateImages = images;
    else
        return;
    scheduleDelayedItemsLayout(); // row heights follow the images
    viewport()->update();
}

// The row height may change too, as ImagesHeight counts the state images while check boxes are on.
void CXListCtrl::SetCheckBoxes(bool checkBoxes)
{
    m_checkBoxes = checkBoxes;
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int CXListCtrl::ImagesHeight() const
{
    const int small = m_smallImages.GetImageSize().isEmpty() ? 0 : m_smallImages.GetImageSize().height();
    // The extra pixel is the gap above the check box in GetItemRects: images of 16 and boxes of 12
    // need max(16, 13) = 16.
    const int state = m_checkBoxes && !m_stateImages.GetImageSize().isEmpty()
                          ? m_stateImages.GetImageSize().height() + 1
                          : 0;
    return std::max(small, state);
}

// Lays out check box, image and text from the left. In a cell from 0 to 199 with a 12 pixel box
// and a 16 pixel image, the box takes 4 to 15, the image 18 to 33 and the text 34 to 199.
CXListCtrl::SItemRects CXListCtrl::GetItemRects(int item) const
{
    SItemRects rects;
    const QRect cell = visualRect(m_model.index(item, 0));
    // Without a valid cell all three rectangles stay empty.
    if (!cell.isValid())
        return rects;
    int left = cell.left();
    const QSize state = m_stateImages.GetImageSize();
    if (m_checkBoxes && !state.isEmpty())
    {
        rects.check = QRect(QPoint(cell.left() + 4, cell.top() + 1), state);
        left = rects.check.right() + 1 + 2;
    }
    const QSize small = m_smallImages.GetImageSize();
    // In a column narrower than its images the text starts just past the cell, which leaves its
    // rectangle with no width.
    const int labelLeft = std::min(left + (small.isEmpty() ? 0 : small.width()), cell.right() + 1);
    if (!small.isEmpty())
        rects.icon =
            QRect(QPoint(left, cell.top()), QPoint(std::min(labelLeft, cell.right() + 1) - 1, cell.bottom()));
    rects.label = QRect(QPoint(labelLeft, cell.top()), cell.bottomRight());
    return rects;
}

void CXListCtrl::DrawItemIcon(QPainter& painter, QPoint point, int item, UINT style)
{
    DrawListImage(painter, m_smallImages, m_model.index(item, 0).data(ImageRole), point, style);
}

void DrawListImage(QPainter& painter, const CImageList& images, const QVariant& image, QPoint point, UINT style)
{
    if (images.GetImageSize().isEmpty() || !image.isValid())
        return;
    QImage picture = images.GetImage(image.toInt());
    // An index for which the list yields no picture draws nothing.
    if (picture.isNull())
        return;
    if (style & ILD_SELECTED)
    {
        // Half the highlight colour over the image's own pixels.
        QPainter blend(&picture);
        // This mode keeps the alpha of the picture, so its transparent pixels stay transparent.
        blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor highlight = SysColour(COLOR_HIGHLIGHT);
        // 128 of 255 is about half: a channel of 220 under a highlight of 0 ends near 110.
        highlight.setAlpha(128);
        blend.fillRect(picture.rect(), highlight);
    }
    painter.drawImage(point, picture);
}

void DrawListFocus(QPainter& painter, const QRect& rect)
{
    // The outline below is one pixel smaller each way and needs at least one pixel left.
    if (rect.width() < 2 || rect.height() < 2)
        return;
    painter.save();
    // Exclusive-or with white inverts the pixels, so the dots show on any background and drawing
    // them twice removes them.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 1);
    pen.setDashPattern({1, 1});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // With a pen one pixel wide drawRect covers one pixel more than the width given; without the
    // adjustment the frame would reach past rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

void CXListCtrl::DrawItemCheck(QPainter& painter, QPoint point, int item, UINT)
{
    if (m_stateImages.GetImageSize().isEmpty())
        return;
    // An item without a check state reads as 0 and shows as unchecked, and so does a partially
    // checked one.
    const bool checked = m_model.index(item, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
    m_stateImages.Draw(painter, checked ? 1 : 0, point);
}

void CXListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const
{
    // The cells fill their background, so the focus rectangle has to come after them.
    QTreeView::drawRow(painter, option, index);
    if (!hasFocus() || !currentIndex().isValid() || currentIndex().row() != index.row())
        return;
    // Over the text of the row, to its right edge.
    const QRect label = GetItemRects(index.row()).label;
    // Takes the furthest right edge of the visible columns, as the last logical column need not be
    // the last on screen.
    int right = label.right();
    for (int column = 0; column < m_header->count(); ++column)
        if (!m_header->isSectionHidden(column))
            right = std::max(right, visualRect(m_model.index(index.row(), column)).right());
    DrawListFocus(*painter, QRect(QPoint(label.left(), label.top()), QPoint(right, label.bottom())));
}

// Posts to the target, or to the parent when none is set; without either, or without a message
// number, nothing happens. The message is queued, so m_editing stays set until the owner reacts,
// and several requests to end may arrive for one edit.
void CXListCtrl::PostEdit(int code, int subItem, int item)
{
    QObject* target = m_target ? m_target : parent();
    if (target && m_editMessage != 0)
        PostMessage(target, m_editMessage, MakeWParam(code, subItem), LPARAM(item));
}

void CXListCtrl::EndEditingOnChange()
{
    if (m_editing)
        PostEdit(1, 0, 0);
}

void CXListCtrl::mousePressEvent(QMouseEvent* event)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Presses of all buttons count here, including those that just end an edit.
    const qint64 previous = std::exchange(m_lastClickMs, now);
    const QPoint point = event->position().toPoint();
    // Another press ends the wait to begin an edit.
    m_editTimer.stop();
    // A right press stays available in a read-only list, as it is handled before that test.
    if (event->button() == Qt::RightButton)
    {
        if (m_editing)
        {
            PostEdit(0, 0, 0);
            return;
        }
        QTreeView::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
    {
        QTreeView::mousePressEvent(event);
        return;
    }
    if (m_editing)
    {
        // Clicks on the editor never reach the list; one on the list ends editing.
        PostEdit(0, 0, 0);
        return;
    }
    if (m_readOnly)
        return;
    // Must come before HitTestCell, which takes a check box for a miss and would lead to the
    // selection being cleared.
    if (m_checkBoxes)
    {
        const QModelIndex hit = indexAt(point);
        if (hit.isValid() && GetItemRects(hit.row()).check.contains(point))
        {
            QStandardItem* first = m_model.item(hit.row(), 0);
            if (first)
                first->setData(first->data(Qt::CheckStateRole).toInt() == Qt::Checked ? Qt::Unchecked
                                                                                      : Qt::Checked,
                               Qt::CheckStateRole);
            return;
        }
    }
    const bool modified = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    int item = -1, subItem = -1;
    const bool onCell = HitTestCell(&item, &subItem, point);
    // A press beside the cells drops the selection, unless Shift or Ctrl is held to extend it.
    if (!onCell)
    {
        if (!modified)
            clearSelection();
        return;
    }
    const auto selected = selectionModel()->selectedRows();
    const bool onlySelected = selected.size() == 1 && selected.front().row() == item;
    // The first press of all has previous at -1 and is no double-click. With an interval of 400 ms
    // a press 250 ms after the last one is; with an interval of 0 none is.
    const bool doubleClickTime = previous >= 0 && now - previous < QApplication::doubleClickInterval();
    if (!modified && onlySelected && m_editMessage != 0 && !doubleClickTime)
    {
        // The view does not get this press, so the selection stays as it is and
        // mouseDoubleClickEvent has to step in if a second one follows.
        m_editItem = item;
        m_editSubItem = subItem;
        m_editTimer.start(QApplication::doubleClickInterval());
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CXListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_readOnly)
        return;
    // The second press of a double-click comes as this event alone. When the first one waits to begin an
    // edit, the view never saw it: the double-click is on that row, and no edit begins.
    if (m_editTimer.isActive())
    {
        m_editTimer.stop();
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && index.row() == m_editItem)
        {
            // The view is bypassed here, so the signal goes out once.
            emit doubleClicked(index);
            return;
        }
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void CXListCtrl::keyPressEvent(QKeyEvent* event)
{
    // In a read-only list Space would otherwise reach the view and change the selection.
    if (m_readOnly && event->key() == Qt::Key_Space)
        return;
    // The keys listed leave an open editor alone, all others ask for its end; both kinds then go
    // on to the view.
    switch (event->key())
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Space:
        break;
    default:
        EndEditingOnChange();
    }
    QTreeView::keyPressEvent(event);
}

// With stretching on, the last column on screen takes what the others leave, less one pixel: a
// viewport of 400 with sections 200, 100, 60 gives 400 + 60 - 360 - 1 = 99.
void CXListCtrl::resizeEvent(QResizeEvent* event)
{
    EndEditingOnChange();
    QTreeView::resizeEvent(event);
    const int count = m_header->count();
    if (!m_stretchLast || count == 0)
        return;
    int sum = 0;
    for (int c = 0; c < count; ++c)
        sum += m_header->sectionSize(c);
    const int last = m_header->logicalIndex(count - 1);
    const int lastWidth = m_header->sectionSize(last);
    // When the other columns already fill the viewport the last one keeps one pixel.
    const int wanted = std::max(1, viewport()->width() + lastWidth - sum - 1);
    if (wanted != lastWidth)
        m_header->resizeSection(last, wanted);
}

// The view comes through here for scrolling by wheel, scroll bar or code alike, and the cells move
// away from under the editor in each case.
void CXListCtrl::scrollContentsBy(int dx, int dy)
{
    EndEditingOnChange();
    QTreeView::scrollContentsBy(dx, dy);
}
} // namespace mfcx
