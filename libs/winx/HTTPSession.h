#pragma once
// One connection of the HTTP client to one server.

#include "winx/HttpHandles.h"

#include <QString>

#include <memory>

namespace winx
{
class CHTTPRequest;

class CHTTPSession
{
public:
    // Connects on the root's session handle, which must outlive this session.
    CHTTPSession(SHttpSessionHandle* session, const QString& host, WORD port, bool autoDetect,
                 const QString& autoConfigUrl);
    ~CHTTPSession();
    CHTTPSession(const CHTTPSession&) = delete;
    CHTTPSession& operator=(const CHTTPSession&) = delete;

    // page: the URL path followed by the extra information.
    std::shared_ptr<CHTTPRequest> CreateRequest(const QString& verb, const QString& page, bool secure);

    // The address for which an automatic proxy would be looked up.
    QString GetBaseUrl() const { return m_baseUrl; }

private:
    void Connect(SHttpSessionHandle* session, const QString& host, WORD port);

    SHttpSessionHandle* m_session = nullptr;
    std::unique_ptr<SHttpConnectionHandle> m_connection;
    bool m_autoDetect = false;
    QString m_autoConfigUrl;
    QString m_baseUrl;
};
} // namespace winx
