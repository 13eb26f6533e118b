/*
 * Hosts the compass arrow on its page. The window is made in the constructor and attached in
 * OnInitPage, and each refresh passes it the current prediction time.
 */
#include "doc/widgets/StreamPageVector.h"

#include "doc/Interests.h"
#include "doc/PredictorStream.h"
#include "doc/widgets/PortPageParts.h"
#include "doc/widgets/StreamVectorWnd.h"
#include "mfcx/widgets/DynamicDialog.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace hv
{
CStreamPageVector::CStreamPageVector(CPredictor* predictor)
    : CPredictorPage(predictor, u"Stream"_s, listenTimeZone | listenPredictionTime | listenValueFormats),
      m_vector(new CStreamVectorWnd(dynamic_cast<CPredictorStream*>(predictor)))
{
    GetLayout().AddItem({kVectorId, 1, 1});
    PlaceControl(this, new QPlainTextEdit(this), kVectorId, {7, 7, 264, 180});
    resize(mfcx::DialogUnitsToPixels(font(), QSize(278, 194)));
}

CStreamPageVector::~CStreamPageVector()
{
    // A window that never got a parent is deleted here; otherwise its parent deletes it.
    if (!m_vector->parent())
        delete m_vector;
}

void CStreamPageVector::OnInitPage()
{
    CPredictorPage::OnInitPage();
    m_vector->Attach(kVectorId, this);
    ArrangeForTemplate(*this, QSize(278, 194));
}

void CStreamPageVector::RefreshFromModel()
{
    m_vector->Update(GetPredictionTime());
}
} // namespace hv
