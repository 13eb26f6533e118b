/*
 * Turns a one-based position among the finds into display text. The cases are tried in order and
 * the first that fits decides, while GetText starts with empty parts so that an unset one adds
 * nothing.
 */
#include "pmx/OrdinalNumeral.h"

#include "pmx/NumberText.h"

using namespace Qt::StringLiterals;

namespace pmx
{
QString COrdinalNumeral::GetText(int index) const
{
    QString number;
    QString suffix;
    QString rest;
    GetParts(number, suffix, rest, index);
    return number + suffix + rest;
}

bool COrdinalNumeral::GetParts(QString& number, QString& suffix, QString& rest, int index) const
{
    if (index < 0)
    {
        number = u"Search Results"_s;
        return false;
    }
    if (m_count == 0)
    {
        number = u"None found"_s;
        return false;
    }
    if (m_count == 1)
    {
        number = u"One found"_s;
        return false;
    }
    rest = u" of "_s + FormatNumberWhole(m_count, LOCALE_USER_DEFAULT) + u" found"_s;
    // A count of one has already returned, so a single find never reads as "Last".
    if (index == m_count)
    {
        number = u"Last"_s;
        return false;
    }
    number = FormatNumberWhole(index, LOCALE_USER_DEFAULT);
    const int last = index % 10;
    // The tens digit overrules the last one: 112 / 10 is 11 and 11 % 10 is 1, so 112 takes "th",
    // while 122 takes "nd".
    const bool teen = (index / 10) % 10 == 1;
    if (!teen && last == 1)
        suffix = u"st"_s;
    else if (!teen && last == 2)
        suffix = u"nd"_s;
    else if (!teen && last == 3)
        suffix = u"rd"_s;
    else
        suffix = u"th"_s;
    return true;
}
} // namespace pmx
