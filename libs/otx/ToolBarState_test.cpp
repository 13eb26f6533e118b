/*
 * Checks toolbar layouts both as live frames and as record text. The round-trip tests save from
 * one CFrame, let it go and load into a fresh one, as a restart would, so whatever differs from
 * the default bars must have come from the profile. Other tests feed hand-written records to the
 * reader, to see which are refused and where an off-screen bar lands.
 */
#include "otx/ToolBarState.h"

#include "mfcx/widgets/WindowFacts.h"
#include "otx/CustomizeDialog.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QMainWindow>
#include <QTest>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace
{
const QString kSection = u"Main frame"_s;

// A record whose stored text is given.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text = {}) : m_text(std::move(text)) {}
    QString text() const { return m_text; }

protected:
    // Keeps what was streamed in, so a test can write a state, flush it and read it back without a
    // profile.
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

// Supplies the new toolbar's name from a field, in place of the modal prompt.
class CStateNamedCustomize : public otx::CCustomizeDialog
{
public:
    using CCustomizeDialog::CCustomizeDialog;
    QString name;

protected:
    QString AskToolBarName() override { return name; }
};

// The frame's default bars: the standard toolbar and a chart toolbar, both at the top.
class CFrame : public QMainWindow
{
public:
    CFrame()
    {
        standard = addToolBar(u"Standard"_s);
        standard->setObjectName(u"Standard"_s);
        // NewToolBarPosition looks for this id, not for the name "Standard".
        mfcx::SetDlgCtrlID(standard, otx::AFX_IDW_TOOLBAR);
        standard->addAction(u"Open"_s);
        chart = addToolBar(u"Chart"_s);
        chart->setObjectName(u"Chart"_s);
        chart->addAction(u"Zoom"_s);
        setCentralWidget(new QWidget);
        resize(500, 300);
        move(40, 40);
    }
    // Names in child order: the two default bars first, then those made later.
    QStringList BarNames() const
    {
        QStringList names;
        for (const QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
            names << bar->objectName();
        return names;
    }
    QToolBar* Bar(const QString& name) const
    {
        return findChild<QToolBar*>(name, Qt::FindDirectChildrenOnly);
    }

    QToolBar* standard;
    QToolBar* chart;
};

using ToolBarState = zvtest::WidgetTest;

TEST_F(ToolBarState, NewToolbarFloatsBelowTheStandardToolbar)
{
    CFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CStateNamedCustomize dialog(&frame);
    dialog.name = u"Mine"_s;
    QToolBar* mine = dialog.NewToolBar();
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isFloating());
    EXPECT_TRUE(mine->isVisible());
    EXPECT_EQ(mine->orientation(), Qt::Horizontal);
    EXPECT_EQ(mine->pos(), frame.standard->mapToGlobal(QPoint(5, frame.standard->height() + 5)));

    // Without a standard toolbar the new one floats at 5,5 in the frame.
    mfcx::SetDlgCtrlID(frame.standard, 0);
    // With the id cleared no bar counts as the standard one, though the toolbar is still in the
    // frame.
    dialog.name = u"Other"_s;
    QToolBar* other = dialog.NewToolBar();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->pos(), frame.mapToGlobal(QPoint(5, 5)));
}

TEST_F(ToolBarState, SavedLayoutBringsBackUserBarsAndPlaces)
{
    // Declared outside the inner block, so it spans both the save and the load.
    zvtest::CScopedProfile profile;
    QPoint floatedAt;
    {
        CFrame frame;
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        // Away from its default top area, so finding it at the bottom later proves the load moved
        // it.
        frame.addToolBar(Qt::BottomToolBarArea, frame.chart);
        // The comma is also what separates the record's tokens, so the name must survive being
        // written and read as one token.
        QToolBar* mine = otx::AddNewToolBar(frame, u"Mine, with a comma"_s);
        otx::FloatToolBar(frame, *mine, frame.mapToGlobal(QPoint(100, 120)));
        // Taken from the bar, not from the point asked for, so the later comparison is with what
        // was really saved.
        floatedAt = mine->pos();
        frame.standard->hide();
        otx::SaveBarState(frame, kSection);
    }
    CFrame frame;
    ASSERT_TRUE(otx::LoadBarState(frame, kSection));
    // Shown only after loading, as at start-up: hidden and floating states have to hold when the
    // frame appears.
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.BarNames(), (QStringList{u"Standard"_s, u"Chart"_s, u"Mine, with a comma"_s}));
    EXPECT_EQ(frame.toolBarArea(frame.chart), Qt::BottomToolBarArea);
    EXPECT_FALSE(frame.standard->isVisible());
    QToolBar* mine = frame.Bar(u"Mine, with a comma"_s);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isFloating());
    EXPECT_EQ(mine->pos(), floatedAt);

    // Saved again, the user's bar is listed once and the floating one is last of the top area.
    CTextRecord record;
    otx::WriteBarState(record, otx::GetBarState(frame));
    record.Flush();
    const auto again = otx::ReadBarState(record);
    ASSERT_TRUE(again);
    QStringList names;
    for (const otx::SBarPlace& bar : again->bars)
        names << bar.name + (bar.isNew ? u"*"_s : QString());
    // Areas sort by number, top 4 before bottom 8, so Chart comes last. Within the top area the
    // floating bar sorts by its screen position: with the frame's inside at 40,40 it is at
    // 140,160, far below Standard's line.
    EXPECT_EQ(names, (QStringList{u"Standard"_s, u"Mine, with a comma*"_s, u"Chart"_s}));
}

TEST_F(ToolBarState, LinesAndOrderComeBack)
{
    zvtest::CScopedProfile profile;
    {
        CFrame frame;
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        // Chart first, then Standard on a line of its own.
        frame.addToolBar(Qt::TopToolBarArea, frame.chart);
        frame.insertToolBar(frame.chart, frame.standard);
        // Removing a bar from the frame hides it, hence the show() after it is added back behind
        // the break.
        frame.removeToolBar(frame.standard);
        frame.addToolBarBreak(Qt::TopToolBarArea);
        frame.addToolBar(Qt::TopToolBarArea, frame.standard);
        frame.standard->show();
        // Lets the pending layout run, so the y values checked below and used to sort the saved
        // bars are real ones.
        QCoreApplication::processEvents();
        // Asserted before saving: without the break and the order in place, the checks on the
        // second frame would prove nothing.
        ASSERT_TRUE(frame.toolBarBreak(frame.standard));
        ASSERT_LT(frame.chart->y(), frame.standard->y());
        otx::SaveBarState(frame, kSection);
    }
    CFrame frame;
    ASSERT_TRUE(otx::LoadBarState(frame, kSection));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The second frame starts with Standard before Chart on one line. Loading appends Chart, then
    // a break, then Standard, which gives the order checked here.
    EXPECT_TRUE(frame.toolBarBreak(frame.standard));
    EXPECT_LT(frame.chart->y(), frame.standard->y());
}

TEST_F(ToolBarState, BadSavedLayoutKeepsTheDefaultBars)
{
    // A good record: "Mine", new, top, no break, visible, floating at 10,10.
    const QString place = u"Mine,1,4,0,1,1,10,10"_s;
    // Apart from the empty text, each case spoils one thing in the good record, so a refusal
    // points to one check. In the last two, a word stands where a number belongs: for y, and for
    // the format.
    const QString cases[] = {
        {},
        u"2,1,"_s + place,                  // another format
        u"1,-1,"_s + place,                 // bad count
        u"1,101,"_s + place,                // too many bars
        u"1,2,"_s + place,                  // a bar short
        u"1,2,"_s + place + u","_s + place, // repeated name
        u"1,1,,1,4,0,1,1,10,10"_s,          // empty name
        u"1,1,Mine,1,3,0,1,1,10,10"_s,      // no such area
        u"1,1,Mine,2,4,0,1,1,10,10"_s,      // not a flag
        u"1,1,Mine,1,4,0,1,1,10"_s,         // no y
        u"1,1,Mine,1,4,0,1,1,10,ten"_s,
        u"x,1,"_s + place,
    };
    for (const QString& text : cases)
    {
        CTextRecord record(text);
        EXPECT_FALSE(otx::ReadBarState(record)) << text.toStdString();
    }
    // The same place under a correct header does read, so the refusals above come from what was
    // spoiled.
    CTextRecord good(u"1,1,"_s + place);
    EXPECT_TRUE(otx::ReadBarState(good));

    // Nothing saved yet, or a bad record: the default bars stay where they are.
    zvtest::CScopedProfile profile;
    CFrame frame;
    // Moved off the default area, so the last check can tell an untouched bar from one put back at
    // the top.
    frame.addToolBar(Qt::LeftToolBarArea, frame.chart);
    EXPECT_FALSE(otx::LoadBarState(frame, kSection));
    {
        // Written in a scope of its own, so the writer is gone before the entry is loaded.
        pmx::CProfilePrivate stored(kSection);
        stored.SetEntry(u"Bar State"_s);
        stored << 1 << 1 << u"Mine"_s << 1 << 3 << 0 << 1 << 1 << 10 << 10; // area 3 is no area
    }
    EXPECT_FALSE(otx::LoadBarState(frame, kSection));
    // "Mine" is marked as new in the record, yet no such bar appears: the refusal comes before any
    // bar is made.
    EXPECT_EQ(frame.BarNames(), (QStringList{u"Standard"_s, u"Chart"_s}));
    EXPECT_EQ(frame.toolBarArea(frame.chart), Qt::LeftToolBarArea);
}

TEST_F(ToolBarState, ABarWithoutAnOwnNameDoesNotCostTheOthersTheirPlaces)
{
    zvtest::CScopedProfile profile;
    {
        CFrame frame;
        // The argument is only the window title; the object name stays empty.
        frame.addToolBar(u"Nameless"_s);
        // A second bar named "Chart", made after the frame's own, so the frame's is met first and
        // its place is the one kept.
        auto* twin = new QToolBar(u"Twin"_s, &frame);
        twin->setObjectName(u"Chart"_s);
        frame.addToolBar(Qt::RightToolBarArea, twin);
        frame.addToolBar(Qt::BottomToolBarArea, frame.chart);
        otx::SaveBarState(frame, kSection);
    }
    CFrame frame;
    ASSERT_TRUE(otx::LoadBarState(frame, kSection));
    // Had the twin's place been saved instead, Chart would be on the right; had both been saved,
    // the reader would have refused the whole record.
    EXPECT_EQ(frame.toolBarArea(frame.chart), Qt::BottomToolBarArea);
}

TEST_F(ToolBarState, FloatingBarOffEveryScreenFloatsWhereANewOneWould)
{
    CFrame frame;
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Chart is not a new bar, docks at the top, has no break, is visible and floats at a point no
    // screen covers.
    CTextRecord record(u"1,1,Chart,0,4,0,1,1,-30000,-30000"_s);
    const auto state = otx::ReadBarState(record);
    ASSERT_TRUE(state);
    otx::SetBarState(frame, *state);
    EXPECT_TRUE(frame.chart->isFloating());
    EXPECT_EQ(frame.chart->pos(), otx::NewToolBarPosition(frame));
}
} // namespace
