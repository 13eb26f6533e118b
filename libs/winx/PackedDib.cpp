/*
 * Converts between bitmaps in memory and their byte layouts. PackDib writes header, colour table
 * and rows; MakeBitmapFile puts a file header in front and turns some pixel forms into 24-bit
 * ones; ReadPackedDib goes the other way. Both writers first pass the view through IsWritable and
 * then fetch rows with BottomUpRow, so their output runs from the bottom row up with a positive
 * height. Refused input gives an empty array or nullopt. Numbers are stored low byte first,
 * independently of the host.
 */
#include "winx/PackedDib.h"

#include <bit>
#include <cstring>
#include <limits>

namespace winx
{
namespace
{
void Put16(QByteArray& out, WORD value)
{
    out.append(char(value & 0xFF));
    out.append(char(value >> 8));
}

void Put32(QByteArray& out, DWORD value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.append(char((value >> shift) & 0xFF));
}

DWORD Get32(const std::uint8_t* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

WORD Get16(const std::uint8_t* p)
{
    return WORD(p[0] | p[1] << 8);
}

// Writes 40 bytes field by field, so struct padding cannot matter. The size written is the basic
// header's, whatever biSize the view has, because nothing of a longer header follows.
void PutHeader(QByteArray& out, const BITMAPINFOHEADER& h)
{
    Put32(out, DWORD(kBitmapInfoHeaderSize));
    Put32(out, DWORD(h.biWidth));
    Put32(out, DWORD(h.biHeight));
    Put16(out, h.biPlanes);
    Put16(out, h.biBitCount);
    Put32(out, h.biCompression);
    Put32(out, h.biSizeImage);
    Put32(out, DWORD(h.biXPelsPerMeter));
    Put32(out, DWORD(h.biYPelsPerMeter));
    Put32(out, h.biClrUsed);
    Put32(out, h.biClrImportant);
}

bool IsDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The checks both writers share: a depth and size the rows can be walked for, and the view's rows at
// least as long as the layout's.
bool IsWritable(const SDibView& view)
{
    // The lowest LONG is refused because its negation does not fit a LONG, and both writers store
    // the row count back into biHeight.
    const auto& h = view.header;
    if (!IsDepth(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == std::numeric_limits<LONG>::min() || !view.bits)
        return false;
    if (h.biClrUsed > 256)
        return false;
    return view.stride >= DibStride(h.biBitCount, h.biWidth);
}

// Writes exactly count entries, filling up with zeros, because the place of the pixels follows
// from count and not from the number of colours present.
void PutColours(QByteArray& out, std::span<const DWORD> colours, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        Put32(out, i < colours.size() ? colours[i] : 0);
}

// The memory row that is written k-th: files and packed bitmaps run from the bottom row up.
const std::uint8_t* BottomUpRow(const SDibView& view, std::int64_t k)
{
    const std::int64_t rows =
        view.header.biHeight < 0 ? -std::int64_t(view.header.biHeight) : std::int64_t(view.header.biHeight);
    // With three top-down rows, k = 0 gives memory row 2 and k = 2 gives row 0; with a positive
    // height k is the memory row itself.
    const std::int64_t memoryRow = view.header.biHeight < 0 ? rows - 1 - k : k;
    return view.bits + memoryRow * view.stride;
}

std::int64_t Rows(const BITMAPINFOHEADER& h)
{
    return h.biHeight < 0 ? -std::int64_t(h.biHeight) : std::int64_t(h.biHeight);
}
} // namespace

unsigned GetDibColourCount(const BITMAPINFOHEADER& header)
{
    if (header.biClrUsed != 0)
        return header.biClrUsed;
    switch (header.biBitCount)
    {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// In bytes, four per entry: 16 colours take 64. A non-zero biClrUsed counts at every depth, which
// is why MakeBitmapFile clears it above 8 bits before asking; only its low 16 bits are used.
unsigned GetDibColourTableSize(const BITMAPINFOHEADER& header)
{
    if (header.biClrUsed != 0)
        return 4 * (header.biClrUsed & 0xFFFF);
    switch (header.biBitCount)
    {
    case 1:
        return 8;
    case 4:
        return 64;
    case 8:
        return 1024;
    default:
        return 0;
    }
}

std::int64_t DibStride(int bitsPerPixel, std::int64_t width)
{
    if (bitsPerPixel < 1 || width < 1)
        return 0;
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, 12 bytes.
    return (std::int64_t(bitsPerPixel) * width + 31) / 32 * 4;
}

QByteArray PackDib(const SDibView& view, std::int64_t maxBytes)
{
    if (!IsWritable(view))
        return {};
    BITMAPINFOHEADER header = view.header;
    const int bits = header.biBitCount;
    std::int64_t tableBytes = 0;
    if (header.biCompression == BI_BITFIELDS)
    {
        if ((bits != 16 && bits != 32) || view.colours.size() < 3)
            return {};
        // Three masks of four bytes each stand where a palette would.
        tableBytes = 12;
    }
    else if (header.biCompression != BI_RGB)
        return {};
    else if (bits <= 8)
        tableBytes = 4 * std::int64_t(header.biClrUsed != 0 ? header.biClrUsed : 1u << bits);

    const std::int64_t stride = DibStride(bits, header.biWidth);
    const std::int64_t rows = Rows(header);
    const std::int64_t room = maxBytes - std::int64_t(kBitmapInfoHeaderSize) - tableBytes;
    // Dividing room by rows, instead of multiplying stride by rows, keeps a huge size from
    // overflowing; past this check the product is at most room. For 3 by 2 pixels of 24 bits,
    // maxBytes must be at least 40 + 12 * 2 = 64.
    if (room <= 0 || stride > room / rows)
        return {};
    const std::int64_t pixelBytes = stride * rows;

    header.biHeight = LONG(rows);
    header.biSizeImage = pixelBytes <= std::numeric_limits<DWORD>::max() ? DWORD(pixelBytes) : 0;
    if (bits > 8)
        header.biClrUsed = 0; // no palette travels with true-colour pixels here
    QByteArray out;
    out.reserve(qsizetype(std::int64_t(kBitmapInfoHeaderSize) + tableBytes + pixelBytes));
    PutHeader(out, header);
    PutColours(out, view.colours, unsigned(tableBytes / 4));
    // Only the packed stride is copied; extra bytes at the end of a longer view row are dropped.
    for (std::int64_t k = 0; k < rows; ++k)
        out.append(reinterpret_cast<const char*>(BottomUpRow(view, k)), qsizetype(stride));
    return out;
}

std::uint8_t MaskedChannel(DWORD pixel, DWORD mask)
{
    if (mask == 0)
        return 0;
    // The channel is shifted down, then brought to 8 bits by adding zero bits or dropping low
    // ones. Mask 0x7C00 has shift 10 and width 5, so pixel 0x7FFF gives 31 << 3 = 248, not 255.
    const int shift = std::countr_zero(mask);
    const DWORD narrowed = mask >> shift;
    const int width = std::countr_one(narrowed);
    const DWORD value = (pixel >> shift) & narrowed;
    return std::uint8_t(width <= 8 ? value << (8 - width) : value >> (width - 8));
}

QByteArray MakeBitmapFile(const SDibView& view)
{
    if (!IsWritable(view))
        return {};
    const BITMAPINFOHEADER& source = view.header;
    // Bit-field 16-bit and plain 32-bit pixels become 24-bit ones; the other depths go as they are.
    enum class EForm
    {
        asIs,
        fromMasks16,
        from32
    } form = EForm::asIs;
    if (source.biCompression == BI_BITFIELDS)
    {
        if (source.biBitCount != 16 || view.colours.size() < 3)
            return {};
        form = EForm::fromMasks16;
    }
    else if (source.biCompression != BI_RGB)
        return {};
    else if (source.biBitCount == 32)
        form = EForm::from32;

    // The layout figures below come from this changed header, so stride, table and file size
    // describe the pixels written and not the source's.
    BITMAPINFOHEADER header = source;
    if (form != EForm::asIs)
    {
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
    }
    if (header.biBitCount > 8)
        header.biClrUsed = 0; // no palette travels with true-colour pixels here
    const std::int64_t width = header.biWidth;
    const std::int64_t rows = Rows(header);
    const std::int64_t stride = DibStride(header.biBitCount, width);
    const std::int64_t pixelBytes = stride * rows;
    const std::int64_t h = std::int64_t(kBitmapInfoHeaderSize) + GetDibColourTableSize(header);
    const std::int64_t fileSize = std::int64_t(kBitmapFileHeaderSize) + h + pixelBytes;
    if (fileSize > std::numeric_limits<DWORD>::max() || fileSize > std::numeric_limits<qsizetype>::max())
        return {};
    // The rows are written bottom-up, so the header says a positive height whatever the memory order.
    header.biHeight = LONG(rows);
    header.biSizeImage = DWORD(pixelBytes);

    QByteArray out;
    out.reserve(qsizetype(fileSize));
    Put16(out, 0x4D42); // "BM"
    Put32(out, DWORD(fileSize));
    Put32(out, 0);
    // Offset of the pixels in the file: an 8-bit image with biClrUsed 0 has 14 + 40 + 1,024 =
    // 1,078.
    Put32(out, DWORD(kBitmapFileHeaderSize + h));
    PutHeader(out, header);
    PutColours(out, view.colours, GetDibColourTableSize(header) / 4);

    // One buffer serves every converted row. Only 3 * width bytes are overwritten, so the padding
    // stays zero: width 3 fills 9 of 12 bytes.
    QByteArray row(qsizetype(stride), '\0');
    auto* target = reinterpret_cast<std::uint8_t*>(row.data());
    for (std::int64_t k = 0; k < rows; ++k)
    {
        const std::uint8_t* from = BottomUpRow(view, k);
        switch (form)
        {
        case EForm::asIs:
            out.append(reinterpret_cast<const char*>(from), qsizetype(stride));
            // Skips the append after the switch, as this row is already in out.
            continue;
        case EForm::fromMasks16:
            for (std::int64_t x = 0; x < width; ++x)
            {
                const DWORD pixel = Get16(from + 2 * x);
                // The masks come in the order red, green, blue, while a 24-bit pixel stores blue
                // first.
                target[3 * x] = MaskedChannel(pixel, view.colours[2]);
                target[3 * x + 1] = MaskedChannel(pixel, view.colours[1]);
                target[3 * x + 2] = MaskedChannel(pixel, view.colours[0]);
            }
            break;
        case EForm::from32:
            for (std::int64_t x = 0; x < width; ++x)
                std::memcpy(target + 3 * x, from + 4 * x, 3);
            break;
        }
        out.append(row);
    }
    return out;
}

std::optional<SPackedDib> ReadPackedDib(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    if (bytes.size() < kBitmapInfoHeaderSize)
        return std::nullopt;
    const std::uint8_t* p = bytes.data();
    SPackedDib dib;
    BITMAPINFOHEADER& h = dib.header;
    h.biSize = Get32(p);
    h.biWidth = LONG(Get32(p + 4));
    h.biHeight = LONG(Get32(p + 8));
    h.biPlanes = Get16(p + 12);
    h.biBitCount = Get16(p + 14);
    h.biCompression = Get32(p + 16);
    h.biSizeImage = Get32(p + 20);
    h.biXPelsPerMeter = LONG(Get32(p + 24));
    h.biYPelsPerMeter = LONG(Get32(p + 28));
    h.biClrUsed = Get32(p + 32);
    h.biClrImportant = Get32(p + 36);

    const int bits = h.biBitCount;
    // A biSize within the input keeps bytes.size() - at from wrapping further down, since at
    // starts there.
    if (h.biSize < kBitmapInfoHeaderSize || h.biSize > bytes.size() || !IsDepth(bits) || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == std::numeric_limits<LONG>::min())
        return std::nullopt;
    dib.width = h.biWidth;
    dib.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    dib.topDown = h.biHeight < 0;
    // With maxPixels 1,000,000 and height 1,000, widths up to 1,000 pass; dividing avoids an
    // overflowing product.
    if (std::int64_t(dib.width) > maxPixels / dib.height)
        return std::nullopt;

    std::size_t at = h.biSize;
    // Appends count entries and moves at past them; if the input is too short it changes neither.
    auto readTable = [&](std::size_t count)
    {
        if (count > (bytes.size() - at) / 4)
            return false;
        for (std::size_t i = 0; i < count; ++i, at += 4)
            dib.colours.push_back(Get32(p + at));
        return true;
    };
    if (h.biCompression == BI_BITFIELDS)
    {
        if (bits != 16 && bits != 32)
            return std::nullopt;
        // Headers of the later versions carry the masks themselves, right after the first 40 bytes.
        if (h.biSize >= kBitmapInfoHeaderSize + 12)
        {
            // These masks lie inside biSize, so at already points past them and is not moved.
            for (std::size_t i = 0; i < 3; ++i)
                dib.colours.push_back(Get32(p + kBitmapInfoHeaderSize + 4 * i));
        }
        else if (!readTable(3))
            return std::nullopt;
    }
    else if (h.biCompression != BI_RGB)
        return std::nullopt;
    if (bits <= 8)
    {
        const DWORD most = 1u << bits;
        if (h.biClrUsed > most || !readTable(h.biClrUsed != 0 ? h.biClrUsed : most))
            return std::nullopt;
    }
    else
    {
        // A true-colour bitmap may carry a palette for display on 8-bit screens; it is skipped.
        if (h.biClrUsed > 256 || std::size_t(h.biClrUsed) * 4 > bytes.size() - at)
            return std::nullopt;
        at += std::size_t(h.biClrUsed) * 4;
        if (h.biCompression == BI_RGB)
        {
            // Plain pixels get the masks of their fixed layout, so colours holds three masks for
            // every depth above 8.
            if (bits == 16)
                dib.colours = {0x7C00, 0x03E0, 0x001F};
            else
                dib.colours = {0xFF0000, 0x00FF00, 0x0000FF};
        }
    }

    dib.stride = DibStride(bits, dib.width);
    if (dib.stride > std::int64_t(bytes.size() - at) / dib.height)
        return std::nullopt;
    // A view into the caller's bytes, not a copy: they must outlive the result. Bytes after the
    // last row are left out.
    dib.pixels = bytes.subspan(at, std::size_t(dib.stride * dib.height));
    return dib;
}
} // namespace winx
