/*
 * Answers metric, colour and font queries from Qt's current style, screens and palettes, computing
 * each reply when asked so that a change of style or palette shows in the next call. The index
 * queries map a number through a switch to one Qt value; the colour overloads all end in the one
 * that takes a palette. The other half is an event filter on the application object, which turns
 * palette and style changes into one notification of the display-palette observers. Its pending
 * flag is the only state that changes between calls, apart from the pointer to the filter itself.
 */
#include "mfcx/widgets/SystemMetrics.h"

#include "pmx/DisplayPalette.h"
#include "winx/widgets/UxTheme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace mfcx
{
namespace
{
// No style option or widget is passed, so the style gives its general value, not one for a
// particular control.
int Metric(QStyle::PixelMetric metric)
{
    return QApplication::style()->pixelMetric(metric);
}

// Without a screen the null rectangle makes both width and height 0.
QRect PrimaryGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

// Covers all screens of the virtual desktop, so x and y can be negative when a screen lies left of
// or above the primary one.
QRect VirtualGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

// Adds the margin and the spacing on both sides of the text plus 4 fixed pixels: a font height of
// 14, a margin of 2 and a spacing of 3 give 14 + 4 + 6 + 4 = 28.
int MenuHeight()
{
    return QFontMetrics(GetSystemFont(ESystemFont::menu)).height() + 2 * Metric(QStyle::PM_MenuBarVMargin) +
           2 * Metric(QStyle::PM_MenuBarItemSpacing) + 4;
}

// Red goes into the lowest byte and alpha is dropped: (10, 20, 30) becomes 0x001E140A.
COLORREF ToColorRef(const QColor& colour)
{
    return RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue()));
}
} // namespace

int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CXSCREEN:
        return PrimaryGeometry().width();
    case SM_CYSCREEN:
        return PrimaryGeometry().height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
        return Metric(QStyle::PM_ScrollBarExtent);
    case SM_CYCAPTION:
        return Metric(QStyle::PM_TitleBarHeight);
    case SM_CYSMCAPTION:
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        // Multiplying first keeps the integer division useful: a height of 25 gives 75 / 4 = 18,
        // whereas 3 / 4 alone would be 0.
        return Metric(QStyle::PM_TitleBarHeight) * 3 / 4;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return Metric(QStyle::PM_DefaultFrameWidth) + 1;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return Metric(QStyle::PM_MdiSubWindowFrameWidth);
    case SM_CXPADDEDBORDER:
        return 0;
    case SM_CXICON:
    case SM_CYICON:
        return Metric(QStyle::PM_LargeIconSize);
    case SM_CXSMICON:
    case SM_CYSMICON:
        return Metric(QStyle::PM_SmallIconSize);
    case SM_CYMENU:
    case SM_CYMENUSIZE:
        return MenuHeight();
    case SM_XVIRTUALSCREEN:
        return VirtualGeometry().x();
    case SM_YVIRTUALSCREEN:
        return VirtualGeometry().y();
    case SM_CXVIRTUALSCREEN:
        return VirtualGeometry().width();
    case SM_CYVIRTUALSCREEN:
        return VirtualGeometry().height();
    case SM_CMONITORS:
        return int(QGuiApplication::screens().size());
    default:
        return 0;
    }
}

COLORREF GetSysColor(int index)
{
    return GetSysColor(QApplication::palette(), index);
}

COLORREF GetSysColor(const QWidget* window, int index)
{
    return GetSysColor(window ? window->palette() : QApplication::palette(), index);
}

// Roles are read from the Active group, so the answer stays the same when the window loses
// activation; only the grey text comes from Disabled.
COLORREF GetSysColor(const QPalette& palette, int index)
{
    switch (index)
    {
    case COLOR_SCROLLBAR:
    case COLOR_BTNFACE:
    case COLOR_BACKGROUND:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Button));
    case COLOR_WINDOW:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Base));
    case COLOR_WINDOWFRAME:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Shadow));
    case COLOR_WINDOWTEXT:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Text));
    case COLOR_BTNTEXT:
        return ToColorRef(palette.color(QPalette::Active, QPalette::ButtonText));
    case COLOR_MENU:
        // Menu colours come from the palette registered for QMenu, whatever palette the caller
        // passed.
        return ToColorRef(QApplication::palette("QMenu").color(QPalette::Active, QPalette::Window));
    case COLOR_MENUTEXT:
        return ToColorRef(QApplication::palette("QMenu").color(QPalette::Active, QPalette::WindowText));
    case COLOR_HIGHLIGHT:
    case COLOR_ACTIVECAPTION:
    case COLOR_GRADIENTACTIVECAPTION:
    case COLOR_HOTLIGHT:
        // The four indexes share this return, and only the hot link departs from the highlight
        // colour.
        return ToColorRef(
            palette.color(QPalette::Active, index == COLOR_HOTLIGHT ? QPalette::Link : QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_CAPTIONTEXT:
        return ToColorRef(palette.color(QPalette::Active, QPalette::HighlightedText));
    case COLOR_INACTIVECAPTION:
    case COLOR_GRADIENTINACTIVECAPTION:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Mid));
    case COLOR_INACTIVECAPTIONTEXT:
        // Ordinary text: it is drawn on the button face (inactive list selections) and on the mid grey
        // caption, and the window colour equals the button face in most palettes.
        return ToColorRef(palette.color(QPalette::Active, QPalette::WindowText));
    case COLOR_GRAYTEXT:
        return ToColorRef(palette.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNSHADOW:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Dark));
    case COLOR_BTNHIGHLIGHT:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Light));
    case COLOR_3DDKSHADOW:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Shadow));
    case COLOR_3DLIGHT:
        return ToColorRef(palette.color(QPalette::Active, QPalette::Midlight));
    case COLOR_INFOTEXT:
        return ToColorRef(palette.color(QPalette::Active, QPalette::ToolTipText));
    case COLOR_INFOBK:
        return ToColorRef(palette.color(QPalette::Active, QPalette::ToolTipBase));
    default:
        return 0;
    }
}

bool IsThemed()
{
    return winx::CUxTheme().IsAppThemed();
}

// Qt looks the font up by class name, so no widget of that class has to exist; a class without a
// font of its own gets the application font.
QFont GetSystemFont(ESystemFont which)
{
    switch (which)
    {
    case ESystemFont::menu:
        return QApplication::font("QMenu");
    case ESystemFont::status:
        return QApplication::font("QStatusBar");
    case ESystemFont::caption:
        return QApplication::font("QMdiSubWindowTitleBar");
    case ESystemFont::iconTitle:
        return QApplication::font("QListView");
    case ESystemFont::message:
        break;
    }
    return QApplication::font("QMessageBox");
}

namespace
{
// Lives as a child of the application and filters the events of its objects. Changes are only
// noted during the event and reported later from the event loop.
class CSystemChangeWatcher : public QObject
{
public:
    explicit CSystemChangeWatcher(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Only the delivery to the application object counts; the same event type sent to another
        // object is ignored.
        const bool paletteChange = type == QEvent::ApplicationPaletteChange && watched == qApp;
        // A new style reaches every widget as a StyleChange; one notification covers them all.
        const bool styleChange = type == QEvent::StyleChange && watched->isWidgetType();
        if ((paletteChange || styleChange) && !m_pending)
        {
            // Set before the timer starts, so further events of the burst find it and add no
            // second timer.
            m_pending = true;
            // The zero delay lets the current run of events finish first. Passing this as context
            // cancels the call if the watcher is destroyed before then.
            QTimer::singleShot(0, this,
                               [this]
                               {
                                   // Cleared before notifying, so a change that an observer makes
                                   // in response schedules another round instead of being
                                   // swallowed.
                                   m_pending = false;
                                   Notify();
                               });
        }
        // False lets the event go on to its receiver; true would keep widgets from seeing their
        // own style change.
        return false;
    }

private:
    static void Notify()
    {
        using Interface = pmx::CInterestSubject_DisplayPaletteInterface;
        // The cast yields null both when there is no current subject and when it is not of this
        // implementation; then nobody is told.
        if (auto* subject =
                dynamic_cast<pmx::CInterestSubjectImpl<Interface>*>(Interface::GetCurrentSubject()))
            subject->NotifyAll();
    }

    bool m_pending = false;
};
} // namespace

// Needs an existing application and does nothing before one is created, so it can be called again
// later.
void WatchSystemChanges()
{
    // The guarded pointer turns null when the application deletes its child, so an application
    // created afterwards gets a watcher of its own.
    static QPointer<CSystemChangeWatcher> watcher;
    if (watcher || !qApp)
        return;
    watcher = new CSystemChangeWatcher(qApp);
    qApp->installEventFilter(watcher);
}
} // namespace mfcx
