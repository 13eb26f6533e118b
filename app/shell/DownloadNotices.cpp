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

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <functional>
#include <optional>
#include <thread>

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

// Runs the work on a thread of its own while this one goes on with its events, so that a window waiting
// for it keeps painting and its Stop button answers. A failure of the work comes back here, with the
// contexts it recorded on its thread. Without an application there are no events: the thread is waited for.
template <class Result, class Work> Result RunBesideEvents(Work work)
{
    Result result{};
    std::exception_ptr failure;
    env::CContextList contexts;
    std::optional<QEventLoop> events;
    if (QCoreApplication::instance())
        events.emplace();
    QEventLoop* loop = events ? &*events : nullptr;
    std::thread worker(
        [&]
        {
            try
            {
                result = work();
            }
            catch (...)
            {
                failure = std::current_exception();
                contexts = env::GetThreadContexts().TakeAll();
            }
            // Queued: the loop may not have started yet, and it lives on the other thread.
            if (loop)
                QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    if (loop)
        loop->exec();
    worker.join();
    if (failure)
    {
        for (env::SContext& context : contexts)
            env::GetThreadContexts().Append(std::move(context));
        std::rethrow_exception(failure);
    }
    return result;
}

// A cancel handler on the monitor while the scope lasts; a cancel requested already runs it at once.
class CCancelHandlerScope
{
public:
    CCancelHandlerScope(pmx::CProgressMonitor& monitor, const std::function<void()>& handler)
        : m_monitor(monitor), m_id(monitor.AddCancelHandler(handler))
    {
        if (monitor.IsCancelRequested())
            handler();
    }
    ~CCancelHandlerScope() { m_monitor.RemoveCancelHandler(m_id); }
    CCancelHandlerScope(const CCancelHandlerScope&) = delete;
    CCancelHandlerScope& operator=(const CCancelHandlerScope&) = delete;

private:
    pmx::CProgressMonitor& m_monitor;
    int m_id;
};

[[noreturn]] void ThrowInstallFailure(const QString& target, const QString& reason, const char* source,
                                      int line)
{
    throw env::CExceptionUser(u"Failed to replace existing notices file"_s,
                              pmx::FormatNamedValue(u"newNoticesFile", target) + u' ' + reason, source, line);
}

// Installs the file that was read as the candidate notices; see InstallNoticesFile.
QString InstallNotices(CNotices& notices, const CNotices& candidate, const QString& path, const QString& target)
{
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

void CNoticesDownloader::Cancel()
{
    m_root->Cancel();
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
    // Stop ends the transfer itself: a server that trickles would otherwise hold the road for a minute.
    const CCancelHandlerScope stop(monitor, [&downloader] { downloader.Cancel(); });
    const pvc::CDateTime remote =
        RunBesideEvents<pvc::CDateTime>([&downloader] { return downloader.GetRemoteIssueDate(); });
    // Day numbers; an installed date that is unreadable is earlier than any, a remote one stops nothing.
    const pvc::CDateTime current = notices.GetIssueDate();
    if (!remote.IsUninitialised() && !current.IsUninitialised() && current.GetValue() >= remote.GetValue())
    {
        monitor.SetPosition(false, 2);
        return u"Notices are already up-to-date"_s;
    }
    // A Stop that came after the last byte still keeps the installed notices.
    monitor.Step(true);
    downloader.Download();
    monitor.Step(false);
    CNotices candidate;
    try
    {
        candidate.Load(downloader.GetFileName());
    }
    catch (const env::CExceptionBase& e)
    {
        // The reader names only the temporary file: the user needs the address and what was wrong.
        QString reason = e.GetDetails();
        const QString temporary = u' ' + downloader.GetFileName();
        if (reason.endsWith(temporary))
            reason.chop(temporary.size());
        throw env::CExceptionUser(u"Not a valid notices file"_s,
                                  u"The reply from %1 is not a notices file: %2 (%3)"_s.arg(
                                      downloader.GetUrl(), e.GetDescription(), reason),
                                  __FILE__, __LINE__);
    }
    return InstallNotices(notices, candidate, downloader.GetFileName(), GetNoticesFilePath());
}

QString InstallNoticesFile(CNotices& notices, const QString& path, const QString& targetPath)
{
    CNotices candidate;
    candidate.Load(path);
    return InstallNotices(notices, candidate, path, targetPath.isEmpty() ? GetNoticesFilePath() : targetPath);
}
