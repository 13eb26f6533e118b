/*
 * Works out one dark flag from the lightness of the application palette and dresses single windows
 * to match. InitDarkMode stores the shared state, Refresh recomputes it, and a CDarkFollower
 * re-dresses its window on each ThemeChange. On a desktop change OnColorSetChange must therefore
 * run before that event is sent, or the followers read the old flag. Items views have a second
 * source, the display palette, whose night colours win over the dark theme's.
 */
#include "shell/widgets/DarkMode.h"

#include "core/DarkModeState.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "pmx/DisplayPalette.h"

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

// Shared by GetItemsViewColor and MakeDarkPalette, so a view that paints with the colour and one
// that uses the palette get the same fill and text.
constexpr COLORREF kItemsViewFill = RGB(0x19, 0x19, 0x19);
constexpr COLORREF kItemsViewText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kHeaderText = RGB(0xDE, 0xDE, 0xDE);

QColor ToColour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Lightness runs from 0 to 255 and the middle divides the two: a window grey of 0x30 gives 48 and
// counts as dark, 0xEF gives 239 and counts as light.
bool DesktopWantsDark()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window).lightness() < 128;
}

void Dress(QWidget* window, bool dark)
{
    // An empty palette gives the window back what it inherits.
    window->setPalette(dark ? MakeDarkPalette() : QPalette());
}

// The display palette's colour as an opaque RGB value (the palette-relative mark dropped).
COLORREF DisplayColour(int index)
{
    return GetDisplayPaletteColour(index) & 0xFFFFFF;
}

// Follows QEvent::ThemeChange on its parent window (and on the list's header).
class CDarkFollower : public QObject
{
public:
    // The window is the QObject parent and so deletes the follower, which is why m_window can be a
    // plain pointer. The header may go earlier, so it is held in a QPointer.
    CDarkFollower(QWidget* window, QHeaderView* header) : QObject(window), m_window(window), m_header(header)
    {
        window->installEventFilter(this);
        // Dresses the window at once, so one created while the desktop is already dark need not
        // wait for an event.
        Follow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Setting a palette sends PaletteChange, not ThemeChange, so Follow does not trigger
        // itself. The event is only observed: returning false lets the window handle it too.
        if (watched == m_window && event->type() == QEvent::ThemeChange && GetDarkMode().IsSupported())
            Follow();
        return false;
    }

private:
    void Follow()
    {
        const bool dark = GetDarkMode().IsDark();
        // Keeps the property in step with the state, so that a later ApplyDarkModeToWindow on this
        // window reaches the same result.
        AllowDarkModeForWindow(m_window, dark);
        if (m_header)
            AllowDarkModeForWindow(m_header, dark);
        // A theme change must not take the night colours off an items view.
        if (auto* view = qobject_cast<QAbstractItemView*>(m_window))
            DressItemsView(view, m_header);
        else
            Dress(m_window, dark);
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
    // A white-on-black high-contrast desktop has window lightness 0 and would pass as dark, hence
    // the second test.
    state.dark = DesktopWantsDark() && !IsHighContrast();
    SetDarkModeState(state);
}

void InitDarkMode(bool enable)
{
    // The enabled flag has to be stored first, because Refresh reads it back and returns early
    // when it is off. Dark starts as false until then.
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
    // A window without the property yields an invalid variant, which reads as false and so gets
    // the empty palette.
    Dress(window, window->property(kAllowedProperty).toBool() && GetDarkMode().IsDark());
}

bool OnColorSetChange()
{
    if (!GetDarkMode().IsSupported())
        return false;
    GetDarkMode().Refresh();
    return true;
}

bool GetNightItemsViewColors(COLORREF& fill, COLORREF& text)
{
    // On false the two outputs are left untouched, so callers must not use them.
    if (pmx::GetDisplayPaletteSubject().GetPaletteSettings().type < 3)
        return false;
    fill = DisplayColour(18);
    text = DisplayColour(0);
    return true;
}

void DressItemsView(QAbstractItemView* view, QHeaderView* header)
{
    if (!view)
        return;
    const bool dark = GetDarkMode().IsDark();
    // Serves as the base that the night colours are laid over. At night on a light desktop it is
    // empty, so roles not set below stay inherited.
    QPalette palette = dark ? MakeDarkPalette() : QPalette();
    COLORREF fill = 0;
    COLORREF text = 0;
    const bool night = GetNightItemsViewColors(fill, text);
    if (night)
    {
        for (const QPalette::ColorRole role :
             {QPalette::Base, QPalette::AlternateBase, QPalette::Window, QPalette::Button})
            palette.setColor(role, ToColour(fill));
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            palette.setColor(role, ToColour(text));
        // A daylight selection would glare; the dimmed one keeps the palette's text readable on it.
        const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        const COLORREF dimmed = pmx::GetDisplayPaletteSubject().AdjustColour(
            RGB(highlight.red(), highlight.green(), highlight.blue()));
        palette.setColor(QPalette::Highlight, ToColour(dimmed));
        palette.setColor(QPalette::HighlightedText, ToColour(text));
    }
    view->setPalette(palette);
    if (header)
    {
        // By day the dark header takes the softer 0xDEDEDE in place of the list's 0xFFFFFF. At
        // night it keeps the display palette's text.
        QPalette headerPalette = palette;
        if (dark && !night)
            headerPalette.setColor(QPalette::ButtonText,
                                   ToColour(GetItemsViewColor(EItemsViewColor::headerText)));
        header->setPalette(headerPalette);
    }
}

COLORREF GetDarkSysColor(int index)
{
    // Night is tried before dark, so with both in force COLOR_WINDOW gives the display palette's
    // colour and not 0x191919.
    if (COLORREF fill = 0, text = 0; (index == mfcx::COLOR_WINDOW || index == mfcx::COLOR_WINDOWTEXT) &&
                                     GetNightItemsViewColors(fill, text))
        return index == mfcx::COLOR_WINDOW ? fill : text;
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

// The match is exact: a window colour of 0x010101 under white text is not high contrast and can
// still count as dark.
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
    // Has to follow the calls above, since setColor without a group writes the disabled group as
    // well and would overwrite this grey.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

// While unsupported no follower is made, and none is added later, so InitDarkMode has to come
// first. Each call adds a further follower, so one call per window is enough.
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
