/*
 * Draws a table window through one DrawPage routine and keeps what the screen drawing showed as
 * lines of text for screen readers. While DrawContent runs, a thread-local pointer makes
 * DrawTextAt record each text with its place. MakeVisibleLines then joins the texts into lines,
 * and the accessible classes serve these as a list. Attach has to succeed before a window follows
 * changes of time zone and units. The free functions at the end measure and place text for the
 * tables, and FlowDayColumns breaks days into columns.
 */
#include "doc/widgets/TableWnd.h"

#include "core/ApplicationValueFormats.h"
#include "doc/Doc.h"
#include "doc/Predictor.h"
#include "doc/widgets/SimplePrintText.h"
#include "doc/widgets/SimplePrintTides.h"
#include "mfcx/widgets/CommandManager.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/PrinterSettings.h"
#include "mfcx/widgets/WindowFacts.h"
#include "winx/widgets/Clipboard.h"
#include "winx/widgets/ParentBackground.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

using namespace Qt::StringLiterals;

namespace hv
{
namespace
{
// The texts of the screen drawing under way, when its lines are being collected.
thread_local std::vector<CTableWnd::SDrawnText>* t_drawn = nullptr;

// A line of a table window, read by its text.
class CTableLineAccessible : public QAccessibleInterface
{
public:
    CTableLineAccessible(CTableWnd* table, int index) : m_table(table), m_index(index) {}

    // The QPointer turns null when the window is destroyed, and the list may shrink below this
    // index between two drawings. Either case makes the line invalid, though its interface still
    // exists.
    bool isValid() const override { return m_table && m_index < m_table->GetVisibleLines().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override
    {
        QAccessibleInterface* table = parent();
        return table ? table->window() : nullptr;
    }
    QAccessibleInterface* parent() const override
    {
        return m_table ? QAccessible::queryAccessibleInterface(m_table.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // value() gives an empty string for an index past the end, so a line that has vanished
        // reads as empty text.
        return t == QAccessible::Name && m_table ? m_table->GetVisibleLines().value(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // Lines carry no place of their own, so each one reports the rectangle of the whole table.
        QAccessibleInterface* table = parent();
        return table ? table->rect() : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invalid = !isValid();
        return state;
    }

private:
    QPointer<CTableWnd> m_table;
    int m_index;
};

// A table window as a list of its visible lines. The line interfaces are made on demand and kept,
// one per line index, while the window lives.
class CTableAccessible : public QAccessibleWidget
{
public:
    explicit CTableAccessible(CTableWnd* table) : QAccessibleWidget(table, QAccessible::List) {}
    ~CTableAccessible() override
    {
        // The line interfaces have no QObject whose destruction would remove them, so they have to
        // be deleted here by their ids.
        for (const QAccessible::Id id : m_lines)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(Table()->GetVisibleLines().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        while (int(m_lines.size()) <= index)
            m_lines.push_back(QAccessible::registerAccessibleInterface(
                new CTableLineAccessible(Table(), int(m_lines.size()))));
        return QAccessible::accessibleInterface(m_lines[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // An interface made while the table had more lines stays in m_lines. It counts as no child
        // while its index is past the present line count.
        for (std::size_t i = 0; i < m_lines.size(); ++i)
            if (QAccessible::accessibleInterface(m_lines[i]) == child)
                return int(i) < childCount() ? int(i) : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    CTableWnd* Table() const { return static_cast<CTableWnd*>(widget()); }

    // Grown by the const child() on demand, hence mutable. Entries are never removed before the
    // destructor, so an id handed out stays usable while the list shrinks and grows.
    mutable std::vector<QAccessible::Id> m_lines;
};

QAccessibleInterface* TableAccessibleFactory(const QString&, QObject* object)
{
    // The class name is ignored and the object's type decides. Null for other objects lets Qt go
    // on to its remaining factories.
    if (auto* table = dynamic_cast<CTableWnd*>(object))
        return new CTableAccessible(table);
    return nullptr;
}
} // namespace

CTableWnd::CTableWnd(CPredictor* predictor) : m_predictor(predictor), m_zone(pvc::CTimeZone())
{
    static std::once_flag installed;
    // One factory serves every table window in the process, so the first window constructed
    // installs it.
    std::call_once(installed, [] { QAccessible::installFactory(TableAccessibleFactory); });
}

CTableWnd::~CTableWnd()
{
    // Set only if Attach subscribed. The shared pointer keeps the publisher alive until this call.
    if (m_formats)
        m_formats->Unsubscribe(this);
}

bool CTableWnd::Attach(int id, QWidget* page)
{
    if (!mfcx::TakeDlgItemPlace(this, page, id))
        return false;
    // A second Attach moves the window to another item but must not join the listeners again. The
    // zone is computed on each successful call.
    if (!m_joined)
    {
        m_joined = true;
        CInterest_TimeZone::GetMonitor().AddListener(this);
        if (SValueFormats* formats = GetApplicationValueFormats(); formats && formats->publisher)
        {
            m_formats = formats->publisher;
            m_formats->Subscribe(this);
        }
    }
    ComputeZone();
    return true;
}

void CTableWnd::ComputeZone()
{
    m_zone = m_predictor && GetTimeZoneMode() == 0 ? pvc::CTimeZone::GetDefault() : pvc::CTimeZone();
}

const LOGFONTW* CTableWnd::GetFont(QPainter& dc)
{
    // Filled anew on each call because the height depends on the painter's device. The pointer
    // returned refers to the member, so the next call overwrites what it points to.
    FillTableFont(dc, m_font);
    return &m_font;
}

void CTableWnd::FillTableFont(QPainter& dc, LOGFONTW& font)
{
    std::memset(&font, 0, sizeof font);
    // A negative height asks GDI for the character size rather than the cell height. At 96 dpi it
    // is 10 * 96 / 72 = 13.3, stored as -13; at 600 dpi it is -83.
    font.lfHeight = -int(std::lround(10.0 * dc.device()->logicalDpiY() / 72));
    font.lfCharSet = 1;           // DEFAULT_CHARSET
    font.lfClipPrecision = 0x12;  // stroke precision, angles
    font.lfPitchAndFamily = 0x22; // variable pitch, swiss
}

CTableWnd::SMeasures CTableWnd::SelectTableFont(QPainter& dc)
{
    return SelectTableFont(dc, *GetFont(dc));
}

CTableWnd::SMeasures CTableWnd::SelectTableFont(QPainter& dc, const LOGFONTW& logFont)
{
    QFont font = mfcx::MakeQFont(logFont);
    // A swiss font without a face is the system's sans serif face (Arial), through the face map.
    if (font.family().isEmpty())
        font.setFamily(mfcx::MapFaceName(u"Arial"_s));
    dc.setFont(font);
    // Measured for the painter's device, so that the same layout code fits both screen and paper.
    const QFontMetrics fm(font, dc.device());
    const int height = fm.height();
    // The toolkit's internal leading: what the cell has above the character size.
    const int internal = std::max(0, height - std::max(font.pixelSize(), 0));
    SMeasures m;
    // With a 13 pixel font 15 high and no leading, internal is 2, L is 17, w is 1 and P is 18. On
    // a finer device w grows with the height, which keeps rules and gaps in proportion. The lower
    // bound of 1 keeps pens and gaps from vanishing.
    m.L = height + internal + std::max(0, fm.leading());
    m.w = std::max(height / 10, 1);
    m.P = m.L + m.w;
    m.avg = std::max(1, fm.averageCharWidth());
    return m;
}

void CTableWnd::DrawContent(QPainter& painter)
{
    std::vector<SDrawnText> drawn;
    {
        // The destructor clears the pointer even if DrawPage throws. Without that, later drawing
        // would write into a vector that is gone. Printing does not pass through here, so its
        // texts are not recorded.
        struct CCollect
        {
            explicit CCollect(std::vector<SDrawnText>* into) { t_drawn = into; }
            ~CCollect() { t_drawn = nullptr; }
            CCollect(const CCollect&) = delete;
            CCollect& operator=(const CCollect&) = delete;
        } collect(&drawn);
        DrawPage(painter, rect(), false);
    }
    QStringList lines = MakeVisibleLines(drawn);
    // Most repaints change no text; stopping here spares screen readers a needless event.
    if (lines == m_visibleLines)
        return;
    m_visibleLines = std::move(lines);
    if (QAccessible::isActive())
    {
        QAccessibleEvent event(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QStringList CTableWnd::MakeVisibleLines(const std::vector<SDrawnText>& drawn) const
{
    QStringList lines;
    const QRect client = rect();
    for (std::size_t i = 0; i < drawn.size();)
    {
        std::size_t end = i + 1;
        // Only neighbours in drawing order are joined. Texts at the same height with another
        // height drawn between them become separate lines, as with side-by-side columns drawn one
        // after the other.
        while (end < drawn.size() && drawn[end].at.y() == drawn[i].at.y())
            ++end;
        std::vector<const SDrawnText*> run;
        for (std::size_t k = i; k < end; ++k)
            // A text whose baseline lies outside the window is clipped away.
            if (drawn[k].at.y() > client.top() && drawn[k].at.y() <= client.bottom() + 1 &&
                !drawn[k].text.isEmpty())
                run.push_back(&drawn[k]);
        // A stable sort keeps texts with the same left end in the order they were drawn.
        std::stable_sort(run.begin(), run.end(),
                         [](const SDrawnText* a, const SDrawnText* b) { return a->at.x() < b->at.x(); });
        QStringList texts;
        for (const SDrawnText* text : run)
            texts << text->text;
        if (!texts.isEmpty())
            lines << texts.join(u' ');
        i = end;
    }
    return lines;
}

void CTableWnd::PaintBackground(QPainter& dc, const QRect& area, bool printing)
{
    if (printing)
        return;
    // QRect's right() and bottom() are the last pixels inside, so 1 is added to get the edges: an
    // area 200 wide from 0 has right() 199 and passes 200.
    winx::DrawParentBackground(dc, this, area.left(), area.top(), area.right() + 1, area.bottom() + 1);
}

QColor CTableWnd::TextColour(bool printing) const
{
    // Paper ignores the palette, so a light-on-dark theme still prints black text.
    return printing ? QColor(Qt::black) : palette().color(QPalette::WindowText);
}

QColor CTableWnd::GreyColour(bool printing) const
{
    return printing ? QColor(128, 128, 128) : palette().color(QPalette::Disabled, QPalette::WindowText);
}

QMenu* CTableWnd::GetContextMenu()
{
    // One menu is shared by all tables and rebuilt if something has deleted it. Its actions carry
    // only command ids; the window that opens it carries out the choice.
    static QPointer<QMenu> menu;
    if (!menu)
    {
        menu = new QMenu;
        const auto add = [](const QString& text, int id)
        {
            QAction* action = menu->addAction(text);
            mfcx::CCommandManager::SetCommandId(action, id);
        };
        add(u"Copy"_s, kCopyId);
        add(u"Print"_s, kPrintId);
        menu->addSeparator();
        add(u"Scroll List && Chart  "_s, kScrollListAndChartId);
    }
    // Checked on every call, because the printer settings can change while the menu lives on.
    for (QAction* action : menu->actions())
        if (mfcx::CCommandManager::GetCommandId(action) == kPrintId)
            action->setEnabled(mfcx::CPrinterSettings::Get().HasPrinterSettings());
    mfcx::SetMenuDefaultItem(menu, kScrollListAndChartId);
    return menu;
}

void CTableWnd::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = GetContextMenu();
    // The menu key gives the cursor's place.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? QCursor::pos() : event->globalPos();
    // exec() returns null when the menu is dismissed without a choice.
    if (QAction* chosen = menu->exec(at))
        OnCommand(mfcx::CCommandManager::GetCommandId(chosen));
}

void CTableWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Queued so that the command runs after the double click has been handled. Qt drops the call
    // if this window is destroyed first. GetContextMenu sets the default item, so the id here is
    // that of scrolling the list and chart.
    if (const int id = mfcx::GetMenuDefaultItem(GetContextMenu()); id != -1)
        QMetaObject::invokeMethod(
            this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
    mfcx::CVirtualWnd::mouseDoubleClickEvent(event);
}

void CTableWnd::OnCommand(int id)
{
    switch (id)
    {
    case kCopyId:
        OnCopy();
        break;
    case kPrintId:
        OnPrint();
        break;
    case kScrollListAndChartId:
        OnScrollListAndChart();
        break;
    default:
        break;
    }
}

void CTableWnd::OnScrollListAndChart()
{
    if (!m_predictor)
        return;
    CDoc::SelectAndScrollChart(m_predictor->GetFeature());
    CDoc::SelectFeature(m_predictor->GetFeature());
}

void CTableWnd::OnCopy()
{
    winx::CClipboard clipboard;
    // The picture, the comma-separated text and the plain text go out together, so the program
    // that pastes can take the form it supports.
    clipboard.SetBitmap(CopyToBitmap());
    clipboard.SetCsv(GetCsvText());
    clipboard.SetText(GetFixedText());
}

QString CTableWnd::TextHeader() const
{
    const CSimplePrintText text(m_predictor, &m_start);
    return text.GetHeaderText() + u"\r\n\r\n"_s;
}

QString CTableWnd::TextFooter() const
{
    return CSimplePrintText::GetFooterText(m_predictor);
}

void CTableWnd::PrintTable(bool singlePage)
{
    CSimplePrintTides job(this, u"Zelvane Table"_s, singlePage);
    const CSimplePrintText text(m_predictor, &m_start);
    // The header is built for m_start, the same instant TextHeader uses, so a printed page and a
    // copied text agree.
    job.SetHeader(text.GetHeaderText());
    job.SetFooter(CSimplePrintText::GetFooterText(m_predictor));
    job.Print();
}

void DrawTextAt(QPainter& dc, int x, int bottom, ETextAlign align, const QString& text)
{
    const QFontMetrics fm(dc.font(), dc.device());
    const int width = fm.horizontalAdvance(text);
    const int left = align == kAlignLeft ? x : align == kAlignCenter ? x - width / 2 : x - width;
    // drawText wants the baseline, which lies the descent above the text's bottom. With bottom 40
    // and descent 3 the text is drawn at 37.
    dc.drawText(left, bottom - fm.descent(), text);
    if (t_drawn)
        t_drawn->push_back({dc.transform().map(QPoint(left, bottom)), text});
}

int TextWidth(QPainter& dc, const QString& text)
{
    return QFontMetrics(dc.font(), dc.device()).horizontalAdvance(text);
}

std::vector<std::pair<int, int>> FlowDayColumns(const std::vector<std::size_t>& rowsPerDay, int height, int w, int L,
                                                int P)
{
    std::vector<std::pair<int, int>> starts{{0, 0}};
    const int top = 0, bottom = height;
    int y = top + w;
    for (std::size_t d = 0; d < rowsPerDay.size(); ++d)
    {
        // A heading (L + 2w) with one row (P) takes 2P + w, so a heading is never left alone at
        // the foot of a column that has room for both elsewhere. With w 1, L 15, P 16 and height
        // 100, a day of three rows ends at y = 1 + 17 + 16 + 16 + 32 = 82. The 18 left are less
        // than 34, so the next day starts a new column.
        if (bottom - y < 2 * P + 2 * w)
        {
            // The row loop may already have opened a column for this day, and in a very low window
            // the first heading does not fit either. Neither case may add the same start twice.
            if (!(starts.back() == std::pair(int(d), 0)))
                starts.emplace_back(int(d), 0);
            y = top + w;
        }
        y += L + 2 * w;
        const std::size_t rows = rowsPerDay[d];
        for (std::size_t r = 0; r < rows; ++r)
        {
            y += r + 1 == rows ? 2 * P : P;
            if (bottom - y < P)
            {
                // A day that is cut goes on at its next row, without a second heading. After its
                // last row the next day starts the column, and after the very last row no empty
                // column is added.
                if (r + 1 < rows)
                    starts.emplace_back(int(d), int(r + 1));
                else if (d + 1 < rowsPerDay.size())
                    starts.emplace_back(int(d + 1), 0);
                y = top + w;
            }
        }
    }
    return starts;
}

pvc::CDateTime GetSampleInstant(const pvc::CTimeZone& zone)
{
    // A fixed instant keeps the column widths independent of the data shown. Its month, day and
    // hour all have two digits.
    return pvc::CDateTime::FromLocalDate(2000, 11, 22, 0.5, zone, 1);
}

QString WithoutUnit(const QString& height)
{
    // "3.2 m" gives "3.2"; a text without a blank is returned whole.
    const qsizetype blank = height.indexOf(u' ');
    return blank < 0 ? height : height.left(blank);
}

QString GetHeightUnitName()
{
    // Metres also stand in when the application has no value formats.
    if (SValueFormats* formats = GetApplicationValueFormats())
        return CAccess_ValueFormats(*formats).GetHeightUnits() == 1 ? u"ft"_s : u"m"_s;
    return u"m"_s;
}
} // namespace hv
