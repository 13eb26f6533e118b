#pragma once
// QImage to and from the packed device-independent bitmap (header, colour table or masks, rows).

#include "winx/PackedDib.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <span>

namespace winx
{
// The image as a packed bitmap of its own depth where a DIB has one (1, 8, 16 as 5-6-5, 24 and 32 bits),
// any other format first converted to 32 bits. Empty for a null image or beyond maxBytes.
QByteArray PackImage(const QImage& image, std::int64_t maxBytes);

// The picture of a packed bitmap, upright: Indexed8 for depths up to 8 (the table padded to 256 black
// entries, so no pixel points past it), RGB32 for the others. Null when the bytes are not a packed
// bitmap or it has more than maxPixels pixels.
QImage ImageFromPackedDib(std::span<const std::uint8_t> bytes, std::int64_t maxPixels);
} // namespace winx
