#pragma once
// The toolkit's dealings with the person at the screen that do not belong to one window: message
// boxes, the beep, the wait cursor and handing a file or address to the desktop. They go through one
// replaceable service, so tests script the answers and record what would have been shown, and no test
// ever waits on a modal box.

#include "mfcx/CommandIds.h"
#include "win/Types.h"

#include <QString>
#include <QUrl>

class QWidget;

namespace mfcx
{
// Message-box buttons (low four bits), icon and default button.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;

class IInteraction
{
public:
    virtual ~IInteraction() = default;
    // Shows a modal box; returns the button pressed (IDOK, IDYES ...). Closing the box answers IDCANCEL
    // where there is a Cancel button, else the only or the default button's answer.
    virtual int MessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type) = 0;
    virtual void Beep() = 0;
    // Nested: the cursor comes back when every begin has its end.
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    // Opens a file or address with the desktop's handler; false when the desktop refused.
    virtual bool OpenWithDesktop(const QUrl& url) = 0;
};

// The process's service: the desktop one unless replaced.
IInteraction& GetInteraction();
// Replaces the service (null: the desktop one again); returns the previous replacement or null.
IInteraction* SetInteraction(IInteraction* interaction);

// The buttons of a box type in order, as answers; the default button's answer.
QList<int> MessageBoxAnswers(UINT type);
int MessageBoxDefaultAnswer(UINT type);

// A box over the application's active window with the application's name as caption.
int AfxMessageBox(const QString& text, UINT type = MB_OK);

// Shows the wait cursor for its lifetime.
class CWaitCursor
{
public:
    CWaitCursor() { GetInteraction().BeginWaitCursor(); }
    ~CWaitCursor() { GetInteraction().EndWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
} // namespace mfcx
