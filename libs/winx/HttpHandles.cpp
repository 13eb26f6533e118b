/*
 * Runs one HTTP or HTTPS request through libcurl behind WinHTTP-style steps, error codes and proxy
 * settings. A transfer is driven in order: Send puts the request out, ReceiveResponse waits for
 * the final headers, ReadBody streams the body, and GetStatus and FindHeader answer once the
 * headers are complete. Each step pumps a libcurl multi handle on the calling thread until its own
 * condition holds; libcurl's callbacks meanwhile update the shared SState, which carries the
 * phase, time limits, headers and result from one step to the next. Failures end up in the
 * thread's last error, translated by MapCurlResult and refined by SState::Fail. Another thread can
 * stop a session's transfers through CHttpCancellation, which sets a flag and wakes the waiting
 * multi handles.
 */
#include "winx/HttpHandles.h"

#include "win/LastError.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
using Clock = std::chrono::steady_clock;

// Earlier names take precedence, and a variable that is set but holds only blanks counts as unset,
// so the search moves on to the next name. An empty result means that no name had a usable value.
QString FirstVariable(std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

// Certificate verification results of the TLS library (X509_V_ERR_...).
enum : long
{
    kVerifyUnableToGetIssuerCert = 2,
    kVerifyUnableToGetCrl = 3,
    kVerifyCrlSignatureFailure = 8,
    kVerifyCertNotYetValid = 9,
    kVerifyCertHasExpired = 10,
    kVerifyCrlNotYetValid = 11,
    kVerifyCrlHasExpired = 12,
    kVerifyDepthZeroSelfSigned = 18,
    kVerifySelfSignedInChain = 19,
    kVerifyUnableToGetIssuerLocally = 20,
    kVerifyUnableToVerifyLeaf = 21,
    kVerifyCertRevoked = 23,
    kVerifyCertUntrusted = 27,
    kVerifyUnableToGetCrlIssuer = 33,
    kVerifyHostnameMismatch = 62,
};

// Picks the single WinHTTP flag that describes a failed certificate check. Results with no case of
// their own are reported as a generally invalid certificate.
DWORD CertificateFlags(long verifyResult)
{
    switch (verifyResult)
    {
    case 0: // the library's own host name check failed after the chain was accepted
    case kVerifyHostnameMismatch:
        return WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID;
    case kVerifyCertNotYetValid:
    case kVerifyCertHasExpired:
        return WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID;
    case kVerifyUnableToGetIssuerCert:
    case kVerifyDepthZeroSelfSigned:
    case kVerifySelfSignedInChain:
    case kVerifyUnableToGetIssuerLocally:
    case kVerifyUnableToVerifyLeaf:
    case kVerifyCertUntrusted:
        return WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA;
    case kVerifyCertRevoked:
        return WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED;
    case kVerifyUnableToGetCrl:
    case kVerifyCrlSignatureFailure:
    case kVerifyCrlNotYetValid:
    case kVerifyCrlHasExpired:
    case kVerifyUnableToGetCrlIssuer:
        return WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED;
    default:
        return WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT;
    }
}

// Header bytes carry no declared encoding, so valid UTF-8 is read as such and anything else as
// Latin-1, which accepts every byte. A lone byte E9 is not valid UTF-8 and comes out as "é".
QString DecodeHeaderText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Storing the result in a QString is what runs the conversion, so this has to come before
    // hasError is asked.
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

bool IsRedirect(DWORD status)
{
    return status >= 300 && status < 400;
}
} // namespace

SProxyConfiguration ReadProxyConfiguration()
{
    SProxyConfiguration config;
    // HTTP_PROXY in capitals is left alone: web servers set it from a request's "Proxy" header.
    const QString http = FirstVariable({"http_proxy"});
    const QString https = FirstVariable({"https_proxy", "HTTPS_PROXY"});
    const QString all = FirstVariable({"all_proxy", "ALL_PROXY"});
    QStringList entries;
    if (!http.isEmpty())
        entries << QStringLiteral("http=") + http;
    if (!https.isEmpty())
        entries << QStringLiteral("https=") + https;
    if (!all.isEmpty())
        entries << all;
    config.proxy = entries.join(u';');
    config.proxyBypass = FirstVariable({"no_proxy", "NO_PROXY"});
    return config;
}

QString SelectProxy(const QString& proxyText, const QString& scheme)
{
    QString bare;
    const QStringList entries =
        proxyText.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    for (const QString& entry : entries)
    {
        const qsizetype equals = entry.indexOf(u'=');
        const qsizetype separator = entry.indexOf(u"://");
        if (equals > 0 && (separator < 0 || equals < separator))
        {
            if (entry.left(equals).compare(scheme, Qt::CaseInsensitive) == 0)
                return entry.mid(equals + 1);
        }
        else if (bare.isEmpty())
        {
            bare = entry;
        }
    }
    return bare;
}

// The library's global set-up runs once per process, even if several threads arrive together. A
// failure is remembered as well: later calls return false without another attempt.
bool InitialiseHttpTransport()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

DWORD MapCurlResult(int curlCode, long sslVerifyResult, DWORD& secureFlags)
{
    // Cleared first, so the caller sees a flag only for the secure failures below that set one.
    secureFlags = 0;
    switch (static_cast<CURLcode>(curlCode))
    {
    case CURLE_OK:
        return ERROR_SUCCESS;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_WINHTTP_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_WINHTTP_CANNOT_CONNECT;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    // A server that closes the connection without a byte of answer broke it off; nothing was misread.
    case CURLE_GOT_NOTHING:
        return ERROR_WINHTTP_CONNECTION_ERROR;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_WINHTTP_REDIRECT_FAILED;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
        return ERROR_WINHTTP_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    // One libcurl code covers many certificate problems; the TLS library's verification result
    // tells them apart.
    case CURLE_PEER_FAILED_VERIFICATION:
        secureFlags = CertificateFlags(sslVerifyResult);
        return ERROR_WINHTTP_SECURE_FAILURE;
    case CURLE_SSL_CONNECT_ERROR:
        secureFlags = WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR;
        return ERROR_WINHTTP_SECURE_FAILURE;
    case CURLE_SSL_INVALIDCERTSTATUS:
        secureFlags = WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED;
        return ERROR_WINHTTP_SECURE_FAILURE;
    // These secure failures set no flag, so Fail reports the error code without calling the status
    // callback.
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CLIENTCERT:
        return ERROR_WINHTTP_SECURE_FAILURE;
    default:
        return ERROR_WINHTTP_INTERNAL_ERROR;
    }
}

// May be called from a different thread than the one pumping. The lock is held while waking, so
// that Unwatch, and with it the clean-up of a multi handle, cannot finish in the middle of the
// loop.
void CHttpCancellation::Cancel()
{
    const std::lock_guard lock(m_lock);
    // Set before the wake-ups, so that a pump roused from its poll finds the flag on its next
    // pass. Nothing here clears it again, so a transfer sent later stops before it does any work.
    m_cancelled.store(true, std::memory_order_release);
    for (void* multi : m_watched)
        curl_multi_wakeup(static_cast<CURLM*>(multi));
}

void CHttpCancellation::Watch(void* multi)
{
    const std::lock_guard lock(m_lock);
    m_watched.push_back(multi);
}

// Once this returns, Cancel no longer touches the handle and the owner may free it.
void CHttpCancellation::Unwatch(void* multi)
{
    const std::lock_guard lock(m_lock);
    std::erase(m_watched, multi);
}

// Everything libcurl's callbacks work on. They receive its address as their user pointer, so it
// must stay in place as long as the easy handle lives; the transfer holds it through a unique_ptr.
struct CHttpTransfer::SState
{
    enum class Phase
    {
        Resolving,
        Connecting,
        Transferring
    };

    // Borrowed from the connection, not owned: the session has to outlive the transfer, whose
    // destructor still uses its cancellation object.
    const SHttpSessionHandle* session = nullptr;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // Owned here because libcurl uses the list without copying it; freed in the destructor after
    // the easy handle.
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray verb;
    void* context = nullptr;

    bool sent = false;
    bool watched = false;
    bool cancelled = false;
    // Set when a connection is ready and the request is about to go out. It stays set across
    // redirects, and Fail uses it to tell errors in the answer from errors before it.
    bool requestOut = false;
    bool done = false;
    CURLcode result = CURLE_OK;

    Phase phase = Phase::Resolving;
    Clock::time_point phaseStart;
    Clock::time_point lastActivity;
    // The whole request's time so far, counted only while the client waits on it.
    std::chrono::milliseconds spent{0};
    Clock::time_point pumpStart;
    // The minimum rate's current window and the bytes moved in it.
    Clock::time_point windowStart;
    qint64 windowBytes = 0;
    // The rate (bytes a second) of the window that fell below the minimum; -1 while none has.
    qint64 stoppedRate = -1;
    bool headerOverflow = false;
    qsizetype headerBytes = 0;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    bool uploading = false;

    // The response whose headers are being read; only the final one is kept.
    DWORD status = 0;
    bool inHeaders = false;
    bool headersComplete = false;
    // The last headers were a redirect that the library goes on to follow; cleared once the next request
    // is out, so that a failure in between is the redirect's.
    bool redirectPending = false;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    // The caller's stream, set only while ReadBody runs. While it is null, OnWrite pauses the
    // transfer instead of taking body bytes.
    std::ostream* out = nullptr;
    bool paused = false;
    bool streamFailed = false;

    bool HasLocation() const
    {
        return std::any_of(headers.begin(), headers.end(),
                           [](const auto& h)
                           { return h.first.compare("Location", Qt::CaseInsensitive) == 0; });
    }

    void Activity() { lastActivity = Clock::now(); }
    // Counts towards both limits: it restarts the idle time and adds to the minimum rate's window.
    // Activity alone does only the first.
    void Moved(size_t bytes)
    {
        Activity();
        windowBytes += static_cast<qint64>(bytes);
    }
    void RestartWindow()
    {
        windowStart = Clock::now();
        windowBytes = 0;
    }

    // False once the request has run too long or too slowly.
    bool WithinLimits()
    {
        using std::chrono::milliseconds;
        const SHttpTimeouts& t = session->timeouts;
        const auto now = Clock::now();
        // Time from earlier pumps plus the current one. A limit of 0 is already reached at the
        // first check, unlike the rate settings below, where 0 or less turns the check off.
        if (spent + std::chrono::duration_cast<milliseconds>(now - pumpStart) >= milliseconds(t.totalMs))
            return false;
        if (phase != Phase::Transferring || t.minimumBytesPerSecond <= 0 || t.rateWindowMs <= 0)
            return true;
        const auto window = std::chrono::duration_cast<milliseconds>(now - windowStart);
        if (window < milliseconds(t.rateWindowMs))
            return true;
        // Compares bytes per second without dividing. With a minimum of 100 and a window of 5000
        // ms, 400 bytes give 400000 against 500000, so the request is too slow and the stored rate
        // is 80. The division is sound because the window is at least rateWindowMs, which is above
        // 0 here.
        if (windowBytes * 1000 < static_cast<qint64>(t.minimumBytesPerSecond) * window.count())
        {
            stoppedRate = windowBytes * 1000 / window.count();
            return false;
        }
        // Every window is judged on its own, so a fast start does not make up for a later stall.
        RestartWindow();
        return true;
    }

    // Time left in the current phase; negative once it has run out.
    std::chrono::milliseconds Remaining() const
    {
        using std::chrono::milliseconds;
        const SHttpTimeouts& t = session->timeouts;
        const auto now = Clock::now();
        switch (phase)
        {
        case Phase::Resolving:
            return milliseconds(t.resolveMs) - std::chrono::duration_cast<milliseconds>(now - phaseStart);
        case Phase::Connecting:
            return milliseconds(t.connectMs) - std::chrono::duration_cast<milliseconds>(now - phaseStart);
        case Phase::Transferring:
        default:
            // Unlike the two phases above, this one is an idle limit, measured from the last
            // activity. With receiveMs at 30000 and the last byte 12 seconds ago, 18000 ms are
            // left, and the next byte brings back the full time.
            return milliseconds(uploading ? t.sendMs : t.receiveMs) -
                   std::chrono::duration_cast<milliseconds>(now - lastActivity);
        }
    }

    // Runs the transfer until the condition holds or the transfer ends.
    template <class Until> void Pump(Until until)
    {
        pumpStart = Clock::now();
        PumpUntil(until);
        spent += std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pumpStart);
    }

    // One pass checks for cancellation, lets libcurl work, collects a finished result, then checks
    // the limits and waits. The callbacks run inside these libcurl calls on this same thread, so
    // SState needs no lock. If the transfer is already done or the condition already holds,
    // nothing happens.
    template <class Until> void PumpUntil(Until until)
    {
        while (!done && !until())
        {
            if (session->cancellation->IsCancelled())
            {
                // MapCurlResult has no case for an aborted callback; this flag is what makes Fail
                // report a cancelled operation.
                cancelled = true;
                Finish(CURLE_ABORTED_BY_CALLBACK);
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK)
            {
                Finish(CURLE_OUT_OF_MEMORY);
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE)
                    Finish(message->data.result);
            // Asked again before the limits, so that an answer which has just arrived is not
            // turned into a timeout.
            if (done || until())
                break;
            const auto remaining = Remaining();
            if (remaining.count() <= 0 || !WithinLimits())
            {
                Finish(CURLE_OPERATION_TIMEDOUT);
                break;
            }
            // Waits at most 100 ms, so that the total time and the minimum rate are checked
            // regularly even on a silent connection. Traffic or a wake-up from Cancel ends the
            // wait sooner.
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(remaining.count(), 100)),
                            nullptr);
        }
    }

    // Ends the pumping, whether libcurl finished by itself or a limit stopped it. Later calls to
    // Pump return at once and the result stays for the next step to report.
    void Finish(CURLcode code)
    {
        done = true;
        result = code;
    }

    // Sets the last error from the result; a secure-channel failure goes to the status callback first.
    bool Fail()
    {
        long verify = 0;
        if (easy)
            curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
        DWORD flags = 0;
        DWORD error = MapCurlResult(result, verify, flags);
        // The library takes one header line of a bounded length and reports a longer one as out of
        // memory; while the headers are read, that is what its out of memory means.
        if (cancelled)
            error = ERROR_WINHTTP_OPERATION_CANCELLED;
        else if (headerOverflow || (result == CURLE_OUT_OF_MEMORY && requestOut && !headersComplete))
            error = ERROR_WINHTTP_HEADER_SIZE_OVERFLOW;
        // A redirect to a scheme that is not followed (file, ftp, https down to http) or to no URL at all.
        else if (redirectPending && (result == CURLE_UNSUPPORTED_PROTOCOL || result == CURLE_URL_MALFORMAT))
            error = ERROR_WINHTTP_REDIRECT_FAILED;
        // Once the request is out, the only other protocol the library can find unsupported is what came
        // back: a missing or garbled status line.
        else if (result == CURLE_UNSUPPORTED_PROTOCOL && requestOut)
            error = ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
        // The callback runs before the last error is set, so whatever it does to that value is
        // overwritten. It is called only for failures that carry a flag and only if the client
        // subscribed to secure failures.
        if (flags != 0 && session->callback &&
            (session->notificationFlags & WINHTTP_CALLBACK_FLAG_SECURE_FAILURE) != 0)
            session->callback(context, WINHTTP_CALLBACK_STATUS_SECURE_FAILURE, &flags, sizeof(flags));
        // A failing call must not leave success as its last error.
        win::SetLastError(error == ERROR_SUCCESS ? ERROR_WINHTTP_INTERNAL_ERROR : error);
        return false;
    }

    // libcurl hands over one complete header line at a time, for each response in a chain of
    // interim answers and redirects. Returning fewer bytes than were given aborts the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<SState*>(user);
        const size_t bytes = size * count;
        s->Moved(bytes);
        // Endless headers must not take endless memory.
        s->headerBytes += static_cast<qsizetype>(bytes);
        if (s->headerBytes > kMaxResponseHeaderBytes)
        {
            s->headerOverflow = true;
            return 0;
        }
        QByteArray line(data, static_cast<qsizetype>(bytes));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/"))
        {
            const QList<QByteArray> words = line.split(' ');
            // The second word is the code: "HTTP/1.1 404 Not Found" gives 404. A missing or
            // non-numeric word gives 0, which ReceiveResponse does not accept as a response.
            s->status = words.size() > 1 ? words.at(1).toUInt() : 0;
            // A new status line drops the previous response's headers and restarts the size count,
            // so the limit applies to each response and not to a whole redirect chain.
            s->headers.clear();
            s->headerBytes = static_cast<qsizetype>(bytes);
            s->inHeaders = true;
        }
        else if (!s->inHeaders)
        {
            // Trailers after a chunked body are not headers of the response.
        }
        else if (line.isEmpty())
        {
            s->inHeaders = false;
            // Interim answers and redirects that will be followed are not the response.
            s->redirectPending = IsRedirect(s->status) && s->HasLocation();
            // A 100 is skipped, and so is a 301 with a Location; the 200 that follows completes
            // the headers. A 3xx without a Location has nowhere to lead and counts as the final
            // response.
            if (s->status >= 200 && !s->redirectPending)
                s->headersComplete = true;
        }
        else if ((line.startsWith(' ') || line.startsWith('\t')) && !s->headers.empty())
        {
            // A line starting with a blank or tab continues the value before it and is joined to
            // it with one space.
            s->headers.back().second += ' ' + line.trimmed();
        }
        else
        {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                s->headers.emplace_back(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        return bytes;
    }

    // Body bytes go straight to the caller's stream and are not collected in memory.
    static size_t OnWrite(char* data, size_t size, size_t count, void* user)
    {
        auto* s = static_cast<SState*>(user);
        const size_t bytes = size * count;
        s->Activity();
        if (!s->out)
        {
            // The body waits until it is read.
            s->paused = true;
            // libcurl keeps the refused bytes and delivers them again after the pause. That is why
            // they are not counted for the rate here, or they would be counted twice.
            return CURL_WRITEFUNC_PAUSE;
        }
        s->Moved(bytes);
        s->out->write(data, static_cast<std::streamsize>(bytes));
        if (s->out->fail())
        {
            s->streamFailed = true;
            // Aborts the transfer with a write error; streamFailed lets ReadBody tell this from a
            // network failure.
            return 0;
        }
        return bytes;
    }

    // Called by libcurl as it works, even when nothing has moved, so only changed counters count
    // as activity. Returning anything but 0 would abort the transfer.
    static int OnProgress(void* user, curl_off_t, curl_off_t down, curl_off_t upTotal, curl_off_t up)
    {
        auto* s = static_cast<SState*>(user);
        if (down != s->lastDown || up != s->lastUp)
            s->Activity();
        // Body bytes are counted as they are written; the request's own bytes here.
        if (up > s->lastUp)
            s->windowBytes += static_cast<qint64>(up - s->lastUp);
        s->lastDown = down;
        s->lastUp = up;
        // Decides which idle limit applies. With 400 of 1000 bytes sent it is sendMs; once all
        // 1000 are out, or if there is no body, it is receiveMs.
        s->uploading = upTotal > 0 && up < upTotal;
        return 0;
    }

    // A redirect to another host may need a new lookup, which then starts with the full resolve
    // time again.
    static int OnResolverStart(void*, void*, void* user)
    {
        auto* s = static_cast<SState*>(user);
        s->phase = Phase::Resolving;
        s->phaseStart = Clock::now();
        return 0;
    }

    static curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address)
    {
        auto* s = static_cast<SState*>(user);
        // Only the first socket starts the clock: if a host has several addresses, all attempts
        // share one connect time.
        if (s->phase != Phase::Connecting)
        {
            s->phase = Phase::Connecting;
            s->phaseStart = Clock::now();
        }
        // The close-on-exec flag keeps the socket from being inherited by programs that this
        // process starts.
        return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    // Called when the connection is ready, TLS included, just before a request goes out, and again
    // for each followed redirect. The connect limit therefore covers the TLS handshake too, and
    // the rate window starts without the set-up time.
    static int OnPrerequest(void* user, char*, char*, int, int)
    {
        auto* s = static_cast<SState*>(user);
        s->phase = Phase::Transferring;
        s->requestOut = true;
        s->redirectPending = false;
        s->Activity();
        s->RestartWindow();
        return CURL_PREREQFUNC_OK;
    }
};

// Prepares the handles without any network traffic. A failure is not reported here: it leaves the
// easy handle null, and Send then fails with an invalid handle error.
CHttpTransfer::CHttpTransfer(const SHttpConnectionHandle& connection, const QString& verb,
                             const QString& page, bool secure)
    : m_state(std::make_unique<SState>())
{
    SState& s = *m_state;
    s.session = connection.session;
    s.verb = verb.toUtf8();
    if (!s.session || !InitialiseHttpTransport())
        return;
    s.multi = curl_multi_init();
    s.easy = curl_easy_init();
    if (!s.multi || !s.easy)
    {
        if (s.easy)
            curl_easy_cleanup(s.easy);
        if (s.multi)
            curl_multi_cleanup(s.multi);
        // Both handles exist or neither does; the other methods and the destructor test only the
        // easy handle.
        s.easy = nullptr;
        s.multi = nullptr;
        return;
    }
    const QString scheme = secure ? QStringLiteral("https") : QStringLiteral("http");
    // The URL's user name and password never reach the request: it is made of host, port and page only.
    const QByteArray url =
        (scheme + u"://"_s + connection.host + u':' + QString::number(connection.port) + page).toUtf8();
    CURL* e = s.easy;
    // libcurl copies string options, so the local URL and the temporary byte arrays below may go
    // away. The page follows the port directly and has to bring its own leading slash.
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // As WinHTTP: redirects are followed, but never from https down to http.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // A redirect outside this list ends with an unsupported protocol, which Fail turns into a
    // failed redirect.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, s.errorBuffer);
    if (!s.session->agent.isEmpty())
        curl_easy_setopt(e, CURLOPT_USERAGENT, s.session->agent.toUtf8().constData());
    // The proxy is set either way, so that the library never takes one from the environment itself.
    QString proxy;
    QString bypass;
    if (s.session->accessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY)
    {
        proxy = SelectProxy(s.session->proxy, scheme);
        // WinHTTP separates bypass entries with semicolons, libcurl with commas: "a;b" becomes
        // "a,b".
        bypass = QString(s.session->proxyBypass).replace(u';', u',');
    }
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.toUtf8().constData());
    curl_easy_setopt(e, CURLOPT_NOPROXY, bypass.toUtf8().constData());
    // Without this, a proxy's "200" answer to CONNECT would reach OnHeader and be taken for the
    // final response.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    const SHttpTimeouts& t = s.session->timeouts;
    // libcurl has one limit for lookup and connection together, so it gets the sum: 5000 and 60000
    // make 65000. Remaining enforces the two parts separately.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.resolveMs) + t.connectMs);

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &SState::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &SState::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);
    // The progress callback is off by default, and without it neither upload progress nor the
    // uploading flag would be tracked.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &SState::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &s);
    curl_easy_setopt(e, CURLOPT_RESOLVER_START_FUNCTION, &SState::OnResolverStart);
    curl_easy_setopt(e, CURLOPT_RESOLVER_START_DATA, &s);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &SState::OnOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &s);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &SState::OnPrerequest);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &s);
}

CHttpTransfer::~CHttpTransfer()
{
    SState& s = *m_state;
    if (s.easy)
    {
        // Before the handle goes: a cancellation from another thread may be waking it.
        if (s.watched)
            s.session->cancellation->Unwatch(s.multi);
        // Only Send adds the easy handle to the multi handle. It has to be taken out before either
        // of them is cleaned up.
        if (s.sent)
            curl_multi_remove_handle(s.multi, s.easy);
        curl_easy_cleanup(s.easy);
        curl_multi_cleanup(s.multi);
    }
    curl_slist_free_all(s.headerList);
}

// Returns once the request is out, not when the answer is there. A transfer can be sent only once;
// a second call fails even if the first one did.
bool CHttpTransfer::Send(const QString& headers, const void* data, DWORD length, void* context)
{
    SState& s = *m_state;
    if (!s.easy)
    {
        win::SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (s.sent)
    {
        win::SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    s.sent = true;
    s.context = context;

    // No Accept or Expect line unless the caller gives one, as WinHTTP sends none.
    s.headerList = curl_slist_append(s.headerList, "Accept:");
    // A name with nothing after the colon makes libcurl leave out its own header. Otherwise it
    // could send "Expect: 100-continue" with a larger body and wait for the server's go-ahead.
    s.headerList = curl_slist_append(s.headerList, "Expect:");
    const QStringList lines =
        headers.split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    for (const QString& line : lines)
        s.headerList = curl_slist_append(s.headerList, line.toUtf8().constData());
    curl_easy_setopt(s.easy, CURLOPT_HTTPHEADER, s.headerList);

    if (s.verb == "GET")
        curl_easy_setopt(s.easy, CURLOPT_HTTPGET, 1L);
    else if (s.verb == "HEAD")
        curl_easy_setopt(s.easy, CURLOPT_NOBODY, 1L);
    if (length > 0 || s.verb == "POST")
    {
        // The size must be set before the data: the copy is made in the next call, and without a
        // size it would stop at the first zero byte. A null pointer sends an empty body whatever
        // the length says.
        curl_easy_setopt(s.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data ? length : 0));
        curl_easy_setopt(s.easy, CURLOPT_COPYPOSTFIELDS, data ? static_cast<const char*>(data) : "");
    }
    // Setting post data turns the request into a POST, so any other verb has to be put back by
    // name. A PUT with 20 bytes is sent as a POST under the name PUT; a DELETE without data is a
    // plain request with only the name changed.
    if ((s.verb != "GET" && s.verb != "HEAD" && s.verb != "POST") || (length > 0 && s.verb != "POST"))
        curl_easy_setopt(s.easy, CURLOPT_CUSTOMREQUEST, s.verb.constData());

    s.phase = SState::Phase::Resolving;
    s.phaseStart = Clock::now();
    s.lastActivity = s.phaseStart;
    if (curl_multi_add_handle(s.multi, s.easy) != CURLM_OK)
    {
        s.Finish(CURLE_OUT_OF_MEMORY);
        return s.Fail();
    }
    s.session->cancellation->Watch(s.multi);
    s.watched = true;
    s.Pump([&s] { return (s.requestOut && !s.uploading) || s.headersComplete; });
    // A transfer that broke after its headers were complete still counts as sent; ReadBody reports
    // the error later.
    if (s.done && s.result != CURLE_OK && !s.headersComplete)
        return s.Fail();
    return true;
}

// Waits for the final response's headers. If they are complete, it succeeds even when the transfer
// has since failed, so that status and headers can still be read.
bool CHttpTransfer::ReceiveResponse()
{
    SState& s = *m_state;
    if (!s.easy || !s.sent)
    {
        win::SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    s.Pump([&s] { return s.headersComplete; });
    if (s.headersComplete)
        return true;
    if (s.result != CURLE_OK)
        return s.Fail();
    // A finished transfer whose last headers were a redirect that was not followed; headers that broke
    // off before their blank line are no response.
    s.headersComplete = s.status != 0 && !s.inHeaders;
    if (!s.headersComplete)
    {
        win::SetLastError(ERROR_WINHTTP_INVALID_SERVER_RESPONSE);
        return false;
    }
    return true;
}

// Runs the transfer to its end and writes the body to the stream. On false, streamFailed tells the
// two cases apart: if it is set, the stream refused the data and no last error was set here;
// otherwise the last error says what went wrong.
bool CHttpTransfer::ReadBody(std::ostream& out, bool& streamFailed)
{
    SState& s = *m_state;
    streamFailed = false;
    if (!s.easy || !s.headersComplete)
    {
        win::SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    // Must be set before the transfer resumes: curl_easy_pause can call OnWrite before it returns,
    // and with no stream there it would pause again.
    s.out = &out;
    s.Activity();
    // The time between the headers and this call was the caller's, not the server's.
    s.RestartWindow();
    if (s.paused && !s.done)
    {
        s.paused = false;
        // Hands over the bytes held back while the headers were read.
        curl_easy_pause(s.easy, CURLPAUSE_CONT);
    }
    // The condition never holds, so only the end of the transfer, a limit or a cancellation stops
    // this pump.
    s.Pump([] { return false; });
    s.out = nullptr;
    // Checked before the result, since the refused write also ended the transfer with an error
    // that would otherwise be reported as a transport failure.
    if (s.streamFailed)
    {
        streamFailed = true;
        return false;
    }
    if (s.result != CURLE_OK)
        return s.Fail();
    return true;
}

// Separates a timeout caused by the minimum rate from one caused by a phase, idle or total limit.
// Both outputs are filled in either way; the rate is -1 if no window fell short.
bool CHttpTransfer::FellBelowMinimumRate(qint64& rate, int& minimum) const
{
    const SState& s = *m_state;
    rate = s.stoppedRate;
    minimum = s.session ? s.session->timeouts.minimumBytesPerSecond : 0;
    return s.done && s.result == CURLE_OPERATION_TIMEDOUT && s.stoppedRate >= 0;
}

bool CHttpTransfer::GetStatus(DWORD& status) const
{
    if (!m_state->headersComplete)
    {
        win::SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    status = m_state->status;
    return true;
}

// Names are compared without regard to case, and the first of several equal headers wins. If none
// matches, the value is left untouched and the last error says so.
bool CHttpTransfer::FindHeader(const QString& name, QString& value) const
{
    if (!m_state->headersComplete)
    {
        win::SetLastError(ERROR_WINHTTP_INCORRECT_HANDLE_STATE);
        return false;
    }
    const QByteArray key = name.toUtf8();
    for (const auto& [headerName, headerValue] : m_state->headers)
        if (headerName.compare(key, Qt::CaseInsensitive) == 0)
        {
            value = DecodeHeaderText(headerValue);
            return true;
        }
    win::SetLastError(ERROR_WINHTTP_HEADER_NOT_FOUND);
    return false;
}
} // namespace winx
