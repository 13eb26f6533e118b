#pragma once
// Byte blocks of a length the archive itself gives: read in steps, so that a length larger than the
// data never allocates more than the data that is really there.

#include "archive/Archive.h"

#include <QByteArray>

#include <cstdint>

namespace mfcx
{
// count bytes; the archive's end-of-file exception when fewer remain.
QByteArray ReadArchiveBytes(arch::CArchive& ar, std::uint64_t count);
// The framework's byte array: an element count (ReadCount form), then the bytes.
QByteArray ReadArchiveByteArray(arch::CArchive& ar);
void WriteArchiveByteArray(arch::CArchive& ar, const QByteArray& bytes);
} // namespace mfcx
