/*
 * Answers HTTP requests from a script so that client code can be tested against exact bytes,
 * cut-off bodies, stalls and endless streams. The constructor opens the socket and starts one
 * thread, which accepts a connection, parses and records the request, asks the handler for a
 * response, sends it and closes. The test thread shares the request list with it under a mutex,
 * and stops it through an atomic flag plus a pipe that ends pending waits. MakeResponse and the
 * free function Serve build responses for a handler to return, and CProxyEnvironment keeps proxy
 * settings from diverting the client.
 */
#pragma once
// For tests only: an HTTP server on 127.0.0.1 and an ephemeral port, answering one connection at a time
// with scripted bytes and recording each request it received. Nothing leaves the machine.

#include "win/Types.h"

#include <QByteArray>
#include <QList>
#include <QCryptographicHash>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace winx::testing
{
using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

// Headers stay in the order they arrived, duplicates included. A request body is not kept.
struct SReceivedRequest
{
    QByteArray method;
    QByteArray target;
    HeaderList headers;

    // Tells a missing header from one with an empty value; Header returns an empty array for both.
    bool Has(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // Names compare without regard to case, and the first of several equal headers wins.
    QByteArray Header(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return QByteArray();
    }
};

// The parts are played in a fixed order: bytes, then the repeats, then the hold. cutAfter shortens
// bytes only; repeats and hold still follow it.
struct SScriptedResponse
{
    // Everything the server sends on the connection.
    QByteArray bytes;
    // Sends only this many bytes, then closes (-1: all).
    qsizetype cutAfter = -1;
    // Waits this long after sending before closing.
    int holdMs = 0;
    // Then sends this piece so many times, pausing after each: endless or trickling headers or bodies
    // without keeping them in memory.
    QByteArray repeat;
    // The total can be far larger than memory: a piece of 1,024 bytes sent 5,000,000 times is
    // about 5 GB on the wire. 0 sends no repeats.
    qint64 repeatCount = 0;
    int pauseMs = 0;
};

// Content-Length counts the whole body, so a response shortened by cutAfter still announces the
// full size and the client sees a broken transfer. With withLength false, only the closing of the
// connection marks the end of the body.
inline QByteArray MakeResponse(int status, const QByteArray& reason, const HeaderList& headers,
                               const QByteArray& body, bool withLength = true)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (withLength)
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out + body;
}

// A file served as a web server would: ranges, If-Range, an ETag and optionally a Digest.
struct SServedFile
{
    QByteArray content;
    // When empty, no ETag header is sent.
    QByteArray etag;
    // When false, a Range header is ignored and the whole content is sent with status 200.
    bool ranges = true;
    // When false, the range is honoured even if the client's If-Range tag does not match.
    bool ifRange = true;
    bool digest = false;
    HeaderList extraHeaders;
};

// Encodes the 16 raw bytes of the hash, not their hexadecimal text, which gives 24 characters.
inline QByteArray Md5Base64(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64();
}

// Takes ranges of the form "bytes=first-" or "bytes=first-last". For 10 bytes of content,
// "bytes=4-" gives first 4 and last 9, so status 206, "bytes 4-9/10" and a body of 6 bytes.
inline SScriptedResponse Serve(const SReceivedRequest& request, const SServedFile& file)
{
    HeaderList headers = file.extraHeaders;
    if (!file.etag.isEmpty())
        headers.emplace_back("ETag", file.etag);
    // The digest covers the whole file even in a partial response, so a client can check the file
    // it has put together from several pieces.
    if (file.digest)
        headers.emplace_back("Digest", "md5=" + Md5Base64(file.content));
    const qsizetype size = file.content.size();
    QByteArray range = request.Header("Range");
    // A tag that no longer matches falls through to the full 200 response, so a client resuming an
    // outdated download has to start again.
    const bool rangeValid =
        file.ranges && range.startsWith("bytes=") &&
        (!file.ifRange || !request.Has("If-Range") || request.Header("If-Range") == file.etag);
    if (rangeValid)
    {
        range = range.mid(6);
        const qsizetype dash = range.indexOf('-');
        const qsizetype first = range.left(dash).toLongLong();
        qsizetype last = dash + 1 < range.size() ? range.mid(dash + 1).toLongLong() : size - 1;
        if (first >= size)
        {
            headers.emplace_back("Content-Range", "bytes */" + QByteArray::number(size));
            return {MakeResponse(416, "Requested Range Not Satisfiable", headers, QByteArray())};
        }
        // An end beyond the content is pulled back: "bytes=4-20" of 10 bytes ends at 9. Both ends
        // are inclusive, hence the + 1 in the length below.
        last = std::min(last, size - 1);
        headers.emplace_back("Content-Range", "bytes " + QByteArray::number(first) + '-' +
                                                  QByteArray::number(last) + '/' + QByteArray::number(size));
        return {MakeResponse(206, "Partial Content", headers, file.content.mid(first, last - first + 1))};
    }
    return {MakeResponse(200, "OK", headers, file.content)};
}

class CTestHttpServer
{
public:
    // Called on the server's thread with the request and its number (0 for the first).
    using Handler = std::function<SScriptedResponse(const SReceivedRequest&, int)>;

    // Once this returns, a client can connect at once, since the socket is already listening and
    // early connections wait in the queue. The thread starts last, when the members it uses are
    // set.
    explicit CTestHttpServer(Handler handler) : m_handler(std::move(handler))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // getsockname then tells which one it was.
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::pipe(m_wake) != 0)
            throw std::runtime_error("test server: no listening socket");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }

    // The order matters: the flag is set before the byte wakes the thread, and the descriptors are
    // closed only after the join, as the thread may still be using them. The byte is not read by
    // anyone, so later waits end at once too. The join also waits for a handler call in progress.
    ~CTestHttpServer()
    {
        m_stop = true;
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
        m_thread.join();
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

    WORD Port() const { return m_port; }
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(m_port) + path;
    }
    // Returns a copy taken under the lock, so the caller can examine it while the server records
    // further requests.
    std::vector<SReceivedRequest> Requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    // Includes the request being answered, as it is recorded before its handler runs.
    int RequestCount() const { return static_cast<int>(Requests().size()); }

private:
    // Waits for the socket or the stop signal; false on stop or time-out.
    bool WaitReadable(int fd, int timeoutMs)
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A hang-up or error counts as readable, so that the following recv reports it. A stop
        // signal wins even if data is waiting.
        return ::poll(fds, 2, timeoutMs) > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
               (fds[1].revents & POLLIN) == 0;
    }

    // Connections are served strictly one after another; the others wait in the listen queue. The
    // one-second limit merely brings the loop back to its stop check.
    void Run()
    {
        while (!m_stop)
        {
            if (!WaitReadable(m_listener, 1000))
                continue;
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // Serve returns early on a time-out or a lost client, and the connection is closed
            // here in each case.
            Serve(connection);
            ::close(connection);
        }
    }

    void Serve(int connection)
    {
        QByteArray received;
        char buffer[4096];
        // Bytes that are no request line (a TLS handshake) get the script at once.
        while (!received.contains("\r\n\r\n") &&
               (received.isEmpty() || std::isalpha(static_cast<unsigned char>(received.front()))))
        {
            // The two seconds apply to each wait, not to the whole request. A client that goes
            // silent or hangs up before its headers are complete is dropped unrecorded.
            if (!WaitReadable(connection, 2000))
                return;
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return;
            received.append(buffer, n);
        }
        SReceivedRequest request;
        // Without a blank line indexOf gives -1 and left(-1) is empty, so a connection that sent
        // no HTTP is recorded with an empty method and target.
        const QList<QByteArray> lines = received.left(received.indexOf("\r\n\r\n")).split('\n');
        const QList<QByteArray> words = lines.value(0).trimmed().split(' ');
        request.method = words.value(0);
        request.target = words.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i)
        {
            // Splits at the first colon only: "Host: a:80" gives the value "a:80". Trimming also
            // removes the carriage return left by the split at newlines.
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.emplace_back(lines.at(i).left(colon).trimmed(),
                                             lines.at(i).mid(colon + 1).trimmed());
        }
        int index = 0;
        {
            // Number and entry are taken under one lock, so a request's number is also its
            // position in Requests().
            std::lock_guard lock(m_mutex);
            index = static_cast<int>(m_requests.size());
            m_requests.push_back(request);
        }
        // Called without the lock, so a handler may itself call Requests(). It must not throw: an
        // exception leaving the thread's function ends the process.
        const SScriptedResponse response = m_handler(request, index);
        const QByteArray bytes =
            response.cutAfter >= 0 ? response.bytes.left(response.cutAfter) : response.bytes;
        if (!SendAll(connection, bytes))
            return;
        // An endless script ends when the client disconnects, which makes SendAll fail, or when
        // the server stops.
        for (qint64 i = 0; i < response.repeatCount && !m_stop; ++i)
        {
            if (!SendAll(connection, response.repeat))
                return;
            if (response.pauseMs > 0 && WaitForStop(response.pauseMs))
                return;
        }
        // Keeps the connection open but silent, as a stalled server would. The wake pipe is the
        // only thing waited for, so a stop cuts the hold short.
        if (response.holdMs > 0)
            WaitReadable(m_wake[0], response.holdMs);
    }

    bool SendAll(int connection, const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size())
        {
            // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
            // closed connection into an error; without it SIGPIPE would end the test process.
            const ssize_t n = ::send(connection, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Pauses; true when the server is stopping.
    bool WaitForStop(int ms)
    {
        pollfd fd = {m_wake[0], POLLIN, 0};
        return ::poll(&fd, 1, ms) > 0 || m_stop;
    }

    Handler m_handler;
    int m_listener = -1;
    // The server thread polls the first end; the destructor writes to the second.
    int m_wake[2] = {-1, -1};
    // Written before the thread starts and not changed afterwards, so it is read without the lock.
    WORD m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<SReceivedRequest> m_requests;
    std::thread m_thread;
};

// Clears the proxy variables for the test's lifetime, so that requests to 127.0.0.1 go direct.
class CProxyEnvironment
{
public:
    // The environment belongs to the whole process, so this object must exist before the client
    // under test reads the variables.
    CProxyEnvironment()
    {
        for (const char* name : kNames)
        {
            m_saved.emplace_back(name, qgetenv(name));
            // qgetenv returns an empty array both for an unset variable and for an empty one; this
            // flag lets the destructor restore the difference.
            m_had.push_back(qEnvironmentVariableIsSet(name));
            qunsetenv(name);
        }
    }
    ~CProxyEnvironment()
    {
        for (std::size_t i = 0; i < m_saved.size(); ++i)
            if (m_had[i])
                qputenv(m_saved[i].first, m_saved[i].second);
            else
                qunsetenv(m_saved[i].first);
    }

private:
    // Variable names are case-sensitive here, so both spellings have to be cleared.
    static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                             "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    std::vector<std::pair<const char*, QByteArray>> m_saved;
    std::vector<bool> m_had;
};
} // namespace winx::testing
