/*
 * Hosts the diamond table on its page. The constructor makes the window and a placeholder control,
 * OnInitPage attaches one to the other, and a refresh merely repaints, without loading anything
 * itself.
 */
#include "doc/widgets/StreamPageTidalDiamond.h"

#include "doc/PredictorStream.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/TidalDiamondWnd.h"
#include "mfcx/CommandIds.h"
#include "mfcx/widgets/DynamicDialog.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace hv
{
CStreamPageTidalDiamond::CStreamPageTidalDiamond(CPredictor* predictor)
    : CPredictorPage(predictor, u"Diamond"_s, listenValueFormats),
      m_diamond(new CTidalDiamondWnd(dynamic_cast<CPredictorStream*>(predictor)))
{
    GetLayout().AddItem({kDiamondId, 1, 1});
    PlaceControl(this, new QPlainTextEdit(this), kDiamondId, {7, 7, 264, 180});
    resize(mfcx::DialogUnitsToPixels(font(), QSize(278, 194)));
    // The sheet's Print (Ctrl+P) is the diamond's own.
    OnCommand(mfcx::ID_FILE_PRINT, [this](int) { m_diamond->OnCommand(CTidalDiamondWnd::kPrintId); });
}

CStreamPageTidalDiamond::~CStreamPageTidalDiamond()
{
    // Without a parent nobody else deletes the window, which is the case when the page was never
    // initialised; with one, Qt's parent does it.
    if (!m_diamond->parent())
        delete m_diamond;
}

void CStreamPageTidalDiamond::OnInitPage()
{
    CPredictorPage::OnInitPage();
    m_diamond->Attach(kDiamondId, this);
    ArrangeForTemplate(*this, QSize(278, 194));
}

void CStreamPageTidalDiamond::RefreshFromModel()
{
    m_diamond->update();
}
} // namespace hv
