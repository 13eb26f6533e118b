/*
 * Builds old-format icon data for tests, low byte first throughout. MakeIconImage lays out one
 * image; ByteArrayForm puts a length before a block of bytes, and both set writers use it to
 * string images or records together after a count.
 */
#include "testing/LegacyIconArchive.h"

namespace zvtest
{
namespace
{
void Put16(QByteArray& out, std::uint32_t v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

// The pixels must hold width times height values, and so must the mask unless it is empty.
QByteArray MakeIconImage(const SIconPixels& drawn)
{
    const int w = drawn.width, h = drawn.height, bits = drawn.bitCount;
    QByteArray out;
    Put32(out, 40);
    Put32(out, std::uint32_t(w));
    Put32(out, std::uint32_t(2 * h));
    Put16(out, 1);
    Put16(out, std::uint32_t(bits));
    Put32(out, 0);
    // Rounds the row's bits up to whole 32-bit units: 17 pixels at 4 bits are 68 bits, (68 + 31) /
    // 32 = 3 units, so 12 bytes. The mask row for 17 pixels takes 4.
    const int colourRow = ((w * bits + 31) / 32) * 4;
    const int maskRow = ((w + 31) / 32) * 4;
    Put32(out, std::uint32_t((colourRow + maskRow) * h));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, bits <= 8 ? std::uint32_t(drawn.palette.size()) : 0);
    Put32(out, 0);
    if (bits <= 8)
        for (const std::uint32_t rgb : drawn.palette)
            Put32(out, rgb & 0xFFFFFF); // blue, green, red, 0
    for (int y = h - 1; y >= 0; --y)
    {
        QByteArray row(colourRow, '\0');
        for (int x = 0; x < w; ++x)
        {
            const std::uint32_t v = drawn.pixels[std::size_t(y * w + x)];
            if (bits <= 8)
            {
                const int perByte = 8 / bits;
                // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0. A palette index too big for its bits would spill into a neighbour.
                const int shift = 8 - bits * (x % perByte + 1);
                row[x / perByte] = char(row[x / perByte] | char(v << shift));
            }
            else
                for (int b = 0; b < bits / 8; ++b)
                    row[x * (bits / 8) + b] = char(v >> (8 * b));
        }
        out += row;
    }
    for (int y = h - 1; y >= 0; --y)
    {
        QByteArray row(maskRow, '\0');
        // An empty mask leaves all bits 0, so the whole image is opaque. For x = 10 the bit set is
        // 0x20 in byte 1.
        for (int x = 0; x < w; ++x)
            if (!drawn.mask.empty() && drawn.mask[std::size_t(y * w + x)])
                row[x / 8] = char(row[x / 8] | char(0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

QByteArray ByteArrayForm(const QByteArray& bytes)
{
    QByteArray out;
    // A length of 65534 still fits the WORD; 65535 must take the long form, since 0xFFFF in the
    // WORD marks it.
    if (bytes.size() < 0xFFFF)
        Put16(out, std::uint32_t(bytes.size()));
    else
    {
        Put16(out, 0xFFFF);
        Put32(out, std::uint32_t(bytes.size()));
    }
    return out + bytes;
}

QByteArray LegacyRawIconSet(const std::vector<QByteArray>& images)
{
    QByteArray out;
    Put16(out, std::uint32_t(images.size()));
    for (const QByteArray& image : images)
        out += ByteArrayForm(image);
    return out;
}

QByteArray LegacyMaskedIconSet(const std::vector<SMaskedImageRecord>& records, std::uint16_t version)
{
    QByteArray out;
    Put16(out, 0xD0A0);
    Put16(out, version);
    // Other versions end after these four bytes, and the records passed in are ignored.
    if (version != 1)
        return out;
    Put16(out, std::uint32_t(records.size()));
    for (const SMaskedImageRecord& r : records)
    {
        out += ByteArrayForm(r.bits);
        Put16(out, r.version);
        Put16(out, r.headerOffset);
        Put32(out, std::uint32_t(r.hotX));
        Put32(out, std::uint32_t(r.hotY));
    }
    return out;
}
} // namespace zvtest
