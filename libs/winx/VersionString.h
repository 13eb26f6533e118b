#pragma once
// A dotted version text such as "7.00.5730.1100", ordered component by component as numbers.

#include <QString>

namespace winx
{
class CVersionString
{
public:
    explicit CVersionString(const QString& text) : m_text(text) {}

    // An empty text is less than anything; a component that is not wholly a number, or is missing,
    // counts 0 (so "7.0" and "7.0.0" are equal, and "1.x" is less than "1.1").
    bool operator<(const CVersionString& other) const;
    bool operator>=(const CVersionString& other) const { return !(*this < other); }

    const QString& GetText() const { return m_text; }

private:
    QString m_text;
};
} // namespace winx
