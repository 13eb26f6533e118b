/*
 * Turns a port's predicted heights into a rich-text list of the periods above a threshold typed in
 * a box under it. Heights live in two frames: the box holds metres over the chosen datum, while
 * m_height and the scan use the station's own, so the datum offset is added on the way to the box
 * or the text and subtracted on the way back. OnInitPage fills the box, RefreshFromModel reads it
 * through ReadHeight and hands the result to BuildDocument. A change of units or datum goes
 * through OnValueFormatsPublished, which must rewrite the box before the next read.
 */
#include "doc/widgets/PortPageStats.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/widgets/PeriodTable.h"
#include "doc/widgets/PortPageParts.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "pvcui/widgets/DistanceCtrl.h"
#include "rtf/Document.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// Heights of tide beyond this, either way, are typing slips, not heights: the page keeps the last one.
constexpr double kLargestHeight = 10000;
constexpr double kDefaultHeightAboveDatum = 5;

pvc::CDistance StatsMetres(double metres)
{
    return pvc::CDistance(metres, pvc::CDistance::Metres);
}

// Falls back to one default database, shared for the life of the process, when the application has
// no formats or no height formatters, so the result is not null and the box can still be bound.
std::shared_ptr<pvcui::CDistanceFormatterDB> StatsHeightDB()
{
    if (SValueFormats* formats = GetApplicationValueFormats())
        if (auto db = CAccess_ValueFormats(*formats).GetHeightFormatterDB())
            return db;
    static const auto fallback = std::make_shared<pvcui::CDistanceFormatterDB>();
    return fallback;
}

// Zero when AsPort yields no port, which leaves heights unchanged by the conversions.
pvc::CDistance DatumOffset(CPredictor* predictor)
{
    const CPredictorPort* port = AsPort(predictor);
    return port ? port->GetDatumOffset() : StatsMetres(0);
}

void AddStyledParagraph(rtf::Document& document, const QString& text)
{
    document.AddParagraph(rtf::Paragraph(rtf::Text(text, CPortPageStats::kStyleTable), 0));
}
} // namespace

CPortPageStats::CPortPageStats(CPredictor* predictor)
    : CStatisticsPage(predictor, std::make_unique<CMyTer>(), u"High"_s),
      m_heightCtrl(new pvcui::CDistanceCtrl(this)), m_footer(new QLabel(u"Footer"_s, this)),
      m_datumOffset(StatsMetres(0))
{
    auto* label = new QLabel(u"Minimum height "_s, this);
    mfcx::SetDlgCtrlID(label, kHeightLabelId);
    // A one-line box of the template's size; the layout would stretch the edit otherwise.
    PlaceControl(this, m_heightCtrl, kHeightId, {0, 0, 62, 12});
    m_heightCtrl->setFixedSize(m_heightCtrl->size());
    mfcx::SetDlgCtrlID(m_footer, kFooterId);
    m_footer->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_heightCtrl);
    row->addStretch(1);
    // The cast relies on the base page having installed a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->addLayout(row);
    layout->addWidget(m_footer);
    // The first item gets the stretch; the row and the footer added here keep the default of 0 and
    // so do not compete for spare height.
    layout->setStretch(0, 1);
}

CPortPageStats::~CPortPageStats() = default;

void CPortPageStats::OnInitPage()
{
    CStatisticsPage::OnInitPage();
    GetRichText()->SetBackgroundColor(mfcx::GetSysColor(this, mfcx::COLOR_BTNFACE));
    // Bound before the first refresh reads it; the exchange finds it bound.
    if (!m_heightCtrl->IsAttached() && m_heightCtrl->Attach(StatsHeightDB(), false))
        m_heightCtrl->SetNotifyMessages(kRefreshMessage, 0, nullptr);
    // Recorded together with the value it goes into, because OnValueFormatsPublished subtracts
    // this very offset to get the station's height back. With an offset of 2 m the box starts at 7
    // m while m_height is 5.
    m_datumOffset = DatumOffset(GetPredictor());
    m_height = kDefaultHeightAboveDatum;
    m_heightCtrl->SetValue(StatsMetres(kDefaultHeightAboveDatum + pvc::Metres(m_datumOffset)));
}

void CPortPageStats::DoDataExchange(mfcx::CDataExchange& dx)
{
    // Only bound: the value lives in the box, and the refresh reads it there.
    pvcui::DDX_DistanceControl(dx, kHeightId, *m_heightCtrl, StatsHeightDB(), kRefreshMessage, 0);
}

// Subtracts the offset in force now: 7.5 m in the box with an offset of 2.5 m gives 5 m. A value
// that is not finite or lies beyond the limit leaves m_height alone, so the previous height comes
// back. The limit is tested on the shown value, before the offset is taken off, and 10000 itself
// still passes.
double CPortPageStats::ReadHeight()
{
    const double shown = pvc::Metres(m_heightCtrl->GetValue());
    if (std::isfinite(shown) && std::fabs(shown) <= kLargestHeight)
        m_height = shown - pvc::Metres(DatumOffset(GetPredictor()));
    return m_height;
}

// With the box at 7 m, an old offset of 2 m and a new one of 3 m, the station's height is 5 m and
// the box becomes 8 m.
void CPortPageStats::OnValueFormatsPublished()
{
    const pvc::CDistance offset = DatumOffset(GetPredictor());
    if (m_heightCtrl->IsAttached())
    {
        // The station's height stays: the box shows it over the new datum, in the new unit.
        const double shown = pvc::Metres(m_heightCtrl->GetValue());
        const double height = std::isfinite(shown) && std::fabs(shown) <= kLargestHeight
                                  ? shown - pvc::Metres(m_datumOffset)
                                  : m_height;
        // The height has been taken out above, before the format changes, and is put back
        // afterwards, so the box ends with the converted value whatever reformatting did to its
        // number.
        m_heightCtrl->RefreshFormat();
        m_heightCtrl->SetValue(StatsMetres(height + pvc::Metres(offset)));
    }
    // Replaced only now that the old offset has been used; from here it matches the box again.
    m_datumOffset = offset;
    RequestRefresh();
}

void CPortPageStats::RefreshFromModel()
{
    const CPredictorTimeZone zone(GetPredictor(), GetTimeZoneMode());
    // The window starts at midnight in the display zone: a prediction time of 10:47 on 14 March
    // gives 00:00 on 14 March.
    m_start = GetPredictionTime().Truncate(pvc::CDateTime::Day, zone.GetDisplayZone(),
                                           pvc::CDateTime::AutomaticDst);
    rtf::Document document(true, true);
    // The automatic colour (0), not black: the text takes the page's colour, which a sheet at night
    // changes; paper prints it black.
    document.AddCharStyle(rtf::CharStyle(kStyleTable, false, false, 0));
    document.AddCharStyle(rtf::CharStyle("styleBold", true, false, 0));
    BuildDocument(document, m_start, ReadHeight());
    if (const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr)
        if (const QString notes = station->GetNotes(u"\n"_s); !notes.isEmpty())
            for (const QString& line : notes.split(u'\n'))
                AddStyledParagraph(document, line);
    document.AddParagraph(rtf::Paragraph());
    GetRichText()->SetBackgroundColor(mfcx::GetSysColor(this, mfcx::COLOR_BTNFACE));
    GetRichText()->SetRTF(document.Write());
    const CPredictorPort* port = AsPort(GetPredictor());
    m_footer->setText(port ? port->GetHeightsDatumText() : QString());
}

// Adds the heading, then one sentence or the period table, then an empty paragraph. The scan
// compares in the station's datum; only the figure in the text has the offset added.
void CPortPageStats::BuildDocument(rtf::Document& document, const pvc::CDateTime& start, double height)
{
    CPredictorPort* port = AsPort(GetPredictor());
    SPeriodScan scan;
    // The comparison is strict, so a minute exactly at the height is not over it. Having no port
    // is reported like a failed scan.
    if (port)
        scan = ScanPeriods(*port, start, [height](double h) { return h > height; });
    else
        scan.unable = true;

    const QString shown = FormatHeight(height + pvc::Metres(DatumOffset(GetPredictor())));
    QString heading = u"Predicted periods when the tide is over "_s + shown + u" (entered below)"_s;
    if (const QString datum = port ? port->GetDatumName() : QString(); !datum.isEmpty())
        heading += u" above "_s + datum;
    heading += u" for the next "_s + QString::asprintf("%g", kPeriodWindowDays) + u" days."_s;
    AddStyledParagraph(document, heading);

    // Tested first because a scan that was unable can have an empty list too, as with no port, and
    // would otherwise read as never over.
    if (scan.unable)
        AddStyledParagraph(document, u"Unable to predict heights for this port"_s);
    else if (scan.periods.empty())
        AddStyledParagraph(document, u"The water level is never over "_s + shown);
    else if (scan.IsAlways())
        AddStyledParagraph(document, u"The water level is always over "_s + shown);
    else
    {
        const CPredictorTimeZone zone(GetPredictor(), GetTimeZoneMode());
        AddPeriodTable(document, scan.periods, start, start + pvc::CDateTimeSpan::FromDays(kPeriodWindowDays),
                       zone.GetDisplayZone(), kStyleTable);
    }
    document.AddParagraph(rtf::Paragraph());
}
} // namespace hv
