#include "shell/widgets/ViewList.h"

#include "api/ClientFixture.h"
#include "core/AccessValueFormats.h"
#include "core/FormatterDBs.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/StationSetTesting.h"
#include "env/Boundary.h"
#include "pmx/NaturalSort.h"
#include "shell/widgets/MainFrameBase.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProfilePrivate.h"
#include "testing/TestData.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{
// The bundled area archive in a document with a list view over it, and the real prediction server.
class BundledList : public zvtest::ClientFixture
{
protected:
    static void SetUpTestSuite() { zvtest::EnsureApplication(); }
    void SetUp() override
    {
        ClientFixture::SetUp();
        m_company = pmx::GetProfileCompanyName();
        m_product = pmx::GetProfileProductName();
        pmx::SetApplicationProfile(u"Pellmark"_s, u"Zelvane"_s);
        pmx::CProfileLocalMachine directories(u"Directories"_s);
        directories.SetEntry(u"Areas Root"_s);
        directories << zvtest::SourceFile(u"data/areas"_s);
        m_formats.registries = hv::CreateFormatterDBs();
        hv::SetApplicationValueFormats(&m_formats);
        m_previous = env::SetReporter([this](const env::SProblem& p) { problems.push_back(p); });
    }
    void TearDown() override
    {
        m_view.reset();
        m_doc.reset();
        hv::SetApplicationValueFormats(nullptr);
        env::SetReporter(m_previous);
        pmx::SetApplicationProfile(m_company, m_product);
        ClientFixture::TearDown();
    }

    // Loads the archive and makes the list (numbers shown as asked).
    void Open(bool showNumbers)
    {
        pmx::CProfilePrivateDebug().SetBool(u"Show Station Number"_s, showNumbers);
        m_doc = std::make_unique<hv::CDoc>();
        m_doc->LoadAreaData(hv::CDoc::kModeArchive, {}, true);
        ASSERT_TRUE(problems.empty());
        m_view = std::make_unique<hv::CViewList>();
        m_view->resize(700, 300);
        m_doc->AddView(m_view.get());
        m_view->OnInitialUpdate();
        m_view->show();
        QApplication::processEvents();
    }
    hv::CViewList& View() { return *m_view; }

    QStringList Column(hv::CViewList::EColumn column)
    {
        QStringList texts;
        for (int row = 0; row < View().GetItemCount(); ++row)
            texts << View().GetItemText(View().GetItemData(row), column);
        return texts;
    }
    // Stations that hold a predictor at all (each holds one server object).
    int LivePredictors() const
    {
        int live = 0;
        tide::CIterAll it(*m_doc);
        while (it.Next())
            live += it.GetFeature()->GetPredictor() ? 1 : 0;
        return live;
    }
    static std::vector<hv::CFeature_Point*> Selected()
    {
        std::vector<hv::CFeature_Point*> stations;
        CSelection::CIterator it(CSelection::GetGlobal());
        while (it.Next())
            stations.push_back(dynamic_cast<hv::CFeature_Point*>(it.GetCurrent()));
        return stations;
    }

    std::vector<env::SProblem> problems;
    std::unique_ptr<hv::CDoc> m_doc;
    std::unique_ptr<hv::CViewList> m_view;

private:
    QString m_company;
    QString m_product;
    hv::SValueFormats m_formats;
    env::Reporter m_previous;
};

TEST_F(BundledList, ColumnsFollowTheStationNumberSetting)
{
    const struct
    {
        bool numbers;
        QStringList titles;
    } cases[] = {
        {false, {u"Name"_s, u"Value"_s, u"Region"_s, u"Latitude"_s, u"Longitude"_s, u"Type"_s}},
        {true, {u"Name"_s, u"Name"_s, u"Value"_s, u"Region"_s, u"Latitude"_s, u"Longitude"_s, u"Type"_s}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.numbers);
        Open(c.numbers);
        QStringList titles;
        for (int i = 0; i < View().header()->count(); ++i)
            titles << View().model()->headerData(i, Qt::Horizontal).toString();
        EXPECT_EQ(titles, c.titles);
        EXPECT_GT(View().GetItemCount(), 800);
    }
}

// The number column's order against GNU version sort. Version sort compares bytes with case and puts
// letters before other characters, where ours ignores case and keeps character order: so the check
// gives it the numbers upper-cased and leaves out the few with characters other than letters and digits.
TEST_F(BundledList, NumberOrderAgreesWithVersionSort)
{
    const QString sort = QStandardPaths::findExecutable(u"sort"_s);
    if (sort.isEmpty())
        GTEST_SKIP() << "no sort program";
    Open(true);
    QStringList ours;
    for (const QString& number : Column(hv::CViewList::ColumnNumber))
        if (QRegularExpression(u"^[A-Za-z0-9]+$"_s).match(number).hasMatch())
            ours << number.toUpper();
    ASSERT_GT(ours.size(), 800);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C"_s);
    process.setProcessEnvironment(environment);
    process.start(sort, {u"-V"_s});
    ASSERT_TRUE(process.waitForStarted());
    QStringList shuffled = ours;
    std::reverse(shuffled.begin(), shuffled.end());
    process.write((shuffled.join(u'\n') + u'\n').toUtf8());
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished());
    const QStringList theirs =
        QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(theirs.size(), ours.size());
    // Equal numbers (a station of several areas shown once each) may stand in either order.
    for (int i = 0; i < ours.size(); ++i)
        ASSERT_EQ(pmx::CompareNatural(ours[i], theirs[i]), 0)
            << i << ' ' << ours[i].toStdString() << " vs " << theirs[i].toStdString();
}

TEST_F(BundledList, NamesAreInNaturalOrder)
{
    Open(false);
    const QStringList names = Column(hv::CViewList::ColumnName);
    for (int i = 1; i < names.size(); ++i)
        ASSERT_LE(pmx::CompareNatural(names[i - 1], names[i]), 0) << names[i - 1].toStdString();
    // Digit runs by value: 13 before 15 whatever else follows.
    EXPECT_LT(names.indexOf(u"Oosterschelde 13"_s), names.indexOf(u"Oosterschelde 15"_s));
}

// Predictor uses (a server object each) are held for the rows on view only, and follow a scroll at the
// next timer step.
TEST_F(BundledList, ValuePredictorsAreHeldForTheRowsOnViewOnly)
{
    Open(false);
    EXPECT_EQ(View().GetUseCount(), 0);
    View().RefreshValues();
    const int onView = View().GetUseCount();
    EXPECT_GT(onView, 3);
    EXPECT_LT(onView, 40);
    EXPECT_EQ(
        LivePredictors() - 0,
        onView +
            [&]
            {
                // A secondary port also keeps its reference port's predictor alive.
                int references = 0;
                tide::CIterAll it(*m_doc);
                while (it.Next())
                    if (it.GetFeature()->GetPredictor() && !View().HoldsUse(it.GetFeature()))
                        ++references;
                return references;
            }());
    EXPECT_TRUE(View().HoldsUse(View().GetStation(0)));
    EXPECT_FALSE(View().HoldsUse(View().GetStation(View().GetItemCount() - 1)));

    View().verticalScrollBar()->setValue(View().verticalScrollBar()->maximum());
    View().viewport()->repaint(); // a Value cell without a use marks the values stale
    EXPECT_FALSE(View().AreValuesCurrent());
    View().RefreshValues();
    EXPECT_TRUE(View().HoldsUse(View().GetStation(View().GetItemCount() - 1)));
    EXPECT_FALSE(View().HoldsUse(View().GetStation(0)));
    EXPECT_EQ(View().GetUseCount(), onView); // the row above the top instead of the partly shown one

    m_view.reset();
    EXPECT_EQ(LivePredictors(), 0);
}

// Records the bounding rectangles that the viewport paints.
class CPaintRecorder : public QObject
{
public:
    explicit CPaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted |= static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
    QRect painted;
};

// A Value cell is worked out once for each prediction time, zone mode and set of formats; a repaint with
// none of them changed reuses it, and the tick and a new time repaint the Value column only.
TEST_F(BundledList, ValueCellsAreWorkedOutOnceAndOnlyTheirColumnRepaints)
{
    hv::SetPredictionTime(pvc::CDateTime::FromIso8601(u"2025-06-01T12:00:00Z"_s), nullptr);
    Open(false);
    const int timeListeners = int(hv::CInterest_PredictionTime::GetMonitor().GetListenerCount());
    const int zoneListeners = int(hv::CInterest_TimeZone::GetMonitor().GetListenerCount());
    EXPECT_TRUE(View().IsSubscribed());
    int valueColumn = -1;
    for (int i = 0; i < View().header()->count(); ++i)
        if (View().model()->headerData(i, Qt::Horizontal).toString() == u"Value"_s)
            valueColumn = i;
    ASSERT_GE(valueColumn, 0);
    const int left = View().header()->sectionViewportPosition(valueColumn);
    const int right = left + View().header()->sectionSize(valueColumn) - 1;
    CPaintRecorder recorder(View().viewport());
    const auto paintedValuesOnly = [&]
    {
        QApplication::processEvents();
        const QRect painted = std::exchange(recorder.painted, QRect());
        return !painted.isEmpty() && painted.left() >= left && painted.right() <= right;
    };

    View().RefreshValues();
    EXPECT_TRUE(paintedValuesOnly());
    const int worked = View().GetSummaryCount();
    EXPECT_GE(worked, View().GetUseCount() - 2); // the row above the top and a cut one may not be drawn
    View().viewport()->repaint();
    EXPECT_EQ(View().GetSummaryCount(), worked);

    const struct
    {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"time",
         [] { hv::SetPredictionTime(pvc::CDateTime::FromIso8601(u"2025-06-01T12:07:00Z"_s), nullptr); }},
        {"zone", [] { hv::SetTimeZoneMode(1 - hv::GetTimeZoneMode(), nullptr); }},
        {"formats", [] { hv::GetApplicationValueFormats()->publisher->Publish(); }},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.change);
        const int before = View().GetSummaryCount();
        recorder.painted = QRect();
        c.make();
        EXPECT_TRUE(paintedValuesOnly());
        EXPECT_EQ(View().GetSummaryCount() - before, worked);
        View().viewport()->repaint();
        EXPECT_EQ(View().GetSummaryCount() - before, worked);
    }

    // While the values are stale (a scroll), a change repaints nothing: the next tick does.
    View().verticalScrollBar()->setValue(View().verticalScrollBar()->maximum());
    View().viewport()->repaint();
    ASSERT_FALSE(View().AreValuesCurrent());
    recorder.painted = QRect();
    hv::SetPredictionTime(pvc::CDateTime::FromIso8601(u"2025-06-01T12:09:00Z"_s), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(recorder.painted.isEmpty());

    m_view.reset();
    EXPECT_EQ(int(hv::CInterest_PredictionTime::GetMonitor().GetListenerCount()), timeListeners - 1);
    EXPECT_EQ(int(hv::CInterest_TimeZone::GetMonitor().GetListenerCount()), zoneListeners - 1);
}

TEST_F(BundledList, FindCountsStepsAndSelectsMatches)
{
    Open(false);
    // Both words, anywhere in the name or the region.
    const QStringList names = Column(hv::CViewList::ColumnName);
    const QStringList regions = Column(hv::CViewList::ColumnRegion);
    int expected = 0;
    for (int i = 0; i < names.size(); ++i)
    {
        const QString text = names[i] + u' ' + regions[i];
        expected +=
            text.contains(u"bay"_s, Qt::CaseInsensitive) && text.contains(u"united"_s, Qt::CaseInsensitive);
    }
    ASSERT_GT(expected, 2);

    hv::CDoc::SetSearchText(u"United bay"_s);
    EXPECT_TRUE(View().IsNewSearch());
    EXPECT_EQ(View().GetMatchNumber(), -1);
    View().OnFindCommand(tide::ID_FIND);
    EXPECT_EQ(View().GetMatchCount(), expected);
    EXPECT_EQ(View().GetMatchNumber(), 1);
    ASSERT_EQ(Selected().size(), 1u);
    const hv::CFeature_Point* first = Selected()[0];
    EXPECT_TRUE(first->GetStationName().contains(u"bay"_s, Qt::CaseInsensitive));

    View().OnFindCommand(tide::ID_FIND_NEXT);
    EXPECT_EQ(View().GetMatchNumber(), 2);
    EXPECT_NE(Selected()[0], first);
    View().OnFindCommand(tide::ID_FIND_PREVIOUS);
    EXPECT_EQ(View().GetMatchNumber(), 1);
    EXPECT_EQ(Selected()[0], first);

    // From the end backwards, then past the last match nothing moves.
    View().OnFindCommand(tide::ID_FIND_LAST);
    EXPECT_EQ(View().GetMatchNumber(), expected);
    const hv::CFeature_Point* last = Selected()[0];
    EXPECT_FALSE(View().IsFindEnabled(tide::ID_FIND_NEXT));
    View().OnFindCommand(tide::ID_FIND_NEXT);
    EXPECT_EQ(View().GetMatchNumber(), expected);
    EXPECT_EQ(Selected()[0], last);

    // Words must all be found, in number, name and region.
    hv::CDoc::SetSearchText(u"no such station anywhere"_s);
    View().OnFindCommand(tide::ID_FIND_NEXT);
    EXPECT_EQ(View().GetMatchCount(), 0);
    EXPECT_TRUE(Selected().empty());
}

// Row selection and the global selection mirror each other; excluded stations leave the list and come
// back at their sorted place, selected when they are the selection.
TEST_F(BundledList, SelectionAndInclusionMirrorTheDocument)
{
    Open(false);
    hv::CFeature_Point* station = View().GetStation(5);
    hv::CDoc::SelectFeature(station);
    EXPECT_TRUE(View().IsRowSelected(5));
    EXPECT_EQ(View().GetSelectedCount(), 1);

    View().selectionModel()->select(View().model()->index(7, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_FALSE(station->IsSelected());
    EXPECT_TRUE(View().GetStation(7)->IsSelected());
    EXPECT_EQ(Selected().size(), 1u);

    hv::CFeature_Point* moved = View().GetStation(7);
    const int count = View().GetItemCount();
    hv::CDoc::SetFeatureIncluded(moved, false);
    EXPECT_EQ(View().GetItemCount(), count - 1);
    EXPECT_EQ(View().FindItem(hv::CViewList::Item(moved)), -1);
    hv::CDoc::SelectFeature(moved);
    hv::CDoc::SetFeatureIncluded(moved, true);
    EXPECT_EQ(View().FindItem(hv::CViewList::Item(moved)), 7);
    EXPECT_TRUE(View().IsRowSelected(7));
}

TEST(ViewListCompare, NumbersKindsAndPositions)
{
    zvtest::stations::CStationSet set;
    hv::CViewList view;
    const auto item = [](hv::CFeature_Point& s) { return hv::CViewList::Item(&s); };
    hv::CFeature_Point& none = set.Add(1, QString(), u"A"_s);
    hv::CFeature_Point& a9 = set.Add(1, u"A9"_s, u"b"_s);
    hv::CFeature_Point& a10 = set.Add(1, u"a10"_s, u"B 2"_s);
    // Stations without a number come after those with one; digit runs compare by value, case aside.
    EXPECT_GT(view.CompareItems(item(none), item(a9), hv::CViewList::ColumnNumber), 0);
    EXPECT_LT(view.CompareItems(item(a9), item(none), hv::CViewList::ColumnNumber), 0);
    EXPECT_LT(view.CompareItems(item(a9), item(a10), hv::CViewList::ColumnNumber), 0);
    EXPECT_LT(view.CompareItems(item(a9), item(a10), hv::CViewList::ColumnName), 0);
    EXPECT_EQ(view.CompareItems(item(a9), item(a10), hv::CViewList::ColumnValue), 0);
}

TEST(ViewListValueImage, StatesAndArrows)
{
    constexpr double knot = 0.5144444444444445;
    const struct
    {
        bool stream;
        int state;
        double east, north;
        int image;
    } cases[] = {
        {false, 0, 0, 0, 0},
        {false, 1, 0, 0, 3},
        {false, 2, 0, 0, 1},
        {false, 3, 0, 0, 2},
        {false, 4, 0, 0, -1},
        {true, 4, 0, 0.049 * knot, -1},
        {true, 4, 0, 0.05 * knot, 8},
        {true, 4, 0, 3.4999 * knot, 8},
        {true, 4, 0, 3.5 * knot, 0},
        {true, 4, 3.5 * knot, 0, 2},
        {true, 4, 0, -2 * knot, 12},
        {true, 4, std::sin(0.39), std::cos(0.39), 8}, // 22.35 degrees
        {true, 4, std::sin(0.395), std::cos(0.395), 9},
        {true, 4, -1, 1, 8 + 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hv::GetValueImage(c.stream, c.state, c.east, c.north), c.image)
            << c.stream << ' ' << c.state << ' ' << c.east << ' ' << c.north;
}
} // namespace
