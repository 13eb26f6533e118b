/*
 * Holds what the requests to one server have in common: the root's session handle, a connection
 * handle with host and port, and the values for a proxy lookup. Connecting opens no socket; it
 * only checks and stores the values, so an unreachable server shows up when a request is sent.
 * CreateRequest passes the same connection to each request.
 */
#include "winx/HTTPSession.h"

#include "winx/HTTPRequest.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "win/LastError.h"

using namespace Qt::StringLiterals;

namespace winx
{
CHTTPSession::CHTTPSession(SHttpSessionHandle* session, const QString& host, WORD port, bool autoDetect,
                           const QString& autoConfigUrl)
    : m_session(session)
{
    // Comes first, so a null session or an empty host throws before the rest is set up.
    Connect(session, host, port);
    m_autoDetect = autoDetect;
    m_autoConfigUrl = autoConfigUrl;
    // The base URL serves only to look up a proxy, so it starts with "http://" for https servers too.
    m_baseUrl = host.startsWith(u"http") ? host : u"http://"_s + host;
}

CHTTPSession::~CHTTPSession() = default;

void CHTTPSession::Connect(SHttpSessionHandle* session, const QString& host, WORD port)
{
    env::CContextScope scope(u"Establishing connection to server", host, __FILE__, __LINE__);
    if (!session || host.isEmpty())
    {
        // No system call has failed here, so the last error is set by hand for the text below.
        win::SetLastError(ERROR_INVALID_PARAMETER);
        throw env::CExceptionUser(u"Can't establish connection to server"_s,
                                  u"Can't establish session with "_s + host + u": "_s +
                                      env::GetLastErrorText(),
                                  __FILE__, __LINE__);
    }
    auto connection = std::make_unique<SHttpConnectionHandle>();
    connection->session = session;
    connection->host = host;
    connection->port = port;
    m_connection = std::move(connection);
}

std::shared_ptr<CHTTPRequest> CHTTPSession::CreateRequest(const QString& verb, const QString& page,
                                                          bool secure)
{
    return std::make_shared<CHTTPRequest>(m_session, m_connection.get(), verb, m_baseUrl, page, secure,
                                          m_autoDetect, m_autoConfigUrl);
}
} // namespace winx
