#pragma once
// One HTTP request: send it with its header lines, then read the status, headers and body of the
// response. Failures are env::CExceptionUser with the texts of the WinHTTP error behind them; a transfer
// that the session's minimum rate ended is "The transfer was too slow", with the rate it fell to.

#include "winx/HTTP.h"
#include "winx/HttpHandles.h"

#include <QString>

#include <memory>
#include <ostream>

namespace winx
{
class CHTTPRequest
{
public:
    // Opens the request; a request that could not be made fails at Send.
    CHTTPRequest(SHttpSessionHandle* session, SHttpConnectionHandle* connection, const QString& verb,
                 const QString& baseUrl, const QString& page, bool secure, bool autoDetect,
                 const QString& autoConfigUrl);
    ~CHTTPRequest();
    CHTTPRequest(const CHTTPRequest&) = delete;
    CHTTPRequest& operator=(const CHTTPRequest&) = delete;

    // Sends the request (headers: lines separated by CR LF) and receives the response headers.
    void Send(const QString& headers, const void* optionalData, DWORD length);

    DWORD GetStatusCode();
    QString GetStatusText();
    // The Content-Length when present and numeric; else false with length 0. Never throws.
    bool GetContentLength(DWORD& length);
    // The header's value; empty when the response does not have it.
    QString QueryHeader(DWORD queryCode);
    QString QueryHeader(const QString& headerName);
    bool HasHeader(const QString& headerName);

    // Writes the whole response body to the stream.
    void ReadResponse(std::ostream& out);

    const SSecureFailure& GetSecureFailure() const { return m_secureFailure; }

private:
    // Throws for the failed call: the last error's texts, or those of a transfer that was too slow.
    [[noreturn]] void ThrowLastError(int line) const;
    // The value behind a query code; false with the last error set.
    bool Query(DWORD queryCode, QString& value) const;

    std::unique_ptr<CHttpTransfer> m_request;
    SSecureFailure m_secureFailure;
};

// The two texts of a failed WinHTTP call.
QString GetHttpErrorDescription(DWORD error);
QString GetHttpErrorDetails(DWORD error);

// "404 Not Found"; unknown codes give " Unknown status value " and the number.
QString GetHttpStatusText(DWORD status);

// What follows the first occurrence of the token, to the end of the text; empty when it does not occur.
QString TextAfterToken(const QString& text, const QString& token);
} // namespace winx
