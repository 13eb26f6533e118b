/*
 * Lays out the rates page and feeds its table. The constructor places the controls, OnInitPage
 * attaches the table and fills the combo, and from then on a model refresh or a new interval both
 * go through RefreshFromModel, which hands the prediction time and interval code to the table.
 */
#include "doc/widgets/StreamPageRateTable.h"

#include "doc/Interests.h"
#include "doc/PredictorStream.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/StreamRatesTableWnd.h"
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
constexpr mfcx::SLayoutItem kRateTableLayout[] = {{1000, 1, 1}, {1220, 1, 2}, {1073, 2, 2}, {1071, 2, 2}};
} // namespace

CStreamPageRateTable::CStreamPageRateTable(CPredictor* predictor)
    : CPredictorPage(predictor, u"Rates"_s, listenPredictionTime | listenValueFormats | listenPalette),
      m_interval(new QComboBox(this)), m_scrollBar(new QScrollBar(Qt::Horizontal, this)),
      m_table(new CStreamRatesTableWnd(dynamic_cast<CPredictorStream*>(predictor)))
{
    for (const mfcx::SLayoutItem& item : kRateTableLayout)
        GetLayout().AddItem(item);
    // A plain control holds the place and id to which OnInitPage attaches the table.
    PlaceControl(this, new QPlainTextEdit(this), kTableId, {7, 7, 264, 154});
    PlaceControl(this, m_scrollBar, kScrollBarId, {7, 163, 264, 8});
    auto* label = new QLabel(u"Interval between predictions"_s, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PlaceControl(this, label, kIntervalLabelId, {40, 177, 150, 8});
    PlaceControl(this, m_interval, kIntervalId, {195, 175, 76, 90});
    // The placed height gives way to the combo's own natural height.
    m_interval->resize(m_interval->width(), m_interval->sizeHint().height());
    connect(m_interval, &QComboBox::activated, this, [this] { OnSelendokInterval(); });
    resize(mfcx::DialogUnitsToPixels(font(), QSize(278, 194)));
    // The sheet's Print (Ctrl+P) is the table's own.
    OnCommand(mfcx::ID_FILE_PRINT, [this](int) { m_table->OnCommand(CTableWnd::kPrintId); });
}

CStreamPageRateTable::~CStreamPageRateTable()
{
    // The table is made without a parent. Once it has one, Qt deletes it with that parent; a page
    // that was never initialised must delete it here.
    if (!m_table->parent())
        delete m_table;
}

int CStreamPageRateTable::GetSelectedCode() const
{
    // With no selection the index is -1, which the loop must not match against unfilled entries of
    // -1. Index 2 matches the third entry and gives code 3, 20 minutes.
    const int selected = m_interval->currentIndex();
    for (int code = 1; code <= 4; ++code)
        if (selected >= 0 && m_items[code - 1] == selected)
            return code;
    return 5;
}

void CStreamPageRateTable::OnInitPage()
{
    CPredictorPage::OnInitPage();
    m_table->Attach(kTableId, this);
    m_table->SetScrollBar(m_scrollBar, true);
    // Cleared first, so that a second initialisation does not double the items.
    m_interval->clear();
    const QString items[] = {u"5 Minutes"_s, u"10 Minutes"_s, u"20 Minutes"_s, u"30 Minutes"_s, u"1 Hour"_s};
    for (int i = 0; i < 5; ++i)
    {
        m_interval->addItem(items[i]);
        m_items[i] = m_interval->count() - 1;
    }
    // Setting the index from code does not emit activated, so the table is not rebuilt here.
    m_interval->setCurrentIndex(m_items[4]);
    ArrangeForTemplate(*this, QSize(278, 194));
}

void CStreamPageRateTable::RefreshFromModel()
{
    m_table->SetData(GetPredictionTime(), GetSelectedCode());
}

void CStreamPageRateTable::OnSelendokInterval()
{
    RefreshFromModel();
}

void CStreamPageRateTable::OnHScroll(int code, int position)
{
    m_table->OnScrollCommand(code, position);
}
} // namespace hv
