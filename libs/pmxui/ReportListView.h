#pragma once
// A list view in report style whose rows are opaque item data (a pointer of the derived view's) and
// whose cell texts and images are asked from the derived view only when they are shown. The derived
// view defines the columns; the user chooses which appear and in which order (the columns dialog), sorts
// by clicking a header or through the "&Sort By" menu and "&Ascending", resizes columns and finds rows
// by a text. The whole column state is stored in a profile section after every such change. The list
// also prints as a paged table (its own print loop and the toolkit's preview).
//
// The profile entries "DisplayOrder", "Widths", "Ascending" and "SortOrder" hold one token per displayed
// column in display order (SortOrder: column ids by sort priority). They are outside text: ids of
// unknown or repeated columns are skipped with their width and direction, widths are held to 10 ... 500,
// and when no column remains the columns shown by default come back.

#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/PrintPreview.h"
#include "mfcx/widgets/ReportPrintDC.h"
#include "mfcx/widgets/XListView.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QMenu;
class QPaintDevice;
class QPainter;
class QPrinter;

namespace mfcx
{
class CCmdUI;
class CPrintPreviewWnd;
} // namespace mfcx

namespace pvcui
{
class CDateTimeFormatterDB;
}

namespace pmxui
{
inline constexpr int ID_REPORT_COLUMNS = 47600;
inline constexpr int ID_REPORT_ASCENDING = 47601;
inline constexpr int ID_REPORT_SORT_BY_FIRST = 47602;
inline constexpr int ID_REPORT_SORT_BY_LAST = 47631;
// Posted to the view when a column resize ends, so that the header has the new width when it is stored.
inline constexpr UINT WM_SAVE_COLUMN_STATE = 0x819B;
// "The current Page Setup and columns configuration result in %1% of the fields being truncated ..."
inline constexpr UINT IDS_REPORT_TRUNCATED = 23357;
inline constexpr int IDB_REPORT_SMALL = 23358;
inline constexpr int IDB_REPORT_LARGE = 23359;

class CReportListViewColumnsDlg;

class CReportListView : public mfcx::CXListView
{
public:
    using ItemData = quintptr;

    class CColInfo
    {
    public:
        virtual ~CColInfo() = default;

        QString name;
        bool defaultVisible = false;
        int defaultWidth = 0;
        int alignment = mfcx::TA_LEFT; // TA_LEFT 0, TA_RIGHT 2, TA_CENTER 6
        int displayPosition = -1;
        int width = 0;
        bool ascending = true;
        bool available = false;
        int sortPosition = -1;
    };

    explicit CReportListView(QWidget* parent = nullptr);
    ~CReportListView() override;

    // What the derived view answers.
    // Negative when item1 comes first in the ascending order of the column; the base says -1 for all,
    // which leaves the order as it is.
    virtual int CompareItems(ItemData item1, ItemData item2, UINT column);
    virtual QString GetItemText(ItemData item, UINT column);
    virtual int GetItemImage(ItemData item);
    // Title, blank line and rows.
    virtual void PrintReport(mfcx::CReportPrintDC* dc);
    // restart: the first item of a full pass, so that the derived view can prepare its pattern.
    virtual bool MatchesFind(ItemData item, const QString& text, bool restart);
    virtual bool ShowSortMark(UINT column);
    // The document's title when there is a document.
    virtual QString GetReportTitle();
    // After the user sorted the list.
    virtual void OnSorted() {}
    // Called from the derived view's OnInitialUpdate, after the columns are defined: loads the column
    // state and builds the list's columns.
    virtual void Initialise(bool pageSetup, std::shared_ptr<pvcui::CDateTimeFormatterDB> formats);

    void OnInitialUpdate() override {}

    // Set-up.
    void AddColumn(int column, const QString& name, int width, bool defaultVisible, int alignment);
    // The name from the string table.
    void AddColumn(int column, UINT nameId, int width, bool defaultVisible, int alignment);
    void SetProfileSection(const QString& section) { m_profileSection = section; }
    const QString& GetProfileSection() const { return m_profileSection; }
    void SetShowSortMark(bool show) { m_showSortMark = show; }

    // Items: a row holds its item data only.
    void InsertItem(int index, ItemData item); // -1: at the end
    void InsertItemSorted(ItemData item);
    void AppendItem(ItemData item);
    void DeleteItem(ItemData item);
    void DeleteAllItems();
    int FindItem(ItemData item); // -1 when not there
    void SelectItem(ItemData item);
    void DeselectItem(ItemData item);
    void EnsureVisible(ItemData item, bool centre);
    void SortItems();
    int GetItemCount() const { return int(m_items.size()); }
    ItemData GetItemData(int row) const { return m_items.at(size_t(row)); }
    bool IsSorted() const { return m_sorted; }
    bool IsRowSelected(int row) const;
    int GetSelectedCount() const;

    // Columns.
    QString GetColumnName(int column) const;
    int GetColumnLeft(UINT column) const;
    int GetColumnRight(UINT column) const;
    void SerializeColumnState(bool store);
    const std::vector<CColInfo>& GetColumns() const { return m_columns; }
    const std::vector<UINT>& GetVisibleColumns() const { return m_visibleColumns; }
    const std::vector<UINT>& GetSortOrder() const { return m_sortOrder; }
    // The list's width of a displayed column; 100 when it cannot be read.
    int GetDisplayedWidth(int position) const;

    // Search steps.
    int StartFind(const QString& text, bool forward, int start);
    int StepFind(bool forward);
    bool CanStepFind(bool forward) const;
    void ClearFind();
    const QString& GetFindText() const { return m_findText; }

    bool IsPrinting() const { return m_printing; }
    bool IsPrintTextNeeded() const { return m_printTextNeeded; }

    // Commands.
    void OnColumns();
    void OnAscending();
    void OnSortByColumn(int id);
    void OnColumnClick(int subItem);
    void OnUpdateAscending(mfcx::CCmdUI& ui);
    void OnUpdateSortByColumn(mfcx::CCmdUI& ui);
    // The "&Sort By" popup: one item per displayed column (at most the 30 the ids hold), before the
    // separator and "&Ascending"; new items are actions of the menu's command manager.
    void RebuildSortByMenu(QMenu& popup);

    // Printing.
    void OnFilePrint(bool direct);
    void OnFilePrintPreview();
    bool OnPreparePrinting(mfcx::SReportPrintInfo& info);
    void OnBeginPrinting();
    // False when the page loop ends here.
    bool OnPrepareDC(const mfcx::SReportPrintInfo& info) const;
    void OnPrint(QPainter* dc, const QPaintDevice& device, mfcx::SReportPrintInfo& info);
    virtual void OnEndPrinting();
    // The print job's name; empty leaves the printer's.
    virtual QString GetPrintJobTitle() { return {}; }
    void PrintRows(mfcx::CReportPrintDC* dc);
    // Lays the pages out on the printer and prints the info's range; false when the printer could not
    // start or its PDF file could not be written whole (the failure message names the file and why; no
    // file is left).
    bool PrintPages(QPrinter& printer, mfcx::SReportPrintInfo& info);
    mfcx::CPrintPreviewWnd* GetPreviewWindow() const { return m_preview; }
    // Left 2000, top 1000, right 2000, bottom 1000 hundredths of a millimetre.
    static mfcx::SMargins GetMargins() { return {2000, 1000, 2000, 1000}; }

    // The compare routine over the sort order.
    int CompareBySortOrder(ItemData item1, ItemData item2);

protected:
    // The print dialog on the printer: page range and (when the info allows it) the selection; false
    // when cancelled. Tests answer it themselves.
    virtual bool DoPrintDialog(QPrinter& printer, mfcx::SReportPrintInfo& info);

    bool event(QEvent* event) override;

private:
    class CModel;
    class CPages;

    void ApplyColumns();
    void UpdateSortMark();
    void SortRows();
    void PostSaveColumnState();
    int FindMatch(int from, bool forward);

    std::unique_ptr<CModel> m_model;
    std::unique_ptr<CPages> m_pages;
    bool m_pageSetup = true;
    std::vector<CColInfo> m_columns;
    std::vector<UINT> m_visibleColumns;
    std::vector<UINT> m_sortOrder;
    std::vector<ItemData> m_items;
    bool m_sorted = true;
    int m_lastFound = 0;
    bool m_printing = false;
    bool m_printTextNeeded = true;
    bool m_printFinished = false;
    QString m_printFileError;
    std::shared_ptr<pvcui::CDateTimeFormatterDB> m_formats;
    QString m_profileSection = QStringLiteral("List View");
    QString m_findText;
    int m_previousMatch = -1;
    int m_currentMatch = -1;
    int m_nextMatch = -1;
    bool m_showSortMark = false;
    bool m_applyingColumns = false;
    bool m_savePosted = false;
    mfcx::CMessageTable m_messages;
    QPointer<mfcx::CPrintPreviewWnd> m_preview;
    // For the pages of one print.
    std::unique_ptr<mfcx::CTextWidthCache> m_widthCache;
};
} // namespace pmxui
