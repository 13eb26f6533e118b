/*
 * Runs the whole wizard against a test HTTP server, a replaced download hook or a file on disk,
 * and checks the status text, the buttons and the resulting notices. The fixture moves the shared
 * data and temporary folders into a temporary directory, Open builds a wizard whose failures go
 * into m_reported instead of a dialog, and RunWork sends Next and waits for the work to end. Tests
 * that use a server set its address with SetUrl before they open the wizard.
 */
#include "shell/widgets/UpdateNoticesWizard.h"

#include "doc/Notices.h"
#include "env/Exception.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/FileNameCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/ProfileRegistryKey.h"
#include "shell/DownloadNotices.h"
#include "pmx/LocaleProvider.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/TestHttpServer.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using winx::testing::CTestHttpServer;
using winx::testing::MakeResponse;
using winx::testing::SReceivedRequest;
using winx::testing::SScriptedResponse;

namespace
{
QByteArray NoticesXml(const QByteArray& date)
{
    return "<notices>\n<date>" + date + "</date>\n<general>From the wizard.</general>\n</notices>\n";
}

// The wizard over a registry, shared data folder and temporary folder of the test's own.
class UpdateNoticesWizardTest : public zvtest::WidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // An unset variable is saved as nullopt, apart from one set to an empty value, so TearDown
        // can unset it again.
        for (const char* name : {"XDG_DATA_DIRS", "TMPDIR"})
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                       : std::nullopt);
        QDir().mkpath(m_dir.filePath(u"share"_s));
        QDir().mkpath(m_dir.filePath(u"tmp"_s));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(u"share"_s)));
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(u"tmp"_s)));
    }
    void TearDown() override
    {
        m_wizard.reset();
        for (const auto& [name, value] : m_saved)
            value ? qputenv(name, *value) : qunsetenv(name);
        WidgetTest::TearDown();
    }
    static void SetUrl(const QString& url)
    {
        pmx::CProfileLocalMachine notices(u"Notices"_s);
        notices.SetEntry(u"Notices URL"_s);
        notices << url;
    }
    CUpdateNoticesWiz& Open(QWidget* parent = nullptr)
    {
        // Replaces the wizard of an earlier loop pass. The old one is destroyed only after the new
        // one is built.
        m_wizard = std::make_unique<CUpdateNoticesWiz>(&m_notices, parent);
        m_wizard->GetDoItPage().SetReportHook([this](const env::CExceptionBase& e, const env::CContextList&)
                                              { m_reported.push_back(e.GetDescription()); });
        m_wizard->Create();
        return *m_wizard;
    }
    QPushButton* Button(int id) const
    {
        return qobject_cast<QPushButton*>(mfcx::GetDlgItem(m_wizard.get(), id));
    }
    // Next, then until the work has run.
    void RunWork()
    {
        // The switch to page 1 is done when this returns, but the work waits for the event loop,
        // which qWaitFor runs.
        m_wizard->OnCommand(mfcx::ID_WIZNEXT);
        ASSERT_EQ(m_wizard->GetActiveIndex(), 1);
        // IsBusy alone would also be false before the start message arrives; Finish, disabled on
        // activation and enabled at the end of Run, tells the two apart.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return Button(mfcx::ID_WIZFINISH)->isEnabled() && !m_wizard->GetDoItPage().IsBusy(); },
            10000));
    }

    zvtest::CScopedProfile m_profile;
    // Dates are shown in a fixed locale, whatever the machine's.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    zvtest::CScriptedInteraction m_interaction;
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
    CNotices m_notices;
    std::vector<QString> m_reported;
    // Declared last, so it is destroyed before the notices it points to and the list its hook
    // fills.
    std::unique_ptr<CUpdateNoticesWiz> m_wizard;
};

TEST_F(UpdateNoticesWizardTest, TheDownloadChoiceInstallsWithOneRequestOrReportsTheFailure)
{
    struct SCase
    {
        const char* name;
        SScriptedResponse response;
        const char* status;
        bool reported;
    };
    // The order matters, as m_notices is shared by the passes: the first installs 2021-04-01, the
    // second offers the same date and counts as up to date, the third fails and leaves the first
    // text in place.
    const SCase cases[] = {
        {"newer", {MakeResponse(200, "OK", {}, NoticesXml("2021-04-01"))}, "Notices updated to ", false},
        {"same",
         {MakeResponse(200, "OK", {}, NoticesXml("2021-04-01"))},
         "Notices are already up-to-date",
         false},
        {"not found", {MakeResponse(404, "Not Found", {}, "")}, "404", true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_reported.clear();
        CTestHttpServer server([&](const SReceivedRequest&, int) { return c.response; });
        SetUrl(server.Url(u"/notices.xml"_s));
        Open();
        EXPECT_TRUE(Button(mfcx::ID_WIZNEXT)->isEnabled());
        RunWork();
        EXPECT_TRUE(m_wizard->GetDoItPage().GetStatus().startsWith(QString::fromLatin1(c.status)))
            << m_wizard->GetDoItPage().GetStatus().toStdString();
        EXPECT_EQ(m_reported.size(), c.reported ? 1u : 0u);
        // Neither a success nor the 404 leads to a second request.
        EXPECT_EQ(server.RequestCount(), 1);
        EXPECT_TRUE(Button(mfcx::ID_WIZBACK)->isEnabled());
        EXPECT_FALSE(Button(mfcx::IDCANCEL)->isVisible());
        EXPECT_EQ(m_notices.GetGeneralText(), u"From the wizard."_s);
        m_wizard->OnCommand(mfcx::ID_WIZFINISH);
        EXPECT_FALSE(m_wizard->isVisible());
    }
}

TEST_F(UpdateNoticesWizardTest, StopWhileBusyKeepsTheWizardAndAFailureThenReadsCancelled)
{
    QWidget mainWindow;
    mainWindow.show();
    Open(&mainWindow);
    CUpdateNoticesDoItPage& page = m_wizard->GetDoItPage();
    // Both start as true, so the test fails if the hook never runs.
    bool closedWhileBusy = true;
    bool mainClosedWhileBusy = true;
    // This hook runs on the window's own thread inside Run. The queued calls are delivered only
    // when a Step pumps events, so they reach the wizard while it is busy; the exception then
    // plays a transfer that fails after Stop.
    page.SetDownloadHook(
        [&](CNotices&, pmx::CProgressMonitor& monitor) -> QString
        {
            monitor.Start(2, u"Updating Notices"_s);
            // The user presses Stop and tries the close button while the work pumps messages.
            QMetaObject::invokeMethod(
                m_wizard.get(), [this] { m_wizard->OnCommand(mfcx::IDCANCEL); }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(
                m_wizard.get(), [this] { m_wizard->close(); }, Qt::QueuedConnection);
            EXPECT_EQ(Button(mfcx::IDCANCEL)->text(), u"Stop"_s);
            monitor.Step(false);
            monitor.Step(false);
            closedWhileBusy = !m_wizard->isVisible();
            // A close request to the main window, as its title bar sends.
            QCloseEvent request;
            // The event starts out accepted, so a false value afterwards shows that the page's
            // filter on the main window dropped it.
            QCoreApplication::sendEvent(&mainWindow, &request);
            mainClosedWhileBusy = request.isAccepted();
            throw env::CExceptionUser(u"The transfer was too slow"_s, QString(), __FILE__, __LINE__);
        });
    RunWork();
    EXPECT_FALSE(closedWhileBusy);
    EXPECT_FALSE(mainClosedWhileBusy);
    EXPECT_TRUE(m_wizard->isVisible());
    EXPECT_TRUE(page.IsCancelledMark());
    EXPECT_EQ(page.GetStatus(), u"Download cancelled"_s);
    EXPECT_TRUE(m_reported.empty());
    EXPECT_EQ(Button(mfcx::IDCANCEL)->text(), u"Cancel"_s);
    // Idle again: Cancel closes.
    m_wizard->OnCommand(mfcx::IDCANCEL);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_wizard->isVisible(); }, 2000));
    // The main window is a local and the wizard its child: the window's destructor would delete
    // the wizard that m_wizard still owns.
    m_wizard.reset();
}

TEST_F(UpdateNoticesWizardTest, ATricklingServerLeavesTheWindowLiveAndStopEndsTheDownloadAtOnce)
{
    // Headers, then a byte every 50 ms: above the minimum rate for a minute, never done.
    SScriptedResponse trickle{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<notices>"};
    trickle.repeat = " ";
    // 100000 bytes at 50 ms each last 5000 seconds, far beyond the 10 seconds RunWork waits, so
    // the run needs Stop to end in time.
    trickle.repeatCount = 100000;
    trickle.pauseMs = 50;
    CTestHttpServer server([&](const SReceivedRequest&, int) { return trickle; });
    SetUrl(server.Url(u"/notices.xml"_s));
    Open();
    // Ticks of the window's own thread while the download runs: a blocked thread has none.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QElapsedTimer sinceStop;
    int ticksAtStop = -1;
    // Armed before RunWork, it fires inside its wait, about 500 ms in, with the download running.
    // The clock starts right before Stop, so the time read after RunWork covers the whole way to
    // an idle wizard.
    QTimer::singleShot(500,
                       [&]
                       {
                           ticksAtStop = ticks;
                           EXPECT_TRUE(m_wizard->GetDoItPage().IsBusy());
                           EXPECT_EQ(Button(mfcx::IDCANCEL)->text(), u"Stop"_s);
                           sinceStop.start();
                           m_wizard->OnCommand(mfcx::IDCANCEL);
                       });
    RunWork();
    const qint64 answered = sinceStop.elapsed();
    // A free thread gives about 25 ticks in 500 ms at 20 ms each; 10 leaves room for a slow
    // machine. If the shot never fired, -1 fails here.
    EXPECT_GE(ticksAtStop, 10);
    EXPECT_LT(answered, 200);
    EXPECT_EQ(m_wizard->GetDoItPage().GetStatus(), u"Download cancelled"_s);
    EXPECT_TRUE(m_reported.empty());
    EXPECT_TRUE(m_wizard->isVisible());
    EXPECT_FALSE(QFile::exists(GetNoticesFilePath()));
    EXPECT_FALSE(m_notices.IsLoaded());
}

TEST_F(UpdateNoticesWizardTest, TheFileChoiceNeedsAValidFileAndInstallsIt)
{
    Open();
    CUpdateNoticesOptionsPage& options = m_wizard->GetOptionsPage();
    qobject_cast<QRadioButton*>(mfcx::GetDlgItem(&options, CUpdateNoticesOptionsPage::IDC_FROM_FILE))
        ->setChecked(true);
    options.GetFileCtrl()->setText(m_dir.filePath(u"missing.xml"_s));
    // Called directly, so the test need not wait for the chooser's own status message.
    options.OnChoice();
    EXPECT_FALSE(Button(mfcx::ID_WIZNEXT)->isEnabled());
    // The command goes past the disabled button and reaches OnWizardNext, which shows the box and
    // keeps page 0.
    m_wizard->OnCommand(mfcx::ID_WIZNEXT);
    EXPECT_EQ(m_wizard->GetActiveIndex(), 0);
    ASSERT_EQ(m_interaction.boxes.size(), 1);
    EXPECT_EQ(m_interaction.boxes[0].text, u"File not found"_s);

    const QString path = m_dir.filePath(u"chosen.xml"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(NoticesXml("2021-05-01"));
    file.close();
    options.GetFileCtrl()->setText(path);
    // The chooser may accept the path only some time after setText returns, so its verdict is
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return options.HasValidFile(); }, 5000));
    options.OnChoice();
    EXPECT_TRUE(Button(mfcx::ID_WIZNEXT)->isEnabled());
    RunWork();
    EXPECT_TRUE(m_wizard->GetDoItPage().GetStatus().startsWith(u"Notices updated to "_s));
    EXPECT_EQ(m_notices.GetGeneralText(), u"From the wizard."_s);
    // Installing reads the chosen file and leaves it where it was.
    EXPECT_TRUE(QFile::exists(path));
}
} // namespace
