#pragma once
// The dark theme of the frame, the views and the options pages. The desktop's light or dark choice is read
// from the platform palette (the application palette, which this code never changes: it dresses windows
// one by one) and followed on every palette or theme change. Title bars are the window manager's. When
// "Allow Dark Mode" is off nothing here changes a window. User-interface thread only.

#include "win/Types.h"

#include <QPalette>

class QAbstractItemView;
class QHeaderView;
class QTreeView;
class QWidget;

namespace hv
{
// The flags live in SDarkModeState (app/core), so layers below the shell can read them.
class CDarkMode
{
public:
    CDarkMode() = default;
    CDarkMode(const CDarkMode&) = delete;
    CDarkMode& operator=(const CDarkMode&) = delete;

    // Dark mode was allowed at start-up.
    bool IsSupported() const;
    // The desktop asks for dark colours and high contrast is off.
    bool IsDark() const;
    // Re-reads the desktop's choice; the state changes only while supported.
    void Refresh();
};

// Once, at start-up, with the value of "Allow Dark Mode".
void InitDarkMode(bool enable);
CDarkMode& GetDarkMode();

// Records on the window whether it may go dark; false when dark mode is not supported.
bool AllowDarkModeForWindow(QWidget* window, bool allow);
// Dresses the window (and its children) in the dark or the light palette from the current state; a
// window that is not allowed dark, or any window while unsupported, keeps its inherited palette.
void ApplyDarkModeToWindow(QWidget* window);
// The desktop's colours changed (a palette or theme change reached the frame): true when supported and
// the state was refreshed, so the caller should re-dress its windows.
bool OnColorSetChange();

// The colour a view uses for the system colour index: for COLOR_WINDOW and COLOR_WINDOWTEXT the display
// palette's colours at twilight and night, else the dark items-view colours while dark; the system colour
// otherwise.
COLORREF GetDarkSysColor(int index);
// At twilight and night (display palette types 3 to 5): the display palette's background (colour 18) and
// text (colour 0) for the items views, and true; false in daylight.
bool GetNightItemsViewColors(COLORREF& fill, COLORREF& text);
// Dresses a list or tree view and its header: the night colours of the display palette, otherwise the dark
// or the inherited palette as the dark state says. The views call it on every display-palette change.
void DressItemsView(QAbstractItemView* view, QHeaderView* header);
// The items-view colour of the dark theme: fill (COLOR_WINDOW role) or text; 0 for any other property.
enum class EItemsViewColor
{
    fill,
    text,
    headerText,
};
COLORREF GetItemsViewColor(EItemsViewColor property);
// The desktop's palette is a high-contrast one: pure black on white or white on black.
bool IsHighContrast();

// The palette windows are dressed in while dark.
QPalette MakeDarkPalette();

// Each makes the window follow the dark state whenever it receives QEvent::ThemeChange (the frame sends it
// on a colour change); the list's subclass also dresses its header and keeps the header's text colour.
// Each does nothing when not supported; the follower goes with the window.
void SubclassDarkWindow(QWidget* window);
void SubclassDarkListView(QAbstractItemView* list, QHeaderView* header);
void SubclassDarkTreeView(QTreeView* tree);
} // namespace hv
