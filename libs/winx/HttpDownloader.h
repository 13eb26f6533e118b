#pragma once
// Fetching a URL into a file with GET: the whole file, the rest of a partial file, or a given number of
// bytes after those already present.

#include "winx/HTTP.h"
#include "winx/UniformResourceLocator.h"

#include <QString>

#include <concepts>
#include <memory>
#include <optional>

namespace winx
{
class CHTTPRequest;
class CHTTPSession;

// What a response says about itself.
class CHTTPResponseInfo
{
public:
    explicit CHTTPResponseInfo(const std::shared_ptr<CHTTPRequest>& request);

    bool IsOk() const { return m_ok; }
    bool IsNotModified() const { return m_notModified; }
    bool HasLength() const { return m_hasLength; }
    DWORD GetLength() const { return m_length; }
    // The Content-Disposition file name as sent (quotes and later parameters kept), without folders; an
    // extended "filename*=" name is decoded.
    QString GetFileName() const { return m_fileName; }
    // The digest of a "Digest: md5=" header in upper-case hexadecimal; empty without one.
    QString GetMD5() const { return m_md5; }

private:
    bool m_ok = false;
    bool m_notModified = false;
    bool m_hasLength = false;
    DWORD m_length = 0;
    QString m_fileName;
    QString m_md5;
};

// Five header lines in a fixed order, each complete ("Name:value") or empty; the second is the range.
class CHTTPHeaders
{
public:
    CHTTPHeaders() = default;
    CHTTPHeaders(const QString& line1, const QString& line2, const QString& line3, const QString& line4,
                 const QString& line5);

    // "Range:bytes=first-" when first is not 0; 0 leaves the lines as they are.
    void SetRange(DWORD first);
    // "Range:bytes=first-last".
    void SetRange(DWORD first, DWORD last);
    // The lines joined by CR LF, empty ones included.
    QString GetText() const;

private:
    QString m_lines[5];
};

class CHttpDownloader
{
public:
    // Parses the URL and opens a session to its server. The root must outlive the downloader.
    CHttpDownloader(CHTTPRoot& root, const QString& url, const QString& line1, const QString& line2,
                    const QString& line3, const QString& line4, const QString& line5);
    ~CHttpDownloader();
    CHttpDownloader(const CHttpDownloader&) = delete;
    CHttpDownloader& operator=(const CHttpDownloader&) = delete;

    // Appends what follows the bytes already in the file: all of it, or byteCount bytes. The download goes
    // to a temporary file beside it, which replaces the file only when the answer was the part asked for,
    // arrived whole and, once the file is complete, matches its digest; any other failure leaves the file
    // as it was. An answer with the whole file replaces what the file held; bytes already present that
    // are known to be wrong (digest mismatch, changed on the server) are emptied before the failure is
    // thrown, so that they are never resumed.
    CHTTPResponseInfo DownloadFile(const QString& file, std::optional<DWORD> byteCount = std::nullopt);
    // For a file::CFileName (the file library builds on this one, so it is taken by its shape).
    template <class FileName>
    requires requires(const FileName& f)
    {
        {
            f.AsString()
            } -> std::convertible_to<QString>;
    }
    CHTTPResponseInfo DownloadFile(const FileName& file, std::optional<DWORD> byteCount = std::nullopt)
    {
        return DownloadFile(QString(file.AsString()), byteCount);
    }

    // The largest file a download may make (bytes already present included); a larger announced length
    // fails at once, a longer body as soon as it passes the limit.
    static constexpr quint64 kDefaultMaximumSize = 64ull * 1024 * 1024;
    void SetMaximumSize(quint64 bytes) { m_maximumSize = bytes; }

private:
    std::shared_ptr<CHTTPSession> m_session;
    CUniformResourceLocator m_url;
    CHTTPHeaders m_headers;
    // The validator of the last response written to m_resumeFile, good while it holds m_resumeSize
    // bytes: a resumed request asks for the rest only if the server's file is still that one.
    QString m_resumeFile;
    qint64 m_resumeSize = -1;
    QString m_etag;
    QString m_validator;
    quint64 m_maximumSize = kDefaultMaximumSize;
};
} // namespace winx
