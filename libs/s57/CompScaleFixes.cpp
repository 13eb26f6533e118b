/*
 * Reads replacement compilation scales from a tab-separated text and writes them into the entries
 * of a cell directory. The constructor only fills the map; no directory changes until Apply is
 * called.
 */
#include "s57/CompScaleFixes.h"

#include "pmx/StringUtil.h"
#include "s57/CellDirectory.h"
#include "win/CodePage.h"

#include <QFile>

namespace s57
{
namespace
{
// Leading zeros skipped (except one before x or X), then a whole unsigned decimal number; 0 for
// anything else, which the caller ignores.
std::uint32_t ParseScale(const QString& field)
{
    // 00050000 gives 50000, while 0x10 keeps its zero and then fails the digit test.
    qsizetype i = 0;
    while (i < field.size() && field[i] == u'0' &&
           !(i + 1 < field.size() && (field[i + 1] == u'x' || field[i + 1] == u'X')))
        ++i;
    const QString rest = field.mid(i);
    // A field of zeros alone is empty by now and gives 0 as well.
    if (rest.isEmpty() || !std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const uint value = rest.toUInt(&ok, 10);
    // A number beyond 32 bits, such as 4294967296, clears ok.
    return ok ? value : 0;
}
} // namespace

CCompScaleFixes::CCompScaleFixes(const QString& path) : m_path(path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    m_fixes = Parse(file.readAll());
}

std::map<QString, std::uint32_t> CCompScaleFixes::Parse(const QByteArray& text)
{
    std::map<QString, std::uint32_t> fixes;
    for (const QByteArray& line : text.split('\n'))
    {
        std::vector<QString> fields;
        pmx::SplitString(win::DecodeCp1252(line.constData(), static_cast<std::size_t>(line.size())),
                         QStringLiteral("\t"), 0, fields);
        if (fields.size() != 2)
            continue;
        const std::uint32_t scale = ParseScale(fields[1]);
        // Upper case turns lines that differ only in the case of the name into one fix, and the
        // last of them wins.
        if (scale != 0)
            fixes[fields[0].toUpper()] = scale;
    }
    return fixes;
}

void CCompScaleFixes::Apply(CCellDirectory& directory) const
{
    for (const auto& [name, scale] : m_fixes)
    {
        for (auto& [key, entry] : directory.GetEntries())
        {
            if (key.name.compare(name, Qt::CaseInsensitive) == 0)
            {
                entry->SetCompilationScale(static_cast<std::int32_t>(scale));
                // Later entries of the same name keep their scale.
                break;
            }
        }
    }
}
} // namespace s57
