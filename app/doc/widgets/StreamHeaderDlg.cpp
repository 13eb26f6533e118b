/*
 * Builds the header panel of a stream's sheet, adding a reference port link to the common panel.
 * MakeStreamHeader creates the dialog, and Refresh attaches the link before the common refresh
 * runs.
 */
#include "doc/widgets/StreamHeaderDlg.h"

#include "doc/Feature_Point.h"
#include "doc/PredictorStream.h"

using namespace Qt::StringLiterals;

namespace hv
{
CStreamHeaderDlg::CStreamHeaderDlg(CPredictor* predictor, QWidget* opener)
    : CFeatureHeaderDlg(predictor), m_link(opener)
{
}

void CStreamHeaderDlg::Refresh()
{
    const CFeature_Point* station = GetPredictor() ? GetPredictor()->GetFeature() : nullptr;
    // Refresh runs repeatedly, so the IsAttached test keeps the link from being attached twice.
    if (station && station->GetKind() == 5 && !m_link.IsAttached())
    {
        const CFeature_Point* reference = station->GetReferenceFeature();
        const QString text = reference ? reference->GetStationName() : u"<<none>>"_s;
        m_link.Attach(IDC_HEADER_LINK, this, station, text);
    }
    CFeatureHeaderDlg::Refresh();
}

std::unique_ptr<QWidget> MakeStreamHeader(CPredictor& predictor, QWidget* owner)
{
    if (!dynamic_cast<CPredictorStream*>(&predictor))
        return nullptr;
    auto header = std::make_unique<CStreamHeaderDlg>(&predictor, owner);
    // On failure the unique_ptr destroys the half-made panel.
    if (!header->Create(IDD_STREAM_HEADER, nullptr))
        return nullptr;
    return header;
}
} // namespace hv
