#pragma once
// One icon or cursor image in its resource form (bitmap header, colour table, colour rows, mask rows),
// prepared so that transparent pixels draw right: every pixel hidden by the mask gets a palette index
// no visible pixel uses, and that entry is made black. Read from the older icon-set archives only.
//
// Record (Serialize): the bytes as the framework's byte array, WORD version 0, WORD header offset (0,
// or 4 for a cursor image whose bytes start with its hot spot), LONG hot spot x and y.
//
// The header, the colour table and every row are checked to lie inside the bytes before any pixel is
// read or written; an image that fails is refused as a whole.

#include "archive/Object.h"
#include "win/Types.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>

#include <vector>

namespace mfcx
{
class CMaskedImage : public arch::CObject
{
public:
    // An icon image resource: hot spot (width / 2, image height / 2), masked pixels made transparent.
    // False when the header is unusable.
    bool SetResourceBits(const QByteArray& bits);
    bool SetBits(const BYTE* data, qsizetype count);

    int GetWidth() const { return m_headerWidth; }
    int GetHeight() const { return m_headerHeight / 2; }
    QPoint GetHotSpot() const { return {m_hotX, m_hotY}; }
    const QByteArray& GetBits() const { return m_bits; }
    int GetTransparentIndex() const { return m_transparentIndex; }
    // The colours as read (COLORREF), one per palette entry; empty above 8 bits a pixel.
    const std::vector<COLORREF>& GetColourTable() const { return m_colourTable; }

    // The image as an icon of that size shows it (mask applied, no alpha); null when it cannot be made.
    QImage CreateIcon(int width, int height);

    // Loading throws CArchiveException: endOfFile when short, badSchema for a version other than 0,
    // genericException for an unusable image.
    void Serialize(arch::CArchive& ar) override;

    // The lowest palette index below colours that no pixel with a clear mask bit uses (every pixel
    // without a mask), for 4 and 8 bits a pixel; -1 when none is free or for other bit counts.
    static int FindUnusedIndex(int width, int rows, int bitCount, const BYTE* colourBits, const BYTE* mask,
                               int colours);
    // Writes value into every pixel whose mask bit is 1 (1, 4 and 8 bits a pixel).
    static void FillMaskedPixels(BYTE* colourBits, int width, int rows, int bitCount, const BYTE* mask,
                                 int value);

private:
    bool ParseHeader();
    void MakeTransparent();
    void RestoreHeader();
    BYTE* ColourBits();
    BYTE* MaskBits();
    qsizetype TableAt() const;

    QByteArray m_bits;
    int m_hotX = 0;
    int m_hotY = 0;
    WORD m_headerOffset = 0;
    bool m_prepared = false;
    short m_transparentIndex = -1;
    WORD m_bitCount = 0;
    int m_headerWidth = 0;
    int m_headerHeight = 0;
    DWORD m_imageSize = 0;
    DWORD m_headerSize = 0;
    int m_colours = 0;
    std::vector<COLORREF> m_colourTable;
};
} // namespace mfcx
