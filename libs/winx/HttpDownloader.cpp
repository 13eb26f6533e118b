#include "winx/HttpDownloader.h"

#include "winx/HTTPRequest.h"
#include "winx/HTTPSession.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "pmx/DescribeObject.h"
#include "pmx/StringUtil.h"
#include "win/AtomicFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <QStringDecoder>

#include <ostream>
#include <streambuf>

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

// A file name without any folders, so that it can never lead outside a folder it is put in.
QString NameWithoutFolders(QString name)
{
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(cut + 1);
    if (name == u"." || name == u"..")
        name.clear();
    return name;
}

// The name part of a Content-Disposition file name without any folders; quotes and the parameters
// that follow stay as they were.
QString WithoutFolders(const QString& value)
{
    const bool quoted = value.startsWith(u'"');
    qsizetype nameEnd = quoted ? value.indexOf(u'"', 1) : value.indexOf(u';');
    if (nameEnd < 0)
        nameEnd = value.size();
    const qsizetype nameStart = quoted ? 1 : 0;
    const QString name = NameWithoutFolders(value.mid(nameStart, nameEnd - nameStart));
    return value.left(nameStart) + name + value.mid(nameEnd);
}

// The name of an extended "filename*=charset'language'percent-encoded" parameter, decoded; null when
// the header has none or it cannot be read (an unknown character set, a broken escape).
QString ExtendedFileName(const QString& disposition)
{
    static const QString token = u"filename*="_s;
    const qsizetype at = disposition.indexOf(token, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    QString value = disposition.mid(at + token.size());
    value = value.left(value.indexOf(u';')).trimmed();
    const qsizetype quote1 = value.indexOf(u'\'');
    const qsizetype quote2 = quote1 < 0 ? -1 : value.indexOf(u'\'', quote1 + 1);
    if (quote2 < 0)
        return QString();
    const QString charset = value.left(quote1);
    QByteArray bytes;
    const QByteArray encoded = value.mid(quote2 + 1).toLatin1();
    for (qsizetype i = 0; i < encoded.size(); ++i)
    {
        if (encoded.at(i) != '%')
        {
            bytes += encoded.at(i);
            continue;
        }
        bool ok = false;
        const int byte = encoded.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok || i + 2 >= encoded.size())
            return QString();
        bytes += static_cast<char>(byte);
        i += 2;
    }
    if (charset.compare(u"UTF-8", Qt::CaseInsensitive) == 0)
    {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = utf8.decode(bytes);
        return utf8.hasError() ? QString() : NameWithoutFolders(name);
    }
    if (charset.compare(u"ISO-8859-1", Qt::CaseInsensitive) == 0)
        return NameWithoutFolders(QString::fromLatin1(bytes));
    return QString();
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

// Writes a response into the temporary file, never more than the limit (-1: none).
class CLimitedFileBuffer : public std::streambuf
{
public:
    CLimitedFileBuffer(win::CAtomicFile& file, qint64 limit) : m_file(file), m_limit(limit) {}
    bool Over() const { return m_over; }
    qint64 Written() const { return m_written; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        if (m_limit >= 0 && m_written + count > m_limit)
        {
            m_over = true;
            return 0;
        }
        if (!m_file.Write(data, static_cast<std::size_t>(count)))
            return 0;
        m_written += count;
        return count;
    }
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

private:
    win::CAtomicFile& m_file;
    qint64 m_limit;
    qint64 m_written = 0;
    bool m_over = false;
};

[[noreturn]] void ThrowWriteFailure(const win::CAtomicFile& file, const char* source, int line)
{
    throw env::CExceptionUser(u"Error writing response to file"_s,
                              pmx::FormatNamedValue(u"fileName", file.Target()) + u' ' + file.ErrorText(),
                              source, line);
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
    const QString disposition = request->QueryHeader(WINHTTP_QUERY_CONTENT_DISPOSITION);
    // The extended form carries names that plain header text cannot; it comes first where both are given.
    m_fileName = ExtendedFileName(disposition);
    if (m_fileName.isNull())
        m_fileName = WithoutFolders(TextAfterToken(disposition, u"filename="_s));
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

    // A part is taken only where it is the one asked for: from the first byte missing, to the last byte
    // asked for or the end of the file, never beyond either.
    const qint64 askedLast = byteCount ? static_cast<qint64>(start) + *byteCount - 1 : -1;
    // The length as announced, also where it is too large for the response record.
    bool numeric = false;
    const qint64 length = request->QueryHeader(u"Content-Length"_s).trimmed().toLongLong(&numeric);
    const qint64 announced = numeric && length >= 0 ? length : -1;
    const QString rangeDetail =
        pmx::FormatNamedValue(u"Content-Range", request->QueryHeader(u"Content-Range"_s));
    if (status == 206)
    {
        bool asked = hasRange && last >= first && (total < 0 || last < total);
        if (asked && byteCount)
            asked = last == askedLast || (last < askedLast && last + 1 == total);
        else if (asked && total >= 0)
            asked = last + 1 == total;
        if (asked && announced >= 0)
            asked = announced == last - first + 1;
        if (!asked)
            throw env::CExceptionUser(u"The server did not send the part of the file that was asked for"_s,
                                      rangeDetail, __FILE__, __LINE__);
    }

    // A whole file never goes after the bytes already present.
    const bool whole = status == 200;
    const qint64 expected = status == 206 ? last - first + 1 : announced;
    const qint64 room = static_cast<qint64>(m_maximumSize) - (whole ? 0 : static_cast<qint64>(start));
    const QString sizeDetail = pmx::FormatNamedValue(u"maximumSize", QString::number(m_maximumSize));
    if (room < 0 || expected > room)
        throw env::CExceptionUser(u"The file is larger than allowed"_s, sizeDetail, __FILE__, __LINE__);

    // Weak tags may not guard a range: then the date of the last change does.
    const QString validator =
        !etag.isEmpty() && !etag.startsWith(u"W/") ? etag : request->QueryHeader(u"Last-Modified"_s);

    // The file is replaced only by a download that is complete and verified; until then it keeps what it
    // held, so a failure never costs a good earlier file.
    win::CAtomicFile temporary(file);
    if (!temporary.Open())
        ThrowWriteFailure(temporary, __FILE__, __LINE__);
    if (!whole && start > 0)
    {
        QFile present(file);
        if (!present.open(QIODevice::ReadOnly) || !temporary.Write(present.read(start)) ||
            temporary.Size() != static_cast<qint64>(start))
            ThrowWriteFailure(temporary, __FILE__, __LINE__);
    }
    CLimitedFileBuffer buffer(temporary, expected >= 0 ? expected : room);
    std::ostream out(&buffer);
    try
    {
        request->ReadResponse(out);
    }
    catch (const env::CExceptionUser&)
    {
        // The file's own failure (a full disk) says more than the stream's state.
        if (temporary.Error() != 0)
            ThrowWriteFailure(temporary, __FILE__, __LINE__);
        if (!buffer.Over())
            throw;
        if (status == 206)
            throw env::CExceptionUser(u"The server sent more than the part of the file that was asked for"_s,
                                      rangeDetail, __FILE__, __LINE__);
        throw env::CExceptionUser(u"The file is larger than allowed"_s, sizeDetail, __FILE__, __LINE__);
    }
    if (expected >= 0 && buffer.Written() != expected)
        throw env::CExceptionUser(u"The download ended with the wrong size"_s,
                                  pmx::FormatNamedValue(u"expected", QString::number(expected)) + u' ' +
                                      pmx::FormatNamedValue(u"received", QString::number(buffer.Written())),
                                  __FILE__, __LINE__);

    const bool complete = whole || (hasRange && total >= 0 && last + 1 == total);
    // The digest covers the whole file, so it can be checked once the file is complete.
    if (complete && info.GetMD5().size() == 32)
    {
        const QString actual = FileMD5(temporary.TemporaryPath());
        if (actual != info.GetMD5())
        {
            // Bytes already present took part in the damage: nothing of them may be resumed either.
            if (!whole)
                Empty(file);
            m_validator.clear();
            m_etag.clear();
            throw env::CExceptionUser(u"The downloaded file is damaged"_s,
                                      pmx::FormatNamedValue(u"MD5", info.GetMD5()) + u' ' +
                                          pmx::FormatNamedValue(u"fileMD5", actual),
                                      __FILE__, __LINE__);
        }
    }
    if (!temporary.Commit())
        ThrowWriteFailure(temporary, __FILE__, __LINE__);

    // What the file holds now came from this response: its rest can be asked for under the same
    // validator.
    m_etag = etag;
    m_validator = validator;
    m_resumeFile = file;
    m_resumeSize = static_cast<qint64>(FileSize(file));
    return info;
}
} // namespace winx
