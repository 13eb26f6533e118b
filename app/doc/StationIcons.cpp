#include "doc/StationIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <map>
#include <memory>

namespace hv
{
namespace
{
std::function<bool(const QString&)>& NoticeQuery()
{
    static std::function<bool(const QString&)> query;
    return query;
}

// A small warning triangle in the lower right quarter: the port has a notice.
void DrawNoticeMark(QPainter& painter)
{
    const QPolygonF triangle({QPointF(11.5, 8.5), QPointF(15.5, 15.5), QPointF(7.5, 15.5)});
    painter.setPen(QPen(QColor(0x60, 0x40, 0x00), 0.8));
    painter.setBrush(QColor(0xFF, 0xD0, 0x20));
    painter.drawPolygon(triangle);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.drawLine(QPointF(11.5, 10.8), QPointF(11.5, 13.0));
    painter.drawPoint(QPointF(11.5, 14.4));
}

// Drawn on a 16 by 16 grid and scaled, so both sizes show the same picture.
QImage DrawIcon(int id, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / 16.0, pixels / 16.0);
    if (id == IconStream)
    {
        // A tidal diamond with the flow arrow across it.
        const QPolygonF diamond({QPointF(8, 0.8), QPointF(15.2, 8), QPointF(8, 15.2), QPointF(0.8, 8)});
        painter.setPen(QPen(QColor(0x80, 0x00, 0x80), 1.2));
        painter.setBrush(QColor(0xF4, 0xD8, 0xF4));
        painter.drawPolygon(diamond);
        painter.setPen(QPen(QColor(0x80, 0x00, 0x80), 1.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(4.5, 11.5), QPointF(11, 5));
        painter.setBrush(QColor(0x80, 0x00, 0x80));
        painter.drawPolygon(QPolygonF({QPointF(12, 4), QPointF(7.8, 5.2), QPointF(10.8, 8.2)}));
        return image;
    }
    // A tide gauge: a round buoy-coloured disc with a wave; the Zv-method ports in green, others blue.
    const bool zv = id == IconPortZvMethod || id == IconPortZvMethodNotice;
    const QColor ink = zv ? QColor(0x00, 0x70, 0x30) : QColor(0x10, 0x40, 0xA0);
    painter.setPen(QPen(ink, 1.2));
    painter.setBrush(zv ? QColor(0xD8, 0xF4, 0xE0) : QColor(0xD8, 0xE6, 0xFA));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    QPainterPath wave;
    wave.moveTo(3, 8.5);
    wave.cubicTo(4.5, 6, 6.5, 6, 8, 8.5);
    wave.cubicTo(9.5, 11, 11.5, 11, 13, 8.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(wave);
    if (id == IconPortNotice || id == IconPortZvMethodNotice)
        DrawNoticeMark(painter);
    return image;
}

std::shared_ptr<mfcx::CIcon2> IconSet(int id)
{
    // Built on the user-interface thread only, like every icon set.
    static std::map<int, std::shared_ptr<mfcx::CIcon2>> sets;
    auto& set = sets[id];
    if (!set)
    {
        set = std::make_shared<mfcx::CIcon2>();
        for (const int pixels : {16, 32})
            set->AddImage(DrawIcon(id, pixels), pixels / 2, pixels / 2, 0);
    }
    return set;
}
} // namespace

mfcx::CSizedIcon GetStationIcon(int id, QSize size)
{
    mfcx::CSizedIcon icon;
    switch (id)
    {
    case IconPortZvMethod:
    case IconStream:
    case IconPort:
    case IconPortZvMethodNotice:
    case IconPortNotice:
        icon.SetIconSet(IconSet(id), 2, size);
        break;
    default:
        break;
    }
    return icon;
}

void SetPortNoticeQuery(std::function<bool(const QString&)> query)
{
    NoticeQuery() = std::move(query);
}

bool HasPortNotice(const QString& portName)
{
    const auto& query = NoticeQuery();
    return query && query(portName);
}
} // namespace hv
