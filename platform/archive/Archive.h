#pragma once
// A binary archive in the object-archive layout of the Windows framework, so that files written by
// this program and by any other build of it read the same.
//
// Layout
// - Values are little-endian and unpadded; each fixed-width type takes its own size (bool one byte,
//   0 or 1). `long` and `size_t` are 8 bytes here: write counts and Windows LONGs through the
//   fixed-width names (LONG, DWORD, std::int32_t ...). wchar_t (4 bytes here) is refused.
// - Texts are written in the Unicode form: byte 0xFF, WORD 0xFFFE, the length in UTF-16 units (one
//   byte below 0xFF; else 0xFF and a WORD below 0xFFFE; else WORD 0xFFFF and a DWORD below
//   0xFFFFFFFF; else DWORD 0xFFFFFFFF and a 64-bit length), then the UTF-16LE units. Reading also
//   takes the single-byte form (no marker), whose bytes are Windows-1252.
// - Objects: WORD 0 for null; an object already in this archive is its index (WORD below 0x7FFF,
//   else WORD 0x7FFF and a DWORD); a new object starts with its class: WORD 0xFFFF, WORD schema,
//   WORD name length and the ASCII name the first time, later WORD 0x8000 | class index (or 0x7FFF
//   and DWORD 0x80000000 | index), then the object's Serialize. Classes and objects share one
//   numbering from 1 in the order they are first written.
//
// Ownership of loaded objects
// - ReadObject returns raw pointers. The object of an outermost ReadObject (one not made from inside
//   another object's Serialize) is the caller's, together with everything its data created: a plain
//   owner deletes it, an intrusively counted object keeps the count its own data restored. Objects
//   read inside a Serialize belong to the graph being read, as that class's data says.
// - An outermost read that fails hands out nothing and leaves nothing behind: the archive calls
//   OnLoadAbandoned on every object created during it, then deletes each of them once, and refuses
//   later references to them (badIndex). Objects returned by earlier outermost reads stay the
//   caller's.
// - A root object that the caller owns and fills itself (a cell read from its own file, a list of
//   counted objects that share parts) is read through SerializeRoot: the whole root is then one
//   unit, so counts that span its parts are never split, and on failure the root's OnLoadAbandoned
//   is called too, so that it drops what is being deleted. The root itself stays the caller's.
// - A class whose destructor deletes or releases objects it read from an archive overrides
//   OnLoadAbandoned to forget them.
//
// Errors are thrown by value: win::CArchiveException for the layout and the direction,
// win::CFileException when the device fails.

#include "archive/Object.h"
#include "win/FrameworkException.h"
#include "win/Types.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

class QBuffer;
class QIODevice;

namespace arch
{
// The fixed-width values an archive writes raw.
template <class T>
concept ArchiveValue = (std::is_integral_v<T> && !std::is_same_v<T, wchar_t>) || std::is_same_v<T, float> ||
                       std::is_same_v<T, double>;

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1
    };

    static constexpr int DefaultBufferSize = 4096;

    // Over an open device (a QFile, QSaveFile, QBuffer ...), readable for loading, writable for
    // storing. The archive reads ahead or collects writes in a buffer of bufferSize bytes; Flush and
    // Close hand the device back at the archive's logical position. The device is not closed.
    CArchive(QIODevice* file, Mode mode, int bufferSize = DefaultBufferSize);
    // Over bytes in memory: loading reads a copy of bytes; storing replaces bytes with what is written
    // (complete after Flush or Close). bytes must outlive a storing archive.
    CArchive(QByteArray& bytes, Mode mode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }

    // The device under the archive (an internal QBuffer for archives in memory); null once closed.
    QIODevice* GetFile() const { return m_file; }
    // The name used in exceptions: the file's name for file devices, else empty unless set.
    const QString& GetFileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }

    // Storing: writes the buffer to the device. Loading: gives back to the device what was read ahead.
    void Flush();
    // Flushes and detaches from the device. A storing archive destroyed without Close writes its
    // buffer too (not while an exception unwinds) but cannot report a failure, so writers call Close.
    void Close();
    // Detaches from the device without writing what is buffered.
    void Abort();

    // Loading: the bytes still to be read, when the device can tell (a file or a buffer, not a pipe),
    // so that a reader can refuse a count its data cannot hold before allocating for it.
    std::optional<std::uint64_t> GetBytesLeft() const;
    // Raw bytes. Read returns how many bytes were read, fewer at the end of the data.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);

    template <ArchiveValue T> CArchive& operator<<(T value)
    {
        if (m_writeEnd - m_writeCur >= static_cast<std::ptrdiff_t>(sizeof(T)))
        {
            StoreLittleEndian(m_writeCur, value);
            m_writeCur += sizeof(T);
        }
        else
        {
            char bytes[sizeof(T)];
            StoreLittleEndian(bytes, value);
            WriteSlow(bytes, sizeof(T));
        }
        return *this;
    }

    template <ArchiveValue T> CArchive& operator>>(T& value)
    {
        if (m_readEnd - m_readCur >= static_cast<std::ptrdiff_t>(sizeof(T)))
        {
            value = LoadLittleEndian<T>(m_readCur);
            m_readCur += sizeof(T);
        }
        else
        {
            char bytes[sizeof(T)];
            ReadExact(bytes, sizeof(T));
            value = LoadLittleEndian<T>(bytes);
        }
        return *this;
    }

    // Loading: count records of T stored back to back, appended to out. readOne(ar, record) reads one
    // field by field; where T's bytes in memory are its stored form (the caller checks the layout: a
    // trivially copyable T without padding) a little-endian machine copies them all at once instead.
    // The same bytes and errors either way. The vector grows in pieces, so a count that the data cannot
    // hold allocates only for what arrives; bound counts by GetBytesLeft before calling.
    template <class T, class ReadOne> void ReadRecords(std::vector<T>& out, std::uint64_t count,
                                                     [[maybe_unused]] ReadOne readOne)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        constexpr std::uint64_t piece = std::max<std::uint64_t>(1, RecordPieceBytes / sizeof(T));
        while (count > 0)
        {
            const std::size_t start = out.size();
            const auto take = static_cast<std::size_t>(std::min(count, piece));
            out.resize(start + take);
            if constexpr (std::endian::native == std::endian::little)
                ReadExact(reinterpret_cast<char*>(out.data() + start), take * sizeof(T));
            else
                for (std::size_t i = start; i < out.size(); ++i)
                    readOne(*this, out[i]);
            count -= take;
        }
    }

    // A Windows BOOL: a 32-bit 1 or 0; any non-zero value reads as true.
    void WriteBool32(bool value);
    bool ReadBool32();

    // Texts (see Layout above).
    CArchive& operator<<(const QString& text);
    CArchive& operator>>(QString& text);

    // The element count of the framework's collections: WORD below 0xFFFF, else WORD 0xFFFF and a
    // DWORD below 0xFFFFFFFF, else DWORD 0xFFFFFFFF and a 64-bit count.
    void WriteCount(std::uint64_t count);
    std::uint64_t ReadCount();

    // Object archiving (see Layout above). ReadObject checks that a loaded object is of expected or
    // derives from it (null: any class) and raises CArchiveException::badClass when not.
    void WriteObject(const CObject* object);
    CObject* ReadObject(const CRuntimeClass* expected);
    // Runs root.Serialize as one unit of ownership (see Ownership above); storing, just Serialize.
    void SerializeRoot(CObject& root);
    // Enters an object in the archive's numbering without writing it, so that later references to it
    // are back references. Must be done at the same point when storing and when loading; a mapped
    // object stays the caller's.
    void MapObject(const CObject* object);
    // The class schema stored with the object being loaded; valid once, inside its Serialize.
    UINT GetObjectSchema();

private:
    static constexpr std::uint64_t RecordPieceBytes = 1 << 20;

    struct LoadEntry
    {
        const CRuntimeClass* runtimeClass = nullptr;
        CObject* object = nullptr;
        bool discarded = false;
        WORD schema = 0; // of a class: the schema stored with it
    };
    struct Created
    {
        CObject* object;
        std::size_t index; // in m_loadTable
    };

    template <class T> static void StoreLittleEndian(char* out, T value)
    {
        using U = std::conditional_t<
            sizeof(T) == 1, std::uint8_t,
            std::conditional_t<sizeof(T) == 2, std::uint16_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        static_assert(sizeof(U) == sizeof(T));
        U bits;
        if constexpr (std::is_same_v<T, bool>)
            bits = value ? 1 : 0;
        else if constexpr (std::is_floating_point_v<T>)
            bits = std::bit_cast<U>(value);
        else
            bits = static_cast<U>(value);
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(out, &bits, sizeof(U));
        else
            for (std::size_t i = 0; i < sizeof(U); ++i)
                out[i] = static_cast<char>(bits >> (8 * i));
    }

    template <class T> static T LoadLittleEndian(const char* in)
    {
        using U = std::conditional_t<
            sizeof(T) == 1, std::uint8_t,
            std::conditional_t<sizeof(T) == 2, std::uint16_t,
                               std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        U bits = 0;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&bits, in, sizeof(U));
        else
            for (std::size_t i = 0; i < sizeof(U); ++i)
                bits |= static_cast<U>(static_cast<unsigned char>(in[i])) << (8 * i);
        if constexpr (std::is_same_v<T, bool>)
            return bits != 0;
        else if constexpr (std::is_floating_point_v<T>)
            return std::bit_cast<T>(bits);
        else
            return static_cast<T>(bits);
    }

    void Open(QIODevice* file, Mode mode, int bufferSize);
    [[noreturn]] void Throw(win::CArchiveException::Cause cause);
    [[noreturn]] void ThrowDeviceError(DWORD fallbackError);
    void RequireLoading();
    void RequireStoring();
    void WriteSlow(const char* data, std::size_t count);
    void WriteToDevice(const char* data, std::size_t count);
    void FlushWriteBuffer();
    std::size_t ReadAvailable(char* data, std::size_t count);
    void ReadExact(char* data, std::size_t count);
    std::uint64_t ReadStringLength(bool& unicode);
    void WriteStringLength(std::uint64_t length, bool unicode);
    void WriteClass(const CRuntimeClass* runtimeClass);
    const CRuntimeClass* ResolveClass(std::string_view name, WORD schema, const CRuntimeClass* expected);
    void CheckMapCount(std::size_t count);
    CObject* ReadObjectInUnit(const CRuntimeClass* expected);
    void DiscardUnit() noexcept;
    void Detach() noexcept;

    Mode m_mode;
    QIODevice* m_file = nullptr;
    std::unique_ptr<QBuffer> m_memory;
    QString m_fileName;
    std::vector<char> m_buffer;
    // Loading: the unread part of the buffer. Storing: the free part. Null in the other direction and
    // once closed, so that the inline paths fall through to the checks.
    char* m_readCur = nullptr;
    char* m_readEnd = nullptr;
    char* m_writeCur = nullptr;
    char* m_writeEnd = nullptr;
    int m_uncaughtAtStart = 0;
    // Loading from a read-only file: its size, taken when the archive opens.
    std::optional<qint64> m_deviceSize;

    // Storing: the number given to each class and object written so far.
    std::unordered_map<const void*, DWORD> m_storeMap;
    DWORD m_storeCount = 1;
    // Loading: the classes and objects read so far by number (0 is the null object); the objects
    // created in the unit being read (see Ownership) and how deep in it the reading is.
    std::vector<LoadEntry> m_loadTable;
    std::vector<Created> m_created;
    int m_unitDepth = 0;
    UINT m_objectSchema = static_cast<UINT>(-1);
};

// Object references: null, a back reference or a new object.
CArchive& operator<<(CArchive& ar, const CObject* object);
// An object of any class.
CArchive& operator>>(CArchive& ar, CObject*& object);

// An object of T or of a class derived from it; T declares its run-time class.
template <class T>
requires(std::derived_from<T, CObject> && !std::same_as<T, CObject>) CArchive& operator>>(CArchive& ar,
                                                                                          T*& object)
{
    CObject* read = ar.ReadObject(T::GetThisClass());
    T* typed = dynamic_cast<T*>(read);
    if (read && !typed)
        throw win::CArchiveException(win::CArchiveException::badClass, ar.GetFileName());
    object = typed;
    return ar;
}
} // namespace arch
