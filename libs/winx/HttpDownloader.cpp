#include "winx/HttpDownloader.h"

#include "winx/HTTPRequest.h"
#include "winx/HTTPSession.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "pmx/DescribeObject.h"
#include "pmx/StringUtil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <fstream>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
constexpr quint64 kNoSize = ~quint64(0);

// The file's size; all bits set for a missing or unreadable file.
quint64 FileSize(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() && info.isFile() ? static_cast<quint64>(info.size()) : kNoSize;
}

// The name part of a Content-Disposition file name without any folders, so that it can never lead
// outside a folder it is put in; quotes and the parameters that follow stay as they were.
QString WithoutFolders(const QString& value)
{
    const bool quoted = value.startsWith(u'"');
    qsizetype nameEnd = quoted ? value.indexOf(u'"', 1) : value.indexOf(u';');
    if (nameEnd < 0)
        nameEnd = value.size();
    const qsizetype nameStart = quoted ? 1 : 0;
    QString name = value.mid(nameStart, nameEnd - nameStart);
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(cut + 1);
    if (name == u"." || name == u"..")
        name.clear();
    return value.left(nameStart) + name + value.mid(nameEnd);
}

// The first position of a "bytes first-last/total" Content-Range, with the last and the total (-1
// when unknown); false when the text is not one.
bool ParseContentRange(const QString& text, qint64& first, qint64& last, qint64& total)
{
    const QString t = text.trimmed();
    if (!t.startsWith(u"bytes ", Qt::CaseInsensitive))
        return false;
    const QString range = t.mid(6).trimmed();
    const qsizetype dash = range.indexOf(u'-');
    const qsizetype slash = range.indexOf(u'/');
    if (dash <= 0 || slash < dash)
        return false;
    bool okFirst = false;
    bool okLast = false;
    first = range.left(dash).toLongLong(&okFirst);
    last = range.mid(dash + 1, slash - dash - 1).toLongLong(&okLast);
    bool okTotal = false;
    total = range.mid(slash + 1).toLongLong(&okTotal);
    if (!okTotal)
        total = -1;
    return okFirst && okLast;
}

QString FileMD5(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&f);
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

// The content is known to be wrong: nothing of it may be resumed or installed.
void Empty(const QString& file)
{
    QFile::resize(file, 0);
}
} // namespace

CHTTPResponseInfo::CHTTPResponseInfo(const std::shared_ptr<CHTTPRequest>& request)
{
    const DWORD status = request->GetStatusCode();
    if (status == 304)
    {
        m_notModified = true;
        return;
    }
    m_hasLength = request->GetContentLength(m_length);
    // A range beyond the end of a complete file is no failure.
    m_ok = status == 200 || status == 206 || (status == 416 && m_length == 0);
    m_fileName = WithoutFolders(
        TextAfterToken(request->QueryHeader(WINHTTP_QUERY_CONTENT_DISPOSITION), u"filename="_s));
    if (request->HasHeader(u"Digest"_s))
    {
        // Digest algorithm names ignore case: "MD5=" is as good as "md5=".
        const QString digest = request->QueryHeader(u"Digest"_s);
        const qsizetype at = digest.indexOf(u"md5=", 0, Qt::CaseInsensitive);
        const QString value = at < 0 ? QString() : digest.mid(at + 4);
        const std::string bytes = pmx::Base64Decode(value.toLatin1().toStdString());
        m_md5 = pmx::FormatHexBytes(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()), false);
    }
}

CHTTPHeaders::CHTTPHeaders(const QString& line1, const QString& line2, const QString& line3,
                           const QString& line4, const QString& line5)
    : m_lines{line1, line2, line3, line4, line5}
{
}

void CHTTPHeaders::SetRange(DWORD first)
{
    if (first != 0)
        m_lines[1] = u"Range:bytes=%1-"_s.arg(first);
}

void CHTTPHeaders::SetRange(DWORD first, DWORD last)
{
    m_lines[1] = u"Range:bytes=%1-%2"_s.arg(first).arg(last);
}

QString CHTTPHeaders::GetText() const
{
    QString text;
    for (const QString& line : m_lines)
    {
        if (!text.isEmpty())
            text += u"\r\n";
        text += line;
    }
    return text;
}

CHttpDownloader::CHttpDownloader(CHTTPRoot& root, const QString& url, const QString& line1,
                                 const QString& line2, const QString& line3, const QString& line4,
                                 const QString& line5)
    : m_url(url), m_headers(line1, line2, line3, line4, line5)
{
    m_session = root.CreateSession(m_url.GetHostName(), m_url.GetPort());
}

CHttpDownloader::~CHttpDownloader() = default;

CHTTPResponseInfo CHttpDownloader::DownloadFile(const QString& file, std::optional<DWORD> byteCount)
{
    const QString fileDetail = pmx::FormatNamedValue(u"fileName", file);
    env::CContextScope scope(u"Downloading a file", fileDetail, __FILE__, __LINE__);
    const quint64 size = FileSize(file);
    if (byteCount && size == *byteCount)
        throw env::CExceptionUser(u"Already downloaded file"_s, fileDetail, __FILE__, __LINE__);
    const DWORD start = size != kNoSize ? static_cast<DWORD>(size) : 0;

    // The lines given at construction stay as they were: each download sets its own range.
    CHTTPHeaders headers = m_headers;
    if (byteCount)
        headers.SetRange(start, start + *byteCount - 1);
    else
        headers.SetRange(start);
    QString text = headers.GetText();
    // A resumed request gets the rest only from the file whose beginning it already has; a file that
    // changed on the server since comes whole.
    const bool resuming = start != 0;
    const bool known = resuming && file == m_resumeFile && static_cast<qint64>(size) == m_resumeSize;
    const QString knownEtag = known ? m_etag : QString();
    if (known && !m_validator.isEmpty())
        text += u"\r\nIf-Range:"_s + m_validator;

    const auto request =
        m_session->CreateRequest(u"GET"_s, m_url.GetUrlPath() + m_url.GetExtraInfo(), m_url.IsSecure());
    request->Send(text, nullptr, 0);
    const CHTTPResponseInfo info(request);
    if (info.IsNotModified())
        return info;
    const DWORD status = request->GetStatusCode();
    if (!info.IsOk())
        throw env::CExceptionUser(
            request->GetStatusText(),
            pmx::FormatNamedValue(u"request->Status()", pmx::FormatUnsignedLong(status)), __FILE__, __LINE__);
    // The file is complete already; whatever body came with the answer is not part of it.
    if (status == 416)
        return info;

    const QString etag = request->QueryHeader(u"ETag"_s);
    qint64 first = 0;
    qint64 last = -1;
    qint64 total = -1;
    const bool hasRange =
        status == 206 && ParseContentRange(request->QueryHeader(u"Content-Range"_s), first, last, total);
    if (status == 206 &&
        ((hasRange && first != start) || (!knownEtag.isEmpty() && !etag.isEmpty() && etag != knownEtag)))
    {
        Empty(file);
        m_validator.clear();
        m_etag.clear();
        throw env::CExceptionUser(u"The file on the server changed during the download"_s, fileDetail,
                                  __FILE__, __LINE__);
    }

    // Weak tags may not guard a range: then the date of the last change does.
    const QString validator =
        !etag.isEmpty() && !etag.startsWith(u"W/") ? etag : request->QueryHeader(u"Last-Modified"_s);
    // What the file holds now came from this response, even when the body breaks off: its rest can be
    // asked for under the same validator.
    const auto remember = [&]
    {
        m_etag = etag;
        m_validator = validator;
        m_resumeFile = file;
        m_resumeSize = static_cast<qint64>(FileSize(file));
    };

    // A whole file never goes after the bytes already present.
    const bool whole = status == 200;
    std::ofstream out(QFile::encodeName(file).constData(),
                      std::ios::out | std::ios::binary | (whole ? std::ios::trunc : std::ios::app));
    try
    {
        request->ReadResponse(out);
    }
    catch (...)
    {
        out.close();
        remember();
        throw;
    }
    out.close();
    // Bytes that only reach the disk on closing can fail there too.
    if (out.fail())
        throw env::CExceptionUser(
            u"Error writing response to file"_s,
            pmx::FormatNamedValue(u"os.flags()", pmx::IntToString(static_cast<int>(out.flags()))), __FILE__,
            __LINE__);

    const quint64 newSize = FileSize(file);
    const bool complete =
        whole || (hasRange && total >= 0 && last + 1 == total && newSize == static_cast<quint64>(total));
    // The digest covers the whole file, so it can be checked once the file is complete.
    if (complete && info.GetMD5().size() == 32)
    {
        const QString actual = FileMD5(file);
        if (actual != info.GetMD5())
        {
            Empty(file);
            m_validator.clear();
            m_etag.clear();
            throw env::CExceptionUser(u"The downloaded file is damaged"_s,
                                      pmx::FormatNamedValue(u"MD5", info.GetMD5()) + u' ' +
                                          pmx::FormatNamedValue(u"fileMD5", actual),
                                      __FILE__, __LINE__);
        }
    }

    remember();
    return info;
}
} // namespace winx
