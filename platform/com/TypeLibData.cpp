/*
 * Turns an STypeLibData into a flat byte string and back. WriteTypeLib serialises the fields
 * through a CWriter and then puts a header with length and checksum in front. ReadTypeLib goes the
 * other way in stages: header, checksum, parsing through a CReader, and last the names that types
 * use for each other. FindTypeLib scans a larger buffer and hands each plausible candidate to
 * ReadTypeLib. The payload carries no field tags, so WriteTypeLib and ReadPayload must agree on
 * the order and width of each field; change them together.
 */
#include "com/TypeLibData.h"

#include <QtEndian>

#include <cstring>

namespace com
{
namespace
{
// "ZVTL", format version 1, a zero word, then the payload's length and FNV-1a checksum. The checksum
// covers only the payload, so the reader checks the zero word itself: a header it does not know is
// refused, and a library it accepts writes back to the same bytes.
constexpr char kMagic[4] = {'Z', 'V', 'T', 'L'};
// Stored at offset 4. The reader accepts exactly this value, so a changed field layout needs a new
// number, or existing bytes would be parsed under the wrong layout.
constexpr quint16 kFormatVersion = 1;
// Magic 4, version 2, zero word 2, payload length 4, checksum 4.
constexpr int kHeaderSize = 16;
// Far above what a library holds; keeps a corrupt count from asking for a huge allocation.
constexpr quint32 kMaxCount = 4096;
// Counted in UTF-16 units, so one string takes at most 8192 bytes after its length.
constexpr quint32 kMaxText = 4096;

// The multiplication wraps modulo 2^32 by design of the hash. An empty payload yields the start
// value.
quint32 Checksum(const char* data, qsizetype size)
{
    quint32 hash = 2166136261u;
    for (qsizetype i = 0; i < size; ++i)
    {
        // Without the cast a byte such as 0xE9 could be sign-extended and would flip the upper 24
        // bits as well, giving a result that depends on the platform's char.
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 16777619u;
    }
    return hash;
}

class CWriter
{
public:
    // sizeof(T) is the width in the file, which is why callers spell T out instead of letting it
    // follow the field. 0x0409 as quint16 becomes the bytes 09 04.
    template <class T> void Int(T value)
    {
        char bytes[sizeof(T)];
        qToLittleEndian(value, bytes);
        m_bytes.append(bytes, sizeof(T));
    }
    // A count of UTF-16 units, then the units, without a terminator, so embedded nulls survive. A
    // one-unit string takes 4 + 2 = 6 bytes.
    void Text(const QString& text)
    {
        Int<quint32>(static_cast<quint32>(text.size()));
        for (const QChar c : text)
            Int<quint16>(c.unicode());
    }
    void Guid(const GUID& guid)
    {
        Int<quint32>(guid.Data1);
        Int<quint16>(guid.Data2);
        Int<quint16>(guid.Data3);
        // Data4 is a byte array and has no byte order to convert.
        m_bytes.append(reinterpret_cast<const char*>(guid.Data4), 8);
    }
    void Type(const SElemType& type)
    {
        Int<quint16>(type.vt);
        Int<quint8>(type.indirection);
        Text(type.userType);
    }
    QByteArray& Bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A cursor over bytes it does not own; the buffer must outlive it. m_pos never passes m_size, so
// the remaining size is never negative. After a failed read the cursor may stand in the middle of
// a field, so callers give up instead of retrying.
class CReader
{
public:
    explicit CReader(const char* data, qsizetype size) : m_data(data), m_size(size) {}

    template <class T> bool Int(T& value)
    {
        if (m_size - m_pos < static_cast<qsizetype>(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_data + m_pos);
        m_pos += sizeof(T);
        return true;
    }
    bool Text(QString& text)
    {
        quint32 length = 0;
        // The whole text is known to be present before the string is resized, so the Int calls in
        // the loop cannot fail and their result is not looked at.
        if (!Int(length) || length > kMaxText || m_size - m_pos < 2 * static_cast<qsizetype>(length))
            return false;
        text.resize(length);
        for (quint32 i = 0; i < length; ++i)
        {
            quint16 unit = 0;
            Int(unit);
            text[i] = QChar(unit);
        }
        return true;
    }
    bool Guid(GUID& guid)
    {
        if (!Int(guid.Data1) || !Int(guid.Data2) || !Int(guid.Data3) || m_size - m_pos < 8)
            return false;
        std::memcpy(guid.Data4, m_data + m_pos, 8);
        m_pos += 8;
        return true;
    }
    bool Type(SElemType& type) { return Int(type.vt) && Int(type.indirection) && Text(type.userType); }
    bool Count(quint32& count) { return Int(count) && count <= kMaxCount; }
    bool AtEnd() const { return m_pos == m_size; }

private:
    const char* m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

// Mirrors WriteTypeLib field by field. On failure lib is left partly filled, and ReadTypeLib
// discards it.
bool ReadPayload(CReader& in, STypeLibData& lib)
{
    quint32 count = 0;
    if (!in.Guid(lib.libid) || !in.Int(lib.majorVersion) || !in.Int(lib.minorVersion) || !in.Int(lib.lcid) ||
        !in.Text(lib.name) || !in.Text(lib.help) || !in.Count(count))
        return false;
    lib.types.resize(count);
    for (STypeData& type : lib.types)
    {
        quint8 kind = 0;
        quint32 funcs = 0;
        if (!in.Int(kind) || !in.Text(type.name) || !in.Guid(type.guid) || !in.Int(type.flags) ||
            !in.Text(type.help) || !in.Int(type.majorVersion) || !in.Int(type.minorVersion) ||
            !in.Text(type.base) || !in.Count(funcs))
            return false;
        // Any byte is accepted here; Inconsistency refuses the kinds that KnownKind does not list.
        type.kind = static_cast<TYPEKIND>(kind);
        type.funcs.resize(funcs);
        for (SFuncData& func : type.funcs)
        {
            quint8 invoke = 0;
            quint8 params = 0;
            if (!in.Text(func.name) || !in.Int(func.memberId) || !in.Int(invoke) || !in.Int(func.flags) ||
                !in.Int(func.slot) || !in.Text(func.help) || !in.Int(params))
                return false;
            // INVOKEKIND has BYTE as its underlying type, so a value outside the enumerators is
            // kept and writes back as the same byte.
            func.invokeKind = static_cast<INVOKEKIND>(invoke);
            // A one-byte count stops at 255, so it needs no check against kMaxCount.
            func.params.resize(params);
            for (SParamData& param : func.params)
                if (!in.Text(param.name) || !in.Int(param.flags) || !in.Type(param.type))
                    return false;
        }
        quint32 vars = 0;
        if (!in.Count(vars))
            return false;
        type.vars.resize(vars);
        for (SVarData& var : type.vars)
            if (!in.Text(var.name) || !in.Int(var.value) || !in.Type(var.type) || !in.Int(var.count) ||
                !in.Text(var.help))
                return false;
        quint32 impls = 0;
        if (!in.Count(impls))
            return false;
        type.impls.resize(impls);
        for (SImplData& impl : type.impls)
            if (!in.Text(impl.name) || !in.Int(impl.flags))
                return false;
    }
    // Bytes left over after the last type would be lost on writing back, so they make the payload
    // malformed even when the checksum matches.
    return in.AtEnd();
}

bool KnownKind(BYTE kind)
{
    return kind == TKIND_ENUM || kind == TKIND_RECORD || kind == TKIND_INTERFACE || kind == TKIND_DISPATCH ||
           kind == TKIND_COCLASS;
}

// Every name a type refers to must be in the library (or be one of the two system bases), so that
// type information never meets a dangling reference.
QString Inconsistency(const STypeLibData& lib)
{
    // The system bases pass without an entry in the library, as bases and also as user types of
    // parameters and fields.
    const auto known = [&lib](const QString& name)
    { return name == u"IUnknown" || name == u"IDispatch" || lib.Find(name) != nullptr; };
    const auto typeOk = [&known](const SElemType& type)
    { return type.indirection <= 2 && (type.vt != VT_USERDEFINED || known(type.userType)); };
    for (const STypeData& type : lib.types)
    {
        if (!KnownKind(type.kind))
            return QStringLiteral("unknown type kind in ") + type.name;
        // Other kinds may carry any text as base; it is not checked.
        if ((type.kind == TKIND_INTERFACE || type.kind == TKIND_DISPATCH) && !known(type.base))
            return QStringLiteral("unknown base of ") + type.name;
        for (const SFuncData& func : type.funcs)
            for (const SParamData& param : func.params)
                if (!typeOk(param.type))
                    return QStringLiteral("bad parameter type in ") + type.name + u'.' + func.name;
        for (const SVarData& var : type.vars)
            if (!typeOk(var.type))
                return QStringLiteral("bad field type in ") + type.name;
        // Uses Find and not known: a coclass may list only interfaces that the library itself
        // describes.
        for (const SImplData& impl : type.impls)
            if (!lib.Find(impl.name))
                return QStringLiteral("unknown interface of ") + type.name;
    }
    return {};
}
} // namespace

// Exact, case-sensitive match; the first of several equal names wins. The pointer leads into types
// and dies when that vector is changed or destroyed.
const STypeData* STypeLibData::Find(const QString& typeName) const
{
    for (const STypeData& type : types)
        if (type.name == typeName)
            return &type;
    return nullptr;
}

// GUID_NULL finds nothing, even if a type carries it, so types without an identifier are not
// mistaken for each other.
const STypeData* STypeLibData::Find(REFGUID guid) const
{
    for (const STypeData& type : types)
        if (type.guid == guid && guid != GUID_NULL)
            return &type;
    return nullptr;
}

// Writes what it is given without checking that names resolve; that happens on reading.
QByteArray WriteTypeLib(const STypeLibData& lib)
{
    CWriter out;
    out.Guid(lib.libid);
    out.Int<quint16>(lib.majorVersion);
    out.Int<quint16>(lib.minorVersion);
    out.Int<quint32>(lib.lcid);
    out.Text(lib.name);
    out.Text(lib.help);
    out.Int<quint32>(static_cast<quint32>(lib.types.size()));
    for (const STypeData& type : lib.types)
    {
        out.Int<quint8>(type.kind);
        out.Text(type.name);
        out.Guid(type.guid);
        out.Int<quint16>(type.flags);
        out.Text(type.help);
        out.Int<quint16>(type.majorVersion);
        out.Int<quint16>(type.minorVersion);
        out.Text(type.base);
        out.Int<quint32>(static_cast<quint32>(type.funcs.size()));
        for (const SFuncData& func : type.funcs)
        {
            out.Text(func.name);
            out.Int<qint32>(func.memberId);
            out.Int<quint8>(func.invokeKind);
            out.Int<quint16>(func.flags);
            out.Int<quint16>(func.slot);
            out.Text(func.help);
            out.Int<quint8>(static_cast<quint8>(func.params.size()));
            for (const SParamData& param : func.params)
            {
                out.Text(param.name);
                out.Int<quint16>(param.flags);
                out.Type(param.type);
            }
        }
        out.Int<quint32>(static_cast<quint32>(type.vars.size()));
        for (const SVarData& var : type.vars)
        {
            out.Text(var.name);
            out.Int<qint64>(var.value);
            out.Type(var.type);
            out.Int<quint16>(var.count);
            out.Text(var.help);
        }
        out.Int<quint32>(static_cast<quint32>(type.impls.size()));
        for (const SImplData& impl : type.impls)
        {
            out.Text(impl.name);
            out.Int<quint16>(impl.flags);
        }
    }
    // The header needs the payload's length and checksum, so the payload is finished first and
    // joined on at the end.
    const QByteArray& payload = out.Bytes();
    CWriter header;
    header.Bytes().append(kMagic, 4);
    header.Int<quint16>(kFormatVersion);
    header.Int<quint16>(0);
    header.Int<quint32>(static_cast<quint32>(payload.size()));
    header.Int<quint32>(Checksum(payload.constData(), payload.size()));
    return header.Bytes() + payload;
}

std::optional<STypeLibData> ReadTypeLib(const QByteArray& bytes, QString* reason)
{
    const auto fail = [reason](const QString& why) -> std::optional<STypeLibData>
    {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // The size test comes first, so that the fixed header offsets below can be read without
    // further checks.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.constData(), kMagic, 4) != 0)
        return fail(QStringLiteral("not a type library"));
    const char* data = bytes.constData();
    if (qFromLittleEndian<quint16>(data + 4) != kFormatVersion || qFromLittleEndian<quint16>(data + 6) != 0)
        return fail(QStringLiteral("unknown type library version"));
    const quint32 length = qFromLittleEndian<quint32>(data + 8);
    // Must match exactly: a longer buffer is refused just as a shorter one. Embedded libraries are
    // therefore cut out by FindTypeLib first.
    if (length != static_cast<quint64>(bytes.size() - kHeaderSize))
        return fail(QStringLiteral("type library length does not match"));
    if (qFromLittleEndian<quint32>(data + 12) != Checksum(data + kHeaderSize, length))
        return fail(QStringLiteral("type library checksum does not match"));
    CReader in(data + kHeaderSize, length);
    STypeLibData lib;
    if (!ReadPayload(in, lib))
        return fail(QStringLiteral("type library is malformed"));
    const QString why = Inconsistency(lib);
    if (!why.isEmpty())
        return fail(why);
    return lib;
}

std::optional<STypeLibData> FindTypeLib(const QByteArray& bytes)
{
    const QByteArrayView magic(kMagic, 4);
    // After a failed candidate the search moves on by one byte, not by the candidate's claimed
    // length, so a real library lying within that claimed range is still found.
    for (qsizetype at = bytes.indexOf(magic); at >= 0; at = bytes.indexOf(magic, at + 1))
    {
        // Later matches would have even fewer bytes behind them, so the search ends.
        if (bytes.size() - at < kHeaderSize)
            break;
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at + 8);
        // A stray magic is followed by arbitrary bytes, and the length read from them is often too
        // large. That rules out this position only.
        if (length > static_cast<quint64>(bytes.size() - at - kHeaderSize))
            continue;
        if (auto lib = ReadTypeLib(bytes.mid(at, kHeaderSize + length)))
            return lib;
    }
    return std::nullopt;
}
} // namespace com
