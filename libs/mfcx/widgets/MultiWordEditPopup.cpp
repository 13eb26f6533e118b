/*
 * Keeps a drop-down list whose rows and keys run in parallel: the entry in row i has its key in
 * m_keys[i]. SetNotify binds the list to an edit and a message, SetItems loads it, and Show
 * measures, places and shows it. A choice goes back to the edit as a posted message carrying the
 * key, so the edit handles it after the list has closed.
 */
#include "mfcx/widgets/MultiWordEditPopup.h"

#include "env/ErrorText.h"
#include "mfcx/widgets/DlgPositioner.h"
#include "mfcx/widgets/LogFont.h"
#include "mfcx/widgets/Message.h"
#include "mfcx/widgets/MultiWordEdit.h"
#include "winx/widgets/NonClientMetrics.h"

#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace mfcx
{
namespace
{
// The size of a list without entries; the frame is not added to it.
constexpr int kEmptyWidth = 100;
constexpr int kEmptyHeight = 50;
// The widest text counts as at least 40 and then gets 10 added, so three one-letter entries give a
// width of 50 plus the frame.
constexpr int kMinTextWidth = 40;
constexpr int kTextPadding = 10;
constexpr int kHeightPadding = 5;
} // namespace

CMultiWordEditPopup::CMultiWordEditPopup()
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Equal row heights let FitToItems multiply the height of row 0 by the number of rows.
    setUniformItemSizes(true);
    resize(kEmptyWidth, kEmptyHeight);
}

CMultiWordEditPopup::~CMultiWordEditPopup() = default;

bool CMultiWordEditPopup::SetNotify(CMultiWordEdit* owner, UINT message)
{
    // Stored before the check, so a call with null also unbinds an earlier owner: CommitChoice
    // then posts nothing and Close moves no focus.
    m_owner = owner;
    m_message = message;
    if (!owner)
        return false;
    // A pop-up of the owner's window, so it goes with it.
    setParent(owner->window(), Qt::Popup | Qt::FramelessWindowHint);
    move(0, 0);
    resize(kEmptyWidth, kEmptyHeight);
    hide();
    return true;
}

void CMultiWordEditPopup::SetItems(const QStringList& texts, int firstKey)
{
    clear();
    // Must be emptied together with the rows, since a row number is the index into m_keys.
    m_keys.clear();
    for (int i = 0; i < texts.size(); ++i)
    {
        addItem(texts[i]);
        m_keys.push_back(firstKey + i);
    }
}

void CMultiWordEditPopup::SetItems(const std::vector<std::pair<QString, int>>& items)
{
    clear();
    m_keys.clear();
    for (const auto& [text, key] : items)
    {
        addItem(text);
        m_keys.push_back(key);
    }
}

void CMultiWordEditPopup::SelectKey(int key)
{
    // An unknown key leaves the current row as it was, and CommitChoice would still post that
    // row's key.
    const auto found = std::find(m_keys.begin(), m_keys.end(), key);
    if (found != m_keys.end())
        setCurrentRow(int(found - m_keys.begin()));
}

QString CMultiWordEditPopup::GetKeyText(int key) const
{
    const auto found = std::find(m_keys.begin(), m_keys.end(), key);
    return found == m_keys.end() ? QString() : item(int(found - m_keys.begin()))->text();
}

void CMultiWordEditPopup::FitToItems()
{
    // Beyond twelve entries the height stops growing and the width gets room for the scroll bar.
    const int rows = std::min(count(), kMaxRows);
    if (rows == 0)
    {
        resize(kEmptyWidth, kEmptyHeight);
        return;
    }
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(item(i)->text()));
    int width = std::max(widest, kMinTextWidth) + kTextPadding;
    if (count() > kMaxRows)
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int height = sizeHintForRow(0) * rows + kHeightPadding;
    const int frame = 2 * frameWidth();
    resize(width + frame, height + frame);
}

bool CMultiWordEditPopup::Show(int showCommand)
{
    const bool wasVisible = isVisible();
    if (showCommand == 0)
    {
        hide();
        return wasVisible;
    }
    winx::SNonClientMetrics metrics;
    winx::GetNonClientMetrics(metrics);
    // The menu font is fetched at each showing and set before FitToItems, which measures the texts
    // with it.
    m_font.Release();
    if (m_font.CreateFontIndirect(CLogFont(&metrics.menuFont).m_logFont) && m_font.GetFont())
        setFont(*m_font.GetFont());
    FitToItems();

    QRect r;
    if (m_owner)
        m_owner->GetOuterWindowRect(r);
    // Against the whole screen that holds the control, not its work area nor the dialog's screen.
    move(PopupPosition(r, size(), env::IsRightToLeftLayout()));
    show();
    return wasVisible;
}

void CMultiWordEditPopup::CommitChoice()
{
    // -1 without a current row: nothing is posted, but the list still closes.
    const int row = currentRow();
    if (row >= 0 && row < int(m_keys.size()) && m_owner && m_message != 0)
        PostMessage(m_owner.data(), m_message, WPARAM(m_keys[size_t(row)]));
    Close();
}

void CMultiWordEditPopup::Close()
{
    hide();
    // A QPointer, so an edit deleted in the meantime reads as null here.
    if (m_owner)
        m_owner->setFocus(Qt::PopupFocusReason);
}

bool CMultiWordEditPopup::event(QEvent* event)
{
    // Another application (or window) becoming active closes the list.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        hide();
    return QListWidget::event(event);
}

void CMultiWordEditPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        Close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CommitChoice();
        return;
    default:
        // Arrow keys stay with the list widget; they move the current row that Enter commits.
        QListWidget::keyPressEvent(event);
    }
}

void CMultiWordEditPopup::mouseReleaseEvent(QMouseEvent* event)
{
    // The press has already made the clicked row current, so the commit after the release reads
    // the right key.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        CommitChoice();
}
} // namespace mfcx
