/*
 * Builds the panel that heads a station's property sheet and keeps its position, time, zone and
 * daylight-saving choice current. Create lays out the controls from a registered template, and
 * OnInitDialog fills the combo and joins the time and zone notices. From then on a notice goes
 * through RequestRefresh to Refresh, which works the texts out into members before UpdateControls
 * copies them to the controls. A choice in the combo runs the other way, into the predictor and
 * then out to the sheet's pages. The port's panel extends Refresh with a link to the reference
 * station and the date line with the height of tide.
 */
#include "doc/widgets/FeatureHeaderDlg.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Feature_Point.h"
#include "doc/Predictor.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/TideHeightWnd.h"
#include "env/ContextScope.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/WindowFacts.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pvcui/DateTimeFormatterDB.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// The caller passes its own __LINE__, so the lookup is given the place of the text and not of this
// helper.
QString Text(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

constexpr DWORD CBS_DROPDOWNLIST = 0x3, WS_VSCROLL = 0x00200000, ES_READONLY = 0x800, ES_AUTOHSCROLL = 0x80;
constexpr DWORD SS_CENTER = 0x1, SS_RIGHT = 0x2;
constexpr int kNoId = -1;

// Two lines: position, time and zone above; the link (or its text) and the daylight-saving combo below.
mfcx::CDialogTemplate HeaderTemplate(int templateId)
{
    // Secondary ports and streams get a fixed lead-in before the link, which therefore starts
    // where that text ends: 3 + 84 = 87. The plain header gives the link the start of the line.
    const bool based = templateId != IDD_FEATURE_HEADER;
    mfcx::CDialogTemplate t(0, 0, 331, 32);
    t.SetStyle(mfcx::WS_CHILD);
    t.AddText(QString(), IDC_HEADER_POSITION, 3, 4, 110, 8, 0, 0);
    t.AddStatic(QString(), IDC_HEADER_DATE_TIME, 115, 4, 150, 8,
                templateId == IDD_STREAM_HEADER ? mfcx::SS_LEFT : SS_CENTER, 0, 0, 0);
    t.AddStatic(Text(u"Zone", __LINE__), kNoId, 267, 4, 20, 8, SS_RIGHT, 0, 0, 0);
    t.AddText(QString(), IDC_HEADER_ZONE, 290, 4, 38, 8, 0, 0);
    if (based)
    {
        t.AddText(Text(u"Predictions are based on ", __LINE__), kNoId, 3, 20, 84, 8, 0, 0);
        t.AddControl(QString(), IDC_HEADER_LINK, u"Edit"_s, ES_READONLY | ES_AUTOHSCROLL, 87, 20, 115, 8, 0,
                     0);
        t.AddStatic(Text(u"Daylight saving", __LINE__), IDC_HEADER_OFFSET_LABEL, 176, 20, 58, 8, SS_RIGHT, 0,
                    0, 0);
        t.AddComboBox(IDC_HEADER_OFFSET, 236, 17, 60, 80, CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0);
    }
    else
    {
        t.AddControl(QString(), IDC_HEADER_LINK, u"Edit"_s, ES_READONLY | ES_AUTOHSCROLL, 3, 20, 188, 12, 0,
                     0);
        t.AddStatic(Text(u"Daylight saving", __LINE__), IDC_HEADER_OFFSET_LABEL, 195, 20, 70, 8, SS_RIGHT, 0,
                    0, 0);
        t.AddComboBox(IDC_HEADER_OFFSET, 269, 17, 58, 80, CBS_DROPDOWNLIST | WS_VSCROLL, 0, 0);
    }
    return t;
}

// The link's place before a link takes it: read-only text drawn like a label.
QWidget* MakePlainText(QWidget* dialog)
{
    auto* edit = new QLineEdit(dialog);
    edit->setReadOnly(true);
    edit->setFrame(false);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setStyleSheet(u"QLineEdit { background: transparent; }"_s);
    return edit;
}
} // namespace

int GetHeaderTemplateId(int kind)
{
    switch (kind)
    {
    case 3:
        return IDD_SECONDARY_PORT_HEADER;
    case 5:
        return IDD_STREAM_HEADER;
    default:
        return IDD_FEATURE_HEADER;
    }
}

// Ids already registered are left alone, so each Create may call this. The captions are translated
// while a template is built and stay in that language for later panels.
void RegisterHeaderTemplates()
{
    mfcx::CResourceRegistry& registry = mfcx::CResourceRegistry::Instance();
    for (const int id : {IDD_FEATURE_HEADER, IDD_SECONDARY_PORT_HEADER, IDD_STREAM_HEADER})
        if (!registry.FindDialog(id))
            registry.SetDialog(id, HeaderTemplate(id));
}

// Returns an index into kMinuteOffsets, not minutes. The comparison is strict, so a tie goes to
// the earlier entry: between 0 and 60, a value of 30 takes whichever is listed first.
int NearestMinuteOffset(int minutes)
{
    int best = 0;
    for (int i = 1; i < int(kMinuteOffsets.size()); ++i)
        if (std::abs(kMinuteOffsets[std::size_t(i)].minutes - minutes) <
            std::abs(kMinuteOffsets[std::size_t(best)].minutes - minutes))
            best = i;
    return best;
}

// The common panel.

CFeatureHeaderDlg::CFeatureHeaderDlg(CPredictor* predictor) : m_predictor(predictor) {}

CFeatureHeaderDlg::~CFeatureHeaderDlg()
{
    // The base's destructor no longer reaches this class's OnDestroy.
    LeaveInterests();
}

// False means an unknown template or a failed build. The parent may be null, in which case
// GetParentSheet falls back on whatever widget the panel is later placed in.
bool CFeatureHeaderDlg::Create(int templateId, QWidget* parent)
{
    RegisterHeaderTemplates();
    const mfcx::CDialogTemplate* found = mfcx::CResourceRegistry::Instance().FindDialog(templateId);
    if (!found)
        return false;
    m_parentSheet = parent;
    // Plain widget flags make the panel lie inside its parent instead of opening as a window of
    // its own.
    setWindowFlags(Qt::Widget);
    if (parent)
        setParent(parent, Qt::Widget);
    // Only the link's item is made here; for other ids the null leaves the control to the template
    // builder.
    const auto maker = [](int id, const QString&, QWidget* dialog) -> QWidget*
    { return id == IDC_HEADER_LINK ? MakePlainText(dialog) : nullptr; };
    if (!mfcx::CreateFromTemplate(found->GetTemplate(), this, maker))
        return false;
    // The labels' alignment is in the items' styles, which the plain labels do not read.
    for (const mfcx::CDialogTemplate::SItem& item : found->GetItems())
    {
        // The low two bits hold the alignment. Items without an id of their own, such as the zone
        // caption, can only be matched to their label by their text.
        const DWORD align = item.style & 0x3;
        if (item.classOrdinal != mfcx::kStaticClass || align == mfcx::SS_LEFT)
            continue;
        for (QLabel* label : findChildren<QLabel*>())
            if (item.id == 0xFFFF ? label->text() == item.title : mfcx::GetDlgCtrlID(label) == int(item.id))
                label->setAlignment((align == SS_CENTER ? Qt::AlignHCenter : Qt::AlignRight) |
                                    Qt::AlignVCenter);
    }
    m_offsetLabel = qobject_cast<QLabel*>(mfcx::GetDlgItem(this, IDC_HEADER_OFFSET_LABEL));
    m_offsetCombo = qobject_cast<QComboBox*>(mfcx::GetDlgItem(this, IDC_HEADER_OFFSET));
    // A template gives a drop-down combo the height of its open list.
    if (m_offsetCombo)
    {
        m_offsetCombo->resize(m_offsetCombo->width(), m_offsetCombo->sizeHint().height());
        // The activated signal comes only from the user's choice, not from setCurrentIndex, so a
        // refresh that sets the combo cannot write back to the predictor.
        connect(m_offsetCombo, &QComboBox::activated, this, [this](int) { OnSelchangeMinuteOffset(); });
    }
    // The sheet gives the panel at least its template's room: narrower, its texts would be cut.
    setMinimumSize(size());
    return true;
}

QWidget* CFeatureHeaderDlg::GetParentSheet() const
{
    return m_parentSheet ? m_parentSheet.data() : parentWidget();
}

bool CFeatureHeaderDlg::OnInitDialog()
{
    CXDialog::OnInitDialog();
    if (m_offsetCombo)
    {
        // Rows are added in the order of kMinuteOffsets, so an index from NearestMinuteOffset is
        // also a row number. Each row carries its minutes as data, which OnSelchangeMinuteOffset
        // reads back.
        const QSignalBlocker quiet(m_offsetCombo);
        m_offsetCombo->clear();
        for (const SMinuteOffset& offset : kMinuteOffsets)
            m_offsetCombo->addItem(Text(offset.text, __LINE__), offset.minutes);
    }
    // The flag keeps a repeated initialisation from adding the listener twice.
    if (!m_joined)
    {
        m_joined = true;
        CInterest_PredictionTime::GetMonitor().AddListener(this);
        CInterest_TimeZone::GetMonitor().AddListener(this);
    }
    Refresh();
    return true;
}

void CFeatureHeaderDlg::OnDestroy()
{
    LeaveInterests();
    CXDialog::OnDestroy();
}

// Reached from both OnDestroy and the destructor; whichever comes second finds the flag down and
// does nothing.
void CFeatureHeaderDlg::LeaveInterests()
{
    if (!m_joined)
        return;
    m_joined = false;
    CInterest_PredictionTime::GetMonitor().RemoveListener(this);
    CInterest_TimeZone::GetMonitor().RemoveListener(this);
}

void CFeatureHeaderDlg::OnChanged(void*)
{
    RequestRefresh();
}

// A hidden panel only notes that it is out of date, so several notices cost one refresh when it is
// next shown.
void CFeatureHeaderDlg::RequestRefresh()
{
    if (!isVisible())
    {
        m_stale = true;
        return;
    }
    m_stale = false;
    Refresh();
}

void CFeatureHeaderDlg::showEvent(QShowEvent* event)
{
    // Qt already counts the widget as visible here, so RequestRefresh goes on to Refresh instead
    // of marking the panel stale again.
    CXDialog::showEvent(event);
    if (m_stale)
        RequestRefresh();
}

void CFeatureHeaderDlg::Refresh()
{
    // Mode 0 formats the time in the default zone and mode 2 in the predictor's effective zone;
    // any other mode, or no predictor, leaves the zone as constructed.
    const int mode = GetDisplayMode();
    const CPredictorTimeZone chooser(m_predictor, mode);
    pvc::CTimeZone zone;
    if (m_predictor && mode == 0)
        zone = pvc::CTimeZone::GetDefault();
    else if (m_predictor && mode == 2)
        zone = m_predictor->GetEffectiveZoneTime();
    const pvc::CDateTime time = GetPredictionTime();
    m_zoneText = chooser.GetName(time);

    // Only in mode 2 does the station's own offset text replace the chooser's name, and only then
    // is the daylight-saving combo shown.
    const bool stationZone = mode == 2 && m_predictor;
    if (stationZone)
    {
        m_zoneText = m_predictor->GetZoneTime().GetOffsetText(0);
        // The offset is kept in whole minutes; rounding undoes the days' binary fraction.
        const int minutes = int(std::lround(m_predictor->GetTimeOffset().GetValue() * 1440.0));
        // An hour is stored as 60 / 1440 of a day and may come back as 59.999..., which plain
        // truncation would make 59. An offset that is not in the list shows the nearest entry,
        // while the predictor keeps its own value.
        m_offsetSelection = NearestMinuteOffset(minutes);
    }
    if (m_offsetLabel)
        m_offsetLabel->setVisible(stationZone);
    if (m_offsetCombo)
    {
        m_offsetCombo->setVisible(stationZone);
        m_offsetCombo->setEnabled(stationZone);
    }

    QString date;
    // Without a formatter the date stays empty and the line holds only the extra text.
    const auto db = GetApplicationDateTimes();
    if (const auto formatter = db->Get(1, 2, zone, db->GetLocale(), db->GetDstMode()))
        formatter->Format(date, time);
    m_dateTimeText = date + GetExtraText();
    const CFeature_Point* station = m_predictor ? m_predictor->GetFeature() : nullptr;
    m_positionText = station ? station->GetPositionText(true, true) : QString();
    UpdateControls();
}

// Nothing to add by default; the port's panel appends its height here.
QString CFeatureHeaderDlg::GetExtraText()
{
    return QString();
}

void CFeatureHeaderDlg::UpdateControls()
{
    mfcx::SetWindowText(mfcx::GetDlgItem(this, IDC_HEADER_DATE_TIME), m_dateTimeText);
    mfcx::SetWindowText(mfcx::GetDlgItem(this, IDC_HEADER_POSITION), m_positionText);
    mfcx::SetWindowText(mfcx::GetDlgItem(this, IDC_HEADER_ZONE), m_zoneText);
    if (m_offsetCombo)
    {
        const QSignalBlocker quiet(m_offsetCombo);
        m_offsetCombo->setCurrentIndex(m_offsetSelection);
    }
}

// The predictor must have the new offset before Refresh, which reads it back to select the row,
// and before the pages are refreshed. Choosing 60 minutes stores 60 / 1440, one twenty-fourth of a
// day.
void CFeatureHeaderDlg::OnSelchangeMinuteOffset()
{
    if (!m_offsetCombo || m_offsetCombo->currentIndex() < 0)
        return;
    m_offsetSelection = m_offsetCombo->currentIndex();
    const int minutes = m_offsetCombo->itemData(m_offsetSelection).toInt();
    if (m_predictor)
        m_predictor->SetTimeOffset(pvc::CDateTimeSpan::FromDays(minutes / 1440.0));
    Refresh();
    if (auto* sheet = dynamic_cast<mfcx::CXPropSheet*>(GetParentSheet()))
        sheet->RefreshPages();
}

void CFeatureHeaderDlg::OnOK()
{
    if (QWidget* sheet = GetParentSheet())
        sheet->close();
}

// Closes just as OnOK does: a combo choice is applied at once, so there is nothing to take back.
void CFeatureHeaderDlg::OnCancel()
{
    if (QWidget* sheet = GetParentSheet())
        sheet->close();
}

void CFeatureHeaderDlg::keyPressEvent(QKeyEvent* event)
{
    // A child panel has no buttons of its own: the keys speak for the sheet.
    switch (event->key())
    {
    case Qt::Key_Escape:
        OnCancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        return;
    default:
        CXDialog::keyPressEvent(event);
    }
}

// The link.

CFeaturePointHyperLink::CFeaturePointHyperLink(QWidget* owner)
    : CHyperLinkCtrl([this](const QString& text) { return OnClick(text); }, &mfcx::GetDefaultLinkColour),
      m_owner(owner)
{
    pmx::GetDisplayPaletteSubject().Subscribe(this);
}

CFeaturePointHyperLink::~CFeaturePointHyperLink()
{
    pmx::GetDisplayPaletteSubject().Unsubscribe(this);
}

// Takes over the placeholder's parent, place, font, id, stacking and visibility, then deletes it.
// Returns false, changing nothing, when there is no such item or the link already holds the id.
bool CFeaturePointHyperLink::Attach(int id, QWidget* parent, const CFeature_Point* feature,
                                    const QString& text)
{
    QWidget* item = parent ? mfcx::GetDlgItem(parent, id) : nullptr;
    if (!item || item == this)
        return false;
    // Must come before stackUnder, which works only between siblings. It also hides the link, so
    // visibility is set again below.
    setParent(parent);
    setGeometry(item->geometry());
    setFont(item->font());
    mfcx::SetDlgCtrlID(this, id);
    stackUnder(item);
    // Asks whether the item would show once its parent does; isVisible would be false while the
    // panel itself is still hidden.
    setVisible(item->isVisibleTo(parent));
    delete item;
    m_feature = feature;
    m_attached = true;
    setText(text);
    return true;
}

bool CFeaturePointHyperLink::OnClick(const QString&)
{
    const CFeature_Point* reference = m_feature ? m_feature->GetReferenceFeature() : nullptr;
    if (!reference)
        return false;
    // Opening a sheet never changes the station itself.
    CDoc::ShowPropertyWindow(const_cast<CFeature_Point*>(reference), true, m_owner);
    return true;
}

// A repaint is enough, as the link was given the colour as a function and not as a fixed value.
void CFeaturePointHyperLink::OnInterestChanged(void*)
{
    update();
}

// The port's panel.

CPortHeaderDlg::CPortHeaderDlg(CPredictorPort* predictor, QWidget* owner)
    : CFeatureHeaderDlg(predictor), m_port(predictor), m_link(owner)
{
}

CPortHeaderDlg::~CPortHeaderDlg()
{
    LeavePublisher();
}

bool CPortHeaderDlg::OnInitDialog()
{
    // Subscribes once, and only if the application has formats with a publisher.
    if (SValueFormats* formats = GetApplicationValueFormats(); formats && formats->publisher && !m_formats)
    {
        m_formats = formats->publisher;
        m_formats->Subscribe(this);
    }
    return CFeatureHeaderDlg::OnInitDialog();
}

void CPortHeaderDlg::OnDestroy()
{
    LeavePublisher();
    CFeatureHeaderDlg::OnDestroy();
}

void CPortHeaderDlg::LeavePublisher()
{
    // The member is emptied before unsubscribing, so a second call from the destructor finds
    // nothing to leave.
    if (const auto formats = std::exchange(m_formats, nullptr))
        formats->Unsubscribe(this);
}

void CPortHeaderDlg::OnPublished(CAccess_ValueFormats_Publisher&)
{
    RequestRefresh();
}

void CPortHeaderDlg::Refresh()
{
    const CFeature_Point* station = m_port ? m_port->GetFeature() : nullptr;
    // No station gives -1, which matches no branch below, so m_port is certain to be set where
    // kind 2 uses it.
    const int kind = station ? station->GetKind() : -1;
    if (kind == 1 || kind == 3)
    {
        // The placeholder can be replaced only once, so later refreshes leave the link and its
        // text as they are.
        if (!m_link.IsAttached())
        {
            const CFeature_Point* reference = station->GetReferenceFeature();
            const QString text = reference ? reference->GetStationName() : u"<<none>>"_s;
            m_link.Attach(IDC_HEADER_LINK, this, station, text);
        }
    }
    else if (kind == 2 && m_port->IsSecondaryQuality())
    {
        mfcx::SetWindowText(mfcx::GetDlgItem(this, IDC_HEADER_LINK),
                            Text(u"Predictions for this port are of secondary quality", __LINE__));
    }
    CFeatureHeaderDlg::Refresh();
}

// Every failure returns an empty text, leaving the date to stand alone.
QString CPortHeaderDlg::GetExtraText()
{
    if (!m_port)
        return QString();
    pvc::CDistance height(0, pvc::CDistance::Metres);
    if (!m_port->GetHeightAt(height, GetPredictionTime()))
        return QString();
    // The predicted height is moved to the displayed datum by adding the offset: 1.2 m with an
    // offset of 0.5 m shows as 1.7 m.
    const double metres =
        height.GetValue(pvc::CDistance::Metres) + m_port->GetDatumOffset().GetValue(pvc::CDistance::Metres);
    // A server answer that is no number is no height either.
    if (!std::isfinite(metres))
        return QString();
    QString text = u"  "_s + FormatShownHeight(metres);
    const QString datum = m_port->GetDatumName();
    if (!datum.isEmpty())
        text += u" above "_s + datum;
    return text;
}

// Returns null for a predictor that is not a port or when the panel cannot be built. The caller
// owns the panel, which has no parent yet; the owner is only passed on for the sheets its link
// opens.
std::unique_ptr<QWidget> MakeStationHeader(CPredictor& predictor, QWidget* owner)
{
    auto* port = dynamic_cast<CPredictorPort*>(&predictor);
    if (!port)
        return nullptr;
    auto header = std::make_unique<CPortHeaderDlg>(port, owner);
    const CFeature_Point* station = port->GetFeature();
    if (!header->Create(GetHeaderTemplateId(station ? station->GetKind() : 0), nullptr))
        return nullptr;
    return header;
}
} // namespace hv
