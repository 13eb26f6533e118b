#pragma once
// The root of the HTTP client: one session per agent with the user's proxy settings, and the record of
// why a secure connection failed.

#include "winx/HttpHandles.h"

#include <QString>

#include <memory>

namespace winx
{
class CHTTPSession;

// Filled by the root's status callback when a request's secure channel fails; kind 0 means none.
struct SSecureFailure
{
    int kind = 0;
    QString text;
};

class CHTTPRoot
{
public:
    // Reads the proxy configuration and opens the session; agent is the user-agent text.
    explicit CHTTPRoot(const QString& agent);
    ~CHTTPRoot();
    CHTTPRoot(const CHTTPRoot&) = delete;
    CHTTPRoot& operator=(const CHTTPRoot&) = delete;

    // A session to one server on this root. The root must outlive it and its requests.
    std::shared_ptr<CHTTPSession> CreateSession(const QString& host, WORD port);

    // Installed on the session for secure failures: context is the SSecureFailure of the request, info
    // points to the 32-bit failure flags. Other notifications are ignored.
    static void StatusCallback(void* context, DWORD status, void* info, DWORD infoLength);

    const SHttpSessionHandle& GetSessionHandle() const { return *m_session; }
    bool IsAutoDetect() const { return m_autoDetect; }
    QString GetAutoConfigUrl() const { return m_autoConfigUrl; }
    // Time-outs of requests created from now on (tests shorten them).
    void SetTimeouts(const SHttpTimeouts& timeouts) { m_session->timeouts = timeouts; }
    // Ends the root's requests from any thread: a running call fails at once with the WinHTTP code of a
    // cancelled operation, and so does every later one.
    void Cancel() { m_session->cancellation->Cancel(); }

private:
    std::unique_ptr<SHttpSessionHandle> m_session;
    bool m_autoDetect = false;
    QString m_autoConfigUrl;
};
} // namespace winx
