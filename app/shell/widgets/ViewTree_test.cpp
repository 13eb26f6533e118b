#include "shell/widgets/ViewTree.h"

#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "env/Boundary.h"
#include "pmx/ProfileRegistryKey.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{
using Tree = hv::CViewTree;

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
        doc->AddView(tree.get());
        tree->OnInitialUpdate();
        tree->show();
        QApplication::processEvents();
    }
    ~BundledTree() override
    {
        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        tree.reset();
        doc.reset();
        env::SetReporter(m_previous);
    }
    QModelIndex Ports() const { return tree->FindBranch(u"Ports"_s); }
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
    std::vector<int> PopupAt(const QModelIndex& index)
    {
        tree->setCurrentIndex(index);
        return tree->GetPopupCommands(tree->GetContextMenu());
    }

    zvtest::CScopedProfile profile;
    std::vector<env::SProblem> problems;
    std::unique_ptr<hv::CDoc> doc;
    std::unique_ptr<Tree> tree;

private:
    env::Reporter m_previous;
};

TEST_F(BundledTree, HoldsEveryStationUnderItsKindInNameOrder)
{
    ASSERT_TRUE(problems.empty()) << problems[0].description.toStdString()
                                  << problems[0].details.toStdString();
    ASSERT_TRUE(Ports().isValid());
    int stations = 0;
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
        for (int i = 1; i < children; ++i)
            ASSERT_LE(tree->GetText(Child(branch, i - 1)), tree->GetText(Child(branch, i)));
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
    EXPECT_EQ(tree->GetState(ports), Tree::StateMixed);

    tree->setCurrentIndex(ports);
    tree->OnInclude(false);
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
    EXPECT_EQ(PopupAt(Child(ports, 1)), stationItems);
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
    tree->expand(ports);
    QApplication::processEvents();
    hv::CFeature_Point* near = Tree::GetStation(Child(ports, 1));
    hv::CFeature_Point* far = Tree::GetStation(Child(ports, tree->model()->rowCount(ports) - 1));
    hv::CDoc::SelectFeature(near);
    EXPECT_EQ(tree->currentIndex(), tree->FindStation(near));
    hv::CDoc::SelectFeature(far);
    EXPECT_FALSE(tree->selectionModel()->hasSelection());
    tree->ScrollFilterToSelection();
    EXPECT_EQ(tree->currentIndex(), tree->FindStation(far));
    EXPECT_TRUE(far->IsSelected());
    EXPECT_FALSE(near->IsSelected());
}
} // namespace
