#pragma once
// Folder names, and creating a folder with all its missing parents.
//
// Paths use "/" between folders; a "\" given on input is taken as "/" too, so names written on Windows or
// read from older settings still work. There are no drive letters here: the root of an absolute path is
// "/" (a name such as C:/x is a relative path whose first folder is called "C:").

#include <QString>

namespace file
{
// A folder: its path always ends with "/" (an empty path stays empty).
class CFolderName
{
public:
    CFolderName() = default;
    CFolderName(const QString& path);
    CFolderName(const char16_t* text);

    const QString& AsString() const { return m_path; }
    bool IsEmpty() const { return m_path.isEmpty(); }

    // The path names an existing folder (or a link to one).
    bool Exists() const;
    // The folder above: /a/b/ gives /a/, /a/ gives /, and / (or a relative name of one folder) gives an
    // empty name.
    CFolderName GetParent() const;
    // The path without its trailing "/".
    QString WithoutSeparator() const;
    // The drive part: always empty, there are no drives.
    QString GetDrive() const;
    // For //server/share/... the server and share (//server/share); otherwise the drive part (empty).
    QString GetRoot() const;
    // The path of the sub-folder name, with its trailing "/".
    QString GetSubFolder(const QString& name) const;
    // Creates the folder and its missing parents; false (and the failure's context dropped) when it cannot.
    bool Create() const;

    friend bool operator==(const CFolderName&, const CFolderName&) = default;

private:
    QString m_path;
};

// CreateFolder within a context scope "Creating folder" naming the folder.
void CreateFolderPath(const CFolderName& folder);

// Creates the folder after its missing parents. Throws env::CExceptionUser when a file stands in the
// folder's place ("... already exists and is not a folder"), when a relative name's first folder is
// missing (kRootMissingText), or with the system's reason
// when a folder cannot be made. An existing folder is left as it is.
void CreateFolder(const CFolderName& folder);

// The details of a failure to create a folder whose relative name starts with a folder that does not exist.
extern const char16_t kRootMissingText[];
} // namespace file
