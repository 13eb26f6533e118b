/*
 * Draws a port's clearance at the prediction time. Each refresh collects seven levels in metres:
 * the tide and, where it can give one, the reference level from the predictor, the vessel's three
 * figures, and the rest from the port's stored record. The diagram gets them only when both a
 * height of tide and a record were found, and is cleared otherwise. Separately, refreshes and
 * resizes decide by the diagram's height alone whether it or the hint is visible.
 */
#include "doc/widgets/PortPageClearanceDiagram.h"

#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/ShellHooks.h"
#include "doc/Store.h"
#include "doc/widgets/ClearanceWnd.h"
#include "doc/widgets/PortPageParts.h"
#include "mfcx/widgets/DynamicDialog.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr mfcx::SLayoutItem kDiagramLayout[] = {{1114, 1, 1}, {1141, 1, 0}, {1214, 1, 2}};
constexpr QSize kDiagramTemplateSize(279, 199);

double DiagramInMetres(const pvc::CDistance& d)
{
    return d.GetValue(pvc::CDistance::Metres);
}
} // namespace

CPortPageClearanceDiagram::CPortPageClearanceDiagram(CPredictor* predictor)
    : CPredictorPage(predictor, u"Clearance"_s, listenPredictionTime | listenValueFormats | listenPalette),
      m_diagram(new CClearanceWnd(predictor, this)),
      m_hint(MakeStatic(this, kHintId, u"Expand this dialog to display a diagram"_s, {7, 7, 264, 16})),
      m_footer(MakeStatic(this, kFooterId, u"Height units"_s, {7, 188, 264, 8}))
{
    for (const mfcx::SLayoutItem& item : kDiagramLayout)
        GetLayout().AddItem(item);
    PlaceControl(this, m_diagram, kDiagramId, {7, 7, 264, 178});
    // Hint and diagram share the top left corner (7, 7), so only one of them may be visible at a
    // time.
    m_hint->hide();
    // The vessel's draught, allowance and mast height are entered on the options' vessel page.
    m_diagram->SetVesselLinkHandler([] { ShowOptionsPage(0); });
    resize(mfcx::DialogUnitsToPixels(font(), kDiagramTemplateSize));
}

CPortPageClearanceDiagram::~CPortPageClearanceDiagram() = default;

void CPortPageClearanceDiagram::OnInitPage()
{
    CPredictorPage::OnInitPage();
    ArrangeForTemplate(*this, kDiagramTemplateSize);
    ShowDiagramOrHint();
}

void CPortPageClearanceDiagram::RefreshFromModel()
{
    CPredictorPort* port = AsPort(GetPredictor());
    FitFooter(*this, port ? port->GetHeightsDatumText() : QString(), m_footer, m_diagram, 0, {kHintId});
    ShowDiagramOrHint();

    ClearanceLevels levels{};
    pvc::CDistance tide;
    // True only with a non-null port, which is what lets the SetData call below use port
    // unchecked.
    const bool predicted = port && port->GetHeightAt(tide, GetPredictionTime());
    levels[ClearanceTide] = DiagramInMetres(tide);
    const SVesselData vessel = GetVesselData();
    levels[ClearanceMast] = DiagramInMetres(vessel.mastHeight);
    levels[ClearanceDraught] = DiagramInMetres(vessel.draught);
    levels[ClearanceAllowance] = DiagramInMetres(vessel.underKeelAllowance);

    bool aboveHat = true;
    bool found = false;
    pvc::CDistance obstruction, depth, storedHat, storedHighWater;
    const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr;
    if (station)
        found = CStore::GetPortData(CPortStorage{&station->GetLongName()}, aboveHat, obstruction, depth,
                                    storedHat, storedHighWater);
    levels[ClearanceObstruction] = DiagramInMetres(obstruction);
    levels[ClearanceDepth] = DiagramInMetres(depth);
    pvc::CDistance reference;
    // The predictor's reference level wins over the stored one: with 5.5 m predicted and 4.2 m
    // stored, 5.5 is used. The stored value counts only when there is no port or it gives no
    // answer.
    if (aboveHat)
        levels[ClearanceHighWater] =
            DiagramInMetres(port && port->GetHighestAstronomicalTide(reference) ? reference : storedHat);
    else
        levels[ClearanceHighWater] =
            DiagramInMetres(port && port->GetHighestHighWater(reference) ? reference : storedHighWater);

    if (predicted && found)
        m_diagram->SetData(levels, aboveHat, port->GetDatumOffset());
    else
        m_diagram->ClearData();
    m_diagram->update();
}

void CPortPageClearanceDiagram::resizeEvent(QResizeEvent* event)
{
    CPredictorPage::resizeEvent(event);
    ShowDiagramOrHint();
}

void CPortPageClearanceDiagram::ShowDiagramOrHint()
{
    // The height is read even while the diagram is hidden, so growing from 50 to 51 pixels brings
    // it back.
    const bool small = m_diagram->height() <= kMinimumDiagramHeight;
    m_diagram->setVisible(!small);
    m_hint->setVisible(small);
}
} // namespace hv
