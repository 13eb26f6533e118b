/*
 * Lists the periods of the coming days in which the water level is safe at a port, with the
 * assumptions above them and the datum below. RefreshFromModel starts from the beginning of the
 * prediction day, has BuildDocument write the periods and sends the result to the rich text
 * control. BuildDocument also fills the title, assumptions and vessel texts, which reach their
 * labels only through DoDataExchange, so an exchange has to follow a refresh. The links lead to
 * the options and to the clearance page, where these assumptions come from.
 */
#include "doc/widgets/PortPageSafe.h"

#include "doc/Feature_Point.h"
#include "doc/Interests.h"
#include "doc/PredictorPort.h"
#include "doc/PropSheet.h"
#include "doc/ShellHooks.h"
#include "doc/Store.h"
#include "doc/widgets/PeriodTable.h"
#include "doc/widgets/PortPageParts.h"
#include "mfcx/widgets/HyperLinkCtrl.h"
#include "mfcx/widgets/SystemMetrics.h"
#include "mfcx/widgets/WindowFacts.h"
#include "rtf/Document.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// Limits are compared and subtracted in metres throughout; the user's unit comes in only with
// FormatHeight.
double SafeInMetres(const pvc::CDistance& d)
{
    return d.GetValue(pvc::CDistance::Metres);
}

// Unlike MakeStatic it sets no position, because these labels go into the page's vertical layout.
QLabel* MakeLabel(QWidget* page, int id, const QString& text)
{
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    mfcx::SetDlgCtrlID(label, id);
    return label;
}

void AddPlainParagraph(rtf::Document& document, const QString& text)
{
    document.AddParagraph(rtf::Paragraph(rtf::Text(text), 0));
}
} // namespace

CPortPageSafe::CPortPageSafe(CPredictor* predictor)
    : CStatisticsPage(predictor, std::make_unique<CMyTer>(), u"Safe"_s),
      m_title(MakeLabel(this, kTitleId,
                        u"Predicted safe water periods for the next N days using these assumptions:"_s)),
      m_assumptions(MakeLabel(this, kAssumptionsId, QString())), m_vesselLink(new mfcx::CHyperLinkCtrl(
                                                                     [](const QString&)
                                                                     {
                                                                         ShowOptionsPage(0);
                                                                         return true;
                                                                     },
                                                                     &mfcx::GetDefaultLinkColour, this)),
      m_footer(MakeLabel(this, kFooterId, u"Footer"_s))
{
    // The assumptions take two lines, which the single-line link cannot show: a label drawn as a link.
    m_assumptions->setTextFormat(Qt::RichText);
    m_assumptions->setCursor(Qt::PointingHandCursor);
    connect(m_assumptions, &QLabel::linkActivated, this, [this](const QString&) { OnAssumptionsClick(); });
    m_vesselLink->setReadOnly(true);
    mfcx::SetDlgCtrlID(m_vesselLink, kVesselId);
    // Relies on the base class having installed a vertical box layout; with any other kind this
    // cast would be invalid.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    layout->insertWidget(0, m_title);
    layout->insertWidget(1, m_assumptions);
    layout->insertWidget(2, m_vesselLink);
    layout->addWidget(m_footer);
    // The three widgets inserted above take rows 0 to 2, so row 3 is the first one the base class
    // added. It gets the spare height; another widget inserted at the top has to raise this
    // number.
    layout->setStretch(3, 1);
}

CPortPageSafe::~CPortPageSafe() = default;

void CPortPageSafe::OnInitPage()
{
    CStatisticsPage::OnInitPage();
    GetRichText()->SetBackgroundColor(mfcx::GetSysColor(this, mfcx::COLOR_BTNFACE));
}

bool CPortPageSafe::OnAssumptionsClick()
{
    CPredictorPort* port = AsPort(GetPredictor());
    // Answers false without a port or while the port has no open sheet, as there is then no page
    // to turn to.
    CPropSheet* sheet = port ? port->GetPropertySheet() : nullptr;
    if (!sheet)
        return false;
    sheet->SetActivePage(port->GetClearancePageIndex());
    return true;
}

void CPortPageSafe::DoDataExchange(mfcx::CDataExchange& dx)
{
    // The controls only show texts, so there is nothing to read back from them.
    if (dx.m_bSaveAndValidate)
        return;
    m_title->setText(m_titleText);
    // Escaping comes before the line breaks are replaced; the other way round the break tags would
    // be escaped too and appear as text.
    QString lines = m_assumptionsText.toHtmlEscaped();
    lines.replace(u"\r\n"_s, u"<br>"_s);
    const COLORREF colour = mfcx::GetDefaultLinkColour(false);
    // A COLORREF keeps red in its lowest byte, while the style wants red first, so the bytes are
    // taken from low to high: 0x00FF0000 becomes #0000ff, which is blue. The text goes in last, so
    // a percent sign with a digit in it is not taken for a place to fill.
    m_assumptions->setText(
        u"<a href=\"clearance\" style=\"color:#%1%2%3\">%4</a>"_s.arg(colour & 0xFF, 2, 16, QChar(u'0'))
            .arg((colour >> 8) & 0xFF, 2, 16, QChar(u'0'))
            .arg((colour >> 16) & 0xFF, 2, 16, QChar(u'0'))
            .arg(lines));
    m_vesselLink->setText(m_vesselText);
}

void CPortPageSafe::RefreshFromModel()
{
    CPredictorPort* port = AsPort(GetPredictor());
    const CPredictorTimeZone zone(GetPredictor(), GetTimeZoneMode());
    // The day is cut off in the zone the page displays, so 14:35 there becomes 00:00 of the same
    // day there, whatever the day is in UTC.
    m_start = GetPredictionTime().Truncate(pvc::CDateTime::Day, zone.GetDisplayZone(),
                                           pvc::CDateTime::AutomaticDst);
    pvc::CDistance lower(0, pvc::CDistance::Metres), upper(0, pvc::CDistance::Metres);
    const bool hasData = port && port->GetSafeHeightRange(lower, upper);

    rtf::Document document(true, true);
    BuildDocument(document, m_start, hasData, SafeInMetres(lower), SafeInMetres(upper));
    // The notes follow the periods, one paragraph for each line.
    if (const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr)
        if (const QString notes = station->GetNotes(u"\n"_s); !notes.isEmpty())
            for (const QString& line : notes.split(u'\n'))
                AddPlainParagraph(document, line);
    // BuildDocument ends with an empty paragraph as well, so the notes have a gap both above and
    // below.
    document.AddParagraph(rtf::Paragraph());
    GetRichText()->SetBackgroundColor(mfcx::GetSysColor(this, mfcx::COLOR_BTNFACE));
    GetRichText()->SetRTF(document.Write());
    m_footer->setText(port ? port->GetHeightsDatumText() : QString());
}

void CPortPageSafe::BuildDocument(rtf::Document& document, const pvc::CDateTime& start, bool hasData,
                                  double lower, double upper)
{
    CPredictorPort* port = AsPort(GetPredictor());
    SPeriodScan scan;
    // The scan needs both a range and a port. A range without a port counts as unable to predict,
    // so it is not mistaken for water that is never safe.
    if (hasData && port)
        scan = ScanPeriods(*port, start, SafeHeightCondition(lower, upper));
    else if (hasData)
        scan.unable = true;

    const SVesselData vessel = GetVesselData();
    m_vesselText = u"Mast Height %1, Draught %2, Under Keel Allowance %3"_s.arg(
        FormatHeight(SafeInMetres(vessel.mastHeight)), FormatHeight(SafeInMetres(vessel.draught)),
        FormatHeight(SafeInMetres(vessel.underKeelAllowance)));

    const QString noData = u"Clearance heights have not yet been set up for this port."_s;
    bool aboveHat = false;
    // All start at 0 m, so a value the store does not fill in reads as zero below.
    pvc::CDistance obstruction(0, pvc::CDistance::Metres), depth = obstruction, hat = obstruction,
                                                           highWater = obstruction;
    if (const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr)
        CStore::GetPortData(CPortStorage{&station->GetLongName()}, aboveHat, obstruction, depth, hat,
                            highWater);
    const double d = port ? SafeInMetres(port->GetDatumOffset()) : 0;
    pvc::CDistance level(0, pvc::CDistance::Metres);
    // The flag chooses the reference level: the highest astronomical tide or the highest high
    // water. If the port cannot answer, the stored value of the same kind is used.
    const bool answered =
        port && (aboveHat ? port->GetHighestAstronomicalTide(level) : port->GetHighestHighWater(level));
    if (!answered)
        level = aboveHat ? hat : highWater;
    if (hasData)
    {
        // The stored depth is reduced by the datum offset: 5 m with an offset of 2 m shows as 3 m.
        // Without a port the offset is 0.
        m_assumptionsText = u"Shallowest depth: "_s + FormatHeight(SafeInMetres(depth) - d);
        if (const QString datum = port ? port->GetDatumName() : QString(); !datum.isEmpty())
            m_assumptionsText += u" below "_s + datum;
        m_assumptionsText += u".\r\n"_s;
        // The level itself is not shown; it only decides on this sentence, which is left out when
        // the port gave no level and the stored one is exactly 0.
        if (answered || SafeInMetres(level) != 0)
            m_assumptionsText +=
                u"Height of lowest obstruction: "_s + FormatHeight(SafeInMetres(obstruction)) + u"."_s;
    }
    else
        m_assumptionsText = noData;

    // The %g format drops trailing zeros, so 7.0 would read "7" and 1.5 would read "1.5".
    m_titleText = u"Predicted safe water periods for the next "_s +
                  QString::asprintf("%g", kPeriodWindowDays) + u" days using these assumptions:"_s;

    // The order of the cases matters: a scan that could not be made may have no periods either, so
    // it has to be caught before the test for an empty list, which would report water that is
    // never safe.
    if (!hasData)
        AddPlainParagraph(document, noData);
    else if (scan.unable)
        AddPlainParagraph(document, u"Unable to predict heights for this port"_s);
    else if (scan.periods.empty())
        AddPlainParagraph(document, u"The water level is never safe"_s);
    else if (scan.IsAlways())
        AddPlainParagraph(document, u"The water level is always safe"_s);
    else
    {
        const CPredictorTimeZone zone(GetPredictor(), GetTimeZoneMode());
        // The table covers the same window as the title, counted from the start passed in, with
        // its times in the display zone.
        AddPeriodTable(document, scan.periods, start, start + pvc::CDateTimeSpan::FromDays(kPeriodWindowDays),
                       zone.GetDisplayZone());
    }
    document.AddParagraph(rtf::Paragraph());
}
} // namespace hv
