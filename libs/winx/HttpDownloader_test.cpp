#include "winx/HttpDownloader.h"
#include "winx/TestHttpServer.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace winx;
using namespace winx::testing;

namespace
{
QByteArray Notices(char fill, int size = 1000)
{
    QByteArray text = "<?xml version=\"1.0\"?><Notices issued=\"2024-05-01\">";
    while (text.size() < size)
        text += fill;
    return text.left(size);
}

class HttpDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        env::GetThreadContexts().TakeAll();
    }
    void TearDown() override { env::GetThreadContexts().TakeAll(); }

    QString Path(const QString& name = u"Notices.tmp"_s) const { return m_dir.filePath(name); }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::unique_ptr<CHttpDownloader> Downloader(const CTestHttpServer& server,
                                                const QString& path = u"/Notices.xml"_s)
    {
        return std::make_unique<CHttpDownloader>(m_root, server.Url(path), QString(), QString(), QString(),
                                                 QString(), QString());
    }
    template <class F> static env::CExceptionUser Failure(F f)
    {
        try
        {
            f();
        }
        catch (const env::CExceptionUser& e)
        {
            return e;
        }
        ADD_FAILURE() << "no exception";
        return env::CExceptionUser(QString(), QString(), QString(), 0);
    }

    CProxyEnvironment m_clean;
    QTemporaryDir m_dir;
    CHTTPRoot m_root{u"Zelvane"_s};
};

TEST_F(HttpDownloaderTest, WholeFileToAnAbsentFileSendsNoHeaders)
{
    SServedFile served{Notices('a'), "\"v1\""};
    CTestHttpServer server([&](const SReceivedRequest& r, int) { return Serve(r, served); });
    const CHTTPResponseInfo info = Downloader(server)->DownloadFile(Path());
    EXPECT_TRUE(info.IsOk());
    EXPECT_FALSE(info.IsNotModified());
    EXPECT_TRUE(info.HasLength());
    EXPECT_EQ(info.GetLength(), 1000u);
    EXPECT_EQ(Read(Path()), served.content);
    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].Has("Range"));
    EXPECT_FALSE(received[0].Has("If-Range"));
}

// The shape of file::CFileName, which the downloader takes as well as a path.
struct SFileName
{
    QString path;
    const QString& AsString() const { return path; }
};

TEST_F(HttpDownloaderTest, ResumesAPartialFile)
{
    SServedFile served{Notices('b'), "\"v1\""};
    Write(Path(), served.content.left(500));
    CTestHttpServer server([&](const SReceivedRequest& r, int) { return Serve(r, served); });
    const CHTTPResponseInfo info = Downloader(server)->DownloadFile(SFileName{Path()});
    EXPECT_TRUE(info.IsOk());
    EXPECT_EQ(info.GetLength(), 500u);
    EXPECT_EQ(Read(Path()), served.content);
    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Header("Range"), "bytes=500-");
    // Nothing is known of where the 500 bytes came from, so nothing guards them.
    EXPECT_FALSE(received[0].Has("If-Range"));
}

// A count asks for that many bytes after those already present; only a file of exactly that size is
// already downloaded, not a longer one.
TEST_F(HttpDownloaderTest, ACountOfBytesFollowsThePartAlreadyPresent)
{
    SServedFile served{Notices('f'), "\"v1\""};
    Write(Path(), served.content.left(500));
    CTestHttpServer server([&](const SReceivedRequest& r, int) { return Serve(r, served); });
    EXPECT_TRUE(Downloader(server)->DownloadFile(Path(), 120).IsOk());
    EXPECT_EQ(Read(Path()), served.content.left(620));
    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].Header("Range"), "bytes=500-619");
}

TEST_F(HttpDownloaderTest, FirstBytesThenTheRest)
{
    SServedFile served{Notices('c'), "\"v1\"", true, true, true};
    CTestHttpServer server([&](const SReceivedRequest& r, int) { return Serve(r, served); });
    auto downloader = Downloader(server);
    EXPECT_TRUE(downloader->DownloadFile(Path(), 120).IsOk());
    EXPECT_EQ(Read(Path()), served.content.left(120));

    const env::CExceptionUser already = Failure([&] { downloader->DownloadFile(Path(), 120); });
    EXPECT_EQ(already.GetDescription(), u"Already downloaded file"_s);
    EXPECT_EQ(already.GetDetails(), u"fileName("_s + Path() + u')');
    EXPECT_TRUE(already.GetSourceFile().endsWith(u"winx/HttpDownloader.cpp"));
    EXPECT_EQ(server.RequestCount(), 1);

    const CHTTPResponseInfo info = downloader->DownloadFile(Path());
    EXPECT_TRUE(info.IsOk());
    EXPECT_EQ(info.GetMD5(),
              QString::fromLatin1(
                  QCryptographicHash::hash(served.content, QCryptographicHash::Md5).toHex().toUpper()));
    EXPECT_EQ(Read(Path()), served.content);
    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].Header("Range"), "bytes=0-119");
    EXPECT_EQ(received[1].Header("Range"), "bytes=120-");
    EXPECT_EQ(received[1].Header("If-Range"), "\"v1\"");

    // Complete: a further request asks beyond the end and gets 416 with nothing, which is fine.
    EXPECT_TRUE(downloader->DownloadFile(Path()).IsOk());
    EXPECT_EQ(Read(Path()), served.content);
}

TEST_F(HttpDownloaderTest, FileChangedBetweenTheTwoRequestsIsNotSpliced)
{
    const QByteArray before = Notices('d');
    const QByteArray after = Notices('e', 1500);
    CTestHttpServer server(
        [&](const SReceivedRequest& r, int index) {
            return Serve(r, index == 0 ? SServedFile{before, "\"v1\""} : SServedFile{after, "\"v2\""});
        });
    auto downloader = Downloader(server);
    downloader->DownloadFile(Path(), 120);
    const CHTTPResponseInfo info = downloader->DownloadFile(Path());
    EXPECT_TRUE(info.IsOk());
    EXPECT_EQ(Read(Path()), after);
}

TEST_F(HttpDownloaderTest, ServerThatIgnoresRangesReplacesThePartialFile)
{
    SServedFile served{Notices('f'), QByteArray(), false};
    Write(Path(), "stale bytes of an earlier attempt");
    CTestHttpServer server([&](const SReceivedRequest& r, int) { return Serve(r, served); });
    EXPECT_TRUE(Downloader(server)->DownloadFile(Path()).IsOk());
    EXPECT_EQ(Read(Path()), served.content);
    EXPECT_TRUE(server.Requests()[0].Has("Range"));
}

TEST_F(HttpDownloaderTest, ServerThatIgnoresIfRangeIsCaughtByItsTag)
{
    // The file changed and the server still answers the range: its new tag gives it away.
    CTestHttpServer server(
        [&](const SReceivedRequest& r, int index)
        {
            SServedFile served{index == 0 ? Notices('g') : Notices('h'), index == 0 ? "\"v1\"" : "\"v2\""};
            served.ifRange = false;
            return Serve(r, served);
        });
    auto downloader = Downloader(server);
    downloader->DownloadFile(Path(), 120);
    const env::CExceptionUser e = Failure([&] { downloader->DownloadFile(Path()); });
    EXPECT_EQ(e.GetDescription(), u"The file on the server changed during the download"_s);
    EXPECT_EQ(Read(Path()), QByteArray());
    // Emptied, so that the next attempt starts afresh.
    EXPECT_TRUE(downloader->DownloadFile(Path()).IsOk());
    EXPECT_EQ(Read(Path()), Notices('h'));
    EXPECT_FALSE(server.Requests()[2].Has("Range"));
}

TEST_F(HttpDownloaderTest, PartFromTheWrongPlaceIsRefused)
{
    Write(Path(), Notices('i').left(300));
    CTestHttpServer server(
        [&](const SReceivedRequest&, int)
        {
            return SScriptedResponse{MakeResponse(
                206, "Partial Content", {{"Content-Range", "bytes 0-99/1000"}}, Notices('i').left(100))};
        });
    const env::CExceptionUser e = Failure([&] { Downloader(server)->DownloadFile(Path()); });
    EXPECT_EQ(e.GetDescription(), u"The file on the server changed during the download"_s);
    EXPECT_TRUE(Read(Path()).isEmpty());
}

TEST_F(HttpDownloaderTest, AnswersThatWriteNothing)
{
    struct SCase
    {
        const char* name;
        QByteArray response;
        bool ok;
        bool notModified;
        QString failure;
        QString details;
    };
    const SCase cases[] = {
        {"304", MakeResponse(304, "Not Modified", {}, QByteArray(), false), false, true, QString(),
         QString()},
        {"416 empty", MakeResponse(416, "Requested Range Not Satisfiable", {}, QByteArray()), true, false,
         QString(), QString()},
        {"416 with a body", MakeResponse(416, "Requested Range Not Satisfiable", {}, QByteArray(300, 'x')),
         false, false, u"416 Requested range not satisfiable"_s, u"request->Status()(416)"_s},
        {"404", MakeResponse(404, "Not Found", {}, "<html>gone</html>"), false, false, u"404 Not Found"_s,
         u"request->Status()(404)"_s},
        // Without a length a 416 counts as complete, but its body is never taken for the file's rest.
        {"416 unknown length", MakeResponse(416, "Requested Range Not Satisfiable", {}, "page", false), true,
         false, QString(), QString()},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(Path(), "complete");
        CTestHttpServer server([&](const SReceivedRequest&, int) { return SScriptedResponse{c.response}; });
        auto downloader = Downloader(server);
        if (c.failure.isEmpty())
        {
            const CHTTPResponseInfo info = downloader->DownloadFile(Path());
            EXPECT_EQ(info.IsOk(), c.ok);
            EXPECT_EQ(info.IsNotModified(), c.notModified);
        }
        else
        {
            const env::CExceptionUser e = Failure([&] { downloader->DownloadFile(Path()); });
            EXPECT_EQ(e.GetDescription(), c.failure);
            EXPECT_EQ(e.GetDetails(), c.details);
        }
        EXPECT_EQ(Read(Path()), "complete");
    }
    // A 304 does not even create the file.
    CTestHttpServer server([&](const SReceivedRequest&, int)
                           { return SScriptedResponse{cases[0].response}; });
    EXPECT_TRUE(Downloader(server)->DownloadFile(Path(u"absent"_s)).IsNotModified());
    EXPECT_FALSE(QFile::exists(Path(u"absent"_s)));
}

TEST_F(HttpDownloaderTest, ContentDispositionNameNeverCarriesFolders)
{
    const std::pair<QByteArray, QString> cases[] = {
        {"attachment; filename=\"Notices.xml\"", u"\"Notices.xml\""_s},
        {"attachment; filename=\"../../etc/Notices.xml\"; size=10", u"\"Notices.xml\"; size=10"_s},
        {"attachment; filename=C:\\Temp\\Notices.xml", u"Notices.xml"_s},
        {"attachment; filename=\"..\"", u"\"\""_s},
        {"inline", QString()},
    };
    for (const auto& [header, name] : cases)
    {
        SCOPED_TRACE(header.toStdString());
        QFile::remove(Path());
        CTestHttpServer server(
            [&](const SReceivedRequest&, int) {
                return SScriptedResponse{MakeResponse(200, "OK", {{"Content-Disposition", header}}, "x")};
            });
        EXPECT_EQ(Downloader(server)->DownloadFile(Path()).GetFileName(), name);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"Notices.tmp"_s});
    }
}

TEST_F(HttpDownloaderTest, DigestIsCheckedOnceTheFileIsComplete)
{
    const QByteArray content = Notices('j');
    const QByteArray good = Md5Base64(content);
    const QByteArray bad = Md5Base64("something else");
    struct SCase
    {
        const char* name;
        QByteArray digest;
        bool ok;
    };
    const SCase cases[] = {{"matching", "md5=" + good, true},
                           {"upper-case name, second digest", "MD5=" + good + ",SHA=abc", true},
                           {"mismatch", "md5=" + bad, false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        QFile::remove(Path());
        CTestHttpServer server(
            [&](const SReceivedRequest&, int) {
                return SScriptedResponse{MakeResponse(200, "OK", {{"Digest", c.digest}}, content)};
            });
        auto downloader = Downloader(server);
        if (c.ok)
        {
            EXPECT_EQ(downloader->DownloadFile(Path()).GetMD5().size(), 32);
            EXPECT_EQ(Read(Path()), content);
        }
        else
        {
            const env::CExceptionUser e = Failure([&] { downloader->DownloadFile(Path()); });
            EXPECT_EQ(e.GetDescription(), u"The downloaded file is damaged"_s);
            EXPECT_TRUE(Read(Path()).isEmpty());
        }
    }
    // The first bytes alone cannot be checked against the digest of the whole file.
    QFile::remove(Path());
    SServedFile served{content, "\"v1\"", true, true, true};
    CTestHttpServer server([&](const SReceivedRequest& r, int) { return Serve(r, served); });
    EXPECT_TRUE(Downloader(server)->DownloadFile(Path(), 120).IsOk());
}

TEST_F(HttpDownloaderTest, ConnectionCutHalfwayFailsAndCanBeResumed)
{
    const QByteArray content = Notices('k');
    CTestHttpServer server(
        [&](const SReceivedRequest& r, int index)
        {
            SScriptedResponse response = Serve(r, SServedFile{content, "\"v1\""});
            if (index == 0)
                response.cutAfter = response.bytes.indexOf("\r\n\r\n") + 4 + 400;
            return response;
        });
    auto downloader = Downloader(server);
    const env::CExceptionUser e = Failure([&] { downloader->DownloadFile(Path()); });
    EXPECT_EQ(e.GetDescription(), u"Internal error"_s);
    EXPECT_EQ(e.GetDetails(), env::GetWinHttpErrorText(12030));
    const auto contexts = env::GetThreadContexts().TakeAll();
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts.front().what, u"Reading response from server"_s);
    EXPECT_EQ(contexts.back().what, u"Downloading a file"_s);
    EXPECT_EQ(Read(Path()), content.left(400));

    EXPECT_TRUE(downloader->DownloadFile(Path()).IsOk());
    EXPECT_EQ(Read(Path()), content);
    EXPECT_EQ(server.Requests()[1].Header("If-Range"), "\"v1\"");
}

TEST_F(HttpDownloaderTest, CredentialsOfTheUrlAreNeverSent)
{
    CTestHttpServer server([](const SReceivedRequest&, int)
                           { return SScriptedResponse{MakeResponse(200, "OK", {}, "x")}; });
    CHttpDownloader downloader(m_root,
                               u"http://anna:s3cret@127.0.0.1:"_s + QString::number(server.Port()) + u"/n"_s,
                               QString(), QString(), QString(), QString(), QString());
    downloader.DownloadFile(Path());
    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/n");
    EXPECT_FALSE(received[0].Has("Authorization"));
}

TEST_F(HttpDownloaderTest, UnwritableFileFails)
{
    CTestHttpServer server([](const SReceivedRequest&, int)
                           { return SScriptedResponse{MakeResponse(200, "OK", {}, "x")}; });
    const QString path = Path(u"no-such-folder/Notices.tmp"_s);
    const env::CExceptionUser e = Failure([&] { Downloader(server)->DownloadFile(path); });
    EXPECT_EQ(e.GetDescription(), u"Error writing response to file"_s);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(HttpDownloaderTest, HeaderLinesGoOutAsGiven)
{
    CHTTPHeaders headers{QString(), QString(), QString(), QString(), QString()};
    EXPECT_EQ(headers.GetText(), QString());
    headers.SetRange(0);
    EXPECT_EQ(headers.GetText(), QString());
    headers.SetRange(500);
    EXPECT_EQ(headers.GetText(), u"Range:bytes=500-\r\n\r\n\r\n"_s);
    headers.SetRange(0, 119);
    EXPECT_EQ(headers.GetText(), u"Range:bytes=0-119\r\n\r\n\r\n"_s);
    CHTTPHeaders full(u"A:1"_s, u"B:2"_s, QString(), u"D:4"_s, QString());
    full.SetRange(7);
    EXPECT_EQ(full.GetText(), u"A:1\r\nRange:bytes=7-\r\n\r\nD:4\r\n"_s);

    // The caller's lines reach the server; the downloader's own range stays per download.
    CTestHttpServer server([](const SReceivedRequest& r, int)
                           { return Serve(r, SServedFile{Notices('m')}); });
    CHttpDownloader downloader(m_root, server.Url(u"/n"_s), u"X-Client: Zelvane"_s, QString(), QString(),
                               QString(), QString());
    downloader.DownloadFile(Path(), 120);
    downloader.DownloadFile(Path(u"other"_s));
    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].Header("X-Client"), "Zelvane");
    EXPECT_FALSE(received[1].Has("Range"));
    EXPECT_EQ(Read(Path(u"other"_s)), Notices('m'));
}
} // namespace
