/*
 * Drives the close question through real button clicks and key presses and checks three things:
 * whether it was shown, what it returned and what was stored. One table covers the combinations of
 * stored value, Shift, answer and check box. The answers come from a timer, because ConfirmClose
 * blocks while its dialog is open.
 */
#include "shell/widgets/CloseDlg.h"

#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/widgets/WidgetTest.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace hv;

namespace
{
class CloseDlgTest : public zvtest::WidgetTest
{
protected:
    zvtest::CScopedProfile m_profile;
};

enum class EAnswer
{
    yes,
    no,
    escape,
};

// Writes raw text instead of a boolean, so that the table can plant values such as "maybe" and
// "7".
void Store(const QString& text)
{
    pmx::CProfilePrivate record(kOptionsSection);
    record.SetEntry(kConfirmCloseEntry);
    record << text;
}

// The "<missing>" fallback makes an absent entry differ visibly from a stored one.
QString Stored()
{
    pmx::CProfilePrivate record(kOptionsSection);
    return record.GetString(kConfirmCloseEntry, QStringLiteral("<missing>"), false);
}
} // namespace

TEST_F(CloseDlgTest, AsksUnlessLimitedToShiftAndKeepsTheCheckBoxWhateverTheAnswer)
{
    struct SCase
    {
        const char* name;
        // With nullopt nothing is stored. That case has to stay first, because the loop shares one
        // profile and an earlier case would leave its value behind.
        std::optional<QString> stored;
        bool shift;
        bool asked;
        EAnswer answer;
        bool check; // the check box's state when the user answers
        bool closes;
        QString storedAfter;
    } const cases[] = {
        {"missing setting asks", std::nullopt, false, true, EAnswer::yes, false, true, "1"},
        {"no keeps the application", "1", false, true, EAnswer::no, false, false, "1"},
        {"escape keeps it and saves the check", "1", false, true, EAnswer::escape, true, false, "0"},
        {"yes with the check limits to shift", "1", false, true, EAnswer::yes, true, true, "0"},
        {"limited: no question without shift", "0", false, false, EAnswer::no, true, true, "0"},
        {"limited: shift asks again", "0", true, true, EAnswer::no, true, false, "0"},
        {"shift and clearing the check asks for good", "0", true, true, EAnswer::yes, false, true, "1"},
        {"unreadable setting asks", "maybe", false, true, EAnswer::yes, false, true, "1"},
        {"out-of-range setting asks", "7", false, true, EAnswer::yes, false, true, "1"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.stored)
            Store(*c.stored);
        CCloseAppDlg dialog;
        bool asked = false;
        // Queued before the call, so it fires inside the dialog's own event loop. If no question
        // is asked, it is still pending when ConfirmClose returns.
        QTimer::singleShot(0, &dialog,
                           [&]
                           {
                               asked = dialog.isVisible();
                               dialog.GetDontAskCheck()->setChecked(c.check);
                               if (c.answer == EAnswer::yes)
                                   dialog.GetYesButton()->click();
                               else if (c.answer == EAnswer::no)
                                   dialog.GetNoButton()->click();
                               else
                                   QTest::keyClick(&dialog, Qt::Key_Escape);
                           });
        EXPECT_EQ(dialog.ConfirmClose(c.shift), c.closes);
        EXPECT_EQ(asked, c.asked);
        // Runs the pending timer for the case that asked nothing. The click then reaches a hidden
        // dialog, and the next check shows that this saves nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(Stored(), c.storedAfter);
    }
}

TEST_F(CloseDlgTest, NoIsTheDefaultButton)
{
    CCloseAppDlg dialog;
    EXPECT_TRUE(dialog.GetNoButton()->isDefault());
    EXPECT_EQ(dialog.windowTitle(), "Zelvane");
}
