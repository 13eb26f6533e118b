#pragma once
// The program's resources by id: strings (a command's string is "status text\ntooltip"), images (a Qt
// resource path per id), menus and dialog templates (built in code with their control ids and texts)
// and accelerator tables. Each layer registers its own at start-up; ids are unique across the program. An
// image id without artwork, or whose file is missing, shows a placeholder drawn here, so a missing picture is
// visible but never fatal. Used on the user-interface thread only.

#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/DialogTemplate.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <functional>
#include <unordered_map>
#include <vector>

class QMenu;

namespace mfcx
{
class CResourceRegistry
{
public:
    using MenuBuilder = std::function<void(QMenu& menu, CCommandManager& commands)>;

    static CResourceRegistry& Instance();

    void SetString(int id, const QString& text) { m_strings[id] = text; }
    // Empty when the id has no string.
    QString LoadString(int id) const;

    void SetImage(int id, const QString& path) { m_images[id] = path; }
    // The file of an image id; empty when the id has none.
    QString ImagePath(int id) const;
    QIcon LoadIcon(int id) const;
    QPixmap LoadBitmap(int id, QSize placeholderSize = QSize(16, 16)) const;

    void SetMenu(int id, MenuBuilder builder) { m_menus[id] = std::move(builder); }
    // Fills the menu with the command actions of the manager; false when the id has no menu.
    bool LoadMenu(int id, QMenu& menu, CCommandManager& commands) const;

    void SetDialog(int id, CDialogTemplate dialogTemplate)
    {
        m_dialogs.insert_or_assign(id, std::move(dialogTemplate));
    }
    // Null when the id has no template.
    const CDialogTemplate* FindDialog(int id) const;

    void SetAccelerators(int id, std::vector<SAccelerator> table) { m_accelerators[id] = std::move(table); }
    // Null when the id has no table.
    const std::vector<SAccelerator>* FindAccelerators(int id) const;

    // Forgets everything (tests).
    void Clear();

private:
    std::unordered_map<int, QString> m_strings;
    std::unordered_map<int, QString> m_images;
    std::unordered_map<int, MenuBuilder> m_menus;
    std::unordered_map<int, CDialogTemplate> m_dialogs;
    std::unordered_map<int, std::vector<SAccelerator>> m_accelerators;
};

// The two halves of a command's string: the status-bar text before "\n", the tooltip after it (the
// status text when there is no "\n").
QString GetStatusText(int id);
QString GetToolTipText(int id);

// The stand-in picture of an image id: a framed tile in a colour of its own with the id's last digits.
QPixmap MakePlaceholderImage(int id, QSize size);

// Gives the window of the manager the accelerator table with the resource id; false when there is none
// (the window then keeps no accelerators).
bool SetAcceleratorId(CCommandManager& commands, int resourceId);
} // namespace mfcx
