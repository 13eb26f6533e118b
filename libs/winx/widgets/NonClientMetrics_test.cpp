/*
 * Checks that the filled record repeats the application's menu font and its style's frame width,
 * and that a caption font is found.
 */
#include "winx/widgets/NonClientMetrics.h"

#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace winx
{
using NonClientMetrics = zvtest::WidgetTest;

TEST_F(NonClientMetrics, FollowTheApplicationsFontsAndStyle)
{
    QFont menu(QString::fromLatin1(zvtest::kTestFontFamily));
    menu.setPixelSize(17);
    QApplication::setFont(menu, "QMenu");
    SNonClientMetrics metrics;
    EXPECT_EQ(GetNonClientMetrics(metrics), &metrics);
    EXPECT_EQ(metrics.menuFont.pixelSize(), 17);
    EXPECT_EQ(metrics.borderWidth, QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
    EXPECT_FALSE(metrics.captionFont.family().isEmpty());
    // The class font outlives this test, so the 17-pixel one is replaced by the default font.
    QApplication::setFont(QApplication::font(), "QMenu");
}
} // namespace winx
