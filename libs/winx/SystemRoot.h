#pragma once
// Where the system's own files are read from: "/" normally. Tests point it at a fixed tree (a /proc, an
// /etc/os-release, a modules.dep, a mountinfo) so that the texts made from them are exact.

#include <QString>

namespace winx
{
// The path of a system file under the current root, e.g. SystemPath("/proc/self/status").
QString SystemPath(const QString& absolute);

// Sets the root (empty: "/") and returns the one it replaces.
QString SetSystemRoot(const QString& root);

// Reads a whole small system file; empty when it cannot be read. At most `limit` bytes.
QByteArray ReadSystemFile(const QString& absolute, qint64 limit = 1 << 20);

class CScopedSystemRoot
{
public:
    explicit CScopedSystemRoot(const QString& root) : m_previous(SetSystemRoot(root)) {}
    ~CScopedSystemRoot() { SetSystemRoot(m_previous); }
    CScopedSystemRoot(const CScopedSystemRoot&) = delete;
    CScopedSystemRoot& operator=(const CScopedSystemRoot&) = delete;

private:
    QString m_previous;
};
} // namespace winx
