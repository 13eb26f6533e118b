/*
 * Runs one pass of values between a dialog and its controls. The prepare calls remember the
 * current control, so that Fail can focus it and unwind by exception to UpdateData, which turns
 * that into false.
 */
#include "mfcx/widgets/DataExchange.h"

#include "mfcx/widgets/WindowFacts.h"

#include "win/FrameworkException.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace mfcx
{
QWidget* CDataExchange::PrepareCtrl(int id)
{
    QWidget* control = GetDlgItem(m_pDlgWnd, id);
    if (!control)
        throw win::CInvalidArgException(QStringLiteral("The dialog has no control %1.").arg(id));
    m_pLastControl = control;
    // Cleared each time, so a plain control prepared after an edit is not treated as one.
    m_bEditLastControl = false;
    return control;
}

QWidget* CDataExchange::PrepareEditCtrl(int id)
{
    QWidget* control = PrepareCtrl(id);
    m_bEditLastControl = true;
    return control;
}

void CDataExchange::Fail()
{
    // While loading, the focus stays where it is; the exception is thrown in either case.
    if (m_bSaveAndValidate && m_pLastControl)
    {
        m_pLastControl->setFocus(Qt::OtherFocusReason);
        if (m_bEditLastControl)
        {
            if (auto* line = qobject_cast<QLineEdit*>(m_pLastControl))
                line->selectAll();
            else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_pLastControl))
                plain->selectAll();
        }
    }
    throw CDataExchangeFailure{};
}

bool CDataExchangeHost::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(GetExchangeWindow(), saveAndValidate);
    try
    {
        DoDataExchange(dx);
    }
    catch (const CDataExchangeFailure&)
    {
        return false;
    }
    return true;
}
} // namespace mfcx
