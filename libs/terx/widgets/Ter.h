#pragma once
// The rich-text control: a read-only text view (QTextBrowser, links not followed) over a document that
// our RTF reader fills. CTer gives it its window identity, the read-only switch, clearing and storing;
// CTerx (Terx.h) adds RTF in and out, commands and notifications; CTerPrint (TerPrint.h) zoom and print.
//
// Stored form (Serialize): a 32-bit length n, then n bytes of RTF, read and written in pieces of 16 KiB.
// A length beyond the data left is refused with the archive's end-of-file exception before anything
// is allocated.

#include "mfcx/widgets/MenuTools.h"
#include "mfcx/widgets/XWnd.h"
#include "win/Types.h"

#include <QTextBrowser>

#include <memory>
#include <string>
#include <string_view>

namespace arch
{
class CArchive;
}

namespace terx
{
class CTer : public mfcx::CXWnd
{
public:
    explicit CTer(QWidget* parent = nullptr);
    ~CTer() override;

    // A style of 0 means GetDefaultStyle; WS_VISIBLE shows the control, WS_BORDER frames it.
    virtual bool Create(DWORD style, const QRect& rect, QWidget* parent, int id);
    virtual DWORD GetDefaultStyle() const { return 0x50800049; }
    // An empty document: one empty paragraph.
    virtual void ClearDocument();
    virtual void Serialize(arch::CArchive& ar);

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;

    // The view inside; tests and the wrappers reach the document through it.
    QTextBrowser* GetView() const { return m_view; }

    static constexpr unsigned kChunk = 16384;

protected:
    // Replaces the document by RTF bytes (the readable part of bad ones) and remembers them for GetRTF.
    void ReplaceDocument(std::string_view rtf);
    const std::string& GetDocumentRtf() const { return m_rtf; }
    // After every reading of a replacing document, before the view takes it and lays it out.
    virtual void OnDocumentRead(QTextDocument& /*document*/) {}

private:
    QTextBrowser* m_view;
    std::string m_rtf;
};

// For one scope: the control's view does not repaint, and its scroll position and selection (or caret)
// are put back when the scope ends, clamped to the document then shown.
class CTerViewState
{
public:
    explicit CTerViewState(CTer& control);
    ~CTerViewState();
    CTerViewState(const CTerViewState&) = delete;
    CTerViewState& operator=(const CTerViewState&) = delete;

private:
    CTer& m_control;
    std::unique_ptr<mfcx::CRedrawLock> m_lock;
    int m_horizontal = 0;
    int m_vertical = 0;
    int m_anchor = 0;
    int m_position = 0;
};
} // namespace terx
