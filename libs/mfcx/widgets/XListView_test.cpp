/*
 * Tests the list view mainly by reading pixels from grabbed images. One test takes a selected and
 * an unselected row through the inactive, active and disabled states, with an override that
 * recolours plain rows. The other compares an inactive and an active shot of the same rows to
 * isolate the focus frame, then checks that selecting a row tints its image. Activation is driven
 * by direct OnActivateView calls, so neither test has to give the view keyboard focus.
 */
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/XListCtrl.h"
#include "mfcx/widgets/XListView.h"

#include "testing/widgets/WidgetTest.h"

#include <QStandardItemModel>
#include <QTest>

using namespace mfcx;

namespace
{
// Rows on a window background come out pale yellow, as a report marks its rows.
class CYellowView : public CXListView
{
public:
    COLORREF GetItemBkColor(int colorIndex) override
    {
        return colorIndex == COLOR_WINDOW ? RGB(0xFF, 0xFF, 0xCC) : CXListView::GetItemBkColor(colorIndex);
    }
};

using XListView = zvtest::WidgetTest;

QColor ToColour(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TEST_F(XListView, RowColoursFollowSelectionActivityAndTheDerivedLookups)
{
    QStandardItemModel model;
    for (int r = 0; r < 3; ++r)
        model.appendRow({new QStandardItem(QStringLiteral("Row %1").arg(r)), new QStandardItem(QStringLiteral("x"))});
    CYellowView view;
    view.setModel(&model);
    view.resize(240, 120);
    // Selecting leaves the current index unset, so no focus frame can disturb the sampled pixels.
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto pixel = [&](int row) {
        const QRect cell = view.visualRect(model.index(row, 1));
        // visualRect is in viewport coordinates but the grab covers the whole view, hence the
        // added viewport position. The point lies near the right edge of column 1, clear of the
        // left-aligned text.
        return view.grab().toImage().pixelColor(view.viewport()->pos() + cell.topLeft() + QPoint(cell.width() - 3, 2));
    };
    view.OnActivateView(false, nullptr, &view);
    EXPECT_EQ(pixel(0), QColor(0xFF, 0xFF, 0xCC));
    EXPECT_EQ(pixel(1), ToColour(GetSysColor(COLOR_BTNFACE)));
    // The selection of an inactive view stays readable: its text is not the colour of its background.
    EXPECT_NE(GetSysColor(COLOR_INACTIVECAPTIONTEXT), GetSysColor(COLOR_BTNFACE));
    view.OnActivateView(true, &view, nullptr);
    EXPECT_TRUE(view.IsActive());
    EXPECT_EQ(pixel(1), ToColour(GetSysColor(COLOR_HIGHLIGHT)));
    view.setEnabled(false);
    // Row 0 loses its yellow because a disabled view asks for COLOR_BTNFACE, which the override
    // passes on to the base lookup.
    EXPECT_EQ(pixel(0), ToColour(GetSysColor(COLOR_BTNFACE)));

    view.SetSortIndicator(1, false);
    EXPECT_EQ(view.AttachHeader().GetSortColumn(), 1);
    EXPECT_TRUE(view.AttachHeader().isSortIndicatorShown());
    EXPECT_EQ(view.GetViewWidget(), &view);
}

// Rows show their images before the text, highlighted while selected in the active view; the active view
// frames the current row from its text to the row's right edge.
TEST_F(XListView, RowImagesAndTheFocusRectangleOfTheActiveView)
{
    QStandardItemModel model;
    for (int r = 0; r < 3; ++r)
        model.appendRow({new QStandardItem(QStringLiteral("Row %1").arg(r)), new QStandardItem(QStringLiteral("x"))});
    model.item(0, 0)->setData(0, CXListCtrl::ImageRole);
    model.item(2, 0)->setData(5, CXListCtrl::ImageRole); // no such image: nothing drawn
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    CImageList images;
    images.Create(QSize(16, 16));
    images.AddMasked(red, 0xFF00FF);
    CXListView view;
    view.setModel(&model);
    view.SetImageList(images, LVSIL_SMALL);
    view.resize(240, 120);
    // NoUpdate makes row 1 current without selecting it, so the two shots below differ there only
    // by the frame.
    view.selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::NoUpdate);

    const CXListView::SItemRects rects = view.GetItemRects(0);
    EXPECT_EQ(rects.icon.width(), 16);
    EXPECT_EQ(rects.label.left(), rects.icon.right() + 1);
    EXPECT_GE(view.visualRect(model.index(0, 0)).height(), 16);
    const auto at = [&](const QImage& shot, int row, int x) {
        return shot.pixelColor(view.GetItemRects(row).icon.topLeft() + QPoint(x, 8));
    };
    view.OnActivateView(false, nullptr, &view);
    const QImage inactive = view.viewport()->grab().toImage();
    EXPECT_EQ(at(inactive, 0, 8), QColor(Qt::red));
    EXPECT_EQ(at(inactive, 2, 8), ToColour(GetSysColor(COLOR_WINDOW)));

    view.OnActivateView(true, &view, nullptr);
    view.viewport()->update();
    const QImage active = view.viewport()->grab().toImage();
    const QRect label = view.GetItemRects(1).label;
    const QRect row(label.topLeft(), QPoint(view.visualRect(model.index(1, 1)).right(), label.bottom()));
    // Grows to the bounding box of the differing pixels; a frame starting at the icon would make
    // it 16 pixels too wide.
    QRect changed;
    for (int y = 0; y < active.height(); ++y)
        for (int x = 0; x < active.width(); ++x)
            if (active.pixel(x, y) != inactive.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    EXPECT_EQ(changed, row);

    view.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QColor blended = at(view.viewport()->grab().toImage(), 0, 8);
    // The selected image is blended, so it is no longer pure red, yet red must still outweigh
    // green to show that the image was drawn.
    EXPECT_NE(blended, QColor(Qt::red));
    EXPECT_GT(blended.red(), blended.green());
}
} // namespace
