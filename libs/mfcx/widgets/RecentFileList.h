#pragma once
// A most-recently-used list of files kept in the per-user profile (entries "File1", "File2" ... of a
// section), shown in a menu as a run of consecutive commands in place of one placeholder item.

#include <QString>
#include <QStringList>

class QMenu;

namespace mfcx
{
class CCmdUI;

// The menu that holds the update object's item; null for a toolbar's or any other update.
QMenu* GetCmdUIMenu(const CCmdUI& ui);

// Makes the menu that holds the update object's item show one item per text, with commands first,
// first + 1 ... in order, and removes the items of the range's further commands (up to first +
// rangeSize - 1). New items are the command manager's actions, so choosing one routes its command. With no
// texts the item of first stays (the caller sets its text). Nothing when the update carries no menu item.
void SetMenuCommandRange(CCmdUI& ui, int first, int rangeSize, const QStringList& texts);

class CRecentFileList
{
public:
    // entryFormat holds one %d, numbered from 1; displayLength shortens the names the menu shows.
    CRecentFileList(int firstCommand, const QString& section, const QString& entryFormat, int size,
                    int displayLength);

    int GetSize() const { return m_size; }
    int GetCount() const { return int(m_paths.size()); }
    QString GetPath(int index) const { return index >= 0 && index < GetCount() ? m_paths[index] : QString(); }
    const QStringList& GetPaths() const { return m_paths; }

    // The path, made absolute and clean, goes to the top; a path already listed (compared as the file
    // system compares names) moves there; the oldest beyond the size drops off. An empty path is ignored.
    void Add(const QString& path);
    void Remove(int index);

    void ReadList();
    // Writes every entry, emptying the entries the list no longer fills.
    void WriteList() const;

    // "&1 name" ... for the items of the menu; an empty list leaves the placeholder greyed as "Recent File".
    void UpdateMenu(CCmdUI& ui) const;
    // The path shortened to the display length: the file name, with as much of the folder's start as fits.
    static QString ShortenPath(const QString& path, int displayLength);

private:
    int m_firstCommand;
    QString m_section;
    QString m_entryFormat;
    int m_size;
    int m_displayLength;
    QStringList m_paths;
};
} // namespace mfcx
