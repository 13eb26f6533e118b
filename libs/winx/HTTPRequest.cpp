/*
 * Runs one HTTP exchange through a CHttpTransfer and turns its failures into exceptions worded for
 * the user. Send must come first: it transmits the request and waits for the response headers,
 * after which status, headers and body can be read. The transfer reports failure by returning
 * false with a code in the last error, so that code has to be read before another call replaces
 * it. Two causes take precedence over the code: a recorded TLS failure and a transfer below the
 * minimum rate.
 */
#include "winx/HTTPRequest.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "pmx/DescribeObject.h"
#include "pmx/NumberText.h"
#include "win/LastError.h"

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// Reads the last error before anything else, because building the texts could replace it. Call it
// directly after the failed call.
[[noreturn]] void ThrowHttpError(const char* file, int line)
{
    const DWORD error = win::GetLastError();
    throw env::CExceptionUser(GetHttpErrorDescription(error), GetHttpErrorDetails(error), file, line);
}

struct SStatusText
{
    DWORD status;
    const char16_t* text;
};

// The reason phrases of RFC 2616, section 6.1.1.
constexpr SStatusText kStatusTexts[] = {
    {100, u"Continue"},
    {101, u"Switching Protocols"},
    {200, u"OK"},
    {201, u"Created"},
    {202, u"Accepted"},
    {203, u"Non-Authoritative Information"},
    {204, u"No Content"},
    {205, u"Reset Content"},
    {206, u"Partial Content"},
    {300, u"Multiple Choices"},
    {301, u"Moved Permanently"},
    {302, u"Found"},
    {303, u"See Other"},
    {304, u"Not Modified"},
    {305, u"Use Proxy"},
    {307, u"Temporary Redirect"},
    {400, u"Bad Request"},
    {401, u"Unauthorized"},
    {402, u"Payment Required"},
    {403, u"Forbidden"},
    {404, u"Not Found"},
    {405, u"Method Not Allowed"},
    {406, u"Not Acceptable"},
    {407, u"Proxy Authentication Required"},
    {408, u"Request Time-out"},
    {409, u"Conflict"},
    {410, u"Gone"},
    {411, u"Length Required"},
    {412, u"Precondition Failed"},
    {413, u"Request Entity Too Large"},
    {414, u"Request-URI Too Large"},
    {415, u"Unsupported Media Type"},
    {416, u"Requested range not satisfiable"},
    {417, u"Expectation Failed"},
    {500, u"Internal Server Error"},
    {501, u"Not Implemented"},
    {502, u"Bad Gateway"},
    {503, u"Service Unavailable"},
    {504, u"Gateway Time-out"},
    {505, u"HTTP Version not supported"},
};
} // namespace

// Sorts the codes by what the user can do: check address or network, read a certificate text, or
// neither. 12007 gives "Could not connect to server", while 12175 matches no case and gives
// "Internal error".
QString GetHttpErrorDescription(DWORD error)
{
    switch (error)
    {
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    // A refused connection is no fault of the program: the user checks the address and the network as
    // for the two above.
    case ERROR_WINHTTP_CANNOT_CONNECT:
        return u"Could not connect to server"_s;
    // The server was reached: saying it could not be would send the user to check the wrong thing.
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return u"Connection to server broken off"_s;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        return env::GetWinHttpErrorText(error);
    default:
        return u"Internal error"_s;
    }
}

// Certificate codes have no details because their description already holds the whole text. The
// rest split at 12000: ERROR_NOT_ENOUGH_MEMORY (8) gets the system's text, 12030 the WinHTTP text.
QString GetHttpErrorDetails(DWORD error)
{
    switch (error)
    {
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        return QString();
    default:
        // A system error (memory, a file) is not one of WinHTTP's own codes and has the system's text.
        return error < 12000 ? env::GetSystemErrorText(error) : env::GetWinHttpErrorText(error);
    }
}

// Searches the table from the start. A code it lacks, such as 306, gets the fallback, which begins
// with a space and formats the number for the user's locale.
QString GetHttpStatusText(DWORD status)
{
    for (const SStatusText& entry : kStatusTexts)
        if (entry.status == status)
            return QString::number(status) + u' ' + QString::fromUtf16(entry.text);
    return u" Unknown status value "_s +
           pmx::FormatNumberWhole(static_cast<double>(status), LOCALE_USER_DEFAULT);
}

// The search is case-sensitive. In "a=1;a=2" the token "a=" is found at 0, so the result starts at
// 0 + 2 and is "1;a=2".
QString TextAfterToken(const QString& text, const QString& token)
{
    const qsizetype at = text.indexOf(token);
    return at < 0 ? QString() : text.mid(at + token.size());
}

CHTTPRequest::CHTTPRequest(SHttpSessionHandle* session, SHttpConnectionHandle* connection,
                           const QString& verb, const QString& baseUrl, const QString& page, bool secure,
                           bool autoDetect, const QString& autoConfigUrl)
{
    env::CContextScope scope(u"Making a request",
                             pmx::FormatNamedValue(u"verb", verb) + u' ' +
                                 pmx::FormatNamedValue(u"page", page),
                             __FILE__, __LINE__);
    // Stands in for a null connection, so that the transfer is built from a connection object in
    // either case; this one gets a session but no host.
    SHttpConnectionHandle fallback;
    fallback.session = session;
    m_request = std::make_unique<CHttpTransfer>(connection ? *connection : fallback, verb, page, secure);
    // Automatic proxy detection and configuration scripts have no counterpart on this platform: the
    // lookup for the base URL always fails, and a failed lookup leaves the session's proxy in force.
    (void)baseUrl;
    (void)autoDetect;
    (void)autoConfigUrl;
}

CHTTPRequest::~CHTTPRequest() = default;

// Works in two steps, each with its own context scope. The inner block closes the first scope, so
// a failure while reading headers is not placed under "Sending request".
void CHTTPRequest::Send(const QString& headers, const void* optionalData, DWORD length)
{
    {
        env::CContextScope scope(u"Sending request", nullptr, __FILE__, __LINE__);
        if (!m_request->Send(headers, optionalData, length, &m_secureFailure))
        {
            // The recorded text is more exact than the code: a TLS failure leaves 12175, which
            // alone would read "Internal error" with "SSL error".
            if (m_secureFailure.kind != 0)
                throw env::CExceptionUser(m_secureFailure.text, QString(), __FILE__, __LINE__);
            ThrowLastError(__LINE__);
        }
    }
    env::CContextScope scope(u"Reading headers", nullptr, __FILE__, __LINE__);
    if (!m_request->ReceiveResponse())
    {
        if (m_secureFailure.kind != 0)
            throw env::CExceptionUser(m_secureFailure.text, QString(), __FILE__, __LINE__);
        ThrowLastError(__LINE__);
    }
}

// line is the caller's, so the exception points at the step that failed rather than at this
// helper.
void CHTTPRequest::ThrowLastError(int line) const
{
    // The minimum rate is this client's own limit: a server that answers too slowly is no time-out of
    // the connection, and says how slowly it answered.
    qint64 rate = 0;
    int minimum = 0;
    if (m_request->FellBelowMinimumRate(rate, minimum))
        throw env::CExceptionUser(u"The transfer was too slow"_s,
                                  u"%1 bytes a second, where at least %2 are needed"_s.arg(
                                      pmx::FormatNumberWhole(static_cast<double>(rate), LOCALE_USER_DEFAULT),
                                      pmx::FormatNumberWhole(minimum, LOCALE_USER_DEFAULT)),
                                  __FILE__, line);
    ThrowHttpError(__FILE__, line);
}

bool CHTTPRequest::Query(DWORD queryCode, QString& value) const
{
    // The number flag is dropped because the value is text either way: a status query with or
    // without it gives "200".
    switch (queryCode & ~WINHTTP_QUERY_FLAG_NUMBER)
    {
    case WINHTTP_QUERY_STATUS_CODE:
    {
        DWORD status = 0;
        if (!m_request->GetStatus(status))
            return false;
        value = QString::number(status);
        return true;
    }
    case WINHTTP_QUERY_CONTENT_LENGTH:
        return m_request->FindHeader(u"Content-Length"_s, value);
    case WINHTTP_QUERY_CONTENT_DISPOSITION:
        return m_request->FindHeader(u"Content-Disposition"_s, value);
    default:
        // Makes QueryHeader throw for a code not handled here; with header-not-found it would
        // return an empty text.
        win::SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
}

QString CHTTPRequest::QueryHeader(DWORD queryCode)
{
    env::CContextScope scope(u"Querying headers",
                             pmx::FormatNamedValue(u"headerCode", pmx::FormatUnsignedLong(queryCode)),
                             __FILE__, __LINE__);
    QString value;
    if (Query(queryCode, value))
        return value;
    // A response without the header is an ordinary result; any other error throws.
    if (win::GetLastError() == ERROR_WINHTTP_HEADER_NOT_FOUND)
        return QString();
    ThrowHttpError(__FILE__, __LINE__);
}

// Tells a header with an empty value (true) from a missing one (false); QueryHeader returns an
// empty text for both.
bool CHTTPRequest::HasHeader(const QString& headerName)
{
    env::CContextScope scope(u"Querying headers", pmx::FormatNamedValue(u"headerName", headerName), __FILE__,
                             __LINE__);
    QString value;
    if (m_request->FindHeader(headerName, value))
        return true;
    if (win::GetLastError() == ERROR_WINHTTP_HEADER_NOT_FOUND)
        return false;
    ThrowHttpError(__FILE__, __LINE__);
}

QString CHTTPRequest::QueryHeader(const QString& headerName)
{
    env::CContextScope scope(u"Querying headers", pmx::FormatNamedValue(u"headerName", headerName), __FILE__,
                             __LINE__);
    QString value;
    if (m_request->FindHeader(headerName, value))
        return value;
    if (win::GetLastError() == ERROR_WINHTTP_HEADER_NOT_FOUND)
        return QString();
    ThrowHttpError(__FILE__, __LINE__);
}

DWORD CHTTPRequest::GetStatusCode()
{
    DWORD status = 0;
    if (!m_request->GetStatus(status))
        ThrowHttpError(__FILE__, __LINE__);
    return status;
}

QString CHTTPRequest::GetStatusText()
{
    return GetHttpStatusText(GetStatusCode());
}

// Clears length first, so every false return leaves 0, whatever the caller passed in.
bool CHTTPRequest::GetContentLength(DWORD& length)
{
    length = 0;
    QString text;
    if (!m_request->FindHeader(u"Content-Length"_s, text) || text.isEmpty())
        return false;
    // toULongLong would accept a sign or surrounding spaces, as in "+12"; the digit test rejects
    // them along with "12abc".
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    // 4294967295 still fits into a DWORD; 4294967296 would be cut to 0 by the cast and is refused.
    if (!ok || value > 0xFFFFFFFFull)
        return false;
    length = static_cast<DWORD>(value);
    return true;
}

// Bytes written before a failure stay in the stream, so after an exception the output can hold
// part of the body.
void CHTTPRequest::ReadResponse(std::ostream& out)
{
    env::CContextScope scope(u"Reading response from server", nullptr, __FILE__, __LINE__);
    bool streamFailed = false;
    if (m_request->ReadBody(out, streamFailed))
        return;
    // A failed stream is local output and not a network error, so it gets its own message instead
    // of one made from the last error.
    if (streamFailed)
        throw env::CExceptionUser(
            u"Error writing response to file"_s,
            pmx::FormatNamedValue(u"os.flags()", pmx::IntToString(static_cast<int>(out.flags()))), __FILE__,
            __LINE__);
    ThrowLastError(__LINE__);
}
} // namespace winx
