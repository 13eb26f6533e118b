#pragma once
// File names split into their parts, and unique file names.
//
// As with folder names, "\" on input is taken as "/", and there are no drives. The parts: the directory
// (up to and including the last "/"), the title (the rest up to its last ".") and the extension (from that
// "." on, dot included).

#include "file/FolderName.h"

#include <QString>

#include <cstdint>

namespace file
{
class CFileName
{
public:
    CFileName() = default;
    CFileName(const QString& path);
    CFileName(const char16_t* text);
    // The folder's path followed by the name.
    CFileName(const CFolderName& folder, const QString& name);

    const QString& AsString() const { return m_path; }

    // Always empty: there are no drives.
    QString GetDrive() const;
    QString GetDirectory() const;
    QString GetTitle() const;
    QString GetExtension() const;
    // Title and extension.
    QString GetName() const;
    // The directory as a folder name (empty for a bare name).
    CFolderName FolderName() const;

    // The path names something that exists and is not a folder.
    bool Exists() const;
    // The size in bytes; all bits set when the file cannot be examined or is a folder.
    std::uint64_t GetSize() const;

    friend bool operator==(const CFileName&, const CFileName&) = default;

private:
    // Where the name (title and extension) begins.
    qsizetype NameStart() const;
    // Where the extension begins within the path; the path's length when there is none.
    qsizetype ExtensionStart() const;

    QString m_path;
};

// A new, empty file in the folder named prefix_TTTTTTCCCCCC.extension (the thread's id and a process-wide
// counter in hexadecimal; leading dots of the extension dropped), created by this call so that nobody else
// can hold that name (readable and writable by the user only). Returns its path; empty when no file can be
// created there.
QString MakeUniqueFileName(QString extension, const CFolderName& folder, const QString& prefix);
} // namespace file
