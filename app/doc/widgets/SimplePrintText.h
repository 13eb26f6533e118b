#pragma once
// The texts above and below a station's printed predictions: the station header (name; position,
// region, date and zone; data area and version; for a secondary port its reference) and the footer
// (approximation, missing data, notes, datum, "Printed by Zelvane"). Lines end in "\r\n".

#include "doc/Interests.h"
#include "pvc/DateTime.h"

#include <QString>

namespace hv
{
class CPredictor;
}

// Lives for one print or copy of its owner, one of the time-zone listeners meanwhile.
class CSimplePrintText : public hv::CInterest_TimeZone
{
public:
    // The date of the time is shown; both are borrowed.
    CSimplePrintText(hv::CPredictor* predictor, const pvc::CDateTime* time);
    void OnChanged(void*) override {}

    // Empty without a predictor.
    QString GetHeaderText() const;
    // Empty without a predictor.
    static QString GetFooterText(hv::CPredictor* predictor);
    // A stream's footer: its notes, then "Printed by Zelvane". Empty without a predictor.
    static QString GetStreamFooter(hv::CPredictor* predictor);

private:
    hv::CPredictor* m_predictor;
    const pvc::CDateTime* m_time;
};

// The printer of the application's printer settings (for a PDF file: the file; for a folder of PDF
// files: the folder); empty without any.
QString GetDefaultPrinterName();
