#pragma once
// The dialog where every failure reaches the user: what went wrong and what the program was doing (the
// failing thread's context records), with a button that hands a plain-text report to a support action.
// Modes combine: ordinary (Close), a Yes/No question whether to attempt the remaining operations, a
// fatal banner, and More/Less for the technical pane. The template is built in code and the layout is
// computed from the sizes the text panes ask for. While a dialog object exists no ticker ticks; the
// suspension is counted, so nested dialogs nest.

#include "env/ContextScope.h"
#include "env/InformationAboutException.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "win/Types.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPushButton;

namespace mfcx
{
class CBigBoldFontWnd;
class CIconWnd;
class CXRichEditCtrl;
} // namespace mfcx

namespace pmxui
{
// Control ids of the dialog.
inline constexpr int IDC_EXCEPTION_YES = 1001;
inline constexpr int IDC_EXCEPTION_HELP = 1002;
inline constexpr int IDC_EXCEPTION_SUPPORT = 1003;
inline constexpr int IDC_EXCEPTION_MORE = 1004;
inline constexpr int IDC_EXCEPTION_DESCRIPTION = 1005;
inline constexpr int IDC_EXCEPTION_TECHNICAL = 1006;
inline constexpr int IDC_EXCEPTION_QUESTION = 1007;
inline constexpr int IDC_EXCEPTION_ICON = 1008;
inline constexpr int IDC_EXCEPTION_BANNER = 1009;

// The lines of a text for a pane: line feeds end lines (carriage returns are dropped); a line longer than
// 60 characters is broken at its next white space, which is dropped, and continues with the indentation
// of its paragraph's first line (none in the text's first paragraph). A last empty line is left out.
QStringList WrapText(const QString& text);

class CExceptionDlg : public mfcx::CDynamicDialog
{
public:
    // What "Copy / Send to Support" runs; the dialog only borrows it.
    class CSupportAction
    {
    public:
        CSupportAction() = default;
        virtual ~CSupportAction() = default;
        CSupportAction(const CSupportAction&) = delete;
        CSupportAction& operator=(const CSupportAction&) = delete;
        virtual void Run(const QString& report) = 0;
    };

    struct STexts
    {
        QString description;
        std::vector<QString> contextWhats;
        // The description, then " - " and the details when there are details.
        QString problem;
        // Two per record: "  FILE:LINE" and "    WHAT - DETAIL" (no dash without a detail).
        std::vector<QString> contextLines;
        // The plain-text error report that the support action receives.
        QString report;
    };

    using Callback = std::function<void(STexts&)>;

    // The three texts are taken as given; the contexts are appended; the callback may change the result.
    CExceptionDlg(bool ask, const QString& description, const QString& problem, const QString& report,
                  const env::CContextList& contexts, UINT iconId, CSupportAction* action, UINT helpId,
                  QWidget* parent, bool fatal, Callback callback = {});
    // A failure captured on another thread: neither asking nor fatal; the report starts "Problem: " and
    // the failure's own context line.
    CExceptionDlg(const env::CInformationAboutException& failure, UINT iconId, CSupportAction* action,
                  UINT helpId, QWidget* parent, Callback callback = {});
    ~CExceptionDlg() override;
    CExceptionDlg(const CExceptionDlg&) = delete;
    CExceptionDlg& operator=(const CExceptionDlg&) = delete;

    // IDYES from "Yes", IDNO from Close/No, Escape or the close box, IDOK from Enter while no push
    // button has the focus. With a help id, the main window's "helpPromptContext" property holds the help
    // id + 0x30000 for the time of the loop.
    int DoModal() override;

    const STexts& GetTexts() const { return m_texts; }
    bool IsAsking() const { return m_ask; }
    bool IsFatal() const { return m_fatal; }
    bool IsMore() const { return m_more; }

    void OnYes();
    void OnCancel();
    // Sends ID_HELP to the main window's command target, later; the dialog stays.
    void OnHelp();
    // Runs the support action with the report; a failure of the action is shown in a message box and the
    // dialog stays.
    void OnSupport();
    void OnMoreLess();

    void done(int result) override;
    void reject() override { OnCancel(); }

    // The name of the main window's property that holds the help prompt context.
    static constexpr const char* kHelpPromptProperty = "helpPromptContext";
    static constexpr const char16_t* kNoContext = u"<< No context available >>";

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void Layout();

private:
    static mfcx::CDialogTemplate BuildTemplate();
    // The modal loop without the template's anchors: the dialog places every control itself.
    int RunModal() { return CXDialog::DoModal(); }
    void AddContexts(const env::CContextList& contexts);
    void BindControls();

    STexts m_texts;
    bool m_ask = false;
    bool m_fatal = false;
    bool m_more = false;
    UINT m_iconId = 0;
    UINT m_helpId = 0;
    CSupportAction* m_action = nullptr;

    QPointer<mfcx::CXRichEditCtrl> m_description;
    QPointer<mfcx::CXRichEditCtrl> m_technical;
    QPointer<mfcx::CXRichEditCtrl> m_question;
    QPointer<mfcx::CIconWnd> m_icon;
    QPointer<mfcx::CBigBoldFontWnd> m_banner;
    QPointer<QPushButton> m_yes;
    QPointer<QPushButton> m_close;
    QPointer<QPushButton> m_help;
    QPointer<QPushButton> m_moreLess;
    QPointer<QPushButton> m_support;
};

// Shows a captured failure: constructs the dialog, runs it, and returns its result.
int RunExceptionDlg(const env::CInformationAboutException& failure, UINT iconId,
                    CExceptionDlg::CSupportAction* action, UINT helpId, QWidget* parent);
} // namespace pmxui
