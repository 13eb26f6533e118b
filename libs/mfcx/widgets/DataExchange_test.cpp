/*
 * Runs the exchange on a small dialog with three number edits, in both directions. The helper
 * below follows the usual pattern: prepare the control, then either write the text or read, check
 * and store. The dialog counts finished exchanges, which shows where a failed save stopped.
 */
#include "mfcx/widgets/DataExchange.h"

#include "mfcx/widgets/WindowFacts.h"
#include "testing/widgets/WidgetTest.h"

#include "win/FrameworkException.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

using namespace mfcx;

namespace
{
// An exchange pair of the usual shape for a whole number in an edit, limited to a range.
void DDX_Number(CDataExchange& dx, int id, int& value, int low, int high)
{
    // Prepared before the direction is looked at, so a later Fail knows its control. The cast is
    // unchecked: the id must belong to a QLineEdit.
    auto* edit = static_cast<QLineEdit*>(dx.PrepareEditCtrl(id));
    if (!dx.m_bSaveAndValidate)
    {
        edit->setText(QString::number(value));
        return;
    }
    bool ok = false;
    const int read = edit->text().toInt(&ok);
    // Text that is no number, such as "x" or an empty string, clears ok; both limits are allowed
    // values.
    if (!ok || read < low || read > high)
        dx.Fail();
    // Reached only with a valid number, because Fail throws.
    value = read;
}

class CNumbersDialog : public QDialog, public CDataExchangeHost
{
public:
    CNumbersDialog()
    {
        for (int i = 0; i < 3; ++i)
        {
            edits[i] = new QLineEdit(this);
            edits[i]->move(10, 10 + 30 * i);
            SetDlgCtrlID(edits[i], 1000 + i);
        }
    }
    int values[3] = {1, 2, 3};
    int exchanged = 0;
    bool askMissing = false;
    QLineEdit* edits[3];

protected:
    void DoDataExchange(CDataExchange& dx) override
    {
        for (int i = 0; i < 3; ++i)
        {
            DDX_Number(dx, 1000 + i, values[i], 0, 99);
            // Skipped when the exchange above throws, so only completed controls count.
            ++exchanged;
        }
        if (askMissing)
            dx.PrepareCtrl(1999);
    }
    QWidget* GetExchangeWindow() override { return this; }
};

class DataExchange : public zvtest::WidgetTest
{
};

TEST_F(DataExchange, LoadFillsEveryControlAndSaveReadsThemBack)
{
    CNumbersDialog dialog;
    // Loading first gives each edit a valid number; the save would fail on empty ones.
    ASSERT_TRUE(dialog.UpdateData(false));
    EXPECT_EQ(dialog.edits[2]->text(), QStringLiteral("3"));
    dialog.edits[0]->setText(QStringLiteral("40"));
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.values[0], 40);
}

TEST_F(DataExchange, SaveStopsAtTheFirstFailingControlAndFocusesIt)
{
    CNumbersDialog dialog;
    dialog.show();
    dialog.activateWindow();
    // hasFocus is true only in the active window, so the focus check below has to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.edits[0]->setText(QStringLiteral("5"));
    dialog.edits[1]->setText(QStringLiteral("500"));
    // Invalid as well, but the exchange must never get this far.
    dialog.edits[2]->setText(QStringLiteral("x"));

    EXPECT_FALSE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.exchanged, 1) << "the exchange ends at the second control";
    EXPECT_EQ(dialog.values[0], 5);
    EXPECT_EQ(dialog.values[1], 2) << "a failing control leaves its member alone";
    EXPECT_EQ(dialog.values[2], 3);
    EXPECT_TRUE(dialog.edits[1]->hasFocus());
    EXPECT_EQ(dialog.edits[1]->selectedText(), QStringLiteral("500"));
}

TEST_F(DataExchange, MissingControlIsAFaultOfTheCallerNotAFailedExchange)
{
    CNumbersDialog dialog;
    dialog.askMissing = true;
    // UpdateData catches only the failure type that Fail throws, so this exception reaches the
    // caller.
    EXPECT_THROW(dialog.UpdateData(false), win::CInvalidArgException);
}
} // namespace
