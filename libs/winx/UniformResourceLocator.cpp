/*
 * Turns text into the parts of an http or https URL and builds a normalized URL from them. Parse
 * runs three steps in order: CanonicalizeUrl trims, escapes and resolves dot segments for any
 * scheme, CrackUrl splits the result and refuses what is not http or https, and CreateUrl joins
 * the parts again. CrackUrl relies on the escaping done before it, and reports its reason through
 * the last error, which Parse puts into the exception. The object's members change only after both
 * fallible steps have succeeded.
 */
#include "winx/UniformResourceLocator.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "env/Exception.h"
#include "win/LastError.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// Longest canonical text that Parse accepts, counted after escaping: a space takes three
// characters, as %20.
constexpr int kCanonicalCapacity = 2047;

// Compares ASCII ranges because QChar's own letter test would also take letters outside ASCII. A
// digit is refused in first place, so "1http:" has no scheme.
bool IsSchemeChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (first)
        return letter;
    return letter || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

// Length of the scheme in front of its ':', or 0 when the text has none.
qsizetype SchemeLength(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsSchemeChar(text.at(i), i == 0))
        ++i;
    return (i > 0 && i < text.size() && text.at(i) == u':') ? i : 0;
}

// '%' is not in the list, so escapes already in the text pass unchanged and canonical text is not
// escaped a second time.
bool IsUnsafe(char16_t u)
{
    if (u <= 0x20 || u >= 0x7F)
        return true;
    switch (u)
    {
    case u'"':
    case u'<':
    case u'>':
    case u'\\':
    case u'^':
    case u'`':
    case u'{':
    case u'|':
    case u'}':
        return true;
    default:
        return false;
    }
}

void AppendEscaped(QString& out, QStringView part)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    for (qsizetype i = 0; i < part.size(); ++i)
    {
        const char16_t u = part.at(i).unicode();
        if (!IsUnsafe(u))
        {
            out += QChar(u);
            continue;
        }
        // A surrogate pair is one character: escape its UTF-8 bytes together.
        qsizetype n = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < part.size() && part.at(i + 1).isLowSurrogate())
            n = 2;
        // For example U+00E9 becomes the bytes C3 A9 and is written as %C3%A9.
        const QByteArray bytes = part.mid(i, n).toUtf8();
        for (const char b : bytes)
        {
            const auto v = static_cast<unsigned char>(b);
            out += u'%';
            out += QChar(kHex[v >> 4]);
            out += QChar(kHex[v & 0xF]);
        }
        // Skips the second half of a pair; the loop's own step covers the first.
        i += n - 1;
    }
}

// "a/./b/../c" becomes "a/c"; ".." never climbs above the root.
QString RemoveDotSegments(const QString& path)
{
    if (!path.contains(u'.'))
        return path;
    // A path that starts with '/' gives an empty first element, which stands for the root.
    // "/a/../b" splits into "", "a", "..", "b" and joins again as "/b".
    const QStringList in = path.split(u'/');
    QStringList out;
    for (qsizetype i = 0; i < in.size(); ++i)
    {
        const QString& segment = in.at(i);
        const bool last = i + 1 == in.size();
        if (segment == u"." || segment == u"..")
        {
            // The size check keeps that first element, so "/.." becomes "/" and not an empty path.
            if (segment == u".." && out.size() > 1)
                out.removeLast();
            // A trailing dot segment still names a folder: keep its slash.
            if (last)
                out.append(QString());
            continue;
        }
        out.append(segment);
    }
    return out.join(u'/');
}
} // namespace

HRESULT CanonicalizeUrl(const QString& url, QString& canonical, int capacity)
{
    const QString text = url.trimmed();
    QString out;
    const qsizetype schemeLength = SchemeLength(text);
    if (schemeLength == 0)
    {
        // Only escaped: the text still has no scheme afterwards, so CrackUrl will refuse it.
        AppendEscaped(out, text);
    }
    else
    {
        out = text.left(schemeLength).toLower() + u':';
        QStringView rest = QStringView(text).mid(schemeLength + 1);
        if (rest.startsWith(u"//"))
        {
            rest = rest.mid(2);
            qsizetype end = 0;
            while (end < rest.size() && rest.at(end) != u'/' && rest.at(end) != u'?' && rest.at(end) != u'#')
                ++end;
            out += u"//";
            // Escaping a bad character in the host does not make it valid: "a b" becomes "a%20b",
            // and IsHost refuses the '%'.
            AppendEscaped(out, rest.left(end));
            rest = rest.mid(end);
            qsizetype pathEnd = 0;
            while (pathEnd < rest.size() && rest.at(pathEnd) != u'?' && rest.at(pathEnd) != u'#')
                ++pathEnd;
            // Only the path is resolved, so "../" inside a query stays. This runs before escaping
            // and looks for literal dots; a segment written as %2E is kept.
            QString path = RemoveDotSegments(rest.left(pathEnd).toString());
            if (path.isEmpty())
                path = u"/"_s;
            AppendEscaped(out, path);
            rest = rest.mid(pathEnd);
        }
        // Query and fragment: the first '#' starts the fragment, a later one is escaped.
        const qsizetype hash = rest.indexOf(u'#');
        if (hash < 0)
        {
            AppendEscaped(out, rest);
        }
        else
        {
            AppendEscaped(out, rest.left(hash));
            out += u'#';
            const QString fragment = rest.mid(hash + 1).toString();
            // "#a#b" becomes "#a%23b". Replacing first is harmless because AppendEscaped leaves
            // '%' alone.
            AppendEscaped(out, QString(fragment).replace(u'#', u"%23"_s));
        }
    }
    // canonical is written only on success; the caller's string is untouched when the text is too
    // long.
    if (out.size() > capacity)
        return E_POINTER;
    canonical = out;
    return S_OK;
}

namespace
{
// The result of CrackUrl and the input of CreateUrl. An IPv6 host keeps its brackets, and extra
// keeps its leading '?' or '#', so joining needs no separators for them.
struct SUrlParts
{
    QString scheme;
    QString host;
    QString userName;
    QString password;
    QString path;
    QString extra;
    bool secure = false;
    WORD port = 0;
};

// A host name (letters, digits, '-' and '.') or an IPv6 address in brackets. Anything else (a colon of a
// second port, an escaped control character) would make a URL that does not read back as itself.
bool IsHost(QStringView host)
{
    const bool bracketed = host.startsWith(u'[');
    if (bracketed)
    {
        // Below three characters there is nothing between the brackets, as in "[]".
        if (host.size() < 3 || !host.endsWith(u']'))
            return false;
        host = host.mid(1, host.size() - 2);
    }
    if (host.isEmpty())
        return false;
    for (const QChar c : host)
    {
        const char16_t u = c.unicode();
        const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        const bool digit = u >= u'0' && u <= u'9';
        const bool ok = bracketed ? hexLetter || digit || u == u':' || u == u'.'
                                  : letter || digit || u == u'-' || u == u'.';
        if (!ok)
            return false;
    }
    // Brackets need at least one colon inside: "[::1]" passes, "[1234]" does not.
    return !bracketed || host.contains(u':');
}

// Splits a canonical URL; false with the last error set when it is not an http or https URL.
bool CrackUrl(const QString& url, SUrlParts& parts)
{
    const qsizetype schemeLength = SchemeLength(url);
    const QString scheme = url.left(schemeLength);
    if (schemeLength == 0 || (scheme.compare(u"http", Qt::CaseInsensitive) != 0 &&
                              scheme.compare(u"https", Qt::CaseInsensitive) != 0))
    {
        win::SetLastError(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
        return false;
    }
    QStringView rest = QStringView(url).mid(schemeLength + 1);
    if (!rest.startsWith(u"//"))
    {
        win::SetLastError(ERROR_WINHTTP_INVALID_URL);
        return false;
    }
    rest = rest.mid(2);
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end) != u'/' && rest.at(end) != u'?' && rest.at(end) != u'#')
        ++end;
    QStringView authority = rest.left(end);
    rest = rest.mid(end);

    // Filled locally and copied out at the end, so parts is unchanged when the function returns
    // false.
    SUrlParts result;
    result.scheme = scheme;
    result.secure = scheme.compare(u"https", Qt::CaseInsensitive) == 0;
    // The last '@' ends the user info and the first ':' in it ends the user name: "u@v:p:q@h"
    // gives user "u@v", password "p:q" and host "h".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0)
    {
        const QStringView userInfo = authority.left(at);
        const qsizetype colon = userInfo.indexOf(u':');
        result.userName = userInfo.left(colon < 0 ? userInfo.size() : colon).toString();
        if (colon >= 0)
            result.password = userInfo.mid(colon + 1).toString();
        authority = authority.mid(at + 1);
    }
    QStringView portText;
    bool hasPort = false;
    // The colons inside the brackets must not be taken for the port's. In "[::1]:8080" the bracket
    // closes at index 4, so the port starts at index 6.
    if (authority.startsWith(u'['))
    {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0 || (close + 1 < authority.size() && authority.at(close + 1) != u':'))
        {
            win::SetLastError(ERROR_WINHTTP_INVALID_URL);
            return false;
        }
        result.host = authority.left(close + 1).toString();
        hasPort = close + 1 < authority.size();
        if (hasPort)
            portText = authority.mid(close + 2);
    }
    else
    {
        // With two colons, as in "h:80:81", the host becomes "h:80", which IsHost refuses below.
        const qsizetype colon = authority.lastIndexOf(u':');
        result.host = authority.left(colon < 0 ? authority.size() : colon).toString();
        hasPort = colon >= 0;
        if (hasPort)
            portText = authority.mid(colon + 1);
    }
    result.port = result.secure ? 443 : 80;
    if (hasPort && !portText.isEmpty())
    {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // toUInt can accept more than digits, such as a leading '+', so each character is checked
        // as well.
        for (const QChar c : portText)
            ok = ok && c.isDigit();
        if (!ok || port == 0 || port > 65535)
        {
            win::SetLastError(ERROR_WINHTTP_INVALID_URL);
            return false;
        }
        result.port = static_cast<WORD>(port);
    }
    if (!IsHost(result.host))
    {
        win::SetLastError(ERROR_WINHTTP_INVALID_URL);
        return false;
    }
    qsizetype pathEnd = 0;
    while (pathEnd < rest.size() && rest.at(pathEnd) != u'?' && rest.at(pathEnd) != u'#')
        ++pathEnd;
    result.path = rest.left(pathEnd).toString();
    result.extra = rest.mid(pathEnd).toString();
    parts = result;
    return true;
}

QString CreateUrl(const SUrlParts& parts)
{
    QString url = parts.scheme + u"://"_s;
    if (!parts.userName.isEmpty() || !parts.password.isEmpty())
    {
        url += parts.userName;
        if (!parts.password.isEmpty())
            url += u':' + parts.password;
        url += u'@';
    }
    url += parts.host;
    if (parts.port != (parts.secure ? 443 : 80))
        url += u':' + QString::number(parts.port);
    return url + parts.path + parts.extra;
}
} // namespace

CUniformResourceLocator::CUniformResourceLocator(const QString& url)
{
    Parse(url);
}

void CUniformResourceLocator::Parse(const QString& url)
{
    env::CContextScope scope(u"Constructing a URL", url, __FILE__, __LINE__);
    QString canonical;
    const HRESULT hr = CanonicalizeUrl(url, canonical, kCanonicalCapacity);
    // The only failure CanonicalizeUrl reports is a text longer than the capacity.
    if (FAILED(hr))
        throw env::CExceptionUser(u"Could not make URL canonical"_s, env::DescribeHResult(hr), __FILE__,
                                  __LINE__);
    SUrlParts parts;
    if (!CrackUrl(canonical, parts))
        throw env::CExceptionUser(u"Could not understand the URL"_s, env::GetLastErrorText(), __FILE__,
                                  __LINE__);
    // Nothing was assigned before this point, so a Parse that throws leaves the previous URL
    // whole.
    m_scheme = parts.scheme;
    m_host = parts.host;
    m_userName = parts.userName;
    m_password = parts.password;
    m_path = parts.path;
    m_extra = parts.extra;
    m_secure = parts.secure;
    m_port = parts.port;
    // Built from the parts and not copied from canonical, so a default port or empty user info is
    // already gone from GetUrl.
    m_url = CreateUrl(parts);
}
} // namespace winx
