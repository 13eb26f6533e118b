#pragma once
// The rich-text control as the program uses it: RTF in and out as 8-bit strings, a fixed list of
// allowed commands (of which select all, copy and print do something here; the others report
// disabled) and link clicks as virtual calls.

#include "terx/widgets/Ter.h"

#include <QString>

#include <string>

class QUrl;

namespace terx
{
// The command ids of the allowed list that this control carries out.
inline constexpr int kCommandSelectAll = 625;
inline constexpr int kCommandCopy = 629;
inline constexpr int kCommandPrint = 643;

class CTerx : public CTer
{
public:
    // wideNotifications: links are reported through OnHyperlinkW, else through OnHyperlink.
    CTerx(bool wideNotifications, bool optionVariant, QWidget* parent = nullptr);

    bool Create(DWORD style, const QRect& rect, QWidget* parent, int id) override;
    // Sets the control up once it is in its place: the toolkit's standard font at 10 points.
    virtual void PreSubclassWindow();

    // Replaces the document, keeping the reader's scroll position and selection.
    void SetRTF(const std::string& rtf);
    // The document as RTF: what the last SetRTF, ClearDocument or load gave it (the view is read-only).
    std::string GetRTF() const { return GetDocumentRtf(); }
    void SetBackgroundColor(COLORREF colour);

    static bool IsAllowedCommand(int id);
    // In the allowed list and possible now.
    virtual bool IsCommandEnabled(int id);
    // False for an id outside the list; otherwise runs it when it is enabled and answers true.
    virtual bool RunCommand(int id);

    virtual void OnKitNotify() {}
    virtual void OnHyperlinkW(const QString& text, const QString& target)
    {
        (void)text;
        (void)target;
    }
    virtual void OnHyperlink(std::string text, std::string target)
    {
        (void)text;
        (void)target;
    }

    bool HasWideNotifications() const { return m_wideNotifications; }
    bool GetOptionVariant() const { return m_optionVariant; }

protected:
    // Command 643: nothing here; the printing control prints.
    virtual void OnPrintCommand() {}

private:
    void OnAnchorClicked(const QUrl& link);

    bool m_wideNotifications;
    bool m_optionVariant;
};
} // namespace terx
