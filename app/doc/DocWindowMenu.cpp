/*
 * Offers the open station property sheets as a range of menu commands and leads a chosen command
 * back to its station. The update builds the list and notes in m_items which station each command
 * shows; a later choice is looked up there, so it follows the list as last built.
 */
#include "doc/DocWindowMenu.h"

#include "doc/Feature_Point.h"
#include "doc/Selection.h"

#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/RecentFileList.h"
#include "pmx/NaturalSort.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace hv
{
void CDocWindowMenu::OnUpdateWindowList(mfcx::CCmdUI& ui)
{
    // The first command's update fills the whole range, so the others are only enabled.
    if (ui.m_nID != kFirstCommand)
    {
        ui.Enable(true);
        return;
    }
    if (!mfcx::GetCmdUIMenu(ui))
        return;

    QStringList titles;
    QHash<QString, CFeature_Point*> byTitle;
    m_forEachStation(
        [&](CFeature_Point& station)
        {
            if (const QWidget* sheet = station.GetPropertySheetWindow())
            {
                titles.append(sheet->windowTitle());
                // Two sheets with one title both show the later station.
                byTitle.insert(sheet->windowTitle(), &station);
            }
        });
    QStringList sorted;
    pmx::SortNatural(sorted, titles);
    // The cut comes after the sort, so the sheets left out are the last by title, not the last
    // visited.
    if (sorted.size() > kMaxSheets)
        sorted.resize(kMaxSheets);

    // Commands past the end of a shorter list must find no station, so the old entries go first.
    m_items.clear();
    for (qsizetype i = 0; i < sorted.size(); ++i)
        m_items[kFirstCommand + int(i)] = byTitle.value(sorted[i]);
    QStringList texts = sorted;
    // A title is the item's text as it stands: an ampersand shows, it does not mark a key.
    for (QString& text : texts)
        text.replace(u"&"_s, u"&&"_s);
    mfcx::SetMenuCommandRange(ui, kFirstCommand, kMaxSheets, texts);
    if (sorted.isEmpty())
        ui.SetText(u"Show window"_s);
    ui.Enable(!sorted.isEmpty());
}

CFeature_Point* CDocWindowMenu::GetStation(int id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second;
}

void CDocWindowMenu::OnShowPropertyWindow(int id)
{
    if (CFeature_Point* station = GetStation(id))
        station->ShowPropertySheet(nullptr, false);
}

void CDocWindowMenu::OnExport()
{
    CSelection::GetGlobal().OnCmdMsg(kExportCommand, mfcx::ECmdCode::command, nullptr);
}

void CDocWindowMenu::OnUpdateExport(mfcx::CCmdUI& ui)
{
    ui.Enable(CSelection::GetGlobal().IsCommandSupported(kExportCommand));
}
} // namespace hv
