/*
 * Keeps a picture in several sizes and turns it into painted output or counted icon handles.
 * Loaders, AddImage and Serialize fill m_images; Draw and GetHIcon then pick the image nearest in
 * width, scale it and dim it by the level for the mode. Draw keeps its results in m_drawCache,
 * whose keys hold image indexes, so the cache is emptied whenever m_images changes. Handles live
 * in two places: m_handles owns the objects and m_hicons counts their references. The registry and
 * the dimming settings are shared by all sets in the process.
 */
#include "mfcx/Icon2.h"

#include "mfcx/ArchiveBytes.h"
#include "mfcx/IconFile.h"
#include "win/FrameworkException.h"
#include "winx/SystemVersion.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <set>

// Serialize compares the archive's schema with the same number 2, so the two have to change
// together.
ARCH_IMPLEMENT_SERIAL(mfcx::CIcon2, arch::CObject, 2 | arch::CRuntimeClass::VersionableSchema)

namespace mfcx
{
namespace
{
// Holds plain pointers and owns no set. It is null before the first set is constructed and again
// after ReleaseAllImages; the next constructor makes a new one.
std::set<CIcon2*>* s_registry = nullptr;
float s_dimmingLevel = 0;
bool s_iconDimming = false;

// Decoding an archived PNG may not take more than this; icon images are far below it.
constexpr int kPngAllocationLimitMB = 64;
// Draw keeps at most this many scaled or dimmed images per set.
constexpr std::size_t kDrawCacheLimit = 64;

bool AlphaIconsUsed()
{
    static const bool used = winx::CSystemVersion().IsXPOrLater();
    return used;
}

// An image without a real alpha channel as an icon shows it: each pixel opaque or transparent.
QImage ApplyMask(QImage image)
{
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Alpha 127 becomes fully transparent and 128 fully opaque. The colour is unpremultiplied
        // first, since a half-transparent pixel stores darkened values that would stay dark once
        // made opaque; at alpha 255 straight and premultiplied values are equal, so the result
        // fits the format.
        for (int x = 0; x < image.width(); ++x)
            row[x] = qAlpha(row[x]) < 128 ? 0 : (qUnpremultiply(row[x]) | 0xFF000000u);
    }
    return image;
}

// The transparent colour, where fully opaque, becomes transparent black.
QImage RemapTransparent(const QImage& source, COLORREF transparent)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // qRgb sets alpha to 255, so a partly transparent pixel of the same colour does not match. The
    // comparison needs straight ARGB32, which is why premultiplying waits until the end.
    const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent));
    for (int y = 0; y < image.height(); ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == key)
                row[x] = 0;
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage DecodeArchivedPng(const QByteArray& block)
{
    QBuffer buffer;
    buffer.setData(block);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // This is a static setting of QImageReader, so it also governs other readers in the process
    // from here on.
    reader.setAllocationLimit(kPngAllocationLimitMB);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

const QPixmap& CIconHandle::Pixmap() const
{
    // m_image is not changed after construction, so a pixmap made once stays right.
    if (!m_pixmap)
        m_pixmap = std::make_unique<QPixmap>(QPixmap::fromImage(m_image));
    return *m_pixmap;
}

int RoundHalfAway(double x)
{
    // Truncating after adding one half rounds 2.5 to 3; the negative branch mirrors it, so -2.5
    // gives -3.
    return x >= 0 ? int(std::trunc(x + 0.5)) : -int(std::trunc(0.5 - x));
}

QImage DimImage(QImage image, float level)
{
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            // Lowering the straight colour by level lowers the premultiplied one by level x alpha.
            const int a = qAlpha(row[x]);
            // With level 0.5 and alpha 255, down is int(128.0) = 128: a channel of 200 falls to 72
            // and one of 100 stops at 0. With alpha 0 down is 0. Channels are not raised, so they
            // stay within alpha as the premultiplied format requires.
            const int down = int(level * float(a) + 0.5f);
            row[x] = qRgba(std::max(0, qRed(row[x]) - down), std::max(0, qGreen(row[x]) - down),
                           std::max(0, qBlue(row[x]) - down), a);
        }
    }
    return image;
}

CIcon2::CIcon2()
{
    if (!s_registry)
        s_registry = new std::set<CIcon2*>;
    s_registry->insert(this);
}

CIcon2::~CIcon2()
{
    Clear();
    // The registry may already be gone if ReleaseAllImages ran while this set was alive.
    if (s_registry)
        s_registry->erase(this);
}

void CIcon2::Clear()
{
    m_images.clear();
    m_drawCache.clear();
    // Just the bookkeeping goes; m_handles is left alone because windows may still hold those
    // pointers. A later ReleaseHIcon on one finds no entry and does nothing.
    m_hicons.clear();
}

QSize CIcon2::GetSize() const
{
    return m_images.empty() ? QSize(0, 0) : m_images.front().bitmap.size();
}

void CIcon2::ReleaseAllImages()
{
    if (!s_registry)
        return;
    for (CIcon2* icon : *s_registry)
        icon->Clear();
    // The pointer is nulled as the registry is deleted, so destructors of sets that outlive this
    // call skip it.
    delete std::exchange(s_registry, nullptr);
}

bool CIcon2::LoadIconGroup(const QString& path)
{
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return LoadIconGroup(QByteArrayView(bytes));
}

bool CIcon2::LoadIconGroup(QByteArrayView file)
{
    Clear();
    std::vector<SIconDirEntry> entries;
    try
    {
        // A CArchiveException here means the whole group is unusable, and the set stays empty; one
        // thrown while decoding a single image below costs just that size.
        entries = SelectIconEntries(ReadIconDirectory(file), AlphaIconsUsed());
    }
    catch (const win::CArchiveException&)
    {
        return false;
    }
    for (const SIconDirEntry& e : entries)
    {
        const bool alpha = e.bitCount == 32 && AlphaIconsUsed();
        QImage image;
        try
        {
            image = DecodeIconImage(file.sliced(e.offset, e.byteCount), alpha);
        }
        catch (const win::CArchiveException&)
        {
            continue; // this size is unusable; the others may be fine
        }
        // A side of 0 in an icon directory entry stands for kMaxIconSide. An image whose own size
        // disagrees with its entry is stretched to the entry's size.
        const QSize wanted(e.width ? e.width : kMaxIconSide, e.height ? e.height : kMaxIconSide);
        if (image.size() != wanted)
            image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_images.push_back({std::move(image), e.width / 2, e.height / 2, alpha});
    }
    return HasImages();
}

bool CIcon2::LoadBitmapResource(const QString& path, COLORREF transparent)
{
    Clear();
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return false;
    m_images.push_back({RemapTransparent(image, transparent), image.width() / 2, image.height() / 2, false});
    return true;
}

bool CIcon2::LoadFromImageList(const QImage& entry, bool alpha)
{
    const int w = entry.width(), h = entry.height();
    // Tested before Clear, so a refusal leaves the old images in place. An entry of 32 by 16 is
    // refused; 16 by 16 and 16 by 32 pass.
    if ((w == 0 && h == 0) || (w != 0 && h != 0 && w > h))
        return false;
    Clear();
    if (entry.isNull())
        return false;
    QImage image = alpha ? entry.convertToFormat(QImage::Format_ARGB32_Premultiplied) : ApplyMask(entry);
    m_images.push_back({std::move(image), w / 2, h / 2, alpha});
    return true;
}

bool CIcon2::AddImage(const QImage& image, int hotX, int hotY, COLORREF transparent)
{
    if (image.width() == 0 || image.height() == 0)
        return false;
    m_drawCache.clear();
    if (image.hasAlphaChannel())
        m_images.push_back({image.convertToFormat(QImage::Format_ARGB32_Premultiplied), hotX, hotY, true});
    else
        m_images.push_back({RemapTransparent(image, transparent), hotX, hotY, false});
    return true;
}

int CIcon2::FindClosestImage(int width) const
{
    int best = -1;
    int bestDifference = 0;
    for (int i = 0; i < int(m_images.size()); ++i)
    {
        const int difference = std::abs(m_images[i].bitmap.width() - width);
        // The strict comparison keeps the earlier image on a tie: with widths 16 and 32 and a
        // request for 24, both differ by 8 and the first one wins.
        if (best < 0 || difference < bestDifference)
            best = i, bestDifference = difference;
    }
    return best;
}

// The index must be valid, as it is used unchecked; callers take it from FindClosestImage and rule
// out -1 first.
QPoint CIcon2::ScaleHotSpot(int index, QSize size) const
{
    const SImage& image = m_images[std::size_t(index)];
    const int w = image.bitmap.width(), h = image.bitmap.height();
    if (size == image.bitmap.size() || w == 0 || h == 0)
        return {image.hotX, image.hotY};
    // A hot spot at 16 in a 32-pixel image moves to 48 * 16 / 32 = 24 when drawn 48 wide. The
    // product is formed in 64 bits so that it cannot overflow, and the division drops the
    // fraction.
    return {int(qint64(size.width()) * image.hotX / w), int(qint64(size.height()) * image.hotY / h)};
}

// Returns a reference into m_images or m_drawCache, so use it before the set changes or another
// image is drawn. An undimmed image that already has the right size skips the cache.
const QImage& CIcon2::DrawImage(int index, QSize size, float level) const
{
    const QImage& source = m_images[std::size_t(index)].bitmap;
    if (level == 0 && source.size() == size)
        return source;
    const SDrawKey key{index, size.width(), size.height(), level};
    if (const auto found = m_drawCache.find(key); found != m_drawCache.end())
        return found->second;
    // A full cache is emptied as a whole, before the new image goes in, so it never exceeds the
    // limit. The source reference stays good because it points into m_images.
    if (m_drawCache.size() >= kDrawCacheLimit)
        m_drawCache.clear();
    QImage image = source.size() == size ? source
                                         : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (level != 0)
        image = DimImage(std::move(image), level);
    return m_drawCache.emplace(key, std::move(image)).first->second;
}

void CIcon2::Draw(QPainter& painter, int mode, QPointF position, QSize size) const
{
    const int index = FindClosestImage(size.width());
    if (index < 0 || size.width() <= 0 || size.height() <= 0)
        return;
    const QImage& source = m_images[std::size_t(index)].bitmap;
    if (source.width() == 0 || source.height() == 0)
        return;
    const QPoint hot = ScaleHotSpot(index, size);
    const QPoint at(RoundHalfAway(position.x()) - hot.x(), RoundHalfAway(position.y()) - hot.y());
    painter.drawImage(at, DrawImage(index, size, DimmingLevelFor(mode)));
}

QRect CIcon2::GetBounds(QPointF position, QSize size) const
{
    const int index = FindClosestImage(size.width());
    if (index < 0)
        return QRect(0, 0, 0, 0);
    const QPoint hot = ScaleHotSpot(index, size);
    const int left = RoundHalfAway(position.x() - hot.x());
    const int top = RoundHalfAway(position.y() - hot.y());
    const int right = RoundHalfAway(position.x() - hot.x() + size.width());
    const int bottom = RoundHalfAway(position.y() - hot.y() + size.height());
    // QRect takes a width and a height, so its own right() and bottom() read one less than the
    // edges computed here.
    return QRect(left, top, right - left, bottom - top);
}

float CIcon2::DimmingLevelFor(int mode)
{
    if (mode == 1 || (mode == 2 && s_iconDimming))
        return s_dimmingLevel;
    return 0;
}

void CIcon2::SetPaletteDimming(int palette, bool iconDimming)
{
    if (palette < 0 || palette > 5)
        return;
    // Draw reads the level at each call, but handles already given out keep the level they were
    // made with until their holders call RefreshHIcon.
    s_dimmingLevel = palette <= 2 ? 0.0f : palette == 3 ? 0.25f : 0.5f;
    s_iconDimming = palette <= 2 ? false : iconDimming;
}

float CIcon2::GetImageDimmingLevel()
{
    return s_dimmingLevel;
}

bool CIcon2::IsIconDimmingOn()
{
    return s_iconDimming;
}

HICON CIcon2::GetHIcon(int mode, QSize size)
{
    const float level = DimmingLevelFor(mode);
    // The level is matched rather than the mode, so modes 0 and 1 share a handle while the level
    // is 0. Exact float comparison works because levels are copied from a few fixed values and not
    // computed.
    for (auto& [handle, info] : m_hicons)
        if (info.width == size.width() && info.height == size.height() && info.dimmingLevel == level)
        {
            ++info.references;
            return handle;
        }
    const int index = FindClosestImage(size.width());
    if (index < 0 || size.width() <= 0 || size.height() <= 0)
        return nullptr;
    const SImage& image = m_images[std::size_t(index)];
    QImage made;
    if (level == 0 && image.bitmap.width() == size.width())
        made = image.bitmap;
    else
    {
        made = image.bitmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (level != 0)
            made = DimImage(std::move(made), level);
        // Masking comes last because smooth scaling leaves half-transparent pixels along the
        // edges, which an image without a real alpha channel must not show.
        if (!image.alpha)
            made = ApplyMask(std::move(made));
    }
    if (made.isNull())
        return nullptr;
    // The new handle starts with one reference, the caller's, which has to be given back through
    // ReleaseHIcon.
    auto& handle = m_handles.emplace_back(std::make_unique<CIconHandle>(std::move(made)));
    m_hicons.emplace(handle.get(), SHIconInfo{1, level, size.width(), size.height()});
    return handle.get();
}

// Swaps one reference, so each holder has to call it for itself. With three holders of an old
// handle, the first call leaves it two references and the third destroys it, while the replacement
// gathers three. The result is null if the set has no image left.
HICON CIcon2::RefreshHIcon(HICON icon, int mode)
{
    const auto found = m_hicons.find(icon);
    if (found == m_hicons.end())
        return icon;
    if (found->second.dimmingLevel == DimmingLevelFor(mode))
        return icon;
    // The size is copied first because ReleaseHIcon may erase the entry that found points to.
    const QSize size(found->second.width, found->second.height);
    ReleaseHIcon(icon);
    return GetHIcon(mode, size);
}

void CIcon2::AddRefHIcon(HICON icon)
{
    if (const auto found = m_hicons.find(icon); found != m_hicons.end())
        ++found->second.references;
}

void CIcon2::ReleaseHIcon(HICON icon)
{
    const auto found = m_hicons.find(icon);
    // The count is lowered inside the condition, and just the last reference goes on to destroy
    // the handle.
    if (found == m_hicons.end() || --found->second.references > 0)
        return;
    m_hicons.erase(found);
    std::erase_if(m_handles, [icon](const auto& handle) { return handle.get() == icon; });
}

const CIcon2::SHIconInfo* CIcon2::FindHIcon(HICON icon) const
{
    const auto found = m_hicons.find(icon);
    // The pointer leads into m_hicons and is good until the handle's last release or Clear.
    return found == m_hicons.end() ? nullptr : &found->second;
}

void CIcon2::Serialize(arch::CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Every image is encoded before anything is written, so a failure leaves no partial set.
        std::vector<QByteArray> blocks;
        blocks.reserve(m_images.size());
        for (const SImage& image : m_images)
        {
            QByteArray block;
            QBuffer buffer(&block);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            if (!writer.write(image.bitmap.convertToFormat(QImage::Format_ARGB32)))
                throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
            blocks.push_back(std::move(block));
        }
        // The order of the fields must match the reading branch below.
        ar << DWORD(m_images.size());
        for (std::size_t i = 0; i < m_images.size(); ++i)
        {
            ar << DWORD(blocks[i].size());
            ar.Write(blocks[i].constData(), UINT(blocks[i].size()));
            ar << std::int32_t(m_images[i].hotX) << std::int32_t(m_images[i].hotY)
               << BYTE(m_images[i].alpha ? 1 : 0);
        }
        return;
    }
    if (ar.GetObjectSchema() != 2)
    {
        ReadLegacy(ar);
        return;
    }
    DWORD count = 0;
    ar >> count;
    std::vector<SImage> read;
    for (DWORD i = 0; i < count; ++i)
    {
        DWORD n = 0;
        ar >> n;
        // The whole block is consumed whatever the decoder makes of it, so an undecodable image is
        // skipped and the next one still starts at the right place.
        const QByteArray block = ReadArchiveBytes(ar, n);
        std::int32_t hotX = 0, hotY = 0;
        BYTE alpha = 0;
        ar >> hotX >> hotY >> alpha;
        QImage image = DecodeArchivedPng(block);
        if (!image.isNull() && image.width() > 0 && image.height() > 0)
            read.push_back({std::move(image), hotX, hotY, alpha != 0});
    }
    m_drawCache.clear();
    // Images are added after the whole archive form was read, so an exception on the way leaves
    // the set as it was. They are appended to the images already present and do not replace them.
    m_images.insert(m_images.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}
} // namespace mfcx
