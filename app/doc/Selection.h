#pragma once
// The one process-wide selection: the objects the user chose in the chart, the list or the tree, kept in
// the order in which they were chosen. It is also where commands end up that nothing else handled: each
// selected object is asked whether it supports the command with the others selected beside it, and the
// supporting ones carry it out, sharing one context that does the work once for the group. The selection
// holds plain pointers and owns nothing; an object leaves it when it is destroyed. User-interface thread
// only.

#include "mfcx/widgets/CmdTarget.h"

#include <QString>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class CSelection;
class QObject;

// The drop effects a drag allows, as bits; the values are Qt's drop actions.
enum EDropEffect : int
{
    DROPEFFECT_NONE = 0,
    DROPEFFECT_COPY = 1,
    DROPEFFECT_MOVE = 2
};

// Carries out one command once for all the objects that joined it.
class CSelectionContext
{
public:
    virtual ~CSelectionContext() = default;
    virtual void OnCommand(int /*id*/) {}
    // Drags the gathered objects out of the source with the allowed effects; true when something was
    // dropped.
    virtual bool DoDragDrop(int /*effects*/, QObject* /*dropSource*/) { return false; }
};

class CSelectableObject
{
public:
    CSelectableObject() = default;
    CSelectableObject(const CSelectableObject&) = delete;
    CSelectableObject& operator=(const CSelectableObject&) = delete;

    bool IsSelected() const { return m_selected; }
    // The object's name for messages.
    virtual QString GetName() const { return QString(); }
    // Leaves the selection when selected.
    virtual ~CSelectableObject();
    // Whether the object supports the command while the others are selected with it.
    virtual bool SupportsCommand(int /*id*/, const CSelection& /*others*/) const { return false; }
    // Carries the command out, or creates the shared context (or joins the one there). True when handled.
    virtual bool ExecuteCommand(int /*id*/, std::unique_ptr<CSelectionContext>& /*context*/) { return false; }
    // Selects or deselects the object, telling whoever must know, and records it through SetSelected.
    virtual void Select(bool select) = 0;

    // Enters or leaves the global selection; false when the state was already so.
    bool SetSelected(bool select);

private:
    bool m_selected = false;
};

class CSelection : public mfcx::CCmdTarget
{
public:
    // The commands that reach the selection at the end of the route (the range starts below the
    // program's own 32768).
    static constexpr int FirstCommand = 32678;
    static constexpr int LastCommand = 65535;

    CSelection() = default;

    // The program's selection.
    static CSelection& GetGlobal();

    // The object becomes the newest member; one already present moves to the newest end.
    void Add(const CSelectableObject* object);
    // True when the object was a member.
    bool Remove(const CSelectableObject* object);
    bool Contains(const CSelectableObject* object) const { return m_index.contains(object); }
    bool IsEmpty() const { return m_order.empty(); }
    int GetCount() const { return int(m_order.size()); }

    // Selects the object when it is not, or deselects it when it is, as wanted.
    void SelectObject(CSelectableObject* object, bool select);
    // Deselects every member but keep (null deselects all).
    void DeselectAllExcept(const CSelectableObject* keep);

    // Whether any member supports the command with the others selected beside it.
    bool IsCommandSupported(int id) const;
    // Runs the command on every supporting member, oldest first, then lets their shared context (if one
    // was made) carry it out. Exceptions of the objects and the context pass out.
    void RunCommand(int id);
    // A command of the range runs when supported; an update enables it when supported and otherwise
    // lets it count as unhandled. A probe is never answered, so the selection never looks like a handler
    // of its own.
    bool OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI* ui) override;

    // The commands whose support sets a drag's effects: every member must support copying for a drag to
    // start, and moving as well for it to allow a move.
    static constexpr int CopyCommand = 57634;
    static constexpr int MoveCommand = 32782;
    // The effects a drag of the members allows: none unless all support copying, copying, or copying
    // and moving when all support both.
    int GetDropEffects() const;
    // Drags the members out of the source through the context that copying makes; false when nothing
    // was dropped, the selection is empty or no member allows it.
    bool DoDragDrop(QObject* dropSource);

    // The members in selection order as they stand when made; members removed while it runs are skipped.
    class CIterator
    {
    public:
        explicit CIterator(const CSelection& selection);
        bool Next();
        CSelectableObject* GetCurrent() const { return m_snapshot[m_index]; }

    private:
        const CSelection& m_selection;
        std::vector<CSelectableObject*> m_snapshot;
        std::size_t m_index = std::size_t(-1);
    };

private:
    // The members that support the command with the others beside them, in selection order.
    std::vector<CSelectableObject*> SupportingMembers(int id) const;

    std::list<CSelectableObject*> m_order;
    std::unordered_map<const CSelectableObject*, std::list<CSelectableObject*>::iterator> m_index;
};
