/*
 * Turns a QImage into a packed bitmap and back. PackImage keeps the pixels where their format has
 * a DIB twin, converts them to RGB32 otherwise, and describes them in an SDibView for PackDib.
 * ImageFromPackedDib lets ReadPackedDib accept or refuse the bytes, then unpacks row by row
 * through ReadPixel: depths up to 8 stay indices with a table, deeper ones go through their masks
 * to RGB32.
 */
#include "winx/draw/DibImage.h"

#include <vector>

namespace winx
{
namespace
{
int DibDepth(QImage::Format format)
{
    switch (format)
    {
    case QImage::Format_Mono:
        return 1;
    case QImage::Format_Indexed8:
        return 8;
    case QImage::Format_RGB16:
        return 16;
    case QImage::Format_BGR888:
        return 24;
    case QImage::Format_RGB32:
        return 32;
    default:
        // Zero makes PackImage convert, for instance for MonoLSB or formats with alpha.
        return 0;
    }
}

// Pixels of 1 and 4 bits count from the high end of a byte: at 1 bit, x = 9 is bit 6 of byte 1; at
// 4 bits, x = 3 is the low half of byte 1. Wider pixels are little-endian. x is not checked, so
// callers must keep it below the width.
DWORD ReadPixel(const std::uint8_t* row, int x, int bits)
{
    switch (bits)
    {
    case 1:
        return row[x >> 3] >> (7 - (x & 7)) & 1;
    case 4:
        return row[x >> 1] >> ((x & 1) ? 0 : 4) & 0x0F;
    case 8:
        return row[x];
    case 16:
        return DWORD(row[2 * x] | row[2 * x + 1] << 8);
    case 24:
        return DWORD(row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16);
    default:
        return DWORD(row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16 | DWORD(row[4 * x + 3]) << 24);
    }
}
} // namespace

QByteArray PackImage(const QImage& image, std::int64_t maxBytes)
{
    if (image.isNull())
        return {};
    QImage source = image;
    int bits = DibDepth(source.format());
    if (bits == 0)
    {
        source = image.convertToFormat(QImage::Format_RGB32);
        bits = 32;
        if (source.isNull())
            return {};
    }
    std::vector<DWORD> colours;
    if (bits <= 8)
    {
        // Table entries carry alpha in the top byte, which is cut off: 0xFF0A141E becomes
        // 0x0A141E.
        for (const QRgb rgb : source.colorTable())
            colours.push_back(DWORD(rgb) & 0x00FFFFFF);
    }
    else if (bits == 16)
        colours = {0xF800, 0x07E0, 0x001F};

    SDibView view;
    view.header.biWidth = source.width();
    view.header.biHeight = -source.height(); // QImage rows run from the top
    view.header.biBitCount = WORD(bits);
    view.header.biCompression = bits == 16 ? BI_BITFIELDS : BI_RGB;
    view.colours = colours;
    // The view points into source's pixels, so source has to stay alive and unchanged until
    // PackDib returns.
    view.bits = source.constBits();
    view.stride = source.bytesPerLine();
    return PackDib(view, maxBytes);
}

QImage ImageFromPackedDib(std::span<const std::uint8_t> bytes, std::int64_t maxPixels)
{
    const auto dib = ReadPackedDib(bytes, maxPixels);
    if (!dib)
        return {};
    const int bits = dib->header.biBitCount;
    QImage image(dib->width, dib->height, bits <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    if (bits <= 8)
    {
        QList<QRgb> table(256, qRgb(0, 0, 0));
        for (std::size_t i = 0; i < dib->colours.size() && i < 256; ++i)
            table[qsizetype(i)] = qRgb(int(dib->colours[i] >> 16 & 0xFF), int(dib->colours[i] >> 8 & 0xFF),
                                       int(dib->colours[i] & 0xFF));
        image.setColorTable(table);
    }
    for (int y = 0; y < dib->height; ++y)
    {
        const std::uint8_t* row = dib->Row(y);
        std::uint8_t* line = image.scanLine(y);
        if (bits <= 8)
        {
            for (int x = 0; x < dib->width; ++x)
                line[x] = std::uint8_t(ReadPixel(row, x, bits));
            continue;
        }
        auto* pixels = reinterpret_cast<QRgb*>(line);
        for (int x = 0; x < dib->width; ++x)
        {
            const DWORD pixel = ReadPixel(row, x, bits);
            // Entries 0, 1 and 2 serve as the red, green and blue masks at each depth above 8, 24
            // and 32 bits included.
            pixels[x] = qRgb(MaskedChannel(pixel, dib->colours[0]), MaskedChannel(pixel, dib->colours[1]),
                             MaskedChannel(pixel, dib->colours[2]));
        }
    }
    return image;
}
} // namespace winx
