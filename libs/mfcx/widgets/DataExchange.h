#pragma once
// Dialog data exchange: a dialog's DoDataExchange moves values between its members and its controls in
// one direction, through pairs of exchange functions per control. A function that finds a control's
// value invalid tells the user and calls Fail; UpdateData then stops the exchange at that control,
// gives it the focus (selecting an edit's text) and returns false.

#include <QString>

class QWidget;

namespace mfcx
{
class CDataExchange
{
public:
    CDataExchange(QWidget* dialog, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {
    }

    // The dialog item with the id, remembered as the control a Fail refers to. A missing item is a
    // fault of the dialog's code, thrown as an invalid argument.
    QWidget* PrepareCtrl(int id);
    // The same for an edit: a failure selects its whole text.
    QWidget* PrepareEditCtrl(int id);

    // Ends the exchange at the last prepared control (throws CDataExchangeFailure).
    [[noreturn]] void Fail();

    bool m_bSaveAndValidate; // true: controls to members, with validation
    QWidget* m_pDlgWnd;
    QWidget* m_pLastControl = nullptr;
    bool m_bEditLastControl = false;
};

// What Fail throws; only UpdateData catches it.
struct CDataExchangeFailure
{
};

// The dialog side of the exchange: the window and page bases derive from it.
class CDataExchangeHost
{
public:
    virtual ~CDataExchangeHost() = default;

    // Runs DoDataExchange in the direction; false when a control failed (it then has the focus).
    // Other failures pass to the caller.
    bool UpdateData(bool saveAndValidate = true);

protected:
    virtual void DoDataExchange(CDataExchange& dx) = 0;
    // The window whose items the exchange works on.
    virtual QWidget* GetExchangeWindow() = 0;
};
} // namespace mfcx
