#pragma once
// What the toolkit knows about any window: its control id (dialog item number), its window text, a
// 32-bit user-data word, and which kind of control it is. Widgets carry the id and the word as
// properties, so every Qt widget has them without a base class of ours.

#include "win/Types.h"

#include <QString>

class QEvent;
class QObject;
class QWidget;

namespace mfcx
{
// 0 when the widget has no id.
int GetDlgCtrlID(const QWidget* widget);
void SetDlgCtrlID(QWidget* widget, int id);
// The first descendant of parent (depth first, in child order) with the id; null when none.
QWidget* GetDlgItem(const QWidget* parent, int id);
// Puts window in the place of the page's item with the id (its parent, rectangle and id), deletes the item and
// shows the window; false, changing nothing, when the page has no such item.
bool TakeDlgItemPlace(QWidget* window, QWidget* page, int id);

// A control whose shown text is not simply its widget's text (a fitted label, a value control) derives
// from this as well; the free functions below then go through it.
class IWindowText
{
public:
    virtual ~IWindowText() = default;
    virtual void SetWindowText(const QString& text) = 0;
    virtual QString GetWindowText() const = 0;
};

// The text of labels, buttons, group boxes, line and text edits and editable combo boxes; the window
// title of anything else.
void SetWindowText(QWidget* widget, const QString& text);
QString GetWindowText(const QWidget* widget);

// The user-data word (0 until set).
DWORD GetWindowUserData(const QWidget* widget);
void SetWindowUserData(QWidget* widget, DWORD value);

// The bit with which a property page marks the controls it made read-only or disabled.
inline constexpr DWORD kPageMarkBit = 0x80000000u;

// The control kinds a page treats differently when it turns read-only.
enum class EControlClass
{
    edit,       // single- and multi-line plain edits
    richEdit,   // formatted-text edits
    staticText, // labels and plain frames
    listBox,
    listView,    // tables and trees
    checkButton, // check boxes and radio buttons
    otherButton, // push and tool buttons, group boxes
    other,       // combo boxes, spin boxes, the value controls ...
};
EControlClass ClassifyControl(const QWidget* widget);

// The tooltip of one of parent's controls: the window text of a button that shows an icon (at most 79
// characters); false for any other control, a zero id or a missing one.
bool GetIconButtonToolTip(const QWidget* parent, int controlId, QString* text);
// Shows that tooltip for a tooltip event of a watched control of parent; true when it did.
bool ShowIconButtonToolTip(const QWidget* parent, QObject* watched, QEvent* event);
} // namespace mfcx
