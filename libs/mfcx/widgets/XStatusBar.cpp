/*
 * Lays out a row of text panes and runs a progress bar inside the first one. Requests reach
 * HandleProgress, through event when they are sent to the bar itself, and become begin, position,
 * text or end calls. Begins and ends are counted, so nested runs share one bar and the text saved
 * at the outermost begin returns at the last end. For fitted panes the bar measures the text,
 * caches the width and hands it to the pane, whose sizeHint then drives the layout.
 */
#include "mfcx/widgets/XStatusBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QProgressBar>

#include "pmx/OrdinalNumeral.h"

namespace mfcx
{
namespace
{
// The 16-pixel icon and a 4-pixel gap. sizeHint, paintEvent and FitPaneToText must agree on this
// value, or text beside an icon would be cut off.
constexpr int kIconSpace = 20;
constexpr QRgb kGreyText = 0x989898;

QString TabsToSpaces(QString text)
{
    return text.replace(u'\t', u' ');
}
} // namespace

CStatusPane::CStatusPane(UINT id, QWidget* parent) : QFrame(parent), m_id(id)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void CStatusPane::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The pane paints its text itself: assistive tools read it as the pane's name.
    setAccessibleName(text);
    // A pane fitted to a width keeps it whatever it shows.
    if (m_textWidth < 0)
        updateGeometry();
    update();
}

void CStatusPane::SetIcon(const CSizedIcon& icon)
{
    m_icon = icon;
    updateGeometry();
    update();
}

void CStatusPane::SetOwnerDrawn(bool ownerDrawn)
{
    m_ownerDrawn = ownerDrawn;
    update();
}

void CStatusPane::SetTextWidth(int width)
{
    // The clock pane is fitted twice a second: an unchanged width must not lay the window out again.
    if (width == m_textWidth)
        return;
    m_textWidth = width;
    updateGeometry();
}

QSize CStatusPane::sizeHint() const
{
    // Both frame edges plus 2 spare pixels, one of which paintEvent leaves before the content.
    // With a frame width of 1 this is 4, so a fitted width of 50 asks for 54 and a 13-pixel font
    // for a height of 16 + 4 = 20.
    const int frame = 2 * frameWidth() + 2;
    const int height = std::max(fontMetrics().height(), 16) + frame;
    // A fitted width already contains the icon space, so it is not added again here.
    if (m_textWidth >= 0)
        return {m_textWidth + frame, height};
    return {fontMetrics().horizontalAdvance(m_text) + (HasIcon() ? kIconSpace : 0) + frame, height};
}

void CStatusPane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    QRect area = contentsRect().adjusted(1, 0, 0, 0);
    if (HasIcon())
    {
        HICON icon = m_icon.GetHIcon();
        if (icon != nullptr)
        {
            const QPixmap& pixmap = icon->Pixmap();
            painter.drawPixmap(area.left(), area.top() + (area.height() - 16) / 2, 16, 16, pixmap);
        }
        // The text moves over even when the icon yields no handle, which keeps it in line with the
        // width sizeHint reserved.
        area.setLeft(area.left() + kIconSpace);
    }
    if (m_ownerDrawn)
        painter.setPen(QColor(kGreyText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

void PostProgressBegin(QObject* target, const QString& text, int lower, int upper, int step)
{
    // The wParam tells HandleProgress where to look: begin and text requests use the payload, a
    // position uses lParam.
    PostMessage(target, WM_PROGRESSREQUEST, eProgressBegin, 0, SProgressBegin{text, lower, upper, step});
}

void PostProgressPosition(QObject* target, int position)
{
    PostMessage(target, WM_PROGRESSREQUEST, eProgressPosition, position);
}

void PostProgressText(QObject* target, const QString& text)
{
    PostMessage(target, WM_PROGRESSREQUEST, eProgressText, 0, text);
}

void PostProgressEnd(QObject* target)
{
    PostMessage(target, WM_PROGRESSREQUEST, eProgressEnd);
}

CXStatusBar::CXStatusBar(QWidget* parent) : QStatusBar(parent) {}

CXStatusBar::~CXStatusBar()
{
    if (m_progressDepth > 0)
        EndProgress();
}

// Pane pointers handed out earlier by GetPane are dead after this call, so callers should look
// them up again.
void CXStatusBar::SetIndicators(const std::vector<UINT>& ids)
{
    for (CStatusPane* pane : m_panes)
        delete pane;
    m_panes.clear();
    for (UINT id : ids)
    {
        auto* pane = new CStatusPane(id, this);
        // The emptiness of m_panes marks the first id, which is why the list is cleared before the
        // loop. The first pane stretches on the left; the others become permanent widgets on the
        // right.
        if (m_panes.empty())
            addWidget(pane, 1);
        else
            addPermanentWidget(pane);
        pane->show();
        m_panes.push_back(pane);
    }
}

// With duplicate ids the first pane wins. The -1 for an unknown id can go straight into GetPane,
// which turns it into nullptr; FindPane relies on that.
int CXStatusBar::CommandToIndex(UINT id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i]->GetId() == id)
            return int(i);
    return -1;
}

CStatusPane* CXStatusBar::GetPane(int index) const
{
    return index >= 0 && index < int(m_panes.size()) ? m_panes[std::size_t(index)] : nullptr;
}

QString CXStatusBar::GetPaneText(int index) const
{
    const CStatusPane* pane = GetPane(index);
    return pane != nullptr ? pane->GetText() : QString();
}

void CXStatusBar::SetPaneText(int index, const QString& text)
{
    if (CStatusPane* pane = GetPane(index))
        pane->SetText(text);
}

QRect CXStatusBar::GetItemRect(int index) const
{
    const CStatusPane* pane = GetPane(index);
    // Panes and the progress bar are both children of this bar, so this rectangle can place the
    // progress bar without conversion.
    return pane != nullptr ? pane->geometry() : QRect();
}

CStatusPane* CXStatusBar::FindPane(UINT id) const
{
    return GetPane(CommandToIndex(id));
}

int CXStatusBar::TextWidth(const QString& text) const
{
    return QFontMetrics(font()).horizontalAdvance(text);
}

void CXStatusBar::SetPaneIcon(UINT paneId, int iconResourceId)
{
    CSizedIcon& icon = m_paneIcons[paneId];
    icon.LoadResource(iconResourceId, 0, QSize(16, 16));
    if (CStatusPane* pane = FindPane(paneId))
        pane->SetIcon(icon);
}

void CXStatusBar::SetCountPane(UINT paneId, int iconResourceId)
{
    m_countPaneId = paneId;
    SetPaneIcon(paneId, iconResourceId);
}

void CXStatusBar::FitPaneToText(UINT paneId, const QString& text)
{
    CStatusPane* pane = FindPane(paneId);
    if (pane == nullptr)
        return;
    // Cached widths hold for one font, so a font change drops them for all panes at once.
    if (font() != m_fittedFont)
    {
        m_fitted.clear();
        m_fittedFont = font();
    }
    SFitted& fitted = m_fitted[paneId];
    // A new entry has width -1, so even an empty text, which equals the default one, is measured
    // the first time.
    if (fitted.width < 0 || fitted.text != text)
        fitted = {text, TextWidth(text)};
    // A text 60 pixels wide gives 80 for a pane with an icon and 60 for one without.
    pane->SetTextWidth(fitted.width + (pane->HasIcon() ? kIconSpace : 0));
}

void CXStatusBar::SetPaneOwnerDrawn(UINT paneId, bool ownerDrawn)
{
    if (CStatusPane* pane = FindPane(paneId))
        pane->SetOwnerDrawn(ownerDrawn);
}

void CXStatusBar::SetFoundCount(int index, int count)
{
    // Id 0 means that no count pane has been chosen, so the call has no effect until SetCountPane
    // names one.
    CStatusPane* pane = m_countPaneId != 0 ? FindPane(m_countPaneId) : nullptr;
    if (pane == nullptr)
        return;
    m_lastFoundIndex = index;
    m_lastFoundCount = count;
    const QString text = pmx::COrdinalNumeral(count).GetText(index);
    // Fitting first fixes the pane's width, so the SetText that follows repaints without asking
    // for another layout.
    FitPaneToText(m_countPaneId, text);
    pane->SetText(text);
}

bool CXStatusBar::BeginProgress(const QString& text, int lower, int upper, int step)
{
    ++m_progressDepth;
    QRect rect = GetItemRect(0);
    if (m_progress == nullptr)
    {
        m_progress = new QProgressBar(this);
        m_progress->hide();
        m_progress->setTextVisible(false);
        m_progress->setGeometry(rect);
    }
    // The step only matters to stepping, which this bar never does.
    (void)step;
    const QString shown = TabsToSpaces(text);
    if (!shown.isEmpty())
        rect.setLeft(rect.left() + TextWidth(shown) + 10);
    // QRect's right edge is inclusive, hence the + 1 and - 1. In a pane from 0 to 499, a 90-pixel
    // text puts the left edge at 100 and the right at 199; a left edge at 450 stops at 499 and
    // leaves 50 pixels.
    rect.setRight(std::min(rect.left() + kMaxProgressWidth, GetItemRect(0).right() + 1) - 1);
    // Saved before the pane's text is replaced, and at the outermost begin alone: a nested begin
    // would otherwise store the outer run's text as the one to restore.
    if (m_progressDepth == 1)
        m_savedText = GetPaneText(0);
    SetPaneText(0, shown);
    m_progress->setGeometry(rect);
    m_progress->show();
    m_progress->setRange(lower, upper);
    m_progress->setValue(lower);
    return m_progress != nullptr;
}

void CXStatusBar::SetProgressPos(int position)
{
    if (m_progress != nullptr)
        m_progress->setValue(position);
}

void CXStatusBar::SetProgressText(const QString& text)
{
    if (m_progress == nullptr)
        return;
    const QString shown = TabsToSpaces(text);
    if (shown == GetPaneText(0))
        return;
    QRect rect = m_progress->geometry();
    // The bar moves right for a longer text but not back for a shorter one, so it does not jump
    // about during a run. In a pane starting at 0, a 150-pixel text moves it to 160, and a
    // 30-pixel text then leaves it there.
    rect.setLeft(std::max(rect.left(), GetItemRect(0).left() + TextWidth(shown) + 10));
    rect.setRight(std::min(rect.left() + kMaxProgressWidth, GetItemRect(0).right() + 1) - 1);
    m_progress->setGeometry(rect);
    SetPaneText(0, shown);
}

void CXStatusBar::EndProgress()
{
    // An end without a begin is ignored: counting below zero would leave the next run unbalanced.
    if (m_progressDepth == 0)
        return;
    if (--m_progressDepth > 0 || m_progress == nullptr)
        return;
    delete m_progress;
    m_progress = nullptr;
    // Whatever was written to the first pane during the run gives way to the text saved at the
    // outermost begin.
    SetPaneText(0, m_savedText);
}

// Returns false for other messages and for unknown request kinds, so that event passes them on to
// QStatusBar.
bool CXStatusBar::HandleProgress(const CMessageEvent& request)
{
    if (request.m_message != WM_PROGRESSREQUEST)
        return false;
    switch (request.m_wParam)
    {
    case eProgressBegin:
    {
        // A begin without its record still begins, so that its end stays paired.
        const auto* record = std::any_cast<SProgressBegin>(&request.m_payload);
        const SProgressBegin begin = record ? *record : SProgressBegin{};
        BeginProgress(begin.text, begin.lower, begin.upper, begin.step);
        return true;
    }
    case eProgressPosition:
        SetProgressPos(int(request.m_lParam));
        return true;
    case eProgressText:
        // A text request without a QString changes nothing but still counts as handled.
        if (const auto* text = std::any_cast<QString>(&request.m_payload))
            SetProgressText(*text);
        return true;
    case eProgressEnd:
        EndProgress();
        return true;
    }
    return false;
}

bool CXStatusBar::event(QEvent* event)
{
    // The type test has to come first, because the cast is valid for a CMessageEvent alone.
    if (event->type() == CMessageEvent::EventType() &&
        HandleProgress(static_cast<const CMessageEvent&>(*event)))
        return true;
    return QStatusBar::event(event);
}
} // namespace mfcx
