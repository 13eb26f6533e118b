#pragma once
// The print preview of a printout: its pages as the printer will get them, a page or the whole grid of
// pages at a time, with page navigation, zoom and printing from the preview. The pages come from a page
// source: a double-buffered view's layout, or any printout that can count and print its pages.

#include <QMainWindow>

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace mfcx
{
class CDoubleBuffer_Base;

// What a preview shows and prints.
class CPrintPageSource
{
public:
    virtual ~CPrintPageSource() = default;
    // The printout's pages on that printer; 0 when it cannot be laid out there.
    virtual int CountPages(QPrinter& printer) = 0;
    // Prints every page (within the printer's page range when one is chosen); false when it could not,
    // with the reason in GetPrintError.
    virtual bool PrintPages(QPrinter& printer, bool preview) = 0;
    virtual QString GetPrintError() const = 0;
    // A drawing that one turned page holds whole is shown on the turned paper.
    virtual bool KeepsDrawingWhole() const { return false; }
};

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
    // printer, or when it is null on the application's printer settings (a PDF file when there are none). A
    // drawing that one page holds whole only when turned has the printer's paper turned.
    CPrintPreviewWnd(CDoubleBuffer_Base& buffer, QWidget* view, QPrinter* printer = nullptr,
                     QWidget* parent = nullptr);
    // The pages of any source (borrowed: it must outlive the window), on the printer or on the
    // application's printer settings.
    explicit CPrintPreviewWnd(CPrintPageSource& source, QPrinter* printer = nullptr,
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
    void Build();
    void AddAction(EAction action, const QString& text, const QKeySequence& key);
    void KeepTheDrawingWhole();
    void OnPaintRequested(QPrinter* printer);
    void OnPrint();
    void UpdateState();

    std::unique_ptr<CPrintPageSource> m_ownSource;
    CPrintPageSource* m_source;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPrinter* m_printer;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_status = nullptr;
    QString m_error;
    QAction* m_actions[ActionCount] = {};
};
} // namespace mfcx
