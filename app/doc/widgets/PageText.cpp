/*
 * Joins footer lines and fits a static control to its text, trading the height gained or lost with
 * a neighbour above it. Both functions work with \r\n line breaks; only the copy used for
 * measuring is converted.
 */
#include "doc/widgets/PageText.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <climits>

namespace hv
{
void AppendLine(QString& text, const QString& line)
{
    if (line.isEmpty())
        return;
    if (text.isEmpty())
        text = line;
    else
        text += QStringLiteral("\r\n") + line;
}

int FitStaticTextHeight(const QString& text, QWidget* label, QWidget* neighbour, int minimum)
{
    if (!label)
        return 0;
    const QWidget* dialog = label->parentWidget() ? label->parentWidget() : label;
    const QFontMetrics metrics(dialog->font());
    const QRect client = label->contentsRect();
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The rectangle is practically unlimited in height, so only the width shapes the wrapping;
    // halving INT_MAX leaves room for coordinate sums.
    int needed =
        metrics.boundingRect(QRect(0, 0, client.width(), INT_MAX / 2), Qt::TextWordWrap, shown).height();
    if (minimum > 0 && needed < minimum)
        needed = minimum;
    const int d = needed - client.height();
    if (d != 0)
    {
        // With a label at y 400, 30 high and needing 50, d is 20: it moves to y 380 and the
        // neighbour loses 20. A negative d does the opposite.
        const QRect place = label->geometry();
        label->setGeometry(place.x(), place.y() - d, place.width(), place.height() + d);
        if (neighbour)
        {
            const QRect other = neighbour->geometry();
            neighbour->setGeometry(other.x(), other.y(), other.width(), other.height() - d);
        }
    }
    if (auto* asLabel = qobject_cast<QLabel*>(label))
        asLabel->setText(text);
    else
        label->setWindowTitle(text);
    return d;
}
} // namespace hv
