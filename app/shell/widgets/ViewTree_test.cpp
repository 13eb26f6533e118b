/*
 * Runs the station tree against a document filled from the bundled area archive and checks its
 * items, state images, popups, default command, caret, painting and tooltips. A common fixture
 * builds the profile, the document and the tree, and the tests drive the tree through its public
 * methods and through Qt events sent to it. Results are read back from three places that must
 * agree: the tree's model, the stations themselves and the global selection. The selection
 * outlives a test, so the fixture empties it on the way out. Tests that register icons, a main
 * window or further views undo that before they end.
 */
#include "shell/widgets/ViewTree.h"

#include "doc/Doc.h"
#include "dockbase/DockMainFrameBase.h"
#include "doc/Feature_Point.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "pmx/DisplayPalette.h"
#include "env/Boundary.h"
#include "pmx/ProfileRegistryKey.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <span>

using namespace Qt::StringLiterals;

namespace
{
using Tree = hv::CViewTree;

// Serves where a second view is needed: as the document's list view, or as a frame's active view
// that is not the tree. Tests that add it to the document remove it again, because it is a local
// and dies before the fixture's document.
class StubView : public mfcx::CView
{
public:
    QWidget* GetViewWidget() override { return &widget; }
    QWidget widget;
};

// The bundled area archive in a document with a tree over it.
class BundledTree : public zvtest::WidgetTest
{
protected:
    // The order matters: the areas root is written before the document looks for its archive, and
    // the reporter is in place before the load so that a load problem lands in the list the first
    // test examines.
    BundledTree()
    {
        {
            pmx::CProfileLocalMachine directories(u"Directories"_s);
            directories.SetEntry(u"Areas Root"_s);
            directories << zvtest::SourceFile(u"data/areas"_s);
        }
        m_previous = env::SetReporter([this](const env::SProblem& p) { problems.push_back(p); });
        doc = std::make_unique<hv::CDoc>();
        doc->LoadAreaData(hv::CDoc::kModeArchive, {}, true);
        tree = std::make_unique<Tree>();
        tree->resize(300, 400);
        // The tree joins after the data were loaded, so its items must come from the document as
        // it stands and not from a notice sent during the load.
        doc->AddView(tree.get());
        tree->OnInitialUpdate();
        tree->show();
        QApplication::processEvents();
    }
    // The selection is emptied while its stations still exist, and the tree goes before the
    // document whose stations its items point to. The reporter comes last because it captures this
    // object and may be called until then.
    ~BundledTree() override
    {
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        tree.reset();
        doc.reset();
        env::SetReporter(m_previous);
    }
    QModelIndex Ports() const { return tree->FindBranch(u"Ports"_s); }
    // A row past the end gives an invalid index, as the model does.
    QModelIndex Child(const QModelIndex& branch, int row) const
    {
        return tree->model()->index(row, 0, branch);
    }
    std::vector<int> States(const QModelIndex& branch) const
    {
        std::vector<int> states;
        for (int row = 0; row < tree->model()->rowCount(branch); ++row)
            states.push_back(tree->GetState(Child(branch, row)));
        return states;
    }
    // Moves the caret as a side effect, since the popup is chosen from the caret item. Asking for
    // the commands also changes the kept popups, so the order of these calls is part of what a
    // test checks.
    std::vector<int> PopupAt(const QModelIndex& index)
    {
        tree->setCurrentIndex(index);
        return tree->GetPopupCommands(tree->GetContextMenu());
    }

    // Declared first and therefore destroyed last, so the settings stay redirected for as long as
    // the document and the tree exist.
    zvtest::CScopedProfile profile;
    std::vector<env::SProblem> problems;
    std::unique_ptr<hv::CDoc> doc;
    std::unique_ptr<Tree> tree;

private:
    env::Reporter m_previous;
};

TEST_F(BundledTree, HoldsEveryStationUnderItsKindInNameOrder)
{
    // The streamed text is evaluated only when the assertion fails, so reading the first problem
    // is valid there although the list is normally empty.
    ASSERT_TRUE(problems.empty()) << problems[0].description.toStdString()
                                  << problems[0].details.toStdString();
    ASSERT_TRUE(Ports().isValid());
    int stations = 0;
    // Counts the stations from the document, independently of the tree, so that a station left out
    // or shown twice makes the totals differ.
    tide::CIterAll it(*doc);
    while (it.Next())
        ++stations;
    int items = 0;
    for (int row = 0; row < tree->model()->rowCount(); ++row)
    {
        const QModelIndex branch = tree->model()->index(row, 0);
        EXPECT_TRUE(Tree::IsBranch(branch));
        const int children = tree->model()->rowCount(branch);
        items += children;
        // Neighbours may have equal names; only a descending pair fails.
        for (int i = 1; i < children; ++i)
            ASSERT_LE(tree->GetText(Child(branch, i - 1)), tree->GetText(Child(branch, i)));
        // Comparing the two truth values catches both mistakes at once: a stream under the ports
        // and a port under the streams.
        for (int i = 0; i < children; ++i)
            ASSERT_EQ(Tree::GetStation(Child(branch, i))->IsStream(), tree->GetText(branch) == u"Streams"_s);
    }
    EXPECT_EQ(items, stations);
}

// Include and exclude through the document; the images follow its hints, the branch's from its children.
TEST_F(BundledTree, ThreeStateImagesFollowIncludeAndExclude)
{
    const QModelIndex ports = Ports();
    const QModelIndex first = Child(ports, 0);
    hv::CFeature_Point* station = Tree::GetStation(first);
    EXPECT_EQ(tree->GetState(ports), Tree::StateIncluded);

    tree->setCurrentIndex(first);
    tree->OnInclude(false);
    EXPECT_FALSE(station->IsIncluded());
    EXPECT_EQ(tree->GetState(first), Tree::StateExcluded);
    // One excluded station among included ones is enough to turn the branch from included to
    // mixed.
    EXPECT_EQ(tree->GetState(ports), Tree::StateMixed);

    tree->setCurrentIndex(ports);
    tree->OnInclude(false);
    // With the caret on a branch, the command must have reached the stations below it and not just
    // the branch's own image.
    const std::vector<int> states = States(ports);
    EXPECT_TRUE(std::all_of(states.begin(), states.end(), [](int s) { return s == Tree::StateExcluded; }));
    EXPECT_EQ(tree->GetState(ports), Tree::StateExcluded);

    tree->setCurrentIndex(ports);
    tree->OnInclude(true);
    EXPECT_EQ(tree->GetState(ports), Tree::StateIncluded);
    EXPECT_TRUE(station->IsIncluded());
    // Including while nothing was selected made a station the selection.
    EXPECT_EQ(CSelection::GetGlobal().GetCount(), 1);
}

TEST_F(BundledTree, PopupsFollowTheStateWithTheIncludeFixUp)
{
    const QModelIndex ports = Ports();
    const QModelIndex first = Child(ports, 0);
    using V = std::vector<int>;
    // An included station is not offered "Include", so the list opens with "Exclude"; the zeros
    // are separators.
    const V stationItems{Tree::ID_EXCLUDE,
                         0,
                         Tree::ID_SCROLL_CHART,
                         Tree::ID_SCROLL_LIST,
                         Tree::ID_SCROLL_LIST_AND_CHART,
                         0,
                         Tree::ID_PROPERTIES,
                         Tree::ID_COPY,
                         Tree::ID_EXPORT};
    EXPECT_EQ(PopupAt(first), stationItems);
    EXPECT_EQ(PopupAt(ports), (V{Tree::ID_EXCLUDE, 0, Tree::ID_SCROLL_CHART_BRANCH}));

    tree->setCurrentIndex(first);
    tree->OnInclude(false);
    EXPECT_EQ(PopupAt(first), V{Tree::ID_INCLUDE});
    // The mixed branch gets "Include" back although the kept popup lost it for the included one.
    EXPECT_EQ(PopupAt(ports), (V{Tree::ID_INCLUDE, Tree::ID_EXCLUDE, 0, Tree::ID_SCROLL_CHART_BRANCH}));
    // The second port was never excluded, so the full popup must return after the short one for
    // the excluded station.
    EXPECT_EQ(PopupAt(Child(ports, 1)), stationItems);
    // PopupAt left the caret on an included station. No list view is registered here, so the
    // default is to scroll the chart alone; the next test registers one and gets the command for
    // list and chart.
    EXPECT_EQ(tree->GetDefaultCommand(tree->GetContextMenu()), Tree::ID_SCROLL_CHART);
    EXPECT_EQ(tree->GetDefaultCommand(0), 0);
}

TEST_F(BundledTree, DefaultCommandSelectsAndSpaceDoesNothing)
{
    StubView list;
    doc->AddView(&list);
    doc->SetListView(&list);
    const QModelIndex station = Child(Ports(), 3);
    tree->setCurrentIndex(station);
    EXPECT_EQ(tree->GetDefaultCommand(tree->GetContextMenu()), Tree::ID_SCROLL_LIST_AND_CHART);
    tree->RunDefaultCommand();
    EXPECT_TRUE(Tree::GetStation(station)->IsSelected());
    EXPECT_EQ(CSelection::GetGlobal().GetCount(), 1);

    // Qt's item views toggle a checkable item on the space key; here the station must stay
    // included.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
    QApplication::sendEvent(tree.get(), &space);
    EXPECT_TRUE(Tree::GetStation(station)->IsIncluded());
    doc->SetListView(nullptr);
    doc->RemoveView(&list);
}

// The caret follows a selection made elsewhere while the station's item is in sight; out of sight there
// is no caret until "Scroll Filter" brings it there.
TEST_F(BundledTree, CaretFollowsTheSelection)
{
    const QModelIndex ports = Ports();
    // Expanding gives the rows a place on screen. The test counts on the second port being visible
    // in the 400 px high tree and the last one lying below its edge.
    tree->expand(ports);
    QApplication::processEvents();
    hv::CFeature_Point* near = Tree::GetStation(Child(ports, 1));
    hv::CFeature_Point* far = Tree::GetStation(Child(ports, tree->model()->rowCount(ports) - 1));
    hv::CDoc::SelectFeature(near);
    EXPECT_EQ(tree->currentIndex(), tree->FindStation(near));
    hv::CDoc::SelectFeature(far);
    // The caret is judged by the selection, which must be empty while the selected station's item
    // is out of sight.
    EXPECT_FALSE(tree->selectionModel()->hasSelection());
    tree->ScrollFilterToSelection();
    EXPECT_EQ(tree->currentIndex(), tree->FindStation(far));
    EXPECT_TRUE(far->IsSelected());
    EXPECT_FALSE(near->IsSelected());
}
// A 16 px icon file of one colour: one 32-bit entry with an empty mask.
QByteArray SolidIcon(QRgb colour)
{
    QByteArray bytes;
    // Appends the value low byte first, as icon files store numbers: put(40, 4) writes 28 00 00 00
    // in hexadecimal.
    const auto put = [&](quint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes.append(char((value >> (8 * i)) & 0xFF));
    };
    // A 40-byte header, 1024 bytes of pixels and 64 bytes of mask make 1128. A mask row has 16
    // bits but is padded to 4 bytes.
    const quint32 size = 40 + 16 * 16 * 4 + 16 * 4;
    put(0, 2), put(1, 2), put(1, 2);                                     // icon directory, one entry
    put(16, 1), put(16, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2); // 16 x 16, 32 bits
    // The image starts at offset 22, right after the 6-byte directory and its single 16-byte
    // entry.
    put(size, 4), put(6 + 16, 4);
    // The height is 32 for a 16 px icon because the header counts the colour rows and the mask
    // rows together.
    put(40, 4), put(16, 4), put(32, 4), put(1, 2), put(32, 2); // the bitmap's header
    for (int i = 0; i < 6; ++i)
        put(0, 4);
    // Full alpha makes each pixel opaque; written low byte first, the colour comes out as blue,
    // green, red, alpha, the order a bitmap wants.
    for (int i = 0; i < 16 * 16; ++i)
        put(colour | 0xFF000000u, 4);
    for (int i = 0; i < 16; ++i)
        put(0, 4);
    return bytes;
}

// The state icons as the test registers them, forgotten again at the end.
class CStateIcons
{
public:
    CStateIcons() { Set({qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)}); }
    ~CStateIcons()
    {
        // The registrations are dropped in the body, before the temporary directory member is
        // destroyed and deletes the files they name.
        for (const int id : {Tree::IDI_STATE_MIXED, Tree::IDI_STATE_EXCLUDED, Tree::IDI_STATE_INCLUDED})
            mfcx::CResourceRegistry::Instance().SetImage(id, QString());
    }
    // Mixed, excluded, included.
    void Set(std::initializer_list<QRgb> colours)
    {
        // The order has to match the colours passed in, and there must be no more than three of
        // them, since the index is not checked.
        const int ids[] = {Tree::IDI_STATE_MIXED, Tree::IDI_STATE_EXCLUDED, Tree::IDI_STATE_INCLUDED};
        int i = 0;
        for (const QRgb colour : colours)
        {
            // The running number keeps names from recurring: the first call writes 290-1, 291-2
            // and 292-3, the second 290-4 and so on, so nothing remembered by path can stand in
            // for a new picture.
            const QString path = m_dir.filePath(u"%1-%2.ico"_s.arg(ids[i]).arg(++m_files));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(SolidIcon(colour));
            file.close();
            mfcx::CResourceRegistry::Instance().SetImage(ids[i++], path);
        }
    }

private:
    QTemporaryDir m_dir;
    int m_files = 0;
};

// A palette subject with neutral answers: default settings, colours returned unchanged. What the
// test needs from it is NotifyAll, which reaches the subscribed tree.
class CTestPalette : public pmx::CInterestSubjectImpl<pmx::CInterestSubject_DisplayPaletteInterface>
{
public:
    pmx::SDisplayPaletteSettings GetPaletteSettings() override { return {}; }
    pmx::SDisplayPaletteSettings GetPaletteSettingsFolded() override { return {}; }
    bool UseWindowsTheme() override { return false; }
    COLORREF AdjustColour(COLORREF colour) override { return colour; }
    pmx::SDisplayPaletteSettings GetPaletteSettingsEx(int) override { return {}; }
    void SetPaletteSettings(const pmx::SDisplayPaletteSettings&, bool) override {}
    void Refresh() override {}
};

// Pixel (8, 8) lies in the middle of the 16 px image. Without an image the result is 0, which is
// fully transparent and so equals none of the opaque colours expected.
QRgb CentreOf(const QModelIndex& index)
{
    const QPixmap image = index.data(Qt::DecorationRole).value<QPixmap>();
    return image.isNull() ? 0 : image.toImage().pixel(8, 8);
}

// The state images are icons 290-292; a palette change loads them again and every item shows the new ones.
TEST_F(BundledTree, StateImagesAreTheIconsAndFollowThePalette)
{
    // The fixture's tree keeps the icons it loaded alive, and icons are shared by id: without it the
    // tree below loads the ones set here, whatever pictures the program registered before.
    doc->RemoveView(tree.get());
    tree.reset();
    CStateIcons icons;
    // Made before the tree so that there is a subject to subscribe to, and destroyed after it so
    // that the tree can still unsubscribe.
    CTestPalette palette;
    Tree own;
    doc->AddView(&own);
    own.OnInitialUpdate();
    EXPECT_TRUE(own.IsSubscribed());
    const QModelIndex ports = own.FindBranch(u"Ports"_s);
    const QModelIndex first = own.model()->index(0, 0, ports);
    EXPECT_EQ(CentreOf(ports), qRgb(0, 0, 200));
    EXPECT_EQ(CentreOf(first), qRgb(0, 0, 200));
    // The check state is the fallback for missing images, so it must be absent once they have
    // loaded.
    EXPECT_FALSE(first.data(Qt::CheckStateRole).isValid());
    own.setCurrentIndex(first);
    own.OnInclude(false);
    EXPECT_EQ(CentreOf(first), qRgb(0, 200, 0));
    EXPECT_EQ(CentreOf(ports), qRgb(200, 0, 0));

    // The new files are registered before the notice goes out, because the tree loads its images
    // in answer to it.
    icons.Set({qRgb(90, 0, 0), qRgb(0, 90, 0), qRgb(0, 0, 90)});
    palette.NotifyAll();
    EXPECT_EQ(CentreOf(first), qRgb(0, 90, 0));
    EXPECT_EQ(CentreOf(ports), qRgb(90, 0, 0));
    EXPECT_EQ(CentreOf(own.model()->index(1, 0, ports)), qRgb(0, 0, 90));
    doc->RemoveView(&own);
}

// A press on a state image selects its item and does nothing else; a tree change of item passes to the
// global selection only while the tree is its frame's current view.
TEST_F(BundledTree, StateImagePressSelectsAndOnlyTheCurrentViewPassesChanges)
{
    const QModelIndex ports = Ports();
    tree->expand(ports);
    QApplication::processEvents();
    const QModelIndex second = Child(ports, 1);
    hv::CFeature_Point* station = Tree::GetStation(second);
    // The point is in viewport coordinates, and the events go to the viewport, which is where a
    // scroll area receives its mouse input.
    const QPoint at = tree->GetStateImageRect(second).center();
    ASSERT_TRUE(tree->visualRect(second).contains(at));
    QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
    EXPECT_EQ(tree->currentIndex(), second);
    EXPECT_TRUE(station->IsSelected());
    EXPECT_TRUE(station->IsIncluded());
    EXPECT_EQ(tree->GetState(second), Tree::StateIncluded);

    dockbase::CDockMainFrameBase frame;
    QWidget* previous = mfcx::CDlgMonitor::GetMainWindow();
    mfcx::CDlgMonitor::SetMainWindow(&frame);
    StubView other;
    // With another view active, moving the tree's caret must leave the global selection on the
    // station clicked above.
    frame.SetActiveView(&other);
    tree->setCurrentIndex(Child(ports, 2));
    EXPECT_TRUE(station->IsSelected());
    frame.SetActiveView(tree.get());
    tree->setCurrentIndex(Child(ports, 3));
    EXPECT_FALSE(station->IsSelected());
    EXPECT_TRUE(Tree::GetStation(Child(ports, 3))->IsSelected());
    // The active view and the main window are put back before the local frame and stub go out of
    // scope.
    frame.SetActiveView(nullptr);
    mfcx::CDlgMonitor::SetMainWindow(previous);
}

// Items that are not selected draw their text in the theme's window-text colour, whatever the palette.
TEST_F(BundledTree, ItemTextTakesTheThemeColour)
{
    QPalette palette = tree->palette();
    // Red serves as a marker: if the item text were drawn with the widget's palette, red pixels
    // would show in the rows below.
    palette.setColor(QPalette::Text, QColor(255, 0, 0));
    tree->setPalette(palette);
    const QModelIndex ports = Ports();
    tree->expand(ports);
    // A selected row is drawn in highlight colours, so nothing may be selected when the picture is
    // taken.
    tree->selectionModel()->clear();
    QApplication::processEvents();
    const QImage shot = tree->viewport()->grab().toImage();
    const COLORREF c = mfcx::GetSysColor(mfcx::COLOR_WINDOWTEXT);
    // A COLORREF keeps red in its lowest byte: 0x000000FF is pure red and becomes qRgb(255, 0, 0).
    const QRgb expected = qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    int reddish = 0, text = 0;
    for (int row = 0; row < 3; ++row)
    {
        // Clipped to the picture, so a row partly out of view causes no read outside it.
        const QRect rect = tree->visualRect(Child(ports, row)) & shot.rect();
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
            {
                const QRgb p = shot.pixel(x, y);
                // The bounds are loose so that smoothed glyph edges count too: (200, 80, 80) is
                // reddish. The expected colour is compared exactly, which only fully covered
                // pixels meet, hence the low threshold of 10 below.
                reddish += qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100;
                text += p == expected;
            }
    }
    EXPECT_EQ(reddish, 0);
    EXPECT_GT(text, 10);
}

// Whether the tooltip went away (a hiding one fades within a second).
bool ToolTipHidden()
{
    QElapsedTimer timer;
    timer.start();
    // Running the events lets the fade proceed; the loop ends as soon as the tip is gone and gives
    // up after 1.5 seconds.
    while (QToolTip::isVisible() && timer.elapsed() < 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !QToolTip::isVisible();
}

// The tooltip shows the whole text of an item its row cuts short, also while the window is inactive.
TEST_F(BundledTree, ToolTipShowsCutTexts)
{
    EXPECT_TRUE(tree->viewport()->testAttribute(Qt::WA_AlwaysShowToolTips));
    const QModelIndex ports = Ports();
    tree->expand(ports);
    QModelIndex longest, shortest;
    for (int row = 0; row < tree->model()->rowCount(ports); ++row)
    {
        const QModelIndex index = Child(ports, row);
        if (!longest.isValid() || tree->GetText(index).size() > tree->GetText(longest).size())
            longest = index;
        if (!shortest.isValid() || tree->GetText(index).size() < tree->GetText(shortest).size())
            shortest = index;
    }
    // Half the longest text plus 60 px: a text of 200 px gets a width of 160 and is cut, while the
    // shortest one is expected to fit.
    tree->resize(tree->fontMetrics().horizontalAdvance(tree->GetText(longest)) / 2 + 60, 400);
    QApplication::processEvents();
    // The longest comes first, so the second round also checks that the tip still showing is taken
    // down over an item that fits.
    for (const QModelIndex& index : {longest, shortest})
    {
        tree->scrollTo(index);
        QApplication::processEvents();
        const QPoint at = tree->visualRect(index).center();
        // The help event is sent directly, which avoids waiting for the hover delay.
        QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &help);
        const bool cut = index == longest;
        if (cut)
        {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), tree->GetText(index));
        }
        else
        {
            EXPECT_TRUE(ToolTipHidden()) << tree->GetText(index).toStdString();
        }
    }
    const QPoint at = tree->visualRect(longest).center();
    tree->scrollTo(longest);
    QHelpEvent help(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    tree->RecreateToolTip();
    EXPECT_TRUE(ToolTipHidden());
}
} // namespace
