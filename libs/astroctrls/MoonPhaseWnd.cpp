/*
 * Keeps a short list of coming moon phases as paired icon indexes and labels, and paints one row
 * for each pair. The constructor and the setters all end in Recalculate, which rebuilds both lists
 * from the time, position and zone and then asks for a repaint; only an equal zone is skipped.
 * Painting works from the stored lists alone and computes no astronomy, so a new input must go
 * through Recalculate to become visible.
 */
#include "astroctrls/MoonPhaseWnd.h"

#include "astro/MoonPhase.h"
#include "pvcui/DateTimeFormatter.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace AstroCtrls
{
namespace
{
// By icon index.
const char* const kIconPaths[] = {":/astroctrls/phase_new.ico", ":/astroctrls/phase_first.ico",
                                  ":/astroctrls/phase_full.ico", ":/astroctrls/phase_last.ico",
                                  ":/astroctrls/phase_blue.ico"};
constexpr LCID kUserDefaultLocale = 1024;
} // namespace

CMoonPhaseWnd::CMoonPhaseWnd(QWidget* parent) : mfcx::CXWnd(parent), m_time(pvc::CDateTime::Now())
{
    for (std::size_t i = 0; i < m_icons.size(); ++i)
        m_icons[i].LoadIconGroup(QString::fromLatin1(kIconPaths[i]));
    m_position.SetLatLon(0, 0, 0, 0, false);
    Recalculate();
}

void CMoonPhaseWnd::SetPosition(const pvc::CGeoPoint& position)
{
    m_position = position;
    Recalculate();
}

void CMoonPhaseWnd::SetTime(const pvc::CDateTime& time)
{
    m_time = time;
    Recalculate();
}

void CMoonPhaseWnd::SetTimeZone(const pvc::CTimeZone& zone)
{
    if (zone == m_zone)
        return;
    m_zone = zone;
    Recalculate();
}

void CMoonPhaseWnd::Recalculate()
{
    ++m_recalculations;
    const int mode = pvc::CDateTime::AutomaticDst;
    // Starting at local midnight keeps a phase that has already passed today: at 23:00 UTC on 31
    // August 2023 the full moon of 01:36 still heads the list.
    const pvc::CDateTime start = m_time.Truncate(pvc::CDateTime::Day, m_zone, mode);
    const astro::CMoonPhaseSet phases = astro::GetNextPhases(start, m_count);
    const pvcui::CDateTimeFormatter formatter(1, 2, m_zone, kUserDefaultLocale, mode);
    const bool northern = m_position.IsNorthern();
    m_labels.clear();
    m_iconIndexes.clear();
    for (const astro::CMoonPhase& phase : phases)
    {
        if (static_cast<int>(m_labels.size()) >= m_count)
            break;
        int icon = NewIcon;
        switch (phase.type)
        {
        // Seen from the south the disc is upside down, so the lit half changes sides: a first
        // quarter takes icon 1 at latitude 50 but icon 3 at -33.
        case astro::CMoonPhase::FirstQuarter:
            icon = northern ? RightHalfIcon : LeftHalfIcon;
            break;
        case astro::CMoonPhase::FullMoon:
            // The zone decides which calendar month a full moon falls in, so the same instant can
            // be blue in one zone and ordinary in another.
            icon = phase.IsBlueMoon(m_zone) ? BlueIcon : FullIcon;
            break;
        case astro::CMoonPhase::LastQuarter:
            icon = northern ? LeftHalfIcon : RightHalfIcon;
            break;
        default:
            break;
        }
        QString label;
        formatter.Format(label, phase.time);
        // Both lists grow together because paintEvent uses one row number for the two.
        m_iconIndexes.push_back(icon);
        m_labels.push_back(label);
    }
    update();
}

int CMoonPhaseWnd::GetIconSize(int lineHeight)
{
    // Rounds up to the next shipped size and stops at 48: a line of 17 gives 32, and one of 60
    // gives 48.
    if (lineHeight <= 16)
        return 16;
    return lineHeight <= 32 ? 32 : 48;
}

void CMoonPhaseWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.setClipRect(client);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    const int lineHeight = textHeight + metrics.leading();
    const int iconSize = GetIconSize(lineHeight);
    const int rowHeight = std::max(lineHeight, iconSize);
    const int charWidth = metrics.averageCharWidth();
    painter.setPen(palette().color(QPalette::WindowText));
    const int left = client.left() + charWidth / 2;
    const int iconCentreX = left + iconSize / 2;
    const int textX = left + iconSize + charWidth;
    for (std::size_t i = 0; i < m_labels.size(); ++i)
    {
        // Half a text height is left free above the first row. With text and rows 16 high, the
        // first centres lie 16 and 32 below the top.
        const int centreY = client.top() + textHeight / 2 + rowHeight / 2 + static_cast<int>(i) * rowHeight;
        const mfcx::CIcon2& icon = m_icons[static_cast<std::size_t>(m_iconIndexes[i])];
        // Each icon's hot spot is its centre.
        const QRect bounds = icon.GetBounds(QPointF(0, 0), QSize(iconSize, iconSize));
        // Subtracting the bounds' corner cancels the hot spot's offset, so the icon's square is
        // centred on the row.
        icon.Draw(painter, 0,
                  QPointF(iconCentreX - bounds.left() - iconSize / 2, centreY - bounds.top() - iconSize / 2),
                  QSize(iconSize, iconSize));
        painter.drawText(textX, centreY - textHeight / 2 + metrics.ascent(), m_labels[i]);
    }
}
} // namespace AstroCtrls
