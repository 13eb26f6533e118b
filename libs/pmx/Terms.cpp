/*
 * Looks the datum names up in a fixed table that is not translated, while the chart word goes
 * through env::TranslateText on each call.
 */
#include "pmx/Terms.h"

#include "env/ContextScope.h"

namespace pmx
{
QString GetTermText(int index)
{
    static constexpr const char16_t* kTerms[] = {u"WGE", u"WGS84", u"World Geodetic System 1984 (WGS84)"};
    if (index < 0 || index >= int(std::size(kTerms)))
        return {};
    return QString::fromUtf16(kTerms[index]);
}

QString GetChartTerm()
{
    return QString::fromUtf16(env::TranslateText(u"chart", __FILE__, __LINE__));
}
} // namespace pmx
