/*
 * Builds the shared state behind the HTTP client and reports why a TLS connection failed. The
 * constructor reads the proxy settings once and keeps them with the agent in one session handle,
 * which CreateSession hands to each new session by pointer. StatusCallback is the way back:
 * registered on that handle, it writes a text and a number into the failure record of a request,
 * from which the request makes its exception.
 */
#include "winx/HTTP.h"

#include "winx/HTTPSession.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "pmx/DescribeObject.h"
#include "win/LastError.h"

using namespace Qt::StringLiterals;

namespace winx
{
CHTTPRoot::CHTTPRoot(const QString& agent)
{
    const QString detail = pmx::FormatNamedValue(u"referrer", agent);
    env::CContextScope proxyScope(u"Finding out whether you are using a web proxy", detail, __FILE__,
                                  __LINE__);
    // The environment cannot fail to be read: without variables there is simply no proxy.
    const SProxyConfiguration config = ReadProxyConfiguration();

    env::CContextScope accessScope(u"Trying to access the internet", detail, __FILE__, __LINE__);
    if (!InitialiseHttpTransport())
    {
        // Sets the code that GetLastErrorText() turns into the details of the exception below.
        win::SetLastError(ERROR_WINHTTP_INTERNAL_ERROR);
        throw env::CExceptionUser(u"Can't access the internet"_s, env::GetLastErrorText(), __FILE__,
                                  __LINE__);
    }
    // Filled as a local and moved into m_session at the end; without a proxy, accessType and proxy
    // keep the handle's defaults.
    auto session = std::make_unique<SHttpSessionHandle>();
    session->agent = agent;
    if (!config.proxy.isEmpty())
    {
        session->accessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
        session->proxy = config.proxy;
        session->proxyBypass = config.proxyBypass;
    }
    session->callback = &CHTTPRoot::StatusCallback;
    session->notificationFlags = WINHTTP_CALLBACK_FLAG_SECURE_FAILURE;
    m_session = std::move(session);
    m_autoDetect = config.autoDetect;
    m_autoConfigUrl = config.autoConfigUrl;
}

CHTTPRoot::~CHTTPRoot() = default;

std::shared_ptr<CHTTPSession> CHTTPRoot::CreateSession(const QString& host, WORD port)
{
    return std::make_shared<CHTTPSession>(m_session.get(), host, port, m_autoDetect, m_autoConfigUrl);
}

void CHTTPRoot::StatusCallback(void* context, DWORD status, void* info, DWORD infoLength)
{
    if (status != WINHTTP_CALLBACK_STATUS_SECURE_FAILURE || !context || !info || infoLength < sizeof(DWORD))
        return;
    auto& failure = *static_cast<SSecureFailure*>(context);
    const DWORD flags = *static_cast<const DWORD*>(info);
    // Written before the switch, so a combination such as 0x18 still gets a text. A fresh record
    // then keeps kind 0, and the request reports the last error instead of this text.
    failure.text = env::GetWinHttpSecureFailureText(flags);
    // Only a single flag names the failure; a combination leaves the kind as it was.
    switch (flags)
    {
    case WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED:
        failure.kind = 3;
        break;
    case WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT:
        failure.kind = 4;
        break;
    case WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED:
        failure.kind = 5;
        break;
    case WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA:
        failure.kind = 6;
        break;
    case WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID:
        failure.kind = 7;
        break;
    case WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID:
        failure.kind = 8;
        break;
    case WINHTTP_CALLBACK_STATUS_FLAG_SECURITY_CHANNEL_ERROR:
        failure.kind = 9;
        break;
    default:
        break;
    }
}
} // namespace winx
