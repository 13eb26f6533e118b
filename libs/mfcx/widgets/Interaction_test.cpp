/*
 * Checks message boxes and wait cursors along two paths. The scripted path answers AfxMessageBox
 * from a queue and records each box, so nothing waits for a user. The desktop path opens a real
 * modal QMessageBox through GetInteraction(), which blocks the test; a zero-delay timer therefore
 * has to be started before the box and acts from inside the box's own event loop. A table test
 * covers the answers and default button that a type value yields without opening a box.
 */
#include "mfcx/widgets/Interaction.h"

#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

using namespace mfcx;

namespace
{
class Interaction : public zvtest::WidgetTest
{
};

TEST_F(Interaction, BoxTypesGiveTheirAnswersAndDefaults)
{
    struct SCase
    {
        UINT type;
        QList<int> answers;
        int defaultAnswer;
    };
    const SCase cases[] = {
        {MB_OK | MB_ICONINFORMATION, {IDOK}, IDOK},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, IDOK},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, IDNO},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {IDYES, IDNO}, IDNO},
        {MB_RETRYCANCEL | MB_ICONWARNING, {IDRETRY, IDCANCEL}, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, {IDYES, IDNO}, IDYES}, // no third button: the first is the default
    };
    for (const SCase& c : cases)
    {
        // The type is printed with a failure, which tells the rows of the table apart.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(MessageBoxAnswers(c.type), c.answers);
        EXPECT_EQ(MessageBoxDefaultAnswer(c.type), c.defaultAnswer);
    }
}

TEST_F(Interaction, ScriptAnswersBoxesInOrderAndRecordsThem)
{
    zvtest::CScriptedInteraction script;
    // One answer is queued for two boxes: the first takes IDNO, and the MB_OK box after it gets
    // IDOK with nothing left in the queue.
    script.Answer(IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Save the changes?"), MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AfxMessageBox(QStringLiteral("Saved."), MB_OK | MB_ICONINFORMATION), IDOK);
    ASSERT_EQ(script.boxes.size(), 2);
    EXPECT_EQ(script.boxes[0].text, QStringLiteral("Save the changes?"));
    EXPECT_EQ(script.boxes[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(script.boxes[1].answer, IDOK);
    {
        // Wait cursors nest: two live objects give depth 2, and leaving the scope has to bring the
        // depth back to 0.
        CWaitCursor outer;
        CWaitCursor inner;
        EXPECT_EQ(script.waitDepth, 2);
    }
    EXPECT_EQ(script.waitDepth, 0);
}

// The desktop box, answered by a timer: the button with the given text, or Escape when it is empty.
void AnswerNextBox(const QString& buttonText)
{
    // The timer cannot fire before an event loop runs, and the next one is that of the modal box.
    // The text is captured by value because this function has returned by then.
    QTimer::singleShot(
        0,
        [buttonText]
        {
            for (QWidget* top : QApplication::topLevelWidgets())
            {
                auto* box = qobject_cast<QMessageBox*>(top);
                // Other top-level widgets, and boxes that exist but are hidden, are passed over.
                if (!box || !box->isVisible())
                    continue;
                QAbstractButton* chosen = nullptr;
                // The comparison covers the whole label including the mnemonic ampersand, so "&No"
                // matches where "No" would not.
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == buttonText)
                        chosen = button;
                if (chosen)
                    chosen->click();
                else
                    box->reject(); // also ends the box when the text is wrong, so the test never hangs
            }
        });
}

TEST_F(Interaction, DesktopBoxMapsThePressedButtonAndEscape)
{
    AnswerNextBox(QStringLiteral("&No"));
    EXPECT_EQ(
        GetInteraction().MessageBox(nullptr, QStringLiteral("Go on?"), QStringLiteral("Test"), MB_YESNO),
        IDNO);
    // An empty text matches no labelled button, so the helper rejects the box as Escape does; with
    // a Cancel button present the answer is IDCANCEL.
    AnswerNextBox(QString());
    EXPECT_EQ(GetInteraction().MessageBox(nullptr, QStringLiteral("Go on?"), QStringLiteral("Test"),
                                          MB_YESNOCANCEL),
              IDCANCEL);
    AnswerNextBox(QString());
    EXPECT_EQ(GetInteraction().MessageBox(nullptr, QStringLiteral("Done."), QStringLiteral("Test"), MB_OK),
              IDOK)
        << "a box with one button answers it on Escape";
}

TEST_F(Interaction, DesktopBoxStaysAboveAWindowKeptOnTop)
{
    // Opens a box while the given window exists and tells whether the box carried the stay-on-top
    // flag. It takes ownership of the window and deletes it, so the splash of the first check
    // cannot influence the second.
    const auto onTop = [](QWidget* behind)
    {
        bool seen = false;
        // Capturing a local by reference works here because MessageBox blocks: the timer fires
        // while this call is still on the stack.
        QTimer::singleShot(0,
                           [&seen]
                           {
                               for (QWidget* top : QApplication::topLevelWidgets())
                                   if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible())
                                   {
                                       // The flag is read before reject(), while the box is still
                                       // open.
                                       seen = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                                       box->reject();
                                   }
                           });
        GetInteraction().MessageBox(nullptr, QStringLiteral("Saved?"), QStringLiteral("Test"), MB_OK);
        delete behind;
        return seen;
    };
    // Windows that earlier tests left on top would answer for the splash.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            top->hide();
    // As the splash is while the program starts.
    auto* splash = new QWidget(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    splash->show();
    EXPECT_TRUE(onTop(splash));
    // The counter-check: with an ordinary window behind it the box must not claim the top, so
    // setting the flag on every box would fail here.
    auto* plain = new QWidget;
    plain->show();
    EXPECT_FALSE(onTop(plain));
}
} // namespace
