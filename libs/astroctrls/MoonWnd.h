#pragma once
// The moon as it looks in the sky at a time and place: the full-moon picture turned so that the local
// vertical is up, with the part in shadow blackened from the illuminated fraction and the bright limb.

#include "mfcx/Icon2.h"
#include "mfcx/widgets/XWnd.h"
#include "pvc/DateTime.h"
#include "pvc/GeoPoint.h"

#include <QImage>

namespace AstroCtrls
{
class CMoonWnd : public mfcx::CXWnd
{
public:
    explicit CMoonWnd(QWidget* parent = nullptr);

    void SetPosition(const pvc::CGeoPoint& position);
    void SetTime(const pvc::CDateTime& time);

    // The picture shown (empty when the pictures could not be loaded).
    const QImage& GetShadedPicture() const { return m_shaded; }

    // Blackens into shaded (the moon's size, ARGB32) what is in shadow or outside the disc, for the
    // illuminated fraction k, the bright-limb angle chi and the parallactic angle q (degrees).
    static void Shade(const QImage& moon, QImage& shaded, double k, double chi, double q);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool LoadImages();
    void Render();

    QImage m_moon;
    QImage m_shaded;
    mfcx::CIcon2 m_background;
    pvc::CDateTime m_time;
    pvc::CGeoPoint m_position;
    bool m_loaded = false;
};
} // namespace AstroCtrls
