/*
 * Composes the text blocks printed above and below a station's predictions. The header is put
 * together from the predictor's feature, the time given and the application's zone mode and date
 * format; the footers gather only the lines that apply to the station. The object joins the
 * time-zone listeners when built, before the header asks for the mode, while the footers are
 * static and need no object.
 */
#include "doc/widgets/SimplePrintText.h"

#include "core/AccessValueFormats.h"
#include "core/ApplicationValueFormats.h"
#include "core/AreaNumber.h"
#include "doc/Feature_Point.h"
#include "doc/Predictor.h"
#include "doc/PredictorPort.h"
#include "env/ContextScope.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "pmx/NumberText.h"

using namespace Qt::StringLiterals;

namespace
{
const QString kLineEnd = u"\r\n"_s;

// The line is passed in because __LINE__ written here would name this function and not the place
// of the text.
QString PrintTr(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}
} // namespace

CSimplePrintText::CSimplePrintText(hv::CPredictor* predictor, const pvc::CDateTime* time)
    : m_predictor(predictor), m_time(time)
{
    // Joining comes first for a reason: the stored zone mode is read when the first listener
    // arrives, so GetHeaderText then sees the current setting.
    GetMonitor().AddListener(this);
}

QString CSimplePrintText::GetHeaderText() const
{
    hv::CFeature_Point* f = m_predictor ? m_predictor->GetFeature() : nullptr;
    if (!f)
        return {};
    // One value is used for the date and the zone name, so both describe the same moment even when
    // the clock is read here.
    const pvc::CDateTime time = m_time ? *m_time : pvc::CDateTime::Now();
    const hv::CPredictorTimeZone zone(m_predictor, hv::GetTimeZoneMode());

    QString date;
    // Without application formats the date stays empty and the rest of the line is still written.
    if (hv::SValueFormats* formats = hv::GetApplicationValueFormats())
    {
        const auto db = CAccess_ValueFormats(*formats).GetDateTimeFormatterDB();
        db->Get(2, 0, zone.GetDisplayZone(), db->GetLocale(), db->GetDstMode())->Format(date, time);
    }

    QString data;
    const hv::CAreaNumber area = f->GetArea();
    // Numbers below 30 are shown by area name and data version: 14 with version 3 gives "Data
    // Area", its long name, then "Version 3". From 30 up, the cell's own area name stands alone.
    if (area.GetNumber() < 30)
        data = u"Data Area "_s + area.GetLongName() + u"   Version "_s +
               pmx::FormatNumberWhole(f->GetDataVersion(), LOCALE_USER_DEFAULT);
    else
        data = f->GetAreaName();

    // The spacing is part of the layout: two spaces before the region, four before the date, two
    // before the zone.
    QString text = f->GetDisplayName(u" "_s) + kLineEnd + f->GetPositionText(true, true) + u"  "_s +
                   f->GetRegionName() + u"    "_s + date + u"  "_s + zone.GetName(time) + kLineEnd + data +
                   kLineEnd;
    // Only these kinds get a fourth line, and it has no line end. For the others the text stops
    // after the line end of the third line.
    const int kind = f->GetKind();
    if (kind == 1 || kind == 3)
    {
        const hv::CFeature_Point* reference = f->GetReferenceFeature();
        text += u"Predictions are based on "_s + (reference ? reference->GetStationName() : u"<<none>>"_s);
    }
    return text;
}

QString CSimplePrintText::GetFooterText(hv::CPredictor* predictor)
{
    if (!predictor)
        return {};
    QString text;
    // Null for any predictor that is not a port; the port lines are then left out and only notes
    // and maker remain.
    auto* port = dynamic_cast<hv::CPredictorPort*>(predictor);
    if (port && port->IsHighLowWaterApproximate())
        text += hv::GetApproximateMark() + u" "_s + PrintTr(u"Prediction approximate", __LINE__) + kLineEnd;
    if (port && !port->IsHeightAvailable())
        text +=
            PrintTr(u"Insufficient source data inhibits the computation of full predictions for this tidal "
                    u"station",
                    __LINE__) +
            kLineEnd;
    if (hv::CFeature_Point* f = predictor->GetFeature())
        if (const QString notes = f->GetNotes(kLineEnd); !notes.isEmpty())
            text += notes + kLineEnd;
    // A port's datum line is written even when its heights are not available.
    if (port)
        text += port->GetHeightsDatumText() + kLineEnd;
    static const QString printedBy = u"Printed by Zelvane"_s;
    return text + printedBy;
}

// Never looks for a port, so approximation, missing data and datum do not appear whatever
// predictor is passed.
QString CSimplePrintText::GetStreamFooter(hv::CPredictor* predictor)
{
    if (!predictor)
        return {};
    QString text;
    if (hv::CFeature_Point* f = predictor->GetFeature())
        if (const QString notes = f->GetNotes(kLineEnd); !notes.isEmpty())
            text += notes + kLineEnd;
    return text + u"Printed by Zelvane"_s;
}

QString GetDefaultPrinterName()
{
    const mfcx::CPrinterSettings& settings = mfcx::CPrinterSettings::Get();
    // There is no default case: None, and any output added later without a case, gives an empty
    // name.
    switch (settings.GetOutput())
    {
    case mfcx::CPrinterSettings::EOutput::Printer:
    case mfcx::CPrinterSettings::EOutput::PdfPrinter:
        return settings.GetPrinterName();
    case mfcx::CPrinterSettings::EOutput::PdfFile:
        return settings.GetPdfFile();
    case mfcx::CPrinterSettings::EOutput::PdfFolder:
        return settings.GetPdfFolder();
    case mfcx::CPrinterSettings::EOutput::None:
        break;
    }
    return {};
}
