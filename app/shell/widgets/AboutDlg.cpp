/*
 * Shows the About box with title, version, legal notice and agreement text, and leads on to the
 * support dialogs. The constructor makes sure a dialog template is registered, creates the
 * controls from it and connects the buttons. OnInitDialog then collects the texts in members and
 * calls DoDataExchange to put them into the controls, so the members and the agreement box pointer
 * must be set before that call. The application information class also supplies a report on the
 * server library and its classes, and an instance of it is handed to the support message dialog.
 */
#include "shell/widgets/AboutDlg.h"

#include "shell/widgets/FailureReporting.h"

#include "api/ZvkespLib.h"
#include "env/ContextScope.h"
#include "file/StandardFolder.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/IconWnd.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XRichEditCtrl.h"
#include "pmxui/SupportMessageDlg.h"
#include "pmxui/WhySupportDlg.h"
#include "terx/RtfReader.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// The caller passes its own __LINE__, because the macro used in here would give the same line for
// every text.
QString Text(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

// The agreement grows with the dialog; the buttons keep to the right edge, the legal notice to the bottom.
constexpr mfcx::SLayoutItem kLayout[] = {
    {IDC_ABOUT_AGREEMENT, 1, 1},
    {mfcx::IDOK, 2, 0},
    {IDC_ABOUT_SUPPORT, 2, 0},
    {IDC_ABOUT_LEGAL, 0, 2},
};

mfcx::CDialogTemplate AboutTemplate()
{
    constexpr DWORD ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40, ES_READONLY = 0x800, WS_VSCROLL = 0x00200000;
    // Controls keep a margin of 7 at the sides: the buttons end at 243 + 50 = 293 and the legal
    // notice at 7 + 286 = 293, out of a width of 300. A control that is moved or added may also
    // need an entry in kLayout.
    mfcx::CDialogTemplate t(0, 0, 300, 226);
    t.SetCaption(Text(u"About Zelvane", __LINE__));
    t.AddIcon(IDC_ABOUT_ICON, 7, 7, 20, 20, 0, 0);
    // Created empty, like the legal notice below; DoDataExchange fills in the text.
    t.AddText(QString(), IDC_ABOUT_TITLE, 36, 7, 198, 20, 0, 0);
    t.AddDefPushButton(Text(u"OK", __LINE__), mfcx::IDOK, 243, 7, 50, 14, 0, 0);
    t.AddPushButton(Text(u"Support", __LINE__), IDC_ABOUT_SUPPORT, 243, 25, 50, 14, 0, 0);
    t.AddControl(QString(), IDC_ABOUT_AGREEMENT, u"RichEdit20W"_s,
                 ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | mfcx::WS_TABSTOP, 7, 34, 229, 156,
                 0, 0);
    t.AddText(QString(), IDC_ABOUT_LEGAL, 7, 196, 286, 24, 0, 0);
    return t;
}

// Registers the About box's template unless the application gave the id its own.
void RegisterAboutTemplate()
{
    mfcx::CResourceRegistry& registry = mfcx::CResourceRegistry::Instance();
    // Later About boxes find this entry and reuse it, together with the texts as they were
    // translated the first time.
    if (!registry.FindDialog(IDD_ABOUTBOX))
        registry.SetDialog(IDD_ABOUTBOX, AboutTemplate());
}
} // namespace

QString CApplicationInformation_Tides::GetReport() const
{
    // The server's classes, by the names of its type library.
    const std::vector<std::pair<QString, const com::GUID*>> classes = {
        {u"ZvkespLib::Areas"_s, &CLSID_Areas},
        {u"ZvkespLib::PortHarmonic"_s, &CLSID_PortHarmonic},
        {u"ZvkespLib::PortNonHarmonic"_s, &CLSID_PortNonHarmonic},
        {u"ZvkespLib::PortHarmonicZv"_s, &CLSID_PortHarmonicZv},
        {u"ZvkespLib::StreamHarmonic"_s, &CLSID_StreamHarmonic},
        {u"ZvkespLib::StreamNonHarmonic"_s, &CLSID_StreamNonHarmonic},
    };
    return BuildReport({QString::fromUtf16(kServerLibraryName)}, classes);
}

QString GetAgreementPath()
{
    // No separator is inserted, so one has to come from the folder string or the file name.
    return file::GetStandardFolder(4).AsString() + QString::fromUtf16(kAgreementFileName);
}

// A file that cannot be opened and an empty file both give empty bytes, so callers cannot tell the
// two apart.
QByteArray ReadAgreementText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

CAboutDlg::CAboutDlg(QWidget* parent) : CXDialog(kLayout, parent)
{
    // Must come before FindDialog, whose result is used below without a null check.
    RegisterAboutTemplate();
    const mfcx::CDialogTemplate* dialogTemplate =
        mfcx::CResourceRegistry::Instance().FindDialog(IDD_ABOUTBOX);
    // Supplies the two controls that need special classes; null for any other id leaves the
    // control to CreateFromTemplate.
    const auto maker = [](int id, const QString&, QWidget* dialog) -> QWidget*
    {
        switch (id)
        {
        case IDC_ABOUT_ICON:
            return new mfcx::CIconWnd(dialog);
        case IDC_ABOUT_AGREEMENT:
        {
            auto* box = new mfcx::CXRichEditCtrl({}, dialog);
            box->setReadOnly(true);
            // The text is loaded and not edited, so an undo history would serve no purpose.
            box->setUndoRedoEnabled(false);
            return box;
        }
        default:
            return nullptr;
        }
    };
    mfcx::CreateFromTemplate(dialogTemplate->GetTemplate(), this, maker);
    // The application may have registered a template of its own, so a button can be absent or of
    // another type; it is then left unconnected.
    if (auto* ok = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, mfcx::IDOK)))
        connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    if (auto* support = qobject_cast<QPushButton*>(mfcx::GetDlgItem(this, IDC_ABOUT_SUPPORT)))
        connect(support, &QPushButton::clicked, this, [this] { OnSupport(); });
}

CAboutDlg::~CAboutDlg() = default;

bool CAboutDlg::OnInitDialog()
{
    const CApplicationInformation_Tides information;
    // The line break inside the translated text puts the version on a second line below the
    // description.
    m_title = information.GetFileDescription() + u" (Zv)"_s + Text(u"\nVersion ", __LINE__) +
              information.GetVersionText();
    m_legal = information.GetLegalCopyright();
    // A missing agreement leaves the box empty, without a word.
    m_agreement = ReadAgreementText(GetAgreementPath());

    // Either pointer is null when the template has no such control, which is why later uses test
    // them.
    m_icon = dynamic_cast<mfcx::CIconWnd*>(mfcx::GetDlgItem(this, IDC_ABOUT_ICON));
    m_agreementBox = dynamic_cast<mfcx::CXRichEditCtrl*>(mfcx::GetDlgItem(this, IDC_ABOUT_AGREEMENT));
    if (m_icon)
        m_icon->SetIconResource(IDR_MAINFRAME, QSize(32, 32));

    CXDialog::OnInitDialog();
    DoDataExchange(false);

    if (m_agreementBox)
        m_agreementBox->SetBackgroundSysColor(mfcx::COLOR_BTNFACE);
    SetIcons(IDR_MAINFRAME);
    return true;
}

// Saving takes back only the two labels. The agreement is left out because its box is read-only
// and m_agreement still holds the source bytes.
void CAboutDlg::DoDataExchange(bool save)
{
    auto* title = qobject_cast<QLabel*>(mfcx::GetDlgItem(this, IDC_ABOUT_TITLE));
    auto* legal = qobject_cast<QLabel*>(mfcx::GetDlgItem(this, IDC_ABOUT_LEGAL));
    if (save)
    {
        if (title)
            m_title = title->text();
        if (legal)
            m_legal = legal->text();
        return;
    }
    if (title)
        title->setText(m_title);
    if (legal)
    {
        // A QLabel does not wrap by default, and a long notice would run past the dialog's width.
        legal->setWordWrap(true);
        legal->setText(m_legal);
    }
    if (m_agreementBox)
    {
        // The reader keeps what it read of a damaged file; an empty file gives an empty box.
        terx::CRtfReader::Read(std::string_view(m_agreement.constData(), std::size_t(m_agreement.size())),
                               *m_agreementBox->document());
        // Puts the view at the top, so the agreement opens at its first line.
        m_agreementBox->moveCursor(QTextCursor::Start);
    }
}

// Anything but OK in the first dialog ends the request. The second takes over the text from the
// first and a pointer to information, a local that outlives it because DoModal returns before this
// method does.
void CAboutDlg::OnSupport()
{
    pmxui::CWhySupportDlg why(false);
    if (why.DoModal() != mfcx::IDOK)
        return;
    CApplicationInformation_Tides information;
    pmxui::CSupportMessageDlg message(GetSupportAddress(), why.GetSupportText(), &information, nullptr);
    message.DoModal();
}
} // namespace hv
