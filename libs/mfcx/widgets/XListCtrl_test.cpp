/*
 * Drives the list with synthetic clicks, keys and resizes and checks its geometry, its posted
 * messages and its painted pixels. The fixture holds one list, which Fill gives three columns of
 * 200, 100 and 100 pixels, so expected positions are simple sums. Edit requests are collected by a
 * CEditOwner and can be read once the list's timer has run and the posted events are delivered.
 * Painting is checked by grabbing the widget and reading pixels at places the list itself reports,
 * or against stored images. Tests that change the application's double-click interval set it back
 * at their end.
 */
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/XListCtrl.h"

#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QTest>

#include <vector>

using namespace mfcx;

namespace
{
// Handed to SetEditMessage and compared in CEditOwner, so a message with another number is not
// recorded.
constexpr UINT kEditMessage = 37521;

// Records the edit messages posted to it as (wParam, lParam).
class CEditOwner : public QObject
{
public:
    // In order of arrival, so tests can check the sequence as well as the content.
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    bool event(QEvent* event) override
    {
        if (event->type() == CMessageEvent::EventType())
        {
            const auto* message = static_cast<CMessageEvent*>(event);
            if (message->m_message == kEditMessage)
                posted.emplace_back(message->m_wParam, message->m_lParam);
            // Every message event counts as handled, recorded or not.
            return true;
        }
        return QObject::event(event);
    }
};

// Each test gets a fresh fixture and so a list with no columns, rows or selection.
class XListCtrl : public zvtest::WidgetTest
{
protected:
    // A list whose columns share exactly `available` pixels.
    void SizeForAvailable(int available, int columns)
    {
        // Adds back what SetColumns takes off the width: one scroll bar and two borders for each
        // column.
        m_list.resize(available + GetSystemMetrics(SM_CXVSCROLL) + columns * 2 * GetSystemMetrics(SM_CXBORDER), 200);
    }
    // Weights 2, 1, 1 over 400 pixels make columns of 200, 100 and 100, one for each alignment.
    // Row 1 reads "Port 1", "1.2 m", "12:11".
    void Fill(int rows)
    {
        const SListColumn columns[] = {{-1, QStringLiteral("Station"), LVCFMT_LEFT, 2},
                                       {-1, QStringLiteral("Height"), LVCFMT_RIGHT, 1},
                                       {-1, QStringLiteral("Time"), LVCFMT_CENTER, 1}};
        // Has to come before SetColumns, which reads the width of the list once and does not
        // follow later changes.
        SizeForAvailable(400, 3);
        m_list.SetColumns(columns);
        for (int r = 0; r < rows; ++r)
            m_list.Model().appendRow({new QStandardItem(QStringLiteral("Port %1").arg(r)),
                                      new QStandardItem(QStringLiteral("%1.2 m").arg(r)),
                                      new QStandardItem(QStringLiteral("12:%1").arg(10 + r))});
    }
    // In viewport coordinates, which is what the mouse functions need when they are given the
    // viewport.
    QPoint CellCentre(int row, int column) const
    {
        return m_list.visualRect(m_list.model()->index(row, column)).center();
    }
    // By logical column, the order in which SetColumns was given them.
    std::vector<int> Widths() const
    {
        std::vector<int> widths;
        for (int c = 0; c < m_list.model()->columnCount(); ++c)
            widths.push_back(m_list.columnWidth(c));
        return widths;
    }
    CXListCtrl m_list;
};

// Runs the cases on one list in turn, so each also shows that SetColumns replaces the columns
// before it.
TEST_F(XListCtrl, ColumnsShareTheWidthByWeight)
{
    struct SCase
    {
        const char* why;
        std::vector<int> weights;
        std::vector<int> widths;
    };
    // The second case asks for 600 pixels where 400 are there, and the weights win. In the third,
    // 400 / 3 is rounded down to 133. The last one has to follow a case with three columns to show
    // that the surplus one is removed.
    const SCase cases[] = {
        {"2:1:1 of 400", {2, 1, 1}, {200, 100, 100}},
        {"weights above the width: each its weight", {300, 200, 100}, {300, 200, 100}},
        {"all zero: equal shares", {0, 0, 0}, {133, 133, 133}},
        {"fewer columns: the rest go", {1, 1}, {200, 200}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        std::vector<SListColumn> columns;
        for (const int weight : c.weights)
            columns.push_back({-1, QStringLiteral("c"), LVCFMT_LEFT, weight});
        SizeForAvailable(400, int(columns.size()));
        m_list.SetColumns(columns);
        EXPECT_EQ(Widths(), c.widths);
        // No sub-item was given, so the identifier is the column's position.
        EXPECT_EQ(m_list.GetSubItemId(1), 1);
    }
}

// The first column is limited to 50 to 150 pixels and has its own identifier, 7; the second has
// neither.
TEST_F(XListCtrl, ADividerDraggedPastALimitSnapsBack)
{
    const SListColumn columns[] = {{7, QStringLiteral("a"), LVCFMT_LEFT, 1, 50, 150}, {-1, QStringLiteral("b"), LVCFMT_LEFT, 1}};
    SizeForAvailable(200, 2);
    m_list.SetColumns(columns);
    EXPECT_EQ(m_list.GetSubItemId(0), 7);
    // Above the maximum, below the minimum and in between: 300 comes back to 150, 10 to 50, and
    // 120 stays.
    for (const auto& [dragged, kept] : {std::pair{300, 150}, {10, 50}, {120, 120}})
    {
        m_list.Header().resizeSection(0, dragged);
        EXPECT_EQ(m_list.columnWidth(0), dragged); // the drag itself is accepted
        // The width is put right from the event loop and not within the resize, so events have to
        // run between the two checks.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_list.columnWidth(0), kept);
    }
    m_list.Header().resizeSection(1, 900); // no limits
    QCoreApplication::processEvents();
    EXPECT_EQ(m_list.columnWidth(1), 900);
}

// Without images the label of row 1 is its whole first cell, 0 to 199, and the columns after it
// end at 299 and 399.
TEST_F(XListCtrl, CellsAreFoundByTheColumnEdges)
{
    Fill(3);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    const QRect label = m_list.visualRect(m_list.model()->index(1, 0));
    struct SCase
    {
        QPoint point;
        bool hit;
        int item, subItem;
    };
    // One pixel past the label is column 1 and 150 past it is column 2, while 250 past it, at 449,
    // lies beyond the last column. The label's own left edge is a miss.
    const SCase cases[] = {
        {label.center(), true, 1, 0},
        {QPoint(label.right() + 1, label.center().y()), true, 1, 1},
        {QPoint(label.right() + 150, label.center().y()), true, 1, 2},
        {QPoint(label.left(), label.center().y()), false, -1, 99},
        {QPoint(label.right() + 250, label.center().y()), false, -1, -1}, // past the last column
        {QPoint(10, 190), false, 99, 99},                                  // below the rows
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        // 99 is no value the hit test would give here, so it shows which outputs were left
        // untouched: both below the rows, the sub-item alone at the left edge.
        int item = 99, subItem = 99;
        EXPECT_EQ(m_list.HitTestCell(&item, &subItem, c.point), c.hit);
        EXPECT_EQ(item, c.item);
        EXPECT_EQ(subItem, c.subItem);
    }
}

// Follows one edit from the request to begin, through the events that end it and those that do
// not, to a read-only list that asks for nothing.
TEST_F(XListCtrl, InPlaceEditingIsAskedForAndEndedByMessages)
{
    const int savedInterval = QApplication::doubleClickInterval();
    // With 0 no press counts as following closely on another, and the list's timer fires as soon
    // as events run.
    QApplication::setDoubleClickInterval(0); // every click counts as a new one
    CEditOwner owner;
    Fill(3);
    m_list.SetEditMessage(kEditMessage);
    m_list.SetNotificationTarget(&owner);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    // Lets the timer fire, delivers what it posted, then returns the records and empties them, so
    // each check sees just the messages since the last one.
    const auto posted = [&]
    {
        QTest::qWait(5); // the request to begin waits out the (zero) double-click time
        QCoreApplication::sendPostedEvents(&owner);
        return std::exchange(owner.posted, {});
    };
    using Posts = std::vector<std::pair<WPARAM, LPARAM>>;

    // The first click selects; a click on the now only selected row asks for an editor.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
    // The row was not selected before this click, so the click selects it and asks for nothing.
    EXPECT_EQ(posted(), Posts{});
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, CellCentre(1, 2));
    // The low half 2 is the code to begin, the high half 2 the column, and the second value the
    // row.
    EXPECT_EQ(posted(), (Posts{{2 | 2 << 16, 1}}));
    // The point holds the row as x and the column as y.
    EXPECT_EQ(m_list.GetEditCell(), QPoint(1, 2));
    // The modifier alone sends this press to the view's own selection, whatever row it lands on.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::ControlModifier, CellCentre(1, 1));
    EXPECT_EQ(posted(), Posts{}); // not with Ctrl

    m_list.SetEditing(true);
    // The cell is forgotten once the editor is reported open.
    EXPECT_EQ(m_list.GetEditCell(), QPoint(-1, -1));
    // A left and a right press each ask for the end, and since nobody calls SetEditing(false) in
    // between, both are posted.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, CellCentre(0, 0));
    QTest::mouseClick(m_list.viewport(), Qt::RightButton, {}, CellCentre(0, 0));
    EXPECT_EQ(posted(), (Posts{{0, 0}, {0, 0}}));
    EXPECT_EQ(m_list.currentIndex().row(), 1); // the clicks were consumed
    // Tab and Space are among the keys that leave the editor open.
    QTest::keyClick(&m_list, Qt::Key_Tab);
    QTest::keyClick(&m_list, Qt::Key_Space);
    EXPECT_EQ(posted(), Posts{});
    // A letter key and a resize each post the other code for ending, 1.
    QTest::keyClick(&m_list, Qt::Key_A);
    m_list.resize(m_list.size() + QSize(10, 0));
    EXPECT_EQ(posted(), (Posts{{1, 0}, {1, 0}}));
    m_list.SetEditing(false);

    // Read-only: clicks and Space do nothing, and the rows are button-face grey.
    m_list.SetReadOnly(true);
    // The selection left from above has to go, or the check below could not tell whether the
    // clicks selected anything.
    m_list.clearSelection();
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, CellCentre(2, 0));
    QTest::mouseDClick(m_list.viewport(), Qt::LeftButton, {}, CellCentre(2, 0));
    QTest::keyClick(&m_list, Qt::Key_Space);
    EXPECT_TRUE(m_list.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(posted(), Posts{});
    const QImage shot = m_list.grab().toImage();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The grab shows the whole list, so the viewport's offset is added. Going 30 pixels right of
    // the centre keeps clear of the centred text and lands on plain background.
    EXPECT_EQ(shot.pixelColor(CellCentre(2, 2) + m_list.viewport()->pos() + QPoint(30, 0)),
              QColor(int(face & 0xFF), int(face >> 8 & 0xFF), int(face >> 16 & 0xFF)));
    QApplication::setDoubleClickInterval(savedInterval);
}

// A double-click on the only selected row is a double-click: no editor is asked for.
TEST_F(XListCtrl, ADoubleClickOnTheSelectedRowAsksForNoEditor)
{
    const int savedInterval = QApplication::doubleClickInterval();
    // The waits of 400 ms below are longer than this, so a timer still running would have fired by
    // their end.
    QApplication::setDoubleClickInterval(300);
    CEditOwner owner;
    Fill(3);
    m_list.SetEditMessage(kEditMessage);
    m_list.SetNotificationTarget(&owner);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    std::vector<int> doubleClicked;
    QObject::connect(&m_list, &QAbstractItemView::doubleClicked,
                     [&](const QModelIndex& index) { doubleClicked.push_back(index.row()); });

    // Selects the row, which the double-click that follows needs in order to meet a pending edit.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    // Without this pause the next press would fall within the double-click time and start no
    // timer, and the case under test would not arise.
    QTest::qWait(400);
    // Through the window, as the system sends it: the second press reaches the list as the double-click.
    QTest::mouseDClick(m_list.windowHandle(), Qt::LeftButton, {},
                       m_list.viewport()->mapTo(&m_list, CellCentre(1, 0)));
    // Gives a request that was not cancelled the time to show up.
    QTest::qWait(400);
    QCoreApplication::sendPostedEvents(&owner);
    EXPECT_TRUE(owner.posted.empty());
    // The list emits the signal itself here, as the view saw no first press; one entry shows that
    // it is not sent twice.
    EXPECT_EQ(doubleClicked, std::vector<int>{1});

    // A single slow click still asks, once its double-click time has passed.
    owner.posted.clear();
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    QCoreApplication::sendPostedEvents(&owner);
    // Posted events have been delivered, but the list has not posted yet: its timer is still
    // running.
    EXPECT_TRUE(owner.posted.empty());
    QTest::qWait(400);
    QCoreApplication::sendPostedEvents(&owner);
    EXPECT_EQ(owner.posted.size(), 1u);
    QApplication::setDoubleClickInterval(savedInterval);
}

// Goes through no selection, a selected row out of view, several selected rows, and the cursor on
// the chosen row.
TEST_F(XListCtrl, ContextMenusOpenOnTheFirstVisibleSelectedRow)
{
    Fill(40);
    // Too low for 40 rows, so that the last one is out of view.
    m_list.resize(m_list.width(), 120);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    // Works out the expected point from the cells of the first and last column, cut to the part
    // inside the list.
    const auto rowCentre = [&](int row) {
        const QRect bounds = m_list.visualRect(m_list.model()->index(row, 0))
                                 .united(m_list.visualRect(m_list.model()->index(row, 2)));
        const QRect visible = QRect(m_list.viewport()->mapToGlobal(bounds.topLeft()), bounds.size()) &
                              QRect(m_list.mapToGlobal(QPoint(0, 0)), m_list.size());
        return visible.center();
    };
    // Outside the list, so that a result at the cursor cannot be mistaken for one on a row.
    QCursor::setPos(m_list.mapToGlobal(QPoint(-50, -50)));
    EXPECT_EQ(GetListContextMenuPoint(&m_list), QCursor::pos()); // nothing selected
    auto* selection = m_list.selectionModel();
    // Selecting through the model does not scroll the row into view.
    selection->select(m_list.model()->index(39, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(GetListContextMenuPoint(&m_list), QCursor::pos()); // selected but scrolled out of view
    // Row 2 is selected before row 1, yet row 1 is expected: the order on screen decides, not that
    // of selecting.
    selection->select(m_list.model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(m_list.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(GetListContextMenuPoint(&m_list), rowCentre(1));
    const QPoint onRow = m_list.viewport()->mapToGlobal(CellCentre(1, 1));
    QCursor::setPos(onRow);
    // On the row, but away from its centre, so the cursor's own position must come back.
    EXPECT_EQ(GetListContextMenuPoint(&m_list), onRow);
}

// Checks the two sides of the limit, a width that just fits and one pixel less, then a width with
// no room at all.
TEST_F(XListCtrl, TextsTooLongEndInAnEllipsis)
{
    const QFontMetrics metrics(QApplication::font());
    const QString text = QStringLiteral("Southampton Dock Head");
    QString same = text;
    // An exact fit counts as fitting and leaves the text alone.
    EXPECT_FALSE(AbbreviateToWidth(metrics, same, metrics.horizontalAdvance(text)));
    EXPECT_EQ(same, text);
    QString shorter = text;
    EXPECT_TRUE(AbbreviateToWidth(metrics, shorter, metrics.horizontalAdvance(text) - 1));
    ASSERT_TRUE(shorter.endsWith(QStringLiteral("...")));
    const QString kept = shorter.chopped(3);
    EXPECT_TRUE(text.startsWith(kept));
    // The longest prefix that leaves room for the ellipsis.
    const int room = metrics.horizontalAdvance(text) - 1 - metrics.horizontalAdvance(QStringLiteral("..."));
    // The two checks together pin down the longest prefix: this one fits and one character more
    // does not.
    EXPECT_LE(metrics.horizontalAdvance(kept), room);
    EXPECT_GT(metrics.horizontalAdvance(text.left(kept.size() + 1)), room);
    QString tiny = text;
    // The room is negative here, and one character is kept all the same.
    EXPECT_TRUE(AbbreviateToWidth(metrics, tiny, 1));
    EXPECT_EQ(tiny, QStringLiteral("S..."));
}

// The abbreviation guessed from glyph advances gives what a bisection over shaped prefixes gives, at
// every width, in several fonts asked in turn, for texts with kerning pairs, ligatures, combining marks,
// joined scripts and the shortest lengths; and the same with the text's width handed in.
TEST_F(XListCtrl, AbbreviationIsTheBisections)
{
    // A plain bisection written out again in the test, so that the expected result does not depend
    // on the code under test.
    const auto bisected = [](const QFontMetrics& metrics, QString& text, int width)
    {
        if (metrics.horizontalAdvance(text) <= width)
            return false;
        const QString ellipsis = QStringLiteral("...");
        const int room = width - metrics.horizontalAdvance(ellipsis);
        qsizetype low = 1, high = text.size() - 1;
        while (low < high)
        {
            const qsizetype mid = (low + high + 1) / 2;
            if (metrics.horizontalAdvance(text.left(mid)) <= room)
                low = mid;
            else
                high = mid - 1;
        }
        text = text.left(std::max<qsizetype>(low, 1)) + ellipsis;
        return true;
    };
    // The fonts differ in size, weight and slant, and so in the advances that the cache holds.
    QFont bold = QApplication::font();
    bold.setPointSize(13);
    bold.setBold(true);
    QFont serif(QStringLiteral("Serif"), 8);
    serif.setItalic(true);
    const QFontMetrics fonts[] = {QFontMetrics(QApplication::font()), QFontMetrics(bold),
                                  QFontMetrics(serif)};
    // Each text aims at one path: the Arabic one goes to the bisection, Greek and Cyrillic stay
    // with the guess but bypass the ASCII cache, kerning pairs and ligatures make the sum of
    // advances differ from the shaped width, and the last three are too short for a guess.
    const QString texts[] = {
        QStringLiteral("1.23 m above Chart Datum"),
        QStringLiteral("HW 12:34 (+01:00) 2.3 m, LW 18:40 0.4 m"),
        QStringLiteral("AVAWAY To Ty Wa LT Yo P."),
        QStringLiteral("office ffi ffl fi fj"),
        QString::fromUtf16(u"Ponta Delgada, Ac\u0327ores e\u0301e\u0301"),
        QString::fromUtf16(u"\u0645\u064A\u0646\u0627\u0621 \u062C\u062F\u0629 1.2 m"),
        QString::fromUtf16(u"\u039B\u03B9\u03BC\u03AC\u03BD\u03B9 \u041F\u043E\u0440\u0442 AY 2.0 m"),
        QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWW"),
        QStringLiteral("iiiiiiiiiiiiiiiiiiiiiiii"),
        QStringLiteral("ab"),
        QStringLiteral("x"),
        QString(),
    };
    for (const QString& text : texts)
    {
        // The widest of the fonts sets the range, so that in each font the text goes from not
        // fitting to fitting.
        int widest = 0;
        for (const QFontMetrics& metrics : fonts)
            widest = std::max(widest, metrics.horizontalAdvance(text));
        // Starts below zero, where even the empty text is too wide and turns into the ellipsis
        // alone.
        for (int width = -2; width <= widest + 2; ++width)
        {
            // The font changes in the innermost loop, so the cache, which holds one font, has to
            // be refilled on nearly every step; a stale entry would show up as a wrong prefix.
            for (std::size_t font = 0; font < std::size(fonts); ++font)
            {
                const QFontMetrics& metrics = fonts[font];
                QString expected = text;
                const bool abbreviates = bisected(metrics, expected, width);
                QString actual = text;
                QString handed = text;
                // Names the text, width and font, since the loops would otherwise hide which
                // combination failed.
                const std::string where =
                    text.toStdString() + " in " + std::to_string(width) + " px, font " + std::to_string(font);
                EXPECT_EQ(AbbreviateToWidth(metrics, actual, width), abbreviates) << where;
                EXPECT_EQ(actual, expected) << where;
                // The overload that is handed the width must agree with the one that measures it.
                EXPECT_EQ(AbbreviateToWidth(metrics, handed, width, metrics.horizontalAdvance(text)),
                          abbreviates)
                    << where;
                EXPECT_EQ(handed, expected) << where;
            }
        }
    }
}

// Images of one colour each, cut from a strip.
CImageList Solid(QSize size, std::initializer_list<QColor> colours)
{
    // Two colours at 12 by 12 make a strip of 24 by 12, with one image after the other.
    QImage strip(size.width() * int(colours.size()), size.height(), QImage::Format_ARGB32);
    int left = 0;
    for (const QColor& colour : colours)
    {
        // The painter is a temporary and ends with the statement, before the strip is read.
        QPainter(&strip).fillRect(QRect(QPoint(left, 0), size), colour);
        left += size.width();
    }
    CImageList list;
    list.Create(size);
    // None of the colours used in these tests equals the mask value.
    list.AddMasked(strip, 0xFF00FF);
    return list;
}

// Takes the bytes apart from the low end: red, green, blue.
QColor Sys(int index)
{
    const COLORREF c = GetSysColor(index);
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

// Checks the layout first, then the pixels, the toggling, the hit test, the blending and finally
// the read-only mode.
TEST_F(XListCtrl, RowsShowTheirCheckBoxAndImageAndAClickTogglesTheCheck)
{
    // All differ clearly, so a single pixel tells which image was drawn.
    const QColor unchecked(200, 200, 200), checked(20, 20, 20), red(220, 0, 0), blue(0, 0, 220);
    Fill(3);
    m_list.SetImageList(Solid(QSize(12, 12), {unchecked, checked}), LVSIL_STATE);
    m_list.SetImageList(Solid(QSize(16, 16), {red, blue}), LVSIL_SMALL);
    m_list.SetCheckBoxes(true);
    // Row 0 is checked with the blue image, row 1 has the red one and no check state, and row 2
    // asks for an image that is not there.
    m_list.Model().item(0, 0)->setData(1, CXListCtrl::ImageRole);
    m_list.Model().item(0, 0)->setData(Qt::Checked, Qt::CheckStateRole);
    m_list.Model().item(1, 0)->setData(0, CXListCtrl::ImageRole);
    m_list.Model().item(2, 0)->setData(7, CXListCtrl::ImageRole); // no such image
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));

    const QRect cell = m_list.visualRect(m_list.model()->index(0, 0));
    const auto rects = m_list.GetItemRects(0);
    EXPECT_GE(cell.height(), 16); // rows grow to the images
    // Four pixels in and one down, as GetItemRects places it.
    EXPECT_EQ(rects.check, QRect(cell.left() + 4, cell.top() + 1, 12, 12));
    // right() is the last pixel of the box, so the 3 is one pixel to get past it and a gap of 2.
    EXPECT_EQ(rects.icon.left(), rects.check.right() + 3);
    EXPECT_EQ(rects.icon.width(), 16);
    EXPECT_EQ(rects.label.left(), rects.icon.right() + 1);
    EXPECT_EQ(rects.label.right(), cell.right());

    // Looks at the middle of the image or box, moved by the viewport's offset because the grab
    // covers the whole list. It grabs anew each time, so it sees the effect of clicks in between.
    const auto pixel = [&](int row, bool icon) {
        const auto r = m_list.GetItemRects(row);
        const QPoint at = (icon ? r.icon.topLeft() + QPoint(8, 8) : r.check.center()) + m_list.viewport()->pos();
        return m_list.grab().toImage().pixelColor(at);
    };
    struct SCase
    {
        int row;
        QColor check, icon;
    };
    // Where the image is missing the window colour must show through.
    for (const auto& c : {SCase{0, checked, blue}, SCase{1, unchecked, red}, SCase{2, unchecked, Sys(COLOR_WINDOW)}})
    {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(pixel(c.row, false), c.check);
        EXPECT_EQ(pixel(c.row, true), c.icon);
    }

    // A click on a check box toggles it and does nothing else; the image is no cell.
    const QPoint box = m_list.GetItemRects(1).check.center();
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, box);
    // The item had no check state, which counts as unchecked, so the first click checks it.
    EXPECT_EQ(m_list.Model().item(1, 0)->data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(pixel(1, false), checked);
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(m_list.Model().item(1, 0)->data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Neither click reached the view, so no row was selected.
    EXPECT_TRUE(m_list.selectionModel()->selectedRows().isEmpty());
    int item = 99, subItem = 99;
    // The image lies left of the label, so it is a miss and the item is set to -1.
    EXPECT_FALSE(m_list.HitTestCell(&item, &subItem, m_list.GetItemRects(1).icon.center()));
    EXPECT_EQ(item, -1);
    EXPECT_TRUE(m_list.HitTestCell(&item, &subItem, m_list.GetItemRects(1).label.center()));
    EXPECT_EQ(std::pair(item, subItem), std::pair(1, 0));

    // Selected in a focused list the image is blended half with the highlight colour.
    QImage canvas(16, 16, QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Called directly with the style, so the test needs neither a selection nor the focus.
    m_list.DrawItemIcon(painter, QPoint(0, 0), 0, ILD_SELECTED);
    painter.end();
    const QColor highlight = Sys(COLOR_HIGHLIGHT), blended = canvas.pixelColor(8, 8);
    // Blended at 128 of 255, which is not quite half, so rounding is allowed for.
    EXPECT_NEAR(blended.red(), (blue.red() + highlight.red()) / 2, 2);
    EXPECT_NEAR(blended.green(), (blue.green() + highlight.green()) / 2, 2);
    EXPECT_NEAR(blended.blue(), (blue.blue() + highlight.blue()) / 2, 2);

    m_list.SetReadOnly(true); // read-only lists keep their checks
    // The box was left unchecked by the second click above and must still be so.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(m_list.Model().item(1, 0)->data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// Compares two grabs that differ just in focus, and takes the bounds of the changed pixels as the
// focus rectangle.
TEST_F(XListCtrl, TheFocusRectangleFramesTheCurrentRowsTextOnlyWithFocus)
{
    Fill(3);
    // An image in front of the text separates the label from the cell, so a frame around the whole
    // cell would fail.
    m_list.SetImageList(Solid(QSize(16, 16), {Qt::red}), LVSIL_SMALL);
    m_list.show();
    QApplication::setActiveWindow(&m_list);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_list));
    // Makes the row current without selecting it. A selected row would also change its background
    // with the focus, and the difference would cover more than the frame.
    m_list.selectionModel()->setCurrentIndex(m_list.model()->index(1, 0), QItemSelectionModel::NoUpdate);
    m_list.setFocus();
    ASSERT_TRUE(m_list.hasFocus());
    const QImage focused = m_list.viewport()->grab().toImage();
    m_list.clearFocus();
    const QImage unfocused = m_list.viewport()->grab().toImage();
    ASSERT_EQ(focused.size(), unfocused.size());

    const QRect label = m_list.GetItemRects(1).label;
    const QRect row(label.topLeft(), QPoint(m_list.visualRect(m_list.model()->index(1, 2)).right(), label.bottom()));
    // Grows to enclose every pixel that differs.
    QRect changed;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    EXPECT_EQ(changed, row); // its outline, from the text (not the image) to the row's right edge
}

// Checks the header with a visible companion, after a resize of the list, and with the companion
// hidden.
TEST_F(XListCtrl, TheHeaderGrowsByItsCompanionAndKeepsItAsWideAsTheList)
{
    Fill(3);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    const int headerHeight = m_list.Header().height();
    const int rowsTop = m_list.viewport()->geometry().top();

    // A child of the list but a local variable: it is destroyed at the end of the test, before the
    // fixture's list, and so is not deleted a second time.
    QWidget companion(&m_list);
    companion.setGeometry(0, headerHeight, 50, 20);
    companion.show();
    m_list.Header().SetCompanion(&companion);
    // The new height is read after the event loop has run.
    QCoreApplication::processEvents();
    // The header grows by the companion's height, 20, and the rows move down by as much.
    EXPECT_EQ(m_list.Header().height(), headerHeight + 20);
    EXPECT_EQ(m_list.viewport()->geometry().top(), rowsTop + 20);

    m_list.resize(m_list.width() + 60, m_list.height());
    QCoreApplication::processEvents();
    // The width goes from 50 to that of the list, while the position and height stay as set above.
    EXPECT_EQ(companion.geometry(), QRect(0, headerHeight, m_list.width(), 20)); // sized, not moved

    companion.hide(); // a hidden companion takes no room
    // Set again after hiding, and the header is then back at its first height.
    m_list.Header().SetCompanion(&companion);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_list.Header().height(), headerHeight);
    EXPECT_EQ(m_list.viewport()->geometry().top(), rowsTop);
}

// Compares a sorted list with a stored image for each style and then checks the state after a
// change of sort column.
TEST_F(XListCtrl, TheSortArrowIsDrawnInBothStyles)
{
    for (const char* style : {"fusion", "windows"})
    {
        SCOPED_TRACE(style);
        zvtest::CScopedStyle scoped{QString::fromLatin1(style)};
        // Built anew for each style, after the style has been put in place, and not taken from the
        // fixture.
        CXListCtrl list;
        const SListColumn columns[] = {{-1, QStringLiteral("Station"), LVCFMT_LEFT, 2},
                                       {-1, QStringLiteral("Height"), LVCFMT_RIGHT, 1},
                                       {-1, QStringLiteral("Time"), LVCFMT_CENTER, 1}};
        list.resize(300, 110);
        list.SetColumns(columns);
        const char* names[] = {"Southampton, Dock Head", "Portsmouth", "Cowes"};
        for (int r = 0; r < 3; ++r)
            list.Model().appendRow({new QStandardItem(QString::fromLatin1(names[r])),
                                    new QStandardItem(QStringLiteral("%1.25 m").arg(r + 3)),
                                    new QStandardItem(QStringLiteral("12:%1").arg(10 + r))});
        list.Header().SetSortIndicator(1, true);
        // Makes row 1 current and selected. The list is not shown and has no focus, so the row has
        // the button-face colour and no focus rectangle.
        list.setCurrentIndex(list.model()->index(1, 0));
        EXPECT_TRUE(zvtest::MatchesGolden(list.grab().toImage(),
                                          QStringLiteral("libs/mfcx/widgets/golden/ListSort_%1.png").arg(QString::fromLatin1(style))));
        // Moves the sort to another column and direction, to see that both are taken over.
        list.Header().SetSortIndicator(2, false);
        EXPECT_EQ(list.Header().sortIndicatorSection(), 2);
        EXPECT_FALSE(list.Header().IsSortAscending());
    }
}
} // namespace
