#include "graph/FormatReal.h"

namespace graph
{
QString CFormatRealSimple::Format(double value) const
{
    // QString::asprintf formats in the C locale.
    return QString::asprintf(m_format.toUtf8().constData(), value);
}

QString MakeLabelFormat(int digits)
{
    return QString::asprintf("%%.%ig", digits);
}
} // namespace graph
