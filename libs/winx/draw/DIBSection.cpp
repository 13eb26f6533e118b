/*
 * Creates, describes and saves top-down bitmaps whose pixels lie either in a block mapped once per
 * object or in zero-filled heap memory. Create first drops the old section, then picks the memory,
 * fills the colour table or masks and lays a QImage over the same bytes, so painting changes what
 * GetView hands out. SaveBitmapFile turns that view into file bytes and swaps them into place.
 */
#include "winx/draw/DIBSection.h"

#include <QSaveFile>

#include <sys/mman.h>

#include <cstdlib>

namespace winx
{
namespace
{
QImage::Format ImageFormat(int bitsPerPixel)
{
    switch (bitsPerPixel)
    {
    case 1:
        return QImage::Format_Mono; // most significant bit first, as in a DIB
    case 8:
        return QImage::Format_Indexed8;
    case 16:
        return QImage::Format_RGB16;
    case 24:
        return QImage::Format_BGR888; // blue, green, red bytes, as in a DIB
    case 32:
        return QImage::Format_RGB32;
    // Depth 4 ends here, so Create leaves its image null and still succeeds.
    default:
        return QImage::Format_Invalid;
    }
}

// 5-6-5, the layout of Qt's 16-bit format.
constexpr DWORD kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;
} // namespace

CDIBSection::CDIBSection(DWORD blockSize)
{
    if (blockSize == 0)
        return;
    // Pages are committed as they are first drawn on, like a section of the paging file.
    void* block = mmap(nullptr, blockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return;
    m_block = static_cast<std::uint8_t*>(block);
    m_blockSize = blockSize;
}

CDIBSection::~CDIBSection()
{
    Delete();
    if (m_block)
        munmap(m_block, m_blockSize);
}

void CDIBSection::Delete()
{
    // The QImage only borrows the pixels, so it goes before they are freed.
    m_image = QImage();
    if (m_ownsBits)
        std::free(m_bits);
    m_bits = nullptr;
    m_ownsBits = false;
    m_colours.clear();
    m_width = m_height = m_bitsPerPixel = 0;
}

bool CDIBSection::Create(const QSize& size, int bitsPerPixel)
{
    // With the old section dropped first, every return of false below leaves the object without
    // one.
    Delete();
    const int width = size.width(), height = size.height();
    const bool depth = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
                       bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!depth || width <= 0 || height <= 0)
        return false;
    const std::int64_t stride = DibStride(bitsPerPixel, width);
    // Dividing the limit by the height tests the product without computing it. With a 64-bit
    // size_t, INT_MAX x INT_MAX at 32 bits has rows of about 8.6 billion bytes against a limit of
    // about 4.3 billion, and is refused.
    if (stride > std::int64_t(SIZE_MAX / 2) / height)
        return false;
    const auto bytes = std::size_t(stride * height);

    // The block's rule counts unpadded rows; a section whose padded rows would run past the block's end
    // gets memory of its own instead. Within the block's size the rule's product cannot overflow.
    if (m_block && bytes <= m_blockSize &&
        std::int64_t(width) * height * bitsPerPixel / 8 < std::int64_t(m_blockSize))
        m_bits = m_block;
    else
    {
        m_bits = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
        if (!m_bits)
            return false;
        m_ownsBits = true;
    }

    if (bitsPerPixel <= 8)
    {
        // The shift gives 2, 16 or 256 entries; 24 and 32 bits keep the empty table that Delete
        // left.
        m_colours.assign(std::size_t(1) << bitsPerPixel, 0);
        if (bitsPerPixel == 1)
            m_colours[1] = 0x00FFFFFF;
    }
    else if (bitsPerPixel == 16)
        m_colours = {kRed565, kGreen565, kBlue565};

    const QImage::Format format = ImageFormat(bitsPerPixel);
    if (format != QImage::Format_Invalid)
    {
        // QImage takes the stride as given and neither copies nor frees the buffer.
        m_image = QImage(m_bits, width, height, qsizetype(stride), format);
        if (m_image.isNull())
        {
            Delete();
            return false;
        }
        if (bitsPerPixel <= 8)
        {
            QList<QRgb> table;
            for (const DWORD colour : m_colours)
                table.append(qRgb(int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)));
            m_image.setColorTable(table);
        }
    }
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    return true;
}

BITMAPINFOHEADER CDIBSection::GetHeader() const
{
    BITMAPINFOHEADER header;
    if (!IsSection())
        return header;
    header.biWidth = m_width;
    header.biHeight = -m_height;
    header.biBitCount = WORD(m_bitsPerPixel);
    // Sixteen bits under BI_RGB would mean 5-5-5, so the 5-6-5 masks in m_colours need
    // BI_BITFIELDS.
    header.biCompression = m_bitsPerPixel == 16 ? BI_BITFIELDS : BI_RGB;
    header.biSizeImage = DWORD(GetBytesPerLine() * m_height);
    return header;
}

SDibView CDIBSection::GetView() const
{
    return SDibView{GetHeader(), m_colours, m_bits, GetBytesPerLine()};
}

bool SaveBitmapFile(const QString& path, const CDIBSection* bitmap)
{
    if (!bitmap || !bitmap->IsSection())
        return false;
    const QByteArray bytes = MakeBitmapFile(bitmap->GetView());
    if (bytes.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and renames it over the path in commit, so an early
    // return leaves an old file unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
    {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
} // namespace winx
