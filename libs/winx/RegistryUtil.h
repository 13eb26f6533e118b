#pragma once
// Registry helpers over the Reg* layer: opening or creating a key, reading a text value, deleting a key
// with everything below it, and turning a key with its values and subkeys into readable lines (the
// technical report prints keys with them). Nothing here throws: failures come back as system error codes
// and, in the dump, as lines beginning "<< Unable to ".

#include "registry/Registry.h"
#include "win/Types.h"

#include <QString>
#include <QStringList>

namespace winx
{
// Opens root\subkey with all access, creating it when missing; when that is refused (a machine key for an
// ordinary user), opens it for reading. Null when both fail. The security attributes are accepted and
// ignored. The caller closes the key.
reg::HKEY CreateOrOpenKey(reg::HKEY root, const QString& subkey, SECURITY_ATTRIBUTES* security = nullptr);

// Opens root\subkey for reading; null when it cannot be opened.
reg::HKEY OpenKeyForReading(reg::HKEY root, const QString& subkey);

// A REG_SZ or REG_EXPAND_SZ value (not expanded) of at least two bytes, less one terminating NUL. False
// for a null key, a missing value, another type or a shorter value, leaving value as it was; false and
// value emptied when the data cannot be read.
bool ReadRegistryString(QString& value, reg::HKEY key, const QString& name);

// Deletes parent\subkey with its values and all keys below it, children first. 0 on success, else the
// first failure's system error code. An empty subkey gives ERROR_INVALID_PARAMETER, so the parent itself
// is never deleted.
LONG DeleteRegistryTree(reg::HKEY parent, const QString& subkey);

// Appends the value lines of root\subkey and, down to depth levels, each subkey's "[KEY]" line followed by
// its own lines indented four more spaces. Binary data shows at most maxBinaryBytes bytes (0xFFFFFFFF: no
// limit). Returns 0, or the code of the last subkey that failed (an unopenable key: its code).
LONG DumpRegistryKey(QStringList& lines, reg::HKEY root, const QString& subkey, int depth,
                     unsigned maxBinaryBytes);

// Appends one line per value of an open key: indent spaces, the name, "[" type name "]", " = ", the value.
// Returns 0, or the code of the last value that could not be read.
LONG DumpRegistryValues(QStringList& lines, reg::HKEY key, int indent, unsigned maxBinaryBytes);

// "REG_SZ" ... "REG_FULL_RESOURCE_DESCRIPTOR" for types 1 to 9, "REG_NONE" for 0, else "Unknown".
QString GetRegistryTypeName(DWORD type);
} // namespace winx
