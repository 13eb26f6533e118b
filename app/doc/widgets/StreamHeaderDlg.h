#pragma once
// The panel across the top of a tidal-stream station's sheet: the common position, prediction time and
// zone, and a link to the stream's reference port ("<<none>>" without one) that opens the port's sheet.

#include "doc/widgets/FeatureHeaderDlg.h"

#include <memory>

namespace hv
{
class CStreamHeaderDlg : public CFeatureHeaderDlg
{
public:
    // The opener (the window that asked for the sheet) owns the sheets the link opens.
    CStreamHeaderDlg(CPredictor* predictor, QWidget* opener);

    // The link, once, on the first refresh of a stream's panel; then the common panel.
    void Refresh() override;

    CFeaturePointHyperLink& GetLink() { return m_link; }

private:
    CFeaturePointHyperLink m_link;
};

// The stream's panel made from its template; null for any predictor that is not a stream's or when the
// template is missing.
std::unique_ptr<QWidget> MakeStreamHeader(CPredictor& predictor, QWidget* owner);
} // namespace hv
