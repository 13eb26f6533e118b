/*
 * Reads and writes byte blocks in an archive. A length read from the archive is only a claim: the
 * buffer grows step by step as data arrives, and a short read ends in the end-of-file exception.
 */
#include "mfcx/ArchiveBytes.h"

#include "win/FrameworkException.h"

#include <algorithm>
#include <limits>

namespace mfcx
{
QByteArray ReadArchiveBytes(arch::CArchive& ar, std::uint64_t count)
{
    constexpr std::uint64_t kStep = 64 * 1024;
    // Beyond what a QByteArray can hold the data cannot be there either.
    if (count > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2))
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    QByteArray bytes;
    while (std::uint64_t(bytes.size()) < count)
    {
        // 150000 bytes take steps of 65536, 65536 and 18928; a failing step throws away what was
        // read before it.
        const auto step = qsizetype(std::min(kStep, count - std::uint64_t(bytes.size())));
        const qsizetype at = bytes.size();
        bytes.resize(at + step);
        if (ar.Read(bytes.data() + at, UINT(step)) != UINT(step))
            throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    }
    return bytes;
}

QByteArray ReadArchiveByteArray(arch::CArchive& ar)
{
    return ReadArchiveBytes(ar, ar.ReadCount());
}

void WriteArchiveByteArray(arch::CArchive& ar, const QByteArray& bytes)
{
    ar.WriteCount(std::uint64_t(bytes.size()));
    ar.Write(bytes.constData(), UINT(bytes.size()));
}
} // namespace mfcx
