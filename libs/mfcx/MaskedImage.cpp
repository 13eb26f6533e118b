/*
 * Keeps icon images in their bitmap resource form, repaints the pixels their masks hide, and loads
 * the older icon-set archives made of such images. SetBits and a loading Serialize both store the
 * bytes, let ParseHeader check that table, colour rows and mask rows fit, and then let
 * MakeTransparent edit those bytes in place. The colour table as read is held apart, so CreateIcon
 * can rebuild the table in the bytes before it decodes them. ReadLegacy collects the whole archive
 * in local lists first, so a throw leaves the set as it was.
 */
#include "mfcx/MaskedImage.h"

#include "mfcx/ArchiveBytes.h"
#include "mfcx/Icon2.h"
#include "mfcx/IconFile.h"
#include "win/FrameworkException.h"
#include "winx/PackedDib.h"

#include <cstring>

namespace mfcx
{
namespace
{
// Puts a little-endian value together byte by byte, so the offset needs no alignment. Nothing here
// checks the range: ParseHeader first makes sure of 40 bytes, and its last read ends at byte 36.
DWORD Dword(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

qsizetype ColourRowBytes(int width, int bitCount)
{
    return qsizetype(winx::DibStride(bitCount, width));
}

qsizetype MaskRowBytes(int width)
{
    return qsizetype(winx::DibStride(1, width));
}

bool Masked(const BYTE* maskRow, int x)
{
    // The leftmost pixel is the top bit of its byte: for x = 9 byte 1 is shifted by 6, so 0x40
    // marks it.
    return (maskRow[x / 8] >> (7 - x % 8)) & 1;
}

int PixelIndex(const BYTE* row, int x, int bitCount)
{
    // Each depth but 8 is read as two pixels a byte, the even x in the high half, so callers must
    // have turned away other depths.
    return bitCount == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
}


[[noreturn]] void ThrowBadImage(const arch::CArchive& ar)
{
    throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName(),
                                 QStringLiteral("The archive holds an icon image that cannot be read."));
}
} // namespace

bool CMaskedImage::SetResourceBits(const QByteArray& bits)
{
    return SetBits(reinterpret_cast<const BYTE*>(bits.constData()), bits.size());
}

bool CMaskedImage::SetBits(const BYTE* data, qsizetype count)
{
    m_bits = QByteArray(reinterpret_cast<const char*>(data), count);
    m_headerOffset = 0;
    m_transparentIndex = -1;
    if (!ParseHeader())
        return false;
    m_hotX = m_headerWidth / 2;
    // The header's height counts colour rows and mask rows together, so a quarter of it is the
    // middle of the image: 64 gives 16 for 32 rows.
    m_hotY = m_headerHeight / 4;
    MakeTransparent();
    return true;
}

bool CMaskedImage::ParseHeader()
{
    m_colourTable.clear();
    m_prepared = false;
    const qsizetype at = m_headerOffset;
    if (m_bits.size() < at + 40)
        return false;
    m_headerSize = Dword(m_bits, at);
    m_headerWidth = static_cast<qint32>(Dword(m_bits, at + 4));
    m_headerHeight = static_cast<qint32>(Dword(m_bits, at + 8));
    m_bitCount = WORD(Dword(m_bits, at + 12) >> 16);
    m_imageSize = Dword(m_bits, at + 20);
    const DWORD coloursUsed = Dword(m_bits, at + 32);
    if (m_headerSize < 40 || m_headerSize > DWORD(m_bits.size() - at))
        return false;
    // The width was cast to signed, so 0xFFFFFFF0 is -16 and refused here. A height below 2 leaves
    // no row once halved.
    if (m_headerWidth <= 0 || m_headerHeight < 2 || m_headerWidth > kMaxIconSide ||
        m_headerHeight / 2 > kMaxIconSide)
        return false;
    if (m_bitCount != 1 && m_bitCount != 4 && m_bitCount != 8 && m_bitCount != 24 && m_bitCount != 32)
        return false;
    m_colours = 0;
    if (m_bitCount <= 8)
    {
        if (coloursUsed > DWORD(1u << m_bitCount))
            return false;
        // Zero stands for a full table: 16 entries at 4 bits.
        m_colours = coloursUsed ? int(coloursUsed) : 1 << m_bitCount;
    }
    const int rows = GetHeight();
    // The mask rows are asked for at each depth, also above 8 bits where MaskBits gives null. An 8
    // x 8 image of 4 bits with 16 colours needs 40 + 64 + 32 + 32 = 168 bytes.
    const qsizetype end = TableAt() + qsizetype(m_colours) * 4 + ColourRowBytes(m_headerWidth, m_bitCount) * rows +
                          MaskRowBytes(m_headerWidth) * rows;
    if (end > m_bits.size())
        return false;
    for (int i = 0; i < m_colours; ++i)
    {
        const auto* entry = reinterpret_cast<const BYTE*>(m_bits.constData()) + TableAt() + i * 4;
        m_colourTable.push_back(RGB(entry[2], entry[1], entry[0]));
    }
    return true;
}

qsizetype CMaskedImage::TableAt() const
{
    return qsizetype(m_headerOffset) + m_headerSize;
}

BYTE* CMaskedImage::ColourBits()
{
    // data() detaches bytes shared with another QByteArray, so writes stay in this image. The
    // pointer holds only until m_bits is replaced.
    return reinterpret_cast<BYTE*>(m_bits.data()) + TableAt() + qsizetype(m_colours) * 4;
}

BYTE* CMaskedImage::MaskBits()
{
    if (m_bitCount > 8)
        return nullptr;
    return ColourBits() + ColourRowBytes(m_headerWidth, m_bitCount) * GetHeight();
}

int CMaskedImage::FindUnusedIndex(int width, int rows, int bitCount, const BYTE* colourBits, const BYTE* mask,
                                  int colours)
{
    if (bitCount != 4 && bitCount != 8)
        return -1;
    // Room for each value a byte can give, since a pixel may hold an index beyond the colour
    // table.
    bool used[256] = {};
    const qsizetype colourRow = ColourRowBytes(width, bitCount);
    const qsizetype maskRow = MaskRowBytes(width);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (!mask || !Masked(mask + y * maskRow, x))
                used[PixelIndex(colourBits + y * colourRow, x, bitCount)] = true;
    // Only an entry of the table can be made black.
    const int limit = std::min(colours, 1 << bitCount);
    for (int i = 0; i < limit; ++i)
        if (!used[i])
            return i;
    return -1;
}

void CMaskedImage::FillMaskedPixels(BYTE* colourBits, int width, int rows, int bitCount, const BYTE* mask,
                                    int value)
{
    if (!mask || (bitCount != 1 && bitCount != 4 && bitCount != 8))
        return;
    const qsizetype colourRow = ColourRowBytes(width, bitCount);
    const qsizetype maskRow = MaskRowBytes(width);
    for (int y = 0; y < rows; ++y)
    {
        BYTE* row = colourBits + y * colourRow;
        for (int x = 0; x < width; ++x)
        {
            if (!Masked(mask + y * maskRow, x))
                continue;
            if (bitCount == 1)
            {
                const BYTE bit = BYTE(0x80 >> (x % 8));
                row[x / 8] = value ? BYTE(row[x / 8] | bit) : BYTE(row[x / 8] & ~bit);
            }
            else if (bitCount == 4)
                row[x / 2] = x % 2 == 0 ? BYTE((row[x / 2] & 0x0F) | (value & 0x0F) << 4)
                                        : BYTE((row[x / 2] & 0xF0) | (value & 0x0F));
            else
                row[x] = BYTE(value);
        }
    }
}

void CMaskedImage::MakeTransparent()
{
    if (m_bitCount > 8)
    {
        m_transparentIndex = 0;
        return;
    }
    BYTE* mask = MaskBits();
    const int index = FindUnusedIndex(m_headerWidth, GetHeight(), m_bitCount, ColourBits(), mask, m_colours);
    // A 1-bit image comes here too, as the search gives -1 for it. The pixels stay, and index 0
    // makes RestoreHeader blacken entry 0 at drawing time.
    if (index < 0)
    {
        m_transparentIndex = 0;
        return;
    }
    m_transparentIndex = short(index);
    // The search passed over masked pixels, so this index belongs to no visible one and the fill
    // cannot change what shows.
    FillMaskedPixels(ColourBits(), m_headerWidth, GetHeight(), m_bitCount, mask, index);
    if (mask)
        std::memset(m_bits.data() + TableAt() + index * 4, 0, 3);
}

void CMaskedImage::RestoreHeader()
{
    if (m_bitCount > 8 || m_prepared)
        return;
    for (int i = 0; i < int(m_colourTable.size()); ++i)
    {
        auto* entry = reinterpret_cast<BYTE*>(m_bits.data()) + TableAt() + i * 4;
        entry[0] = GetBValue(m_colourTable[std::size_t(i)]);
        entry[1] = GetGValue(m_colourTable[std::size_t(i)]);
        entry[2] = GetRValue(m_colourTable[std::size_t(i)]);
    }
    // The loop above has just written the colour as read back into this entry, so it must be
    // blackened after it.
    if (MaskBits() && m_transparentIndex >= 0 && m_transparentIndex < m_colours)
        std::memset(m_bits.data() + TableAt() + m_transparentIndex * 4, 0, 3);
    m_prepared = true;
}

QImage CMaskedImage::CreateIcon(int width, int height)
{
    if (m_headerWidth <= 0)
        return {};
    RestoreHeader();
    QImage image;
    try
    {
        // Skips what lies before the bitmap header, such as a cursor's hot spot of 4 bytes.
        image = DecodeIconImage(QByteArrayView(m_bits).sliced(m_headerOffset), false);
    }
    catch (const win::CArchiveException&)
    {
        return {};
    }
    if (image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void CMaskedImage::Serialize(arch::CArchive& ar)
{
    if (ar.IsStoring())
    {
        WriteArchiveByteArray(ar, m_bits);
        ar << WORD(0) << m_headerOffset << std::int32_t(m_hotX) << std::int32_t(m_hotY);
        return;
    }
    QByteArray bits = ReadArchiveByteArray(ar);
    WORD version = 0, headerOffset = 0;
    std::int32_t hotX = 0, hotY = 0;
    ar >> version >> headerOffset >> hotX >> hotY;
    // Tested before the members change, so an unknown version leaves the earlier image in place.
    if (version != 0)
        throw win::CArchiveException(win::CArchiveException::badSchema, ar.GetFileName());
    m_bits = std::move(bits);
    m_headerOffset = headerOffset;
    m_hotX = hotX;
    m_hotY = hotY;
    m_transparentIndex = -1;
    if (!ParseHeader())
    {
        m_headerWidth = m_headerHeight = 0;
        ThrowBadImage(ar);
    }
    MakeTransparent();
}

void CIcon2::ReadLegacy(arch::CArchive& ar)
{
    constexpr WORD kMaskedImageMarker = 0xD0A0;
    WORD first = 0;
    ar >> first;
    std::vector<CMaskedImage> masked;
    bool ownHotSpots = false;
    // Without the marker the first word is the number of raw images. With the marker and version 0
    // it keeps that meaning, so 53408 images are expected.
    std::uint64_t rawCount = first;
    if (first == kMaskedImageMarker)
    {
        WORD version = 0;
        ar >> version;
        if (version == 1)
        {
            ownHotSpots = true;
            rawCount = 0;
            const std::uint64_t count = ar.ReadCount();
            // Grown as records arrive: the count alone allocates nothing.
            for (std::uint64_t i = 0; i < count; ++i)
                masked.emplace_back().Serialize(ar);
        }
        else if (version != 0)
            throw win::CArchiveException(win::CArchiveException::badSchema, ar.GetFileName());
    }
    for (std::uint64_t i = 0; i < rawCount; ++i)
        if (!masked.emplace_back().SetResourceBits(ReadArchiveByteArray(ar)))
            ThrowBadImage(ar);

    std::vector<SImage> read;
    for (CMaskedImage& image : masked)
    {
        const int w = image.GetWidth(), h = image.GetHeight();
        // Wider than high is passed over without an error: 16 x 8 is dropped, 16 x 16 and 16 x 32
        // stay.
        if ((w == 0 && h == 0) || (w != 0 && h != 0 && h < w))
            continue;
        QImage bitmap = image.CreateIcon(w, h);
        if (bitmap.isNull())
            continue;
        const QPoint hot = ownHotSpots ? image.GetHotSpot() : QPoint(bitmap.width() / 2, bitmap.height() / 2);
        read.push_back({std::move(bitmap), hot.x(), hot.y(), false});
    }
    m_drawCache.clear();
    m_images.insert(m_images.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}
} // namespace mfcx
