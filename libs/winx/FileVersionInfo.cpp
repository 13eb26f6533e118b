/*
 * Finds a module's file, maps it and takes its version record from the PE version resource or from
 * an ELF note. The record is copied out of the mapping, its fixed part and translation table are
 * read once, and later string look-ups work on that copy with the language and code page chosen
 * then. An ELF file without the note gets only numbers from its file name.
 */
#include "winx/FileVersionInfo.h"

#include "pmx/LocaleProvider.h"
#include "winx/ElfImage.h"
#include "winx/ModulePath.h"
#include "winx/PeImage.h"
#include "winx/VersionNote.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// Version records larger than this are damaged: real ones are a few kilobytes.
constexpr std::size_t kMaxBlockSize = 1 << 20;

// "libQt6Core.so.6.4.2" gives 6, 4, 2, 0; false when the name has no numbers after ".so.".
bool VersionFromSoName(const QString& fileName, VS_FIXEDFILEINFO& fixed)
{
    const qsizetype at = fileName.indexOf(u".so."_s);
    if (at < 0)
        return false;
    const QStringList parts = fileName.mid(at + 4).split(u'.');
    WORD numbers[4] = {};
    int count = 0;
    for (const QString& part : parts)
    {
        bool ok = false;
        const uint value = part.toUInt(&ok);
        // The first part that is not a number up to 65535 ends the scan but keeps what came
        // before: ".so.1.2a" gives 1, 0, 0, 0.
        if (!ok || value > 0xFFFF || count == 4)
            break;
        numbers[count++] = WORD(value);
    }
    if (count == 0)
        return false;
    fixed = {};
    fixed.dwSignature = kFixedFileInfoSignature;
    fixed.dwStrucVersion = 0x00010000;
    // Two 16-bit numbers share each word: 6.4.2 gives 0x00060004 and 0x00020000.
    fixed.dwFileVersionMS = DWORD(numbers[0]) << 16 | numbers[1];
    fixed.dwFileVersionLS = DWORD(numbers[2]) << 16 | numbers[3];
    fixed.dwProductVersionMS = fixed.dwFileVersionMS;
    fixed.dwProductVersionLS = fixed.dwFileVersionLS;
    fixed.dwFileType = 2;
    return true;
}
} // namespace

WORD GetUserDefaultLangID()
{
    bool ok = false;
    // The locale text is hexadecimal: "0409" is 0x0409, or 1033.
    const uint id = pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LOCALE_ILANGUAGE).toUInt(&ok, 16);
    return ok && id <= 0xFFFF ? WORD(id) : 0;
}

CFileVersionInfo::CFileVersionInfo()
{
    m_path = GetProgramFilePath();
    Read();
}

CFileVersionInfo::CFileVersionInfo(const QString& name) : m_name(name)
{
    m_path = FindModulePath(name);
    Read();
}

// Failure is silent: an early return leaves the fixed information zero and the default language
// and code page in place.
void CFileVersionInfo::Read()
{
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return;
    const uchar* view = file.map(0, file.size());
    if (!view)
        return;
    const std::span<const BYTE> bytes(view, std::size_t(file.size()));
    CPeImage pe;
    CElfImage elf;
    if (pe.Parse(bytes))
        TakeBlock(pe.FindVersionResource());
    else if (elf.Parse(bytes))
    {
        const std::string owner =
            QString::fromUtf16(kVersionNoteOwner.data(), kVersionNoteOwner.size()).toStdString();
        // The fallback resolves symbolic links first, since a link named libQt6Core.so.6 would
        // give only 6 where its target may carry 6.4.2.
        const auto note = elf.FindNote(owner, kVersionNoteType);
        if (!note.empty())
            TakeBlock(note);
        else
            VersionFromSoName(QFileInfo(QFileInfo(m_path).canonicalFilePath()).fileName(), m_fixed);
    }
}

void CFileVersionInfo::TakeBlock(std::span<const BYTE> block)
{
    if (block.empty() || block.size() > kMaxBlockSize)
        return;
    // The block points into a mapping that ends with Read, so it must be copied before anything is
    // kept.
    m_bytes.reset(new unsigned char[block.size()]);
    std::memcpy(m_bytes.get(), block.data(), block.size());
    m_size = block.size();
    const std::span<const BYTE> own(m_bytes.get(), m_size);
    ReadFixedFileInfo(own, m_fixed);
    const auto translations = ReadTranslations(own);
    if (translations.empty())
        return;
    // The first translation is the default; a later one in the user's language replaces it.
    m_language = translations.front().first;
    m_codePage = translations.front().second;
    const WORD user = GetUserDefaultLangID();
    const auto preferred = std::find_if(translations.begin() + 1, translations.end(),
                                        [user](const auto& t) { return t.first == user; });
    if (preferred != translations.end())
    {
        m_language = preferred->first;
        m_codePage = preferred->second;
    }
}

QString CFileVersionInfo::GetString(const QString& name) const
{
    if (!m_bytes)
        return {};
    // Both numbers are padded to four hex digits: 0x0809 and 1200 give "080904b0". The name goes
    // in last, so a percent sign in it is not taken for a placeholder.
    const QString path = u"\\StringFileInfo\\%1%2\\%3"_s.arg(m_language, 4, 16, QChar(u'0'))
                             .arg(m_codePage, 4, 16, QChar(u'0'))
                             .arg(name);
    return ReadVersionString({m_bytes.get(), m_size}, path);
}

QString FormatFileVersion(const CFileVersionInfo& info)
{
    const VS_FIXEDFILEINFO& f = info.m_fixed;
    return u"%1,%2,%3,%4"_s.arg(f.dwFileVersionMS >> 16)
        .arg(f.dwFileVersionMS & 0xFFFF)
        .arg(f.dwFileVersionLS >> 16)
        .arg(f.dwFileVersionLS & 0xFFFF);
}
} // namespace winx
