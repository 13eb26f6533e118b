/*
 * Stores and loads values, texts and graphs of objects through a buffer over a device or a byte
 * array. Classes and objects share one number sequence, written as tags; the reader rebuilds it in
 * its load table, so both sides must number things in the same order. A new object is numbered
 * before its own data, which lets that data refer back to it. Objects made during an outermost
 * read form one unit: they go to the caller together or are deleted together. Close has to be
 * called to learn of write failures.
 */
#include "win/CodePage.h"
#include "archive/Archive.h"

#include "win/LastError.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>

namespace arch
{
namespace
{
using win::CArchiveException;

// Object tags.
constexpr WORD NullTag = 0;
// Announces a class met for the first time, followed by its schema, name length and name. It
// equals ClassTag with number 0x7FFF, which no class uses in the short form.
constexpr WORD NewClassTag = 0xFFFF;
// The top bit tells a class number from an object number: 0x8003 means a new object of class 3,
// 0x0003 means object 3 again.
constexpr WORD ClassTag = 0x8000;
constexpr DWORD BigClassTag = 0x80000000;
// Says that a 32-bit tag follows, so the short form ends at number 0x7FFE.
constexpr WORD BigObjectTag = 0x7FFF;
// Highest number of classes and objects one archive can number.
constexpr std::size_t MaxMapCount = 0x3FFFFFFE;

// Texts are read in pieces so that a damaged length fails at the end of the data instead of asking
// for gigabytes at once.
constexpr std::uint64_t TextChunk = 0x8000;

// Makes room ahead, so that the next push_back does not have to allocate. Capacity goes from 0 to
// 16 and from 16 to 48, which keeps growth rare.
template <class T> void GrowForOneMore(std::vector<T>& v)
{
    if (v.size() == v.capacity())
        v.reserve(v.size() * 2 + 16);
}

} // namespace

CArchive::CArchive(QIODevice* file, Mode mode, int bufferSize) : m_mode(mode)
{
    Open(file, mode, bufferSize);
}

// Loading works on the buffer's own copy of the bytes. Storing writes straight into the caller's
// array, which is emptied first and must outlive the archive.
CArchive::CArchive(QByteArray& bytes, Mode mode) : m_mode(mode)
{
    m_memory = std::make_unique<QBuffer>();
    if (mode == load)
    {
        m_memory->setData(bytes);
        m_memory->open(QIODevice::ReadOnly);
    }
    else
    {
        m_memory->setBuffer(&bytes);
        m_memory->open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    Open(m_memory.get(), mode, DefaultBufferSize);
}

void CArchive::Open(QIODevice* file, Mode mode, int bufferSize)
{
    // The name is taken before the checks so that the exception can carry it.
    if (auto* fileDevice = qobject_cast<QFileDevice*>(file))
        m_fileName = fileDevice->fileName();
    if (!file || !(mode == load ? file->isReadable() : file->isWritable()))
        throw win::CFileException(win::CFileException::invalidFile, ERROR_INVALID_HANDLE, m_fileName);
    m_file = file;
    // The destructor compares against this count instead of zero, so an archive used while another
    // exception is already unwinding still flushes.
    m_uncaughtAtStart = std::uncaught_exceptions();
    m_buffer.resize(static_cast<std::size_t>(std::max(bufferSize, 64)));
    if (mode == load)
    {
        m_readCur = m_readEnd = m_buffer.data();
        m_loadTable.push_back({}); // number 0: the null object
        // Asking a file for its size is a system call, and bounded counts ask often; a file opened
        // only for reading is taken not to change under the archive. Buffers answer from memory.
        if (qobject_cast<QFileDevice*>(file) && !file->isSequential() && !file->isWritable())
            m_deviceSize = file->size();
    }
    else
    {
        m_writeCur = m_buffer.data();
        m_writeEnd = m_buffer.data() + m_buffer.size();
    }
}

// When an exception is leaving the scope, the buffered rest is dropped instead of being added to
// an incomplete archive.
CArchive::~CArchive()
{
    if (!m_file)
        return;
    const bool unwinding = std::uncaught_exceptions() > m_uncaughtAtStart;
    if (IsStoring() && !unwinding)
    {
        // Close reports write failures; a destructor cannot.
        try
        {
            Flush();
        }
        catch (...)
        {
        }
    }
    Detach();
}

void CArchive::Throw(CArchiveException::Cause cause)
{
    throw CArchiveException(cause, m_fileName);
}

void CArchive::ThrowDeviceError(DWORD fallbackError)
{
    // errno is read before anything else can change it. Callers set it to 0 before the device
    // call, so an old value is not reported; when it is still 0, the fallback is used.
    const int err = errno;
    const DWORD code = err != 0 ? win::Win32ErrorFromErrno(err) : fallbackError;
    throw win::CFileException::FromOsError(code != ERROR_SUCCESS ? code : fallbackError, m_fileName);
}

// The check for a detached archive comes first, so after Close the error is the generic one
// whatever the mode.
void CArchive::RequireLoading()
{
    if (!m_file)
        Throw(CArchiveException::genericException);
    if (!IsLoading())
        Throw(CArchiveException::writeOnly);
}

void CArchive::RequireStoring()
{
    if (!m_file)
        Throw(CArchiveException::genericException);
    if (!IsStoring())
        Throw(CArchiveException::readOnly);
}

void CArchive::Flush()
{
    if (!m_file)
        return;
    if (IsStoring())
    {
        FlushWriteBuffer();
        // The archive's buffer is already written; this pushes out what the file device itself
        // still holds.
        if (auto* fileDevice = qobject_cast<QFileDevice*>(m_file))
        {
            errno = 0;
            if (!fileDevice->flush())
                ThrowDeviceError(ERROR_WRITE_FAULT);
        }
    }
    else
    {
        // The device has been read further than the caller has. With the device at 4096 and 1000
        // bytes unread, it is moved back to 3096, where the next user must continue.
        const qint64 unread = m_readEnd - m_readCur;
        if (unread > 0 && !m_file->isSequential())
            m_file->seek(m_file->pos() - unread);
        m_readCur = m_readEnd = m_buffer.data();
    }
}

void CArchive::Close()
{
    if (!m_file)
        return;
    // Flush comes before Detach, which forgets the device. If Flush throws, the archive stays
    // attached and the caller gets the error.
    Flush();
    Detach();
}

// Forgets the device without flushing, so bytes still in the buffer are not written.
void CArchive::Abort()
{
    Detach();
}

void CArchive::DiscardUnit() noexcept
{
    // Every object is told before any is deleted, so that holders can forget their links while the
    // objects they point to still exist; then each is deleted exactly once.
    for (const Created& created : m_created)
        created.object->OnLoadAbandoned();
    // Goes from the newest object to the oldest. The table entry is marked before the delete, so a
    // later back reference is refused instead of reaching a deleted object.
    for (auto it = m_created.rbegin(); it != m_created.rend(); ++it)
    {
        m_loadTable[it->index] = {nullptr, nullptr, true};
        delete it->object;
    }
    m_created.clear();
}

void CArchive::Detach() noexcept
{
    // A null device is the sign of a detached archive that Flush, Close, the destructor and the
    // checks look at. Detaching twice does no harm.
    m_file = nullptr;
    // With both write pointers equal no space seems left, so Write falls through to WriteSlow and
    // its check throws.
    m_readCur = m_readEnd = m_writeCur = m_writeEnd = nullptr;
    m_storeMap.clear();
    m_loadTable.clear();
    // Only the buffer the archive made itself is closed; a device passed in stays open for its
    // owner.
    if (m_memory)
        m_memory->close();
}

// ---- bytes ----

void CArchive::WriteToDevice(const char* data, std::size_t count)
{
    errno = 0;
    // A short write counts as a failure too.
    if (m_file->write(data, static_cast<qint64>(count)) != static_cast<qint64>(count))
        ThrowDeviceError(ERROR_WRITE_FAULT);
}

void CArchive::FlushWriteBuffer()
{
    const std::size_t used = static_cast<std::size_t>(m_writeCur - m_buffer.data());
    if (used == 0)
        return;
    WriteToDevice(m_buffer.data(), used);
    // Reset only after the write succeeded; if it throws, the bytes are still marked as pending.
    m_writeCur = m_buffer.data();
}

// With a buffer of 64 bytes holding 10, writing 100 copies 54, flushes, and leaves the other 46 in
// the buffer.
void CArchive::WriteSlow(const char* data, std::size_t count)
{
    RequireStoring();
    while (count > 0)
    {
        const auto space = static_cast<std::size_t>(m_writeEnd - m_writeCur);
        if (count <= space)
        {
            std::memcpy(m_writeCur, data, count);
            m_writeCur += count;
            return;
        }
        // Data at least as large as the buffer skips it, but only when it is empty, so earlier
        // bytes keep their place before these.
        if (m_writeCur == m_buffer.data() && count >= m_buffer.size())
        {
            WriteToDevice(data, count);
            return;
        }
        std::memcpy(m_writeCur, data, space);
        m_writeCur += space;
        data += space;
        count -= space;
        FlushWriteBuffer();
    }
}

void CArchive::Write(const void* buffer, UINT count)
{
    const auto* data = static_cast<const char*>(buffer);
    // The common case is one copy. A count of 0 takes the other branch, so the state of the
    // archive is checked even then.
    if (m_writeEnd - m_writeCur >= static_cast<std::ptrdiff_t>(count) && count > 0)
    {
        std::memcpy(m_writeCur, data, count);
        m_writeCur += count;
    }
    else
        WriteSlow(data, count);
}

// Returns fewer bytes than asked only when the device has no more to give. Buffered bytes are used
// up before the device is read, which keeps the order.
std::size_t CArchive::ReadAvailable(char* data, std::size_t count)
{
    std::size_t done = 0;
    while (done < count)
    {
        const auto buffered = static_cast<std::size_t>(m_readEnd - m_readCur);
        if (buffered > 0)
        {
            const std::size_t take = std::min(buffered, count - done);
            std::memcpy(data + done, m_readCur, take);
            m_readCur += take;
            done += take;
            continue;
        }
        errno = 0;
        if (count - done >= m_buffer.size())
        {
            // Large reads go straight to the caller's memory.
            const qint64 got = m_file->read(data + done, static_cast<qint64>(count - done));
            if (got < 0)
                ThrowDeviceError(ERROR_READ_FAULT);
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        else
        {
            const qint64 got = m_file->read(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
            if (got < 0)
                ThrowDeviceError(ERROR_READ_FAULT);
            if (got == 0)
                break;
            m_readCur = m_buffer.data();
            m_readEnd = m_buffer.data() + got;
        }
    }
    return done;
}

std::optional<std::uint64_t> CArchive::GetBytesLeft() const
{
    if (m_mode != load || m_file == nullptr || m_file->isSequential())
        return std::nullopt;
    // The device position lies behind the buffered bytes, so these are added. With size 1000,
    // position 512 and 100 bytes unread in the buffer, 588 are left.
    const qint64 unread = (m_deviceSize ? *m_deviceSize : m_file->size()) - m_file->pos();
    return static_cast<std::uint64_t>(m_readEnd - m_readCur) + static_cast<std::uint64_t>(unread > 0 ? unread : 0);
}

// Turns a short read into an end-of-file exception; the bytes that were there have been consumed
// by then.
void CArchive::ReadExact(char* data, std::size_t count)
{
    RequireLoading();
    if (ReadAvailable(data, count) < count)
        Throw(CArchiveException::endOfFile);
}

UINT CArchive::Read(void* buffer, UINT count)
{
    RequireLoading();
    return static_cast<UINT>(ReadAvailable(static_cast<char*>(buffer), count));
}

void CArchive::WriteBool32(bool value)
{
    *this << static_cast<std::int32_t>(value ? 1 : 0);
}

bool CArchive::ReadBool32()
{
    std::int32_t value = 0;
    *this >> value;
    return value != 0;
}

// ---- texts and counts ----

void CArchive::WriteStringLength(std::uint64_t length, bool unicode)
{
    // The marker uses the word value 0xFFFE, which the length itself may not take, so the reader
    // can tell them apart.
    if (unicode)
    {
        *this << BYTE(0xFF);
        *this << WORD(0xFFFE);
    }
    // Each width gives up its highest value to announce the next one: 254 fits the byte, while 300
    // is written as 0xFF and the word 300.
    if (length < 0xFF)
    {
        *this << static_cast<BYTE>(length);
        return;
    }
    *this << BYTE(0xFF);
    // A length of 0xFFFE would read as the Unicode marker, so it already takes the 32-bit form.
    if (length < 0xFFFE)
    {
        *this << static_cast<WORD>(length);
        return;
    }
    *this << WORD(0xFFFF);
    if (length < 0xFFFFFFFF)
    {
        *this << static_cast<DWORD>(length);
        return;
    }
    *this << DWORD(0xFFFFFFFF);
    *this << length;
}

// Mirrors WriteStringLength. After the marker the length starts afresh, so a Unicode text of 300
// units reads 0xFF, 0xFFFE, 0xFF, 300.
std::uint64_t CArchive::ReadStringLength(bool& unicode)
{
    unicode = false;
    BYTE byteLength = 0;
    *this >> byteLength;
    if (byteLength < 0xFF)
        return byteLength;
    WORD wordLength = 0;
    *this >> wordLength;
    if (wordLength == 0xFFFE)
    {
        // The Unicode marker; the length starts again with one byte.
        unicode = true;
        *this >> byteLength;
        if (byteLength < 0xFF)
            return byteLength;
        *this >> wordLength;
    }
    if (wordLength < 0xFFFE)
        return wordLength;
    DWORD dwordLength = 0;
    *this >> dwordLength;
    if (dwordLength < 0xFFFFFFFF)
        return dwordLength;
    std::uint64_t length = 0;
    *this >> length;
    return length;
}

CArchive& CArchive::operator<<(const QString& text)
{
    RequireStoring();
    const auto length = static_cast<std::uint64_t>(text.size());
    // Texts are written in the Unicode form only; the single-byte form is understood when reading.
    WriteStringLength(length, true);
    // UTF-16 units already have the stored byte order here, so the text goes out as one block, two
    // bytes a unit.
    if constexpr (std::endian::native == std::endian::little)
        WriteSlow(reinterpret_cast<const char*>(text.utf16()), length * 2);
    else
        for (const QChar c : text)
            *this << static_cast<std::uint16_t>(c.unicode());
    return *this;
}

CArchive& CArchive::operator>>(QString& text)
{
    bool unicode = false;
    std::uint64_t remaining = ReadStringLength(unicode);
    QString result;
    if (unicode)
    {
        // A text of 100000 units is read as three pieces of 32768 and one of 1696, and the string
        // grows only as data arrives.
        while (remaining > 0)
        {
            const std::uint64_t chunk = std::min(remaining, TextChunk);
            const qsizetype start = result.size();
            result.resize(start + static_cast<qsizetype>(chunk));
            ReadExact(reinterpret_cast<char*>(result.data() + start), chunk * 2);
            if constexpr (std::endian::native != std::endian::little)
                for (qsizetype i = start; i < result.size(); ++i)
                {
                    const char16_t u = result[i].unicode();
                    result[i] = QChar(char16_t((u >> 8) | (u << 8)));
                }
            remaining -= chunk;
        }
    }
    else
    {
        std::string bytes;
        while (remaining > 0)
        {
            const std::uint64_t chunk = std::min(remaining, TextChunk);
            bytes.resize(chunk);
            ReadExact(bytes.data(), chunk);
            // The encoding has one byte per character, so a piece cannot end inside a character.
            win::AppendCp1252(result, bytes.data(), chunk);
            remaining -= chunk;
        }
    }
    // Assigned last, so the caller's text is unchanged when a read fails.
    text = std::move(result);
    return *this;
}

// Counts up to 65534 take one word. 65535 equals the escape value, so it is written as 0xFFFF
// followed by 32 bits.
void CArchive::WriteCount(std::uint64_t count)
{
    if (count < 0xFFFF)
    {
        *this << static_cast<WORD>(count);
        return;
    }
    *this << WORD(0xFFFF);
    if (count < 0xFFFFFFFF)
    {
        *this << static_cast<DWORD>(count);
        return;
    }
    *this << DWORD(0xFFFFFFFF);
    *this << count;
}

std::uint64_t CArchive::ReadCount()
{
    WORD wordCount = 0;
    *this >> wordCount;
    // Any value but the escape is the count itself; ReadCount widens step by step as WriteCount
    // does.
    if (wordCount != 0xFFFF)
        return wordCount;
    DWORD dwordCount = 0;
    *this >> dwordCount;
    if (dwordCount != 0xFFFFFFFF)
        return dwordCount;
    std::uint64_t count = 0;
    *this >> count;
    return count;
}

// ---- objects ----

void CArchive::CheckMapCount(std::size_t count)
{
    if (count >= MaxMapCount)
        Throw(CArchiveException::badIndex);
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass)
{
    if (const auto found = m_storeMap.find(runtimeClass); found != m_storeMap.end())
    {
        const DWORD index = found->second;
        if (index < BigObjectTag)
            *this << static_cast<WORD>(ClassTag | index);
        else
        {
            *this << BigObjectTag;
            *this << (BigClassTag | index);
        }
        return;
    }
    const std::string_view name = runtimeClass->GetClassName();
    // Refused before the tag is written, since the name length must fit the word below.
    if (!runtimeClass->IsSerializable() || name.size() > 0xFFFF)
        Throw(CArchiveException::badClass);
    *this << NewClassTag;
    *this << runtimeClass->GetSchema();
    *this << static_cast<WORD>(name.size());
    WriteSlow(name.data(), name.size());
    CheckMapCount(m_storeCount);
    // Classes draw on the same counter as objects. The first object of a class thus takes two
    // numbers, one for the class and the next for itself.
    m_storeMap[runtimeClass] = m_storeCount++;
}

void CArchive::WriteObject(const CObject* object)
{
    RequireStoring();
    if (!object)
    {
        *this << NullTag;
        return;
    }
    // Found by address: an object reached twice is written once and afterwards only by number,
    // which also ends cycles.
    if (const auto found = m_storeMap.find(object); found != m_storeMap.end())
    {
        const DWORD index = found->second;
        if (index < BigObjectTag)
            *this << static_cast<WORD>(index);
        else
        {
            *this << BigObjectTag;
            *this << index;
        }
        return;
    }
    WriteClass(object->GetRuntimeClass());
    CheckMapCount(m_storeCount);
    // Numbered before its data, so that references back to it from inside its own data are
    // back references.
    m_storeMap[object] = m_storeCount++;
    const_cast<CObject*>(object)->Serialize(*this);
}

// Gives a number to an object that was not written or read through WriteObject and ReadObject.
// Both sides must call it at the same point, or the numbers after it shift.
void CArchive::MapObject(const CObject* object)
{
    if (!m_file)
        Throw(CArchiveException::genericException);
    if (!object)
        return;
    if (IsStoring())
    {
        CheckMapCount(m_storeCount);
        m_storeMap[object] = m_storeCount++;
    }
    else
    {
        CheckMapCount(m_loadTable.size());
        // Not entered among the created objects, so a failed read does not delete it.
        m_loadTable.push_back({nullptr, const_cast<CObject*>(object)});
    }
}

const CRuntimeClass* CArchive::ResolveClass(std::string_view name, WORD schema, const CRuntimeClass* expected)
{
    // Two classes may share a stored name (a program's class derived from a library class of the same
    // name); the stored schema and the class the reader expects tell them apart.
    std::vector<const CRuntimeClass*> candidates = CRuntimeClass::FromName(name);
    std::erase_if(candidates, [](const CRuntimeClass* c) { return !c->IsSerializable(); });
    if (candidates.empty())
        Throw(CArchiveException::badClass);
    // An exact schema is preferred to a versionable class that reads it as an older one.
    std::stable_partition(candidates.begin(), candidates.end(),
                          [schema](const CRuntimeClass* c) { return c->GetSchema() == schema; });
    // Classes with another schema stay only if they are versionable; those with the exact one
    // already stand in front.
    std::erase_if(candidates,
                  [schema](const CRuntimeClass* c) { return c->GetSchema() != schema && !c->IsVersionable(); });
    if (candidates.empty())
        Throw(CArchiveException::badSchema);
    if (expected)
        for (const CRuntimeClass* c : candidates)
            if (c->IsDerivedFrom(expected))
                return c;
    // With an expected class given, this one does not fit it, and ReadObjectInUnit then refuses
    // it.
    return candidates.front();
}

// Serialize may read further objects through this method, so a depth counter finds the outermost
// call. Only that one ends the unit.
CObject* CArchive::ReadObject(const CRuntimeClass* expected)
{
    RequireLoading();
    ++m_unitDepth;
    CObject* object = nullptr;
    try
    {
        object = ReadObjectInUnit(expected);
    }
    catch (...)
    {
        // A nested failure only counts down and passes on, since objects further out may still
        // point to those already read.
        if (--m_unitDepth == 0)
            DiscardUnit();
        throw;
    }
    // Clearing the list gives up ownership without deleting anything.
    if (--m_unitDepth == 0)
        m_created.clear(); // the caller's now
    return object;
}

// Reads a root the caller already owns as one unit with the objects below it. Storing needs no
// unit and goes straight through.
void CArchive::SerializeRoot(CObject& root)
{
    if (!IsLoading())
    {
        root.Serialize(*this);
        return;
    }
    RequireLoading();
    ++m_unitDepth;
    try
    {
        root.Serialize(*this);
    }
    catch (...)
    {
        // The root is told while the objects it links to still exist, but it is not deleted, as it
        // belongs to the caller.
        root.OnLoadAbandoned();
        if (--m_unitDepth == 0)
            DiscardUnit();
        throw;
    }
    if (--m_unitDepth == 0)
        m_created.clear();
}

CObject* CArchive::ReadObjectInUnit(const CRuntimeClass* expected)
{
    WORD wordTag = 0;
    *this >> wordTag;
    DWORD tag = 0;
    // Short and long tags are brought to one 32-bit form: 0x8003 becomes 0x80000003, and 0x0003
    // stays 3.
    if (wordTag == BigObjectTag)
        *this >> tag;
    else
        tag = (DWORD(wordTag & ClassTag) << 16) | DWORD(wordTag & 0x7FFF);

    if (!(tag & BigClassTag))
    {
        // Null or a back reference: it must name an object read before (not a class, nor one of a
        // failed read).
        if (tag >= m_loadTable.size() || m_loadTable[tag].runtimeClass || m_loadTable[tag].discarded)
            Throw(CArchiveException::badIndex);
        // Number 0 holds the null object, so a null tag takes this path and returns null.
        CObject* object = m_loadTable[tag].object;
        if (object && expected && !object->IsKindOf(expected))
            Throw(CArchiveException::badClass);
        return object;
    }

    const CRuntimeClass* runtimeClass = nullptr;
    WORD schema = 0;
    if (wordTag == NewClassTag)
    {
        WORD nameLength = 0;
        *this >> schema >> nameLength;
        std::string name(nameLength, '\0');
        ReadExact(name.data(), nameLength);
        runtimeClass = ResolveClass(name, schema, expected);
        CheckMapCount(m_loadTable.size());
        // The class takes its number before the object does, in the same order as WriteObject
        // assigns them.
        m_loadTable.push_back({runtimeClass, nullptr, false, schema});
    }
    else
    {
        const DWORD classIndex = tag & ~BigClassTag;
        // The number must name a class; an object's number or 0 here means damaged data.
        if (classIndex == 0 || classIndex >= m_loadTable.size() || !m_loadTable[classIndex].runtimeClass)
            Throw(CArchiveException::badIndex);
        runtimeClass = m_loadTable[classIndex].runtimeClass;
        schema = m_loadTable[classIndex].schema;
    }
    if (expected && !runtimeClass->IsDerivedFrom(expected))
        Throw(CArchiveException::badClass);

    CheckMapCount(m_loadTable.size());
    // Room first, so that recording the new object cannot fail once it exists.
    GrowForOneMore(m_loadTable);
    GrowForOneMore(m_created);
    CObject* object = runtimeClass->CreateObject();
    if (!object)
        Throw(CArchiveException::badClass);
    // Recorded before Serialize runs: a failure in there can then delete the object, and its own
    // data can refer back to it.
    m_created.push_back({object, m_loadTable.size()});
    m_loadTable.push_back({nullptr, object});

    // Puts the outer object's schema back on return and on exceptions alike, because Serialize may
    // read nested objects that set their own.
    struct SchemaScope
    {
        UINT& slot;
        UINT outer;
        ~SchemaScope() { slot = outer; }
    } schemaScope{m_objectSchema, m_objectSchema};
    m_objectSchema = schema;
    object->Serialize(*this);
    return object;
}

// Answers once per object: the value is replaced by -1, so a second call in the same Serialize
// gets 0xFFFFFFFF.
UINT CArchive::GetObjectSchema()
{
    const UINT schema = m_objectSchema;
    m_objectSchema = static_cast<UINT>(-1);
    return schema;
}

CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& object)
{
    // Without an expected class, any serializable class is accepted; on an exception the caller's
    // pointer keeps its old value.
    object = ar.ReadObject(nullptr);
    return ar;
}
} // namespace arch
