#pragma once
// The print preview of a double-buffered view: its pages as the printer will get them, a page or the
// whole grid of pages at a time, with page navigation, zoom and printing from the preview.

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace mfcx
{
class CDoubleBuffer_Base;

class CPrintPreviewWnd : public QMainWindow
{
public:
    enum EAction
    {
        First,
        Previous,
        Next,
        Last,
        FitPage,
        ZoomIn,
        ZoomOut,
        OnePage,
        AllPages,
        Print,
        Close,
        ActionCount
    };

    // Shows the pages of the print parameters the view's PreparePrinting stored, laid out on the
    // printer, or on the default printer (a PDF file when there is none) when it is null. A drawing that
    // one page holds whole only when turned has the printer's paper turned.
    CPrintPreviewWnd(CDoubleBuffer_Base& buffer, QWidget* view, QPrinter* printer = nullptr,
                     QWidget* parent = nullptr);
    ~CPrintPreviewWnd() override;

    QPrinter& GetPrinter() { return *m_printer; }
    QPrintPreviewWidget* GetPreview() const { return m_preview; }
    QAction* GetAction(EAction action) const { return m_actions[action]; }
    int GetPageCount() const;
    int GetCurrentPage() const;
    // The line under the pages: the page shown, or why the pages could not be drawn.
    QString GetStatusText() const;

    // Prints on the printer as for paper; false, with the reason in the status line, when it could not.
    bool PrintTo(QPrinter& printer);

private:
    void AddAction(EAction action, const QString& text, const QKeySequence& key);
    // The printout's pages on the printer; 0 when it cannot be laid out there.
    int PagesOn(QPrinter& printer);
    void KeepTheDrawingWhole();
    void OnPaintRequested(QPrinter* printer);
    void OnPrint();
    void UpdateState();

    CDoubleBuffer_Base& m_buffer;
    QWidget* m_view;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter* m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_status = nullptr;
    QString m_error;
    QAction* m_actions[ActionCount] = {};
};
} // namespace mfcx
