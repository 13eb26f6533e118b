#include "terx/widgets/Ter.h"

#include "archive/Archive.h"
#include "mfcx/widgets/WindowFacts.h"
#include "rtf/Document.h"
#include "terx/RtfReader.h"
#include "win/FrameworkException.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace terx
{
namespace
{
constexpr DWORD kVisible = 0x10000000;
constexpr DWORD kBorder = 0x00800000;

const std::string& EmptyDocument()
{
    static const std::string empty = []
    {
        rtf::Document doc(true, true);
        doc.AddParagraph(rtf::Paragraph(0));
        return doc.Write();
    }();
    return empty;
}
} // namespace

CTer::CTer(QWidget* parent) : mfcx::CXWnd(parent), m_view(new QTextBrowser(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setOpenLinks(false);
    m_view->setReadOnly(true);
    m_view->setUndoRedoEnabled(false);
    // A scroll bar that comes and goes would lay the document out a second time at the other width.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusProxy(m_view);
    m_rtf = EmptyDocument();
}

CTer::~CTer() = default;

bool CTer::Create(DWORD style, const QRect& rect, QWidget* parent, int id)
{
    if (style == 0)
        style = GetDefaultStyle();
    setParent(parent);
    setGeometry(rect);
    mfcx::SetDlgCtrlID(this, id);
    m_view->setFrameShape((style & kBorder) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
    setVisible((style & kVisible) != 0);
    return true;
}

void CTer::ClearDocument()
{
    ReplaceDocument(EmptyDocument());
}

void CTer::SetReadOnly(bool readOnly)
{
    m_view->setReadOnly(readOnly);
}

bool CTer::IsReadOnly() const
{
    return m_view->isReadOnly();
}

void CTer::ReplaceDocument(std::string_view rtf)
{
    // Read into a document no view lays out yet: a view relays a table out after each insertion.
    auto* document = new QTextDocument(m_view);
    QTextDocument* replaced = m_view->document();
    document->setDefaultFont(replaced->defaultFont());
    CRtfReader::Read(rtf, *document);
    OnDocumentRead(*document);
    document->setModified(false);
    // A null page size keeps the view's new layout from laying the document out at an unbounded width
    // when the view takes it; the view then lays it out once, at its own width.
    document->setPageSize(QSizeF(0, 0));
    // The view deletes only the document it made itself; the ones made here would pile up.
    const bool ours = replaced->parent() == m_view;
    m_view->setDocument(document);
    if (ours)
        delete replaced;
    m_rtf.assign(rtf);
}

void CTer::Serialize(arch::CArchive& ar)
{
    if (ar.IsStoring())
    {
        const std::string rtf = m_rtf;
        ar << std::uint32_t(rtf.size());
        for (size_t at = 0; at < rtf.size(); at += kChunk)
            ar.Write(rtf.data() + at, UINT(std::min<size_t>(kChunk, rtf.size() - at)));
        m_view->document()->setModified(false);
        return;
    }
    std::uint32_t length = 0;
    ar >> length;
    // 64-bit arithmetic, and no allocation for more than the data holds.
    const std::uint64_t size = length;
    if (const auto left = ar.GetBytesLeft(); left && *left < size)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    std::string bytes;
    while (bytes.size() < size)
    {
        const size_t piece = size_t(std::min<std::uint64_t>(kChunk, size - bytes.size()));
        const size_t start = bytes.size();
        bytes.resize(start + piece);
        if (ar.Read(bytes.data() + start, UINT(piece)) != piece)
            throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    }
    ReplaceDocument(bytes);
}

CTerViewState::CTerViewState(CTer& control)
    : m_control(control), m_lock(std::make_unique<mfcx::CRedrawLock>(control.GetView()->viewport()))
{
    QTextBrowser* view = control.GetView();
    m_horizontal = view->horizontalScrollBar()->value();
    m_vertical = view->verticalScrollBar()->value();
    const QTextCursor cursor = view->textCursor();
    m_anchor = cursor.anchor();
    m_position = cursor.position();
}

CTerViewState::~CTerViewState()
{
    QTextBrowser* view = m_control.GetView();
    QTextDocument* document = view->document();
    const int last = std::max(0, document->characterCount() - 1);
    QTextCursor cursor(document);
    cursor.setPosition(std::clamp(m_anchor, 0, last));
    cursor.setPosition(std::clamp(m_position, 0, last), QTextCursor::KeepAnchor);
    // The scroll range is that of the new content only once it is laid out.
    document->documentLayout()->documentSize();
    view->setTextCursor(cursor);
    view->horizontalScrollBar()->setValue(m_horizontal);
    view->verticalScrollBar()->setValue(m_vertical);
    m_lock.reset();
}
} // namespace terx
