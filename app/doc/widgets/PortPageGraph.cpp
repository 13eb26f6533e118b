/*
 * Draws a port's tide height graph for the prediction time over a duration picked in a combo, with
 * a footer of notes below it. The constructor places the controls for a fixed template size, and
 * OnInitPage then fits them to the page's real size. A pick in the combo is copied into
 * m_durationIndex and a refresh is requested. RefreshFromModel reads that index, not the combo,
 * feeds the graph and then fits the footer, which takes the height it needs from the graph.
 */
#include "doc/widgets/PortPageGraph.h"

#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PageText.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/TideHeightWnd.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"

#include <QComboBox>
#include <QLabel>

#include <array>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// The ids repeat kGraphId, kDurationId, kDurationLabelId and kFooterId, so a number changed in the
// header has to be changed here too.
constexpr mfcx::SLayoutItem kGraphLayout[] = {{1000, 1, 1}, {1085, 2, 2}, {1059, 2, 2}, {1214, 1, 2}};

struct SDuration
{
    const char* text;
    int hours;
};
// The combo is filled in this order, so its index is also an index into this table. The page
// starts at index 3, which is 1 day or 24 hours; a row put in before it would change that default.
constexpr std::array<SDuration, 11> kDurations = {{{" 3 Hours", 3},
                                                   {" 6 Hours", 6},
                                                   {"12 Hours", 12},
                                                   {" 1 Day", 24},
                                                   {" 2 Days", 48},
                                                   {" 4 Days", 96},
                                                   {" 7 Days", 168},
                                                   {"14 Days", 336},
                                                   {"21 Days", 504},
                                                   {"28 Days", 672},
                                                   {"31 Days", 744}}};
} // namespace

CPortPageGraph::CPortPageGraph(CPredictor* predictor)
    : CPredictorPage(predictor, u"Graph"_s, listenPredictionTime | listenValueFormats | listenPalette),
      m_graph(new CTideHeightWnd(AsPort(predictor), this)), m_duration(new QComboBox(this)),
      m_footer(MakeStatic(this, kFooterId, u"Footer"_s, {7, 184, 170, 8}))
{
    for (const mfcx::SLayoutItem& item : kGraphLayout)
        GetLayout().AddItem(item);
    PlaceControl(this, m_graph, kGraphId, {7, 7, 265, 145});
    for (const SDuration& d : kDurations)
        m_duration->addItem(QString::fromLatin1(d.text));
    PlaceControl(this, m_duration, kDurationId, {222, 180, 50, 90});
    // The 90 units above are far more than a closed combo needs, so only the width is kept.
    // RefreshFromModel later passes this height on as the footer's minimum.
    m_duration->resize(m_duration->width(), m_duration->sizeHint().height());
    connect(m_duration, &QComboBox::activated, this, [this] { OnSelchangeDuration(); });
    auto* label = new QLabel(u"Duration"_s, this);
    PlaceControl(this, label, kDurationLabelId, {181, 184, 38, 8});
    resize(mfcx::DialogUnitsToPixels(font(), QSize(279, 199)));
    // The sheet's Print (Ctrl+P) is the graph's own.
    OnCommand(mfcx::ID_FILE_PRINT, [this](int)
              { m_graph->OnCmdMsg(CTideHeightWnd::kCommandPrint, mfcx::ECmdCode::command, nullptr); });
}

CPortPageGraph::~CPortPageGraph() = default;

int CPortPageGraph::GetSpanHours(int index)
{
    // The sign is tested before the cast, so -1, a combo's index for no selection, gives 6 hours,
    // as does 11, one past the end. Index 4 gives 48.
    return index >= 0 && std::size_t(index) < kDurations.size() ? kDurations[std::size_t(index)].hours : 6;
}

QString CPortPageGraph::GetSafeHeightLine(bool found, double lower, double upper)
{
    if (!found)
        return u"No clearance heights or depths have been set"_s;
    // Equal limits leave no safe height either: 2.0 and 2.0 give the message, 1.5 and 2.0 an empty
    // string.
    if (lower >= upper)
        return u"There are no safe heights of tide"_s;
    return {};
}

void CPortPageGraph::OnInitPage()
{
    CPredictorPage::OnInitPage();
    // The constructor placed the controls for this same 279 by 199, so the two sizes have to
    // change together.
    ArrangeForTemplate(*this, QSize(279, 199));
    // The balloon is owned by the graph's window and the readout ticks every quarter second.
    m_graph->StartReadout();
}

void CPortPageGraph::DoDataExchange(mfcx::CDataExchange& dx)
{
    // Setting the index from code does not emit activated, so writing it back starts no second
    // refresh.
    if (dx.m_bSaveAndValidate)
        m_durationIndex = m_duration->currentIndex();
    else
        m_duration->setCurrentIndex(m_durationIndex);
}

void CPortPageGraph::RefreshFromModel()
{
    const int span = GetSpanHours(m_durationIndex);
    const pvc::CDateTime time = GetPredictionTime();
    pvc::CDistance low(0, pvc::CDistance::Metres), high(0, pvc::CDistance::Metres);
    CPredictorPort* port = AsPort(GetPredictor());
    // Without a port the call is skipped and both limits stay at 0 m.
    const bool found = port && port->GetSafeHeightRange(low, high);
    const double lower = low.GetValue(pvc::CDistance::Metres), upper = high.GetValue(pvc::CDistance::Metres);
    // The graph gets a safe range only when it is not empty. The footer gets the bare found flag,
    // so it can tell limits that are not set from limits that leave no safe height.
    m_graph->SetPeriod(time, span, found && upper > lower, lower, upper);

    QString text;
    AppendLine(text, GetSafeHeightLine(found, lower, upper));
    AppendLine(text, GetStationNotes(GetPredictor()));
    if (port)
        AppendLine(text, port->GetHeightsDatumText());
    FitFooter(*this, text, m_footer, m_graph, m_duration->height());
}

void CPortPageGraph::OnSelchangeDuration()
{
    // This has to come before the refresh, which reads m_durationIndex; otherwise the graph would
    // keep the former span.
    UpdateData(true);
    RequestRefresh();
}

void CPortPageGraph::resizeEvent(QResizeEvent* event)
{
    CPredictorPage::resizeEvent(event);
    // The graph is sampled again at its new width when the page is shown.
    if (IsInitialised())
        RequestRefresh();
}
} // namespace hv
