/*
 * Keeps a push button's icon in step with the display palette. It is subscribed as long as it
 * lives, and a new resource and a palette change both end in ApplyIcon, which sets the icon the
 * holder has at that moment.
 */
#include "mfcx/widgets/XButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace mfcx
{
CXButton::CXButton(QWidget* parent) : QPushButton(parent)
{
    pmx::GetDisplayPaletteSubject().Subscribe(this);
}

CXButton::~CXButton()
{
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

void CXButton::SetIconResource(int resourceId, QSize size)
{
    m_icon.LoadResource(resourceId, 2, size);
    setIconSize(size);
    ApplyIcon();
}

void CXButton::OnInterestChanged(void*)
{
    ApplyIcon();
}

void CXButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    if (!option.icon.isNull())
        option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
}

void CXButton::ApplyIcon()
{
    const HICON icon = m_icon.GetHIcon();
    // Without an icon the button gets an empty one, and paintEvent then leaves the text in place.
    setIcon(icon ? icon->Icon() : QIcon());
}
} // namespace mfcx
