#include "winx/VersionString.h"

#include "pmx/StringUtil.h"
#include "pvc/CharacterSubstitutionTable.h"

#include <algorithm>
#include <vector>

namespace winx
{
bool CVersionString::operator<(const CVersionString& other) const
{
    if (m_text.isEmpty())
        return true;
    std::vector<QString> mine, theirs;
    pmx::SplitString(m_text, QStringLiteral("."), 1, mine);
    pmx::SplitString(other.m_text, QStringLiteral("."), 1, theirs);
    if (mine.empty())
        return true;
    const std::size_t count = std::max(mine.size(), theirs.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const int a = i < mine.size() ? pvc::ParseInteger(mine[i], 10) : 0;
        const int b = i < theirs.size() ? pvc::ParseInteger(theirs[i], 10) : 0;
        if (a != b)
            return a < b;
    }
    return false;
}
} // namespace winx
