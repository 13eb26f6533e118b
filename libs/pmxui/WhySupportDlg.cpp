/*
 * Builds the dialog from a template made in code, keeps its OK button in step with the input and
 * turns the input into the head of a support message. The constructor registers the template,
 * creates the controls and connects them; OnInitDialog then fills the list of reasons. Changes of
 * reason or text go through UpdateOk. accept() copies both texts out of the widgets, and
 * GetSupportText reads only these copies, so before an accepted run it gives a single line feed.
 */
#include "pmxui/WhySupportDlg.h"

#include "env/ContextScope.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/WindowFacts.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace pmxui
{
namespace
{
// The third reason asks for a text of its own.
constexpr int kOtherReason = 2;

// The line comes from the caller, because __LINE__ taken here would be the same for all texts.
QString WhySupportText(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

mfcx::CDialogTemplate WhySupportTemplate()
{
    // The usual Win32 style values, defined here so that the template can be written like a
    // Windows resource.
    constexpr DWORD CBS_DROPDOWNLIST = 0x3, WS_VSCROLL = 0x00200000, WS_BORDER = 0x00800000;
    constexpr DWORD ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40, ES_WANTRETURN = 0x1000;
    mfcx::CDialogTemplate t(0, 0, 228, 127);
    t.SetCaption(WhySupportText(u"Support", __LINE__));
    t.AddText(WhySupportText(u"Please choose a reason why you need to send a support message:", __LINE__), -1, 6, 6,
              222, 8, 0, 0);
    t.AddComboBox(IDC_WHY_SUPPORT_REASON, 6, 18, 216, 30, CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0);
    t.AddText(WhySupportText(u"Additional information about the problem:", __LINE__), -1, 6, 36, 216, 8, 0, 0);
    t.AddControl(QString(), IDC_WHY_SUPPORT_INFORMATION, u"Edit"_s,
                 ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER | WS_VSCROLL | mfcx::WS_TABSTOP, 6,
                 48, 216, 48, 0, 0);
    t.AddDefPushButton(WhySupportText(u"OK", __LINE__), mfcx::IDOK, 56, 105, 50, 14, 0, 0);
    t.AddPushButton(WhySupportText(u"Cancel", __LINE__), mfcx::IDCANCEL, 122, 105, 50, 14, 0, 0);
    return t;
}
} // namespace

void RegisterWhySupportTemplate()
{
    mfcx::CResourceRegistry& registry = mfcx::CResourceRegistry::Instance();
    // A template that is already there wins, which also makes repeated calls from the constructor
    // do nothing.
    if (!registry.FindDialog(IDD_WHY_SUPPORT))
        registry.SetDialog(IDD_WHY_SUPPORT, WhySupportTemplate());
}

CWhySupportDlg::CWhySupportDlg(bool fromError, QWidget* parent) : CXDialog(parent), m_fromError(fromError)
{
    // Must come before the lookup, whose result is used without a null check.
    RegisterWhySupportTemplate();
    const mfcx::CDialogTemplate* dialogTemplate =
        mfcx::CResourceRegistry::Instance().FindDialog(IDD_WHY_SUPPORT);
    // Only the information field needs a widget of its own, one for several lines; null leaves the
    // other controls to CreateFromTemplate.
    const auto maker = [](int id, const QString&, QWidget* dialog) -> QWidget*
    { return id == IDC_WHY_SUPPORT_INFORMATION ? new QPlainTextEdit(dialog) : nullptr; };
    mfcx::CreateFromTemplate(dialogTemplate->GetTemplate(), this, maker);
    // An application's own template may lack a control or use another class. The pointer is then
    // null, so later uses check it.
    m_reasons = qobject_cast<QComboBox*>(mfcx::GetDlgItem(this, IDC_WHY_SUPPORT_REASON));
    m_edit = qobject_cast<QPlainTextEdit*>(mfcx::GetDlgItem(this, IDC_WHY_SUPPORT_INFORMATION));
    m_ok = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, mfcx::IDOK));
    if (m_ok)
        connect(m_ok, &QPushButton::clicked, this, [this] { accept(); });
    if (auto* cancel = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, mfcx::IDCANCEL)))
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    if (m_reasons)
        connect(m_reasons, &QComboBox::currentIndexChanged, this,
                [this](int index)
                {
                    UpdateOk();
                    if (index == kOtherReason && m_edit)
                        m_edit->setFocus(Qt::OtherFocusReason);
                });
    if (m_edit)
        connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { UpdateOk(); });
}

bool CWhySupportDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    for (QLabel* label : findChildren<QLabel*>())
        label->setWordWrap(true);
    if (m_reasons)
    {
        // Inserting into an empty combo box selects its first entry and would signal a change for
        // a choice nobody made. With signals blocked, UpdateOk has to be called by hand below.
        const QSignalBlocker quiet(m_reasons);
        m_reasons->clear();
        m_reasons->insertItem(0, WhySupportText(u"Program displayed an error", __LINE__));
        m_reasons->insertItem(1, WhySupportText(u"Support Helpdesk requested it", __LINE__));
        m_reasons->insertItem(2, WhySupportText(u"Other reason", __LINE__));
        m_reasons->setCurrentIndex(m_fromError ? 0 : -1);
        m_reasons->setEnabled(!m_fromError);
    }
    UpdateOk();
    return true;
}

void CWhySupportDlg::UpdateOk()
{
    if (!m_ok || !m_reasons)
        return;
    const int index = m_reasons->currentIndex();
    const bool noText = !m_edit || m_edit->toPlainText().isEmpty();
    // Index -1 means that nothing is chosen. The text is not trimmed, so a single space is enough
    // for the third reason.
    m_ok->setEnabled(index >= 0 && !(index == kOtherReason && noText));
}

void CWhySupportDlg::accept()
{
    // accept() can also be reached without a click on OK, so the button's state is checked here
    // again.
    if (m_ok && !m_ok->isEnabled())
        return;
    m_reason = m_reasons ? m_reasons->currentText() : QString();
    m_information = m_edit ? m_edit->toPlainText() : QString();
    EndDialog(mfcx::IDOK);
}

QString CWhySupportDlg::GetSupportText() const
{
    QString text;
    if (!m_reason.isEmpty())
        text += WhySupportText(u"Reason: ", __LINE__) + m_reason + u'\n';
    if (!m_information.isEmpty())
        text += WhySupportText(u"Additional information: ", __LINE__) + m_information + u'\n';
    return text + u'\n';
}
} // namespace pmxui
