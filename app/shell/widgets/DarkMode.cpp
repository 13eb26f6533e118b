#include "shell/widgets/DarkMode.h"

#include "core/DarkModeState.h"
#include "mfcx/widgets/SystemMetrics.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>

namespace hv
{
namespace
{
// Set on a window by AllowDarkModeForWindow; absent reads as not allowed.
constexpr const char* kAllowedProperty = "zvDarkModeAllowed";

constexpr COLORREF kItemsViewFill = RGB(0x19, 0x19, 0x19);
constexpr COLORREF kItemsViewText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kHeaderText = RGB(0xDE, 0xDE, 0xDE);

QColor ToColour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool DesktopWantsDark()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window).lightness() < 128;
}

void Dress(QWidget* window, bool dark)
{
    // An empty palette gives the window back what it inherits.
    window->setPalette(dark ? MakeDarkPalette() : QPalette());
}

// Follows QEvent::ThemeChange on its parent window (and on the list's header).
class CDarkFollower : public QObject
{
public:
    CDarkFollower(QWidget* window, QHeaderView* header) : QObject(window), m_window(window), m_header(header)
    {
        window->installEventFilter(this);
        Follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::ThemeChange && GetDarkMode().IsSupported())
            Follow();
        return false;
    }

private:
    void Follow()
    {
        const bool dark = GetDarkMode().IsDark();
        AllowDarkModeForWindow(m_window, dark);
        Dress(m_window, dark);
        if (m_header)
        {
            AllowDarkModeForWindow(m_header, dark);
            QPalette palette = dark ? MakeDarkPalette() : QPalette();
            if (dark)
                palette.setColor(QPalette::ButtonText,
                                 ToColour(GetItemsViewColor(EItemsViewColor::headerText)));
            m_header->setPalette(palette);
        }
    }

    QWidget* m_window;
    QPointer<QHeaderView> m_header;
};
} // namespace

bool CDarkMode::IsSupported() const
{
    return GetDarkModeState().enabled;
}

bool CDarkMode::IsDark() const
{
    return GetDarkModeState().enabled && GetDarkModeState().dark;
}

void CDarkMode::Refresh()
{
    SDarkModeState state = GetDarkModeState();
    if (!state.enabled)
        return;
    state.dark = DesktopWantsDark() && !IsHighContrast();
    SetDarkModeState(state);
}

void InitDarkMode(bool enable)
{
    SetDarkModeState(SDarkModeState{enable, false});
    GetDarkMode().Refresh();
}

CDarkMode& GetDarkMode()
{
    static CDarkMode mode;
    return mode;
}

bool AllowDarkModeForWindow(QWidget* window, bool allow)
{
    if (!window || !GetDarkMode().IsSupported())
        return false;
    window->setProperty(kAllowedProperty, allow);
    return true;
}

void ApplyDarkModeToWindow(QWidget* window)
{
    if (!window || !GetDarkMode().IsSupported())
        return;
    Dress(window, window->property(kAllowedProperty).toBool() && GetDarkMode().IsDark());
}

bool OnColorSetChange()
{
    if (!GetDarkMode().IsSupported())
        return false;
    GetDarkMode().Refresh();
    return true;
}

COLORREF GetDarkSysColor(int index)
{
    if (GetDarkMode().IsDark() && (index == mfcx::COLOR_WINDOW || index == mfcx::COLOR_WINDOWTEXT))
        return GetItemsViewColor(index == mfcx::COLOR_WINDOW ? EItemsViewColor::fill : EItemsViewColor::text);
    return mfcx::GetSysColor(index);
}

COLORREF GetItemsViewColor(EItemsViewColor property)
{
    switch (property)
    {
    case EItemsViewColor::fill:
        return kItemsViewFill;
    case EItemsViewColor::text:
        return kItemsViewText;
    case EItemsViewColor::headerText:
        return kHeaderText;
    }
    return 0;
}

bool IsHighContrast()
{
    const QPalette palette = QApplication::palette();
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor black(Qt::black), white(Qt::white);
    return (window == black && text == white) || (window == white && text == black);
}

QPalette MakeDarkPalette()
{
    const QColor fill = ToColour(kItemsViewFill), text = ToColour(kItemsViewText);
    const QColor window(0x20, 0x20, 0x20), button(0x2D, 0x2D, 0x2D), disabled(0x80, 0x80, 0x80);
    QPalette palette(button, window);
    palette.setColor(QPalette::Base, fill);
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x5A, 0x9E));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, QColor(0x4C, 0xC2, 0xFF));
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

void SubclassDarkWindow(QWidget* window)
{
    if (window && GetDarkMode().IsSupported())
        new CDarkFollower(window, nullptr);
}

void SubclassDarkListView(QAbstractItemView* list, QHeaderView* header)
{
    if (list && GetDarkMode().IsSupported())
        new CDarkFollower(list, header);
}

void SubclassDarkTreeView(QTreeView* tree)
{
    if (tree && GetDarkMode().IsSupported())
        new CDarkFollower(tree, tree->header());
}
} // namespace hv
