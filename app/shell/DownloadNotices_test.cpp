/*
 * Checks the notices update from end to end: the early date search on raw bytes, the download from
 * a scripted local server, and the installation of a chosen file. The fixture redirects the
 * registry, the shared data folder and the temporary folder, installs a dated baseline through
 * InstallNoticesFile and keeps its bytes in m_installed. Tests then run an update and compare the
 * installed file and the CNotices object with that baseline, since a refused or failed update must
 * change neither. SetUp has to redirect the environment before anything is installed or
 * downloaded, and TearDown puts it back.
 */
#include "shell/DownloadNotices.h"

#include "doc/Notices.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "pmx/LocaleProvider.h"
#include "testing/ScopedProfile.h"
#include "win/AtomicFile.h"
#include "winx/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using winx::testing::CProxyEnvironment;
using winx::testing::CTestHttpServer;
using winx::testing::MakeResponse;
using winx::testing::SReceivedRequest;
using winx::testing::SScriptedResponse;

namespace
{
// The date element stays on one line, so SniffNoticesIssueDate can read it. The general text marks
// which version a CNotices holds, or pads the file to a wanted size.
QByteArray NoticesXml(const QByteArray& date, const QByteArray& general = "Dredging in the approaches.")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notices>\n  <date>" + date + "</date>\n  <general>" +
           general +
           "</general>\n  <port><name>Alder Bay</name><notice>Buoy moved.</notice></port>\n</notices>\n";
}

// The two-line form, which the early search cannot read.
QByteArray NoticesXmlDateOverLines(const QByteArray& date)
{
    // The line with the opening tag ends right after it, so the search finds no closing tag there
    // and returns an uninitialised date. DownloadNotices then cannot stop early and leaves the
    // comparison to InstallNotices.
    return "<notices>\n<date>\n" + date + "\n</date>\n<general>Over two lines.</general>\n</notices>\n";
}

SScriptedResponse Ok(const QByteArray& body)
{
    return {MakeResponse(200, "OK", {{"Content-Type", "text/xml"}}, body)};
}

// A file that cannot be opened gives empty bytes, the same as an empty file, so a comparison with
// an empty m_installed also holds when nothing is installed.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this helper: the failure is recorded, but the calling test runs on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A registry, a shared data folder and a temporary folder of the test's own: the installed notices file
// and the downloads land there, and nothing of the user's is read.
class NoticesUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both variables are saved before qputenv overwrites them; the other way round, TearDown
        // would restore the test's own folders.
        Save("XDG_DATA_DIRS");
        Save("TMPDIR");
        QDir().mkpath(m_dir.filePath(u"share"_s));
        QDir().mkpath(m_dir.filePath(u"tmp"_s));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(u"share"_s)));
        qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(u"tmp"_s)));
        // Contexts belong to the thread and outlive a test, so they are dropped here and again in
        // TearDown to keep one test's records out of the next.
        env::GetThreadContexts().TakeAll();
    }
    void TearDown() override
    {
        // A variable that was not set before is removed, not set to an empty value, because the
        // two can be told apart by whoever reads the environment.
        for (const auto& [name, value] : m_saved)
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        env::GetThreadContexts().TakeAll();
    }

    // Only the pointer to the name is kept, so the name must live until TearDown, as a string
    // literal does.
    void Save(const char* name)
    {
        m_saved.emplace_back(name,
                             qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    // Writes the same machine-wide value that GetNoticesUrl reads, which DownloadNotices falls
    // back on when it is called without an address.
    static void SetUrl(const QString& url)
    {
        pmx::CProfileLocalMachine notices(u"Notices"_s);
        notices.SetEntry(u"Notices URL"_s);
        notices << url;
    }
    // Installs a file with the date as the current notices.
    void Install(const QByteArray& date) { Install(m_notices, date); }
    // Goes through the real installation, so the date must be later than the one the notices
    // already hold. The 19 characters compared are the length of "Notices updated to " with its
    // last space; the date after it is left out.
    void Install(CNotices& notices, const QByteArray& date)
    {
        const QString source = m_dir.filePath(u"installed-source.xml"_s);
        WriteFile(source, NoticesXml(date, "Installed before."));
        ASSERT_EQ(InstallNoticesFile(notices, source).left(19), u"Notices updated to "_s);
        // Read back from the installed place, not from the source, so later comparisons show
        // whether that very file was touched.
        m_installed = ReadFile(GetNoticesFilePath());
    }
    // The download files the road left behind in the user's temporary folder.
    QStringList LeftInTemporaryFolder() const
    {
        // Looks exactly one level down: files in the direct subfolders of the temporary folder are
        // listed, files lying in the folder itself are not.
        QStringList left;
        for (const QFileInfo& folder :
             QDir(m_dir.filePath(u"tmp"_s)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            left += QDir(folder.filePath()).entryList(QDir::Files);
        return left;
    }

    // Declared first and so destroyed last, after the members that may still use files in it.
    QTemporaryDir m_dir;
    zvtest::CScopedProfile m_profile;
    // Dates are shown in a fixed locale, whatever the machine's.
    pmx::CScopedLocaleProvider m_locale{pmx::CFixedLocaleProvider::EnglishUS()};
    CProxyEnvironment m_proxy;
    // Name and earlier value; no value means that the variable was not set.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
    CNotices m_notices;
    // Bytes of the installed file after the last Install, the baseline for "nothing changed".
    QByteArray m_installed;
};

TEST(NoticesDateSniff, FindsTheTextBetweenTheFirstOpeningAndLastClosingTagOfOneLine)
{
    struct SCase
    {
        QByteArray text;
        const char* expected; // nullptr: no date
    };
    // For two dates on one line the text handed to the date reader is
    // "2021-03-15</date><date>2022-01-01", which is no date. In the case with an unclosed first
    // line the search goes on from that line's end, so it takes 2020-01-01 from the next line.
    const SCase cases[] = {
        {"<notices>\n  <date>2021-03-15</date>\n</notices>", "2021-03-15T00:00:00"},
        {"<notices><date>2021-03-15T10:30:00Z</date></notices>", "2021-03-15T10:30:00"},
        {"<date>2021-03-15</date>\r\n<date>2022-01-01</date>", "2021-03-15T00:00:00"},
        // Both on one line: the text runs from the first to the last tag and is no date.
        {"<date>2021-03-15</date><date>2022-01-01</date>", nullptr},
        // Over lines, as an XML writer may put it: no early date.
        {"<date>\n2021-03-15\n</date>", nullptr},
        {"<date>2021-03-15\r</date>", nullptr},
        // A line without a closing tag is passed over for the next one.
        {"<date>2021-03-15\n</date><date>2020-01-01</date>", "2020-01-01T00:00:00"},
        {"<date>soon</date>", nullptr},
        {"<date></date>", nullptr},
        {"", nullptr},
        {"<DATE>2021-03-15</DATE>", nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        const pvc::CDateTime date = SniffNoticesIssueDate(c.text);
        // Dates are compared by value, so "10:30:00Z" has to equal "10:30:00": the zone mark must
        // not shift the time.
        if (!c.expected)
            EXPECT_TRUE(date.IsUninitialised());
        else
            EXPECT_EQ(date.GetValue(),
                      pvc::CDateTime::FromIso8601(QString::fromLatin1(c.expected)).GetValue());
    }
}

TEST(NoticesDateSniff, ALongLineWithoutAClosingTagIsNoProblem)
{
    // 8 MiB without a line end. The scan passes them once, finds no closing tag and resumes at the
    // line end, where the second line still yields its date.
    QByteArray text = "<date>";
    text += QByteArray(8 << 20, 'x');
    text += "\n<date>2021-03-15</date>";
    EXPECT_FALSE(SniffNoticesIssueDate(text).IsUninitialised());
}

struct SRoadCase
{
    const char* name;
    QByteArray installed; // empty: no notices yet
    SScriptedResponse response;
    // Compared as a beginning only, because the success message goes on with the formatted date.
    const char* result; // nullptr: the road throws
    // Whether the installed file and the notices change; a result alone does not tell, as a
    // refusal for the date also returns a text.
    bool replaced;
};

TEST_F(NoticesUpdate, TheDownloadRoadInstallsOnlyALaterFileWithOneRequest)
{
    // The earlier date gives two different texts. On one line the early comparison stops with
    // "already up-to-date"; over two lines it finds no date, so the file is loaded and
    // InstallNotices calls it older. The 0.4 s case passes the early comparison but counts as zero
    // steps of 500 ms. The announced length 16777217 is 16 * 1024 * 1024 + 1, one byte above
    // kMaxNoticesFileBytes.
    const SRoadCase cases[] = {
        {"same date", "2021-03-15T00:00:00Z", Ok(NoticesXml("2021-03-15T00:00:00Z")),
         "Notices are already up-to-date", false},
        {"earlier date", "2021-03-15", Ok(NoticesXml("2021-03-01")), "Notices are already up-to-date", false},
        // Later by less than half a second: the early search lets it through, the installation does not.
        {"later by 0.4 s", "2021-03-15T00:00:00Z", Ok(NoticesXml("2021-03-15T00:00:00.4Z")),
         "Notices are already up-to-date", false},
        {"later by 1 s", "2021-03-15T00:00:00Z", Ok(NoticesXml("2021-03-15T00:00:01Z")),
         "Notices updated to ", true},
        {"first installation", "", Ok(NoticesXml("2021-03-15")), "Notices updated to ", true},
        {"later, date over two lines", "2021-03-15", Ok(NoticesXmlDateOverLines("2021-04-01")),
         "Notices updated to ", true},
        {"earlier, date over two lines", "2021-03-15", Ok(NoticesXmlDateOverLines("2021-03-01")),
         "Notices file is older than current notices", false},
        {"two dates on one line", "2021-03-15",
         Ok("<notices><date>2021-04-01</date><date>2021-05-01</date></notices>"), nullptr, false},
        {"no date", "2021-03-15", Ok("<notices><general>x</general></notices>"), nullptr, false},
        {"not XML", "2021-03-15", Ok("<html><body>Oops"), nullptr, false},
        {"not found", "2021-03-15", {MakeResponse(404, "Not Found", {}, "gone")}, nullptr, false},
        {"server failure",
         "2021-03-15",
         {MakeResponse(500, "Internal Server Error", {}, "")},
         nullptr,
         false},
        {"body cut short",
         "2021-03-15",
         {MakeResponse(200, "OK", {}, NoticesXml("2021-04-01")),
          MakeResponse(200, "OK", {}, NoticesXml("2021-04-01")).size() - 20},
         nullptr,
         false},
        {"announced too large",
         "2021-03-15",
         {"HTTP/1.1 200 OK\r\nContent-Length: 16777217\r\nConnection: close\r\n\r\n<notices>"},
         nullptr,
         false},
    };
    for (const SRoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New notices for each case: a date of 2021-04-01 left from one case would make the next
        // Install of 2021-03-15 fail as older.
        CNotices notices;
        QFile::remove(GetNoticesFilePath());
        m_installed.clear();
        if (!c.installed.isEmpty())
            Install(notices, c.installed);
        const pvc::CDateTime before = notices.GetIssueDate();
        // A server for each case, so that its request count starts at zero.
        CTestHttpServer server([&](const SReceivedRequest&, int) { return c.response; });
        SetUrl(server.Url(u"/notices.xml"_s));

        pmx::CProgressMonitor monitor;
        int published = 0;
        struct CCount : pmx::CSubscriber<CNotices>
        {
            int& count;
            explicit CCount(int& c) : count(c) {}
            void OnPublished(CNotices&) override { ++count; }
        } listener(published);
        // Subscribed only after Install, so the baseline's own publication is not counted. The
        // candidate that DownloadNotices loads is another object and does not reach this listener
        // either.
        notices.Subscribe(&listener);
        // Stays empty when the call throws, which keeps a failure apart from any returned text.
        std::optional<QString> result;
        try
        {
            result = DownloadNotices(notices, monitor);
        }
        catch (const env::CExceptionBase& e)
        {
            EXPECT_FALSE(e.GetDescription().isEmpty());
            // An exception is the expected outcome where the case has no result; it is reported
            // only where a text was due.
            if (c.result)
            {
                ADD_FAILURE() << e.GetDescription().toStdString() << " " << e.GetDetails().toStdString();
            }
        }
        // The listener is destroyed before the notices, so it must be taken off first, and before
        // the ASSERT below, which can leave the test.
        notices.Unsubscribe(&listener);

        ASSERT_EQ(result.has_value(), c.result != nullptr) << (result ? result->toStdString() : "threw");
        if (result)
        {
            EXPECT_TRUE(result->startsWith(QString::fromLatin1(c.result))) << result->toStdString();
        }
        // One request proves that Download reuses the file fetched by GetRemoteIssueDate. No Range
        // header shows that the whole file was asked for, as the temporary file was empty.
        EXPECT_EQ(server.RequestCount(), 1);
        EXPECT_EQ(server.Requests().front().method, "GET");
        EXPECT_FALSE(server.Requests().front().Has("Range"));
        EXPECT_EQ(published, c.replaced ? 1 : 0);
        if (c.replaced)
        {
            // The body starts four bytes after the start of the blank-line mark. The file must
            // match it byte for byte: the reply is copied, not written anew from the parsed
            // notices.
            EXPECT_EQ(ReadFile(GetNoticesFilePath()),
                      c.response.bytes.mid(c.response.bytes.indexOf("\r\n\r\n") + 4));
            EXPECT_NE(notices.GetIssueDate().GetValue(), before.GetValue());
        }
        else
        {
            EXPECT_EQ(ReadFile(GetNoticesFilePath()), m_installed);
            EXPECT_EQ(notices.GetIssueDate().GetValue(), before.GetValue());
        }
        // The downloader is gone by now, whether the call returned or threw, and its destructor
        // removes the temporary file.
        EXPECT_EQ(LeftInTemporaryFolder(), QStringList());
    }
}

TEST_F(NoticesUpdate, AnInstalledUpdateIsReadAtTheNextStart)
{
    CTestHttpServer server([](const SReceivedRequest&, int)
                           { return Ok(NoticesXml("2021-04-01", "Fresh.")); });
    // Without a scheme the address is taken as http.
    SetUrl(server.Url(u"/n.xml"_s).mid(7));
    pmx::CProgressMonitor monitor;
    ASSERT_TRUE(DownloadNotices(m_notices, monitor).startsWith(u"Notices updated to "_s));
    // Start announced two steps, and both Step calls were made on the way to the installation.
    EXPECT_EQ(monitor.GetPosition(), 2);
    EXPECT_TRUE(GetNoticesFilePath().endsWith(u"/Notices.xml"_s));
    // A second object knows nothing of the update, so what it holds can come only from the
    // installed file. The lower-case port name also shows that the lookup ignores case.
    CNotices atStart;
    atStart.Load(GetNoticesFilePath());
    EXPECT_EQ(atStart.GetGeneralText(), u"Fresh."_s);
    EXPECT_EQ(atStart.GetNotice(u"alder bay"), u"Buoy moved."_s);
}

TEST_F(NoticesUpdate, FailuresToReachTheServerAreReportedAndChangeNothing)
{
    Install("2021-03-15");
    // A server is started and destroyed just to learn a port on which nobody listens any more.
    WORD closedPort = 0;
    {
        CTestHttpServer gone([](const SReceivedRequest&, int) { return Ok(""); });
        closedPort = gone.Port();
    }
    // Offers a later date than the installed one, so a transfer that did get through would replace
    // the file and show up below.
    CTestHttpServer plain([](const SReceivedRequest&, int) { return Ok(NoticesXml("2022-01-01")); });
    const QString urls[] = {
        u"http://127.0.0.1:%1/notices.xml"_s.arg(closedPort),
        // A plain server behind an https address: the secure channel fails and is never skipped.
        u"https://127.0.0.1:%1/notices.xml"_s.arg(plain.Port()),
        u"ftp://127.0.0.1/notices.xml"_s,
        u"   "_s,
    };
    for (const QString& url : urls)
    {
        SCOPED_TRACE(url.toStdString());
        pmx::CProgressMonitor monitor;
        // An empty address would make DownloadNotices use the configured one. The blanks are not
        // empty, so they reach the constructor, which trims them to nothing and throws.
        EXPECT_THROW(DownloadNotices(m_notices, monitor, url.isEmpty() ? u" "_s : url), env::CExceptionBase);
        EXPECT_EQ(ReadFile(GetNoticesFilePath()), m_installed);
        EXPECT_EQ(m_notices.GetGeneralText(), u"Installed before."_s);
        EXPECT_EQ(LeftInTemporaryFolder(), QStringList());
    }
}

TEST_F(NoticesUpdate, AReplyThatIsNotNoticesNamesTheAddressAndKeepsTheInstalledFile)
{
    Install("2021-03-15");
    // Computed bytes, the same on each run: 13, then 151, and so on, each between 0 and 250.
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = static_cast<char>((i * 7919 + 13) % 251);
    struct SCase
    {
        const char* name;
        QByteArray body;
        const char* reason;
    };
    // The web page is well-formed, so it passes the XML reader and is refused as notices; the
    // other two already fail as XML. The reason tells these stages apart, while the outer
    // description is the same for all three.
    const SCase cases[] = {
        {"random bytes", random, "Failed to load XML"},
        {"a web page", "<html><body>Oops</body></html>", "Not a valid notices file"},
        {"empty", "", "Failed to load XML"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTestHttpServer server([&](const SReceivedRequest&, int) { return Ok(c.body); });
        const QString url = server.Url(u"/notices.xml"_s);
        pmx::CProgressMonitor monitor;
        try
        {
            DownloadNotices(m_notices, monitor, url);
            ADD_FAILURE() << "installed";
        }
        catch (const env::CExceptionBase& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Not a valid notices file"_s);
            EXPECT_TRUE(e.GetDetails().startsWith(u"The reply from "_s + url + u" is not a notices file: "_s +
                                                  QString::fromLatin1(c.reason)))
                << e.GetDetails().toStdString();
            // The temporary file is gone: naming it would send the user looking for nothing.
            EXPECT_FALSE(e.GetDetails().contains(m_dir.filePath(u"tmp"_s))) << e.GetDetails().toStdString();
        }
        EXPECT_EQ(ReadFile(GetNoticesFilePath()), m_installed);
        EXPECT_EQ(m_notices.GetGeneralText(), u"Installed before."_s);
        EXPECT_EQ(LeftInTemporaryFolder(), QStringList());
    }
}

TEST_F(NoticesUpdate, AStopRequestedBeforeTheRoadEndsItWithoutARequestOrAChange)
{
    Install("2021-03-15");
    CTestHttpServer server([](const SReceivedRequest&, int) { return Ok(NoticesXml("2022-01-01")); });
    pmx::CProgressMonitor monitor;
    // Requested before the handler exists, so CCancelHandlerScope runs it at once and the HTTP
    // root is cancelled before the worker thread starts its fetch. Hence the count of zero
    // requests.
    monitor.RequestCancel();
    EXPECT_THROW(DownloadNotices(m_notices, monitor, server.Url(u"/notices.xml"_s)), env::CExceptionBase);
    EXPECT_EQ(server.RequestCount(), 0);
    EXPECT_EQ(ReadFile(GetNoticesFilePath()), m_installed);
    EXPECT_EQ(m_notices.GetGeneralText(), u"Installed before."_s);
}

TEST_F(NoticesUpdate, ChosenFilesAreComparedAndRefusedWithoutChange)
{
    Install("2021-03-15");
    struct SCase
    {
        const char* name;
        QByteArray bytes;
        const char* result; // nullptr: throws
    };
    // An unreadable date does not throw: it ranks before the installed one and is reported as
    // older. The file that is too large has 17 MiB of text against the limit of 16 MiB and a later
    // date, so its date cannot be what refuses it.
    const SCase cases[] = {
        {"unreadable date", NoticesXml("someday"), "Notices file is older than current notices"},
        {"same date", NoticesXml("2021-03-15"), "Notices are already up-to-date"},
        {"no XML", "just text", nullptr},
        {"two dates", "<notices><date>2021-04-01</date><date>2021-04-02</date></notices>", nullptr},
        {"empty", "", nullptr},
        {"too large", NoticesXml("2021-04-01", QByteArray(17 << 20, 'x')), nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(u"chosen.xml"_s);
        WriteFile(path, c.bytes);
        if (c.result)
        {
            EXPECT_EQ(InstallNoticesFile(m_notices, path), QString::fromLatin1(c.result));
        }
        else
        {
            EXPECT_THROW(InstallNoticesFile(m_notices, path), env::CExceptionBase);
        }
        EXPECT_EQ(ReadFile(GetNoticesFilePath()), m_installed);
        EXPECT_EQ(m_notices.GetGeneralText(), u"Installed before."_s);
        // The chosen file is the user's: it stays.
        EXPECT_TRUE(QFile::exists(path));
    }
}

// Number of the write step that fails. It is global because the hook is a plain function and
// cannot capture the step.
int g_failAt = 0;
int FailWriting(win::EAtomicWriteStep step, const QString&)
{
    // An errno value makes the step fail as on a full disk; zero lets it go on.
    return static_cast<int>(step) == g_failAt ? ENOSPC : 0;
}

TEST_F(NoticesUpdate, AFullDiskKeepsTheInstalledFileAndTheNotices)
{
    Install("2021-03-15");
    const QString path = m_dir.filePath(u"newer.xml"_s);
    WriteFile(path, NoticesXml("2021-04-01", "Newer."));
    for (const win::EAtomicWriteStep step : {win::EAtomicWriteStep::Created, win::EAtomicWriteStep::Written,
                                             win::EAtomicWriteStep::BeforeRename})
    {
        SCOPED_TRACE(static_cast<int>(step));
        g_failAt = static_cast<int>(step);
        win::SetAtomicWriteFaultHook(&FailWriting);
        try
        {
            InstallNoticesFile(m_notices, path);
            ADD_FAILURE() << "installed on a full disk";
        }
        catch (const env::CExceptionBase& e)
        {
            EXPECT_EQ(e.GetDescription(), u"Failed to replace existing notices file"_s);
        }
        // Taken off in each round, before the checks, and so that the last installation below can
        // write.
        win::SetAtomicWriteFaultHook(nullptr);
        EXPECT_EQ(ReadFile(GetNoticesFilePath()), m_installed);
        EXPECT_EQ(m_notices.GetGeneralText(), u"Installed before."_s);
        // The installed file must be alone in its folder: a failed write may not leave a partial
        // file beside it.
        EXPECT_EQ(QDir(QFileInfo(GetNoticesFilePath()).absolutePath()).entryList(QDir::Files),
                  QStringList{u"Notices.xml"_s});
    }
    // The same file now installs, which shows that the failures left the notices at 2021-03-15.
    // Had they taken the new date, this call would answer "already up-to-date".
    EXPECT_TRUE(InstallNoticesFile(m_notices, path).startsWith(u"Notices updated to "_s));
    EXPECT_EQ(m_notices.GetGeneralText(), u"Newer."_s);
}

} // namespace
