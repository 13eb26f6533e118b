#pragma once
// The version record of a program file, library or driver: its fixed information and its string tables.
// Our own binaries carry the record in an ELF note, PE files in their version resource; other ELF
// libraries get a fixed version from the numbers after ".so." of their file name and no strings.

#include "winx/VersionBlock.h"

#include <QString>

#include <boost/shared_array.hpp>

#include <span>

namespace winx
{
class CFileVersionInfo
{
public:
    // The program's own file.
    CFileVersionInfo();
    // The named module or file, found with FindModulePath; an empty name reads nothing.
    explicit CFileVersionInfo(const QString& name);

    // The string value of the chosen table ("FileDescription", "SpecialBuild" ...); empty when missing.
    QString GetString(const QString& name) const;
    const QString& GetPath() const { return m_path; }
    const QString& GetName() const { return m_name; }
    WORD GetLanguage() const { return m_language; }
    WORD GetCodePage() const { return m_codePage; }

    // All zero when the file has no version record.
    VS_FIXEDFILEINFO m_fixed{};

private:
    void Read();
    void TakeBlock(std::span<const BYTE> block);

    boost::shared_array<unsigned char> m_bytes;
    std::size_t m_size = 0;
    WORD m_language = 2057;
    WORD m_codePage = 1200;
    QString m_name;
    QString m_path;
};

// "a,b,c,d" of the file version, e.g. "6,10,0,2".
QString FormatFileVersion(const CFileVersionInfo& info);

// The user's language as a Windows language identifier, from the locale provider; 0 when it has none.
WORD GetUserDefaultLangID();
} // namespace winx
