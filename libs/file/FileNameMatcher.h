#pragma once
// Matching file names against wildcard patterns as Windows users know them: "*" stands for any run of
// characters, "?" for any one character, letter case is ignored, and "*.*" matches every name (also one
// without a dot). A pattern may list several patterns separated by ";" (leading spaces of each ignored);
// the name matches when it matches any of them. An empty pattern matches nothing.

#include <QString>

namespace file
{
class CFileNameMatcher
{
public:
    static bool Match(const QString& name, const QString& pattern);
};
} // namespace file
