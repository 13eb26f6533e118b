#pragma once
// Bringing the notices up to date: from the address in the machine-wide settings, or from a file the user
// chose. A new file is installed as "Notices.xml" in the notices folder only when it reads as notices and
// its issue date is at least half a second later than the installed one; then the application's notices
// read it and tell their subscribers. The application's commands call these with its notices.
//
// Downloaded bytes are trusted for nothing: a download is limited in size, goes to a file of its own in
// the user's private temporary folder (removed afterwards), and reaches the installed file only through a
// checked atomic write; a bad file changes neither the installed file nor the notices.

#include "pvc/DateTime.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

class CNotices;

namespace pmx
{
class CProgressMonitor;
}

namespace winx
{
class CHTTPRoot;
class CHttpDownloader;
} // namespace winx

// The remote notices file is never this large; its installed copy is read whole.
inline constexpr qint64 kMaxNoticesFileBytes = qint64(16) << 20;

// "Notices URL" under the product's machine-wide "Notices" key; empty when missing.
QString GetNoticesUrl();
// The installed notices file: "Notices.xml" in the shared data folder of the program.
QString GetNoticesFilePath();
// The date as the program shows an issue date (a date without time).
QString FormatNoticesDate(const pvc::CDateTime& date);

// The issue date found by a plain text search for the first line holding "<date>" and a later "</date>":
// the text between the first of the one and the last of the other, read as ISO 8601. Uninitialised when no
// line has both or the text is no date (a date element over several lines, two dates on one line).
pvc::CDateTime SniffNoticesIssueDate(QByteArrayView bytes);

// One download of the remote notices file for one update.
class CNoticesDownloader
{
public:
    // An address without a scheme is taken as http. Throws when the address cannot be used or no
    // temporary file can be made.
    explicit CNoticesDownloader(const QString& url);
    // Removes the temporary file.
    ~CNoticesDownloader();
    CNoticesDownloader(const CNoticesDownloader&) = delete;
    CNoticesDownloader& operator=(const CNoticesDownloader&) = delete;

    // Fetches the remote file (one GET) and searches it for its issue date.
    pvc::CDateTime GetRemoteIssueDate();
    // Makes sure the temporary file holds the whole remote file; it is fetched again only when
    // GetRemoteIssueDate did not fetch it already.
    void Download();
    // Ends a fetch running on another thread, and any later one, as a failure. Safe from any thread.
    void Cancel();
    QString GetFileName() const { return m_file; }
    // The address as asked for (http added where it had no scheme).
    QString GetUrl() const { return m_url; }

private:
    void Fetch();

    QString m_url;
    std::unique_ptr<winx::CHTTPRoot> m_root;
    std::unique_ptr<winx::CHttpDownloader> m_downloader;
    QString m_file;
    bool m_fetched = false;
};

// The download road: the remote file is fetched once into a temporary file; when its issue date is found
// and is not later than the installed one the result is "Notices are already up-to-date", otherwise the
// file is installed (InstallNoticesFile). The fetch runs on a thread of its own while the calling thread
// handles its events, so a window keeps painting; a cancel request on the monitor ends the fetch at once,
// and one made before the installation stops it. A reply that does not read as notices is "Not a valid
// notices file" naming the address. Failures of the HTTP client and of the installation propagate. The
// monitor gets two steps. The url defaults to GetNoticesUrl.
QString DownloadNotices(CNotices& notices, pmx::CProgressMonitor& monitor, const QString& url = QString());

// Installs the file when its issue date is later than that of the notices by at least half a second,
// and returns "Notices updated to <date>"; "Notices are already up-to-date" or "Notices file is older
// than current notices" leave everything as it was. A file that does not read as notices throws and
// changes nothing. The target defaults to GetNoticesFilePath.
QString InstallNoticesFile(CNotices& notices, const QString& path, const QString& target = QString());
