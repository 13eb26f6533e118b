#include "winx/HttpDownloader.h"
#include "winx/TestHttpServer.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "pmx/NumberText.h"
#include "testing/SmallFileSystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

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
        // The extended form is decoded, then held to the same rules; it wins over the plain one.
        {"attachment; filename*=UTF-8''%E2%82%AC%20rates.xml", u"€ rates.xml"_s},
        {"attachment; filename*=utf-8'en'Notices.xml; size=3", u"Notices.xml"_s},
        {"attachment; filename*=ISO-8859-1''Geb%FChr.xml", u"Gebühr.xml"_s},
        {"attachment; filename*=UTF-8''..%2F..%2Fetc%2FNotices.xml", u"Notices.xml"_s},
        {"attachment; filename*=UTF-8''..%5CNotices.xml", u"Notices.xml"_s},
        {"attachment; filename*=UTF-8''%2E%2E", QString()},
        {"attachment; filename=\"plain.xml\"; filename*=UTF-8''fancy.xml", u"fancy.xml"_s},
        // Unreadable: the plain name, if any, stands.
        {"attachment; filename=\"plain.xml\"; filename*=UTF-8''%G1.xml",
         u"\"plain.xml\"; filename*=UTF-8''%G1.xml"_s},
        {"attachment; filename*=KOI8-R''%C1.xml", QString()},
        {"attachment; filename*=UTF-8''%FF.xml", QString()},
    };
    for (const auto& [header, name] : cases)
    {
        SCOPED_TRACE(header.toStdString());
        QFile::remove(Path());
        CTestHttpServer server(
            [&header = header](const SReceivedRequest&, int) {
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
            // A good earlier file is not touched by a whole answer that is damaged.
            Write(Path(u"good"_s), "good earlier file");
            Failure([&] { downloader->DownloadFile(Path(u"good"_s)); });
            EXPECT_EQ(Read(Path(u"good"_s)), "good earlier file");
        }
    }
    // The first bytes alone cannot be checked against the digest of the whole file.
    QFile::remove(Path());
    SServedFile served{content, "\"v1\"", true, true, true};
    CTestHttpServer server([&](const SReceivedRequest& r, int) { return Serve(r, served); });
    EXPECT_TRUE(Downloader(server)->DownloadFile(Path(), 120).IsOk());
}

TEST_F(HttpDownloaderTest, ConnectionCutHalfwayFailsAndLeavesTheFileAsItWas)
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
    EXPECT_EQ(e.GetDescription(), u"Connection to server broken off"_s);
    EXPECT_EQ(e.GetDetails(), u"The connection with the server was ended abnormally"_s);
    const auto contexts = env::GetThreadContexts().TakeAll();
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts.front().what, u"Reading response from server"_s);
    EXPECT_EQ(contexts.back().what, u"Downloading a file"_s);
    // Nothing of a broken answer is put in place.
    EXPECT_FALSE(QFile::exists(Path()));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());

    EXPECT_TRUE(downloader->DownloadFile(Path(), 120).IsOk());
    EXPECT_EQ(Read(Path()), content.left(120));
    EXPECT_TRUE(downloader->DownloadFile(Path()).IsOk());
    EXPECT_EQ(Read(Path()), content);
    EXPECT_EQ(server.Requests()[2].Header("If-Range"), "\"v1\"");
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
    EXPECT_TRUE(e.GetDetails().endsWith(u"No such file or directory"_s)) << e.GetDetails().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(HttpDownloaderTest, FullDiskNeedsMount)
{
    zvtest::CSmallFileSystem fs;
    ZV_SKIP_UNLESS_MOUNTED(fs);
    const QString path = fs.Path(u"Notices.xml"_s);
    Write(path, "earlier");
    const QByteArray body = Notices('d', 256 * 1024);
    CTestHttpServer server([&](const SReceivedRequest&, int)
                           { return SScriptedResponse{MakeResponse(200, "OK", {}, body)}; });
    const env::CExceptionUser e = Failure([&] { Downloader(server)->DownloadFile(path); });
    EXPECT_EQ(e.GetDescription(), u"Error writing response to file"_s);
    EXPECT_TRUE(e.GetDetails().endsWith(u"No space left on device"_s)) << e.GetDetails().toStdString();
    EXPECT_EQ(Read(path), "earlier");
    EXPECT_EQ(QDir(fs.Path()).entryList(QDir::Files), QStringList{u"Notices.xml"_s});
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
// A hostile server: answers that must fail, each leaving the file as it was.
TEST_F(HttpDownloaderTest, PartsOtherThanTheOneAskedForAreRefused)
{
    const QByteArray content = Notices('p');
    const QByteArray prefix = content.left(120);
    const auto partial = [](const QByteArray& range, const QByteArray& body, bool withLength = true)
    {
        HeaderList headers;
        if (!range.isNull())
            headers.emplace_back("Content-Range", range);
        return MakeResponse(206, "Partial Content", headers, body, withLength);
    };
    struct SCase
    {
        const char* name;
        QByteArray response;
        QString failure;
    };
    const QString notAsked = u"The server did not send the part of the file that was asked for"_s;
    const SCase cases[] = {
        {"no Content-Range", partial(QByteArray(), content.mid(120)), notAsked},
        {"unreadable range", partial("bytes 120-999", content.mid(120)), notAsked},
        {"not bytes", partial("lines 120-999/1000", content.mid(120)), notAsked},
        {"ends before the end", partial("bytes 120-499/1000", content.mid(120, 380)), notAsked},
        {"beyond the total", partial("bytes 120-1499/1000", content.mid(120) + QByteArray(500, 'x')),
         notAsked},
        {"length is not the range", partial("bytes 120-999/1000", content.mid(120) + QByteArray(1500, 'x')),
         notAsked},
        {"backwards", partial("bytes 120-100/1000", QByteArray()), notAsked},
        // Without a length the body runs to the end of the connection: it is cut at the range.
        {"1,500 more bytes", partial("bytes 120-999/1000", content.mid(120) + QByteArray(1500, 'x'), false),
         u"The server sent more than the part of the file that was asked for"_s},
        {"fewer bytes", partial("bytes 120-999/1000", content.mid(120, 300), false),
         u"The download ended with the wrong size"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(Path(), prefix);
        CTestHttpServer server([&](const SReceivedRequest&, int) { return SScriptedResponse{c.response}; });
        const env::CExceptionUser e = Failure([&] { Downloader(server)->DownloadFile(Path()); });
        EXPECT_EQ(e.GetDescription(), c.failure);
        EXPECT_EQ(Read(Path()), prefix);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"Notices.tmp"_s});
    }

    // A count of bytes asked for: a part that ends past it is refused, one cut short by the file's
    // end is the whole rest.
    QFile::remove(Path());
    CTestHttpServer longer([&](const SReceivedRequest&, int)
                           { return SScriptedResponse{partial("bytes 0-199/1000", content.left(200))}; });
    EXPECT_EQ(Failure([&] { Downloader(longer)->DownloadFile(Path(), 120); }).GetDescription(), notAsked);
    EXPECT_FALSE(QFile::exists(Path()));
    SServedFile small{content.left(80), "\"v1\""};
    CTestHttpServer shorter([&](const SReceivedRequest& r, int) { return Serve(r, small); });
    EXPECT_TRUE(Downloader(shorter)->DownloadFile(Path(), 120).IsOk());
    EXPECT_EQ(Read(Path()), content.left(80));
}

TEST_F(HttpDownloaderTest, AFailedDownloadNeverCostsTheFileItHeld)
{
    const QByteArray good = Notices('q');
    const QByteArray next = Notices('r', 1200);
    struct SCase
    {
        const char* name;
        SScriptedResponse response;
    };
    const QByteArray whole = MakeResponse(200, "OK", {}, next);
    const SCase cases[] = {
        {"cut in the body", {whole, whole.indexOf("\r\n\r\n") + 4 + 300}},
        {"cut in the headers", {whole, 20}},
        {"server error", {MakeResponse(500, "Internal Server Error", {}, "oops")}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(Path(), good);
        CTestHttpServer server([&](const SReceivedRequest&, int) { return c.response; });
        Failure([&] { Downloader(server)->DownloadFile(Path()); });
        EXPECT_EQ(Read(Path()), good);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"Notices.tmp"_s});
    }
}

TEST_F(HttpDownloaderTest, SizeIsLimited)
{
    Write(Path(), "earlier");
    // An announced length beyond the limit fails before a byte of the body is read.
    CTestHttpServer announced(
        [](const SReceivedRequest&, int) {
            return SScriptedResponse{"HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n", -1, 3000};
        });
    auto downloader = Downloader(announced);
    downloader->SetMaximumSize(1 << 20);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(Failure([&] { downloader->DownloadFile(Path(u"fresh"_s)); }).GetDescription(),
              u"The file is larger than allowed"_s);
    EXPECT_LT(timer.elapsed(), 2500);

    // An endless body stops at the limit: 64 MiB offered, 1 MiB allowed.
    CTestHttpServer endless(
        [](const SReceivedRequest&, int)
        {
            SScriptedResponse response{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"};
            response.repeat = QByteArray(64 * 1024, 'z');
            response.repeatCount = 1024;
            return response;
        });
    downloader = Downloader(endless);
    downloader->SetMaximumSize(1 << 20);
    const env::CExceptionUser e = Failure([&] { downloader->DownloadFile(Path()); });
    EXPECT_EQ(e.GetDescription(), u"The file is larger than allowed"_s);
    EXPECT_EQ(e.GetDetails(), u"maximumSize(1048576)"_s);
    EXPECT_EQ(Read(Path()), "earlier");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"Notices.tmp"_s});

    // The limit counts the bytes already present.
    SServedFile served{Notices('s', 3000)};
    CTestHttpServer ranged([&](const SReceivedRequest& r, int) { return Serve(r, served); });
    downloader = Downloader(ranged);
    downloader->SetMaximumSize(2000);
    Write(Path(), served.content.left(1000));
    EXPECT_EQ(Failure([&] { downloader->DownloadFile(Path()); }).GetDescription(),
              u"The file is larger than allowed"_s);
    EXPECT_EQ(Read(Path()), served.content.left(1000));
    downloader->SetMaximumSize(3000);
    EXPECT_TRUE(downloader->DownloadFile(Path()).IsOk());
    EXPECT_EQ(Read(Path()), served.content);
}

TEST_F(HttpDownloaderTest, SlowServersAreStoppedByTheDeadlineAndTheMinimumRate)
{
    const auto trickle = [](const QByteArray& start, const QByteArray& piece, int pauseMs)
    {
        SScriptedResponse response{start};
        response.repeat = piece;
        response.repeatCount = 100000;
        response.pauseMs = pauseMs;
        return response;
    };
    const QByteArray headers = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    struct SCase
    {
        const char* name;
        SScriptedResponse response;
        SHttpTimeouts timeouts;
        // The texts of the failure: a time-out, or too slow with the rate it fell to (bytes a second).
        QString description;
        int fastest;
    };
    SHttpTimeouts deadline;
    deadline.totalMs = 1200;
    deadline.minimumBytesPerSecond = 0;
    SHttpTimeouts rate;
    rate.rateWindowMs = 600;
    rate.minimumBytesPerSecond = 1000;
    const QString timedOut = u"Could not connect to server"_s;
    const QString tooSlow = u"The transfer was too slow"_s;
    const SCase cases[] = {
        // A header line (11 bytes) every 100 ms: never silent, never done.
        {"header trickle, deadline", trickle("HTTP/1.1 200 OK\r\n", "X-Line: x\r\n", 100), deadline, timedOut,
         0},
        {"header trickle, rate", trickle("HTTP/1.1 200 OK\r\n", "X-Line: x\r\n", 100), rate, tooSlow, 200},
        // A byte of the body every 50 ms.
        {"body trickle, deadline", trickle(headers, "t", 50), deadline, timedOut, 0},
        {"body trickle, rate", trickle(headers, "t", 50), rate, tooSlow, 40},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(Path(), "earlier");
        m_root.SetTimeouts(c.timeouts);
        CTestHttpServer server([&](const SReceivedRequest&, int) { return c.response; });
        QElapsedTimer timer;
        timer.start();
        const env::CExceptionUser e = Failure([&] { Downloader(server)->DownloadFile(Path()); });
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(e.GetDescription(), c.description);
        if (c.description == timedOut)
        {
            EXPECT_EQ(e.GetDetails(), u"The request has timed out"_s);
        }
        else
        {
            // The rate it fell to (no faster than the server sends, on a loaded machine slower), then the
            // minimum.
            const QString minimum = pmx::FormatNumberWhole(1000, LOCALE_USER_DEFAULT);
            const QString suffix = u" bytes a second, where at least "_s + minimum + u" are needed"_s;
            ASSERT_TRUE(e.GetDetails().endsWith(suffix)) << e.GetDetails().toStdString();
            bool ok = false;
            const int measured =
                e.GetDetails().chopped(suffix.size()).remove(QRegularExpression(u"\\D"_s)).toInt(&ok);
            EXPECT_TRUE(ok && measured <= c.fastest) << e.GetDetails().toStdString();
        }
        EXPECT_EQ(Read(Path()), "earlier");
    }
    m_root.SetTimeouts(SHttpTimeouts());
}

TEST_F(HttpDownloaderTest, CancellingFromAnotherThreadEndsATrickleAtOnceAndKeepsTheFile)
{
    // Headers, then a byte every 50 ms: neither the deadline nor the minimum rate stop it for a minute.
    SScriptedResponse trickle{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"};
    trickle.repeat = "t";
    trickle.repeatCount = 100000;
    trickle.pauseMs = 50;
    struct SCase
    {
        const char* name;
        SScriptedResponse response;
    };
    const SCase cases[] = {
        {"body trickle", trickle},
        // Accepted, then silent: the wait is for the headers.
        {"silent server", SScriptedResponse{QByteArray(), -1, 60000}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(Path(), "earlier");
        CHTTPRoot root(u"Zelvane"_s);
        CTestHttpServer server([&](const SReceivedRequest&, int) { return c.response; });
        CHttpDownloader downloader(root, server.Url(u"/Notices.xml"_s), QString(), QString(), QString(),
                                   QString(), QString());
        QElapsedTimer sinceCancel;
        std::thread canceller(
            [&]
            {
                QThread::msleep(300);
                sinceCancel.start();
                root.Cancel();
            });
        const env::CExceptionUser e = Failure([&] { downloader.DownloadFile(Path()); });
        const qint64 answered = sinceCancel.elapsed();
        canceller.join();
        // The wait is woken: no poll period, no time-out.
        EXPECT_LT(answered, 200);
        EXPECT_EQ(e.GetDetails(), env::GetWinHttpErrorText(ERROR_WINHTTP_OPERATION_CANCELLED));
        EXPECT_EQ(Read(Path()), "earlier");
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"Notices.tmp"_s});
        // A cancelled root makes no more requests.
        EXPECT_EQ(Failure([&] { downloader.DownloadFile(Path()); }).GetDetails(), e.GetDetails());
        EXPECT_EQ(server.RequestCount(), 1);
        env::GetThreadContexts().TakeAll();
    }
}

TEST_F(HttpDownloaderTest, BrokenAnswersHaveTheirOwnTexts)
{
    QByteArray endlessHeaders = "HTTP/1.1 200 OK\r\n";
    while (endlessHeaders.size() < 200 * 1024)
        endlessHeaders += "X-Filler: " + QByteArray(100, 'h') + "\r\n";
    struct SCase
    {
        const char* name;
        QByteArray bytes;
        QString description;
        QString details;
    };
    const QString internal = u"Internal error"_s;
    const SCase cases[] = {
        {"garbled status line", "garbage\r\n\r\n", internal, u"Can't parse server response"_s},
        {"status line without a code", "HTTP/1.1 OK\r\nContent-Length: 1\r\n\r\nx", internal,
         u"Can't parse server response"_s},
        // Closed without a byte of answer: the connection failed, nothing was misread.
        {"nothing at all", QByteArray(), u"Connection to server broken off"_s,
         u"The connection with the server was ended abnormally"_s},
        {"headers cut short", "HTTP/1.1 200 OK\r\nContent-Le", internal, u"Can't parse server response"_s},
        {"endless headers", endlessHeaders, internal, u"Too much header data"_s},
        // Longer than the library takes one line, which it calls running out of memory.
        {"one header line too long",
         "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(300 * 1024, 'h') + "\r\nContent-Length: 1\r\n\r\nx",
         internal, u"Too much header data"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write(Path(), "earlier");
        CTestHttpServer server([&](const SReceivedRequest&, int) { return SScriptedResponse{c.bytes}; });
        const env::CExceptionUser e = Failure([&] { Downloader(server)->DownloadFile(Path()); });
        EXPECT_EQ(e.GetDescription(), c.description);
        EXPECT_EQ(e.GetDetails(), c.details);
        EXPECT_EQ(Read(Path()), "earlier");
    }
}
TEST_F(HttpDownloaderTest, RedirectsToSchemesThatAreNotFollowedFailAsRedirects)
{
    // A good redirect followed by a garbled answer is still the answer's fault.
    struct SCase
    {
        QByteArray location;
        QString details;
    };
    const SCase cases[] = {
        {"file:///etc/passwd", u"Redirect failed"_s},
        {"ftp://127.0.0.1/Notices.xml", u"Redirect failed"_s},
        {"gopher://127.0.0.1/", u"Redirect failed"_s},
        {"/garbled", u"Can't parse server response"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.location.toStdString());
        Write(Path(), "earlier");
        CTestHttpServer server(
            [&](const SReceivedRequest& request, int)
            {
                if (request.target == "/garbled")
                    return SScriptedResponse{"garbage\r\n\r\n"};
                return SScriptedResponse{MakeResponse(302, "Found", {{"Location", c.location}}, "moved")};
            });
        const env::CExceptionUser e = Failure([&] { Downloader(server)->DownloadFile(Path()); });
        EXPECT_EQ(e.GetDescription(), u"Internal error"_s);
        EXPECT_EQ(e.GetDetails(), c.details);
        EXPECT_EQ(Read(Path()), "earlier");
    }
}

// A TLS server whose certificate, made for the test, is signed by no authority the system trusts.
class CSelfSignedServer
{
public:
    CSelfSignedServer()
    {
        const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
        if (openssl.isEmpty())
        {
            m_reason = "the openssl program is not installed (scripts/setup installs it)";
            return;
        }
        QProcess make;
        make.start(openssl,
                   {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
                    u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s,
                    u"-keyout"_s, m_dir.filePath(u"key.pem"_s), u"-out"_s, m_dir.filePath(u"cert.pem"_s)});
        if (!make.waitForFinished(60000) || make.exitCode() != 0)
        {
            m_reason = "openssl could not make a certificate";
            return;
        }
        // A port that was just free.
        {
            CTestHttpServer probe([](const SReceivedRequest&, int) { return SScriptedResponse{}; });
            m_port = probe.Port();
        }
        m_server.start(openssl, {u"s_server"_s, u"-quiet"_s, u"-www"_s, u"-accept"_s,
                                 u"127.0.0.1:"_s + QString::number(m_port), u"-cert"_s,
                                 m_dir.filePath(u"cert.pem"_s), u"-key"_s, m_dir.filePath(u"key.pem"_s)});
        for (int i = 0; i < 200 && !Listening(); ++i)
            QThread::msleep(25);
        if (!Listening())
            m_reason = "openssl s_server did not start";
    }
    ~CSelfSignedServer()
    {
        m_server.kill();
        m_server.waitForFinished(5000);
    }

    const std::string& Reason() const { return m_reason; }
    QString Url() const { return u"https://127.0.0.1:"_s + QString::number(m_port) + u"/Notices.xml"_s; }

private:
    bool Listening() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return ok;
    }

    QTemporaryDir m_dir;
    QProcess m_server;
    WORD m_port = 0;
    std::string m_reason;
};

TEST_F(HttpDownloaderTest, SelfSignedServerFailsVerification)
{
    CSelfSignedServer server;
    if (!server.Reason().empty())
        GTEST_SKIP() << server.Reason();
    Write(Path(), "earlier");
    CHttpDownloader downloader(m_root, server.Url(), QString(), QString(), QString(), QString(), QString());
    const env::CExceptionUser e = Failure([&] { downloader.DownloadFile(Path()); });
    EXPECT_EQ(e.GetDescription(), u"Certificate authority is not trusted"_s);
    EXPECT_TRUE(e.GetDetails().isEmpty());
    EXPECT_EQ(Read(Path()), "earlier");
}
} // namespace
