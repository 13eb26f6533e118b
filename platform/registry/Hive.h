#pragma once
// One registry hive in memory (a tree of keys holding typed values) and its text form, the registry
// export format: a "Windows Registry Editor Version 5.00" header, one [ROOT\path] section per key and
// one "name"=data line per value.

#include "win/Types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <memory>

namespace reg
{
// Registry names compare case-insensitively by their simple upper case, one UTF-16 unit at a time, so
// subkeys sort as the system lists them (an underscore after the letters).
QString FoldName(QStringView name);

// Bounds on what a hive holds, so that a damaged or hostile file cannot exhaust memory: the size of a
// hive file, and the data of one value (a setting, not a store for documents).
inline constexpr qint64 kMaxHiveBytes = qint64{64} << 20;
inline constexpr qsizetype kMaxValueBytes = qsizetype{1} << 20;

struct SHiveValue
{
    QString name; // as first written; empty for the key's default value
    DWORD type = 0;
    QByteArray data;
};

struct SHiveKey
{
    QString name;                                         // as first written
    // By folded name; looked up by a view of one as well.
    std::map<QString, SHiveValue, std::less<>> values;
    std::map<QString, std::unique_ptr<SHiveKey>, std::less<>> subkeys;

    SHiveKey() = default;
    explicit SHiveKey(QString keyName) : name(std::move(keyName)) {}
    SHiveKey(const SHiveKey&) = delete;
    SHiveKey& operator=(const SHiveKey&) = delete;

    void Clear();
    SHiveKey* Subkey(QStringView keyName) const;
    // The key at the end of the path (components without backslashes), or null.
    SHiveKey* Find(const QStringList& path) const;
    // The subkey of that name, added when missing; created tells which.
    SHiveKey& AddSubkey(const QString& keyName, bool* created = nullptr);
    const SHiveValue* Value(QStringView valueName) const;
    // Stores the value under the existing name's spelling when there is one; false when it held that
    // type and data already.
    bool SetValue(const QString& valueName, DWORD type, const QByteArray& data);
    bool RemoveValue(QStringView valueName);
    bool RemoveSubkey(QStringView keyName);
};

// The export text of a hive whose root is called rootName ("HKEY_CURRENT_USER"): UTF-8, CR LF line ends.
QByteArray SerializeHive(const SHiveKey& root, QStringView rootName);

// Reads export text (UTF-8, or UTF-16LE with its byte-order mark) into root. Every section must lie under
// rootName and no value's data may pass kMaxValueBytes. On failure returns false, leaves root empty and
// puts the line and the reason in error.
bool ParseHive(const QByteArray& text, QStringView rootName, SHiveKey& root, QString* error);
} // namespace reg
