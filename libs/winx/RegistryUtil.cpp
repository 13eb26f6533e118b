/*
 * Opens, reads, deletes and prints registry keys through the reg:: calls, decoding raw value bytes
 * into text on the way. A dump passes between two functions: DumpKey opens a key, hands it to
 * DumpRegistryValues for the value lines, then calls itself for the subkeys. Each value line takes
 * its type name from GetRegistryTypeName and its text from ValueText. No state is kept between
 * calls; expandable strings also depend on the environment at the time. DumpKey and
 * DeleteRegistryTree close what they open on every return path, while CreateOrOpenKey and
 * OpenKeyForReading hand their key to the caller.
 */
#include "winx/RegistryUtil.h"

#include "env/ErrorText.h"
#include "pmx/StringUtil.h"

#include <QByteArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
using reg::HKEY;

// UTF-16LE units of registry data as text, less one terminating NUL.
QString TextOfData(const QByteArray& data)
{
    QString text;
    text.reserve(data.size() / 2);
    // The low byte comes first: 61 00 gives 'a'. The bound i + 1 < size drops an odd last byte
    // instead of reading past the end.
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                (static_cast<unsigned char>(data[i + 1]) << 8))));
    // Stored strings normally carry their NUL, but one without it must keep its last letter, so
    // only a real NUL is cut. Further NULs stay, which the REG_MULTI_SZ case relies on for
    // splitting.
    if (!text.isEmpty() && text.back() == QChar::Null)
        text.chop(1);
    return text;
}

// %NAME% replaced by the environment variable's value; names that are not set stay as written.
QString ExpandEnvironmentStrings(const QString& text)
{
    // With HOME set, "50%%HOME%" first finds the empty name between the two adjacent signs, copies
    // "50%" and resumes at the second sign, which then opens %HOME%. Inserted values are not
    // scanned again, so a '%' inside one cannot start another replacement.
    QString result;
    qsizetype pos = 0;
    while (pos < text.size())
    {
        const qsizetype open = text.indexOf(u'%', pos);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        // No sign left, or a last one without a partner: the rest is copied as it stands.
        if (close < 0)
        {
            result += QStringView(text).mid(pos);
            break;
        }
        result += QStringView(text).mid(pos, open - pos);
        const QString name = text.mid(open + 1, close - open - 1);
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData()))
        {
            result += qEnvironmentVariable(name.toLocal8Bit().constData());
            pos = close + 1;
        }
        else
        {
            // Not a variable: keep the first '%' and look again from the second.
            result += QStringView(text).mid(open, close - open);
            pos = close;
        }
    }
    return result;
}

QString ValueText(DWORD type, const QByteArray& data, unsigned maxBinaryBytes)
{
    // The data may be shorter than its type promises, so each case works from data.size() and not
    // from a fixed length.
    switch (type)
    {
    case reg::REG_SZ:
        return TextOfData(data);
    case reg::REG_EXPAND_SZ:
    {
        const QString raw = TextOfData(data);
        return raw + u"  ("_s + ExpandEnvironmentStrings(raw) + u')';
    }
    case reg::REG_BINARY:
    case 8: // REG_RESOURCE_LIST
    case 9: // REG_FULL_RESOURCE_DESCRIPTOR
    {
        // The limit is widened before the comparison; where qsizetype has 64 bits, 0xFFFFFFFF
        // stays a large positive number and the data's own size wins. The dots below appear only
        // when bytes were really left out.
        const qsizetype shown = std::min<qsizetype>(data.size(), static_cast<qsizetype>(maxBinaryBytes));
        QString text = pmx::FormatHexBytes(QByteArrayView(data).first(shown), true);
        if (shown < data.size())
            text += u"..."_s;
        return text;
    }
    case reg::REG_DWORD:
    {
        DWORD value = 0;
        // Runs from the highest byte down because the data is little-endian: 34 12 00 00 gives
        // 0x00001234(4660). At most four bytes are used, and missing high bytes count as zero.
        for (qsizetype i = std::min<qsizetype>(data.size(), 4); i-- > 0;)
            value = (value << 8) | static_cast<unsigned char>(data[i]);
        return u"0x"_s + QString::number(value, 16).toUpper().rightJustified(8, u'0') + u'(' +
               QString::number(value) + u')';
    }
    case reg::REG_MULTI_SZ:
    {
        QString text;
        // "one", NUL, "two", NUL, NUL loses its last NUL in TextOfData and splits into "one",
        // "two" and an empty part, which is skipped. The last string gets a line break too.
        for (const QString& part : TextOfData(data).split(QChar::Null))
            if (!part.isEmpty())
                text += part + u"\r\n"_s;
        return text;
    }
    default:
        // Reached by types without a case above, such as REG_NONE, the big-endian number and types
        // beyond the name table.
        return u"??"_s;
    }
}

LONG DumpKey(QStringList& lines, HKEY root, const QString& subkey, int depth, int indent,
             unsigned maxBinaryBytes)
{
    HKEY key = nullptr;
    if (const DWORD status = reg::RegOpenKeyEx(root, subkey, reg::KEY_READ, &key); status != ERROR_SUCCESS)
    {
        lines.append(u"<< Unable to open key >> "_s + subkey + u"  "_s + env::GetSystemErrorText(status));
        return static_cast<LONG>(status);
    }
    // The returned code is not used here: a value that cannot be read shows up in the lines, not
    // in this function's result.
    DumpRegistryValues(lines, key, indent, maxBinaryBytes);
    // depth counts the levels still to descend and falls by one per call. At 0 the subkeys are not
    // even mentioned.
    if (depth == 0)
    {
        reg::RegCloseKey(key);
        return 0;
    }
    DWORD subkeys = 0;
    const DWORD info = reg::RegQueryInfoKey(key, &subkeys, nullptr, nullptr, nullptr, nullptr);
    if (info != ERROR_SUCCESS || subkeys == 0)
    {
        reg::RegCloseKey(key);
        return static_cast<LONG>(info);
    }
    const QString spaces(indent, u' ');
    LONG status = 0;
    for (DWORD index = 0; index < subkeys; ++index)
    {
        QString name;
        const DWORD found = reg::RegEnumKeyEx(key, index, &name);
        // The line for this index is still written, as a bare "[KEY]", so the error line after it
        // has its place among the siblings.
        if (found != ERROR_SUCCESS)
            name.clear();
        lines.append(spaces + name + u"[KEY]"_s);
        if (found != ERROR_SUCCESS)
        {
            lines.append(u"<< Unable to enumerate key >> "_s + env::GetSystemErrorText(found));
            status = static_cast<LONG>(found);
        }
        else
            status = DumpKey(lines, key, name, depth - 1, indent + 4, maxBinaryBytes);
    }
    reg::RegCloseKey(key);
    return status;
}
} // namespace

HKEY CreateOrOpenKey(HKEY root, const QString& subkey, SECURITY_ATTRIBUTES* /*security*/)
{
    HKEY key = nullptr;
    if (reg::RegCreateKeyEx(root, subkey, reg::KEY_ALL_ACCESS, &key) == ERROR_SUCCESS)
        return key;
    // Any failure to create leads here, not only a refusal. This second try never creates, so a
    // missing key ends in null. A caller that gets a key cannot tell from it which access was
    // granted; writing may still fail.
    key = nullptr;
    if (reg::RegOpenKeyEx(root, subkey, reg::KEY_READ, &key) == ERROR_SUCCESS)
        return key;
    return nullptr;
}

HKEY OpenKeyForReading(HKEY root, const QString& subkey)
{
    HKEY key = nullptr;
    return reg::RegOpenKeyEx(root, subkey, reg::KEY_READ, &key) == ERROR_SUCCESS ? key : nullptr;
}

bool ReadRegistryString(QString& value, HKEY key, const QString& name)
{
    if (!key)
        return false;
    DWORD type = reg::REG_NONE;
    DWORD size = 0;
    // This first query passes no buffer and fetches only type and size, so an unsuitable value is
    // turned down before value is touched.
    if (reg::RegQueryValueEx(key, name, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    // A stored empty string is just its NUL, two bytes, and passes; fewer bytes hold no whole
    // UTF-16 unit.
    if ((type != reg::REG_SZ && type != reg::REG_EXPAND_SZ) || size <= 1)
        return false;
    QByteArray data(static_cast<qsizetype>(size), '\0');
    if (reg::RegQueryValueEx(key, name, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
    {
        value.clear();
        return false;
    }
    // size now holds the count from the second query, which may be smaller than the buffer.
    data.truncate(size);
    value = TextOfData(data);
    return true;
}

LONG DeleteRegistryTree(HKEY parent, const QString& subkey)
{
    if (subkey.isEmpty())
        return ERROR_INVALID_PARAMETER;
    HKEY key = nullptr;
    // Enumerating finds the children and querying serves the check below, which asks for no
    // figures and only tests that the key answers.
    constexpr DWORD access = reg::DELETE | reg::KEY_ENUMERATE_SUB_KEYS | reg::KEY_QUERY_VALUE;
    if (const DWORD status = reg::RegOpenKeyEx(parent, subkey, access, &key); status != ERROR_SUCCESS)
        return static_cast<LONG>(status);
    if (const DWORD status = reg::RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr);
        status != ERROR_SUCCESS)
    {
        reg::RegCloseKey(key);
        return static_cast<LONG>(status);
    }
    for (;;)
    {
        // Each child deleted moves the next one to index 0.
        QString child;
        const DWORD found = reg::RegEnumKeyEx(key, 0, &child);
        if (found == ERROR_NO_MORE_ITEMS)
        {
            // The key is now without subkeys, so it can go itself. With Top\A\A1 and Top\B, and A
            // listed first, the order is A1, A, B, Top.
            const DWORD status = reg::RegDeleteKey(parent, subkey);
            reg::RegCloseKey(key);
            return static_cast<LONG>(status);
        }
        if (found != ERROR_SUCCESS)
        {
            reg::RegCloseKey(key);
            return static_cast<LONG>(found);
        }
        // Stopping here is needed: a child that cannot be deleted would stay at index 0 and be
        // found again without end. Siblings already deleted are not restored.
        if (const LONG status = DeleteRegistryTree(key, child); status != 0)
        {
            reg::RegCloseKey(key);
            return status;
        }
    }
}

LONG DumpRegistryKey(QStringList& lines, HKEY root, const QString& subkey, int depth, unsigned maxBinaryBytes)
{
    return DumpKey(lines, root, subkey, depth, 0, maxBinaryBytes);
}

LONG DumpRegistryValues(QStringList& lines, HKEY key, int indent, unsigned maxBinaryBytes)
{
    DWORD values = 0;
    DWORD longestData = 0;
    // longestData sizes the buffer for every value, so no separate size query per value is needed.
    if (const DWORD status = reg::RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, &longestData);
        status != ERROR_SUCCESS)
    {
        lines.append(u"<< Unable to open key value >> "_s + env::GetSystemErrorText(status));
        return static_cast<LONG>(status);
    }
    const QString spaces(indent, u' ');
    LONG result = 0;
    for (DWORD index = 0; index < values; ++index)
    {
        QString name;
        DWORD type = reg::REG_NONE;
        QByteArray data(static_cast<qsizetype>(longestData), '\0');
        // The call overwrites size with the value's real length, so it must be set back to the
        // full buffer size on each pass.
        DWORD size = longestData;
        const DWORD status =
            reg::RegEnumValue(key, index, &name, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        if (status != ERROR_SUCCESS)
        {
            lines.append(u"<< Unable to enumerate key value >> "_s + env::GetSystemErrorText(status));
            // Only failures write to result, so a later readable value does not hide an earlier
            // code; the loop goes on to show the remaining values.
            result = static_cast<LONG>(status);
            continue;
        }
        data.truncate(size);
        // The key's default value has an empty name, and its line begins directly with the bracket
        // after the indent.
        lines.append(spaces + name + u'[' + GetRegistryTypeName(type) + u"] = "_s +
                     ValueText(type, data, maxBinaryBytes));
    }
    return result;
}

QString GetRegistryTypeName(DWORD type)
{
    // The position in the table is the type number, so the order must not change. With ten
    // entries, 9 is the last known type and 10 already gives "Unknown".
    static const char16_t* const names[] = {u"REG_NONE",          u"REG_SZ",
                                            u"REG_EXPAND_SZ",     u"REG_BINARY",
                                            u"REG_DWORD",         u"REG_DWORD_BIG_ENDIAN",
                                            u"REG_LINK",          u"REG_MULTI_SZ",
                                            u"REG_RESOURCE_LIST", u"REG_FULL_RESOURCE_DESCRIPTOR"};
    return type < std::size(names) ? QString::fromUtf16(names[type]) : u"Unknown"_s;
}
} // namespace winx
