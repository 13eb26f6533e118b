/*
 * Looks up the program's resources by id in one shared registry and supplies a fallback where an
 * id is unknown: an empty string, a null pointer, false or a drawn placeholder picture. Lookups
 * never add entries. The free functions below go through the same registry, so registration has to
 * come before the first use of an id.
 */
#include "mfcx/widgets/Resources.h"

#include <QFile>
#include <QMenu>
#include <QPainter>

namespace mfcx
{
// Built on the first call, so code that registers during start-up finds it ready whatever the
// order.
CResourceRegistry& CResourceRegistry::Instance()
{
    static CResourceRegistry registry;
    return registry;
}

QString CResourceRegistry::LoadString(int id) const
{
    const auto it = m_strings.find(id);
    return it == m_strings.end() ? QString() : it->second;
}

QString CResourceRegistry::ImagePath(int id) const
{
    const auto it = m_images.find(id);
    return it == m_images.end() ? QString() : it->second;
}

QIcon CResourceRegistry::LoadIcon(int id) const
{
    // QIcon loads a file only on demand, so a missing one has to be noticed here.
    if (const auto it = m_images.find(id); it != m_images.end() && QFile::exists(it->second))
        return QIcon(it->second);
    QIcon icon;
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(MakePlaceholderImage(id, QSize(size, size)));
    return icon;
}

QPixmap CResourceRegistry::LoadBitmap(int id, QSize placeholderSize) const
{
    // Testing the loaded pixmap also catches a file that exists but cannot be decoded. The
    // requested size applies to the placeholder only; a real picture keeps its own.
    if (const auto it = m_images.find(id); it != m_images.end())
        if (QPixmap pixmap(it->second); !pixmap.isNull())
            return pixmap;
    return MakePlaceholderImage(id, placeholderSize);
}

bool CResourceRegistry::LoadMenu(int id, QMenu& menu, CCommandManager& commands) const
{
    const auto it = m_menus.find(id);
    if (it == m_menus.end())
        return false;
    it->second(menu, commands);
    return true;
}

// The pointer leads into the registry: it survives further registrations, but not Clear, and
// replacing the same id changes what it points to.
const CDialogTemplate* CResourceRegistry::FindDialog(int id) const
{
    const auto it = m_dialogs.find(id);
    return it == m_dialogs.end() ? nullptr : &it->second;
}

const std::vector<SAccelerator>* CResourceRegistry::FindAccelerators(int id) const
{
    const auto it = m_accelerators.find(id);
    return it == m_accelerators.end() ? nullptr : &it->second;
}

void CResourceRegistry::Clear()
{
    m_strings.clear();
    m_images.clear();
    m_menus.clear();
    m_dialogs.clear();
    m_accelerators.clear();
}

QString GetStatusText(int id)
{
    const QString text = CResourceRegistry::Instance().LoadString(id);
    return text.section(QLatin1Char('\n'), 0, 0);
}

// Cuts at the first newline only, so later ones stay in the tooltip.
QString GetToolTipText(int id)
{
    const QString text = CResourceRegistry::Instance().LoadString(id);
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    return newline < 0 ? text : text.mid(newline + 1);
}

// The hue moves 47 degrees per id: 301 gives 14147 % 360 = 107 and 302 gives 154. The unsigned
// product keeps it from going negative for a negative id.
QPixmap MakePlaceholderImage(int id, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A hue per id, so neighbouring placeholders can be told apart.
    const QColor fill = QColor::fromHsv(int((unsigned(id) * 47u) % 360u), 90, 230);
    painter.setPen(QPen(fill.darker(180), 1));
    painter.setBrush(fill);
    // The half-unit inset centres the one-unit pen on the outermost pixels, which keeps the frame
    // sharp and uncut.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), 2, 2);
    if (size.height() >= 16)
    {
        QFont font = painter.font();
        font.setPixelSize(qMax(6, size.height() * 7 / 16));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::number(qAbs(id) % 100));
    }
    return pixmap;
}

bool SetAcceleratorId(CCommandManager& commands, int resourceId)
{
    const std::vector<SAccelerator>* table = CResourceRegistry::Instance().FindAccelerators(resourceId);
    // The manager is handed a copy, or an empty table that replaces the one it had.
    commands.SetAccelerators(table ? *table : std::vector<SAccelerator>{});
    return table != nullptr;
}
} // namespace mfcx
