/*
 * Shows one icon in the middle of a child widget. SetIcon keeps a sized copy of the source and
 * asks for a repaint, and paintEvent fetches the handle anew each time, so a palette notice needs
 * no more than another update. The window is subscribed to the palette subject from construction
 * to destruction.
 */
#include "mfcx/widgets/IconWnd.h"

#include "mfcx/widgets/ImageList.h"

#include <QPainter>

namespace mfcx
{
CIconWnd::CIconWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("icon wnd"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pmx::GetDisplayPaletteSubject().Subscribe(this);
}

CIconWnd::~CIconWnd()
{
    // Without this the subject would go on notifying a destroyed window.
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

bool CIconWnd::Create(const CSizedIcon& source, const QRect& rectangle, QWidget* parent)
{
    setParent(parent);
    setGeometry(rectangle);
    // setParent hides a widget, so it has to be shown again afterwards.
    show();
    SetIcon(source, rectangle.size(), DI_NORMAL);
    return true;
}

void CIconWnd::SetIcon(const CSizedIcon& source, QSize size, UINT drawFlags)
{
    bool changed = false;
    m_iconWidth = size.width();
    m_iconHeight = size.height();
    CSizedIcon sized(source, 2, size);
    if (sized.GetHIcon() != m_icon.GetHIcon())
    {
        m_icon = sized;
        changed = true;
    }
    if (drawFlags != m_drawFlags)
    {
        m_drawFlags = drawFlags;
        changed = true;
    }
    if (changed && !m_icon.IsEmpty())
        update();
}

void CIconWnd::SetIconResource(int resourceId, QSize size, UINT drawFlags)
{
    SetIcon(CSizedIcon(resourceId, 2, size), size, drawFlags);
}

void CIconWnd::OnInterestChanged(void*)
{
    update();
}

void CIconWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background a static control gets from its parent.
    painter.fillRect(rect(), parentWidget() ? parentWidget()->palette().brush(backgroundRole())
                                            : palette().brush(QPalette::Button));
    const HICON icon = m_icon.GetHIcon();
    if (!icon)
        return;
    // A window 40 wide with an icon 32 wide gives an offset of 4; an icon larger than the window
    // gets a negative offset and is clipped evenly.
    const QPoint at((width() - m_iconWidth) / 2, (height() - m_iconHeight) / 2);
    if (m_drawFlags == DI_MASK)
    {
        // A temporary one-image list does the mask drawing and scales the icon to the wanted size
        // itself.
        CImageList list;
        list.Create(QSize(m_iconWidth, m_iconHeight));
        list.ReplaceIcon(-1, icon);
        list.Draw(painter, 0, at, true);
        return;
    }
    QImage image = icon->Image();
    if (image.size() != QSize(m_iconWidth, m_iconHeight))
        image = image.scaled(m_iconWidth, m_iconHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(at, image);
}
} // namespace mfcx
