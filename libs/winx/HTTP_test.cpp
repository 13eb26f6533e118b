/*
 * Checks the client from its text and mapping functions up to complete requests against a scripted
 * local server, so no outside network is needed. Table tests feed in codes and flags and compare
 * the resulting texts and values. The request tests share a fixture with one root; a handler
 * returns the prepared response, and the checks look at what the client read and, in some tests,
 * at what the server received. Tests that provoke an exception take the thread's contexts at the
 * end, since a caught exception leaves them behind for the next test.
 */
#include "winx/HTTP.h"
#include "winx/HTTPRequest.h"
#include "winx/HTTPSession.h"
#include "winx/TestHttpServer.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "pmx/NumberText.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <sstream>

using namespace Qt::StringLiterals;
using namespace winx;
using namespace winx::testing;

namespace
{
TEST(HttpStatusText, ReasonPhrasesAndUnknownCodes)
{
    EXPECT_EQ(GetHttpStatusText(200), u"200 OK"_s);
    EXPECT_EQ(GetHttpStatusText(206), u"206 Partial Content"_s);
    EXPECT_EQ(GetHttpStatusText(304), u"304 Not Modified"_s);
    EXPECT_EQ(GetHttpStatusText(404), u"404 Not Found"_s);
    EXPECT_EQ(GetHttpStatusText(408), u"408 Request Time-out"_s);
    EXPECT_EQ(GetHttpStatusText(416), u"416 Requested range not satisfiable"_s);
    EXPECT_EQ(GetHttpStatusText(505), u"505 HTTP Version not supported"_s);
    // 299 and 306 are both missing from the table, 306 as a gap between 305 and 307. The expected
    // text formats the number with the same locale call, so the test does not depend on the user's
    // settings.
    EXPECT_EQ(GetHttpStatusText(299),
              u" Unknown status value "_s + pmx::FormatNumberWhole(299, LOCALE_USER_DEFAULT));
    EXPECT_EQ(GetHttpStatusText(306),
              u" Unknown status value "_s + pmx::FormatNumberWhole(306, LOCALE_USER_DEFAULT));
}

// WinHTTP codes are written as numbers where the tested functions use names, which ties the names
// to these values. 12170, for example, goes through the certificate cases of both functions: text
// in the description, nothing in the details.
TEST(HttpErrorText, DescriptionAndDetailsByCode)
{
    struct SCase
    {
        DWORD code;
        QString description;
        QString details;
    };
    const SCase cases[] = {
        {12002, u"Could not connect to server"_s, u"The request has timed out"_s},
        {12007, u"Could not connect to server"_s, u"The server name could not be resolved"_s},
        {12037, u"Certificate expired"_s, QString()},
        {12038, u"Certificate is not for the correct URL"_s, QString()},
        {12045, u"Certificate authority is not trusted"_s, QString()},
        {12170, u"Certificate revoked"_s, QString()},
        // Refused, broken off or closed without an answer: the connection failed, not the program.
        {12029, u"Could not connect to server"_s, u"The attempt to connect to the server failed"_s},
        {12030, u"Connection to server broken off"_s, u"The connection with the server was ended abnormally"_s},
        {12152, u"Internal error"_s, u"Can't parse server response"_s},
        {12182, u"Internal error"_s, u"Too much header data"_s},
        // System codes read as the system words them, never as the certificate flag of the same number.
        {ERROR_NOT_ENOUGH_MEMORY, u"Internal error"_s, env::GetSystemErrorText(ERROR_NOT_ENOUGH_MEMORY)},
        {12175, u"Internal error"_s, u"SSL error"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetHttpErrorDescription(c.code), c.description);
        EXPECT_EQ(GetHttpErrorDetails(c.code), c.details);
    }
}

TEST(TextAfterToken, FirstOccurrenceToTheEnd)
{
    EXPECT_EQ(TextAfterToken(u"attachment; filename=\"a.xml\"; size=3"_s, u"filename="_s),
              u"\"a.xml\"; size=3"_s);
    EXPECT_EQ(TextAfterToken(u"a=1;a=2"_s, u"a="_s), u"1;a=2"_s);
    EXPECT_EQ(TextAfterToken(u"inline"_s, u"filename="_s), QString());
    EXPECT_EQ(TextAfterToken(QString(), u"md5="_s), QString());
}

// Certificate failures share error 12175, and only the flag tells them apart. In these rows verify
// varies just with CURLE_PEER_FAILED_VERIFICATION: 10 gives 0x20, 20 gives 0x08, and 7 falls to
// 0x02.
TEST(CurlResultMapping, WinHttpErrorsAndSecureFailureFlags)
{
    struct SCase
    {
        CURLcode code;
        long verify;
        DWORD error;
        DWORD flags;
    };
    const SCase cases[] = {
        {CURLE_OPERATION_TIMEDOUT, 0, 12002, 0},
        {CURLE_COULDNT_RESOLVE_HOST, 0, 12007, 0},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, 12007, 0},
        {CURLE_COULDNT_CONNECT, 0, 12029, 0},
        {CURLE_RECV_ERROR, 0, 12030, 0},
        {CURLE_PARTIAL_FILE, 0, 12030, 0},
        {CURLE_GOT_NOTHING, 0, 12030, 0},
        {CURLE_WEIRD_SERVER_REPLY, 0, 12152, 0},
        {CURLE_TOO_MANY_REDIRECTS, 0, 12156, 0},
        {CURLE_SSL_CONNECT_ERROR, 0, 12175, 0x80000000u},
        // Certificate verification: expired, not yet valid, wrong name (by the library or by the chain
        // check), unknown authority, revoked, no revocation information, anything else.
        {CURLE_PEER_FAILED_VERIFICATION, 10, 12175, 0x20},
        {CURLE_PEER_FAILED_VERIFICATION, 9, 12175, 0x20},
        {CURLE_PEER_FAILED_VERIFICATION, 0, 12175, 0x10},
        {CURLE_PEER_FAILED_VERIFICATION, 62, 12175, 0x10},
        {CURLE_PEER_FAILED_VERIFICATION, 18, 12175, 0x08},
        {CURLE_PEER_FAILED_VERIFICATION, 20, 12175, 0x08},
        {CURLE_PEER_FAILED_VERIFICATION, 23, 12175, 0x04},
        {CURLE_PEER_FAILED_VERIFICATION, 3, 12175, 0x01},
        {CURLE_PEER_FAILED_VERIFICATION, 7, 12175, 0x02},
        {CURLE_SSL_CACERT_BADFILE, 0, 12175, 0},
        {CURLE_FAILED_INIT, 0, 12004, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.code << " verify " << c.verify);
        // Starts at a value no row expects, so a mapping that leaves flags untouched fails even
        // where 0 is expected.
        DWORD flags = 1234;
        EXPECT_EQ(MapCurlResult(c.code, c.verify, flags), c.error);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(HttpRootStatusCallback, SingleFlagsNameTheFailureCombinationsOnlyTheText)
{
    struct SCase
    {
        DWORD flags;
        int kind;
        QString text;
    };
    // 0x18 is 0x08 and 0x10 together: no case of the callback matches it, so kind keeps its
    // initial 0 while the text still changes.
    const SCase cases[] = {
        {0x01, 3, u"Certificate revocation check failed"_s},
        {0x02, 4, u"Certificate invalid"_s},
        {0x04, 5, u"Certificate revoked"_s},
        {0x08, 6, u"Certificate authority is not trusted"_s},
        {0x10, 7, u"Certificate is not for the correct URL"_s},
        {0x20, 8, u"Certificate expired"_s},
        {0x80000000u, 9, u"Secure Channel Error"_s},
        {0x18, 0, u"Unknown HTTP error (0x18)"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.flags);
        SSecureFailure failure;
        failure.text = u"before"_s;
        DWORD flags = c.flags;
        CHTTPRoot::StatusCallback(&failure, WINHTTP_CALLBACK_STATUS_SECURE_FAILURE, &flags, sizeof(flags));
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.text, c.text);
    }
    // Other notifications are no concern of the callback.
    SSecureFailure failure;
    // With the right status 0x20 would give kind 8; a record still at 0 shows that the status
    // value was tested first.
    DWORD flags = 0x20;
    CHTTPRoot::StatusCallback(&failure, 0x00020000, &flags, sizeof(flags));
    EXPECT_EQ(failure.kind, 0);
    EXPECT_TRUE(failure.text.isEmpty());
}

TEST(HttpRoot, ProxyFromTheEnvironment)
{
    // Comes before the roots, because a root reads the proxy variables in its constructor; the
    // first block expects to find none.
    CProxyEnvironment clean;
    {
        CHTTPRoot root(u"Zelvane"_s);
        EXPECT_EQ(root.GetSessionHandle().accessType, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY);
        EXPECT_TRUE(root.GetSessionHandle().proxy.isEmpty());
        EXPECT_EQ(root.GetSessionHandle().agent, u"Zelvane"_s);
        // No counterpart of automatic detection or configuration scripts on this platform.
        EXPECT_FALSE(root.IsAutoDetect());
        EXPECT_TRUE(root.GetAutoConfigUrl().isEmpty());
    }
    // Set before the second root is built, since a root does not look at the variables again. One
    // proxy name is in lower case and one in upper case, and both must be found.
    qputenv("http_proxy", "http://proxy.local:3128");
    qputenv("HTTPS_PROXY", "secure.local:3129");
    qputenv("no_proxy", "localhost,.example.org");
    CHTTPRoot root(u"Zelvane"_s);
    const SHttpSessionHandle& session = root.GetSessionHandle();
    EXPECT_EQ(session.accessType, WINHTTP_ACCESS_TYPE_NAMED_PROXY);
    // The two variables become one list, with the scheme in front of each address and a semicolon
    // between them; SelectProxy takes that list apart again.
    EXPECT_EQ(session.proxy, u"http=http://proxy.local:3128;https=secure.local:3129"_s);
    EXPECT_EQ(session.proxyBypass, u"localhost,.example.org"_s);
    EXPECT_EQ(SelectProxy(session.proxy, u"http"_s), u"http://proxy.local:3128"_s);
    EXPECT_EQ(SelectProxy(session.proxy, u"https"_s), u"secure.local:3129"_s);
    // An entry without a scheme serves a scheme that has no entry of its own: http gets
    // all.local:1, https its own s.local:2. With only an https entry, http gets an empty text.
    EXPECT_EQ(SelectProxy(u"all.local:1; https=s.local:2"_s, u"http"_s), u"all.local:1"_s);
    EXPECT_EQ(SelectProxy(u"all.local:1; https=s.local:2"_s, u"https"_s), u"s.local:2"_s);
    EXPECT_EQ(SelectProxy(u"https=s.local:2"_s, u"http"_s), QString());
}

TEST(HttpSession, BaseUrlForTheProxyLookup)
{
    CProxyEnvironment clean;
    CHTTPRoot root(u"Zelvane"_s);
    // The scheme test asks only whether the host starts with lower-case "http": httpbin.local does
    // and stays unchanged, while HTTPS.example.org gets the prefix.
    EXPECT_EQ(root.CreateSession(u"httpbin.local"_s, 80)->GetBaseUrl(), u"httpbin.local"_s);
    EXPECT_EQ(root.CreateSession(u"notices.example.org"_s, 443)->GetBaseUrl(),
              u"http://notices.example.org"_s);
    EXPECT_EQ(root.CreateSession(u"HTTPS.example.org"_s, 443)->GetBaseUrl(), u"http://HTTPS.example.org"_s);
    try
    {
        // The empty host is refused in Connect, inside the session's constructor, so no session is
        // returned.
        root.CreateSession(QString(), 80);
        ADD_FAILURE() << "no exception";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Can't establish connection to server"_s);
        EXPECT_TRUE(e.GetDetails().startsWith(u"Can't establish session with : "_s));
    }
    env::GetThreadContexts().TakeAll();
}

// The request's own operations against the local server.
class HttpRequestTest : public ::testing::Test
{
protected:
    // Declared before m_root because members are constructed in this order and the root reads the
    // proxy environment on construction.
    CProxyEnvironment m_clean;
    CHTTPRoot m_root{u"Zelvane"_s};
};

TEST_F(HttpRequestTest, HeadersStatusAndBody)
{
    CTestHttpServer server(
        [](const SReceivedRequest&, int)
        {
            return SScriptedResponse{
                MakeResponse(200, "OK",
                             {{"Content-Type", "text/xml"},
                              {"X-Folded", "first"},
                              {"Content-Disposition", "attachment; filename=\"Notices.xml\""}},
                             "<notices/>")};
        });
    auto session = m_root.CreateSession(u"127.0.0.1"_s, server.Port());
    auto request = session->CreateRequest(u"GET"_s, u"/Notices.xml?x=1"_s, false);
    // The empty line between the two headers must not end the list: the checks on X-One and X-Two
    // below expect both to arrive.
    request->Send(u"X-One: 1\r\n\r\nX-Two: 2"_s, nullptr, 0);
    EXPECT_EQ(request->GetStatusCode(), 200u);
    EXPECT_EQ(request->GetStatusText(), u"200 OK"_s);
    // A wrong start value shows that the call writes it; "<notices/>" has 10 characters.
    DWORD length = 99;
    EXPECT_TRUE(request->GetContentLength(length));
    EXPECT_EQ(length, 10u);
    // Asked in lower case while the server sent Content-Type: header names are matched without
    // regard to case.
    EXPECT_EQ(request->QueryHeader(u"content-type"_s), u"text/xml"_s);
    EXPECT_EQ(request->QueryHeader(WINHTTP_QUERY_CONTENT_DISPOSITION),
              u"attachment; filename=\"Notices.xml\""_s);
    EXPECT_EQ(request->QueryHeader(WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER), u"200"_s);
    EXPECT_TRUE(request->HasHeader(u"X-Folded"_s));
    EXPECT_FALSE(request->HasHeader(u"Digest"_s));
    EXPECT_TRUE(request->QueryHeader(u"Digest"_s).isEmpty());
    std::ostringstream body;
    request->ReadResponse(body);
    EXPECT_EQ(body.str(), "<notices/>");

    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].target, "/Notices.xml?x=1");
    EXPECT_EQ(received[0].Header("User-Agent"), "Zelvane");
    EXPECT_EQ(received[0].Header("X-One"), "1");
    EXPECT_EQ(received[0].Header("X-Two"), "2");
    // WinHTTP sends no Accept line of its own.
    EXPECT_FALSE(received[0].Has("Accept"));
}

TEST_F(HttpRequestTest, QueriesBeforeSendingFailAndContentLengthMustBeNumeric)
{
    CTestHttpServer server(
        [](const SReceivedRequest&, int) {
            return SScriptedResponse{"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\nConnection: close\r\n\r\n"};
        });
    auto session = m_root.CreateSession(u"127.0.0.1"_s, server.Port());
    auto request = session->CreateRequest(u"HEAD"_s, u"/"_s, false);
    // Before Send the error is another than header-not-found, so even HasHeader throws instead of
    // answering false.
    EXPECT_THROW(request->GetStatusCode(), env::CExceptionUser);
    EXPECT_THROW(request->HasHeader(u"ETag"_s), env::CExceptionUser);
    // GetContentLength does not throw here: it returns false and resets the 5 to 0.
    DWORD length = 5;
    EXPECT_FALSE(request->GetContentLength(length));
    EXPECT_EQ(length, 0u);
    request->Send(QString(), nullptr, 0);
    EXPECT_EQ(request->GetStatusCode(), 200u);
    // The header exists now, but the "a" in "12abc" fails the digit test.
    EXPECT_FALSE(request->GetContentLength(length));
    EXPECT_EQ(length, 0u);
    env::GetThreadContexts().TakeAll();
}

TEST_F(HttpRequestTest, FollowsRedirectsAndKeepsOnlyTheFinalHeaders)
{
    CTestHttpServer server(
        [](const SReceivedRequest& request, int)
        {
            if (request.target == "/old")
                return SScriptedResponse{
                    MakeResponse(302, "Found", {{"Location", "/new"}, {"X-Old", "1"}}, "moved")};
            return SScriptedResponse{MakeResponse(200, "OK", {}, "new")};
        });
    auto request =
        m_root.CreateSession(u"127.0.0.1"_s, server.Port())->CreateRequest(u"GET"_s, u"/old"_s, false);
    request->Send(u"Range:bytes=0-"_s, nullptr, 0);
    EXPECT_EQ(request->GetStatusCode(), 200u);
    // X-Old was only in the 302 response, so finding it would mean that headers of both responses
    // were mixed.
    EXPECT_FALSE(request->HasHeader(u"X-Old"_s));
    std::ostringstream body;
    request->ReadResponse(body);
    EXPECT_EQ(body.str(), "new");
    const auto received = server.Requests();
    ASSERT_EQ(received.size(), 2u);
    // The caller's Range line must be repeated on the redirected request; written without a space
    // after the colon, it still arrives as name and value.
    EXPECT_EQ(received[1].Header("Range"), "bytes=0-");
}

TEST_F(HttpRequestTest, FailingStreamEndsTheRead)
{
    CTestHttpServer server([](const SReceivedRequest&, int)
                           { return SScriptedResponse{MakeResponse(200, "OK", {}, "body")}; });
    auto request =
        m_root.CreateSession(u"127.0.0.1"_s, server.Port())->CreateRequest(u"GET"_s, u"/"_s, false);
    request->Send(QString(), nullptr, 0);
    std::ostringstream out;
    // Makes writes to the stream fail from the start, so the server's answer is in order and only
    // the output fails.
    out.setstate(std::ios::badbit);
    try
    {
        request->ReadResponse(out);
        ADD_FAILURE() << "no exception";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Error writing response to file"_s);
        EXPECT_EQ(e.GetDetails(), u"os.flags()("_s + QString::number(static_cast<int>(out.flags())) + u')');
    }
    env::GetThreadContexts().TakeAll();
}

TEST_F(HttpRequestTest, NamedProxyAndBypassList)
{
    // One local server plays the proxy, the other the origin server.
    CTestHttpServer proxy([](const SReceivedRequest&, int)
                          { return SScriptedResponse{MakeResponse(200, "OK", {}, "via proxy")}; });
    CTestHttpServer origin([](const SReceivedRequest&, int)
                           { return SScriptedResponse{MakeResponse(200, "OK", {}, "direct")}; });
    const QByteArray proxyAddress = "127.0.0.1:" + QByteArray::number(proxy.Port());
    // The fixture's m_root already exists and does not see this variable; fetch therefore builds a
    // new root on each call.
    qputenv("http_proxy", proxyAddress);
    const auto fetch = [&origin]
    {
        // Declared before the request, so it is destroyed after it, as the root must outlive its
        // requests.
        CHTTPRoot root(u"Zelvane"_s);
        auto request =
            root.CreateSession(u"127.0.0.1"_s, origin.Port())->CreateRequest(u"GET"_s, u"/n"_s, false);
        request->Send(QString(), nullptr, 0);
        std::ostringstream body;
        request->ReadResponse(body);
        return body.str();
    };
    EXPECT_EQ(fetch(), "via proxy");
    ASSERT_EQ(proxy.RequestCount(), 1);
    // A proxy receives the complete URL as target, where the origin server would get just /n.
    EXPECT_EQ(proxy.Requests()[0].target, "http://127.0.0.1:" + QByteArray::number(origin.Port()) + "/n");

    // The proxy variable is still set, so the direct answer must come from the bypass entry; the
    // proxy's count stays at 1 from the first fetch.
    qputenv("no_proxy", "127.0.0.1");
    EXPECT_EQ(fetch(), "direct");
    EXPECT_EQ(proxy.RequestCount(), 1);
    EXPECT_EQ(origin.RequestCount(), 1);
}

TEST_F(HttpRequestTest, ConnectionFailuresCarryWinHttpTexts)
{
    // A port that was just free: nothing listens there.
    WORD closedPort = 0;
    {
        // The inner block ends the server before its port is used; it serves just to obtain a port
        // number.
        CTestHttpServer gone([](const SReceivedRequest&, int) { return SScriptedResponse{}; });
        closedPort = gone.Port();
    }
    // Clears contexts left on this thread, so that the first one read below comes from this
    // request.
    env::GetThreadContexts().TakeAll();
    auto request = m_root.CreateSession(u"127.0.0.1"_s, closedPort)->CreateRequest(u"GET"_s, u"/"_s, false);
    try
    {
        request->Send(QString(), nullptr, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Could not connect to server"_s);
        EXPECT_EQ(e.GetDetails(), u"The attempt to connect to the server failed"_s);
        EXPECT_TRUE(e.GetSourceFile().endsWith(u"winx/HTTPRequest.cpp"));
    }
    const auto contexts = env::GetThreadContexts().TakeAll();
    ASSERT_FALSE(contexts.empty());
    // The failure belongs to the first step of Send; "Reading headers" was not entered.
    EXPECT_EQ(contexts.front().what, u"Sending request"_s);
}

TEST_F(HttpRequestTest, TlsHandshakeFailureIsASecureFailure)
{
    // A plain HTTP server cannot complete a TLS handshake.
    CTestHttpServer server([](const SReceivedRequest&, int) { return SScriptedResponse{"garbage\r\n\r\n"}; });
    auto request = m_root.CreateSession(u"127.0.0.1"_s, server.Port())->CreateRequest(u"GET"_s, u"/"_s, true);
    try
    {
        request->Send(QString(), nullptr, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const env::CExceptionUser& e)
    {
        // The handshake error becomes flag 0x80000000, which the callback records as kind 9; Send
        // then uses the recorded text and leaves the details empty. Without the record, code 12175
        // would give "Internal error".
        EXPECT_EQ(e.GetDescription(), u"Secure Channel Error"_s);
        EXPECT_TRUE(e.GetDetails().isEmpty());
    }
    EXPECT_EQ(request->GetSecureFailure().kind, 9);
    env::GetThreadContexts().TakeAll();
}

TEST_F(HttpRequestTest, SilentServerTimesOut)
{
    SHttpTimeouts timeouts;
    // Has to be set before the request is created, since new time-outs apply to requests created
    // later.
    timeouts.receiveMs = 150;
    m_root.SetTimeouts(timeouts);
    // Headers, then a body that never comes.
    CTestHttpServer server(
        [](const SReceivedRequest&, int) {
            // Announces 100 bytes and sends 3, so the client keeps waiting after "abc" until its
            // time-out. Send succeeds because the headers are complete; the failure comes in
            // ReadResponse.
            return SScriptedResponse{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", -1, 5000};
        });
    auto request =
        m_root.CreateSession(u"127.0.0.1"_s, server.Port())->CreateRequest(u"GET"_s, u"/"_s, false);
    request->Send(QString(), nullptr, 0);
    std::ostringstream body;
    try
    {
        request->ReadResponse(body);
        ADD_FAILURE() << "no exception";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Could not connect to server"_s);
        EXPECT_EQ(e.GetDetails(), u"The request has timed out"_s);
    }
    // The three bytes received before the time-out were already written and are kept.
    EXPECT_EQ(body.str(), "abc");
    env::GetThreadContexts().TakeAll();
}
} // namespace
