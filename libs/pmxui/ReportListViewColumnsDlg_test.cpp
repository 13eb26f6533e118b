/*
 * Runs the columns dialog through real button clicks and checks the lists, the button states and
 * the choices it answers. CDialog opens one with six names and three columns displayed, and sums
 * up its state as short strings, so that a case can be compared in a few lines. The move cases
 * come from a table, each on a new dialog; the ends by OK, Cancel and an empty choice, and columns
 * that share a name, have tests of their own.
 */
#include "pmxui/ReportListViewColumnsDlg.h"

#include "mfcx/CommandIds.h"
#include "mfcx/widgets/WindowFacts.h"
#include "testing/widgets/WidgetTest.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace pmxui;
using namespace Qt::StringLiterals;

namespace
{
using ReportListViewColumnsDlg = zvtest::WidgetTest;

// Choices 0 ... 5; the list shows Name, Number and Zone at the opening.
class CDialog : public CReportListViewColumnsDlg
{
public:
    // Empty is not allowed here, so OK goes off with the last displayed column.
    CDialog() : CReportListViewColumnsDlg(IDD_REPORT_COLUMNS, false, nullptr)
    {
        // The lower-case country tests the sort: by character codes it would come after Latitude.
        for (const char* name : {"Name", "Number", "country", "Zone", "Area", "Latitude"})
            AddName(QString::fromLatin1(name));
        // The second 1 must be dropped; three columns are expected in the list.
        for (UINT choice : {0u, 1u, 3u, 1u})
            AddChosen(choice);
        show(); // runs OnInitDialog
    }

    QString Texts(QListWidget* list) const
    {
        QStringList texts;
        // A star marks a selected row, as in Name,Number*,Zone.
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text() + (list->item(row)->isSelected() ? u"*"_s : QString());
        return texts.join(u',');
    }
    QString Available() const { return Texts(GetAvailableList()); }
    QString Displayed() const { return Texts(GetDisplayedList()); }
    // "a r u d ok" as 0/1.
    QString Buttons() const
    {
        QString state;
        for (int id : {IDC_COLUMNS_ADD, IDC_COLUMNS_REMOVE, IDC_COLUMNS_UP, IDC_COLUMNS_DOWN, mfcx::IDOK})
            state += GetButton(id)->isEnabled() ? u'1' : u'0';
        return state;
    }
    // Replaces the selection of the given list and leaves that of the other one.
    void Select(QListWidget* list, std::initializer_list<int> rows)
    {
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
    }
    // A disabled button ignores the click, so a case also fails when a button it needs is off.
    void Click(int id) { QTest::mouseClick(GetButton(id), Qt::LeftButton); }
};

// The two headings show their mnemonics underlined, not as "&", and lead to their lists.
TEST_F(ReportListViewColumnsDlg, HeadingsLeadToTheirLists)
{
    CDialog dialog;
    const struct
    {
        int id;
        QListWidget* list;
    } cases[] = {{IDC_COLUMNS_AVAILABLE_LABEL, dialog.GetAvailableList()},
                 {IDC_COLUMNS_DISPLAYED_LABEL, dialog.GetDisplayedList()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const auto* label = qobject_cast<QLabel*>(mfcx::GetDlgItem(&dialog, c.id));
        ASSERT_NE(label, nullptr);
        // A QLabel treats & as a mnemonic when it has a buddy, so the one check covers both the
        // look and the jump.
        EXPECT_EQ(label->buddy(), c.list);
    }
}

TEST_F(ReportListViewColumnsDlg, OpensWithTheChosenColumnsAndTheRestSortedByName)
{
    CDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Columns"_s);
    EXPECT_EQ(dialog.Displayed(), u"Name,Number,Zone"_s);
    EXPECT_EQ(dialog.Available(), u"Area,country,Latitude"_s);
    EXPECT_EQ(dialog.Buttons(), u"00001"_s);
    EXPECT_TRUE(dialog.GetButton(mfcx::IDOK)->isDefault());
}

TEST_F(ReportListViewColumnsDlg, ButtonsMoveBlocksOfSelectedNames)
{
    struct CCase
    {
        const char* name;
        std::function<void(CDialog&)> act;
        QString displayed;
        QString available;
        QString buttons; // add, remove, up, down, OK
    };
    const CCase cases[] = {
        {"selecting a displayed name", [](CDialog& d) { d.Select(d.GetDisplayedList(), {1}); },
         u"Name,Number*,Zone"_s, u"Area,country,Latitude"_s, u"01111"_s},
        {"the first can only go down", [](CDialog& d) { d.Select(d.GetDisplayedList(), {0}); },
         u"Name*,Number,Zone"_s, u"Area,country,Latitude"_s, u"01011"_s},
        {"a block at the top does not move up",
         [](CDialog& d) {
             d.Select(d.GetDisplayedList(), {0, 1});
         },
         u"Name*,Number*,Zone"_s, u"Area,country,Latitude"_s, u"01011"_s},
        {"move up: the free one moves, the first stays",
         [](CDialog& d)
         {
             // Zone passes Number and lands under Name, which has no row above it. Now neither can
             // go up, but Zone can go back down, hence 01011.
             d.Select(d.GetDisplayedList(), {0, 2});
             d.Click(IDC_COLUMNS_UP);
         },
         u"Name*,Zone*,Number"_s, u"Area,country,Latitude"_s, u"01011"_s},
        {"move down a block",
         [](CDialog& d)
         {
             d.Select(d.GetDisplayedList(), {0, 1});
             d.Click(IDC_COLUMNS_DOWN);
         },
         u"Zone,Name*,Number*"_s, u"Area,country,Latitude"_s, u"01101"_s},
        {"add two: appended in order and selected",
         [](CDialog& d)
         {
             // Number is selected beforehand to show that Add drops the old selection: the result
             // has no star on it.
             d.Select(d.GetDisplayedList(), {1});
             d.Select(d.GetAvailableList(), {0, 2});
             d.Click(IDC_COLUMNS_ADD);
         },
         u"Name,Number,Zone,Area*,Latitude*"_s, u"country"_s, u"01101"_s},
        {"remove two: back in sorted place and selected",
         [](CDialog& d)
         {
             // Name and Zone go back to their sorted places; with no selection left among the
             // displayed, remove, up and down are off.
             d.Select(d.GetDisplayedList(), {0, 2});
             d.Click(IDC_COLUMNS_REMOVE);
         },
         u"Number"_s, u"Area,country,Latitude,Name*,Zone*"_s, u"10001"_s},
        {"removing every column disables OK",
         [](CDialog& d)
         {
             d.Select(d.GetDisplayedList(), {0, 1, 2});
             d.Click(IDC_COLUMNS_REMOVE);
         },
         QString(), u"Area,country,Latitude,Name*,Number*,Zone*"_s, u"10000"_s},
        {"and adding one enables it again",
         [](CDialog& d)
         {
             d.Select(d.GetDisplayedList(), {0, 1, 2});
             d.Click(IDC_COLUMNS_REMOVE);
             // With all six available, row 5 is Zone.
             d.Select(d.GetAvailableList(), {5});
             d.Click(IDC_COLUMNS_ADD);
         },
         u"Zone*"_s, u"Area,country,Latitude,Name,Number"_s, u"01001"_s},
        {"reset after moves restores the opening",
         [](CDialog& d)
         {
             // Two clicks carry Zone from row 2 to row 0 and country is added, so order,
             // membership and selection all differ before the reset.
             d.Select(d.GetDisplayedList(), {2});
             d.Click(IDC_COLUMNS_UP);
             d.Click(IDC_COLUMNS_UP);
             d.Select(d.GetAvailableList(), {1});
             d.Click(IDC_COLUMNS_ADD);
             d.Click(IDC_COLUMNS_RESET);
         },
         u"Name,Number,Zone"_s, u"Area,country,Latitude"_s, u"00001"_s},
    };
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDialog dialog;
        c.act(dialog);
        EXPECT_EQ(dialog.Displayed(), c.displayed);
        EXPECT_EQ(dialog.Available(), c.available);
        EXPECT_EQ(dialog.Buttons(), c.buttons);
    }
}

TEST_F(ReportListViewColumnsDlg, OkAnswersTheDisplayedChoicesAndCancelKeepsTheOpeningOnes)
{
    {
        CDialog dialog;
        // Zone moves above Number, which gives choices 0, 3, 1; Latitude, choice 5, is then added
        // at the end.
        dialog.Select(dialog.GetDisplayedList(), {2});
        dialog.Click(IDC_COLUMNS_UP);
        dialog.Select(dialog.GetAvailableList(), {2});
        dialog.Click(IDC_COLUMNS_ADD);
        dialog.Click(mfcx::IDOK);
        EXPECT_EQ(dialog.result(), mfcx::IDOK);
        ASSERT_EQ(dialog.GetChosenCount(), 4);
        EXPECT_EQ(dialog.GetChosen(0), 0u);
        EXPECT_EQ(dialog.GetChosen(1), 3u);
        EXPECT_EQ(dialog.GetChosen(2), 1u);
        EXPECT_EQ(dialog.GetChosen(3), 5u);
    }
    {
        CDialog dialog;
        dialog.Select(dialog.GetDisplayedList(), {0});
        dialog.Click(IDC_COLUMNS_REMOVE);
        dialog.Click(mfcx::IDCANCEL);
        EXPECT_EQ(dialog.result(), mfcx::IDCANCEL);
        // The removal touched just the lists; the chosen columns of the opening are still
        // answered.
        EXPECT_EQ(dialog.GetChosenCount(), 3);
        EXPECT_EQ(dialog.GetChosen(0), 0u);
    }
    {
        // With nothing displayed, Return does not end the dialog.
        CDialog dialog;
        dialog.Select(dialog.GetDisplayedList(), {0, 1, 2});
        dialog.Click(IDC_COLUMNS_REMOVE);
        // Called directly, it reaches the check of the OK button that a click on the disabled
        // button would not.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetChosenCount(), 3);
    }
}

TEST_F(ReportListViewColumnsDlg, ColumnsOfOneNameKeepTheirOwnChoices)
{
    CReportListViewColumnsDlg dialog(IDD_REPORT_COLUMNS, true, nullptr);
    dialog.AddName(u"Height"_s);
    dialog.AddName(u"Height"_s);
    // The second Height is chosen: a search by name would take the first one, choice 0.
    dialog.AddChosen(1);
    dialog.AddChosen(7); // no such choice
    dialog.show();
    ASSERT_EQ(dialog.GetDisplayedList()->count(), 1);
    EXPECT_EQ(dialog.GetDisplayedList()->item(0)->data(Qt::UserRole).toUInt(), 1u);
    EXPECT_EQ(dialog.GetAvailableList()->item(0)->data(Qt::UserRole).toUInt(), 0u);
    // Allowed empty: OK stays enabled.
    dialog.GetDisplayedList()->item(0)->setSelected(true);
    QTest::mouseClick(dialog.GetButton(IDC_COLUMNS_REMOVE), Qt::LeftButton);
    EXPECT_TRUE(dialog.GetButton(mfcx::IDOK)->isEnabled());
    QTest::mouseClick(dialog.GetButton(mfcx::IDOK), Qt::LeftButton);
    // Both are gone: 1 was removed by hand, and 7 had no item for OK to read.
    EXPECT_EQ(dialog.GetChosenCount(), 0);
}
} // namespace
