/*
 * Exercises the process-wide selection with small fake objects and with real station features. The
 * fakes write each execution into a log shared with their context, so one vector shows who ran, in
 * which order, and that the context came last. The tests cover the order of choosing, iteration
 * during changes, command support and routing, and the effects of a drag. All of them work on the
 * same global selection, so each has to leave it empty for the next.
 */
#include "doc/Selection.h"

#include "doc/Feature_Point.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Logs the negated command id, which tells the context's single run apart from the positive
// numbers the members log.
struct SContext : CSelectionContext
{
    std::vector<int>* log;
    explicit SContext(std::vector<int>* l) : log(l) {}
    void OnCommand(int id) override { log->push_back(-id); }
};

// Supports the command while fewer than `limit` others are selected; executing logs its number and
// joins (or makes) the shared context.
class CObject : public CSelectableObject
{
public:
    // The limit counts the others, not the whole selection: with limit 1 the object supports a
    // command only when it is selected alone. The log is held by reference and must outlive the
    // object.
    CObject(int number, std::vector<int>& log, int limit = 100) : m_number(number), m_log(log), m_limit(limit)
    {
    }
    void Select(bool select) override { SetSelected(select); }
    bool SupportsCommand(int, const CSelection& others) const override { return others.GetCount() < m_limit; }
    bool ExecuteCommand(int, std::unique_ptr<CSelectionContext>& context) override
    {
        m_log.push_back(m_number);
        // Runs in the middle of the command, so a test can change the selection while RunCommand
        // is still going through its supporting members.
        if (onExecute)
            onExecute();
        // Only the first member to execute makes the context; later ones find it set and leave it,
        // so OnCommand is logged once per command.
        if (!context)
            context = std::make_unique<SContext>(&m_log);
        return true;
    }
    std::function<void()> onExecute;

private:
    int m_number;
    std::vector<int>& m_log;
    int m_limit;
};

// Reads the global selection through a new iterator, oldest first, as const pointers that compare
// directly with the expected lists.
std::vector<const CSelectableObject*> Members()
{
    std::vector<const CSelectableObject*> members;
    for (CSelection::CIterator it(CSelection::GetGlobal()); it.Next();)
        members.push_back(it.GetCurrent());
    return members;
}

TEST(Selection, KeepsTheOrderOfChoosingAndDropsDestroyedObjects)
{
    std::vector<int> log;
    CObject a(1, log), b(2, log);
    {
        CObject c(3, log);
        CSelection& selection = CSelection::GetGlobal();
        // The choices run b, c, then a after c has left, then c again. Choosing c anew puts it at
        // the newest end instead of its old place, which gives b, a, c.
        selection.SelectObject(&b, true);
        selection.SelectObject(&c, true);
        EXPECT_TRUE(c.SetSelected(false));
        EXPECT_FALSE(c.SetSelected(false)); // no change, nothing done
        selection.SelectObject(&a, true);
        selection.SelectObject(&c, true);
        EXPECT_FALSE(c.SetSelected(true));
        EXPECT_EQ(Members(), (std::vector<const CSelectableObject*>{&b, &a, &c}));

        // An iteration skips a member destroyed while it runs.
        CSelection::CIterator it(selection);
        ASSERT_TRUE(it.Next());
        // Stands in for a destruction: the iterator has passed b and still holds a in its
        // snapshot, but a is no longer a member, so the next step lands on c.
        selection.Remove(&a);
        ASSERT_TRUE(it.Next());
        EXPECT_EQ(it.GetCurrent(), &c);
        // Remove left a's own flag set, so a is put back with Add; SelectObject would see it as
        // selected and do nothing. The order is now b, c, a, and the end of this block destroys c,
        // leaving b, a.
        selection.Add(&a);
    }
    EXPECT_EQ(Members(), (std::vector<const CSelectableObject*>{&b, &a}));
    CSelection::GetGlobal().DeselectAllExcept(&a);
    EXPECT_EQ(Members(), (std::vector<const CSelectableObject*>{&a}));
    CSelection::GetGlobal().DeselectAllExcept(nullptr);
    EXPECT_TRUE(CSelection::GetGlobal().IsEmpty());
    EXPECT_FALSE(a.IsSelected());
}

TEST(Selection, RunsCommandsOnTheSupportingMembersWithOneContext)
{
    std::vector<int> log;
    EXPECT_FALSE(CSelection::GetGlobal().IsCommandSupported(32700));
    CSelection::GetGlobal().RunCommand(32700); // nothing selected: nothing runs
    EXPECT_TRUE(log.empty());

    CObject alone(1, log, 1), crowd(2, log, 100), gone(3, log, 100);
    for (CObject* o : {&alone, &crowd, &gone})
        o->Select(true);
    // The supporting members, crowd and gone, are collected before either runs. When crowd
    // deselects gone, RunCommand finds it is no longer a member and passes it over, so the log
    // holds only 2 and the context's -32700.
    crowd.onExecute = [&] { gone.Select(false); };
    // Everyone sees two others: the first declines, the last is deselected by the second before its turn.
    EXPECT_TRUE(CSelection::GetGlobal().IsCommandSupported(32700));
    CSelection::GetGlobal().RunCommand(32700);
    EXPECT_EQ(log, (std::vector<int>{2, -32700}));
    CSelection::GetGlobal().DeselectAllExcept(nullptr);
}

// The end of the command route: the range from 32678, updates enabled only when supported, no probes.
TEST(Selection, AnswersTheCommandRoute)
{
    std::vector<int> log;
    CObject object(1, log);
    CSelection& selection = CSelection::GetGlobal();
    // With nothing selected the update must return false and ask for routing to continue, so that
    // the command counts as unhandled.
    mfcx::CCmdUI empty(32700);
    EXPECT_FALSE(selection.OnCmdMsg(32700, mfcx::ECmdCode::update, &empty));
    EXPECT_TRUE(empty.m_bContinueRouting);
    EXPECT_FALSE(selection.OnCmdMsg(32700, mfcx::ECmdCode::command, nullptr));

    object.Select(true);
    // Covers both ends of the range, 32678 and 65535, with two ids between; 32677 and 65536 below
    // lie just outside and must run nothing.
    for (const int id : {32678, 32700, 57634, 65535})
    {
        SCOPED_TRACE(id);
        mfcx::CCmdUI ui(id);
        EXPECT_TRUE(selection.OnCmdMsg(id, mfcx::ECmdCode::update, &ui));
        EXPECT_TRUE(ui.m_bEnableChanged);
        EXPECT_FALSE(selection.OnCmdMsg(id, mfcx::ECmdCode::probe, nullptr));
        EXPECT_TRUE(selection.OnCmdMsg(id, mfcx::ECmdCode::command, nullptr));
    }
    // Four ids, each logging the object's 1 and the context's negated id, make eight entries;
    // updates and probes add none.
    EXPECT_EQ(log.size(), 8u); // each command ran on the object and its context
    EXPECT_FALSE(selection.OnCmdMsg(32677, mfcx::ECmdCode::command, nullptr));
    EXPECT_FALSE(selection.OnCmdMsg(65536, mfcx::ECmdCode::command, nullptr));
    EXPECT_EQ(log.size(), 8u);
    object.Select(false);
}

// "&Properties" goes to stations while fewer than ten others are selected; copy and export always.
TEST(Selection, StationCommandsDependOnTheSelectionSize)
{
    struct Case
    {
        int selected;
        bool properties;
    };
    // Ten selected stations see nine others each and still support the command; with eleven, each
    // sees ten and none does.
    for (const Case c : {Case{1, true}, Case{9, true}, Case{10, true}, Case{11, false}})
    {
        SCOPED_TRACE(c.selected);
        std::vector<std::unique_ptr<hv::CFeature_Point>> stations;
        for (int i = 0; i < c.selected; ++i)
        {
            stations.push_back(std::make_unique<hv::CFeature_Point>());
            CSelection::GetGlobal().SelectObject(stations.back().get(), true);
        }
        EXPECT_EQ(CSelection::GetGlobal().GetCount(), c.selected);
        EXPECT_EQ(CSelection::GetGlobal().IsCommandSupported(32772), c.properties);
        EXPECT_TRUE(CSelection::GetGlobal().IsCommandSupported(57634));
        EXPECT_TRUE(CSelection::GetGlobal().IsCommandSupported(32983));
        EXPECT_FALSE(CSelection::GetGlobal().IsCommandSupported(32782));
        // Destroying the stations must be enough to empty the selection, with no explicit
        // deselection.
        stations.clear();
        EXPECT_TRUE(CSelection::GetGlobal().IsEmpty());
    }
}

// A drag allows what every member supports: nothing without copy, copy, or copy and move.
TEST(Selection, DragEffectsAreWhatEveryMemberSupports)
{
    struct SDragObject : CSelectableObject
    {
        bool copy = false, move = false;
        void Select(bool select) override { SetSelected(select); }
        bool SupportsCommand(int id, const CSelection&) const override
        {
            // The conditional binds last: copying answers with copy, moving with move, and any
            // other id with false.
            return id == CSelection::CopyCommand ? copy : id == CSelection::MoveCommand && move;
        }
        bool ExecuteCommand(int id, std::unique_ptr<CSelectionContext>& context) override
        {
            // Points at the effects list of the object that made it, so the test can tell whose
            // context was dragged. It reports a drop each time, so DoDragDrop fails only when no
            // drag starts.
            struct SDrag : CSelectionContext
            {
                std::vector<int>* effects;
                explicit SDrag(std::vector<int>* e) : effects(e) {}
                bool DoDragDrop(int allowed, QObject*) override
                {
                    effects->push_back(allowed);
                    return true;
                }
            };
            // Recorded before the context is looked at, so members that merely join one already
            // made are counted too.
            joined.push_back(id);
            if (!context)
                context = std::make_unique<SDrag>(&dragged);
            return true;
        }
        std::vector<int> joined, dragged;
    };
    struct Case
    {
        const char* name;
        std::vector<std::pair<bool, bool>> members; // copy, move
        int effects;
    };
    // In "all copy, one move" both members copy but only one of the two moves, so moving is
    // dropped and copying stays. In "one cannot copy" both can move, yet the result is none,
    // because copying is checked first.
    const Case cases[] = {
        {"empty", {}, DROPEFFECT_NONE},
        {"all copy and move", {{true, true}, {true, true}}, DROPEFFECT_COPY | DROPEFFECT_MOVE},
        {"all copy, one move", {{true, true}, {true, false}}, DROPEFFECT_COPY},
        {"all copy, none move", {{true, false}, {true, false}, {true, false}}, DROPEFFECT_COPY},
        {"one cannot copy", {{true, true}, {false, true}}, DROPEFFECT_NONE},
        {"none copy", {{false, false}}, DROPEFFECT_NONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<SDragObject>> objects;
        for (const auto& [copy, move] : c.members)
        {
            objects.push_back(std::make_unique<SDragObject>());
            objects.back()->copy = copy;
            objects.back()->move = move;
            CSelection::GetGlobal().SelectObject(objects.back().get(), true);
        }
        EXPECT_EQ(CSelection::GetGlobal().GetDropEffects(), c.effects);
        EXPECT_EQ(CSelection::GetGlobal().DoDragDrop(nullptr), c.effects != DROPEFFECT_NONE);
        for (const auto& object : objects)
        {
            // Only a drag that starts gathers the members, each once, by copying; the first one's
            // context is the one dragged.
            EXPECT_EQ(object->joined,
                      c.effects ? std::vector<int>{CSelection::CopyCommand} : std::vector<int>{});
            // For two members that copy and move, the first one's list holds the single value 3
            // (copy 1 | move 2) and the second one's stays empty.
            EXPECT_EQ(object->dragged, object == objects.front() && c.effects ? std::vector<int>{c.effects}
                                                                              : std::vector<int>{});
        }
        objects.clear();
    }
}
} // namespace
