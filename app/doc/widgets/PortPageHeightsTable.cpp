/*
 * Shows the port's tide heights as a table at an interval picked in a combo. The constructor lays
 * out the controls, and OnInitPage attaches the table window to the text control with the id
 * kTableId, gives it the scroll bar and fills the combo. Each refresh fits the footer first and
 * then hands the table the prediction time, the interval and the safe height range. A pick in the
 * combo refreshes directly, while a resize only requests a refresh.
 */
#include "doc/widgets/PortPageHeightsTable.h"

#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PageText.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/TideHeightsTableWnd.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr mfcx::SLayoutItem kHeightsTableLayout[] = {
    {1000, 1, 1}, {1220, 1, 2}, {1073, 2, 2}, {1071, 2, 2}, {1214, 1, 2}};
} // namespace

CPortPageHeightsTable::CPortPageHeightsTable(CPredictor* predictor)
    : CPredictorPage(predictor, u"Heights"_s, listenPredictionTime | listenValueFormats | listenPalette),
      m_interval(new QComboBox(this)), m_scrollBar(new QScrollBar(Qt::Horizontal, this)),
      m_table(new CTideHeightsTableWnd(AsPort(predictor))),
      m_footer(MakeStatic(this, kFooterId, u"Footer"_s, {7, 169, 264, 8}))
{
    for (const mfcx::SLayoutItem& item : kHeightsTableLayout)
        GetLayout().AddItem(item);
    // OnInitPage attaches m_table by this id, so the text control has to be on the page before
    // then.
    PlaceControl(this, new QPlainTextEdit(this), kTableId, {7, 7, 264, 151});
    auto* label = new QLabel(u"Interval between predictions"_s, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    PlaceControl(this, label, kIntervalLabelId, {7, 181, 183, 8});
    PlaceControl(this, m_interval, kIntervalId, {195, 179, 76, 90});
    m_interval->resize(m_interval->width(), m_interval->sizeHint().height());
    PlaceControl(this, m_scrollBar, kScrollBarId, {7, 157, 264, 8});
    // The activated signal comes from a pick by the user, so the selections AddInterval makes
    // while filling the combo cause no refresh.
    connect(m_interval, &QComboBox::activated, this, [this] { OnSelendokInterval(); });
    resize(mfcx::DialogUnitsToPixels(font(), QSize(278, 194)));
    // The sheet's Print (Ctrl+P) is the table's own.
    OnCommand(mfcx::ID_FILE_PRINT, [this](int) { m_table->OnCommand(CTableWnd::kPrintId); });
}

CPortPageHeightsTable::~CPortPageHeightsTable()
{
    // The table is created without a parent. Once it has one, Qt deletes it along with that
    // parent; a page destroyed before then has to delete it here.
    if (!m_table->parent())
        delete m_table;
}

void CPortPageHeightsTable::AddInterval(const QString& text, int minutes)
{
    m_interval->addItem(text);
    const int index = m_interval->count() - 1;
    m_intervals.push_back({minutes, index});
    // findText answers the first match, so a text added twice selects the earlier item and
    // GetSelectedMinutes gives that item's minutes.
    m_interval->setCurrentIndex(m_interval->findText(text));
}

int CPortPageHeightsTable::GetSelectedMinutes() const
{
    // Without a selection the index is -1, which matches no stored index, so the loop falls
    // through to 60.
    const int selected = m_interval->currentIndex();
    for (const SInterval& interval : m_intervals)
        if (interval.index == selected)
            return interval.minutes;
    return 60;
}

void CPortPageHeightsTable::OnInitPage()
{
    CPredictorPage::OnInitPage();
    m_table->Attach(kTableId, this);
    m_table->SetScrollBar(m_scrollBar, true);
    // Both are emptied together, since the stored indexes are combo rows and would be wrong
    // against a combo filled a second time.
    m_interval->clear();
    m_intervals.clear();
    AddInterval(u"5 Minutes"_s, 5);
    AddInterval(u"10 Minutes"_s, 10);
    AddInterval(u"20 Minutes"_s, 20);
    AddInterval(u"30 Minutes"_s, 30);
    // Each call selects the item it adds, so the last one added is the interval the page opens
    // with.
    AddInterval(u"1 Hour"_s, 60);
    ArrangeForTemplate(*this, QSize(278, 194));
}

void CPortPageHeightsTable::RefreshFromModel()
{
    // The footer comes first because fitting it can change the table's height; the data further
    // down then goes into a table of settled size.
    QString text;
    AppendLine(text, GetStationNotes(GetPredictor()));
    CPredictorPort* port = AsPort(GetPredictor());
    if (port)
        AppendLine(text, port->GetHeightsDatumText());
    // The scroll bar stays right under the shortened table.
    FitFooter(*this, text, m_footer, m_table, 0, {}, {kScrollBarId});

    pvc::CDistance low(0, pvc::CDistance::Metres), high(0, pvc::CDistance::Metres);
    const bool found = port && port->GetSafeHeightRange(low, high);
    // Without a port found is false and both limits are 0 m. Unlike the graph page, this one
    // passes found on even when the lower limit is not below the upper.
    m_table->SetData(GetPredictionTime(), GetSelectedMinutes(), found, low.GetValue(pvc::CDistance::Metres),
                     high.GetValue(pvc::CDistance::Metres));
}

void CPortPageHeightsTable::OnSelendokInterval()
{
    RefreshFromModel();
}

void CPortPageHeightsTable::OnHScroll(int code, int position)
{
    m_table->OnScrollCommand(code, position);
}

void CPortPageHeightsTable::resizeEvent(QResizeEvent* event)
{
    CPredictorPage::resizeEvent(event);
    if (IsInitialised())
        RequestRefresh();
}
} // namespace hv
