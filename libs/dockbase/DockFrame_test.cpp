/*
 * Tests docking frames at two levels: the readers and writers of the saved records work on text
 * held in memory, and whole frames are started, arranged, closed and started again on the
 * fixture's scoped profile. Stub views and frames log the hints, commands and restored panels that
 * reach them, and the cases compare those logs with what the registry, the document and the
 * profile hold. Between two runs a case may read or plant entries in kMainFrameSection to see what
 * one run leaves to the next. The panel registry and the frame's once-only flags belong to the
 * process, so a frame has to be destroyed and the flags reset before another run is played.
 */
#include "dockbase/BarActivity.h"
#include "dockbase/DockDocBase.h"
#include "dockbase/DockMainFrameBase.h"
#include "dockbase/DockPanel.h"
#include "dockbase/DockState.h"
#include "dockbase/DockView.h"
#include "dockbase/MiniDockFrame.h"
#include "dockbase/PanelCaption.h"
#include "dockbase/PanelRegistry.h"
#include "dockbase/ViewsLayout.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XStatusBar.h"
#include "otx/ToolBarState.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/GoldenImage.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace dockbase;

namespace
{
// The command that CStubView answers by counting it. The menu case also uses this number plus one,
// as a command with no button on the bar.
constexpr int kTestCommand = 5001;

// A record whose stored text is given.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text) : m_text(std::move(text)) {}
    QString Text() const { return m_text; }

protected:
    // Receives the text the writers have built up. The cases call Flush() before they compare
    // Text(), so that nothing written is still held back.
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

// Gives the first token of the entry, not its whole text: a saved layout of 1,2,1,100,2,101 reads
// as "1". An entry that was never written gives the empty default.
QString ReadEntry(const QString& entry)
{
    pmx::CProfilePrivate record(kMainFrameSection);
    record.SetEntry(entry);
    return record.ReadString(QString());
}

// Splits at each comma and knows nothing of quotes, so a panel name with a comma in it would be
// stored as two tokens. A text without commas becomes a single token.
void WriteEntry(const QString& entry, const QString& text)
{
    // No Flush() follows the writing: the cases count on the tokens being stored by the time this
    // record goes out of scope.
    pmx::CProfilePrivate record(kMainFrameSection);
    record.SetEntry(entry);
    for (const QString& token : text.split(u','))
        record.WriteToken(token);
}

// The frame's binary state with one toolbar line's item count corrupted: the frame's own state reader
// loops for minutes on it.
QString CorruptFrameState()
{
    const QByteArray file = zvtest::ReadSourceFile(u"libs/dockbase/fuzz/LayoutState/frame-state-corrupt-count"_s);
    // Sections count from 0, so this is the file's second line. A file with fewer lines gives an
    // empty string, which would be an absent record rather than a damaged one.
    return QString::fromLatin1(file).section(u'\n', 1, 1).trimmed();
}

class CStubDoc : public CDockDocBase
{
};

// A plain widget as a view. It logs the hints and activations it gets and counts its commands, so
// a case can tell which view was reached and how often.
class CStubView : public CDockViewT<QWidget>
{
public:
    explicit CStubView(QWidget* parent) : CDockViewT<QWidget>(parent)
    {
        // A plain QWidget takes no keyboard focus by default. With StrongFocus a view can get it
        // by click or Tab, as the activation cases need when the focus moves between panels and
        // chart.
        setFocusPolicy(Qt::StrongFocus);
        // Without a filled background of its own a child widget shows its parent's, and the views
        // could not be told from the frame in the golden image.
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Base);
        setMinimumSize(60, 60);
        OnCommand(kTestCommand, [this](int) { ++commands; });
    }
    // Keeps the sender and the hint in order of arrival. The hint object is dropped, since no case
    // compares it.
    void OnUpdate(mfcx::CView* sender, mfcx::LPARAM hint, const std::any&) override
    {
        hints.push_back({sender, hint});
    }
    // Logs the call first and then passes it on, so the base view's own handling of activation
    // stays in force.
    void OnActivateView(bool activate, mfcx::CView* activateView, mfcx::CView* deactiveView) override
    {
        activations.push_back(activate);
        mfcx::CView::OnActivateView(activate, activateView, deactiveView);
    }
    std::vector<std::pair<mfcx::CView*, mfcx::LPARAM>> hints;
    std::vector<bool> activations;
    int commands = 0;
};

// A frame with two panel kinds, "Filter" (1) and "List" (2), a toolbar and a status bar.
class CStubFrame : public CDockMainFrameBase
{
public:
    // The frame keeps the document without owning it, so the document must outlive the frame. The
    // chart lies in no panel, so it is put into the document's view list by hand here.
    explicit CStubFrame(CStubDoc* document) : m_document(document)
    {
        setCentralWidget(m_chart = new CStubView(this));
        m_document->AddView(m_chart);
    }
    bool CreateToolBars() override
    {
        auto* bar = new CXXToolBar(u"Main"_s, this);
        // The object name is the key of the bar's saved place: the "Bar State" texts in these
        // tests name the bar as Main. Without a fixed name a restart could not match the record to
        // the bar.
        bar->setObjectName(u"Main"_s);
        mfcx::SetDlgCtrlID(bar, otx::AFX_IDW_TOOLBAR);
        bar->addAction(u"Tides"_s);
        addToolBar(bar);
        setStatusBar(m_status = new mfcx::CXStatusBar(this));
        m_status->SetIndicators({0, 1});
        return true;
    }
    // Serves both the restoring of saved panels and the making of defaults. Id 0 leaves the choice
    // to the registry, which takes the first free one, so the two defaults become 100 and 101; a
    // saved id is passed on as it is. The call is logged even if the registry then refuses the
    // panel and null is returned.
    CDockPanel* RestorePanel(int kind, unsigned id, bool persistent) override
    {
        restored.push_back({kind, id});
        CDockPanel* panel = GetPanelRegistry().CreatePanel(this, kind == 1 ? u"Filter"_s : u"List"_s, CBRS_ALIGN_ANY,
                                                           id, persistent, 300, 180);
        if (panel)
        {
            // The document is set before the view is made, and the new view is then found in that
            // document's view list. The kind given to CreateView() is the one Panel() later
            // searches for through GetKind().
            panel->SetDocument(m_document);
            panel->CreateView([](QWidget* parent) { return new CStubView(parent); }, kind, false);
        }
        return panel;
    }
    // Goes through RestorePanel(), so the defaults appear in the log of restored panels too, with
    // id 0. The separate counter is what tells a start with defaults from one with a saved layout.
    void CreateDefaultPanels() override
    {
        ++defaults;
        RestorePanel(1, 0, true);
        RestorePanel(2, 0, true);
    }
    // The registry is shared by the process, so panels of other frames have to be passed over.
    // Gives the first match in the registry's order, or null if no panel of the kind is open.
    CDockPanel* Panel(int kind) const
    {
        for (CDockPanel* panel : GetPanelRegistry().GetPanels())
            if (panel->GetFrame() == this && panel->GetKind() == kind)
                return panel;
        return nullptr;
    }
    // The panel must be open, as the result of Panel() is used unchecked. The cast holds for views
    // made by RestorePanel(); it would be wrong for the list widget that the activation case puts
    // into a panel of kind 3.
    CStubView* View(int kind) const { return static_cast<CStubView*>(Panel(kind)->GetView()); }
    QToolBar* Bar() const { return findChild<QToolBar*>(u"Main"_s); }

    CStubDoc* m_document;
    CStubView* m_chart;
    mfcx::CXStatusBar* m_status = nullptr;
    std::vector<SPanelKey> restored;
    int defaults = 0;
};

class DockFrame : public zvtest::WidgetTest
{
protected:
    // The flags are static and would carry over from an earlier case in the same process; a frame
    // that finds its saving already done writes nothing.
    void SetUp() override { CDockMainFrameBase::ResetOnceFlags(); }
    // The frame goes before the document, because its panels and views still refer to the document
    // while they are destroyed.
    void TearDown() override
    {
        m_frame.reset();
        m_document.reset();
        zvtest::WidgetTest::TearDown();
    }
    // A start of the program: frame made, placed, shown.
    CStubFrame& Start()
    {
        // The old frame must be gone before the new one is made: its persistent panels stay in the
        // registry as long as it lives and would still hold the ids, such as 100 and 101, that the
        // new frame wants to restore.
        m_frame.reset();
        CDockMainFrameBase::ResetOnceFlags();
        // The document is kept from one start to the next; only the frame is made anew.
        if (!m_document)
            m_document = std::make_unique<CStubDoc>();
        m_frame = std::make_unique<CStubFrame>(m_document.get());
        // Set before the saved placement is applied, so a saved one wins: the restart case gets
        // its 640 x 420 back, not this size.
        m_frame->resize(700, 450);
        EXPECT_TRUE(m_frame->Create());
        m_frame->RestorePlacement();
        m_frame->show();
        // Dock and toolbar geometry can be relied on only once the window is really shown.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        return *m_frame;
    }
    // Closing does not destroy the frame, which m_frame still owns, so a case can look at its
    // panels afterwards. No event loop runs here, so deferred deletions are delivered by asking
    // for them by type.
    void Close()
    {
        m_frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared first and so destroyed last, after the members that could still write to the
    // profile.
    zvtest::CScopedProfile m_profile;
    // Collects the message boxes that would have been shown; the cases count them and read their
    // text and type.
    zvtest::CScriptedInteraction m_interaction;
    std::unique_ptr<CStubDoc> m_document;
    std::unique_ptr<CStubFrame> m_frame;
};
} // namespace

// The record is a marker, a count and then pairs of kind and id. The defaults are called for when
// the marker or the count is unusable, or when the count promises pairs and not one can be read,
// as in "1,2,1". "1,0" is different: a sound layout without panels, which must stay empty.
TEST(ViewsLayout, ReadsWhatIsSoundAndStopsAtTheFirstBadToken)
{
    const std::vector<SPanelKey> fourteen(14, SPanelKey{1, 0});
    // A pair that reads well but cannot be used is dropped and reading goes on: kind 0, or an id
    // already taken, so 1,3,1,100,2,100,2,101 gives {1,100} and {2,101}. A token that is no number
    // ends the reading with the pairs gathered so far. Id 0 may repeat, since it stands for an id
    // still to be chosen.
    struct SCase
    {
        const char* text;
        bool useDefaults;
        std::vector<SPanelKey> panels;
    } cases[] = {
        {"", true, {}},
        {"0", true, {}},
        {"1,0", false, {}},
        {"1,2,1,100,2,101", false, {{1, 100}, {2, 101}}},
        {" 1 , 2 , 2 , 120 , 1 , 0 ", false, {{2, 120}, {1, 0}}},
        // A corrupt count stops at the registry's limit, not billions of restores.
        {"1,4000000000,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0,1,0", false,
         std::vector<SPanelKey>(10, SPanelKey{1, 0})},
        {"1,99999999999999", true, {}},
        {"1,3,1,100,x,101,2,102", false, {{1, 100}}},
        {"1,3,1,100,2", false, {{1, 100}}},
        {"1,2,0,100,2,101", false, {{2, 101}}},
        {"1,3,1,100,2,100,2,101", false, {{1, 100}, {2, 101}}},
        {"1,abc", true, {}},
        {"1,2,1", true, {}},
        {"1,-2,1,100", true, {}},
        {"yes,2,1,100", true, {}},
    };
    for (const SCase& c : cases)
    {
        CTextRecord record(QString::fromLatin1(c.text));
        const SViewsLayout layout = ReadViewsLayout(record, CPanelRegistry::kMaxPanels);
        EXPECT_EQ(layout.useDefaults, c.useDefaults) << c.text;
        EXPECT_EQ(layout.panels, c.panels) << c.text;
    }
}

// A layout without panels has to be written as "1,0" and not as an empty entry, which the reader
// would take as a call for the defaults.
TEST(ViewsLayout, WritesTheMarkerTheCountAndThePairs)
{
    CTextRecord record({});
    const SPanelKey panels[] = {{1, 100}, {2, 101}};
    WriteViewsLayout(record, panels);
    record.Flush();
    EXPECT_EQ(record.Text(), u"1,2,1,100,2,101"_s);
    CTextRecord none({});
    WriteViewsLayout(none, {});
    none.Flush();
    EXPECT_EQ(none.Text(), u"1,0"_s);
}

// Unlike the views layout, this record is taken whole or not at all. The fields of a panel are
// name, area, floating, visible, x, y, width and height; the area is Qt's number for it, 1 for
// left, 2 for right, 4 for top and 8 for bottom.
TEST(DockState, ReadsASoundRecordAndRefusesADamagedOneWhole)
{
    // Panel100 docked right, shown, 300 x 360; "A, b" floating, hidden, at 200,300.
    const QString right = u"Panel100,2,0,1,400,30,300,360"_s;
    // The comma inside the name makes the quotes necessary: without them the name would fall into
    // two tokens and shift all fields after it.
    const QString floating = u"\"A, b\",1,1,0,200,300,260,190"_s;
    CTextRecord good(u"1,2,"_s + right + u","_s + floating);
    const auto state = ReadDockState(good);
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, (SDockState{{{u"Panel100"_s, Qt::RightDockWidgetArea, false, true, QRect(400, 30, 300, 360)},
                                   {u"A, b"_s, Qt::LeftDockWidgetArea, true, false, QRect(200, 300, 260, 190)}}}));
    // Written back, the state must give the very same text, quotes included, so that reader and
    // writer cannot drift apart.
    CTextRecord again({});
    WriteDockState(again, *state);
    again.Flush();
    EXPECT_EQ(again.Text(), u"1,2,"_s + right + u","_s + floating);

    // Each text spoils one thing. Areas 3 and 0 are not a single dock area, and 2 and -1 are no
    // truth values. An x of 2147483647 is the largest int, so adding a width of 300 would
    // overflow. The -1000001 is out of range, while a position of -900000 is still read in the
    // case with the plain main window.
    const QString cases[] = {
        {},
        u"2,1,"_s + right,                  // another format
        u"1,-1,"_s + right,                 // bad count
        u"1,101,"_s + right,                // too many panels
        u"1,2,"_s + right,                  // a panel short
        u"1,2,"_s + right + u","_s + right, // repeated name
        u"1,1,,2,0,1,400,30,300,360"_s,     // empty name
        u"1,1,Panel100,3,0,1,400,30,300,360"_s,
        u"1,1,Panel100,0,0,1,400,30,300,360"_s,
        u"1,1,Panel100,2,2,1,400,30,300,360"_s,
        u"1,1,Panel100,2,0,-1,400,30,300,360"_s,
        u"1,1,Panel100,2,0,1,2147483647,30,300,360"_s, // a corner that would overflow
        u"1,1,Panel100,2,0,1,400,-1000001,300,360"_s,
        u"1,1,Panel100,2,0,1,400,30,-300,360"_s,
        u"1,1,Panel100,2,0,1,400,30,300,100000"_s, // a window no screen needs
        u"1,1,Panel100,2,0,1,400,30,300"_s,
        u"1,1,Panel100,2,0,1,400,30,300,wide"_s,
        // The frame's own binary state in base64, as once stored.
        u"1,AAAA/wAAAAH9AAAAAQ=="_s,
    };
    for (const QString& text : cases)
    {
        CTextRecord record(text);
        EXPECT_FALSE(ReadDockState(record)) << text.toStdString();
    }
}

// Each band is the start colour plus its index times one step, so the end colour itself is not
// reached: with three bands from 0 to 240 the last one has 2 * 80 = 160.
TEST(FillGradient, BandsReachTheFarEdgeInBothDirections)
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The block ends the painter, and with it the painting on the image, before the pixels are
        // read.
        QPainter painter(&image);
        FillGradient(painter, QRect(0, 0, 7, 5), 3, QColor(0, 0, 0), QColor(0, 0, 240), true);
    }
    // 3 bands of 2 pixels, the last widened to the edge; each step is 240 / 3.
    EXPECT_EQ(image.pixelColor(0, 2), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 80));
    EXPECT_EQ(image.pixelColor(6, 2), QColor(0, 0, 160));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        FillGradient(painter, QRect(0, 0, 7, 5), 1000, QColor(100, 0, 0), QColor(0, 0, 0), false);
    }
    // From the bottom up, one band per row.
    EXPECT_EQ(image.pixelColor(3, 4), QColor(100, 0, 0));
    // A thousand bands do not fit into five rows, so there are five, each 100 / 5 = 20 darker than
    // the last. The top row is the fifth band: 100 - 4 * 20 = 20.
    EXPECT_EQ(image.pixelColor(3, 0), QColor(20, 0, 0));
}

// The limit of ten counts persistent and transient panels together but is held against persistent
// ones alone. Two defaults and the eight made in the loop fill it; a persistent panel is then
// refused with a warning, while a transient one may still become the eleventh.
TEST_F(DockFrame, TheEleventhPersistentPanelIsRefusedAndTransientOnesDoNotOpenTheGap)
{
    CStubFrame& frame = Start();
    ASSERT_EQ(GetPanelRegistry().GetCount(), 2);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(GetPanelRegistry().CreatePanel(&frame, u"T"_s, CBRS_ALIGN_ANY, 0, i % 2 == 0, 100, 100));
    EXPECT_EQ(GetPanelRegistry().GetCount(), 10);
    EXPECT_FALSE(GetPanelRegistry().CreatePanel(&frame, u"P"_s, CBRS_ALIGN_ANY, 0, true, 100, 100));
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text, u"Too many docking windows !"_s);
    EXPECT_EQ(m_interaction.boxes[0].type & mfcx::MB_ICONMASK, mfcx::MB_ICONWARNING);
    CDockPanel* transient = GetPanelRegistry().CreatePanel(&frame, u"T"_s, CBRS_ALIGN_ANY, 0, false, 100, 100);
    ASSERT_TRUE(transient);
    EXPECT_EQ(transient->GetId(), 110u); // the first free id from 100 on
    EXPECT_EQ(GetPanelRegistry().GetCount(), 11);
    EXPECT_FALSE(GetPanelRegistry().CreatePanel(&frame, u"P"_s, CBRS_ALIGN_ANY, 0, true, 100, 100));
    // Each refusal shows its own box, so the second attempt makes two.
    EXPECT_EQ(m_interaction.boxes.size(), 2);

    GetPanelRegistry().DestroyTransientPanels();
    // Five transient panels go, four from the loop and the one with id 110. The two defaults and
    // the loop's four persistent ones stay.
    EXPECT_EQ(GetPanelRegistry().GetCount(), 6);
    for (const CDockPanel* panel : GetPanelRegistry().GetPanels())
        EXPECT_TRUE(panel->IsPersistent());
}

// Arranges the frame away from its defaults, closes it, checks each record in the profile by
// itself and then expects a second frame to come up in the same arrangement without making
// defaults.
TEST_F(DockFrame, FirstStartMakesTheDefaultsAndARestartRestoresPanelsBarsAndPlacement)
{
    CStubFrame& first = Start();
    EXPECT_EQ(first.defaults, 1);
    ASSERT_EQ(GetPanelRegistry().GetCount(), 2);
    EXPECT_EQ(first.Panel(1)->GetId(), 100u);
    EXPECT_EQ(first.Panel(2)->GetId(), 101u);
    first.setGeometry(QRect(60, 40, 640, 420));
    first.Panel(2)->setFloating(true);
    // The rectangle is set after the floating, since the geometry of a docked panel belongs to the
    // frame's layout and would not be kept.
    first.Panel(2)->setGeometry(QRect(200, 300, 260, 190));
    first.addDockWidget(Qt::RightDockWidgetArea, first.Panel(1));
    first.resizeDocks({first.Panel(1)}, {240}, Qt::Horizontal);
    first.addToolBar(Qt::BottomToolBarArea, first.Bar());
    // Lets the layout settle, so that the width and the geometry noted next are the final ones.
    QCoreApplication::processEvents();
    ASSERT_EQ(first.Panel(1)->width(), 240);
    // Taken from the frame instead of repeating the rectangle asked for, because the window system
    // may have adjusted it.
    const QRect placed = first.geometry();
    Close();
    // The toolbars' and the panels' places in records of their own.
    {
        pmx::CProfilePrivate record(kMainFrameSection);
        record.SetEntry(u"Bar State"_s);
        const auto bars = otx::ReadBarState(record);
        ASSERT_TRUE(bars);
        ASSERT_EQ(bars->bars.size(), 1);
        EXPECT_EQ(bars->bars[0].area, Qt::BottomToolBarArea);
        // One record object serves two entries in turn, so the first is finished before SetEntry()
        // moves on to the next.
        record.Flush();
        record.SetEntry(kDockStateEntry);
        const auto panels = ReadDockState(record);
        ASSERT_TRUE(panels);
        ASSERT_EQ(panels->panels.size(), 2);
        EXPECT_EQ(panels->panels[0].name, u"Panel100"_s);
        EXPECT_EQ(panels->panels[1].name, u"Panel101"_s);
    }
    EXPECT_EQ(ReadEntry(u"Views"_s), u"1"_s);
    {
        pmx::CProfilePrivate record(kMainFrameSection);
        record.SetEntry(u"Views"_s);
        const SViewsLayout layout = ReadViewsLayout(record, 10);
        EXPECT_EQ(layout.panels, (std::vector<SPanelKey>{{1, 100}, {2, 101}}));
    }
    // No reset was asked for, so the next start is to use the saved places.
    EXPECT_EQ(ReadEntry(kRestoreBarsEntry), u"0"_s);
    EXPECT_EQ(GetPanelRegistry().GetCount(), 2); // persistent panels live until the frame goes

    // Saving happens once per process: a second close of the same run writes nothing.
    WriteEntry(u"Views"_s, u"marker"_s);
    EXPECT_TRUE(m_frame->DestroyWindow());
    EXPECT_EQ(ReadEntry(u"Views"_s), u"marker"_s);
    {
        // Puts back the layout that the marker text replaced. Left as it was, the entry would be
        // unreadable as a layout and the restart would make the defaults.
        pmx::CProfilePrivate record(kMainFrameSection);
        record.SetEntry(u"Views"_s);
        WriteViewsLayout(record, std::vector<SPanelKey>{{1, 100}, {2, 101}});
    }

    CStubFrame& second = Start();
    EXPECT_EQ(second.defaults, 0);
    // The ids must come back unchanged, since a panel's saved place is found by a name made from
    // its id, Panel100 for 100.
    EXPECT_EQ(second.restored, (std::vector<SPanelKey>{{1, 100}, {2, 101}}));
    EXPECT_EQ(second.geometry(), placed);
    ASSERT_TRUE(second.Panel(1) && second.Panel(2));
    EXPECT_EQ(second.dockWidgetArea(second.Panel(1)), Qt::RightDockWidgetArea);
    EXPECT_EQ(second.Panel(1)->width(), 240);
    EXPECT_TRUE(second.Panel(2)->isFloating());
    EXPECT_EQ(second.Panel(2)->geometry(), QRect(200, 300, 260, 190));
    EXPECT_EQ(second.toolBarArea(second.Bar()), Qt::BottomToolBarArea);
}

// The flag travels through the profile: the close of the first run writes "1", the second start
// makes the defaults although other places were saved, and the close of that run writes "0" again.
// The left area for panels and the top for the bar are where a fresh frame has them.
TEST_F(DockFrame, RestoreBarsGivesTheDefaultsOnceAndIgnoresTheSavedBars)
{
    CStubFrame& first = Start();
    first.addDockWidget(Qt::RightDockWidgetArea, first.Panel(1));
    first.addToolBar(Qt::BottomToolBarArea, first.Bar());
    first.SetResetFlag(true); // the Customise dialog's "restore all"
    Close();
    EXPECT_EQ(ReadEntry(kRestoreBarsEntry), u"1"_s);

    CStubFrame& second = Start();
    EXPECT_EQ(second.defaults, 1);
    EXPECT_EQ(second.dockWidgetArea(second.Panel(1)), Qt::LeftDockWidgetArea);
    EXPECT_EQ(second.toolBarArea(second.Bar()), Qt::TopToolBarArea);
    Close();
    EXPECT_EQ(ReadEntry(kRestoreBarsEntry), u"0"_s);

    // Set before the first show: defaults, and what they look like is saved at once.
    m_frame.reset();
    CDockMainFrameBase::ResetOnceFlags();
    // Built by hand and not with Start(), because the flag has to be set between Create() and the
    // first show.
    m_frame = std::make_unique<CStubFrame>(m_document.get());
    ASSERT_TRUE(m_frame->Create());
    m_frame->SetResetFlag(true);
    // A sound layout with no panels: if the saved layout were followed, no panel would be made, so
    // the one call for defaults shows that the flag overrules it.
    WriteEntry(u"Views"_s, u"1,0"_s);
    m_frame->show();
    EXPECT_EQ(m_frame->defaults, 1);
    // The first show uses the flag up, so it does not reach the next start.
    EXPECT_FALSE(m_frame->GetResetFlag());
    EXPECT_TRUE(ReadEntry(u"Views"_s) == u"1"_s);
}

// A run that ends without its window closing (killed, crashed) leaves only what the first show saved: the
// next start must bring the panels back as they were shown, and a panel the person hid stays hidden.
TEST_F(DockFrame, AfterARunThatNeverClosedThePanelsComeBackAsTheyWereShown)
{
    struct SCase
    {
        const char* name;
        bool hideListAndClose; // the run before the reset start ends normally with the list hidden
    } cases[] = {
        {"first start", false},
        {"reset after the list was hidden", true},
    };
    // The first frame of the loop may be built without Start(), which would otherwise make the
    // document.
    m_document = std::make_unique<CStubDoc>();
    for (const SCase& c : cases)
    {
        // A profile for each pass, so the second case does not find what the first has saved.
        zvtest::CScopedProfile profile;
        if (c.hideListAndClose)
        {
            // Leaves a saved state in which the list is hidden. The reset start must show the list
            // again and also replace that state, or the run after it would hide the list once
            // more.
            CStubFrame& before = Start();
            before.Panel(2)->hide();
            Close();
        }
        // The reset flag as the program sets it before the first show (first start, new resolution).
        m_frame.reset();
        CDockMainFrameBase::ResetOnceFlags();
        m_frame = std::make_unique<CStubFrame>(m_document.get());
        m_frame->resize(700, 450);
        ASSERT_TRUE(m_frame->Create());
        m_frame->SetResetFlag(true);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
        ASSERT_EQ(m_frame->defaults, 1) << c.name;
        // The geometry noted below is held against the next start, so the layout has to be settled
        // first.
        QCoreApplication::processEvents();
        const QRect filterShown = m_frame->Panel(1)->geometry();
        const QRect listShown = m_frame->Panel(2)->geometry();
        ASSERT_TRUE(m_frame->Panel(1)->isVisible() && m_frame->Panel(2)->isVisible()) << c.name;
        m_frame.reset(); // no close: nothing more is saved

        CStubFrame& next = Start();
        QCoreApplication::processEvents();
        EXPECT_EQ(next.defaults, 0) << c.name;
        ASSERT_TRUE(next.Panel(1) && next.Panel(2)) << c.name;
        EXPECT_TRUE(next.Panel(1)->isVisible()) << c.name;
        EXPECT_TRUE(next.Panel(2)->isVisible()) << c.name;
        EXPECT_EQ(next.Panel(1)->geometry(), filterShown) << c.name;
        EXPECT_EQ(next.Panel(2)->geometry(), listShown) << c.name;

        // Hidden by the person and closed: that is kept.
        next.Panel(2)->hide();
        Close();
        CStubFrame& after = Start();
        QCoreApplication::processEvents();
        ASSERT_TRUE(after.Panel(1) && after.Panel(2)) << c.name;
        EXPECT_TRUE(after.Panel(1)->isVisible()) << c.name;
        EXPECT_FALSE(after.Panel(2)->isVisible()) << c.name;
        // The frame must go while this pass's profile still exists, as the profile ends with the
        // loop body.
        m_frame.reset();
    }
}

// All four records are damaged at once, each in its own way. A start must get through without a
// message box and fall back record by record.
TEST_F(DockFrame, DamagedSettingsRestoreWhatIsSoundWithoutBoxes)
{
    WriteEntry(u"Views"_s, u"1,4000000000,1,100,1,100,7"_s);
    WriteEntry(u"Bar State"_s, CorruptFrameState());
    WriteEntry(kDockStateEntry, CorruptFrameState());
    WriteEntry(u"Position"_s, u"garbage"_s);
    CStubFrame& frame = Start();
    // The first pair is sound, the second repeats id 100 and is dropped, and the last 7 has no id
    // after it. One panel is left, which is enough for the defaults not to be made.
    EXPECT_EQ(frame.restored, (std::vector<SPanelKey>{{1, 100}}));
    EXPECT_EQ(frame.defaults, 0);
    EXPECT_TRUE(m_interaction.boxes.empty());
    EXPECT_EQ(GetPanelRegistry().GetCount(), 1);
    EXPECT_EQ(frame.dockWidgetArea(frame.Panel(1)), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame.toolBarArea(frame.Bar()), Qt::TopToolBarArea);
}

// Toolbars and panels have records of their own, so damage to one must not cost the other. In the
// sound texts the 8 is Qt::BottomToolBarArea and the 2 is Qt::RightDockWidgetArea; the third case
// has a panel record that lacks only its last field, the height.
TEST_F(DockFrame, ADamagedPlacesRecordLeavesOnlyItsOwnBarsOrPanelsAsMade)
{
    const QString barAtBottom = u"1,1,Main,0,8,0,1,0,0,0"_s;
    const QString filterAtRight = u"1,1,Panel100,2,0,1,0,0,250,300"_s;
    const QString broken = CorruptFrameState();
    // An empty text would test an absent record and not a damaged one, so the case stops here if
    // the file gave nothing.
    ASSERT_FALSE(broken.isEmpty());
    struct SCase
    {
        QString bars;
        QString panels;
        Qt::ToolBarArea barArea;
        Qt::DockWidgetArea filterArea;
    } cases[] = {
        {broken, filterAtRight, Qt::TopToolBarArea, Qt::RightDockWidgetArea},
        {barAtBottom, broken, Qt::BottomToolBarArea, Qt::LeftDockWidgetArea},
        {barAtBottom, u"1,1,Panel100,2,0,1,0,0,250"_s, Qt::BottomToolBarArea, Qt::LeftDockWidgetArea},
    };
    for (const SCase& c : cases)
    {
        WriteEntry(u"Bar State"_s, c.bars);
        WriteEntry(kDockStateEntry, c.panels);
        CStubFrame& frame = Start();
        // The defaults are made in each pass, because the frame of the pass before was dropped
        // without a close and so left no views layout.
        EXPECT_EQ(frame.defaults, 1);
        EXPECT_EQ(frame.toolBarArea(frame.Bar()), c.barArea) << c.bars.toStdString();
        ASSERT_TRUE(frame.Panel(1));
        EXPECT_EQ(frame.dockWidgetArea(frame.Panel(1)), c.filterArea) << c.panels.toStdString();
        // The sound panel record names only Panel100, so the list, which is Panel101, stays where
        // it was made.
        EXPECT_EQ(frame.dockWidgetArea(frame.Panel(2)), Qt::LeftDockWidgetArea);
    }
    EXPECT_TRUE(m_interaction.boxes.empty());
}

using DockStateFrame = zvtest::WidgetTest;

// Uses a plain main window with plain dock widgets: applying and reading a state needs no docking
// frame and no registry.
TEST_F(DockStateFrame, PanelsGoWhereTheRecordSaysInItsOrderAndOnlyWhereTheyMayDock)
{
    QMainWindow frame;
    frame.setCentralWidget(new QWidget);
    frame.setGeometry(40, 40, 600, 400);
    std::map<QString, QDockWidget*> panels;
    for (const QString& name : {u"A"_s, u"B"_s, u"C"_s, u"D"_s})
    {
        auto* panel = new QDockWidget(name, &frame);
        // The state finds its panels by object name; the title alone would not do.
        panel->setObjectName(name);
        panel->setWidget(new QWidget);
        frame.addDockWidget(Qt::LeftDockWidgetArea, panel);
        panels[name] = panel;
    }
    // Makes the record's wish for the top area one that cannot be met; the panel then has to stay
    // on the left.
    panels[u"C"_s]->setAllowedAreas(Qt::LeftDockWidgetArea);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    // B above A on the right; C may not dock at the top; D floats off every screen, hidden; E is no panel.
    CTextRecord record(u"1,5,B,2,0,1,0,0,0,0,A,2,0,1,0,0,0,0,C,4,0,1,0,0,0,0,D,1,1,0,-900000,-900000,120,90,"
                       u"E,4,1,1,100,100,50,50"_s);
    const auto state = ReadDockState(record);
    ASSERT_TRUE(state);
    SetDockState(frame, *state);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.dockWidgetArea(panels[u"A"_s]), Qt::RightDockWidgetArea);
    EXPECT_EQ(frame.dockWidgetArea(panels[u"B"_s]), Qt::RightDockWidgetArea);
    // B stands before A in the record and so has to end up above it, though the two were made in
    // the opposite order.
    EXPECT_LT(panels[u"B"_s]->y(), panels[u"A"_s]->y());
    EXPECT_EQ(frame.dockWidgetArea(panels[u"C"_s]), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(panels[u"D"_s]->isFloating());
    EXPECT_TRUE(panels[u"D"_s]->isHidden());
    // The reader accepts -900000 as a number; it is the placing that must not put a window where
    // nobody could reach it, even one that is hidden for now.
    EXPECT_NE(panels[u"D"_s]->pos(), QPoint(-900000, -900000));
    EXPECT_EQ(frame.findChildren<QDockWidget*>().size(), 4);

    // What is read back from the frame is what was applied, in the same order.
    const SDockState back = GetDockState(frame);
    QStringList names;
    for (const SPanelPlace& place : back.panels)
        names << place.name;
    // The record's order holds within an area, B before A. Across areas it need not: C stayed on
    // the left and comes ahead of the two on the right, and the floating D comes last.
    EXPECT_EQ(names, (QStringList{u"C"_s, u"B"_s, u"A"_s, u"D"_s}));
}

// Follows a view between the document's two lists. Floating takes it out of the view list and
// docking puts it back, while its document stays the same throughout.
TEST_F(DockFrame, FloatAndDockMoveTheViewAndHintsReachFloatingViews)
{
    CStubFrame& frame = Start();
    CStubView* filter = frame.View(1);
    CStubView* list = frame.View(2);
    CStubDoc& doc = *m_document;
    frame.Panel(2)->setFloating(true);
    EXPECT_TRUE(frame.Panel(2)->IsViewFloating());
    EXPECT_EQ(std::count(doc.GetViews().begin(), doc.GetViews().end(), list), 0);
    EXPECT_EQ(doc.GetFloatingViews(), std::vector<mfcx::CView*>{list});
    EXPECT_EQ(list->GetDocument(), &doc);

    // The floating view gets the hint even as the sender; docked views but the sender get it once.
    for (CStubView* view : {filter, list, frame.m_chart})
        view->hints.clear(); // the initial updates
    doc.UpdateAllViewsAndPanels(list, 7, u"what"_s);
    ASSERT_EQ(list->hints.size(), 1);
    // The floating view is told of a null sender, although it was the sender itself; the docked
    // filter, checked below, gets the real one.
    EXPECT_EQ(list->hints[0], (std::pair<mfcx::CView*, mfcx::LPARAM>{nullptr, 7}));
    EXPECT_EQ(filter->hints.size(), 1);
    EXPECT_EQ(filter->hints[0].first, list);
    EXPECT_EQ(frame.m_chart->hints.size(), 1);

    frame.Panel(2)->setFloating(false);
    EXPECT_FALSE(frame.Panel(2)->IsViewFloating());
    EXPECT_TRUE(doc.GetFloatingViews().empty());
    EXPECT_EQ(std::count(doc.GetViews().begin(), doc.GetViews().end(), list), 1);

    // Closing the document gives every floating view back to the view list.
    frame.Panel(1)->setFloating(true);
    frame.Panel(2)->setFloating(true);
    doc.OnCloseDocument();
    EXPECT_TRUE(doc.GetFloatingViews().empty());
    EXPECT_EQ(std::count(doc.GetViews().begin(), doc.GetViews().end(), filter), 1);
    EXPECT_EQ(std::count(doc.GetViews().begin(), doc.GetViews().end(), list), 1);
}

// Plays a floating view by hand, without a panel: the view is taken out of the view list and then
// entered as floating.
TEST_F(DockFrame, AHintSkipsAFloatingViewWhoseWindowIsGone)
{
    CStubDoc doc;
    auto* view = new CStubView(nullptr);
    doc.AddView(view);
    doc.DetachView(view);
    doc.SetFloatingView(view, true);
    // The entry in the floating list outlives the view. Its QPointer turns null with the widget
    // while the view pointer beside it dangles, so the QPointer is what has to be asked before the
    // view is touched.
    delete view;
    doc.UpdateAllViewsAndPanels(nullptr, 1); // must not reach freed memory
    doc.OnCloseDocument();
    // A view that is gone must be dropped at the close and not put back into the view list.
    EXPECT_TRUE(doc.GetViews().empty());
}

TEST_F(DockFrame, ClosingAFloatingPanelGivesItsViewBackAndLeavesTheRegistry)
{
    CStubFrame& frame = Start();
    CDockPanel* list = frame.Panel(2);
    list->setFloating(true);
    // The panel is deleted in the course of the close, so from here on its end is observed through
    // this pointer; the raw one must not be used after the events below.
    QPointer<CDockPanel> watch(list);
    ASSERT_TRUE(list->GetMiniFrame());
    list->GetMiniFrame()->OnSysCommand(SC_CLOSE);
    // The close is completed by posted events. Ordinary ones go first; deferred deletions then
    // have to be asked for by their type, since no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watch);
    EXPECT_EQ(GetPanelRegistry().GetCount(), 1);
    EXPECT_TRUE(m_document->GetFloatingViews().empty());
    // The list's view went with its panel, so it must appear in neither of the document's lists.
    EXPECT_EQ(m_document->GetViews().size(), 2); // the chart and the filter
}

// Command routing asks the view of the active floating panel before the frame's own active view.
// The command counters of the two views show which one was reached.
TEST_F(DockFrame, CommandsReachTheActiveFloatingViewFirst)
{
    CStubFrame& frame = Start();
    CDockPanel* list = frame.Panel(2);
    list->setFloating(true);
    // Floating the panel has made it the active one; no click or message was needed.
    ASSERT_EQ(GetPanelRegistry().GetActivePanel(), list);
    frame.SetActiveView(frame.m_chart);
    // The chart is the frame's active view at this point, yet the command must pass it by.
    EXPECT_TRUE(frame.OnCmdMsg(kTestCommand, mfcx::ECmdCode::command, nullptr));
    EXPECT_EQ(frame.View(2)->commands, 1);
    EXPECT_EQ(frame.m_chart->commands, 0);
    EXPECT_EQ(frame.GetActiveDocument(), m_document.get());

    // A click in the chart: no panel is active, the frame's active view takes the command.
    frame.OnViewMouseActivate(frame.m_chart);
    EXPECT_FALSE(GetPanelRegistry().GetActivePanel());
    EXPECT_TRUE(frame.OnCmdMsg(kTestCommand, mfcx::ECmdCode::command, nullptr));
    EXPECT_EQ(frame.m_chart->commands, 1);
    // A panel command other than its own goes to its view.
    EXPECT_TRUE(list->OnPanelCommand(kTestCommand));
    EXPECT_EQ(frame.View(2)->commands, 2);

    // Hidden by the person, the active floating panel's view no longer takes the frame's commands.
    mfcx::SendMessage(list, WM_DOCK_ACTIVATE, 1, 0);
    ASSERT_EQ(GetPanelRegistry().GetActivePanel(), list);
    list->toggleViewAction()->trigger();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(GetPanelRegistry().GetActivePanel());
    EXPECT_TRUE(frame.OnCmdMsg(kTestCommand, mfcx::ECmdCode::command, nullptr));
    // Still 2, from the routed command and the panel command above: the hidden view was not asked.
    EXPECT_EQ(frame.View(2)->commands, 2);
    // Shown again by the same action, the floating panel becomes active without a click.
    list->toggleViewAction()->trigger();
    EXPECT_EQ(GetPanelRegistry().GetActivePanel(), list);
}

// Activity has two sides that must agree, the registry's active panel and the frame's active view,
// so both are checked as clicks and focus move about.
TEST_F(DockFrame, ActivationFollowsClicksAndIgnoresPreviewAndFocusWithinPanels)
{
    CStubFrame& frame = Start();
    CDockPanel* filter = frame.Panel(1);
    CDockPanel* list = frame.Panel(2);
    QTest::mouseClick(frame.View(1), Qt::LeftButton);
    EXPECT_EQ(GetPanelRegistry().GetActivePanel(), filter);
    EXPECT_EQ(frame.GetActiveView(), frame.View(1));
    QTest::mouseClick(frame.View(2), Qt::LeftButton);
    EXPECT_EQ(GetPanelRegistry().GetActivePanel(), list);
    EXPECT_EQ(frame.GetActiveView(), frame.View(2));

    // Focus going to another panel keeps this one active; going to the chart ends it.
    mfcx::SendMessage(list, WM_DOCK_ACTIVATE, 0, LPARAM(static_cast<QWidget*>(frame.View(1))));
    EXPECT_EQ(GetPanelRegistry().GetActivePanel(), list);
    // With wParam 0 the panel is told that the focus leaves, and lParam names the widget that gets
    // it. The chart lies in no panel, so the activity ends and the frame is left without an active
    // view.
    mfcx::SendMessage(list, WM_DOCK_ACTIVATE, 0, LPARAM(static_cast<QWidget*>(frame.m_chart)));
    EXPECT_FALSE(GetPanelRegistry().GetActivePanel());
    EXPECT_FALSE(frame.GetActiveView());

    // While print preview shows, clicks change nothing.
    frame.SetPreviewActive(true);
    QTest::mouseClick(frame.View(1), Qt::LeftButton);
    EXPECT_FALSE(GetPanelRegistry().GetActivePanel());
    frame.SetPreviewActive(false);

    // A list is clicked in its viewport.
    CDockPanel* table = GetPanelRegistry().CreatePanel(&frame, u"Table"_s, CBRS_ALIGN_ANY, 0, false, 200, 100);
    ASSERT_TRUE(table);
    table->SetDocument(m_document.get());
    // Made ahead of CreateView(), whose factory only gives it its parent. That keeps a pointer of
    // the full type, needed to reach the viewport.
    auto* listView = new CDockViewT<QListWidget>(nullptr);
    table->CreateView([listView](QWidget* parent) {
        listView->setParent(parent);
        return listView;
    }, 3, false);
    // Another panel is made active first, so that the click in the list has a change to bring
    // about.
    QTest::mouseClick(frame.View(1), Qt::LeftButton);
    ASSERT_EQ(GetPanelRegistry().GetActivePanel(), filter);
    // In Qt's scroll areas the mouse events go to the viewport, a child widget, and not to the
    // list itself, so activation has to notice clicks there as well.
    QTest::mouseClick(listView->viewport(), Qt::LeftButton);
    EXPECT_EQ(GetPanelRegistry().GetActivePanel(), table);

    // The chart taking the focus ends the list's activity; "only when nothing has the focus" then does
    // nothing, since the chart has it.
    frame.SetActiveView(frame.m_chart);
    EXPECT_FALSE(GetPanelRegistry().GetActivePanel());
    mfcx::SendMessage(filter, WM_DOCK_ACTIVATE, 1, 1);
    EXPECT_FALSE(GetPanelRegistry().GetActivePanel());
}

// Runs as its own CTest entry, with the application on the kit's two side-by-side screens (left
// 1280x1024 at 0,0; right 1024x768 at 1280,0).
class TwoScreensDockFrame : public DockFrame
{
protected:
    // Leaving early by the skip or by the failed assertion keeps googletest from running the body.
    // TearDown() still runs and finds frame and document null, which reset() allows.
    void SetUp() override
    {
        if (qEnvironmentVariable("ZV_TWO_SCREENS") != QLatin1String("1"))
            GTEST_SKIP() << "runs as dockbase_two_screens";
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        DockFrame::SetUp();
    }
};

TEST_F(TwoScreensDockFrame, MiniFrameMaximisesToItsScreensWorkAreaAndRestoresExactly)
{
    CStubFrame& frame = Start();
    CDockPanel* list = frame.Panel(2);
    list->setFloating(true);
    // An x of 1400 lies beyond the 1280 pixels of the left screen, so maximising must choose the
    // right one and not the primary.
    const QRect normal(1400, 100, 300, 200); // on the right screen
    list->setGeometry(normal);
    CXMiniDockFrameWnd* mini = list->GetMiniFrame();
    ASSERT_TRUE(mini);
    QMenu* menu = mini->GetSystemMenu();
    // The indices used below are 0 for the docking toggle, 3 for the entry that is enabled while
    // the panel is not maximised, and 4 for the one that is enabled while it is.
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[0]->text(), u"Allow Docking"_s);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[3]->isEnabled());
    EXPECT_FALSE(menu->actions()[4]->isEnabled());

    // Shift with the keypad's + while the floating panel is active.
    ASSERT_EQ(GetPanelRegistry().GetActivePanel(), list);
    QTest::keyClick(&frame, Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_TRUE(mini->IsMaximised());
    EXPECT_EQ(list->geometry(), QGuiApplication::screens()[1]->availableGeometry());
    // Called for its effect: it brings the entries up to date in the same menu object, so the
    // pointer taken earlier can be used again.
    mini->GetSystemMenu();
    EXPECT_FALSE(menu->actions()[3]->isEnabled());
    EXPECT_TRUE(menu->actions()[4]->isEnabled());

    // Maximised, the caption cannot drag it; a double click restores.
    const QRect caption = list->GetCaption()->rect();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 5), QPointF(20, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    EXPECT_TRUE(mini->MousePress(&press, caption));
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(20, 5), QPointF(20, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(mini->MouseDoubleClick(&twice, caption));
    EXPECT_FALSE(mini->IsMaximised());
    // The rectangle from before the maximising has to come back exactly, position as well as size.
    EXPECT_EQ(list->geometry(), normal);

    // Docking off: a double click maximises instead of docking; the toggle docks it again.
    mini->OnSysCommand(ID_ALLOW_DOCKING);
    EXPECT_FALSE(mini->GetSystemMenu()->actions()[0]->isChecked());
    EXPECT_EQ(list->allowedAreas(), Qt::NoDockWidgetArea);
    EXPECT_TRUE(mini->MouseDoubleClick(&twice, caption));
    EXPECT_TRUE(mini->IsMaximised());
    QTest::keyClick(&frame, Qt::Key_Minus, Qt::ShiftModifier | Qt::KeypadModifier);
    EXPECT_EQ(list->geometry(), normal);
    mini->OnSysCommand(ID_ALLOW_DOCKING);
    EXPECT_EQ(list->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_FALSE(list->isFloating());
}

// One command works both ways. On a docked panel it forbids docking, which makes the panel float;
// given again it allows docking and docks the panel at once. The view changes lists along with it.
TEST_F(DockFrame, AllowDockingFloatsADockedPanelAndDocksItAgain)
{
    CStubFrame& frame = Start();
    CDockPanel* filter = frame.Panel(1);
    EXPECT_TRUE(filter->OnPanelCommand(ID_ALLOW_DOCKING));
    EXPECT_TRUE(filter->isFloating());
    EXPECT_EQ(filter->allowedAreas(), Qt::NoDockWidgetArea);
    EXPECT_TRUE(filter->IsViewFloating());
    EXPECT_TRUE(filter->OnPanelCommand(ID_ALLOW_DOCKING));
    EXPECT_FALSE(filter->isFloating());
    EXPECT_FALSE(filter->IsViewFloating());
}

TEST_F(DockFrame, PrintPreviewDocksAFloatingPanelAndPutsItBack)
{
    CStubFrame& frame = Start();
    CDockPanel* list = frame.Panel(2);
    list->setFloating(true);
    const QRect normal(300, 200, 280, 210);
    list->setGeometry(normal);
    // Docking is switched off and the panel maximised on top of the normal rectangle, so the
    // preview has three things to preserve besides the floating itself.
    list->GetMiniFrame()->OnSysCommand(ID_ALLOW_DOCKING);
    list->GetMiniFrame()->OnSysCommand(SC_MAXIMIZE);
    // For the preview the panel is docked and hidden, even though docking is switched off for it.
    list->PrepareForPreview();
    EXPECT_FALSE(list->isFloating());
    EXPECT_FALSE(list->isVisible());
    list->RestoreAfterPreview();
    EXPECT_TRUE(list->isFloating());
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->GetMiniFrame()->IsMaximised());
    // No dock style means that docking is still switched off, as it was before the preview.
    EXPECT_EQ(list->GetDockStyle(), 0);
    // Only restoring shows whether the normal rectangle came through the preview beneath the
    // maximised one.
    list->GetMiniFrame()->OnSysCommand(SC_RESTORE);
    EXPECT_EQ(list->geometry(), normal);
}

TEST_F(DockFrame, ProgressRequestsPostedToTheFrameReachTheStatusBar)
{
    CStubFrame& frame = Start();
    // The request is only posted, so the status bar shows nothing of it until the frame's queue is
    // emptied; event type 0 stands for all types. Begin and end have to pair up for the depth to
    // return to 0.
    mfcx::PostProgressBegin(&frame, u"Loading"_s, 0, 10, 1);
    QCoreApplication::sendPostedEvents(&frame, 0);
    EXPECT_EQ(frame.m_status->GetProgressDepth(), 1);
    mfcx::PostProgressEnd(&frame);
    QCoreApplication::sendPostedEvents(&frame, 0);
    EXPECT_EQ(frame.m_status->GetProgressDepth(), 0);
}

TEST_F(DockFrame, LooksLikeTheGoldenWithTwoDockedPanelsAndOneFloating)
{
    for (const QString& style : {u"fusion"_s, u"windows"_s})
    {
        // Set before the frame is made, so that its widgets are built under this style from the
        // start.
        zvtest::CScopedStyle scoped(style);
        CStubFrame& frame = Start();
        frame.move(40, 40);
        auto* third = GetPanelRegistry().CreatePanel(&frame, u"Tide Table"_s, CBRS_ALIGN_ANY, 0, false, 200, 120);
        ASSERT_TRUE(third);
        third->SetDocument(m_document.get());
        third->CreateView([](QWidget* parent) { return new CStubView(parent); }, 3, false);
        // Moves the list away from the filter, so the picture shows docked panels in two areas.
        frame.addDockWidget(Qt::BottomDockWidgetArea, frame.Panel(2));
        third->setFloating(true);
        third->setGeometry(QRect(800, 100, 220, 140));
        frame.resizeDocks({frame.Panel(2)}, {110}, Qt::Vertical);
        QTest::qWait(20); // the floating panel's own activation first
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        // Makes the filter the active panel, so that activity looks the same in each picture.
        QTest::mouseClick(frame.View(1), Qt::LeftButton);
        QCoreApplication::processEvents();

        const QImage main = frame.grab().toImage();
        const QImage floating = third->grab().toImage();
        // Frame and floating panel are separate windows, so they are grabbed one by one and set
        // side by side, 10 pixels apart, on a sheet as tall as the taller of the two.
        QImage both(main.width() + 10 + floating.width(), std::max(main.height(), floating.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::white);
        {
            QPainter painter(&both);
            painter.drawImage(0, 0, main);
            painter.drawImage(main.width() + 10, 0, floating);
        }
        EXPECT_TRUE(zvtest::MatchesGolden(both, u"libs/dockbase/golden/DockFrame-%1.png"_s.arg(style)));
        // Panels and frame go while the style still holds and before the next pass makes its own;
        // the pointer to the third panel is dead from here on.
        GetPanelRegistry().DestroyTransientPanels();
        m_frame.reset();
    }
}

// Two things must hold for a menu point: the command has a button on a toolbar, and the cursor is
// over that button. The failing calls at the end take away one of them at a time.
TEST_F(DockFrame, AMenuDropsUnderTheToolbarButtonOfTheCommandUnderTheCursor)
{
    CStubFrame& frame = Start();
    mfcx::CCommandManager commands(&frame, &frame);
    auto* bar = frame.findChild<QToolBar*>(u"Main"_s);
    ASSERT_TRUE(bar);
    bar->addAction(commands.Action(kTestCommand));
    // The button has its final place only after the toolbar has been laid out.
    QCoreApplication::processEvents();
    const QWidget* button = bar->widgetForAction(commands.Action(kTestCommand));
    ASSERT_TRUE(button);
    const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));

    std::vector<int> activity;
    // The hook refers to a local vector, so the previous one must be put back before the case
    // ends. A press and its release together count as one click.
    const auto previous = SetBarActivityHook([&](int code) { activity.push_back(code); });
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(1, 1));
    SetBarActivityHook(previous);
    EXPECT_EQ(activity, std::vector<int>{kToolBarClick});

    // Starts with a value that is neither answer, so the menu point and the later reset to 0,0
    // both show as changes.
    QPoint point(5, 5);
    QCursor::setPos(topLeft + QPoint(2, 2));
    EXPECT_TRUE(frame.GetToolButtonMenuPoint(point, kTestCommand));
    // The lower left corner of the button, wherever in it the cursor is.
    EXPECT_EQ(point, topLeft + QPoint(0, button->height()));
    EXPECT_FALSE(frame.GetToolButtonMenuPoint(point, kTestCommand + 1));
    EXPECT_EQ(point, QPoint(0, 0));
    QCursor::setPos(topLeft - QPoint(40, 40));
    EXPECT_FALSE(frame.GetToolButtonMenuPoint(point, kTestCommand));
}

// The frame is a local here, so it is destroyed before TearDown() drops the document it refers to.
TEST_F(DockFrame, ARefusedCloseSavesNothing)
{
    class CStubbornFrame : public CStubFrame
    {
    public:
        using CStubFrame::CStubFrame;
        bool QueryClose() override { return false; }
    };
    m_document = std::make_unique<CStubDoc>();
    CStubbornFrame frame(m_document.get());
    ASSERT_TRUE(frame.Create());
    frame.show();
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    // The empty entries also show that a first show without the reset flag saves neither layout
    // nor position.
    EXPECT_EQ(ReadEntry(u"Views"_s), QString());
    EXPECT_EQ(ReadEntry(u"Position"_s), QString());
}

TEST_F(DockFrame, AFloatingPositionIsRecordedOnlyWithASectionAndKeptWhileMaximised)
{
    CStubFrame& frame = Start();
    CDockPanel* list = frame.Panel(2);
    const QString entry = u"Floating Frame Position"_s;
    // Opens the record anew at each call, so it sees what was last stored. If the entry is
    // missing, the flag stays false and the rectangle empty.
    auto read = [&] {
        pmx::CProfilePrivate record(u"List panel"_s);
        record.SetEntry(entry);
        bool maximised = false;
        pmx::CRect rect;
        record >> maximised >> rect;
        return std::pair{maximised, rect.ToQRect()};
    };
    frame.FloatControlBar(list, QPoint(300, 200));
    // Without a settings section the panel has nowhere to record its position, so floating it must
    // leave the entry unwritten.
    EXPECT_EQ(read().second, QRect());

    list->SetSettingsSection(u"List panel"_s);
    list->setGeometry(QRect(300, 200, 250, 160));
    frame.FloatControlBar(list, QPoint(310, 210));
    // Floating moves the panel to the given point and keeps its size: 250 x 160 at 300,200 becomes
    // 250 x 160 at 310,210. The move is recorded without a separate call to save.
    EXPECT_EQ(read(), (std::pair{false, QRect(310, 210, 250, 160)}));
    list->GetMiniFrame()->OnSysCommand(SC_MAXIMIZE);
    list->SaveFloatingPosition();
    // While maximised, the flag is stored together with the normal rectangle and not the one that
    // fills the screen, so a later restore has a size to go back to.
    EXPECT_EQ(read(), (std::pair{true, QRect(310, 210, 250, 160)}));
}
