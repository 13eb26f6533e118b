#pragma once
// What stands in for WinHTTP's session, connection and request handles, over libcurl. The classes of the
// HTTP client keep WinHTTP's shape (a failing call sets the last error to a WinHTTP code and returns
// false; secure-channel failures go to the session's status callback); this file holds the mapping.

#include "win/Types.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <vector>

namespace winx
{
// WinHTTP numbers the client relies on.
constexpr DWORD WINHTTP_ACCESS_TYPE_DEFAULT_PROXY = 0;
constexpr DWORD WINHTTP_ACCESS_TYPE_NAMED_PROXY = 3;

constexpr DWORD WINHTTP_CALLBACK_STATUS_SECURE_FAILURE = 0x00010000;
constexpr DWORD WINHTTP_CALLBACK_FLAG_SECURE_FAILURE = 0x00010000;
constexpr DWORD WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED = 0x00000001;
constexpr DWORD WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT = 0x00000002;
constexpr DWORD WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED = 0x00000004;
constexpr DWORD WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA = 0x00000008;
constexpr DWORD WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID = 0x00000010;
constexpr DWORD WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID = 0x00000020;
constexpr DWORD WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR = 0x80000000;

// Not among the common codes of win/Types.h: only this client reports them.
constexpr DWORD ERROR_WINHTTP_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_WINHTTP_HEADER_SIZE_OVERFLOW = 12182;

constexpr DWORD WINHTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD WINHTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD WINHTTP_QUERY_CONTENT_DISPOSITION = 47;
constexpr DWORD WINHTTP_QUERY_CUSTOM = 65535;
constexpr DWORD WINHTTP_QUERY_FLAG_NUMBER = 0x20000000;

using HttpStatusCallback = void (*)(void* context, DWORD status, void* info, DWORD infoLength);

// Limits of each phase of a request. WinHTTP waits for name resolution without end; here it is bounded
// like connecting. Sending and receiving fail when no byte moves for that long. A server that keeps
// sending a byte now and then is stopped by the deadline of the whole request and by the minimum rate.
struct SHttpTimeouts
{
    int resolveMs = 60000;
    // From the resolved address to a connection ready for the request, TLS handshake included.
    int connectMs = 60000;
    int sendMs = 30000;
    int receiveMs = 30000;
    // From sending to the last byte of the body (time spent outside the client's calls not counted).
    int totalMs = 15 * 60 * 1000;
    // Once the request is out, fewer bytes than this a second, averaged over each window, fail it.
    int minimumBytesPerSecond = 256;
    int rateWindowMs = 60000;
};

// The most header bytes one response may have; more fail as too much header data.
constexpr qsizetype kMaxResponseHeaderBytes = 64 * 1024;

// The proxy configuration of the user. On this platform it is the environment: http_proxy, https_proxy
// (or HTTPS_PROXY), all_proxy (or ALL_PROXY) and no_proxy (or NO_PROXY). Automatic detection and
// configuration scripts have no counterpart here and are always off.
struct SProxyConfiguration
{
    bool autoDetect = false;
    QString autoConfigUrl;
    // WinHTTP's form: entries "scheme=proxy" or a bare "proxy" for every scheme, separated by ';'.
    QString proxy;
    // Host names, domains or addresses that go direct, separated by ',' or ';'.
    QString proxyBypass;
};
SProxyConfiguration ReadProxyConfiguration();

// The proxy of a named-proxy text for a scheme ("http" or "https"); empty for none.
QString SelectProxy(const QString& proxyText, const QString& scheme);

// Ends the transfers of a session from another thread, where WinHTTP closes their handles: a running
// transfer fails with ERROR_WINHTTP_OPERATION_CANCELLED at once (its wait is woken), and so does every later
// one. There is no way back.
class CHttpCancellation
{
public:
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // A transfer's multi handle, woken by Cancel while it is watched.
    void Watch(void* multi);
    void Unwatch(void* multi);

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_lock;
    std::vector<void*> m_watched;
};

struct SHttpSessionHandle
{
    QString agent;
    DWORD accessType = WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    QString proxy;
    QString proxyBypass;
    HttpStatusCallback callback = nullptr;
    DWORD notificationFlags = 0;
    SHttpTimeouts timeouts;
    std::shared_ptr<CHttpCancellation> cancellation = std::make_shared<CHttpCancellation>();
};

struct SHttpConnectionHandle
{
    SHttpSessionHandle* session = nullptr;
    QString host;
    WORD port = 0;
};

// Opens the library for the process; false when it cannot be used.
bool InitialiseHttpTransport();

// The WinHTTP error that stands for a libcurl result, and the secure-failure flags that WinHTTP would
// have reported to the status callback with it (0 for none). sslVerifyResult is the certificate
// verification result of the TLS library (0 when verification passed or did not run).
DWORD MapCurlResult(int curlCode, long sslVerifyResult, DWORD& secureFlags);

// One request on a connection: sending ends once the request is out, receiving once the headers of the
// final response are in (redirects are followed), and the body is read afterwards into a stream.
class CHttpTransfer
{
public:
    // Never throws for a bad request: a transfer that could not be made fails at Send.
    CHttpTransfer(const SHttpConnectionHandle& connection, const QString& verb, const QString& page,
                  bool secure);
    ~CHttpTransfer();
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // Each returns false with the last error set to a WinHTTP code. A secure-channel failure is first
    // reported to the session's status callback with the context.
    bool Send(const QString& headers, const void* data, DWORD length, void* context);
    bool ReceiveResponse();
    // Writes the body to the stream. streamFailed tells whether a failing stream ended it.
    bool ReadBody(std::ostream& out, bool& streamFailed);

    // The final response's status (0 before it is in) and its first header of that name; false when
    // there is none. Both set the last error on failure.
    bool GetStatus(DWORD& status) const;
    bool FindHeader(const QString& name, QString& value) const;
    // Whether the session's minimum rate ended the transfer (with ERROR_WINHTTP_TIMEOUT), with the rate
    // it fell to and that minimum, both in bytes a second.
    bool FellBelowMinimumRate(qint64& rate, int& minimum) const;

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};
} // namespace winx
