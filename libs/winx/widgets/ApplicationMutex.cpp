#include "winx/widgets/ApplicationMutex.h"

#include "env/ContextScope.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QWidget>

#include <sys/file.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
constexpr std::size_t kRecordSize = 12;
constexpr QByteArrayView kActivate = "activate\n";
constexpr QByteArrayView kOpen = "open ";
// A longer line, or more files than this, ends the call: nobody hands over that much.
constexpr qint64 kMaxLine = 16 * 1024;
constexpr qsizetype kMaxFiles = 64;
// How long a later instance keeps trying to reach the first: it may still be starting its listener,
// or busy before its event loop runs.
constexpr int kConnectMilliseconds = 5000;
constexpr int kAnswerMilliseconds = 3000;
constexpr int kClaimAttempts = 5;

QString RuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString NameHash(const QString& name)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

int OpenNoInterrupt(const QString& path, int flags)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int FlockNoInterrupt(int fd, int operation)
{
    int result;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}
} // namespace

EHandOverLine ReadHandOverLine(QByteArrayView line, QString& file)
{
    if (line == kActivate)
        return EHandOverLine::Activate;
    if (line.size() > kMaxLine || !line.startsWith(kOpen) || !line.endsWith('\n'))
        return EHandOverLine::Refused;
    file = QUrl::fromPercentEncoding(line.sliced(kOpen.size()).chopped(1).toByteArray());
    return EHandOverLine::File;
}

CApplicationMutex::CApplicationMutex(const QString& name)
    : m_name(name.isNull() ? QCoreApplication::applicationName() + u" application mutex"_s : name)
{
}

CApplicationMutex::~CApplicationMutex()
{
    if (m_server)
        m_server->close(); // removes the socket file
    m_server.reset();
    if (m_fd >= 0)
    {
        // The record goes first, so nobody reads this instance's id once the claim is gone.
        if (::ftruncate(m_fd, 0) != 0)
        {
            // Nothing to do: the lock below still ends the claim.
        }
        ::close(m_fd);
    }
}

QString CApplicationMutex::GetLockFilePath() const
{
    // Any name makes a plain file name: path separators and the like are escaped, a long name hashed.
    QString stem = QString::fromLatin1(QUrl::toPercentEncoding(m_name, " "));
    if (stem.isEmpty() || stem.size() > 200)
        stem = NameHash(m_name);
    return RuntimeFolder() + u'/' + stem + u".lock"_s;
}

QString CApplicationMutex::GetSocketPath() const
{
    // Socket paths are short on this system (108 bytes), so the socket is named by a hash.
    return RuntimeFolder() + u"/zv-"_s + NameHash(m_name) + u".socket"_s;
}

CApplicationMutex::SRunningInstance CApplicationMutex::FindRunningInstance() const
{
    SRunningInstance instance;
    const int fd = OpenNoInterrupt(GetLockFilePath(), O_RDONLY);
    if (fd < 0)
        return instance;
    if (FlockNoInterrupt(fd, LOCK_SH | LOCK_NB) == 0)
    {
        // Nobody holds it: a file left by an instance that has ended.
        ::close(fd);
        return instance;
    }
    if (errno == EWOULDBLOCK)
    {
        instance.found = true;
        unsigned char record[kRecordSize] = {};
        if (::pread(fd, record, kRecordSize, 0) == ssize_t(kRecordSize))
        {
            std::uint64_t id = 0;
            for (int i = 7; i >= 0; --i)
                id = id << 8 | record[i];
            instance.processId = std::int64_t(id);
            instance.reserved = int(std::uint32_t(record[8]) | std::uint32_t(record[9]) << 8 |
                                    std::uint32_t(record[10]) << 16 | std::uint32_t(record[11]) << 24);
        }
    }
    ::close(fd);
    return instance;
}

bool CApplicationMutex::IsRunning(bool activate)
{
    env::CContextScope scope(u"Testing applicatiuon mutex", nullptr, __FILE__, __LINE__);
    const SRunningInstance instance = FindRunningInstance();
    if (instance.found && activate)
        ActivateOther();
    return instance.found;
}

bool CApplicationMutex::Lock(QWidget* mainWindow, bool activateOther)
{
    env::CContextScope scope(u"Locking application mutex", nullptr, __FILE__, __LINE__);
    if (m_fd >= 0)
        return true;
    const QString folder = RuntimeFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    const int fd = OpenNoInterrupt(GetLockFilePath(), O_RDWR | O_CREAT);
    if (fd < 0)
        return false;
    // A later start testing for this one holds the lock for an instant; only a holder that stays is one.
    bool claimed = false;
    int error = 0;
    for (int attempt = 0; attempt < kClaimAttempts && !claimed; ++attempt)
    {
        if (attempt > 0)
            QThread::msleep(10);
        claimed = FlockNoInterrupt(fd, LOCK_EX | LOCK_NB) == 0;
        error = claimed ? 0 : errno;
        if (error != 0 && error != EWOULDBLOCK)
            break;
    }
    if (!claimed)
    {
        const bool held = error == EWOULDBLOCK;
        ::close(fd);
        if (held && activateOther)
            ActivateOther();
        return false;
    }
    m_fd = fd;
    m_mainWindow = mainWindow;
    // An instance that ended without its destructor left its record; nobody may read that id as ours.
    const bool cleared = ::ftruncate(fd, 0) == 0;

    // Only the holder of the lock may take the socket name over from an instance that ended without
    // closing it.
    QLocalServer::removeServer(GetSocketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { Serve(); });
    m_server->listen(GetSocketPath()); // without it the claim holds; later starts just cannot call

    // The record comes last: a complete one says the listener is there.
    unsigned char record[kRecordSize] = {};
    std::uint64_t id = std::uint64_t(std::int64_t(QCoreApplication::applicationPid()));
    for (int i = 0; i < 8; ++i, id >>= 8)
        record[i] = static_cast<unsigned char>(id & 0xFF);
    if (!cleared || ::pwrite(fd, record, kRecordSize, 0) != ssize_t(kRecordSize))
    {
        // The claim stands without its record; later starts find it and find no id.
    }
    return true;
}

void CApplicationMutex::Serve()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection())
    {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto files = std::make_shared<QStringList>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket,
                         [this, socket, files]
                         {
                             // Whole lines only; anything but the file lines and the one request ends the
                             // call, and files count only when the request follows them.
                             while (socket->canReadLine())
                             {
                                 const QByteArray line = socket->readLine(kMaxLine + 1);
                                 QString file;
                                 const EHandOverLine kind = ReadHandOverLine(line, file);
                                 if (kind == EHandOverLine::Activate)
                                 {
                                     // Answered and hung up before any file is handled: a handler may
                                     // show a message whose loop sees the later start give up and this
                                     // socket go. The files wait for the next turn of the loop.
                                     socket->write(ActivateWindow(m_mainWindow) ? "1\n" : "0\n");
                                     socket->flush();
                                     socket->disconnectFromServer();
                                     if (!files->isEmpty())
                                         QMetaObject::invokeMethod(
                                             m_server.get(), [this, handed = *files] { HandleFiles(handed); },
                                             Qt::QueuedConnection);
                                     return;
                                 }
                                 if (kind == EHandOverLine::Refused || files->size() == kMaxFiles)
                                 {
                                     socket->disconnectFromServer();
                                     return;
                                 }
                                 files->append(file);
                             }
                             if (socket->bytesAvailable() > kMaxLine)
                                 socket->disconnectFromServer();
                         });
    }
}

void CApplicationMutex::HandleFiles(const QStringList& files)
{
    for (const QString& file : files)
        if (m_fileHandler)
            m_fileHandler(file);
}

bool CApplicationMutex::ActivateOther() const
{
    QLocalSocket socket;
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;)
    {
        socket.connectToServer(GetSocketPath());
        if (socket.waitForConnected(1000))
            break;
        if (elapsed.elapsed() > kConnectMilliseconds || !FindRunningInstance().found)
            return false;
        QThread::msleep(20); // the holder has the lock but may not listen yet
    }
    for (const QString& file : m_handOver)
        socket.write(kOpen.toByteArray() + QUrl::toPercentEncoding(file, "/") + '\n');
    socket.write(kActivate.data(), kActivate.size());
    if (!socket.waitForBytesWritten(1000))
        return false;
    // The holder answers from its event loop; if that is busy, the request waits for it anyway.
    QByteArray answer;
    while (answer.size() < 2 && socket.waitForReadyRead(kAnswerMilliseconds))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return answer.startsWith("1");
}

bool ActivateWindow(QWidget* window)
{
    if (!window)
        return false;
    window->showNormal();
    window->raise();
    window->activateWindow();
    return true;
}
} // namespace winx
