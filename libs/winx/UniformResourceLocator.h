#pragma once
// A parsed http or https URL: made canonical (unsafe characters escaped), cracked into its parts and put
// back together.

#include "win/Types.h"

#include <QString>

namespace winx
{
class CUniformResourceLocator
{
public:
    // Throws what Parse throws.
    explicit CUniformResourceLocator(const QString& url);

    // Replaces every part. Throws env::CExceptionUser when the text cannot be made canonical or is not an
    // http or https URL.
    void Parse(const QString& url);

    QString GetUrl() const { return m_url; }
    QString GetScheme() const { return m_scheme; }
    QString GetHostName() const { return m_host; }
    QString GetUserName() const { return m_userName; }
    QString GetPassword() const { return m_password; }
    QString GetUrlPath() const { return m_path; }
    QString GetExtraInfo() const { return m_extra; }
    WORD GetPort() const { return m_port; }
    bool IsSecure() const { return m_secure; }

private:
    QString m_url;
    QString m_scheme;
    QString m_host;
    QString m_userName;
    QString m_password;
    QString m_path;
    QString m_extra;
    bool m_secure = false;
    WORD m_port = 0;
};

// The canonical form of a URL: the scheme in lower case, "." and ".." path segments resolved, an empty
// path of a URL with a host made "/", and characters that may be altered in transport (controls,
// spaces, non-ASCII, and " < > \ ^ ` { | }) escaped as %XX of their UTF-8 bytes. Existing escapes stay.
// Returns E_POINTER when the result would not fit in capacity characters.
HRESULT CanonicalizeUrl(const QString& url, QString& canonical, int capacity);
} // namespace winx
