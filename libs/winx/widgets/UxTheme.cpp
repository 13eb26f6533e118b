/*
 * Draws two kinds of control parts through Qt styles behind a handle-based theme interface.
 * OpenThemeData picks a class from a list and remembers the window; DrawThemeBackground uses both
 * to choose a drawing helper, which takes the style from that window or, without one, from the
 * application. SetWindowTheme changes the style of a single window, so later drawing with its
 * handle follows it. Whether the application counts as themed is asked only when a handle is
 * opened.
 */
#include "winx/widgets/UxTheme.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
constexpr auto kClassicStyle = "windows";

QStyle* StyleOf(const QWidget* window)
{
    return window ? window->style() : QApplication::style();
}

// One classic style for every window switched to it; widgets do not own their style, the application does.
QStyle* ClassicStyle()
{
    // The application owns the style, so the pointer clears itself when the style is deleted with
    // it, and the next call creates another.
    static QPointer<QStyle> style;
    if (!style)
    {
        style = QStyleFactory::create(QString::fromLatin1(kClassicStyle));
        if (style)
            style->setParent(qApp);
    }
    return style;
}

void DrawDropDownButton(QPainter& painter, const QWidget* window, int state, const QRect& rect)
{
    QStyleOptionButton option;
    if (window)
        option.initFrom(window);
    // initFrom has filled in the window's own rectangle and state, so both are set after it.
    option.rect = rect;
    option.state = QStyle::State_Raised;
    if (state != CBXS_DISABLED)
        option.state |= QStyle::State_Enabled;
    if (state == CBXS_HOT)
        option.state |= QStyle::State_MouseOver;
    if (state == CBXS_PRESSED)
        option.state = (option.state & ~QStyle::State_Raised) | QStyle::State_Sunken;
    QStyle* style = StyleOf(window);
    style->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, window);
    QStyleOption arrow = option;
    arrow.rect = DropDownArrowBox(rect);
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, window);
}

void DrawToolTip(QPainter& painter, const QWidget* window, const QRect& rect)
{
    QStyleOptionFrame option;
    if (window)
        option.initFrom(window);
    option.rect = rect;
    // Tooltip colours replace the window's own, which initFrom copied.
    option.palette = QApplication::palette("QTipLabel");
    StyleOf(window)->drawPrimitive(QStyle::PE_PanelTipLabel, &option, &painter, window);
}
} // namespace

// For 40 by 20 the margin is 5 and the side 10, giving a box at 15, 5. The margin is at least 2
// pixels, so 10 by 30 gives a side of 6, and a button 4 pixels or less across gives an empty box.
QRect DropDownArrowBox(const QRect& button)
{
    const int narrower = std::min(button.width(), button.height());
    const int side = std::max(0, narrower - 2 * std::max(2, narrower / 4));
    return {button.x() + (button.width() - side) / 2, button.y() + (button.height() - side) / 2, side, side};
}

bool CUxTheme::IsAppThemed() const
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    return QApplication::style()->name().compare(QLatin1String(kClassicStyle), Qt::CaseInsensitive) != 0;
}

HTHEME CUxTheme::OpenThemeData(QWidget* window, const QString& classList) const
{
    HTHEME theme;
    if (!IsAppThemed())
        return theme;
    for (const QString& name : classList.split(u';'))
    {
        const QString trimmed = name.trimmed();
        if (trimmed.compare(u"Combobox"_s, Qt::CaseInsensitive) == 0)
            theme.m_class = HTHEME::EClass::comboBox;
        else if (trimmed.compare(u"TOOLTIP"_s, Qt::CaseInsensitive) == 0)
            theme.m_class = HTHEME::EClass::toolTip;
        else
            continue;
        theme.m_window = window;
        break;
    }
    return theme;
}

bool CUxTheme::CloseThemeData(HTHEME& theme) const
{
    const bool open = bool(theme);
    theme = HTHEME();
    return open;
}

bool CUxTheme::DrawThemeBackground(const HTHEME& theme, QPainter& painter, int part, int state,
                                   const QRect& rect) const
{
    switch (theme.m_class)
    {
    case HTHEME::EClass::comboBox:
        // The state check relies on the four states being consecutive, 1 to 4.
        if (part != CP_DROPDOWNBUTTON || state < CBXS_NORMAL || state > CBXS_DISABLED)
            return false;
        DrawDropDownButton(painter, theme.m_window, state, rect);
        return true;
    case HTHEME::EClass::toolTip:
        if (part != TTP_STANDARD)
            return false;
        DrawToolTip(painter, theme.m_window, rect);
        return true;
    case HTHEME::EClass::none:
        break;
    }
    return false;
}

bool CUxTheme::SetWindowTheme(QWidget* window, const char16_t* subAppName, const char16_t* subIdList) const
{
    if (!window)
        return false;
    if (!subAppName && !subIdList)
    {
        window->setStyle(nullptr);
        return true;
    }
    // Null and empty differ here: one null name with one given name matches neither pair and is
    // refused.
    if (subAppName && subIdList && !*subAppName && !*subIdList)
    {
        QStyle* classic = ClassicStyle();
        if (!classic)
            return false;
        window->setStyle(classic);
        return true;
    }
    return false;
}
} // namespace winx
