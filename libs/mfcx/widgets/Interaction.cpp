/*
 * Turns Windows-style message-box types into Qt boxes and passes these and the other desktop
 * services through one replaceable object. MessageBoxAnswers and MessageBoxDefaultAnswer decode
 * the type without any window, so a replacement can use the same rules as the desktop service.
 * AfxMessageBox and other callers reach whichever service is installed through GetInteraction.
 */
#include "mfcx/widgets/Interaction.h"

#include "env/ContextScope.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace mfcx
{
namespace
{
// The "&" marks the shortcut letter and is part of the text looked up for translation. An answer
// not listed gives an empty text.
QString ButtonText(int answer)
{
    switch (answer)
    {
    case IDOK:
        return QString::fromUtf16(env::TranslateText(u"OK", __FILE__, __LINE__));
    case IDCANCEL:
        return QString::fromUtf16(env::TranslateText(u"Cancel", __FILE__, __LINE__));
    case IDABORT:
        return QString::fromUtf16(env::TranslateText(u"&Abort", __FILE__, __LINE__));
    case IDRETRY:
        return QString::fromUtf16(env::TranslateText(u"&Retry", __FILE__, __LINE__));
    case IDIGNORE:
        return QString::fromUtf16(env::TranslateText(u"&Ignore", __FILE__, __LINE__));
    case IDYES:
        return QString::fromUtf16(env::TranslateText(u"&Yes", __FILE__, __LINE__));
    case IDNO:
        return QString::fromUtf16(env::TranslateText(u"&No", __FILE__, __LINE__));
    }
    return {};
}

// Abort, Retry and Ignore fall to the default, so Qt treats them as neither accepting nor
// rejecting.
QMessageBox::ButtonRole Role(int answer)
{
    switch (answer)
    {
    case IDOK:
    case IDYES:
        return QMessageBox::AcceptRole;
    case IDCANCEL:
        return QMessageBox::RejectRole;
    case IDNO:
        return QMessageBox::NoRole;
    default:
        return QMessageBox::ActionRole;
    }
}

class CDesktopInteraction final : public IInteraction
{
public:
    int MessageBox(QWidget* parent, const QString& text, const QString& caption, UINT type) override
    {
        QMessageBox box(parent);
        // A window of ours kept on top (the splash while the program starts) would hide the question.
        for (const QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            {
                box.setWindowFlag(Qt::WindowStaysOnTopHint);
                break;
            }
        box.setText(text);
        box.setWindowTitle(caption);
        switch (type & MB_ICONMASK)
        {
        case MB_ICONERROR:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONWARNING:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
        }
        const QList<int> answers = MessageBoxAnswers(type);
        const int defaultAnswer = MessageBoxDefaultAnswer(type);
        // Filled in step with answers: the button at an index gives the answer at the same index,
        // which the lookup after exec relies on.
        QList<QPushButton*> buttons;
        for (const int answer : answers)
        {
            QPushButton* button = box.addButton(ButtonText(answer), Role(answer));
            buttons.push_back(button);
            if (answer == defaultAnswer)
                box.setDefaultButton(button);
        }
        // Escape and the window's close button press Cancel where there is one, or else the only
        // button. With several buttons and no Cancel, null leaves the choice to Qt.
        box.setEscapeButton(answers.contains(IDCANCEL) ? buttons[answers.indexOf(IDCANCEL)]
                            : answers.size() == 1      ? buttons.front()
                                                       : nullptr);
        box.exec();
        const qsizetype pressed = buttons.indexOf(static_cast<QPushButton*>(box.clickedButton()));
        // The index is -1 when no button of this box was clicked; the answer is then Cancel if
        // offered, else the default.
        return pressed >= 0 ? answers[pressed] : (answers.contains(IDCANCEL) ? IDCANCEL : defaultAnswer);
    }

    void Beep() override { QApplication::beep(); }

    // Qt keeps override cursors on a stack, so each begin needs exactly one end; a missing end
    // would leave the wait cursor showing.
    void BeginWaitCursor() override { QApplication::setOverrideCursor(Qt::WaitCursor); }
    void EndWaitCursor() override { QApplication::restoreOverrideCursor(); }

    bool OpenWithDesktop(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

// Not owned: whoever installs a replacement must keep it alive until it is taken out again.
IInteraction* g_replacement = nullptr;
} // namespace

IInteraction& GetInteraction()
{
    static CDesktopInteraction desktop;
    return g_replacement ? *g_replacement : desktop;
}

IInteraction* SetInteraction(IInteraction* interaction)
{
    // Returning the previous pointer lets a caller restore it later, so replacements can be
    // nested.
    return std::exchange(g_replacement, interaction);
}

QList<int> MessageBoxAnswers(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    // MB_OK and unknown types alike give a lone OK button, so the list is never empty and its
    // first element can always be taken.
    default:
        return {IDOK};
    }
}

int MessageBoxDefaultAnswer(UINT type)
{
    const QList<int> answers = MessageBoxAnswers(type);
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: the mask leaves 0x100, the shift gives 1, and the
    // answer is IDNO. MB_DEFBUTTON3 gives 2, beyond the two buttons, and falls back to the first,
    // IDYES.
    const qsizetype index = (type & MB_DEFMASK) >> 8;
    return answers[index < answers.size() ? index : 0];
}

int AfxMessageBox(const QString& text, UINT type)
{
    // With no active window the parent is null and the box stands on its own.
    return GetInteraction().MessageBox(QApplication::activeWindow(), text,
                                       QApplication::applicationDisplayName(), type);
}
} // namespace mfcx
