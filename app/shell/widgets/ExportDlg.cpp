/*
 * Builds the export dialog in code and carries its choices between the profile, the members and
 * the controls. The constructor loads the stored choices into members and creates the controls;
 * OnInitDialog then copies the members into the controls with UpdateData(false). OnExport goes the
 * other way with UpdateData(true), and both directions pass through DoDataExchange, where a bad
 * folder, period or number of days stops the exchange. The profile is written only after a
 * complete exchange. The check box stands apart: its member follows each click.
 */
#include "shell/widgets/ExportDlg.h"

#include "doc/Feature_Point.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/FolderNameCtrl.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pmx/ProfilePrivate.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{
const QString kSection = u"Export"_s;
const QString kSampleRateKey = u"Sample Rate"_s;
const QString kDurationKey = u"Duration"_s;
const QString kIncludeHeightsKey = u"Include Heights"_s;
constexpr int kExportDataKind = 3;

// A stored value, or the default (written back) when it is missing, no number or out of range.
int ReadSetting(pmx::CProfilePrivate& profile, const QString& name, int defaultValue, int low, int high)
{
    // A missing entry does not reach the SetInt below: GetString hands back the default's own
    // text, which parses and lies in range, so its write-back comes from the true passed here.
    const QString text = profile.GetString(name, QString::number(defaultValue), true).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= low && value <= high)
        return value;
    // With a range of 1 to 120, a stored "500" fails the range test and "ten" fails to parse;
    // either is replaced in the profile by the default.
    profile.SetInt(name, defaultValue);
    return defaultValue;
}

// Up and down arrows that step the number in their buddy edit within a range.
class CUpDown : public QWidget
{
public:
    // The buddy is only pointed to and must live as long as the arrows can be clicked. Here both
    // are children of the same group box, which deletes them together.
    CUpDown(QLineEdit* buddy, int low, int high, QWidget* parent)
        : QWidget(parent), m_buddy(buddy), m_low(low), m_high(high)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const int step : {1, -1})
        {
            auto* button = new QToolButton(this);
            button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            button->setAutoRepeat(true);
            button->setFixedSize(16, 11);
            // The step is captured by value because the loop variable is gone by the time a click
            // arrives.
            connect(button, &QToolButton::clicked, this, [this, step] { Step(step); });
            layout->addWidget(button);
        }
    }
    void Step(int step)
    {
        bool ok = false;
        const int value = m_buddy->text().toInt(&ok);
        // The result stays within the range: in 1 to 120, up from 120 stays at 120 and down from 1
        // stays at 1. A text that is no number restarts at the low end.
        m_buddy->setText(QString::number(std::clamp(ok ? value + step : m_low, m_low, m_high)));
    }

private:
    QLineEdit* m_buddy;
    int m_low;
    int m_high;
};

// The edit's number; a text that is no number in the range is refused with the framework's message.
int ExchangeInt(mfcx::CDataExchange& dx, int id, int value, int low, int high)
{
    // The cast is unchecked, so the id must belong to a QLineEdit.
    auto* edit = static_cast<QLineEdit*>(dx.PrepareEditCtrl(id));
    if (!dx.m_bSaveAndValidate)
    {
        edit->setText(QString::number(value));
        return value;
    }
    bool ok = false;
    const int read = edit->text().trimmed().toInt(&ok);
    if (!ok)
    {
        mfcx::AfxMessageBox(u"Please enter an integer."_s, mfcx::MB_OK | mfcx::MB_ICONWARNING);
        // Fail does not come back here. If it did, an empty text, read as 0, would go on to raise
        // the range message as well.
        dx.Fail();
    }
    if (read < low || read > high)
    {
        mfcx::AfxMessageBox(u"Please enter an integer between %1 and %2."_s.arg(low).arg(high),
                            mfcx::MB_OK | mfcx::MB_ICONWARNING);
        dx.Fail();
    }
    return read;
}
} // namespace

CExportDlg::CExportDlg(const std::vector<hv::CFeature_Point*>& stations, QWidget* parent)
    : mfcx::CXDialog(parent), m_stations(stations)
{
    pmx::CProfilePrivate profile(kSection);
    m_sampleRate = ReadSetting(profile, kSampleRateKey, kDefaultSampleRate, 1, kMaxSampleRate);
    // Narrowing loses nothing, since ReadSetting returns only 1 to kMaxDuration.
    m_duration = std::int16_t(ReadSetting(profile, kDurationKey, kDefaultDuration, 1, kMaxDuration));
    m_includeHeights = profile.GetBool(kIncludeHeightsKey, true, true);

    setWindowTitle(u"Export Height and Stream Data to Files"_s);
    auto* layout = new QVBoxLayout(this);

    m_preview = new mfcx::CBrowserWithCustomEvents<1, CExportDlg>(this, true, this);
    // The ids are how the data exchange, and anyone calling GetDlgItem, find the controls; each
    // must match the constant used there.
    mfcx::SetDlgCtrlID(m_preview, IDC_PREVIEW);
    m_preview->setMinimumHeight(90);
    layout->addWidget(m_preview, 1);

    auto* data = new QGroupBox(u"Data to export"_s, this);
    auto* dataLayout = new QGridLayout(data);
    m_includeCheck = new QCheckBox(u"Export heights / stream rate predictions"_s, data);
    mfcx::SetDlgCtrlID(m_includeCheck, IDC_INCLUDE_HEIGHTS);
    dataLayout->addWidget(m_includeCheck, 0, 0, 1, 3);
    dataLayout->addWidget(new QLabel(u"Sample Period (Minutes)"_s, data), 1, 0);
    m_sampleRateEdit = new QLineEdit(data);
    mfcx::SetDlgCtrlID(m_sampleRateEdit, IDC_SAMPLE_RATE);
    m_sampleRateEdit->setMaximumWidth(60);
    dataLayout->addWidget(m_sampleRateEdit, 1, 1);
    // The same limits as in DoDataExchange, so the arrows cannot produce a period that Export
    // refuses.
    m_sampleRateSpin = new CUpDown(m_sampleRateEdit, 1, kMaxSampleRate, data);
    mfcx::SetDlgCtrlID(m_sampleRateSpin, IDC_SAMPLE_RATE_SPIN);
    dataLayout->addWidget(m_sampleRateSpin, 1, 2, Qt::AlignLeft);
    dataLayout->setColumnStretch(3, 1);
    layout->addWidget(data);

    auto* days = new QGroupBox(u"Number of days to output"_s, this);
    auto* daysLayout = new QHBoxLayout(days);
    m_durationEdit = new QLineEdit(days);
    mfcx::SetDlgCtrlID(m_durationEdit, IDC_DURATION);
    m_durationEdit->setMaximumWidth(60);
    // Digits only, as typed.
    m_durationEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_durationEdit));
    // The digits-only pattern still lets through an empty text or a 9, so the range check at
    // Export remains necessary.
    daysLayout->addWidget(m_durationEdit);
    auto* durationSpin = new CUpDown(m_durationEdit, 1, kMaxDuration, days);
    mfcx::SetDlgCtrlID(durationSpin, IDC_DURATION_SPIN);
    daysLayout->addWidget(durationSpin);
    daysLayout->addStretch(1);
    layout->addWidget(days);

    auto* destination = new QGroupBox(u"Destination"_s, this);
    auto* destinationLayout = new QHBoxLayout(destination);
    // The folder control places its border and browse button around its own rectangle when it is first
    // attached, as on a dialog template: it sits at a fixed place in a box of a fixed size.
    auto* folderBox = new QWidget(destination);
    folderBox->setFixedSize(430, 24);
    m_folderCtrl =
        new mfcx::CFolderNameCtrl(false, true, mfcx::PathDetailsProvider(), u"Location for Export Files"_s,
                                  kExportDataKind, mfcx::WM_APP + 200, mfcx::WM_APP + 100, folderBox);
    mfcx::SetDlgCtrlID(m_folderCtrl, IDC_FOLDER);
    m_folderCtrl->setGeometry(0, 0, 430, 24);
    destinationLayout->addWidget(folderBox);
    destinationLayout->addStretch(1);
    layout->addWidget(destination);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* exportButton = buttons->addButton(u"Export"_s, QDialogButtonBox::AcceptRole);
    mfcx::SetDlgCtrlID(exportButton, mfcx::IDOK);
    exportButton->setDefault(true);
    QPushButton* cancelButton = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    mfcx::SetDlgCtrlID(cancelButton, mfcx::IDCANCEL);
    layout->addWidget(buttons);
    // Export is wired to OnExport and not straight to closing, because a refused value has to
    // leave the dialog open.
    connect(exportButton, &QPushButton::clicked, this, [this] { OnExport(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { EndDialog(mfcx::IDCANCEL); });
    // The clicked signal comes from the user and not from setChecked, which is why OnInitDialog
    // calls OnIncludeHeights itself.
    connect(m_includeCheck, &QCheckBox::clicked, this, [this] { OnIncludeHeights(); });
    resize(480, 420);
}

CExportDlg::~CExportDlg() = default;

QString CExportDlg::GetPreviewHtml() const
{
    QString html = u"<html><body><basefont size=2>"_s;
    // Names are escaped because they are inserted into HTML: "Beta & Co" becomes "Beta &amp; Co".
    // The station pointers are followed here, so the stations must outlive the dialog.
    for (const hv::CFeature_Point* station : m_stations)
        html += station->GetStationName().toHtmlEscaped() + u"<br />"_s;
    return html + u"</basefont></body></html>"_s;
}

bool CExportDlg::OnInitDialog()
{
    mfcx::CXDialog::OnInitDialog();
    m_preview->Navigate(GetPreviewHtml());
    m_includeCheck->setChecked(m_includeHeights);
    // Fills the folder, period and days only; the check box takes no part in DoDataExchange and is
    // set separately above.
    UpdateData(false);
    OnIncludeHeights();
    return true;
}

// When saving, the folder is taken first, then the period, then the days, and the first refusal
// ends the exchange. Members assigned before a refusal keep their new values, although nothing is
// stored.
void CExportDlg::DoDataExchange(mfcx::CDataExchange& dx)
{
    mfcx::DDX_FolderNameControl(dx, IDC_FOLDER, *m_folderCtrl);
    mfcx::DDX_FolderName(dx, IDC_FOLDER, m_folder, true);
    // A missing folder has already been refused by the exchange above with its own message, so
    // this test is for folders that exist but cannot be written.
    if (dx.m_bSaveAndValidate && !QFileInfo(m_folder).isWritable())
    {
        // The files could not be made there: refused here rather than station by station.
        dx.PrepareEditCtrl(IDC_FOLDER);
        QString shown = m_folder;
        // Drops the trailing slash for display, "/data/out/" becoming "/data/out", but leaves the
        // root "/" whole.
        if (shown.size() > 1 && shown.endsWith(u'/'))
            shown.chop(1);
        mfcx::AfxMessageBox(
            u"%1\nAccess to this directory is denied.\nPlease verify that the path is correct."_s.arg(shown),
            mfcx::MB_OK | mfcx::MB_ICONWARNING);
        dx.Fail();
    }
    // The period is read even while its edit is disabled, so it must still be 1 to 120 and is kept
    // for the next time heights are wanted.
    m_sampleRate = ExchangeInt(dx, IDC_SAMPLE_RATE, m_sampleRate, 1, kMaxSampleRate);
    m_duration = std::int16_t(ExchangeInt(dx, IDC_DURATION, m_duration, 1, kMaxDuration));
}

void CExportDlg::OnIncludeHeights()
{
    m_includeHeights = m_includeCheck->isChecked();
    m_sampleRateEdit->setEnabled(m_includeHeights);
    m_sampleRateSpin->setEnabled(m_includeHeights);
}

bool CExportDlg::OnPreviewContextMenu(int, int, const QString&, const QString&)
{
    return true;
}

void CExportDlg::OnExport()
{
    // False means the exchange was refused and the user already told; returning here keeps the
    // dialog open and the profile untouched.
    if (!UpdateData(true))
        return;
    pmx::CProfilePrivate profile(kSection);
    profile.SetInt(kSampleRateKey, m_sampleRate);
    profile.SetInt(kDurationKey, m_duration);
    profile.SetBool(kIncludeHeightsKey, m_includeHeights);
    EndDialog(mfcx::IDOK);
}
