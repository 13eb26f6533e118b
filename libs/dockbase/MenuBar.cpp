/*
 * Gives a frame's menus a classic look while the application is unthemed, and reports menu
 * activity through NotifyBarActivity. CXMenuBarFeature attaches to the frame's menu bar, watches
 * its menus and their submenus, and picks each menu's style just before it opens.
 * CClassicMenuStyle then measures and paints the items, using the mark images that the feature
 * loads into it. Clicks on the bar, opening menus and the Alt key are reported; the event filter
 * only observes.
 */
#include "dockbase/MenuBar.h"

#include "dockbase/BarActivity.h"
#include "mfcx/widgets/SizedIcon.h"
#include "winx/widgets/UxTheme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace dockbase
{
namespace
{
// Shared by drawControl and sizeFromContents; a change to the painted layout has to show in the
// measured width too.
constexpr int kImageColumn = 22;
constexpr int kAcceleratorSpace = 23;

bool IsThemed()
{
    // Asked afresh on each call, so no answer outlives a theme switch.
    return winx::CUxTheme().IsAppThemed();
}

// The top-level window a menu belongs to: pop-ups are windows of their own, so walk their parents.
QWidget* OwningWindow(QWidget* widget)
{
    // A pop-up without a parent ends the walk with null.
    while (widget != nullptr && qobject_cast<QMenu*>(widget->window()) != nullptr)
        widget = widget->window()->parentWidget();
    return widget != nullptr ? widget->window() : nullptr;
}
} // namespace

QImage LoadMenuImage(int resourceId)
{
    // The null image makes drawControl draw its own dot or check instead.
    if (resourceId == 0)
        return {};
    mfcx::CSizedIcon icon(resourceId, 0, QSize(16, 16));
    const mfcx::HICON handle = icon.GetHIcon();
    return handle != nullptr ? handle->Pixmap().toImage() : QImage();
}

CClassicMenuStyle::CClassicMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("windows"))) {}

void CClassicMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Themes are looked at on every item, so switching them takes effect at the next paint.
    if (element != CE_MenuItem || item == nullptr || IsThemed())
    {
        // Reached when the theme changes while a menu still carries this style, since
        // OnAboutToShow chooses only at opening.
        if (element == CE_MenuItem && IsThemed())
            QApplication::style()->drawControl(element, option, painter, widget);
        else
            QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (item->menuItemType == QStyleOptionMenuItem::Separator ||
        item->menuItemType == QStyleOptionMenuItem::TearOff ||
        item->menuItemType == QStyleOptionMenuItem::EmptyArea)
    {
        // Returns before the painter's save, so save and restore stay paired.
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    const QPalette& palette = item->palette;
    const QColor menu = palette.color(QPalette::Window);
    const bool selected = (item->state & State_Selected) != 0;
    const bool enabled = (item->state & State_Enabled) != 0;
    const QRect rect = item->rect;
    const QRect imageRect(rect.left(), rect.top(), kImageColumn, rect.height());

    // The image: the item's own, else the check or radio mark of a checked item.
    QImage image;
    // An item's own icon wins over its mark: a checked item with an icon shows just the icon. The
    // drawn dot and check stand in when no mark image is loaded.
    bool drawDot = false, drawCheck = false;
    if (!item->icon.isNull())
        image = item->icon.pixmap(16, 16, enabled ? QIcon::Normal : QIcon::Disabled).toImage();
    else if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked)
    {
        const bool radio = item->checkType == QStyleOptionMenuItem::Exclusive;
        image = radio ? radioImage : checkImage;
        drawDot = radio && image.isNull();
        drawCheck = !radio && image.isNull();
    }
    const bool hasImage = !image.isNull() || drawDot || drawCheck;

    // A selected item without an image is highlighted across the whole row; with one, the image
    // column keeps the menu colour and the highlight starts 23 pixels in.
    painter->fillRect(rect, selected && !hasImage ? palette.color(QPalette::Highlight) : menu);
    const QRect textArea = rect.adjusted(kImageColumn + 1, 0, 0, 0);
    painter->fillRect(textArea, selected ? palette.color(QPalette::Highlight) : menu);

    // Centres 16 pixels in the column: with the row's left at 0 the column spans 0 to 21, its
    // centre is 10, and the image covers 3 to 18.
    const QPoint imageAt(imageRect.center().x() - 7, imageRect.center().y() - 7);
    if (!image.isNull())
        painter->drawImage(QRect(imageAt, QSize(16, 16)), image);
    else if (drawDot)
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.color(enabled ? QPalette::WindowText : QPalette::Mid));
        // Five pixels off each side of 16 leave a dot 6 pixels wide.
        painter->drawEllipse(QRectF(imageAt, QSizeF(16, 16)).adjusted(5, 5, -5, -5));
    }
    else if (drawCheck)
    {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(palette.color(enabled ? QPalette::WindowText : QPalette::Mid), 2));
        const QPointF at(imageAt);
        painter->drawPolyline(QPolygonF{at + QPointF(4, 8), at + QPointF(7, 11), at + QPointF(12, 4)});
    }

    QFont font = item->font;
    if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
        font.setBold(true);
    painter->setFont(font);
    // The text carries both parts: "Open\tCtrl+O" splits into the label "Open" and the accelerator
    // "Ctrl+O"; without a tab it is all label.
    const qsizetype tab = item->text.indexOf(u'\t');
    const QString label = tab < 0 ? item->text : item->text.left(tab);
    const QString accelerator = tab < 0 ? QString() : item->text.mid(tab + 1);
    // Label and accelerator share this rectangle, aligned to opposite sides. The 23 pixels kept
    // free at the right also hold the submenu arrow, which starts 15 pixels before the edge.
    const QRect textRect = rect.adjusted(kImageColumn + 2, 0, -kAcceleratorSpace, 0);
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextShowMnemonic;
    auto drawText = [&](const QRect& where, const QColor& colour)
    {
        painter->setPen(colour);
        painter->drawText(where, flags | Qt::AlignLeft, label);
        if (!accelerator.isEmpty())
            painter->drawText(where, flags | Qt::AlignRight, accelerator);
    };
    if (enabled)
        drawText(textRect, palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
    else if (selected)
        drawText(textRect, menu);
    else
    {
        // The light copy, one pixel down and right, goes first so that the disabled text lies over
        // it and looks engraved. On a highlight the branch above draws plain text in the menu
        // colour.
        drawText(textRect.translated(1, 1), palette.color(QPalette::Light));
        drawText(textRect, palette.color(QPalette::Disabled, QPalette::WindowText));
    }
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu)
    {
        // Works on a copy, because the option passed in is const and the arrow needs its own
        // rectangle and colour.
        QStyleOption arrow = *item;
        arrow.rect = QRect(rect.right() - 15, rect.top(), 12, rect.height());
        arrow.palette.setColor(QPalette::ButtonText,
                               palette.color(selected ? QPalette::HighlightedText : QPalette::WindowText));
        QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
    // Undoes the pen, brush, font and antialiasing set above, which would otherwise carry over to
    // the next item.
    painter->restore();
}

QSize CClassicMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                          const QWidget* widget) const
{
    // Items other than separators grow by 22 + 23 = 45 pixels over the base style's width.
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // Room for the image column and the accelerator's distance from the right edge.
    if (type == CT_MenuItem && item != nullptr && item->menuItemType != QStyleOptionMenuItem::Separator)
        result.rwidth() += kImageColumn + kAcceleratorSpace;
    return result;
}

void CXMenuBar::mousePressEvent(QMouseEvent* event)
{
    // Reported before the base class handles the press, so the click comes ahead of the menu it
    // may open.
    NotifyBarActivity(kMenuBarClick);
    QMenuBar::mousePressEvent(event);
}

CXMenuBarFeature::CXMenuBarFeature(QMainWindow* frame, int radioThemed, int radioClassic)
    : QObject(frame), m_frame(frame), m_style(new CClassicMenuStyle)
{
    // QWidget::setStyle takes no ownership, so the feature has to own the style that the menus
    // share.
    m_style->setParent(this);
    // menuBar() makes a plain bar when the frame has none, so the cast fails then as well. Nothing
    // is carried over from a replaced bar; menus belong on the new one, after this constructor.
    m_bar = dynamic_cast<CXMenuBar*>(frame->menuBar());
    if (m_bar == nullptr)
    {
        m_bar = new CXMenuBar(frame);
        frame->setMenuBar(m_bar);
    }
    // The radio mark is chosen once, by the themes of now.
    m_radioId = IsThemed() ? radioThemed : radioClassic;
    m_style->radioImage = LoadMenuImage(m_radioId);
    m_bar->installEventFilter(this);
    // Covers the menus already on the bar; later ones arrive as ActionAdded events.
    for (QAction* action : m_bar->actions())
        if (action->menu() != nullptr)
            Watch(action->menu());
    // Alt goes to whichever widget has the focus, so the filter has to sit on the application.
    qApp->installEventFilter(this);
}

CXMenuBarFeature::~CXMenuBarFeature()
{
    qApp->removeEventFilter(this);
    if (m_bar != nullptr)
        m_bar->removeEventFilter(this);
}

void CXMenuBarFeature::SetCheckMarkBitmap(int resourceId)
{
    m_checkMarkId = resourceId;
    // drawControl reads the image at each paint, so a new mark shows the next time an item is
    // drawn; id 0 brings back the drawn check.
    m_style->checkImage = LoadMenuImage(resourceId);
}

void CXMenuBarFeature::Watch(QMenu* menu)
{
    // A second connection would report each opening twice. The bar's and menus' events pass both
    // the application's filter and their own, so the same menu does come here more than once.
    if (menu->property("dockbase.watched").toBool())
        return;
    // Set before the recursion, so a menu reached again through its submenus ends at the check
    // above.
    menu->setProperty("dockbase.watched", true);
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnAboutToShow(menu); });
    for (QAction* action : menu->actions())
        if (action->menu() != nullptr)
            Watch(action->menu());
}

void CXMenuBarFeature::OnAboutToShow(QMenu* menu)
{
    NotifyBarActivity(kMenuPopup);
    // The classic drawing needs the classic metrics too; themed menus keep the application's style.
    if (IsThemed())
    {
        // A null style returns the menu to the application's; a style set by others is left alone
        // here.
        if (menu->style() == m_style)
            menu->setStyle(nullptr);
    }
    else if (menu->style() != m_style)
        menu->setStyle(m_style);
}

bool CXMenuBarFeature::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ActionAdded)
    {
        // The action has to carry its menu by the time it is added to be noticed here.
        auto* added = static_cast<QActionEvent*>(event)->action();
        if (added->menu() != nullptr)
            Watch(added->menu());
    }
    else if (event->type() == QEvent::KeyPress && watched->isWidgetType())
    {
        // The widget check in the condition above is what permits the cast to QWidget below.
        const auto* key = static_cast<QKeyEvent*>(event);
        // An unaccepted key goes on to the parents, passing this filter again: count it once.
        const bool again = key == m_lastKey && key->timestamp() == m_lastKeyTime;
        m_lastKey = key;
        m_lastKeyTime = key->timestamp();
        // Holding Alt down counts once, and only in this frame's window or a menu whose parents
        // lead to it.
        if (!again && key->key() == Qt::Key_Alt && !key->isAutoRepeat() &&
            OwningWindow(static_cast<QWidget*>(watched)) == m_frame.data())
            NotifyBarActivity(kMenuKey);
    }
    return QObject::eventFilter(watched, event);
}
} // namespace dockbase
