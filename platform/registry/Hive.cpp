/*
 * Keeps a tree of registry keys and values in memory and turns it into the text of a registry
 * export and back. SerializeHive walks the tree and writes a section for each key; ParseHive
 * decodes the text and lets CParser rebuild the tree through AddSubkey and SetValue. Names keep
 * the spelling they were created with but are stored and looked up by their folded form, so both
 * sides have to fold through FoldUnit. The parser holds views into the decoded text, which must
 * outlive it. Data that the quoted and dword forms cannot carry exactly goes out as hex bytes.
 */
#include "registry/Hive.h"

#include "registry/Registry.h"

#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace reg
{
namespace
{
constexpr QStringView kHeader = u"Windows Registry Editor Version 5.00";
constexpr char16_t kHexDigits[] = u"0123456789abcdef";
// Hex lines wrap before this width, as exports do, so long binaries stay readable in an editor.
constexpr qsizetype kLineWidth = 80;

// Writes the low byte first whatever the host's byte order: "A" with its terminator becomes 41 00
// 00 00.
QByteArray Utf16LeBytes(QStringView text, bool terminate)
{
    QByteArray bytes((text.size() + (terminate ? 1 : 0)) * 2, Qt::Uninitialized);
    char* out = bytes.data();
    for (QChar c : text)
    {
        *out++ = static_cast<char>(c.unicode() & 0xFF);
        *out++ = static_cast<char>(c.unicode() >> 8);
    }
    if (terminate)
    {
        *out++ = '\0';
        *out++ = '\0';
    }
    return bytes;
}

// The text of REG_SZ data when it can be written as a quoted string and read back to the same bytes:
// whole UTF-16 units, one terminator at the end and none before it, no line breaks.
// One UTF-16 unit by its simple upper case, when that is one unit too.
char16_t FoldUnit(char16_t unit)
{
    if (unit >= u'a' && unit <= u'z')
        return static_cast<char16_t>(unit - u'a' + u'A');
    // Surrogates are left alone because half of a pair has no case of its own. Folding is thus
    // unit for unit and keeps the length, which FoldedEqual counts on.
    if (unit >= 0x80 && !QChar::isSurrogate(unit))
    {
        const char32_t upper = QChar::toUpper(char32_t{unit});
        if (upper <= 0xFFFF)
            return static_cast<char16_t>(upper);
    }
    return unit;
}

// For example, 41 00 42 00 00 00 has 6 / 2 - 1 = 2 units and gives "AB". On false, text may hold
// part of the data and is not to be used.
bool PlainText(const QByteArray& data, QString* text)
{
    if (data.size() < 2 || data.size() % 2 != 0 || data.at(data.size() - 1) != 0 ||
        data.at(data.size() - 2) != 0)
        return false;
    const qsizetype length = data.size() / 2 - 1;
    text->resize(length);
    for (qsizetype i = 0; i < length; ++i)
    {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data.at(2 * i)) |
                                                static_cast<unsigned char>(data.at(2 * i + 1)) << 8);
        // A zero would end the text early for a reader, and a line break would split the quoted
        // string over two lines of the file.
        if (unit == 0 || unit == u'\r' || unit == u'\n')
            return false;
        (*text)[i] = QChar(unit);
    }
    // An unpaired surrogate would not survive the conversion to UTF-8 in SerializeHive, so such
    // data goes out as hex.
    return text->isValidUtf16();
}

// The inverse of ReadQuoted: the text a\b"c is written as "a\\b\"c".
void AppendQuoted(QString& out, QStringView text)
{
    out += u'"';
    for (QChar c : text)
    {
        if (c == u'\\' || c == u'"')
            out += u'\\';
        out += c;
    }
    out += u'"';
}

// lineStart is where the value's line began, so the name and the type prefix count towards the
// width of the first line.
void AppendHexBytes(QString& out, qsizetype lineStart, const QByteArray& data)
{
    qsizetype lineLength = out.size() - lineStart;
    for (qsizetype i = 0; i < data.size(); ++i)
    {
        if (i > 0)
        {
            out += u',';
            ++lineLength;
            // Room for this byte and a following ",\" on the same line.
            if (lineLength + 4 > kLineWidth)
            {
                // The backslash tells HexValue that the list goes on. A continuation starts with
                // two spaces and takes 25 bytes: 2 + 25 * 3 = 77 characters, where another 4 would
                // pass 80.
                out += u"\\\r\n  "_s;
                lineLength = 2;
            }
        }
        const auto byte = static_cast<unsigned char>(data.at(i));
        out += QChar(kHexDigits[byte >> 4]);
        out += QChar(kHexDigits[byte & 0xF]);
        lineLength += 2;
    }
}

// Picks the readable form just when it reads back to the same type and bytes. A REG_SZ without a
// terminator becomes hex(1), and a REG_DWORD that is not four bytes long becomes hex(4).
void AppendValue(QString& out, const SHiveValue& value)
{
    const qsizetype lineStart = out.size();
    if (value.name.isEmpty())
        out += u'@';
    else
        AppendQuoted(out, value.name);
    out += u'=';
    QString text;
    if (value.type == REG_SZ && PlainText(value.data, &text))
    {
        AppendQuoted(out, text);
    }
    else if (value.type == REG_DWORD && value.data.size() == 4)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.data.constData());
        // The bytes are little-endian, so 01 00 00 00 is written as dword:00000001. The last one
        // is cast before its shift, as an int shifted by 24 could run into the sign bit.
        const DWORD number = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<DWORD>(bytes[3]) << 24;
        out += u"dword:"_s + QString::number(number, 16).rightJustified(8, u'0');
    }
    else
    {
        // The type number is in hexadecimal without padding, so type 11 is written as hex(b).
        if (value.type == REG_BINARY)
            out += u"hex:"_s;
        else
            out += u"hex("_s + QString::number(value.type, 16) + u"):"_s;
        AppendHexBytes(out, lineStart, value.data);
    }
    out += u"\r\n"_s;
}

// Writes a key before its subkeys, the order that Section's reuse of the previous path profits
// from. The path is built from the spelled names, not the folded ones.
void AppendTree(QString& out, const QString& path, const SHiveKey& key)
{
    out += u'[' + path + u"]\r\n"_s;
    for (const auto& [folded, value] : key.values)
        AppendValue(out, value);
    out += u"\r\n"_s;
    for (const auto& [folded, child] : key.subkeys)
        AppendTree(out, path + u'\\' + child->name, *child);
}

// Reads a quoted name or text starting at pos (on the opening quote); \\ and \" are the escapes, and a
// backslash before anything else stands for itself.
// The text is text: a view of the line when it holds no escape (most do), else of unescaped, which holds
// the text with its escapes undone.
bool ReadQuoted(QStringView line, qsizetype& pos, QString& unescaped, QStringView& text)
{
    // On success pos ends just behind the closing quote, where the caller reads on.
    ++pos;
    const qsizetype quote = line.indexOf(u'"', pos);
    // If a backslash comes before the first quote, that quote may itself be escaped, so the loop
    // below has to find the real end. Otherwise no copy is made.
    if (quote >= 0 && line.mid(pos, quote - pos).indexOf(u'\\') < 0)
    {
        text = line.mid(pos, quote - pos);
        pos = quote + 1;
        return true;
    }
    QString& out = unescaped;
    out.clear();
    text = QStringView();
    while (pos < line.size())
    {
        const QChar c = line[pos];
        // A path written with single backslashes, such as C:\temp, keeps them, since a t is not an
        // escape.
        if (c == u'\\' && pos + 1 < line.size() && (line[pos + 1] == u'\\' || line[pos + 1] == u'"'))
        {
            out += line[pos + 1];
            pos += 2;
            continue;
        }
        ++pos;
        if (c == u'"')
        {
            // From here text points into unescaped, so the caller must keep that string alive and
            // unchanged while it uses text.
            text = out;
            return true;
        }
        out += c;
    }
    return false;
}

// For callers that keep the result: the scratch string dies on return, so the text is copied out.
bool ReadQuoted(QStringView line, qsizetype& pos, QString& out)
{
    QString unescaped;
    QStringView text;
    if (!ReadQuoted(line, pos, unescaped, text))
        return false;
    out = text.toString();
    return true;
}

void SkipSpaces(QStringView line, qsizetype& pos)
{
    while (pos < line.size() && (line[pos] == u' ' || line[pos] == u'\t'))
        ++pos;
}

// Each digit moves the number up four bits, so "1f" is 1 * 16 + 15 = 31. maxDigits must not exceed
// 8, or the top digits would be shifted out. *value is written just on success.
bool ParseHexNumber(QStringView digits, int maxDigits, DWORD* value)
{
    if (digits.isEmpty() || digits.size() > maxDigits)
        return false;
    DWORD number = 0;
    for (QChar c : digits)
    {
        int digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return false;
        number = number << 4 | static_cast<DWORD>(digit);
    }
    *value = number;
    return true;
}

// Whether name folds to folded, without making the folded copy.
bool FoldedEqual(QStringView name, QStringView folded)
{
    if (name.size() != folded.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
    {
        if (FoldUnit(name[i].unicode()) != folded[i].unicode())
            return false;
    }
    return true;
}

// Reads the lines once, in order. m_index is shared: Run steps it, HexValue moves it past
// continuation lines, and Fail reports it, so an error names the line reached. The text given to
// the constructor must outlive the object.
class CParser
{
public:
    CParser(QStringView text, QStringView rootName, SHiveKey& root)
        : m_rootName(FoldName(rootName)), m_root(root)
    {
        // Views of the lines, which live in the caller's text.
        m_lines.reserve(text.count(u'\n') + 1);
        qsizetype start = 0;
        // Splitting at the line feed leaves a carriage return at the end of a line; the trimming
        // in Run and HexValue takes it off. What follows the last line feed is added as a line
        // too, even when empty.
        for (qsizetype end; (end = text.indexOf(u'\n', start)) >= 0; start = end + 1)
            m_lines.push_back(text.mid(start, end - start));
        m_lines.push_back(text.mid(start));
    }

    bool Run()
    {
        if (m_lines.empty() || m_lines.front().trimmed() != kHeader)
            return Fail(u"the header \"Windows Registry Editor Version 5.00\" is missing"_s);
        for (m_index = 1; m_index < Lines(); ++m_index)
        {
            const QStringView line = m_lines[m_index].trimmed();
            if (line.isEmpty() || line.startsWith(u';'))
                continue;
            if (line.startsWith(u'['))
            {
                if (!Section(line))
                    return false;
            }
            else if (line.startsWith(u'"') || line.startsWith(u'@'))
            {
                // Value writes to m_current without a check of its own, so a section has to come
                // first.
                if (!m_current)
                    return Fail(u"a value before the first key"_s);
                if (!Value(line))
                    return false;
            }
            else
            {
                return Fail(u"unrecognised line"_s);
            }
        }
        return true;
    }

    QString Error() const { return m_error; }

private:
    qsizetype Lines() const { return static_cast<qsizetype>(m_lines.size()); }

    bool Fail(const QString& reason)
    {
        m_error = u"line %1: %2"_s.arg(m_index + 1).arg(reason);
        return false;
    }

    bool TooLarge() { return Fail(u"a value larger than %1 bytes"_s.arg(kMaxValueBytes)); }

    // Makes the key named in the brackets current and creates it, with any missing parents, on the
    // way. A section that appears twice just returns to the same key.
    bool Section(QStringView line)
    {
        if (!line.endsWith(u']'))
            return Fail(u"a key line without its closing bracket"_s);
        const QStringView path = line.mid(1, line.size() - 2);
        if (path.startsWith(u'-'))
            return Fail(u"a key deletion, which has no place in a stored hive"_s);
        // The components one at a time, as a split at the backslashes gives them.
        qsizetype start = 0;
        const auto next = [&path, &start](QStringView& part)
        {
            // After the last component start is one past the end of the path, which stops the
            // walk. A path that ends in a backslash still yields a last, empty component, which is
            // refused below.
            if (start > path.size())
                return false;
            qsizetype end = path.indexOf(u'\\', start);
            if (end < 0)
                end = path.size();
            part = path.mid(start, end - start);
            start = end + 1;
            return true;
        };
        QStringView part;
        next(part);
        if (!FoldedEqual(part, m_rootName))
            return Fail(u"a key outside %1"_s.arg(m_rootName));
        // Sections come parent first, so a section mostly repeats the path of the one before: the keys
        // of the components spelt as there are the same keys, and need no look-up.
        SHiveKey* key = &m_root;
        std::size_t depth = 1;
        bool more = next(part);
        // Stops at the first difference: after [R\A\B], the section [R\A\C] takes A from m_path
        // and looks up just C. Spelling is compared exactly, so a change of case goes to
        // AddSubkey, which finds the same key by its folded name.
        for (; more && depth < m_path.size() && part == m_path[depth].first; ++depth, more = next(part))
            key = m_path[depth].second;
        // Drops the old components below the shared part but keeps one entry for the root, also on
        // the first section, when m_path is still empty.
        m_path.resize(std::max<std::size_t>(1, std::min(m_path.size(), depth)));
        m_path[0] = {QStringView(), &m_root};
        for (; more; more = next(part))
        {
            if (part.isEmpty())
            {
                m_path.clear();
                return Fail(u"an empty key name"_s);
            }
            // The pointer can be kept in m_path because subkeys are held by unique_ptr and do not
            // move when siblings are added.
            key = &key->AddSubkey(part.toString());
            m_path.emplace_back(part, key);
        }
        m_current = key;
        return true;
    }

    // The line is trimmed, not empty, and starts with a quote or @. For @ the name stays empty,
    // which is how the default value is stored.
    bool Value(QStringView line)
    {
        qsizetype pos = 0;
        QString name;
        if (line[0] == u'@')
            pos = 1;
        else if (!ReadQuoted(line, pos, name))
            return Fail(u"a value name without its closing quote"_s);
        SkipSpaces(line, pos);
        if (pos >= line.size() || line[pos] != u'=')
            return Fail(u"a value name not followed by ="_s);
        ++pos;
        SkipSpaces(line, pos);
        const QStringView data = line.mid(pos);

        if (data.startsWith(u'"'))
        {
            QString unescaped;
            QStringView text;
            qsizetype textPos = 0;
            if (!ReadQuoted(data, textPos, unescaped, text))
                return Fail(u"a text without its closing quote"_s);
            if (!data.mid(textPos).trimmed().isEmpty())
                return Fail(u"characters after the closing quote"_s);
            // The terminator counts towards the limit: a text of n characters takes (n + 1) * 2
            // bytes.
            if ((text.size() + 1) * 2 > kMaxValueBytes)
                return TooLarge();
            // A value that appears twice in a section is overwritten, so the last one stands.
            m_current->SetValue(name, REG_SZ, Utf16LeBytes(text, true));
            return true;
        }
        if (data.startsWith(u"dword:", Qt::CaseInsensitive))
        {
            DWORD number = 0;
            if (!ParseHexNumber(data.mid(6).trimmed(), 8, &number))
                return Fail(u"a dword that is not one to eight hexadecimal digits"_s);
            // Stored little-endian, the reverse of AppendValue: dword:00000102 becomes 02 01 00
            // 00.
            QByteArray bytes(4, '\0');
            for (int i = 0; i < 4; ++i)
                bytes[i] = static_cast<char>(number >> (8 * i) & 0xFF);
            m_current->SetValue(name, REG_DWORD, bytes);
            return true;
        }
        if (data.startsWith(u"hex", Qt::CaseInsensitive))
            return HexValue(name, data.mid(3));
        if (data.startsWith(u'-'))
            return Fail(u"a value deletion, which has no place in a stored hive"_s);
        return Fail(u"unrecognised value data"_s);
    }

    // rest is what follows the letters hex: ":" for REG_BINARY, or "(N):" with the type number in
    // hexadecimal, then the byte list.
    bool HexValue(const QString& name, QStringView rest)
    {
        DWORD type = REG_BINARY;
        if (rest.startsWith(u'('))
        {
            const qsizetype close = rest.indexOf(u')');
            if (close < 0 || !ParseHexNumber(rest.mid(1, close - 1), 8, &type))
                return Fail(u"a value type that is not hex(N)"_s);
            rest = rest.mid(close + 1);
        }
        if (!rest.startsWith(u':'))
            return Fail(u"hex data without its colon"_s);

        // The byte list may continue over further lines, each line but the last ending in a backslash.
        QString list = rest.mid(1).trimmed().toString();
        // Takes off the backslash and joins the next line without its indentation: "01,\" followed
        // by "  02" becomes "01,02". As m_index moves along, Run does not read those lines again.
        while (list.endsWith(u'\\'))
        {
            list.chop(1);
            if (++m_index >= Lines())
                return Fail(u"hex data continued past the end of the file"_s);
            const QStringView next = m_lines[m_index].trimmed();
            if (next.isEmpty())
                return Fail(u"hex data continued onto an empty line"_s);
            list += next;
        }

        QByteArray bytes;
        const QStringView listView(list);
        // An empty list is a value with no bytes, which AppendValue writes as nothing after the
        // colon. Splitting it would yield one empty item and fail.
        if (!listView.trimmed().isEmpty())
        {
            // Counted before they are split, so that an oversized value costs no more than its scan.
            if (listView.count(u',') >= kMaxValueBytes)
                return TooLarge();
            const auto items = listView.split(u',');
            bytes.reserve(items.size());
            for (qsizetype i = 0; i < items.size(); ++i)
            {
                const QStringView item = items[i].trimmed();
                DWORD byte = 0;
                // One or two digits are taken. An empty item, as a trailing comma leaves, is an
                // error.
                if (!ParseHexNumber(item, 2, &byte))
                    return Fail(u"hex data with an item that is not a byte"_s);
                bytes.append(static_cast<char>(byte));
            }
        }
        m_current->SetValue(name, type, bytes);
        return true;
    }

    std::vector<QStringView> m_lines;
    QString m_rootName;
    SHiveKey& m_root;
    // Null until the first section has been read.
    SHiveKey* m_current = nullptr;
    std::vector<std::pair<QStringView, SHiveKey*>> m_path; // the last section's components and keys
    qsizetype m_index = 0;
    QString m_error;
};
} // namespace

// Gives the form under which names are stored in the maps. A change to the folding would also have
// to hold for CFoldedName and FoldedEqual, which share FoldUnit.
QString FoldName(QStringView name)
{
    QString folded(name.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (qsizetype i = 0; i < name.size(); ++i)
        out[i] = QChar(FoldUnit(name[i].unicode()));
    return folded;
}

// Empties the key but keeps its own name. Pointers to its values and subkeys are invalid
// afterwards.
void SHiveKey::Clear()
{
    values.clear();
    subkeys.clear();
}

namespace
{
// A name folded on the stack: a read looks up several names, and a folded copy on the heap for each cost
// more than the look-ups.
class CFoldedName
{
public:
    explicit CFoldedName(QStringView name) : m_units(name.size())
    {
        for (qsizetype i = 0; i < name.size(); ++i)
            m_units[i] = FoldUnit(name[i].unicode());
    }
    QStringView View() const { return QStringView(m_units.constData(), m_units.size()); }

private:
    // Names of up to 64 units stay in the object; longer ones go to the heap.
    QVarLengthArray<char16_t, 64> m_units;
};
} // namespace

SHiveKey* SHiveKey::Subkey(QStringView keyName) const
{
    // The temporary lives until the end of this full expression, long enough for the look-up that
    // uses its view.
    const auto it = subkeys.find(CFoldedName(keyName).View());
    return it == subkeys.end() ? nullptr : it->second.get();
}

// Walks down one component at a time, ignoring case. An empty path gives this key itself, and a
// missing component gives null without creating anything.
SHiveKey* SHiveKey::Find(const QStringList& path) const
{
    auto* key = const_cast<SHiveKey*>(this);
    for (const QString& part : path)
    {
        key = key->Subkey(part);
        if (!key)
            return nullptr;
    }
    return key;
}

// An existing key is returned with the spelling it already has, so adding "app" after "App"
// changes nothing and sets created to false.
SHiveKey& SHiveKey::AddSubkey(const QString& keyName, bool* created)
{
    // try_emplace puts in a null pointer for a new name, which is filled at once below, so the map
    // is not left with an empty entry.
    auto [it, inserted] = subkeys.try_emplace(FoldName(keyName));
    if (inserted)
        it->second = std::make_unique<SHiveKey>(keyName);
    if (created)
        *created = inserted;
    return *it->second;
}

// The result points into the map's own entry, so it must not be used after the value is removed or
// the key cleared.
const SHiveValue* SHiveKey::Value(QStringView valueName) const
{
    const auto it = values.find(CFoldedName(valueName).View());
    return it == values.end() ? nullptr : &it->second;
}

// Returns whether anything changed, so a caller can tell a write that repeats the stored type and
// data from a real one.
bool SHiveKey::SetValue(const QString& valueName, DWORD type, const QByteArray& data)
{
    auto [it, inserted] = values.try_emplace(FoldName(valueName));
    SHiveValue& value = it->second;
    // A new entry counts as a change even if type and data happen to equal its initial ones.
    // Overwriting keeps the spelling of the name from the first write.
    if (!inserted && value.type == type && value.data == data)
        return false;
    if (inserted)
        value.name = valueName;
    value.type = type;
    value.data = data;
    return true;
}

bool SHiveKey::RemoveValue(QStringView valueName)
{
    return values.erase(FoldName(valueName)) > 0;
}

// Destroys the whole subtree with it, as a key owns its subkeys; pointers from Subkey or Find into
// that subtree become invalid.
bool SHiveKey::RemoveSubkey(QStringView keyName)
{
    return subkeys.erase(FoldName(keyName)) > 0;
}

QByteArray SerializeHive(const SHiveKey& root, QStringView rootName)
{
    QString out = kHeader.toString() + u"\r\n\r\n"_s;
    const QString rootPath = rootName.toString();
    // The root gets a section only for values of its own; every other key gets one even when empty, so
    // that empty keys live on.
    if (!root.values.empty())
    {
        out += u'[' + rootPath + u"]\r\n"_s;
        for (const auto& [folded, value] : root.values)
            AppendValue(out, value);
        out += u"\r\n"_s;
    }
    for (const auto& [folded, child] : root.subkeys)
        AppendTree(out, rootPath + u'\\' + child->name, *child);
    return out.toUtf8();
}

// Replaces whatever root held, and an empty text is an empty hive. On failure root is left empty
// and error, when given, says why.
bool ParseHive(const QByteArray& text, QStringView rootName, SHiveKey& root, QString* error)
{
    root.Clear();
    if (text.isEmpty())
        return true;

    QString decoded;
    // FF FE is the byte order mark of little-endian UTF-16; anything else is read as UTF-8, the
    // form SerializeHive writes.
    if (text.startsWith("\xFF\xFE"))
    {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        decoded = decoder(text);
        if (decoder.hasError() || text.size() % 2 != 0)
        {
            if (error)
                *error = u"the file is not valid UTF-16 text"_s;
            return false;
        }
    }
    else
    {
        QStringDecoder decoder(QStringConverter::Utf8);
        decoded = decoder(text);
        if (decoder.hasError())
        {
            if (error)
                *error = u"the file is not valid UTF-8 text"_s;
            return false;
        }
    }

    // decoded stays in scope until the parser is done, since the parser's lines are views into it.
    CParser parser(decoded, rootName, root);
    if (parser.Run())
        return true;
    // The sections before the faulty line are already in the tree, so they are dropped to leave no
    // half-read hive.
    root.Clear();
    if (error)
        *error = parser.Error();
    return false;
}
} // namespace reg
