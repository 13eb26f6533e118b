/*
 * Gives any Qt widget a control id, a user-data word, one way to read and write its text, and a
 * control kind. The id and the word are dynamic properties, where an unset one reads as 0.
 * GetDlgItem searches the widget tree by id, and both the replacing of an item and the button
 * tooltips build on it. Text and kind are chosen by runtime type in chains of casts, where the
 * order of the tests counts.
 */
#include "mfcx/widgets/WindowFacts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolTip>
#include <QWidget>

namespace mfcx
{
namespace
{
constexpr const char* kIdProperty = "mfcxCtrlId";
constexpr const char* kUserDataProperty = "mfcxUserData";
constexpr int kToolTipCharacters = 79; // the notification's buffer holds 80 with the terminator
} // namespace

int GetDlgCtrlID(const QWidget* widget)
{
    // No widget, no property and a stored 0 all look the same, so 0 cannot serve as a real id.
    return widget ? widget->property(kIdProperty).toInt() : 0;
}

void SetDlgCtrlID(QWidget* widget, int id)
{
    widget->setProperty(kIdProperty, id);
}

// Looks at each direct child and then at once inside it, so a nested item wins over a later
// sibling with the same id. The parent's own id is not tested.
QWidget* GetDlgItem(const QWidget* parent, int id)
{
    if (!parent)
        return nullptr;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (GetDlgCtrlID(child) == id)
            return child;
        if (QWidget* found = GetDlgItem(child, id))
            return found;
    }
    return nullptr;
}

bool TakeDlgItemPlace(QWidget* window, QWidget* page, int id)
{
    // A null page counts as a missing item, and both return before the window is touched.
    QWidget* item = page ? GetDlgItem(page, id) : nullptr;
    if (!item)
        return false;
    // setParent hides a widget, hence the show() at the end.
    window->setParent(page);
    window->setGeometry(item->geometry());
    SetDlgCtrlID(item, 0);
    // The item is destroyed at once, so its rectangle is read before this, and pointers to it that
    // callers kept are dead afterwards.
    delete item;
    SetDlgCtrlID(window, id);
    window->show();
    return true;
}

void SetWindowText(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    // Must come first: a control may derive from both QLabel and IWindowText, and the label branch
    // would bypass its own text handling. IWindowText is no QObject, so this takes a dynamic_cast.
    if (auto* own = dynamic_cast<IWindowText*>(widget))
        own->SetWindowText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(widget))
        rich->setPlainText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
    else if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable())
        combo->setEditText(text);
    else
        widget->setWindowTitle(text);
}

QString GetWindowText(const QWidget* widget)
{
    if (!widget)
        return {};
    if (const auto* own = dynamic_cast<const IWindowText*>(widget))
        return own->GetWindowText();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget))
        return rich->toPlainText();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    return widget->windowTitle();
}

DWORD GetWindowUserData(const QWidget* widget)
{
    // Read as unsigned because kPageMarkBit is the top bit, which a signed int cannot hold.
    return widget ? widget->property(kUserDataProperty).toUInt() : 0;
}

void SetWindowUserData(QWidget* widget, DWORD value)
{
    widget->setProperty(kUserDataProperty, value);
}

// Derived types are tested before their bases: QListView is a QAbstractItemView, and check boxes
// and radio buttons are QAbstractButtons. A null widget fails each cast and ends as other.
EControlClass ClassifyControl(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return EControlClass::edit;
    if (qobject_cast<const QTextEdit*>(widget))
        return EControlClass::richEdit;
    // The exact class is compared because item views derive from QFrame too; a cast would make
    // static texts of them.
    if (qobject_cast<const QLabel*>(widget) || (widget && widget->metaObject() == &QFrame::staticMetaObject))
        return EControlClass::staticText;
    if (qobject_cast<const QListView*>(widget))
        return EControlClass::listBox;
    if (qobject_cast<const QAbstractItemView*>(widget))
        return EControlClass::listView;
    if (qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget))
        return EControlClass::checkButton;
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QGroupBox*>(widget))
        return EControlClass::otherButton;
    return EControlClass::other;
}

// Leaves text unwritten when it returns false. A longer window text is cut without a mark: of 100
// characters the first 79 remain.
bool GetIconButtonToolTip(const QWidget* parent, int controlId, QString* text)
{
    // GetDlgItem would match 0 with the first child that has no id.
    if (controlId == 0)
        return false;
    const auto* button = qobject_cast<const QAbstractButton*>(GetDlgItem(parent, controlId));
    if (!button || button->icon().isNull())
        return false;
    *text = GetWindowText(button).left(kToolTipCharacters);
    return true;
}

bool ShowIconButtonToolTip(const QWidget* parent, QObject* watched, QEvent* event)
{
    // These two checks are what allow the static casts below, to QWidget and to QHelpEvent.
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    QString text;
    // The button is looked up again by id under parent, so ids must be unique there for the tip to
    // be the watched widget's own.
    if (!GetIconButtonToolTip(parent, GetDlgCtrlID(widget), &text))
        return false;
    // With an empty text Qt hides the tip, and the event still counts as handled.
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, widget);
    return true;
}
} // namespace mfcx
