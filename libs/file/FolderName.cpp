/*
 * Keeps folder paths in one form, with "/" between folders and at the end, and creates folders
 * from the top down. The path methods work on the stored text alone, while Exists and CreateFolder
 * ask the file system through KindOf. CreateFolder calls itself for the parent until it meets an
 * existing folder, then makes the missing ones as the calls return. Its failures are thrown as
 * exceptions; Create turns them into false.
 */
#include "file/FolderName.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "win/LastError.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace file
{
// The extern declaration in the header gives this const array external linkage; without it the
// array would be local to this source file.
const char16_t kRootMissingText[] = u"Root of folder specification does not exist on this volume";

namespace
{
QString NormalisedFolderPath(const QString& path)
{
    QString text = path;
    text.replace(u'\\', u'/');
    if (!text.isEmpty() && !text.endsWith(u'/'))
        text += u'/';
    return text;
}

enum class EKind
{
    Missing,
    Folder,
    Other
};

EKind KindOf(const QString& path)
{
    struct stat info = {};
    // Any failure of stat counts as missing, not only an absent name; stat follows links, so a
    // link to a folder is a folder.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return EKind::Missing;
    return S_ISDIR(info.st_mode) ? EKind::Folder : EKind::Other;
}

[[noreturn]] void ThrowNotAFolder(const QString& path, int line)
{
    throw env::CExceptionUser(u"Unable to create folder"_s, path + u" already exists and is not a folder"_s,
                              QString::fromUtf8(__FILE__), line);
}
} // namespace

CFolderName::CFolderName(const QString& path) : m_path(NormalisedFolderPath(path)) {}

CFolderName::CFolderName(const char16_t* text)
    : m_path(NormalisedFolderPath(text ? QString::fromUtf16(text) : QString()))
{
}

bool CFolderName::Exists() const
{
    return KindOf(m_path) == EKind::Folder;
}

CFolderName CFolderName::GetParent() const
{
    const QString path = WithoutSeparator();
    const qsizetype separator = path.lastIndexOf(u'/');
    // The root itself ends here too: without its separator it is empty.
    if (separator < 0)
        return CFolderName();
    if (separator == 0)
        return CFolderName(u"/"_s); // the parent of a folder at the root
    return CFolderName(path.left(separator));
}

QString CFolderName::WithoutSeparator() const
{
    return m_path.isEmpty() ? QString() : m_path.left(m_path.size() - 1);
}

QString CFolderName::GetDrive() const
{
    return QString();
}

QString CFolderName::GetRoot() const
{
    const QString& p = m_path;
    const qsizetype length = p.size();
    const auto isSeparator = [](QChar c) { return c == u'/' || c == u'\\'; };
    if (length <= 2 || !isSeparator(p[0]) || !isSeparator(p[1]))
        return GetDrive();
    // The end of the share: the separator after the one that ends the server's name.
    qsizetype candidates[2] = {-1, -1};
    const QChar separators[2] = {u'\\', u'/'};
    for (int i = 0; i < 2; ++i)
    {
        // The search starts after the two leading separators: in //server/share/dir/ it finds 8,
        // the next separator is at 14, and the first 14 characters are //server/share.
        const qsizetype found = p.indexOf(separators[i], 2);
        if (found >= 0 && found + 1 < length)
            candidates[i] = std::max(p.indexOf(u'/', found + 1), p.indexOf(u'\\', found + 1));
    }
    // No share follows the server: //server/ loses just its last separator.
    if (candidates[0] < 0 && candidates[1] < 0)
        return p.left(length - 1);
    if (candidates[0] < 0 || candidates[1] < 0)
        return p.left(std::max(candidates[0], candidates[1]));
    return p.left(std::min(candidates[0], candidates[1]));
}

QString CFolderName::GetSubFolder(const QString& name) const
{
    return CFolderName(m_path + name).AsString();
}

bool CFolderName::Create() const
{
    try
    {
        CreateFolder(*this);
        return true;
    }
    catch (const env::CExceptionBase&)
    {
        // The failure is swallowed here, so its contexts must go as well, or they would stay on
        // this thread.
        env::GetThreadContexts().TakeAll();
        return false;
    }
}

void CreateFolderPath(const CFolderName& folder)
{
    env::CContextScope scope(u"Creating folder", folder.AsString(), __FILE__, __LINE__);
    CreateFolder(folder);
}

void CreateFolder(const CFolderName& folder)
{
    // Without its separator the root would be empty and be taken for a missing relative folder.
    if (folder.AsString() == u"/"_s)
        return;
    const QString path = folder.WithoutSeparator();
    env::CContextScope scope(u"Creating folder", path, __FILE__, __LINE__);
    switch (KindOf(path))
    {
    case EKind::Folder:
        return;
    case EKind::Other:
        ThrowNotAFolder(path, __LINE__);
    case EKind::Missing:
        break;
    }
    // For missing/x/y the calls go to missing/x and then missing, which has no separator left and
    // throws.
    const qsizetype separator = path.lastIndexOf(u'/');
    if (separator < 0)
        throw env::CExceptionUser(u"Unable to create folder "_s + path, QString::fromUtf16(kRootMissingText),
                                  QString::fromUtf8(__FILE__), __LINE__);
    // A folder just below "/" needs no parent made: the root always exists.
    if (separator > 0)
        CreateFolder(CFolderName(path.left(separator)));
    // The process's umask narrows these rights. Parents already made stay when a later step fails.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return;
    // Saved before further calls can overwrite errno.
    const int error = errno;
    if (error == EEXIST)
    {
        // Made meanwhile by someone else: fine when it is a folder.
        if (KindOf(path) == EKind::Folder)
            return;
        ThrowNotAFolder(path, __LINE__);
    }
    throw env::CExceptionUser(u"Unable to create folder"_s,
                              env::GetSystemErrorText(win::Win32ErrorFromErrno(error)),
                              QString::fromUtf8(__FILE__), __LINE__);
}
} // namespace file
