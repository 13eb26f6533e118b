/*
 * Checks the control id, text, user-data and kind functions on real Qt widgets. The text and kind
 * tests are tables: each row builds a fresh widget, which goes through the function under test and
 * is then compared with the row. CShoutingLabel stands for controls that handle their own text.
 * The last test covers a window taking over an item's place, both when the item is missing and
 * when it is there.
 */
#include "mfcx/widgets/WindowFacts.h"

#include "testing/widgets/WidgetTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace mfcx;

namespace
{
class WindowFacts : public zvtest::WidgetTest
{
};

TEST_F(WindowFacts, ControlIdFindsNestedItemsAndTheFirstInChildOrder)
{
    // The id 1001 is given twice, to an edit inside the group and to a label after the group; the
    // search enters the group first and must return the edit. The dialog owns its children, so
    // nothing here is deleted by hand.
    QDialog dialog;
    auto* group = new QGroupBox(&dialog);
    auto* nested = new QLineEdit(group);
    auto* later = new QLabel(&dialog);
    SetDlgCtrlID(nested, 1001);
    SetDlgCtrlID(later, 1001);
    SetDlgCtrlID(group, 1002);

    EXPECT_EQ(GetDlgItem(&dialog, 1001), nested);
    EXPECT_EQ(GetDlgItem(&dialog, 1002), group);
    EXPECT_EQ(GetDlgItem(&dialog, 1003), nullptr);
    EXPECT_EQ(GetDlgCtrlID(&dialog), 0);
    EXPECT_EQ(GetDlgItem(nullptr, 1001), nullptr);
}

// A control that shows something other than what it was given.
class CShoutingLabel : public QLabel, public IWindowText
{
public:
    // Keeps the text as given and shows it in capitals, so the two differ: "Tide" is returned
    // while the label holds "TIDE". Without the IWindowText branch GetWindowText would return the
    // capitals.
    void SetWindowText(const QString& text) override
    {
        m_full = text;
        setText(text.toUpper());
    }
    QString GetWindowText() const override { return m_full; }

private:
    QString m_full;
};

TEST_F(WindowFacts, WindowTextReachesEachKindOfControlAndOverrides)
{
    // make returns a widget without a parent, which the caller must delete. shown asks the widget
    // itself rather than GetWindowText, so a text that was set and read back in the same wrong
    // place would still be noticed.
    struct SCase
    {
        const char* name;
        std::function<QWidget*()> make;
        std::function<QString(QWidget*)> shown;
    };
    const SCase cases[] = {
        {"label", [] { return new QLabel; }, [](QWidget* w) { return static_cast<QLabel*>(w)->text(); }},
        {"line edit", [] { return new QLineEdit; },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); }},
        {"multi-line edit", [] { return new QPlainTextEdit; },
         [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); }},
        {"push button", [] { return new QPushButton; },
         [](QWidget* w) { return static_cast<QPushButton*>(w)->text(); }},
        {"group box", [] { return new QGroupBox; },
         [](QWidget* w) { return static_cast<QGroupBox*>(w)->title(); }},
        {"editable combo box",
         []
         {
             auto* combo = new QComboBox;
             // SetWindowText writes the edit text of editable combo boxes alone; otherwise the
             // text would become the window title and currentText would stay empty.
             combo->setEditable(true);
             return combo;
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentText(); }},
        {"window", [] { return new QDialog; }, [](QWidget* w) { return w->windowTitle(); }},
        {"override", [] { return new CShoutingLabel; },
         [](QWidget* w) { return static_cast<QLabel*>(w)->text(); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No parent owns the widget, so it is deleted at the end of each row.
        std::unique_ptr<QWidget> widget(c.make());
        SetWindowText(widget.get(), QStringLiteral("Tide"));
        EXPECT_EQ(GetWindowText(widget.get()), QStringLiteral("Tide"));
        // The override row is the one where the shown text differs from the given one.
        EXPECT_EQ(c.shown(widget.get()), QString::fromLatin1(c.name) == "override" ? "TIDE" : "Tide");
    }
}

TEST_F(WindowFacts, PageMarkBitLivesBesideTheOtherUserDataBits)
{
    QLineEdit edit;
    EXPECT_EQ(GetWindowUserData(&edit), 0u);
    SetWindowUserData(&edit, 0x1234);
    // Setting the mark keeps the other bits, 0x1234 becoming 0x80001234, and clearing it gives
    // 0x1234 back. The step also shows that a value with the top bit set survives being stored as
    // a property.
    SetWindowUserData(&edit, GetWindowUserData(&edit) | kPageMarkBit);
    EXPECT_EQ(GetWindowUserData(&edit), 0x80001234u);
    SetWindowUserData(&edit, GetWindowUserData(&edit) & ~kPageMarkBit);
    EXPECT_EQ(GetWindowUserData(&edit), 0x1234u);
}

TEST_F(WindowFacts, ControlClassesFollowTheWidgetTypes)
{
    struct SCase
    {
        const char* name;
        std::function<QWidget*()> make;
        EControlClass expected;
    };
    // Several rows guard the order and exactness of the tests in ClassifyControl: a browser is a
    // QTextEdit, a list widget is a QListView and so also an item view, and a check box is also a
    // button. The plain frame must match by its exact class. A spin box contains a line edit but
    // is none itself, so it is other.
    const SCase cases[] = {
        {"line edit", [] { return new QLineEdit; }, EControlClass::edit},
        {"multi-line edit", [] { return new QPlainTextEdit; }, EControlClass::edit},
        {"rich text", [] { return new QTextEdit; }, EControlClass::richEdit},
        {"browser", [] { return new QTextBrowser; }, EControlClass::richEdit},
        {"label", [] { return new QLabel; }, EControlClass::staticText},
        {"plain frame", [] { return new QFrame; }, EControlClass::staticText},
        {"list box", [] { return new QListWidget; }, EControlClass::listBox},
        {"tree", [] { return new QTreeView; }, EControlClass::listView},
        {"check box", [] { return new QCheckBox; }, EControlClass::checkButton},
        {"radio button", [] { return new QRadioButton; }, EControlClass::checkButton},
        {"push button", [] { return new QPushButton; }, EControlClass::otherButton},
        {"group box", [] { return new QGroupBox; }, EControlClass::otherButton},
        {"combo box", [] { return new QComboBox; }, EControlClass::other},
        {"spin box", [] { return new QSpinBox; }, EControlClass::other},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> widget(c.make());
        EXPECT_EQ(ClassifyControl(widget.get()), c.expected);
    }
}
} // namespace

TEST_F(WindowFacts, AWindowTakesTheItemsPlaceOrNothingChanges)
{
    QDialog page;
    auto* item = new QLabel(&page);
    mfcx::SetDlgCtrlID(item, 1040);
    item->setGeometry(12, 34, 56, 78);
    // Becomes null when the label is deleted, so the deletion can be checked without touching a
    // dead pointer.
    QPointer<QLabel> placeholder(item);

    QWidget window;
    // No item has this id, so the window must keep having no parent and no id.
    EXPECT_FALSE(mfcx::TakeDlgItemPlace(&window, &page, 1041));
    EXPECT_EQ(window.parentWidget(), nullptr);
    EXPECT_EQ(mfcx::GetDlgCtrlID(&window), 0);

    ASSERT_TRUE(mfcx::TakeDlgItemPlace(&window, &page, 1040));
    EXPECT_TRUE(placeholder.isNull());
    EXPECT_EQ(window.parentWidget(), &page);
    EXPECT_EQ(window.geometry(), QRect(12, 34, 56, 78));
    // The search now finds the window under the old id, so code that looks the item up goes on
    // working.
    EXPECT_EQ(mfcx::GetDlgItem(&page, 1040), &window);
    // The page is not shown, so isVisible() would be false here; isHidden() tells whether the
    // window itself was shown.
    EXPECT_FALSE(window.isHidden());
    // A parent deletes its children, and this window lives on the stack, so it is taken out of the
    // page before both go.
    window.setParent(nullptr);
}
