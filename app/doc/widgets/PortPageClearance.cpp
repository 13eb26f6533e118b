/*
 * Lets the user enter a port's lowest obstruction, shallowest depth and reference level, and turns
 * these with the vessel's measures into the lowest and highest tide heights at which the vessel
 * fits. The members hold levels and depth on the datum in use, while the store and the range
 * handed to the port use the station's own, so the datum offset is applied in between. Edits stay
 * in the controls until data exchange copies them to the members; storing then saves them,
 * recalculates the range and refreshes the sheet. A vessel change recalculates from the members at
 * once.
 */
#include "doc/widgets/PortPageClearance.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/ShellHooks.h"
#include "doc/Store.h"
#include "doc/widgets/PageText.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/TideHeightWnd.h"
#include "mfcx/widgets/DynamicDialog.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "mfcx/widgets/Interaction.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/VirtualWnd.h"
#include "mfcx/widgets/XPropSheet.h"
#include "pmx/DisplayPalette.h"
#include "pvcui/DistanceFormatter.h"
#include "pvcui/FormatterDB.h"
#include "pvcui/widgets/DistanceCtrl.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr mfcx::SLayoutItem kClearanceLayout[] = {{1100, 1, 0}, {1141, 1, 0}, {1142, 1, 1}, {1214, 1, 2}};
const QSize kClearanceTemplateSize(279, 199);
// Metres, used as the obstruction's starting height while nothing is stored for the port.
constexpr double kDefaultObstruction = 50;

double InMetres(const pvc::CDistance& d)
{
    return d.GetValue(pvc::CDistance::Metres);
}

pvc::CDistance M(double metres)
{
    return pvc::CDistance(metres, pvc::CDistance::Metres);
}

std::shared_ptr<pvcui::CDistanceFormatterDB> HeightDB()
{
    SValueFormats* formats = GetApplicationValueFormats();
    return formats ? CAccess_ValueFormats(*formats).GetHeightFormatterDB() : nullptr;
}

std::shared_ptr<pvcui::CDistanceFormatterDB> DepthDB()
{
    SValueFormats* formats = GetApplicationValueFormats();
    return formats ? CAccess_ValueFormats(*formats).GetDepthFormatterDB() : nullptr;
}

pvcui::CDistanceCtrl* MakeDistance(QWidget* page, int id, const QRect& du)
{
    auto* control = new pvcui::CDistanceCtrl(page);
    PlaceControl(page, control, id, du);
    return control;
}
} // namespace

// The page hears of vessel changes through its own listener: it recomputes at once, where the other
// pages only refresh.
class CPortPageClearance::CVesselListener : public CInterest_Clearance
{
public:
    explicit CVesselListener(CPortPageClearance* page) : m_page(page) { GetMonitor().AddListener(this); }
    void OnChanged(void*) override { m_page->OnVesselChanged(); }

private:
    CPortPageClearance* m_page;
};

CPortPageClearance::CPortPageClearance(CPredictor* predictor, mfcx::CXPropSheet* sheet)
    : CPredictorPage(predictor, u"Local"_s, listenValueFormats), m_sheet(sheet),
      m_title(MakeStatic(this, kTitleId, u"Here you can set up local information about Port XXXXXX"_s,
                         {7, 4, 265, 9})),
      m_obstructionCtrl(MakeDistance(this, kObstructionId, {14, 25, 62, 12})),
      m_aboveHat(new QRadioButton(u"above HAT ("_s, this)),
      m_aboveHighWater(new QRadioButton(u"above MHHW or MHWS ("_s, this)),
      m_hatCtrl(MakeDistance(this, kHatId, {78, 40, 62, 12})),
      m_hatDatum(MakeStatic(this, kHatDatumId, u"above Chart Datum )"_s, {143, 42, 126, 9})),
      m_highWaterCtrl(MakeDistance(this, kHighWaterId, {114, 55, 62, 12})),
      m_highWaterDatum(MakeStatic(this, kHighWaterDatumId, u"above Chart Datum )"_s, {179, 57, 90, 9})),
      m_depthCtrl(MakeDistance(this, kDepthId, {14, 89, 62, 12})),
      m_depthDatum(MakeStatic(this, kDepthDatumId,
                              u"below Chart Datum. (Use a negative number to describe a drying height)"_s,
                              {79, 87, 190, 17})),
      m_range(MakeStatic(this, kRangeId, u"Valid Heights"_s, {7, 110, 265, 17})),
      m_vesselLink(new mfcx::CHyperLinkCtrl(
          [](const QString&)
          {
              ShowOptionsPage(0);
              return true;
          },
          [](bool visited)
          { return pmx::GetDisplayPaletteSubject().AdjustColour(mfcx::GetDefaultLinkColour(visited)); })),
      m_hint(MakeStatic(this, kHintId, u"Expand this dialog to display a diagram"_s, {7, 140, 265, 9})),
      m_picture(new mfcx::CBitmapWnd(this)),
      m_footer(MakeStatic(this, kFooterId, u"Height units"_s, {7, 184, 265, 8}))
{
    for (const mfcx::SLayoutItem& item : kClearanceLayout)
        GetLayout().AddItem(item);
    auto* obstructionGroup = new QGroupBox(u"Height of lowest obstruction"_s, this);
    PlaceControl(this, obstructionGroup, -1, {7, 14, 265, 60});
    auto* depthGroup = new QGroupBox(u"Shallowest depth"_s, this);
    PlaceControl(this, depthGroup, -1, {7, 77, 265, 29});
    // The group boxes are created after the controls they surround and would cover them, so they
    // go to the back.
    obstructionGroup->lower();
    depthGroup->lower();
    PlaceControl(this, m_aboveHat, kAboveHatId, {14, 41, 62, 10});
    PlaceControl(this, m_aboveHighWater, kAboveHighWaterId, {14, 56, 98, 10});
    m_vesselLink->setReadOnly(true);
    PlaceControl(this, m_vesselLink, kVesselId, {7, 128, 265, 10});
    PlaceControl(this, m_picture, kPictureId, {7, 140, 265, 42});
    // The hint lies where the picture does; only one of them is to be seen at a time.
    m_hint->hide();
    connect(m_aboveHat, &QRadioButton::clicked, this, [this] { OnHeightsChanged(); });
    connect(m_aboveHighWater, &QRadioButton::clicked, this, [this] { OnHeightsChanged(); });
    resize(mfcx::DialogUnitsToPixels(font(), kClearanceTemplateSize));

    // Registering loads the vessel's data, which the range below needs.
    m_vesselListener = std::make_unique<CVesselListener>(this);

    CPredictorPort* port = Port();
    const CFeature_Point* station = predictor ? predictor->GetFeature() : nullptr;
    bool aboveHat = false;
    pvc::CDistance obstruction = M(0), depth = M(0), hat = M(0), highWater = M(0);
    if (station)
        m_hasData = CStore::GetPortData(CPortStorage{&station->GetLongName()}, aboveHat, obstruction, depth,
                                        hat, highWater);
    m_levelName = GetLevelName(port ? port->GetTideType() : 0);
    const double d = port ? InMetres(port->GetDatumOffset()) : 0;
    if (m_hasData)
    {
        // Stored levels are on the station's own datum and become the shown ones by adding the
        // offset. Depth counts downwards, so the offset is subtracted: 5 m with an offset of -2 m
        // is held as 7 m.
        m_depth = M(InMetres(depth) - d);
        m_obstruction = obstruction;
        m_mode = aboveHat ? 0 : 1;
        pvc::CDistance level = M(0);
        // A level the port can give takes precedence over the stored one.
        m_hat =
            port && port->GetHighestAstronomicalTide(level) ? M(InMetres(level) + d) : M(InMetres(hat) + d);
        m_highWater =
            port && port->GetHighestHighWater(level) ? M(InMetres(level) + d) : M(InMetres(highWater) + d);
    }
    else
    {
        m_depth = M(0);
        m_obstruction = M(kDefaultObstruction);
        // A zero level counts as not entered, so the upper limit stays open until the port or the
        // user gives one.
        m_hat = M(0);
        m_highWater = M(0);
        m_mode = 0;
    }
    UpdateSafeHeights();
}

// Defaulted here, where CVesselListener is a complete type and can be deleted.
CPortPageClearance::~CPortPageClearance() = default;

CPredictorPort* CPortPageClearance::Port() const
{
    return AsPort(GetPredictor());
}

QString CPortPageClearance::GetLevelName(int tideType)
{
    return tideType == 1 ? u"MHWS"_s : tideType == 2 ? u"MHHW"_s : u"MHHW or MHWS"_s;
}

// The checks run in order of weight: no data, then no room between the limits, then an unknown
// datum. In the last case only the lower limit appears in the text and the upper argument goes
// unused.
QString CPortPageClearance::GetRangeText(bool hasData, bool datumKnown, const QString& lower,
                                         const QString& upper, bool separated)
{
    if (!hasData)
        return u"Clearance heights have not yet been set up for this port.\nAdjust one or more of the height "
               u"controls above and press 'Apply'."_s;
    if (!separated)
        return u"There are no safe heights of tide."_s;
    if (datumKnown)
        return u"Safe heights of tide are between %1 and %2."_s.arg(lower, upper);
    return u"Minimum safe height is %1. Maximum safe height cannot be calculated without a vertical datum "
           u"for "
           u"the height of the lowest obstruction (HAT, MHHW or MHWS). If you know the vertical datum you "
           u"may "
           u"enter it in the box above."_s.arg(lower);
}

QString CPortPageClearance::GetPictureResource() const
{
    return m_mode == 1 ? u":/hv/clearance/179.png"_s : u":/hv/clearance/339.png"_s;
}

// The upper limit is level plus obstruction minus mast height, the lower one allowance plus
// draught minus depth. HAT 7 m, obstruction 20 m and mast 15 m give an upper limit of 12 m;
// allowance 0.5 m, draught 2 m and depth 1 m give a lower one of 1.5 m, all on the station's
// datum.
void CPortPageClearance::UpdateSafeHeights()
{
    CPredictorPort* port = Port();
    // The page holds its values in the shown datum; the range is in the station's own.
    const double d = port ? InMetres(port->GetDatumOffset()) : 0;
    pvc::CDistance answer = M(0);
    const bool answered =
        port && (m_mode == 1 ? port->GetHighestHighWater(answer) : port->GetHighestAstronomicalTide(answer));
    const double entered = InMetres(m_mode == 1 ? m_highWater : m_hat);
    // The port's answer is already on the station's datum; an entered level has to be taken back
    // to it.
    const double level = answered ? InMetres(answer) : entered - d;
    // An entry of zero counts as none, and the upper limit is then set to 1000 m instead of being
    // calculated.
    const bool known = answered || entered != 0;
    const SVesselData vessel = GetVesselData();
    const double upper = known ? level + InMetres(m_obstruction) - InMetres(vessel.mastHeight) : 1000;
    const double lower =
        InMetres(vessel.underKeelAllowance) + InMetres(vessel.draught) - (InMetres(m_depth) + d);
    m_lowerSafe = M(lower);
    m_upperSafe = M(upper);
    // The port gets the range unshifted; RefreshFromModel() adds the offset for display only.
    if (port)
        port->SetSafeHeightRange(m_hasData, m_lowerSafe, m_upperSafe);
}

bool CPortPageClearance::IsDatumKnown() const
{
    // Reads the radio button and the control themselves, as a fresh entry may not be in the
    // members yet.
    const pvcui::CDistanceCtrl* edit = m_aboveHat->isChecked() ? m_hatCtrl : m_highWaterCtrl;
    return IsDatumKnown(edit->GetValue());
}

bool CPortPageClearance::IsDatumKnown(const pvc::CDistance& entered) const
{
    pvc::CDistance hat = M(0);
    if (CPredictorPort* port = Port(); port && port->GetHighestAstronomicalTide(hat))
        return true;
    const double value = InMetres(entered);
    // A value the control cannot read is no level.
    return std::isfinite(value) && value != 0;
}

// Takes over the levels the port can give and locks their controls; a level it cannot give stays
// open to entry.
void CPortPageClearance::RefreshBridge()
{
    CPredictorPort* port = Port();
    const double d = port ? InMetres(port->GetDatumOffset()) : 0;
    pvc::CDistance level = M(0);
    const bool highWater = port && port->GetHighestHighWater(level);
    if (highWater)
        m_highWater = M(InMetres(level) + d);
    m_highWaterCtrl->setReadOnly(highWater);

    m_aboveHighWater->setText(u"above "_s + m_levelName + u" ("_s);
    // A single level name such as MHWS has 4 characters, the double one 12. For a short name the
    // radio button shrinks to 1.2 times the width of the HAT one and the controls to its right
    // close up: widths of 100 and 158 pixels give a new width of 120 and a move of 38. The datum
    // text widens by as much as it moves, so its right edge stays.
    if (!m_bridgeRefreshed && m_levelName.size() < 6)
    {
        const int width = m_aboveHat->width() * 6 / 5;
        const int lost = m_aboveHighWater->width() - width;
        m_aboveHighWater->resize(width, m_aboveHighWater->height());
        m_highWaterCtrl->move(m_highWaterCtrl->x() - lost, m_highWaterCtrl->y());
        m_highWaterDatum->setGeometry(m_highWaterDatum->x() - lost, m_highWaterDatum->y(),
                                      m_highWaterDatum->width() + lost, m_highWaterDatum->height());
    }
    m_bridgeRefreshed = true;

    const bool hat = port && port->GetHighestAstronomicalTide(level);
    if (hat)
        m_hat = M(InMetres(level) + d);
    m_hatCtrl->setReadOnly(hat);
    m_obstructionCtrl->setEnabled(IsDatumKnown());
}

void CPortPageClearance::OnInitPage()
{
    CPredictorPage::OnInitPage();
    ArrangeForTemplate(*this, kClearanceTemplateSize);
    // White is transparent.
    m_picture->SetBitmap(GetPictureResource(), 1, 0xFFFFFF);
    RefreshBridge();
    ShowPictureOrHint();
}

void CPortPageClearance::DoDataExchange(mfcx::CDataExchange& dx)
{
    // Each control is set up with its formatters and change message before its value is exchanged;
    // depth uses the depth formatters, the other three the height formatters.
    pvcui::DDX_DistanceControl(dx, kDepthId, *m_depthCtrl, DepthDB(), kHeightsChangedMessage, 0);
    pvcui::DDX_Distance(dx, kDepthId, *m_depthCtrl, m_depth);
    dx.PrepareCtrl(kPictureId);
    dx.PrepareCtrl(kHintId);
    const auto heights = HeightDB();
    pvcui::DDX_DistanceControl(dx, kObstructionId, *m_obstructionCtrl, heights, kHeightsChangedMessage, 0);
    pvcui::DDX_Distance(dx, kObstructionId, *m_obstructionCtrl, m_obstruction);
    pvcui::DDX_DistanceControl(dx, kHatId, *m_hatCtrl, heights, kHeightsChangedMessage, 0);
    pvcui::DDX_Distance(dx, kHatId, *m_hatCtrl, m_hat);
    pvcui::DDX_DistanceControl(dx, kHighWaterId, *m_highWaterCtrl, heights, kHeightsChangedMessage, 0);
    pvcui::DDX_Distance(dx, kHighWaterId, *m_highWaterCtrl, m_highWater);
    dx.PrepareCtrl(kHighWaterDatumId);
    dx.PrepareCtrl(kAboveHatId);
    dx.PrepareCtrl(kAboveHighWaterId);
    // Saving reads the mode from the radio buttons. Loading checks the button for the mode, which
    // unchecks its sibling but, unlike a user's click, does not emit clicked, so
    // OnHeightsChanged() is not run.
    if (dx.m_bSaveAndValidate)
        m_mode = m_aboveHighWater->isChecked() ? 1 : 0;
    else
    {
        (m_mode == 1 ? m_aboveHighWater : m_aboveHat)->setChecked(true);
        // The obstruction follows the levels just shown.
        m_obstructionCtrl->setEnabled(IsDatumKnown());
    }
    dx.PrepareCtrl(kVesselId);
    if (!dx.m_bSaveAndValidate)
        m_vesselLink->setText(m_vesselText);
}

void CPortPageClearance::RefreshFromModel()
{
    CPredictorPort* port = Port();
    const double d = port ? InMetres(port->GetDatumOffset()) : 0;
    FitFooter(*this, port ? port->GetHeightsDatumText() : QString(), m_footer, m_picture, 0);

    const SVesselData vessel = GetVesselData();
    m_vesselText = u"Mast Height %1, Draught %2, Under Keel Allowance %3"_s.arg(
        FormatHeight(InMetres(vessel.mastHeight)), FormatHeight(InMetres(vessel.draught)),
        FormatHeight(InMetres(vessel.underKeelAllowance)));

    m_picture->SetBitmap(GetPictureResource(), 1, 0xFFFFFF);

    // The range is held on the station's datum and shown on the one in use: 1.5 m with an offset
    // of -3 m reads -1.5 m.
    const double lower = InMetres(m_lowerSafe) + d, upper = InMetres(m_upperSafe) + d;
    // The controls get the page's values after this.
    const bool known = IsDatumKnown(m_mode == 1 ? m_highWater : m_hat);
    m_range->setText(GetRangeText(m_hasData, known, FormatHeight(lower), FormatHeight(upper),
                                  InMetres(m_upperSafe) > InMetres(m_lowerSafe)));

    const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr;
    m_title->setText(u"Here you can set up local information about %1"_s.arg(
        station ? station->GetStationName() : QString()));
    QString datum = port ? port->GetDatumName() : QString();
    if (datum.isEmpty())
        datum = u"Chart Datum"_s;
    m_depthDatum->setText(u"Below "_s + datum + u". Use a negative number to describe a drying height."_s);
    m_hatDatum->setText(u"above "_s + datum + u" )"_s);
    m_highWaterDatum->setText(u"above "_s + datum + u" )"_s);
    update();
}

bool CPortPageClearance::StoreToModel()
{
    CPredictorPort* port = Port();
    const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr;
    if (!station)
        return false;
    const double d = port ? InMetres(port->GetDatumOffset()) : 0;
    // Undoes the shifts made on loading: a held depth of 7 m with an offset of -2 m is stored as 5
    // m. The obstruction is a height above a level, not above a datum, and goes in unshifted.
    if (!CStore::SetPortData(CPortStorage{&station->GetLongName()}, m_mode == 0, m_obstruction,
                             M(InMetres(m_depth) + d), M(InMetres(m_hat) - d), M(InMetres(m_highWater) - d)))
    {
        // The range stays as it was and the page stays modified, so Apply can be tried again.
        mfcx::GetInteraction().MessageBox(
            this,
            u"The clearance information could not be saved to \"%1\"."_s.arg(CStore::GetStoreFilePath()),
            u"Zelvane"_s, mfcx::MB_OK | mfcx::MB_ICONERROR);
        return false;
    }
    // Set first, because UpdateSafeHeights() passes the flag to the port with the new range; the
    // sheet's pages are refreshed after that, so they can show both.
    m_hasData = true;
    UpdateSafeHeights();
    ClearModified();
    if (m_sheet)
        m_sheet->RefreshPages();
    return true;
}

// Runs on a radio click or a distance control's change message. The safe range is left alone here;
// StoreToModel() recalculates it once the entries are saved.
void CPortPageClearance::OnHeightsChanged()
{
    m_obstructionCtrl->setEnabled(IsDatumKnown());
    OnChangeCommand();
}

// The vessel's figures are not entered on this page, so the range follows them without Apply. On a
// sheet all pages are refreshed, as the port's range has changed for them too.
void CPortPageClearance::OnVesselChanged()
{
    UpdateSafeHeights();
    if (m_sheet)
        m_sheet->RefreshPages();
    else
        RequestRefresh();
}

// Takes the message the distance controls were given in DoDataExchange(). The type test comes
// first, as the cast is valid for that event class only; other events go to the base class.
bool CPortPageClearance::event(QEvent* event)
{
    if (event->type() == mfcx::CMessageEvent::EventType() &&
        static_cast<mfcx::CMessageEvent*>(event)->m_message == kHeightsChangedMessage)
    {
        OnHeightsChanged();
        return true;
    }
    return CPredictorPage::event(event);
}

void CPortPageClearance::resizeEvent(QResizeEvent* event)
{
    CPredictorPage::resizeEvent(event);
    // Follows the base class, so the test uses the height the picture has once that handler is
    // through.
    ShowPictureOrHint();
}

// Up to 50 pixels the hint takes the picture's place; from 51 the picture shows.
void CPortPageClearance::ShowPictureOrHint()
{
    const bool low = m_picture->height() <= 50;
    m_picture->setVisible(!low);
    m_hint->setVisible(low);
}
} // namespace hv
