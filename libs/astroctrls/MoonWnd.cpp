/*
 * Draws the moon's disc for a time and place by relighting a full-moon picture pixel by pixel. The
 * constructor loads the pictures once; after that each setter calls Render, which takes the
 * fraction and limb angle from the time, the parallactic angle from time and position, and has
 * Shade rewrite m_shaded. Painting only copies that finished picture over the background. If
 * loading fails, m_loaded stays false and both Render and paintEvent draw nothing.
 */
#include "astroctrls/MoonWnd.h"

#include "astro/MoonPosition.h"

#include <QFile>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace AstroCtrls
{
namespace
{
constexpr double kDegToRad = std::numbers::pi / 180.0;
const char kMoonPath[] = ":/astroctrls/moon.bmp";
const char kBackgroundPath[] = ":/astroctrls/background.bmp";

// Builds the value from the highest byte down, so the bytes 42 4D give 0x4D42. The cast to
// unsigned char stops bytes from 0x80 up from being sign-extended into the higher bits. The caller
// must make sure that all the bytes lie within data.
std::uint32_t ReadLe(const QByteArray& data, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(data[at + i]);
    return v;
}
} // namespace

CMoonWnd::CMoonWnd(QWidget* parent) : mfcx::CXWnd(parent), m_time(pvc::CDateTime::Now())
{
    m_position.SetLatLon(0, 0, 0, 0, false);
    m_loaded = LoadImages();
    if (m_loaded)
        Render();
}

bool CMoonWnd::LoadImages()
{
    QFile file(kMoonPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    // An uncompressed bitmap file of 1, 4 or 8 bits per pixel, as the picture is shipped.
    if (data.size() < 54 || ReadLe(data, 0, 2) != 0x4D42 || ReadLe(data, 30, 4) != 0)
        return false;
    const std::uint32_t bits = ReadLe(data, 28, 2);
    if (bits != 1 && bits != 4 && bits != 8)
        return false;
    m_moon = QImage::fromData(data, "BMP").convertToFormat(QImage::Format_ARGB32);
    if (m_moon.isNull())
        return false;
    // Shade writes QRgb values straight into the scan lines, so this buffer must have 32 bits per
    // pixel.
    m_shaded = QImage(m_moon.width(), m_moon.height(), QImage::Format_ARGB32);
    m_shaded.fill(Qt::black);
    m_background.LoadBitmapResource(kBackgroundPath, RGB(255, 255, 255));
    return !m_shaded.isNull() && m_background.HasImages();
}

void CMoonWnd::SetPosition(const pvc::CGeoPoint& position)
{
    m_position = position;
    Render();
}

void CMoonWnd::SetTime(const pvc::CDateTime& time)
{
    m_time = time;
    Render();
}

void CMoonWnd::Render()
{
    if (!m_loaded)
        return;
    const astro::CMoonPosition moon(m_time);
    astro::SIllumination illumination;
    moon.Compute(illumination);
    const double q = moon.GetParallacticAngle(m_position);
    Shade(m_moon, m_shaded, illumination.fraction, illumination.brightLimbAngle, q);
    update();
}

void CMoonWnd::Shade(const QImage& moon, QImage& shaded, double k, double chi, double q)
{
    const int w = moon.width();
    const int r = w / 2;
    const double R = r;
    // Half the width of the terminator's ellipse at the centre; the sign is chosen per pixel
    // below. With R = 50 and k = 0.25, b is 25 and the lit strip runs from c = -50 to -25, a
    // quarter of the diameter. With k = 0.75 it runs from -50 to 25.
    const double b = std::abs((1 - 2 * k) * R);
    const double h = (chi - q) * kDegToRad;
    const double sinH = std::sin(h), cosH = std::cos(h);
    const double sinQ = std::sin(-q * kDegToRad), cosQ = std::cos(-q * kDegToRad);
    const QRgb black = qRgba(0, 0, 0, 255);
    for (int y = 0; y < w && y < shaded.height(); ++y)
    {
        auto* out = reinterpret_cast<QRgb*>(shaded.scanLine(y));
        for (int x = 0; x < w && x < shaded.width(); ++x)
        {
            // Measures from the disc's centre to the pixel's middle, with y upwards: for a width
            // of 100, columns 0 to 99 give -49.5 to 49.5. Without the half pixel the disc would
            // sit off centre.
            const double X = (x - r) + 0.5;
            const double Y = (r - y) - 0.5;
            // The north-up picture turned to the local vertical.
            const double u = X * cosQ + Y * sinQ;
            const double v = Y * cosQ - X * sinQ;
            // Along (a) and across (c) the terminator; the lit side has c below t.
            const double a = X * cosH + Y * sinH;
            // Falls towards the bright limb: when chi equals q, c is -Y, so the top of the disc is
            // lit first.
            const double c = X * sinH - Y * cosH;
            QRgb colour = black;
            if (u >= -R && u < R + 1 && v >= -R && v < R + 1 && a >= -R && a <= R && c >= -R && c <= R)
            {
                const double limb = std::sqrt(std::max(0.0, 1 - (a / R) * (a / R)));
                const double t = k < 0.5 ? -b * limb : b * limb;
                // Also inside the limb on the lit side: a turned picture's rounding would otherwise
                // light rim pixels on the dark side.
                if (t > c && c >= -R * limb)
                {
                    // Undoes the half-pixel shift: unturned, u = -49.5 and v = 49.5 lead back to
                    // column 0, row 0.
                    const int sx = static_cast<int>(std::floor(u)) + r;
                    const int sy = r - static_cast<int>(std::ceil(v));
                    if (sx >= 0 && sx < w && sy >= 0 && sy < moon.height())
                        colour = moon.pixel(sx, sy) | 0xFF000000u;
                }
            }
            out[x] = colour;
        }
    }
}

void CMoonWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.setClipRect(client);
    if (!m_loaded)
        return;
    // QRect::right() is one less than left plus width, hence the added 1: a width of 180 gives 90.
    const QPoint centre((client.left() + client.right() + 1) / 2, (client.top() + client.bottom() + 1) / 2);
    m_background.Draw(painter, 0, centre, m_background.GetSize());
    // Every pixel of the shaded picture is opaque, so its black corners cover the background too
    // and it must be drawn last.
    painter.drawImage(centre - QPoint(m_shaded.width() / 2, m_shaded.height() / 2), m_shaded);
}
} // namespace AstroCtrls
