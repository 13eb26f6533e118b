#include "doc/widgets/PortPageExtreme.h"

#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PageText.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/TideExtremeWnd.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
constexpr mfcx::SLayoutItem kExtremeLayout[] = {{1000, 1, 1}, {1220, 2, 1}, {1214, 1, 2}};
} // namespace

CPortPageExtreme::CPortPageExtreme(CPredictor* predictor, bool graphPage)
    : CPredictorPage(predictor, u"HWLW"_s, listenPredictionTime | listenValueFormats | listenPalette),
      m_graphPage(graphPage), m_table(new CTideExtremeWnd(AsPort(predictor), graphPage)),
      m_scrollBar(new QScrollBar(Qt::Vertical, this)),
      m_footer(MakeStatic(this, kFooterId, u"Footer"_s, {7, 184, 264, 8}))
{
    for (const mfcx::SLayoutItem& item : kExtremeLayout)
        GetLayout().AddItem(item);
    // The item the table takes the place of.
    PlaceControl(this, new QPlainTextEdit(this), kTableId, {7, 7, 250, 171});
    PlaceControl(this, m_scrollBar, kScrollBarId, {261, 7, 10, 171});
    // The same template size is given to ArrangeForTemplate in OnInitPage, so change both
    // together.
    resize(mfcx::DialogUnitsToPixels(font(), QSize(278, 194)));
    // The sheet's Print (Ctrl+P) is the table's own.
    OnCommand(mfcx::ID_FILE_PRINT, [this](int) { m_table->OnCommand(CTableWnd::kPrintId); });
}

// The table is created without a parent. If the page was never initialised, nothing else would
// delete it; once it has a parent, Qt deletes it along with that parent.
CPortPageExtreme::~CPortPageExtreme()
{
    if (!m_table->parent())
        delete m_table;
}

void CPortPageExtreme::OnInitPage()
{
    CPredictorPage::OnInitPage();
    // Must precede the arranging below, which should find the table and not the control it
    // replaces.
    m_table->Attach(kTableId, this);
    // The bar's own steps move its value, which scrolls the table.
    m_table->SetScrollBar(m_scrollBar, false);
    ArrangeForTemplate(*this, QSize(278, 194));
}

// A predictor that is no port yields only the station notes; the other lines need port data.
QString CPortPageExtreme::MakeFooterText(CPredictor* predictor)
{
    QString text;
    CPredictorPort* port = AsPort(predictor);
    if (port && port->IsHighLowWaterApproximate())
        AppendLine(text, GetApproximateMark() + u" Prediction approximate"_s);
    if (port && !port->IsHeightAvailable())
        AppendLine(text, u"Insufficient source data inhibits the computation of full predictions for this "
                         u"tidal station"_s);
    AppendLine(text, GetStationNotes(predictor));
    if (port)
        AppendLine(text, port->GetHeightsDatumText());
    return text;
}

void CPortPageExtreme::RefreshFromModel()
{
    // The table gets its data before the footer is fitted against it.
    m_table->SetData(GetPredictionTime());
    // The scroll bar keeps the table's height.
    FitFooter(*this, MakeFooterText(GetPredictor()), m_footer, m_table, 0, {kScrollBarId});
}

void CPortPageExtreme::OnVScroll(int code, int position)
{
    m_table->OnScrollCommand(code, position);
}
} // namespace hv
