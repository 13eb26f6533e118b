#include "mfcx/widgets/SystemMetrics.h"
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
    view.selectionModel()->select(model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto pixel = [&](int row) {
        const QRect cell = view.visualRect(model.index(row, 1));
        return view.grab().toImage().pixelColor(view.viewport()->pos() + cell.topLeft() + QPoint(cell.width() - 3, 2));
    };
    view.OnActivateView(false, nullptr, &view);
    EXPECT_EQ(pixel(0), QColor(0xFF, 0xFF, 0xCC));
    EXPECT_EQ(pixel(1), ToColour(GetSysColor(COLOR_BTNFACE)));
    view.OnActivateView(true, &view, nullptr);
    EXPECT_TRUE(view.IsActive());
    EXPECT_EQ(pixel(1), ToColour(GetSysColor(COLOR_HIGHLIGHT)));
    view.setEnabled(false);
    EXPECT_EQ(pixel(0), ToColour(GetSysColor(COLOR_BTNFACE)));

    view.SetSortIndicator(1, false);
    EXPECT_EQ(view.AttachHeader().GetSortColumn(), 1);
    EXPECT_TRUE(view.AttachHeader().isSortIndicatorShown());
    EXPECT_EQ(view.GetViewWidget(), &view);
}
} // namespace
