/*
 * Turns filter texts and typed names into data for the file dialogs, then checks and remembers
 * what was chosen. ParseFileFilters feeds BuildDefaultDirs, which looks up start folders in the
 * directory map. Typed text passes through ComposeTypedPath and ValidateChosenFile, and
 * RememberChosenFolders writes folders back to the map for the next BuildDefaultDirs. Filters and
 * folder entries hold extensions bare, as "txt", with "*.*" as the one special value.
 */
#include "mfcx/widgets/FileDialogCore.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "file/DirectoryMap.h"
#include "file/FileName.h"
#include "mfcx/widgets/Interaction.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace mfcx
{
namespace
{
// Removes at most one star, then one dot: "*.txt" and ".txt" give "txt", "*" gives nothing and
// "**" gives "*".
QString DropStarDot(QString text)
{
    if (text.startsWith(u'*'))
        text.remove(0, 1);
    if (text.startsWith(u'.'))
        text.remove(0, 1);
    return text;
}

bool SameFolder(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The label of a first-pass entry: the description, shortened to its part before a parenthesised
// pattern list that names nothing but the entry's extensions.
QString FilterLabel(const QString& description, const QStringList& extensions)
{
    if (!description.endsWith(u')'))
        return description;
    const qsizetype open = description.lastIndexOf(u'(');
    if (open <= 0)
        return description;
    // With txt and log, "Text (*.txt;*.log)" leaves nothing inside and is cut to "Text "; with txt
    // alone, "log" remains and the description is kept whole.
    QString inside = description.mid(open + 1, description.size() - open - 2);
    for (const QString& extension : extensions)
        inside.remove(extension);
    for (const QChar c : {u'*', u'.', u';', u' '})
        inside.remove(c);
    return inside.isEmpty() ? description.left(open) : description;
}
} // namespace

SFileFilter::SFileFilter(const QString& description_, const QString& patterns) : description(description_)
{
    for (const QString& part : patterns.split(u';'))
    {
        // "*.*" is kept whole because DropStarDot would reduce it to "*", which the test below
        // drops.
        const QString extension = part == u"*.*" || part == u"****" ? QStringLiteral("*.*") : DropStarDot(part);
        // What still starts with "*" ("**", "*.*x") is a wildcard, no extension a name can have or be given:
        // like a lone "*" it adds nothing.
        if (!extension.isEmpty() && (extension == u"*.*" || !extension.startsWith(u'*')))
            extensions.push_back(extension);
    }
}

// Takes "txt", ".txt" or "*.txt". An "*.*" entry is compared as text, not as a wildcard, so an
// all-files filter does not match "txt".
bool SFileFilter::Matches(QString extension) const
{
    extension = DropStarDot(extension);
    for (const QString& own : extensions)
    {
        if (own.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString SFileFilter::DefaultExtension() const
{
    if (extensions.isEmpty())
        return QString();
    const QString& first = extensions.front();
    return first.startsWith(u'*') ? QString() : first;
}

// Writes Qt's form, such as "Text (*.txt *.log)". "*.*" becomes "*", since as a wildcard it would
// pass only names with a dot; a filter without extensions shows everything too.
QString SFileFilter::NameFilter() const
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns.push_back(extension == u"*.*" ? QStringLiteral("*") : QStringLiteral("*.") + extension);
    if (patterns.isEmpty())
        patterns.push_back(QStringLiteral("*"));
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// Reads pairs of description and patterns: "A|*.a|B|*.b||" gives A and B, and the last bar ends
// the list. Patterns with no closing bar are dropped.
std::vector<SFileFilter> ParseFileFilters(const QString& text)
{
    std::vector<SFileFilter> filters;
    qsizetype begin = 0;
    while (true)
    {
        const qsizetype bar = text.indexOf(u'|', begin);
        if (bar < 0 || bar + 1 >= text.size())
            break;
        const qsizetype end = text.indexOf(u'|', bar + 1);
        if (end < 0)
            break;
        filters.emplace_back(text.mid(begin, bar - begin), text.mid(bar + 1, end - bar - 1));
        begin = end + 1;
    }
    return filters;
}

// Quotes delimit names; outside them a name runs to the next quote or the end, inner spaces
// included. The text "a b.txt" "c.txt" d e.txt gives three names, the last being d e.txt. A
// missing closing quote is tolerated.
QStringList SplitTypedNames(const QString& text)
{
    QStringList names;
    QString name;
    bool inName = false;
    bool quoted = false;
    const auto close = [&] {
        if (!quoted)
        {
            while (!name.isEmpty() && name.back().isSpace())
                name.chop(1);
        }
        // An empty name would read as the end of the list.
        if (!name.isEmpty())
            names.push_back(name);
        name.clear();
        inName = false;
    };
    for (const QChar c : text)
    {
        if (c == u'"')
        {
            // A quote closes a quoted name; elsewhere it opens one, after ending an unquoted name
            // in progress.
            const bool opens = !(inName && quoted);
            if (inName)
                close();
            inName = opens;
            quoted = opens;
            continue;
        }
        if (!inName)
        {
            if (c.isSpace())
                continue;
            inName = true;
            quoted = false;
        }
        name += c;
    }
    if (inName)
        close();
    return names;
}

QString ComposeTypedPath(const QString& folder, const QString& typed, const QString& defaultExtension)
{
    QString path;
    if (typed.startsWith(u'/'))
        path = typed;
    else if (typed == u"~" || typed.startsWith(u"~/"))
        path = QDir::homePath() + typed.mid(1);
    else if (folder.endsWith(u'/'))
        path = folder + typed;
    else
        path = folder + u'/' + typed;

    const file::CFileName name(path);
    const QString extension = name.GetExtension();
    // With default "txt", "report" and "report." both become "report.txt", and "report.md" stays.
    // Without a title there is no name to extend.
    if ((extension.isEmpty() || extension == u".") && !name.GetTitle().isEmpty() && !defaultExtension.isEmpty())
    {
        if (!path.endsWith(u'.'))
            path += u'.';
        path += defaultExtension;
    }
    return path;
}

// A kind of zero or more gives at most one entry, kFoldersPerExtension gives entries worked out
// from the filters, and other values give none.
std::vector<SDefaultDir> BuildDefaultDirs(int folderKind, const std::vector<SFileFilter>& filters,
                                          const file::CDirectoryMap& map)
{
    std::vector<SDefaultDir> dirs;
    if (folderKind >= 0)
    {
        const QString folder = map.GetFolder(folderKind).AsString();
        if (!folder.isEmpty())
            dirs.push_back({map.GetName(folderKind), folder, {QStringLiteral("*.*")}});
        return dirs;
    }
    if (folderKind != kFoldersPerExtension)
        return dirs;

    // folderOf caches lookups, and known lists the extensions that have a folder, in the order
    // first met. position holds the size of dirs when a filter last named the extension, which is
    // where that filter's entry goes or would have gone.
    std::map<QString, QString> folderOf;
    QStringList known;
    std::map<QString, std::size_t> position;
    std::set<QString> covered;

    // First pass: one entry for each filter whose extensions share a folder and bring something new.
    for (const SFileFilter& filter : filters)
    {
        QStringList withFolder;
        QString common;
        bool mixed = false;
        bool bringsNew = false;
        for (const QString& extension : filter.extensions)
        {
            if (extension == u"*.*")
                continue;
            auto cached = folderOf.find(extension);
            if (cached == folderOf.end())
            {
                if (map.FindExtension(extension) == -1)
                    continue;
                const QString folder = map.GetFolderByExtension(extension).AsString();
                if (folder.isEmpty())
                    continue;
                known.push_back(extension);
                cached = folderOf.emplace(extension, folder).first;
            }
            if (!withFolder.isEmpty() && !SameFolder(cached->second, common))
                mixed = true;
            withFolder.push_back(extension);
            common = cached->second;
            position[extension] = dirs.size();
            if (!covered.contains(extension))
                bringsNew = true;
        }
        // Mixed filters leave their uncovered extensions to the second pass. Take *.txt in /t,
        // then *.txt;*.c;*.h with c and h in /s: the first filter makes entry 0, the second makes
        // none but records position 1 for its three extensions.
        if (!bringsNew || mixed)
            continue;
        covered.insert(withFolder.begin(), withFolder.end());
        const QString label = withFolder.size() == 1 ? map.GetName(map.FindExtension(withFolder.front()))
                                                     : FilterLabel(filter.description, withFolder);
        dirs.push_back({label, common, withFolder});
    }

    // Second pass: the extensions no filter covered, grouped by folder, from the last one met.
    for (qsizetype i = known.size() - 1; i >= 0; --i)
    {
        const QString& extension = known[i];
        if (covered.contains(extension))
            continue;
        covered.insert(extension);
        const auto own = position.find(extension);
        // In that example h starts a group at position 1, c joins it, and "(*.c *.h)" is inserted
        // after the entry for txt.
        std::size_t insertAt = own != position.end() ? own->second : dirs.size();
        QString joined;
        QStringList group{extension};
        for (qsizetype j = 0; j < i; ++j)
        {
            const QString& earlier = known[j];
            if (!covered.contains(earlier) && SameFolder(folderOf[earlier], folderOf[extension]))
            {
                joined += QStringLiteral("*.") + earlier + u' ';
                group.push_back(earlier);
                covered.insert(earlier);
            }
            // Done for extensions outside the group too, so the entry does not go before the
            // recorded place of one met earlier.
            const auto earlierPosition = position.find(earlier);
            if (earlierPosition != position.end())
                insertAt = std::max(insertAt, earlierPosition->second);
        }
        const QString label = group.size() == 1 ? map.GetName(map.FindExtension(extension))
                                                : u'(' + joined + QStringLiteral("*.") + extension + u')';
        insertAt = std::min(insertAt, dirs.size());
        dirs.insert(dirs.begin() + static_cast<std::ptrdiff_t>(insertAt),
                    SDefaultDir{label, folderOf[extension], group});
    }
    return dirs;
}

// Case counts here, unlike in Matches. For an entry with h and c, a *.c filter fits, but not with
// firstOnly, which gives up after h.
bool FilterFitsDefaultDir(const SFileFilter& filter, const SDefaultDir& dir, bool firstOnly)
{
    const std::set<QString> own(filter.extensions.begin(), filter.extensions.end());
    for (const QString& extension : dir.extensions)
    {
        if (extension == u"*.*" || own.contains(extension))
            return true;
        if (firstOnly)
            return false;
    }
    return false;
}

// stat follows links, so a link to a file is a File and a link to nothing is Missing. Other
// failures, such as a folder that may not be searched, give NotAFile, so the path is not taken for
// unused.
EPathKind GetPathKind(const QString& path)
{
    struct stat facts{};
    if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EPathKind::Missing : EPathKind::NotAFile;
    return S_ISREG(facts.st_mode) ? EPathKind::File : EPathKind::NotAFile;
}

bool IsReadOnlyFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat facts{};
    if (::stat(name.constData(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return false;
    // No write bit at all reads as read-only even for a user whom the system lets write anyway.
    return (facts.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(name.constData(), W_OK) != 0;
}

// Finds out by making the file and removing it. O_EXCL makes open fail if the name is taken, so an
// existing file is not truncated and the unlink concerns the file just made.
bool CanCreateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.constData());
    return true;
}

namespace
{
bool Refuse(const char16_t* format, const QString& path, int line)
{
    QString text;
    env::FormatString1(text, env::TranslateText(format, "FileDialogCore", line), reinterpret_cast<const char16_t*>(path.utf16()));
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return false;
}
} // namespace

bool ValidateChosenFile(const QString& path, DWORD flags)
{
    const EPathKind kind = GetPathKind(path);
    // A folder counts as not existing: it fails the must-exist test or, where that runs, the
    // creation test.
    const bool exists = kind == EPathKind::File;
    if ((flags & OFN_FILEMUSTEXIST) && !exists)
        return Refuse(u"%1\nFile not found.\nPlease verify that the path and filename are correct.", path, __LINE__);
    if ((flags & OFN_NOREADONLYRETURN) && exists && IsReadOnlyFile(path))
        return Refuse(u"%1\nThis file exists with read only attributes.\nPlease choose a writable file.", path,
                      __LINE__);
    if (!(flags & OFN_NOTESTFILECREATE) && !exists && !CanCreateFile(path))
        return Refuse(u"%1\nFailed to create file", path, __LINE__);
    return true;
}

void RememberChosenFolders(const QStringList& paths, int folderKind, file::CDirectoryMap& map)
{
    if (paths.isEmpty() || folderKind == kNoDefaultDirs)
        return;
    QStringList extensions;
    QString folder;
    for (const QString& path : paths)
    {
        const file::CFileName name(path);
        const QString extension = name.GetExtension();
        // folder ends as that of the last path to bring a new extension: /a/x.txt, /b/y.txt and
        // /c/z.doc give /c.
        if (!extensions.contains(extension))
        {
            extensions.push_back(extension);
            folder = name.GetDirectory();
        }
    }
    if (paths.size() == 1)
    {
        // The dialog's own kind wins over the extension's; an extension without a kind stores
        // nothing.
        const int kind = folderKind >= 0 ? folderKind : map.FindExtension(extensions.front());
        if (kind >= 0)
            map.SetFolderOfFile(kind, paths.front());
    }
    else if (folderKind >= 0)
        map.SetFolder(folderKind, folder);
    else
    {
        for (const QString& extension : extensions)
            map.SetFolderByExtension(extension, folder);
    }
}
} // namespace mfcx
