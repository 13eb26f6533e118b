#include "shell/DownloadNotices.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Notices.h"
#include "env/ContextScope.h"
#include "env/Exception.h"
#include "file/FileName.h"
#include "file/StandardFolder.h"
#include "pmx/ProfileRegistryKey.h"
#include "pmx/ProgressMonitor.h"
#include "pmx/DescribeObject.h"
#include "pvc/DateTimeSpan.h"
#include "pvcui/DateTimeFormatterDB.h"
#include "win/AtomicFile.h"
#include "winx/HTTP.h"
#include "winx/HttpDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace
{
constexpr QByteArrayView kOpenTag = "<date>";
constexpr QByteArrayView kCloseTag = "</date>";

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The whole file, or nothing when it cannot be read whole or is larger than any notices file.
bool ReadWhole(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxNoticesFileBytes)
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError && bytes.size() == file.size();
}

[[noreturn]] void ThrowInstallFailure(const QString& target, const QString& reason, const char* source,
                                      int line)
{
    throw env::CExceptionUser(u"Failed to replace existing notices file"_s,
                              pmx::FormatNamedValue(u"newNoticesFile", target) + u' ' + reason, source, line);
}
} // namespace

QString GetNoticesUrl()
{
    return pmx::CProfileLocalMachine(u"Notices"_s).GetString(u"Notices URL"_s, QString(), true);
}

QString GetNoticesFilePath()
{
    return file::GetStandardFolder(7).AsString() + u"Notices.xml"_s;
}

QString FormatNoticesDate(const pvc::CDateTime& date)
{
    const std::shared_ptr<pvcui::CDateTimeFormatterDB> db = hv::GetApplicationDateTimes();
    QString text;
    if (const auto formatter = db->Get(1, 0, db->GetTimeZone(), db->GetLocale(), db->GetDstMode()))
        formatter->Format(text, date);
    return text;
}

pvc::CDateTime SniffNoticesIssueDate(QByteArrayView bytes)
{
    // By hand rather than with a regular expression: a 16 MB line would exhaust the stack of a
    // backtracking matcher, and this is one pass over the bytes.
    qsizetype from = 0;
    while (true)
    {
        const qsizetype open = bytes.indexOf(kOpenTag, from);
        if (open < 0)
            return pvc::CDateTime();
        const qsizetype textStart = open + kOpenTag.size();
        qsizetype lineEnd = textStart;
        while (lineEnd < bytes.size() && !IsLineEnd(bytes[lineEnd]))
            ++lineEnd;
        const QByteArrayView line = bytes.sliced(textStart, lineEnd - textStart);
        const qsizetype close = line.lastIndexOf(kCloseTag);
        // A date is ASCII: bytes outside it make no date whichever code page they come from.
        if (close >= 0)
            return pvc::CDateTime::FromIso8601(QString::fromLatin1(line.first(close)));
        from = lineEnd;
    }
}

CNoticesDownloader::CNoticesDownloader(const QString& url) : m_url(url.trimmed())
{
    if (m_url.isEmpty())
        throw env::CExceptionUser(u"No address is set for the notices"_s, u"Notices URL"_s, __FILE__,
                                  __LINE__);
    if (!m_url.contains(u"://"_s))
        m_url.prepend(u"http://"_s);
    m_root = std::make_unique<winx::CHTTPRoot>(u"Zelvane"_s);
    // An https address keeps the client's certificate checks.
    m_downloader = std::make_unique<winx::CHttpDownloader>(*m_root, m_url, QString(), QString(), QString(),
                                                           QString(), QString());
    m_downloader->SetMaximumSize(static_cast<quint64>(kMaxNoticesFileBytes));
    // Made by exclusive creation in the user's private folder: nobody else can plant or read it.
    m_file = file::MakeUniqueFileName(u"tmp"_s, file::GetStandardFolder(12), u"Pellmark"_s);
    if (m_file.isEmpty())
        throw env::CExceptionUser(u"Failed to create a temporary file for the notices"_s,
                                  pmx::FormatNamedValue(u"folder", file::GetStandardFolder(12).AsString()),
                                  __FILE__, __LINE__);
}

CNoticesDownloader::~CNoticesDownloader()
{
    if (!m_file.isEmpty())
        QFile::remove(m_file);
}

void CNoticesDownloader::Fetch()
{
    env::CContextScope scope(u"Downloading Notices.xml", m_url, __FILE__, __LINE__);
    // The file is empty, so the whole remote file is asked for; a failed download leaves it empty.
    m_downloader->DownloadFile(m_file);
    m_fetched = true;
}

pvc::CDateTime CNoticesDownloader::GetRemoteIssueDate()
{
    Fetch();
    QByteArray bytes;
    if (!ReadWhole(m_file, bytes))
        return pvc::CDateTime();
    return SniffNoticesIssueDate(bytes);
}

void CNoticesDownloader::Download()
{
    // Asking again would append to the complete file or be refused as a range past its end.
    if (!m_fetched)
        Fetch();
}

QString DownloadNotices(CNotices& notices, pmx::CProgressMonitor& monitor, const QString& url)
{
    CNoticesDownloader downloader(url.isEmpty() ? GetNoticesUrl() : url);
    monitor.Start(2, u"Updating Notices"_s);
    const pvc::CDateTime remote = downloader.GetRemoteIssueDate();
    // Day numbers; an installed date that is unreadable is earlier than any, a remote one stops nothing.
    const pvc::CDateTime current = notices.GetIssueDate();
    if (!remote.IsUninitialised() && !current.IsUninitialised() && current.GetValue() >= remote.GetValue())
    {
        monitor.SetPosition(false, 2);
        return u"Notices are already up-to-date"_s;
    }
    monitor.Step(false);
    downloader.Download();
    monitor.Step(false);
    return InstallNoticesFile(notices, downloader.GetFileName());
}

QString InstallNoticesFile(CNotices& notices, const QString& path, const QString& targetPath)
{
    const QString target = targetPath.isEmpty() ? GetNoticesFilePath() : targetPath;
    CNotices candidate;
    candidate.Load(path);
    const int steps = pvc::CDateTime::CountSteps(candidate.GetIssueDate(), notices.GetIssueDate(),
                                                 pvc::CDateTimeSpan(0, 0, 0, 0, 500));
    if (steps == 0)
        return u"Notices are already up-to-date"_s;
    if (steps < 0)
        return u"Notices file is older than current notices"_s;

    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw env::CExceptionUser(u"Failed to create folder for notices file"_s,
                                  pmx::FormatNamedValue(u"noticesFile.FolderName()", folder), __FILE__,
                                  __LINE__);
    // The bytes that were just read as notices, as one read, so a short read cannot be installed.
    QByteArray bytes;
    if (!ReadWhole(path, bytes))
        ThrowInstallFailure(path, u"The file could not be read whole"_s, __FILE__, __LINE__);
    win::CAtomicFile file(target);
    if (!file.Open() || !file.Write(bytes) || file.Size() != bytes.size() || !file.Commit())
        ThrowInstallFailure(target, file.ErrorText(), __FILE__, __LINE__);
    // A file system that accepted the writes and the rename yet holds fewer bytes is no installation.
    if (QFileInfo(target).size() != bytes.size())
        ThrowInstallFailure(target, u"The file has the wrong size after writing"_s, __FILE__, __LINE__);
    notices.Load(target);
    return u"Notices updated to "_s + FormatNoticesDate(notices.GetIssueDate());
}
