#pragma once
// One running instance per user. The first instance claims a lock file in the user's runtime folder,
// named from the guard's name, with flock (the kernel frees it when the process ends, however it ends),
// and records its process id there: 12 bytes, the id as a signed 64-bit little-endian number, then a
// 32-bit 0. It also listens on a local socket beside the file; a later instance that finds the lock held
// sends "activate" there, and the first brings its main window to the front. Files the later start names
// go along, one "open <percent-encoded path>" line each before the request, and reach the first's handler.

#include <QPointer>
#include <QByteArrayView>
#include <QString>

#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QLocalServer;
class QWidget;

namespace winx
{
// One line a later instance sends the first: a file to open ("open " and the percent-encoded path), the
// activate request, or anything else, which ends the call. A line holds its final '\n'.
enum class EHandOverLine
{
    File,
    Activate,
    Refused,
};
EHandOverLine ReadHandOverLine(QByteArrayView line, QString& file);

class CApplicationMutex
{
public:
    struct SRunningInstance
    {
        bool found = false;
        std::int64_t processId = 0; // of the instance holding the lock; 0 while it has not written it
        int reserved = 0;           // the record's second value
    };

    // A null name means the application's name followed by " application mutex".
    explicit CApplicationMutex(const QString& name = QString());
    // Releases the claim: the next start runs normally.
    ~CApplicationMutex();
    CApplicationMutex(const CApplicationMutex&) = delete;
    CApplicationMutex& operator=(const CApplicationMutex&) = delete;

    // Whether another guard holds the claim; creates and claims nothing.
    SRunningInstance FindRunningInstance() const;
    // True when another instance holds the claim; with activate, its window is brought forward first.
    bool IsRunning(bool activate);
    // Claims the name for this instance, whose main window later instances bring forward. False when
    // another instance holds it (brought forward with activateOther) or the lock file cannot be made.
    bool Lock(QWidget* mainWindow, bool activateOther);

    // A later start: the files to hand to the running instance with the request to come forward.
    void SetHandOverFiles(const QStringList& paths) { m_handOver = paths; }
    // The running instance: what to do with each file a later start hands over, once the window has come
    // forward and the later start has its answer; the handler may run a dialog. Without a handler the
    // files are dropped.
    using FileHandler = std::function<void(const QString& path)>;
    void SetFileHandler(FileHandler handler) { m_fileHandler = std::move(handler); }

    const QString& GetName() const { return m_name; }
    QString GetLockFilePath() const;
    QString GetSocketPath() const;

private:
    bool ActivateOther() const;
    void Serve();
    void HandleFiles(const QStringList& files);

    QString m_name;
    int m_fd = -1;
    std::unique_ptr<QLocalServer> m_server;
    QPointer<QWidget> m_mainWindow;
    QStringList m_handOver;
    FileHandler m_fileHandler;
};

// Shows the window normally (a minimised one is restored), raises and activates it; false when there is
// no window.
bool ActivateWindow(QWidget* window);
} // namespace winx
