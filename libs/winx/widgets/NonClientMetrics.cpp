#include "winx/widgets/NonClientMetrics.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>

namespace winx
{
SNonClientMetrics* GetNonClientMetrics(SNonClientMetrics& metrics)
{
    metrics = SNonClientMetrics();
    metrics.captionFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    metrics.smallCaptionFont = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    metrics.messageFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The platform theme's menu and status fonts reach the application as the fonts of those classes.
    metrics.menuFont = QApplication::font("QMenu");
    metrics.statusFont = QApplication::font("QStatusBar");
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        metrics.borderWidth = QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    return &metrics;
}
} // namespace winx
