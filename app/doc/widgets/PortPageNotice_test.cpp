// The notice page: it follows the notices at once, offers "Copy" only for a selection, asks the
// application for the notices dialog through the command routing, and shows downloaded notices inert:
// nothing is fetched, no link is followed and no hostile markup brings it down.

#include "doc/PortPageNotice.h"
#include "doc/widgets/FeaturePageNote.h"
#include "doc/widgets/PortPageTesting.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Interests.h"
#include "doc/Notices.h"
#include "mfcx/widgets/CmdTarget.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
// A page whose context menu is answered without being shown: it records the items' states and
// chooses the scripted command.
class CTestNoticePage : public hv::CPortPageNotice
{
public:
    using CPortPageNotice::CPortPageNotice;
    // Item states by command id, for the latest menu only.
    std::map<int, bool> enabled;
    // The command the next menu answers with; 0 stands for closing it without a choice.
    int choose = 0;
    int menus = 0;

protected:
    // Replaces the blocking popup, so a test can open the menu without anyone there to close it.
    int TrackPopupMenu(QMenu& menu, const QPoint&) override
    {
        ++menus;
        enabled.clear();
        // An action without an id has data that toInt turns into 0, so separators and the like are
        // left out of the map.
        for (const QAction* action : menu.actions())
            if (const int id = action->data().toInt())
                enabled[id] = action->isEnabled();
        return choose;
    }
};

// Stands in for the main window: records the commands routed to it.
class CMainWindow : public QWidget, public mfcx::CCmdTarget
{
public:
    // Every message is answered as handled, but only real commands are recorded, so the size of
    // the list counts commands alone.
    bool OnCmdMsg(int id, mfcx::ECmdCode code, mfcx::CCmdUI*) override
    {
        if (code == mfcx::ECmdCode::command)
            commands.push_back(id);
        return true;
    }
    std::vector<int> commands;
};

// A TCP port on the loopback that only counts who knocked.
class CListener
{
public:
    // Binds to port 0, for which the system picks a free port, so tests running side by side do
    // not clash. If a step fails the port stays 0, and the test checks for that before it relies
    // on the listener.
    CListener()
    {
        // Non-blocking, so that accept in Connections returns at once when nobody is waiting.
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // The steps run in this order and stop at the first failure. getsockname comes last
        // because it reads back the port number that bind received.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~CListener()
    {
        // The socket may be open even when bind or listen failed, so the test is on the descriptor
        // and not on the port.
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int Port() const { return m_port; }
    int Connections()
    {
        // The system completes connections while the test is busy elsewhere, so they wait in the
        // queue until counted here. Counting empties the queue: after two connections the first
        // call gives 2 and the next gives 0.
        int count = 0;
        for (int client; (client = ::accept(m_socket, nullptr, nullptr)) >= 0; ++count)
            ::close(client);
        return count;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

void ProcessEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // processEvents returns as soon as nothing is pending, so the loop keeps polling until the
    // time is up. The 20 ms limit on each pass keeps a steady stream of events from holding it
    // much longer.
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class PortPageNotice : public zvtest::WidgetTest
{
protected:
    // The main window is global and one test replaces it with a local object. The one found here
    // is put back in TearDown, so later tests do not meet a pointer to a destroyed window.
    void SetUp() override { m_main = mfcx::CDlgMonitor::GetMainWindow(); }
    void TearDown() override
    {
        mfcx::CDlgMonitor::SetMainWindow(m_main);
        WidgetTest::TearDown();
    }
    // Writes a notices file of the date and (name, notice) ports and loads it, which publishes.
    void Load(const QString& date, const std::vector<std::pair<QString, QString>>& ports)
    {
        QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><notices><date>"_s + date + u"</date>"_s;
        // The notice is escaped so that its markup travels as text inside the XML: <p> is written
        // as &lt;p&gt; and the parser gives back <p>. The name goes in as it is, so callers must
        // keep markup characters out of it.
        for (const auto& [name, notice] : ports)
            xml += u"<port><name>"_s + name + u"</name><notice>"_s + notice.toHtmlEscaped() +
                   u"</notice></port>"_s;
        xml += u"</notices>"_s;
        const QString path = m_dir.filePath(u"Notices.xml"_s);
        QFile file(path);
        // A failed assertion leaves only this function; the calling test goes on with whatever was
        // loaded before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
        // Closing writes out the buffered bytes, which Load needs to find on the disk.
        file.close();
        m_notices.Load(path);
    }
    // The expected line is built with the application's own date formatter, so the tests do not
    // depend on the machine's locale or time zone.
    static QString IssueLine(const QString& isoDate)
    {
        const auto db = hv::GetApplicationDateTimes();
        const auto formatter = db->Get(1, 0, db->GetTimeZone(), db->GetLocale(), db->GetDstMode());
        QString date;
        formatter->Format(date, pvc::CDateTime::FromIso8601(isoDate));
        return u"Notice issued on "_s + date;
    }
    // The comparison is on plain text, so the tests do not depend on how the browser stores the
    // markup.
    static QString Shown(const hv::CPortPageNotice& page)
    {
        return page.GetBrowser()->GetControl()->toPlainText().trimmed();
    }

    QTemporaryDir m_dir;
    CNotices m_notices;
    // Declared before m_port, which is built from this pointer; members are destroyed in reverse,
    // so the station also outlives the predictor.
    std::unique_ptr<hv::CFeature_Point> m_station = zvtest::MakePortStation(u"100,DOVER"_s, u"England"_s);
    zvtest::CScriptedPortPredictor m_port{m_station.get()};
    QWidget* m_main = nullptr;
};

TEST_F(PortPageNotice, APublicationUpdatesAnOpenSheetsNoticePageAtOnce)
{
    Load(u"2021-03-15"_s, {{u"Dover"_s, u"<p>Dredging in the western entrance.</p>"_s}});
    auto notice = std::make_shared<hv::CPortPageNotice>(&m_port, &m_notices);
    mfcx::CXPropSheet sheet;
    sheet.AddSharedPage(notice);
    // A second page is needed so that the notice page can be made inactive further down.
    sheet.AddSharedPage(std::make_shared<hv::CFeaturePageNote>(&m_port));
    sheet.show();
    sheet.SetActivePage(0);
    EXPECT_EQ(notice->GetIssueLink()->text(), IssueLine(u"2021-03-15"_s));
    EXPECT_EQ(Shown(*notice), u"Dredging in the western entrance."_s);

    // Not the active page: updated all the same, the name matched without regard to case.
    sheet.SetActivePage(1);
    Load(u"2022-01-02"_s, {{u"DOVER"_s, u"<b>Buoy</b> moved."_s}, {u"Calais"_s, u"Closed."_s}});
    EXPECT_EQ(notice->GetIssueLink()->text(), IssueLine(u"2022-01-02"_s));
    // Guards the check above: if both dates were formatted alike, a line that was not updated
    // would pass too.
    EXPECT_NE(IssueLine(u"2022-01-02"_s), IssueLine(u"2021-03-15"_s));
    EXPECT_EQ(Shown(*notice), u"Buoy moved."_s);

    // A change of the prediction time writes the issue line again, at once.
    notice->GetIssueLink()->setText(QString());
    // The time goes a day forward and back again, so the shared prediction time ends as it was and
    // later tests are not affected.
    const pvc::CDateTime time = hv::GetPredictionTime();
    hv::SetPredictionTime(time + pvc::CDateTimeSpan::FromDays(1), nullptr);
    hv::SetPredictionTime(time, nullptr);
    EXPECT_EQ(notice->GetIssueLink()->text(), IssueLine(u"2022-01-02"_s));

    // No notice for the port, or one of white space only.
    for (const auto& ports : {std::vector<std::pair<QString, QString>>{{u"Calais"_s, u"Closed."_s}},
                              std::vector<std::pair<QString, QString>>{{u"Dover"_s, u" \n "_s}}})
    {
        // The first round has a notice for another port only, the second a blank one for this
        // port. The file has a valid date both times, yet the issue line must not show it.
        Load(u"2022-02-01"_s, ports);
        EXPECT_EQ(notice->GetIssueLink()->text(), u"No notice"_s);
        EXPECT_EQ(Shown(*notice), QString());
    }
}

TEST_F(PortPageNotice, CopyIsOfferedOnlyForASelectionAndTheMenuIsAlwaysThePages)
{
    Load(u"2021-03-15"_s, {{u"Dover"_s, u"<p>Dredging in the western entrance.</p>"_s}});
    CTestNoticePage page(&m_port, &m_notices);
    page.EnsureInitialised();
    page.RefreshFromModel();
    QTextBrowser* control = page.GetBrowser()->GetControl();

    EXPECT_TRUE(page.OnBrowserContextMenu({}, 10, 10, u"BODY"_s, QString()));
    // at throws when the id is missing, so this also shows that Copy is in the menu and merely
    // disabled.
    EXPECT_FALSE(page.enabled.at(hv::CPortPageNotice::kCopyCommand));
    EXPECT_TRUE(page.enabled.at(hv::CPortPageNotice::kScrollListAndChartCommand));

    QTextCursor cursor = control->textCursor();
    // The anchor stays at 0 while the cursor moves to 8, which selects the eight letters of
    // "Dredging".
    cursor.setPosition(0);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    control->setTextCursor(cursor);
    // A known text on the clipboard beforehand shows that the copy really replaced it.
    QApplication::clipboard()->setText(u"before"_s);
    page.choose = hv::CPortPageNotice::kCopyCommand;
    EXPECT_TRUE(page.OnBrowserContextMenu({}, 10, 10, u"BODY"_s, QString()));
    EXPECT_TRUE(page.enabled.at(hv::CPortPageNotice::kCopyCommand));
    EXPECT_EQ(QApplication::clipboard()->text(), u"Dredging"_s);
    // One menu for each call, whether or not a command was chosen from it.
    EXPECT_EQ(page.menus, 2);
}

TEST_F(PortPageNotice, TheIssueLineAsksTheApplicationForTheNoticesAndClickEventsDoNothing)
{
    zvtest::CScriptedInteraction interaction;
    CMainWindow main;
    // Has to be set before the click, as the command is expected to reach the main window through
    // the routing.
    mfcx::CDlgMonitor::SetMainWindow(&main);
    Load(u"2021-03-15"_s,
         {{u"Dover"_s, u"<a href=\"clickevent:open\">Open</a> <a href=\"clickevent:\">x</a>"_s}});
    hv::CPortPageNotice page(&m_port, &m_notices);
    page.EnsureInitialised();
    page.RefreshFromModel();
    page.show();

    // Only a press is sent, with no release, so the checks below expect the link to act on the
    // press itself.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2),
                      page.GetIssueLink()->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(page.GetIssueLink(), &press);
    EXPECT_EQ(main.commands, std::vector<int>{hv::CPortPageNotice::kNoticesCommand});
    EXPECT_TRUE(page.GetIssueLink()->IsVisited());

    const QString before = Shown(page);
    // The navigation handler is called directly, in place of a click on either link; the second
    // has nothing after the colon.
    for (const QString& link : {u"clickevent:open"_s, u"clickevent:"_s})
        page.GetBrowser()->OnBeforeNavigate(link);
    // The one command is still that of the issue line, so neither link added another.
    EXPECT_EQ(main.commands.size(), 1u);
    EXPECT_TRUE(interaction.opened.isEmpty());
    EXPECT_TRUE(interaction.boxes.isEmpty());
    EXPECT_EQ(Shown(page), before);
}

TEST_F(PortPageNotice, HostileNoticesAreShownInertAndFetchNothing)
{
    CListener listener;
    // Without a working listener the count at the end would be 0 whatever the page did.
    ASSERT_NE(listener.Port(), 0);
    const QString remote = u"http://127.0.0.1:"_s + QString::number(listener.Port());
    zvtest::CScriptedInteraction interaction;

    QString huge;
    for (int i = 0; i < 20000; ++i)
        huge += u"<p>Line "_s + QString::number(i) + u" of a very long notice.</p>"_s;
    // The divs are closed again, while the lists, tables and quotes below are left open, so the
    // parser meets deep nesting both with and without its end tags.
    const QString deepDivs = u"<div>"_s.repeated(3000) + u"deep"_s + u"</div>"_s.repeated(3000);
    const QString deepLists = u"<ul><li>"_s.repeated(2000) + u"deep"_s;
    const QString deepTables = u"<table><tr><td>"_s.repeated(1000) + u"deep"_s;
    const QString deepQuotes = u"<blockquote>"_s.repeated(3000) + u"deep"_s;
    // The name is used to label failures. The addresses in the markup point at the listener, so a
    // fetch from any of them would show up as a connection.
    const struct
    {
        const char* name;
        QString html;
    } cases[] = {
        {"huge", huge},
        {"nested divs", deepDivs},
        {"nested lists", deepLists},
        {"nested tables", deepTables},
        {"nested quotes", deepQuotes},
        {"script", u"<script>window.location='"_s + remote + u"/script';</script><p>Text</p>"_s},
        {"script source", u"<script src=\""_s + remote + u"/x.js\"></script><p>Text</p>"_s},
        {"refresh",
         u"<meta http-equiv=\"refresh\" content=\"0; url="_s + remote + u"/refresh\"><p>Text</p>"_s},
        {"form", u"<form action=\""_s + remote +
                     u"/form\" method=\"post\"><input name=\"a\" value=\"b\">"_s
                     u"<input type=\"submit\"></form><body onload=\"document.forms[0].submit()\">"_s},
        {"remote pictures", u"<img src=\""_s + remote + u"/a.png\"><body background=\""_s + remote +
                                u"/b.png\"><table background=\""_s + remote +
                                u"/c.png\"><tr><td>x</td></tr></table>"_s},
        {"style sheet", u"<link rel=\"stylesheet\" href=\""_s + remote + u"/s.css\"><style>@import url("_s +
                            remote + u"/i.css); p { background-image: url("_s + remote +
                            u"/p.png) }</style><p>x</p>"_s},
        {"frames", u"<iframe src=\""_s + remote + u"/frame\"></iframe><object data=\""_s + remote +
                       u"/o\"></object><embed src=\""_s + remote + u"/e\">"_s},
        {"base", u"<base href=\""_s + remote + u"/\"><img src=\"relative.png\"><a href=\"next\">next</a>"_s},
        {"broken", u"<p><b><i></p></b><table><td><tr></table><<>>&#xFFFFFFFF;&#0;&bogus;</"_s},
    };
    hv::CPortPageNotice page(&m_port, &m_notices);
    page.EnsureInitialised();
    page.show();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The notice is set directly and not through a file, so the markup reaches the page
        // without passing the XML parser.
        m_notices.SetNotice(u"Dover"_s, c.html);
        m_notices.Publish();
        QApplication::processEvents();
        QTextBrowser* control = page.GetBrowser()->GetControl();
        // Content set as text leaves the browser without a source, while a followed link or
        // refresh would give it one.
        EXPECT_TRUE(control->source().isEmpty());
        // The script's code must not turn up as readable text either.
        EXPECT_FALSE(Shown(page).contains(u"window.location"_s));
        // Drawing into a pixmap forces layout and painting for this case, so markup that breaks
        // either is met here and not hidden by the next notice.
        page.GetBrowser()->grab();
    }
    // The browser settles 100 ms after its last content; a fetch started by then has knocked.
    ProcessEventsFor(150);
    // The count covers all the cases together, so a failure here does not name the one that
    // fetched.
    EXPECT_EQ(listener.Connections(), 0);
    EXPECT_TRUE(interaction.opened.isEmpty());
    EXPECT_TRUE(interaction.boxes.isEmpty());
}
} // namespace

namespace
{
TEST_F(PortPageNotice, FirstShownInALargerSheetTheNoticeFillsThePage)
{
    hv::CPortPageNotice page(&m_port, &m_notices);
    const QSize grown(200, 150);
    // The page is enlarged before it is initialised, so its first layout already starts from a
    // size other than the template's.
    page.resize(page.size() + grown);
    page.EnsureInitialised();
    // The browser's place in the template is 293 by 117 dialog units, and it is expected to take
    // the whole 200 by 150 pixels of growth.
    const QSize browser = mfcx::DialogUnitsToPixels(page.font(), QSize(293, 117)) + grown;
    EXPECT_EQ(page.GetBrowser()->size(), browser);
    EXPECT_EQ(mfcx::GetDlgCtrlID(page.GetBrowser()), hv::CPortPageNotice::kBrowserId);
    // Only the width of the issue line follows.
    EXPECT_EQ(page.GetIssueLink()->height(), mfcx::DialogUnitsToPixels(page.font(), QSize(156, 8)).height());
}
} // namespace
