#pragma once
// The rich-text control that zooms with Ctrl+wheel and prints. Printing is a job of the application's
// printer settings (mfcx::CSimplePrint): the document paginated into the page body, a header of two
// centred lines (8-point bold) and a centred footer (8-point regular) whose "Page N" line is added only
// when the document takes more than one page.

#include "terx/widgets/Terx.h"

class QWheelEvent;

namespace terx
{
class CTerPrint : public CTerx
{
public:
    explicit CTerPrint(bool wideNotifications = true, bool optionVariant = false, QWidget* parent = nullptr);

    // The wheel over the view: Ctrl+wheel zooms in steps of 10 % (up only below 200 %, down only above
    // 50 %) and answers true; anything else answers false, and the view scrolls.
    virtual bool OnMouseWheel(QWheelEvent* event);

    // Percent of the document's sizes, kept within 10 .. 1000.
    int GetZoom() const { return m_zoom; }
    void SetZoom(int percent);

    // Prints on the application's printer settings, which name the default printer; printer names it
    // and is otherwise not used. Then the parent window gets the focus. Throws what the print job
    // throws, except a cancelled job, which ends quietly.
    void Print(const QString& printer, const QString& header, const QString& header2, const QString& footer);

    // The two process-wide flags of the first wheel turns, set again (for tests).
    static void ResetWheelFlags();

protected:
    void OnPrintCommand() override;
    void OnDocumentRead(QTextDocument& document) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyZoom(QTextDocument& document);

    int m_zoom = 100;
    qreal m_basePointSize = 0; // the default font's size at 100 %
};
} // namespace terx
