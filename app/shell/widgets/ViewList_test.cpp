#include "shell/widgets/ViewList.h"

#include "api/ClientFixture.h"
#include "core/AccessValueFormats.h"
#include "core/FormatterDBs.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/Notices.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/Resources.h"
#include "doc/StationSetTesting.h"
#include "doc/StationText.h"
#include "env/Boundary.h"
#include "pmx/NaturalSort.h"
#include "shell/widgets/MainFrameBase.h"
#include "shell/widgets/MainFrameTesting.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/XListCtrl.h"
#include "mfcx/widgets/XStatusBar.h"
#include "pmx/ProfileKeys.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProfilePrivate.h"
#include "testing/TestData.h"
#include "testing/widgets/PdfPrinting.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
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
// The list with its menu answered by the test and its printing watched.
class CTestList : public hv::CViewList
{
public:
    using CViewList::startDrag;
    // The menu's items as shown (id, text, enabled, bold), and the command to choose (0: none).
    struct SItem
    {
        int id;
        QString text;
        bool bold;
    };
    std::vector<SItem> shown;
    int menus = 0;
    int choose = 0;
    int printUsesAtEnd = -1;

    QAction* TrackMenu(QMenu& menu, QPoint) override
    {
        ++menus;
        shown.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu.actions())
        {
            const int id = mfcx::CCommandManager::GetCommandId(action);
            shown.push_back({id, action->text(), action->font().bold()});
            if (id == choose)
                chosen = action;
        }
        return chosen;
    }
    void OnEndPrinting() override
    {
        printUsesAtEnd = GetPrintUseCount();
        CViewList::OnEndPrinting();
    }
    // The Value texts printed (not those of the layout pass).
    QStringList printedValues;
    QString GetItemText(ItemData item, UINT column) override
    {
        QString text = CViewList::GetItemText(item, column);
        if (column == ColumnValue && IsPrinting() && IsPrintTextNeeded())
            printedValues << text;
        return text;
    }
};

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
        m_view = std::make_unique<CTestList>();
        m_view->SetNotices(&notices);
        m_view->resize(700, 300);
        m_doc->AddView(m_view.get());
        m_view->OnInitialUpdate();
        m_view->show();
        QApplication::processEvents();
    }
    CTestList& View() { return *m_view; }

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
    CNotices notices;
    std::unique_ptr<hv::CDoc> m_doc;
    std::unique_ptr<CTestList> m_view;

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

    // New notices may change the station symbols: the whole view repaints, with the values as they were.
    {
        const int before = View().GetSummaryCount();
        recorder.painted = QRect();
        notices.Publish();
        QApplication::processEvents();
        EXPECT_EQ(recorder.painted, View().viewport()->rect());
        EXPECT_EQ(View().GetSummaryCount(), before);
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

// The Value cell's image comes from bitmap 336 for a port (by tide state) and 216 for a stream (by arrow),
// centred in the cell's leftmost 16 pixels; the first column shows the station's own symbol.
TEST_F(BundledList, ValueImagesAndStationSymbolsAreDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Tiles of one colour each, told apart by their red and green.
    const auto tiles = [&](int id, int count)
    {
        QImage bitmap(16 * count, 16, QImage::Format_RGB32);
        for (int i = 0; i < count; ++i)
        {
            QPainter painter(&bitmap);
            painter.fillRect(16 * i, 0, 16, 16, QColor(id == 336 ? 10 : 200, 10 * i + 5, 40));
        }
        const QString path = dir.filePath(QString::number(id) + u".png"_s);
        ASSERT_TRUE(bitmap.save(path));
        mfcx::CResourceRegistry::Instance().SetImage(id, path);
    };
    tiles(336, 4);
    tiles(216, 16);
    struct SRestore
    {
        ~SRestore()
        {
            mfcx::CResourceRegistry::Instance().SetImage(336, QString());
            mfcx::CResourceRegistry::Instance().SetImage(216, QString());
        }
    } restore;

    hv::SetPredictionTime(pvc::CDateTime::FromIso8601(u"2025-06-01T12:00:00Z"_s), nullptr);
    Open(false);
    View().RefreshValues();
    QApplication::processEvents();
    const QImage shot = View().viewport()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const int valueColumn = 1;
    ASSERT_EQ(View().model()->headerData(valueColumn, Qt::Horizontal).toString(), u"Value"_s);
    auto formats = CAccess_ValueFormats(*hv::GetApplicationValueFormats());
    const auto heights = formats.GetHeightFormatterDB();
    const auto height = heights->Get(heights->unit);
    const auto velocities = formats.GetStreamVelocityFormatterDB();
    const auto velocity = velocities->Get(*velocities);
    int ports = 0, streams = 0, symbols = 0;
    for (int row = 0; row < View().GetItemCount(); ++row)
    {
        const QRect cell = View().visualRect(View().model()->index(row, valueColumn));
        if (cell.top() < 0 || cell.bottom() >= shot.height() / int(shot.devicePixelRatio()))
            continue;
        hv::CFeature_Point* station = View().GetStation(row);
        ASSERT_TRUE(View().HoldsUse(station));
        int state = 4;
        QString text;
        const pvc::CDateTime time = hv::GetPredictionTime();
        const int mode = hv::GetTimeZoneMode();
        station->GetPredictionSummary(state, text, time, mode,
                                      hv::CPredictorTimeZone(station->GetPredictor(), mode), *height,
                                      velocity.get());
        const pvc::CVelocity flow = station->GetStreamVelocityAt(time);
        const int image = hv::GetValueImage(station->IsStream(), state, flow.GetEast(), flow.GetNorth());
        const QColor seen = shot.pixelColor(cell.left() + 8, cell.top() + cell.height() / 2);
        SCOPED_TRACE(station->GetStationName().toStdString());
        if (image < 0)
            EXPECT_NE(seen.blue(), 40);
        else
            EXPECT_EQ(seen, QColor(station->IsStream() ? 200 : 10, 10 * image + 5, 40));
        (station->IsStream() ? streams : ports) += image >= 0;

        const QRect icon = View().GetItemRects(row).icon;
        mfcx::CSizedIcon symbol = station->GetIcon(icon.size());
        if (const mfcx::HICON handle = symbol.GetHIcon(); handle && !icon.isEmpty())
        {
            const QImage own = handle->Image().convertToFormat(QImage::Format_ARGB32);
            for (const QPoint p : {QPoint(8, 7), QPoint(4, 10)})
                if (qAlpha(own.pixel(p)) == 255)
                {
                    EXPECT_EQ(shot.pixel(icon.left() + p.x(), icon.top() + 1 + p.y()), own.pixel(p));
                    ++symbols;
                }
        }
    }
    EXPECT_GT(ports, 3);
    EXPECT_GT(symbols, 3);
    RecordProperty("streams", streams);
}

// A print takes uses for the printed values of rows off view and gives them back at its end; the job and
// its heading name the program and the prediction time.
TEST_F(BundledList, PrintingTakesAndGivesBackItsUses)
{
    hv::SetPredictionTime(pvc::CDateTime::FromIso8601(u"2025-06-01T12:00:00Z"_s), nullptr);
    Open(false);
    View().RefreshValues();
    const int onView = View().GetUseCount();
    // Three rows far below the view, printed as the selection.
    const int count = View().GetItemCount();
    CSelection::GetGlobal().DeselectAllExcept(nullptr);
    for (const int row : {count - 1, count - 5, count - 9})
        CSelection::GetGlobal().SelectObject(View().GetStation(row), true);
    EXPECT_EQ(View().GetSelectedCount(), 3);
    EXPECT_TRUE(View().GetPrintHeading().startsWith(u"Zelvane - Predictions for "_s));
    EXPECT_TRUE(View().GetPrintHeading().contains(u"2025"_s));

    QTemporaryDir dir;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"list.pdf"_s));
    mfcx::SReportPrintInfo info;
    info.printSelection = true;
    ASSERT_TRUE(View().PrintPages(printer, info));
    EXPECT_EQ(printer.docName(), u"Zelvane 2025"_s);
    EXPECT_EQ(View().printUsesAtEnd, 3);
    EXPECT_EQ(View().GetPrintUseCount(), 0);
    EXPECT_EQ(View().GetUseCount(), onView);
    EXPECT_FALSE(View().AreValuesCurrent());
    for (const int row : {count - 1, count - 5, count - 9})
        EXPECT_FALSE(View().GetStation(row)->GetPredictor() && !View().HoldsUse(View().GetStation(row)));
}

// The Value column, on screen and printed, shows a port's height at the prediction time, whatever the
// zone mode; it once showed the next high or low water with its time in the computer's zone.
TEST_F(BundledList, ValueIsTheHeightAtThePredictionTimeInEitherZoneMode)
{
    hv::SetPredictionTime(pvc::CDateTime::FromIso8601(u"2025-06-01T12:00:00Z"_s), nullptr);
    Open(false);
    const QRegularExpression height(u"^-?[0-9]+[.,][0-9] ?(m|ft) above [A-Za-z]"_s);
    const QRegularExpression clock(u"[0-9]:[0-9][0-9]"_s);
    const struct SRestoreZoneMode
    {
        int mode = hv::GetTimeZoneMode();
        ~SRestoreZoneMode() { hv::SetTimeZoneMode(mode, nullptr); }
    } restore;
    QStringList shown[2], printed[2];
    std::vector<hv::CFeature_Point*> ports; // those on view in the first mode
    for (const int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        hv::SetTimeZoneMode(mode, nullptr);
        View().RefreshValues();
        View().viewport()->repaint();
        for (int row = 0; row < View().GetItemCount() && mode == 0; ++row)
            if (hv::CFeature_Point* station = View().GetStation(row);
                station->IsPort() && !View().GetValueText(station).isEmpty())
                ports.push_back(station);
        ASSERT_GE(ports.size(), 3u);
        for (hv::CFeature_Point* port : ports)
            shown[mode] << View().GetValueText(port);

        CSelection::GetGlobal().DeselectAllExcept(nullptr);
        for (hv::CFeature_Point* port : ports)
            CSelection::GetGlobal().SelectObject(port, true);
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(u"list.pdf"_s));
        mfcx::SReportPrintInfo info;
        info.printSelection = true;
        View().printedValues.clear();
        ASSERT_TRUE(View().PrintPages(printer, info));
        printed[mode] = View().printedValues;
        ASSERT_EQ(printed[mode].size(), shown[mode].size());
        for (const QStringList* texts : {&shown[mode], &printed[mode]})
            for (const QString& text : *texts)
            {
                EXPECT_TRUE(height.match(text).hasMatch()) << text.toStdString();
                EXPECT_FALSE(clock.match(text).hasMatch()) << text.toStdString();
            }
    }
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_EQ(printed[0], printed[1]);
}

// Without a printer the list prints through the print dialog into the PDF file the user names there.
TEST_F(BundledList, WithoutAPrinterPrintsToThePdfTheUserNames)
{
    if (zvtest::CScopedPrinterlessMachine::HasSystemPrinter())
        GTEST_SKIP() << "this machine has a printer";
    zvtest::CScopedPrinterlessMachine machine;
    zvtest::CScriptedInteraction interaction; // the columns cut on paper: print all the same
    interaction.Answer(mfcx::IDYES);
    Open(false);
    const QString named = QDir(machine.Home()).filePath(u"list.pdf"_s);
    QString offered;
    zvtest::AnswerPrintDialog(named, &offered);
    View().OnFilePrint(false);
    EXPECT_EQ(offered, QDir(machine.Home()).filePath(u"print-0001.pdf"_s));
    EXPECT_TRUE(QFileInfo::exists(named));
    if (zvtest::HasPoppler())
    {
        EXPECT_GE(zvtest::PdfPageCount(named), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(offered));
}

// The context menu's items and default; a menu closed without a command swallows the click that closed
// it, and a drag that ended without a drop opens no menu on the release after it.
TEST_F(BundledList, ContextMenuAndItsClickRules)
{
    Open(false);
    const auto rightClick = [&]
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 5), View().mapToGlobal(QPoint(20, 5)));
        QApplication::sendEvent(View().viewport(), &event);
    };
    const auto press = [&](int row)
    {
        const QPoint at = View().visualRect(View().model()->index(row, 2)).center();
        QMouseEvent down(QEvent::MouseButtonPress, at, View().viewport()->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(View().viewport(), &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, View().viewport()->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(View().viewport(), &up);
    };

    rightClick();
    ASSERT_EQ(View().menus, 1);
    const std::vector<std::pair<int, QString>> expected{{32772, u"&Properties"_s},
                                                        {32786, u"Scroll Chart"_s},
                                                        {32797, u"Scroll Filter"_s},
                                                        {57634, u"&Copy\tCtrl+C"_s},
                                                        {32983, u"Export..."_s}};
    ASSERT_EQ(View().shown.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(View().shown[i].id, expected[i].first);
        EXPECT_EQ(View().shown[i].text, expected[i].second);
        EXPECT_EQ(View().shown[i].bold, i == 0);
    }
    EXPECT_TRUE(View().IsMenuDismissed());
    press(4);
    EXPECT_TRUE(Selected().empty());
    QMouseEvent move(QEvent::MouseMove, QPoint(30, 30), View().viewport()->mapToGlobal(QPoint(30, 30)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View().viewport(), &move);
    EXPECT_FALSE(View().IsMenuDismissed());
    press(4);
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(Selected()[0], View().GetStation(4));

    // A chosen command leaves clicks alone.
    View().choose = 32772;
    rightClick();
    EXPECT_EQ(View().menus, 2);
    EXPECT_FALSE(View().IsMenuDismissed());

    // Nothing takes the drop here, so the drag ends without one.
    View().startDrag(Qt::CopyAction);
    EXPECT_TRUE(View().IsDragNotDropped());
    rightClick();
    EXPECT_EQ(View().menus, 2);
    press(6);
    EXPECT_FALSE(View().IsDragNotDropped());
    rightClick();
    EXPECT_EQ(View().menus, 3);
}

// The frame's count pane shows the document's list's search, a pending new search as its idle text, and goes
// back to its idle text with the list.
TEST_F(BundledList, CountPaneIsClearedWhenTheListGoes)
{
    Open(false);
    zvtest::CRouteLog log;
    auto frame = std::make_unique<zvtest::CStubFrame>(m_doc.get(), &log);
    ASSERT_TRUE(frame->OnCreate());
    QWidget* previous = mfcx::CDlgMonitor::GetMainWindow();
    mfcx::CDlgMonitor::SetMainWindow(frame.get());
    m_doc->SetListView(&View());
    const mfcx::CXStatusBar* bar = frame->GetStatusBar();
    const int pane = bar->CommandToIndex(tide::ID_STATUS_COUNT);
    const QString idle = bar->GetPaneText(pane);

    hv::CDoc::SetSearchText(u"bay"_s);
    View().OnFindCommand(tide::ID_FIND);
    ASSERT_GT(View().GetMatchCount(), 1);
    EXPECT_NE(bar->GetPaneText(pane), idle);
    // A new pattern makes a new search pending: the frame's pane update asks the list, which says so.
    hv::CDoc::SetSearchText(u"bay of"_s);
    frame->UpdateStatusPanes();
    EXPECT_EQ(bar->GetPaneText(pane), u"Search Results"_s);
    View().OnFindCommand(tide::ID_FIND);
    const QString found = bar->GetPaneText(pane);
    EXPECT_NE(found, idle);
    frame->UpdateStatusPanes();
    EXPECT_EQ(bar->GetPaneText(pane), found);
    m_view.reset();
    EXPECT_EQ(bar->GetPaneText(pane), u"Search Results"_s);

    mfcx::CDlgMonitor::SetMainWindow(previous);
    frame.reset();
    dockbase::GetPanelRegistry().DestroyTransientPanels();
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

// A station of a given kind, name, region and position.
class CKindStation : public zvtest::stations::CNumberedStation
{
public:
    CKindStation(hv::CCell_AreaData* cell, int kind, const QString& name, const QString& region, double latitude,
                 double longitude)
        : CNumberedStation(cell, u"1"_s, name, &Point(latitude, longitude)), m_kind(kind)
    {
        if (!region.isEmpty())
            GetAttributes().Pack({{hv::AttributeInformation, region}});
    }
    int GetKind() const override { return m_kind; }

private:
    static const pvc::CGeoPoint& Point(double latitude, double longitude)
    {
        static pvc::CGeoPoint point;
        point.SetLatLon(latitude, longitude, pvc::CGeoPoint::Geodetic, pvc::CAngle::Degrees, false);
        return point;
    }
    int m_kind;
};

TEST(ViewListCompare, NumbersKindsRegionsAndPositions)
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

    // Kinds, regions and positions, each pair ordered against its names and its other coordinate.
    hv::CCell_AreaData cell{hv::CAreaNumber(1), 1};
    CKindStation port1(&cell, 1, u"Zeebrugge"_s, QString(), 51.3, 3.2);
    CKindStation port3(&cell, 3, u"Antwerp"_s, u" Belgium "_s, 51.2, 4.4);
    CKindStation port4(&cell, 4, u"Vlissingen"_s, QString(), 51.4, 3.6);
    CKindStation stream(&cell, 5, u"Bank"_s, QString(), 52.0, 2.0);
    CKindStation unknown(&cell, 6, u"Mystery"_s, u"Wadden"_s, -10, -20);
    using V = hv::CViewList;
    const struct
    {
        const char* what;
        hv::CFeature_Point& a;
        hv::CFeature_Point& b;
        UINT column;
        int sign;
    } cases[] = {
        {"ports of any kind are one kind", port1, port3, V::ColumnType, 0},
        {"ports before streams", port3, stream, V::ColumnType, -1},
        {"a port of the second harmonic method is a port", port4, stream, V::ColumnType, -1},
        {"streams before the unknown kind", stream, unknown, V::ColumnType, -1},
        {"the unknown kind last", unknown, port1, V::ColumnType, 1},
        {"no region before a region", port1, port3, V::ColumnRegion, -1},
        {"regions trimmed, in natural order", port3, stream, V::ColumnRegion, -1},
        {"streams are in the North Sea", stream, unknown, V::ColumnRegion, -1},
        {"south before north", unknown, port3, V::ColumnLatitude, -1},
        {"south before north, nearly equal", port3, port1, V::ColumnLatitude, -1},
        {"west before east", port1, port3, V::ColumnLongitude, -1},
        {"west before east, further north", stream, port1, V::ColumnLongitude, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int order = view.CompareItems(item(c.a), item(c.b), c.column);
        EXPECT_EQ((order > 0) - (order < 0), c.sign);
        const int reverse = view.CompareItems(item(c.b), item(c.a), c.column);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    }
    EXPECT_EQ(view.GetItemText(item(port1), V::ColumnRegion), u"<<Unspecified>>"_s);
    EXPECT_EQ(view.GetItemText(item(port3), V::ColumnRegion), u"Belgium"_s);
    EXPECT_EQ(view.GetItemText(item(stream), V::ColumnRegion), u"North Sea"_s);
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
