#pragma once
// Compilation scales that replace the ones of a store's directory: lines of NAME, a tab and the scale,
// in the optional file beside the directory file. Malformed lines are ignored.

#include <QString>

#include <cstdint>
#include <map>

namespace s57
{
class CCellDirectory;

class CCompScaleFixes
{
public:
    // No file, or one that cannot be read, gives no fixes.
    explicit CCompScaleFixes(const QString& path);
    // The fixes of a text already read.
    static std::map<QString, std::uint32_t> Parse(const QByteArray& text);

    // Each fix goes to the first entry in key order whose name matches without regard to case.
    void Apply(CCellDirectory& directory) const;

    const std::map<QString, std::uint32_t>& GetFixes() const noexcept { return m_fixes; }

private:
    QString m_path;
    std::map<QString, std::uint32_t> m_fixes;
};
} // namespace s57
