/*
 * Turns the bytes of an icon group into images in three steps that share no state: one lists the
 * directory entries, one picks an entry per size, and one decodes a single entry's bytes. The
 * caller joins them by cutting an entry's bytes out of the file with the offset and length that
 * the directory step has checked. Decoding hands PNG streams to Qt and reads bitmaps itself, where
 * one check of the total size covers the reads of the pixel loop. Malformed bytes end in Refuse,
 * which throws an archive exception.
 */
#include "mfcx/IconFile.h"

#include "win/FrameworkException.h"
#include "winx/PackedDib.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <map>

namespace mfcx
{
namespace
{
[[noreturn]] void Refuse(const char* what)
{
    throw win::CArchiveException(win::CArchiveException::genericException, {},
                                 QStringLiteral("Invalid icon image: %1.").arg(QLatin1String(what)));
}

// Puts the value together low byte first, so neither alignment nor the host's byte order matters.
// There is no bounds check: callers make sure that four bytes exist at the position. The casts
// come before the shifts because a byte shifted by 24 could overflow an int.
DWORD Dword(QByteArrayView bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

WORD Word(QByteArrayView bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return WORD(p[0] | p[1] << 8);
}

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

QImage DecodePng(QByteArrayView image)
{
    // QBuffer works on this array without copying it, so the array must outlive the reader.
    QByteArray bytes = image.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size is checked before any pixel memory is taken.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxIconSide || size.height() > kMaxIconSide)
        Refuse("image larger than 256 pixels");
    const QImage decoded = reader.read();
    // The limit was applied to the size announced by the header, so the decoded image must have
    // that same size.
    if (decoded.isNull() || decoded.size() != size)
        Refuse("unreadable PNG stream");
    return decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 5.
bool MaskBit(const unsigned char* row, int x)
{
    return (row[x / 8] >> (7 - x % 8)) & 1;
}
} // namespace

std::vector<SIconDirEntry> ReadIconDirectory(QByteArrayView file)
{
    if (file.size() < 6)
        Refuse("no icon directory");
    const WORD type = Word(file, 2);
    if (Word(file, 0) != 0 || (type != 1 && type != 2))
        Refuse("not an icon group");
    const WORD count = Word(file, 4);
    // Checked before the loop, which then reads 16 bytes per entry without further checks. A count
    // of 0 passes and gives an empty list.
    if (file.size() < 6 + qsizetype(count) * 16)
        Refuse("icon directory truncated");
    std::vector<SIconDirEntry> entries;
    entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
    {
        const qsizetype at = 6 + i * 16;
        const auto* p = reinterpret_cast<const unsigned char*>(file.data()) + at;
        SIconDirEntry e{p[0], p[1], p[2], p[3], Word(file, at + 4), Word(file, at + 6), Dword(file, at + 8),
                        Dword(file, at + 12)};
        // The sum is formed in 64 bits, since offset and length can each be close to 4 GB and
        // would wrap in a DWORD.
        if (qint64(e.offset) + e.byteCount > file.size())
            Refuse("icon directory entry outside the file");
        entries.push_back(e);
    }
    return entries;
}

std::vector<SIconDirEntry> SelectIconEntries(const std::vector<SIconDirEntry>& entries, bool alphaIcons)
{
    // The map holds one entry per size, and its key order gives the ascending (width, height)
    // order of the result.
    std::map<std::pair<int, int>, SIconDirEntry> kept;
    for (const SIconDirEntry& e : entries)
    {
        if (e.bitCount > 32)
            continue;
        if (e.bitCount == 32 && e.width == 0 && e.height == 0 && e.colourCount == 0 && e.reserved == 0 &&
            e.planes == 1)
            continue; // the 256-pixel entry
        if (e.width == 0 && e.height == 0)
            continue;
        if (e.width != 0 && e.height != 0 && e.height < e.width)
            continue;
        const auto [it, inserted] = kept.try_emplace({e.width, e.height}, e);
        if (inserted)
            continue;
        const SIconDirEntry& old = it->second;
        // Only a shallower entry is passed over here, so at equal depth the later one can replace
        // the earlier.
        if (e.bitCount < old.bitCount)
            continue;
        if (!alphaIcons && old.bitCount != 32 && e.bitCount == 32)
            continue;
        it->second = e;
    }
    std::vector<SIconDirEntry> chosen;
    chosen.reserve(kept.size());
    for (const auto& [size, e] : kept)
        chosen.push_back(e);
    return chosen;
}

QImage DecodeIconImage(QByteArrayView image, bool useAlpha)
{
    if (image.size() >= 8 && std::memcmp(image.data(), kPngSignature, 8) == 0)
        return DecodePng(image);
    // The fields read below reach up to byte 35, so the classic 40 bytes have to be present first.
    if (image.size() < 40)
        Refuse("bitmap header truncated");
    const DWORD headerSize = Dword(image, 0);
    const auto width = static_cast<qint32>(Dword(image, 4));
    // Read as signed, so a negative height is refused below instead of passing as a huge one.
    const auto doubledHeight = static_cast<qint32>(Dword(image, 8));
    const WORD bitCount = Word(image, 14);
    const DWORD compression = Dword(image, 16);
    const DWORD coloursUsed = Dword(image, 32);
    if (headerSize < 40 || headerSize > DWORD(image.size()))
        Refuse("bad bitmap header size");
    // The height counts colour and mask rows together, so 24 px is stored as 48 and an odd value
    // cannot be halved. The limits also keep the size sums below small.
    if (width <= 0 || doubledHeight < 2 || doubledHeight % 2 != 0 || width > kMaxIconSide ||
        doubledHeight / 2 > kMaxIconSide)
        Refuse("bad image dimensions");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        Refuse("unsupported bit count");
    if (compression != 0)
        Refuse("compressed bitmap");
    const int height = doubledHeight / 2;
    qint64 colours = 0;
    if (bitCount <= 8)
    {
        // A count of 0 stands for the full table, 16 colours at 4 bits. Above 8 bits the count
        // stays 0 and the colour rows directly follow the header.
        colours = coloursUsed ? coloursUsed : (1 << bitCount);
        if (colours > (1 << bitCount))
            Refuse("too many colours");
    }
    const qint64 colourRow = winx::DibStride(bitCount, width);
    const qint64 maskRow = winx::DibStride(1, width);
    const qint64 tableAt = headerSize;
    const qint64 colourAt = tableAt + colours * 4;
    const qint64 maskAt = colourAt + colourRow * height;
    // Table, colour rows and mask rows follow one another, so this one check covers them all. For
    // 24x24 at 4 bits with a 40-byte header and 16 colours, 40 + 64 + 288 + 96 = 488 bytes are
    // needed.
    if (maskAt + maskRow * height > image.size())
        Refuse("image data truncated");

    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    bool alpha = useAlpha && bitCount == 32;
    if (alpha)
    {
        // One non-zero alpha byte is enough for the alpha bytes to be used and the mask ignored.
        // If all are 0, the image would vanish entirely, so the mask decides instead.
        alpha = false;
        for (int y = 0; y < height && !alpha; ++y)
            for (int x = 0; x < width && !alpha; ++x)
                alpha = bytes[colourAt + y * colourRow + x * 4 + 3] != 0;
    }

    QImage decoded(width, height, QImage::Format_ARGB32_Premultiplied);
    // The dimensions are already known to be valid, so a null image here means that memory ran
    // out.
    if (decoded.isNull())
        throw win::CMemoryException();
    for (int y = 0; y < height; ++y)
    {
        // Rows are stored bottom-up.
        const unsigned char* colourBits = bytes + colourAt + qint64(height - 1 - y) * colourRow;
        const unsigned char* maskBits = bytes + maskAt + qint64(height - 1 - y) * maskRow;
        auto* out = reinterpret_cast<QRgb*>(decoded.scanLine(y));
        for (int x = 0; x < width; ++x)
        {
            unsigned r = 0, g = 0, b = 0, a = 255;
            if (bitCount <= 8)
            {
                const int perByte = 8 / bitCount;
                // Pixels fill a byte from its high bits down: at 4 bits, x = 4 takes the upper
                // half of byte 2 (shift 4) and x = 5 the lower half (shift 0).
                const int shift = 8 - bitCount * (x % perByte + 1);
                const qint64 index = (colourBits[x / perByte] >> shift) & ((1 << bitCount) - 1);
                if (index < colours) // an index past the table is black
                {
                    const unsigned char* entry = bytes + tableAt + index * 4;
                    b = entry[0], g = entry[1], r = entry[2];
                }
            }
            else
            {
                // Pixels take 3 or 4 bytes, stored blue first.
                const unsigned char* pixel = colourBits + x * (bitCount / 8);
                b = pixel[0], g = pixel[1], r = pixel[2];
                if (alpha)
                    a = pixel[3];
            }
            if (!alpha && MaskBit(maskBits, x))
                a = 0;
            // With alpha 0 premultiplying clears the colour too, so masked pixels become plain 0
            // whatever colour was stored beneath them.
            out[x] = qPremultiply(qRgba(int(r), int(g), int(b), int(a)));
        }
    }
    return decoded;
}
} // namespace mfcx
