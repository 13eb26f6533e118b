/*
 * Passes a command id from target to target until one takes it, and lets update handlers set the
 * state of a QAction. CCommandChain::Route asks its targets in order; by default each answers
 * through DispatchOwn, which looks up a registered handler and runs it, or for a probe only
 * reports that there is one. A result of true means taken and stops the routing.
 */
#include "mfcx/widgets/CmdTarget.h"

#include <QAction>

namespace mfcx
{
void CCmdUI::Enable(bool on)
{
    m_bEnableChanged = true;
    if (m_pAction)
        m_pAction->setEnabled(on);
}

void CCmdUI::SetCheck(int check)
{
    if (!m_pAction)
        return;
    // QAction ignores setChecked while it is not checkable, so this has to come first.
    if (!m_pAction->isCheckable())
        m_pAction->setCheckable(true);
    m_pAction->setChecked(check != 0);
}

void CCmdUI::SetRadio(bool on)
{
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(const QString& text)
{
    if (m_pAction)
        m_pAction->setText(text);
}

bool CCmdTarget::OnCmdMsg(int id, ECmdCode code, CCmdUI* ui)
{
    return DispatchOwn(id, code, ui);
}

bool CCmdTarget::DispatchOwn(int id, ECmdCode code, CCmdUI* ui)
{
    switch (code)
    {
    case ECmdCode::command:
        if (const CommandHandler* handler = FindCommand(id))
        {
            (*handler)(id);
            return true;
        }
        return false;
    case ECmdCode::probe:
        return FindCommand(id) != nullptr;
    case ECmdCode::update:
        if (const UpdateHandler* handler = FindUpdate(id); handler && ui)
        {
            // Cleared before each handler, as the same ui may pass several targets; a handler that
            // sets it again lets the next target be asked.
            ui->m_bContinueRouting = false;
            (*handler)(*ui);
            return !ui->m_bContinueRouting;
        }
        return false;
    }
    return false;
}

void CCmdTarget::OnCommand(int id, CommandHandler handler)
{
    m_commands[id] = std::move(handler);
}

void CCmdTarget::OnCommandRange(int first, int last, CommandHandler handler)
{
    m_commandRanges.push_back({first, last, std::move(handler)});
}

void CCmdTarget::OnUpdateCommandUI(int id, UpdateHandler handler)
{
    m_updates[id] = std::move(handler);
}

void CCmdTarget::OnUpdateCommandUIRange(int first, int last, UpdateHandler handler)
{
    m_updateRanges.push_back({first, last, std::move(handler)});
}

// A handler for the single id wins over any range, and among overlapping ranges the first
// registered wins. With 150 registered alone and a range from 100 to 199, id 150 gets the single
// one.
const CCmdTarget::CommandHandler* CCmdTarget::FindCommand(int id) const
{
    if (const auto it = m_commands.find(id); it != m_commands.end())
        return &it->second;
    for (const auto& range : m_commandRanges)
        if (id >= range.first && id <= range.last)
            return &range.handler;
    return nullptr;
}

const CCmdTarget::UpdateHandler* CCmdTarget::FindUpdate(int id) const
{
    if (const auto it = m_updates.find(id); it != m_updates.end())
        return &it->second;
    for (const auto& range : m_updateRanges)
        if (id >= range.first && id <= range.last)
            return &range.handler;
    return nullptr;
}

bool CCommandChain::Route(int id, ECmdCode code, CCmdUI* ui) const
{
    for (CCmdTarget* target : m_targets)
    {
        if (!target)
            continue;
        // The owner is asked through DispatchOwn, because an OnCmdMsg of the owner that routes
        // through this chain would otherwise call itself without end.
        const bool taken =
            target == m_owner ? target->DispatchOwn(id, code, ui) : target->OnCmdMsg(id, code, ui);
        if (taken)
            return true;
    }
    return false;
}
} // namespace mfcx
