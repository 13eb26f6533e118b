/*
 * Builds the paths of a cell store's files from its folder and a cell key. Each path is resolved
 * on disk at the moment of the call and nothing is cached, so a later call can give another
 * spelling once files appear or are renamed. Cell files take two lookups: the cell's folder first,
 * then the file inside the folder found.
 */
#include "s57/SencFolderName.h"

#include "s57/CellDirectory.h"
#include "s57/ProductUsage.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace s57
{
QString FindPathIgnoringCase(const file::CFolderName& folder, const QString& relative)
{
    // Joined without a separator, so a folder text that is not empty must already end in one.
    const QString exact = folder.AsString() + relative;
    if (QFileInfo::exists(exact))
        return exact;
    QString found = folder.AsString();
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i)
    {
        const QString& part = parts[i];
        QString next = found + part;
        if (!QFileInfo::exists(next))
        {
            const QStringList names = QDir(found.isEmpty() ? u"."_s : found)
                                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            const auto match = std::find_if(names.begin(), names.end(), [&part](const QString& name) {
                return name.compare(part, Qt::CaseInsensitive) == 0;
            });
            // One missing component gives back the path as built, not a half-corrected one.
            if (match == names.end())
                return exact;
            next = found + *match;
        }
        // Inner components get their slash back, the last one only if relative ended in one:
        // "directory/pellmark.directory" may become "DIRECTORY/" and then
        // "DIRECTORY/Pellmark.directory".
        found = i + 1 < parts.size() || relative.endsWith(u'/') ? next + u'/' : next;
    }
    return found;
}

file::CFileName CSencFolderName::Path_Properties() const
{
    return file::CFileName(FindPathIgnoringCase(m_folder, u"pellmark.senc"_s));
}

file::CFileName CSencFolderName::Path_MetaData() const
{
    return file::CFileName(FindPathIgnoringCase(m_folder, u"metadata.senc"_s));
}

file::CFileName CSencFolderName::Path_Directory() const
{
    return file::CFileName(FindPathIgnoringCase(m_folder, u"directory/pellmark.directory"_s));
}

file::CFolderName CSencFolderName::Path_CellFolder(const SCellKey& key) const
{
    // Checked before the name becomes part of a path; the empty result makes CellFile stop too.
    if (!IsSafeCellName(key.name))
        return file::CFolderName();
    const QString relative = u"cells/%1/%2/%3/"_s.arg(GetProductShortName(key.usage.product))
                                 .arg(unsigned{key.usage.usage})
                                 .arg(key.name);
    return file::CFolderName(FindPathIgnoringCase(m_folder, relative));
}

file::CFileName CSencFolderName::CellFile(const SCellKey& key, const char16_t* extension) const
{
    const file::CFolderName folder = Path_CellFolder(key);
    // With an empty folder the second lookup would search the current directory.
    if (folder.IsEmpty())
        return file::CFileName();
    return file::CFileName(FindPathIgnoringCase(folder, key.name + QString::fromUtf16(extension)));
}

file::CFileName CSencFolderName::Path_CellCurrent(const SCellKey& key) const
{
    return CellFile(key, u".current");
}

file::CFileName CSencFolderName::Path_CellPrevious(const SCellKey& key) const
{
    return CellFile(key, u".previous");
}

file::CFileName CSencFolderName::Path_CellCoverage(const SCellKey& key) const
{
    return CellFile(key, u".coverage");
}

bool CSencFolderName::IsValid() const
{
    // Looks only for the file; its contents are not read.
    return Path_Properties().Exists();
}
} // namespace s57
