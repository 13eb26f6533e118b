/*
 * Opens a file through the mapping base and narrows it in two stages: the header classification
 * first, then, for a PE, a header parse over the same mapped bytes.
 */
#include "winx/FileExe.h"

#include "env/ContextScope.h"

namespace winx
{
bool CFileExe::Open(const QString& path, QString& error)
{
    m_kind = kExeUnknownHeader;
    m_headerOffset = -1;
    if (!file::CFileMapping::Open(error, path, false, 0, false))
        return false;
    if (!ClassifyExe(Bytes(), m_kind, m_headerOffset))
    {
        error = QString::fromUtf16(env::TranslateText(u"Invalid format", __FILE__, __LINE__));
        return false;
    }
    return true;
}

bool CFilePE::Open(const QString& path, QString& error)
{
    // Reset before the mapping changes, so a failed reopen doesn't keep the previous file's
    // headers.
    m_image = CPeImage();
    if (!CFileExe::Open(path, error))
        return false;
    if (GetKind() != kExePE || !m_image.Parse(Bytes()))
    {
        error = QString::fromUtf16(env::TranslateText(u"Not a valid PE file", __FILE__, __LINE__));
        return false;
    }
    return true;
}
} // namespace winx
