// Arbitrary bytes into the three rectangle readers: the 16-byte and 32-byte archive forms and the
// settings record. A read that throws must leave the rectangle untouched; one that succeeds must give a
// rectangle that is written and read back to itself.
#include "archive/Archive.h"
#include "geo/CylRect.h"
#include "pmx/ProfileString.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// Store replaces the text that Load returns, so one object can be written and then read back in
// memory.
class CTextRecord : public pmx::CProfileString
{
public:
    explicit CTextRecord(QString text) : m_text(std::move(text)) {}

protected:
    void Store(const QString& text) override { m_text = text; }
    QString Load() override { return m_text; }

private:
    QString m_text;
};

// The four limits all differ, so a read that fails after changing a single one of them no longer
// compares equal.
const geo::SCylRect Sentinel = []
{
    geo::SCylRect r;
    r.Set(1, 2, 3, 4, 10000000);
    return r;
}();

template <class Read, class Write> void CheckArchiveForm(const QByteArray& bytes, Read read, Write write)
{
    geo::SCylRect rect = Sentinel;
    try
    {
        // The archive's constructor takes a non-const array even for loading, hence the cast.
        arch::CArchive in(const_cast<QByteArray&>(bytes), arch::CArchive::load);
        read(in, rect);
    }
    catch (...)
    {
        if (!(rect == Sentinel))
            std::abort();
        return;
    }
    QByteArray stored;
    {
        arch::CArchive out(stored, arch::CArchive::store);
        write(out, rect);
        out.Close();
    }
    geo::SCylRect again = Sentinel;
    arch::CArchive in(stored, arch::CArchive::load);
    // This read stands outside the try block: bytes that the program has just written must be
    // readable, so an exception here escapes and ends the run as a failure.
    read(in, again);
    if (!(again == rect))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    CheckArchiveForm(
        bytes, [](arch::CArchive& ar, geo::SCylRect& r) { ar >> r; },
        [](arch::CArchive& ar, geo::SCylRect& r) { ar << r; });
    // One method serves both directions here, as the archive's mode decides whether it reads or
    // writes.
    CheckArchiveForm(
        bytes, [](arch::CArchive& ar, geo::SCylRect& r) { r.SerializeDegrees(ar); },
        [](arch::CArchive& ar, geo::SCylRect& r) { r.SerializeDegrees(ar); });

    CTextRecord record(QString::fromUtf8(bytes));
    geo::SCylRect rect = Sentinel;
    rect.Serialize(record, false);
    // An empty rectangle is exempt because its unset limits lie below -90 and -180 degrees and
    // would fail the range test.
    if (!rect.IsEmpty() && (rect.north > geo::Lat90 || rect.south < -geo::Lat90 || rect.east > geo::Lon180 ||
                            rect.east < -geo::Lon180 || rect.west > geo::Lon180 || rect.west < -geo::Lon180))
        std::abort();
    CTextRecord copy({});
    rect.Serialize(copy, true);
    // Flush must come before the read below, which takes its text from the same object.
    copy.Flush();
    geo::SCylRect again = Sentinel;
    again.Serialize(copy, false);
    if (!(again == rect))
        std::abort();
    return 0;
}
