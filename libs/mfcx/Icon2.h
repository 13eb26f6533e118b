#pragma once
// One picture in several pixel sizes (an icon group, a bitmap, an image-list entry or an image handed
// in), drawn at any size through QPainter and handed to windows as shared icon handles of one size.
// Both outputs can be dimmed for the dusk and night palettes: red, green and blue are lowered by a
// process-wide level that the display palette sets. Every live set is in a process-wide registry so
// that all images can be dropped at shutdown. User-interface thread only; nothing here is locked.
//
// Dimming modes (every output call takes one): 0 never dims, 1 dims when the level is not 0, 2 dims
// only when icon dimming is switched on as well; any other value never dims.
//
// Archive form (schema 2): DWORD count, then per image DWORD n, n bytes of PNG (bytes after the PNG's
// end are ignored), LONG hot spot x and y, BYTE alpha (0 or 1). Other schemas are the two older
// layouts (see ReadLegacy).

#include "archive/Archive.h"
#include "archive/Object.h"
#include "win/Types.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QPainter;

namespace mfcx
{
// An icon of one size and dimming level as windows take it. Made and destroyed by its CIcon2; holders
// keep a reference through the set's counting.
class CIconHandle
{
public:
    explicit CIconHandle(QImage image) : m_image(std::move(image)) {}
    const QImage& Image() const { return m_image; }
    // Made on first use (needs the GUI application).
    const QPixmap& Pixmap() const;
    QIcon Icon() const { return QIcon(Pixmap()); }

private:
    QImage m_image;
    // Not a plain member: a QPixmap, even an empty one, needs the GUI application.
    mutable std::unique_ptr<QPixmap> m_pixmap;
};
using HICON = CIconHandle*;

class CIcon2 : public arch::CObject
{
    ARCH_DECLARE_SERIAL(CIcon2)
public:
    struct SImage
    {
        QImage bitmap; // premultiplied ARGB32
        int hotX = 0;
        int hotY = 0;
        bool alpha = false; // a real alpha channel; otherwise its icons are opaque or transparent
    };
    struct SHIconInfo
    {
        int references = 0;
        float dimmingLevel = 0;
        int width = 0;
        int height = 0;
    };

    CIcon2();
    ~CIcon2() override;
    CIcon2(const CIcon2&) = delete;
    CIcon2& operator=(const CIcon2&) = delete;

    // Drops every image. Handed-out icon handles are forgotten but stay valid until the set is gone.
    void Clear();
    bool HasImages() const { return !m_images.empty(); }
    // Of the first image; empty when there is none.
    QSize GetSize() const;
    const std::vector<SImage>& Images() const { return m_images; }

    // Clears every live set (shutdown, after the holders were released).
    static void ReleaseAllImages();

    // Loaders: true when at least one image was added; the set is left empty otherwise.
    // Every usable size of an icon group (.ico bytes, or the file at path, e.g. a Qt resource).
    bool LoadIconGroup(QByteArrayView file);
    bool LoadIconGroup(const QString& path);
    // One bitmap (any format Qt reads); the transparent colour becomes transparent.
    bool LoadBitmapResource(const QString& path, COLORREF transparent);
    // One image-list entry. Refused, leaving the set unchanged, for an empty or wider-than-high size.
    bool LoadFromImageList(const QImage& entry, bool alpha);
    // Appends a copy of image; false, adding nothing, for an empty image. An image with an alpha
    // channel keeps it; any other has the transparent colour made transparent.
    bool AddImage(const QImage& image, int hotX, int hotY, COLORREF transparent);

    // Draws the image nearest the width, stretched to size, with its scaled hot spot on position.
    void Draw(QPainter& painter, int mode, QPointF position, QSize size) const;
    // What Draw covers (right = left + width); empty when there is no image.
    QRect GetBounds(QPointF position, QSize size) const;
    // The index of the image nearest the width (the earlier on ties); -1 when none.
    int FindClosestImage(int width) const;
    QPoint ScaleHotSpot(int index, QSize size) const;

    // A shared handle of that size with one more reference; null when there is no image.
    HICON GetHIcon(int mode, QSize size);
    // The handle to use now for one handed out: itself, or a replacement when the level changed.
    HICON RefreshHIcon(HICON icon, int mode);
    void AddRefHIcon(HICON icon);
    // Destroys the handle with its last reference. Unknown handles are ignored.
    void ReleaseHIcon(HICON icon);
    // The handle's bookkeeping; null for a handle the set does not know.
    const SHIconInfo* FindHIcon(HICON icon) const;

    // From the display palette: 0-2 undimmed, 3 level 0.25, 4 and 5 level 0.5 with icon dimming as
    // given; above 5 nothing changes.
    static void SetPaletteDimming(int palette, bool iconDimming);
    static float GetImageDimmingLevel();
    static bool IsIconDimmingOn();
    // The level that output in this mode gets now.
    static float DimmingLevelFor(int mode);

    void Serialize(arch::CArchive& ar) override;
    // The two older layouts: raw icon images, or masked-image records. Appends only once all were read.
    void ReadLegacy(arch::CArchive& ar);

private:
    const QImage& DrawImage(int index, QSize size, float level) const;

    std::vector<SImage> m_images;
    std::map<HICON, SHIconInfo> m_hicons;
    std::vector<std::unique_ptr<CIconHandle>> m_handles;
    // Scaled and dimmed images Draw made, by image, size and level.
    struct SDrawKey
    {
        int index, width, height;
        float level;
        auto operator<=>(const SDrawKey&) const = default;
    };
    mutable std::map<SDrawKey, QImage> m_drawCache;
};

// Red, green and blue of a premultiplied image lowered by level (0 to 1), alpha kept.
QImage DimImage(QImage image, float level);

// Half away from zero.
int RoundHalfAway(double x);
} // namespace mfcx
