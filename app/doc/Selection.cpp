/*
 * Keeps the chosen objects in a list, in the order of choosing, beside a map from each object to
 * its place in that list, so a membership test or a removal needs no walk through it. SetSelected
 * keeps an object's own flag in step with the global list. A command enters at OnCmdMsg, which has
 * SupportingMembers find who takes it before RunCommand executes those members and then their
 * shared context. Loops that call into members walk a copy of the list and check membership before
 * each call.
 */
#include "doc/Selection.h"

CSelectableObject::~CSelectableObject()
{
    // Without this the list would keep a dangling pointer. Select is not called, since the derived
    // part of the object is already gone here.
    if (m_selected)
        CSelection::GetGlobal().Remove(this);
}

bool CSelectableObject::SetSelected(bool select)
{
    if (select == m_selected)
        return false;
    if (select)
        CSelection::GetGlobal().Add(this);
    else
        CSelection::GetGlobal().Remove(this);
    m_selected = select;
    return true;
}

CSelection& CSelection::GetGlobal()
{
    static CSelection selection;
    return selection;
}

void CSelection::Add(const CSelectableObject* object)
{
    // Keeps one entry per object: with b, a, c chosen, adding b again gives a, c, b.
    Remove(object);
    // The list hands out the members the objects gave; only the map's keys need to be const.
    m_order.push_back(const_cast<CSelectableObject*>(object));
    m_index.emplace(object, std::prev(m_order.end()));
}

bool CSelection::Remove(const CSelectableObject* object)
{
    const auto it = m_index.find(object);
    if (it == m_index.end())
        return false;
    // The list entry goes first, because its iterator is stored in the map entry erased next.
    m_order.erase(it->second);
    m_index.erase(it);
    return true;
}

void CSelection::SelectObject(CSelectableObject* object, bool select)
{
    if (object && object->IsSelected() != select)
        object->Select(select);
}

void CSelection::DeselectAllExcept(const CSelectableObject* keep)
{
    for (CIterator it(*this); it.Next();)
        if (CSelectableObject* member = it.GetCurrent(); member != keep && member->IsSelected())
            member->Select(false);
}

std::vector<CSelectableObject*> CSelection::SupportingMembers(int id) const
{
    // Each member is asked with all the others beside it, so the answer may depend on their number.
    CSelection others;
    // Add changes only this temporary list and map; the members' own flags stay as they are.
    for (CSelectableObject* member : m_order)
        others.Add(member);
    std::vector<CSelectableObject*> supporting;
    for (CIterator it(*this); it.Next();)
    {
        CSelectableObject* member = it.GetCurrent();
        others.Remove(member);
        if (member->SupportsCommand(id, others))
            supporting.push_back(member);
        others.Add(member);
    }
    return supporting;
}

bool CSelection::IsCommandSupported(int id) const
{
    return !SupportingMembers(id).empty();
}

void CSelection::RunCommand(int id)
{
    std::unique_ptr<CSelectionContext> context;
    for (CSelectableObject* member : SupportingMembers(id))
        // A member that an earlier one deselected or destroyed meanwhile is left out.
        if (Contains(member))
            member->ExecuteCommand(id, context);
    if (context)
        context->OnCommand(id);
}

int CSelection::GetDropEffects() const
{
    // Without this test, zero supporters would equal zero members and an empty selection would
    // allow both effects.
    if (IsEmpty())
        return DROPEFFECT_NONE;
    const std::size_t count = m_order.size();
    if (SupportingMembers(CopyCommand).size() != count)
        return DROPEFFECT_NONE;
    if (SupportingMembers(MoveCommand).size() != count)
        return DROPEFFECT_COPY;
    return DROPEFFECT_COPY | DROPEFFECT_MOVE;
}

bool CSelection::DoDragDrop(QObject* dropSource)
{
    const int effects = GetDropEffects();
    if (effects == DROPEFFECT_NONE)
        return false;
    std::unique_ptr<CSelectionContext> context;
    for (CIterator it(*this); it.Next();)
        it.GetCurrent()->ExecuteCommand(CopyCommand, context);
    return context && context->DoDragDrop(effects, dropSource);
}

bool CSelection::OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui)
{
    if (id < FirstCommand || id > LastCommand || code == mfcx::ECmdCode::probe)
        return false;
    const bool supported = IsCommandSupported(id);
    if (code == mfcx::ECmdCode::command)
    {
        if (supported)
            RunCommand(id);
        return supported;
    }
    if (!ui)
        return false;
    if (!supported)
    {
        ui->ContinueRouting();
        return false;
    }
    ui->Enable(true);
    return true;
}

CSelection::CIterator::CIterator(const CSelection& selection)
    : m_selection(selection), m_snapshot(selection.m_order.begin(), selection.m_order.end())
{
}

bool CSelection::CIterator::Next()
{
    // The index starts at the largest size_t, so the first increment wraps to 0. Contains compares
    // pointers only, so a destroyed member is skipped without being touched.
    while (++m_index < m_snapshot.size())
        if (m_selection.Contains(m_snapshot[m_index]))
            return true;
    return false;
}
