/*
 * Keeps a list of recent files, newest first, and shows it in a menu as a run of consecutive
 * commands. Add, Remove and ReadList change the list in memory only, and WriteList has to be
 * called to store it. UpdateMenu turns the paths into numbered texts and passes them to
 * SetMenuCommandRange, which finds the menu through the update object and the new items through
 * the command manager beside the placeholder's action.
 */
#include "mfcx/widgets/RecentFileList.h"

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/CommandManager.h"

#include "pmx/ProfilePrivate.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace mfcx
{
namespace
{
// Finds the item by command id, not by position, so other items may stand around the run. Null
// when the menu has none.
QAction* ItemOf(const QMenu* menu, int id)
{
    for (QAction* action : menu->actions())
        if (CCommandManager::GetCommandId(action) == id)
            return action;
    return nullptr;
}

// Gives access to Store, so that an empty value can be written under the entry that SetEntry chose
// last.
class CProfileEntries : public pmx::CProfilePrivate
{
public:
    using CProfilePrivate::CProfilePrivate;
    void Clear() { Store(QString()); }
};

// Names compare as the file system compares them: case matters here.
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// Looks for the manager among the children of the action's parent. A host may have several
// managers, so the one taken must return this very action for its id. Null when there is none.
CCommandManager* ManagerOf(const QAction* action)
{
    QObject* host = action->parent();
    if (!host)
        return nullptr;
    for (QObject* child : host->children())
        if (auto* manager = dynamic_cast<CCommandManager*>(child);
            manager && manager->FindAction(CCommandManager::GetCommandId(action)) == action)
            return manager;
    return nullptr;
}
} // namespace

QMenu* GetCmdUIMenu(const CCmdUI& ui)
{
    if (!ui.m_pAction)
        return nullptr;
    // An action can sit in toolbars and menus at once; the first menu found is used.
    for (QObject* object : ui.m_pAction->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(object))
            return menu;
    return nullptr;
}

void SetMenuCommandRange(CCmdUI& ui, int first, int rangeSize, const QStringList& texts)
{
    QMenu* menu = GetCmdUIMenu(ui);
    if (!menu)
        return;
    CCommandManager* manager = ManagerOf(ui.m_pAction);
    // Texts beyond the range are dropped, so no command id outside it is ever touched.
    const int count = std::min<int>(int(texts.size()), rangeSize);
    QAction* previous = ItemOf(menu, first);
    for (int i = 0; i < count; ++i)
    {
        QAction* item = ItemOf(menu, first + i);
        if (!item)
        {
            if (!manager)
                break;
            item = manager->Action(first + i);
            // After the range's previous item, so the run stays together wherever the placeholder is.
            const QList<QAction*> actions = menu->actions();
            // With items 100 and Exit, command 101 gets position 0 + 1 and goes in before Exit.
            // Without a previous item it goes to the end.
            const qsizetype at = previous ? actions.indexOf(previous) + 1 : actions.size();
            menu->insertAction(at < actions.size() ? actions[at] : nullptr, item);
        }
        item->setText(texts[i]);
        previous = item;
    }
    // Removed from the menu, not deleted: the manager owns its actions, and a menu update may still hold
    // them in its list of items.
    for (int k = std::max(count, 1); k < rangeSize; ++k)
        if (QAction* item = ItemOf(menu, first + k))
            menu->removeAction(item);
}

CRecentFileList::CRecentFileList(int firstCommand, const QString& section, const QString& entryFormat,
                                 int size, int displayLength)
    : m_firstCommand(firstCommand), m_section(section), m_entryFormat(entryFormat), m_size(std::max(size, 1)),
      m_displayLength(displayLength)
{
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    // One form per file, whatever the caller's current folder or spelling of the path.
    const QString entry = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The old entry leaves before the new one goes in, so adding a listed file again to a full
    // list does not push out another file.
    for (qsizetype i = 0; i < m_paths.size(); ++i)
        if (m_paths[i].compare(entry, kPathCase) == 0)
        {
            m_paths.removeAt(i);
            break;
        }
    m_paths.prepend(entry);
    while (m_paths.size() > m_size)
        m_paths.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < GetCount())
        m_paths.removeAt(index);
}

// Missing entries are skipped and the rest close up: with only File2 and File3 stored, they become
// indexes 0 and 1, and the next WriteList stores them as File1 and File2.
void CRecentFileList::ReadList()
{
    m_paths.clear();
    pmx::CProfilePrivate profile(m_section);
    for (int i = 0; i < m_size; ++i)
    {
        // Works on a copy of the format, as replace changes the string in place.
        const QString path = profile.GetString(
            QString(m_entryFormat).replace(u"%d"_s, QString::number(i + 1)), QString(), false);
        if (!path.isEmpty())
            m_paths.append(path);
    }
}

void CRecentFileList::WriteList() const
{
    CProfileEntries profile(m_section);
    for (int i = 0; i < m_size; ++i)
    {
        profile.SetEntry(QString(m_entryFormat).replace(u"%d"_s, QString::number(i + 1)));
        if (i < GetCount())
            profile << m_paths[i];
        else
            profile.Clear(); // an empty token writes nothing, and a stale entry would come back
    }
}

void CRecentFileList::UpdateMenu(CCmdUI& ui) const
{
    if (!GetCmdUIMenu(ui))
        return;
    QStringList texts;
    for (int i = 0; i < GetCount(); ++i)
    {
        QString name = ShortenPath(m_paths[i], m_displayLength);
        // Doubled only after shortening, so the display length counts the characters shown and no
        // pair is cut in half.
        name.replace(u"&"_s, u"&&"_s);
        // The name goes in last, so a "%1" inside a file name is not taken for a place marker.
        texts.append(u"&%1 %2"_s.arg(i + 1).arg(name));
    }
    SetMenuCommandRange(ui, m_firstCommand, m_size, texts);
    if (texts.isEmpty())
    {
        ui.SetText(u"Recent File"_s);
        ui.Enable(false);
    }
    else
    {
        ui.Enable(true);
    }
}

// With a length of 30, "/home/someone/filters/spring/f.zlvfilter" (40 characters) becomes
// "/home/.../f.zlvfilter" (21). If that form is too long as well, the bare file name is returned
// whole, even when it exceeds the length.
QString CRecentFileList::ShortenPath(const QString& path, int displayLength)
{
    if (path.size() <= displayLength)
        return path;
    const QString native = QDir::toNativeSeparators(path);
    const QString name = QFileInfo(path).fileName();
    const QChar separator = QDir::separator();
    // The root and first folder, then "...", then the name: where the file is and what it is called.
    const qsizetype firstEnd = native.indexOf(separator, native.startsWith(separator) ? 1 : 0);
    // Not positive when no separator follows the root, so there is no first folder to show.
    if (firstEnd > 0)
    {
        const QString shortened = native.left(firstEnd + 1) + u"..."_s + separator + name;
        if (shortened.size() <= displayLength)
            return shortened;
    }
    return name;
}
} // namespace mfcx
