/*
 * Decides whether a name fits a list of wildcard patterns by folding both texts, cutting the list
 * at ";" and testing each piece until one fits.
 */
#include "file/FileNameMatcher.h"

#include <QList>
#include <QStringView>

namespace file
{
namespace
{
// Both texts case-folded. Walks the name once, going back only to the last "*" seen.
bool MatchOne(QStringView name, QStringView pattern)
{
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n]))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == u'*')
        {
            starAt = p++;
            resumeAt = n;
        }
        else if (starAt >= 0)
        {
            // Lets the last star take one more character and retries: for abcbd against a*bd, b
            // fits but c is not d, so the retry goes on from c.
            p = starAt + 1;
            n = ++resumeAt;
        }
        else
            return false;
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
} // namespace

bool CFileNameMatcher::Match(const QString& name, const QString& pattern)
{
    const QString foldedName = name.toCaseFolded();
    // The pieces below are views into this string, so it must outlive the loop.
    const QString folded = pattern.toCaseFolded();
    for (QStringView one : QStringView(folded).split(u';'))
    {
        while (!one.isEmpty() && one.front() == u' ')
            one = one.mid(1);
        if (one.isEmpty())
            continue;
        // MatchOne would demand a dot here.
        if (one == u"*.*" || MatchOne(foldedName, one))
            return true;
    }
    return false;
}
} // namespace file
