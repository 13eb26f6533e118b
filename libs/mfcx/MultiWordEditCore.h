#pragma once
// The logic of the multi-part value edit, free of widgets: the token list, the part values and their
// validity, the notifications, rebuilding, and the editing rules (typing, paste, Backspace, Delete, the
// arrow keys, spin and drop-down). It works against a small edit surface (text, selection, font, beep,
// messages); the control's widget is one surface, tests use a fake one.
//
// Positions are those of the token texts, a line break "\r\n" counting as two; a surface whose widget
// counts a break as one maps them.

#include "mfcx/MultiWordToken.h"

#include <QString>

#include <memory>
#include <vector>

namespace mfcx
{
class IMultiWordEditSurface
{
public:
    virtual ~IMultiWordEditSurface() = default;

    virtual QString GetText() const = 0;
    virtual void SetText(const QString& text) = 0;
    virtual void GetSel(int& start, int& end) const = 0;
    virtual void SetSel(int start, int end) = 0;
    // The underlined font while the value is valid, the plain one otherwise.
    virtual void SetUnderlined(bool underlined) = 0;
    virtual void ScrollCaret() {}
    virtual void Beep() = 0;
    // A warning box with the token's message.
    virtual void ShowWarning(const QString& message) = 0;
    virtual void SetFocus() {}
    virtual bool IsReadOnly() const { return false; }
    virtual bool IsMultiLine() const { return true; }
    // Posts (message, wParam, 0) to the owner (the target, or the parent).
    virtual void PostToOwner(UINT message, int wParam) = 0;
    virtual void EnableElements(bool spin, bool dropDown) = 0;
    virtual bool IsSpinEnabled() const { return false; }
    // Room for a second line (the outer height is at least twice the element size).
    virtual bool HasRoomForTwoLines() const { return false; }
    // Keeps the caret's line in view of a two-line edit.
    virtual void EnsureCaretLineVisible() {}
};

class CMultiWordEditCore : public CMultiWordEditTokens
{
public:
    static constexpr int Unset = CToken::Unset;

    CMultiWordEditCore() = default;
    virtual ~CMultiWordEditCore();
    CMultiWordEditCore(const CMultiWordEditCore&) = delete;
    CMultiWordEditCore& operator=(const CMultiWordEditCore&) = delete;

    void SetSurface(IMultiWordEditSurface* surface) noexcept { m_surface = surface; }

    // Owner interface.
    void SetNotifyMessages(UINT changeMessage, UINT validityMessage)
    {
        m_changeMessage = changeMessage;
        m_validityMessage = validityMessage;
    }
    bool IsValueValid() const noexcept { return m_valid; }
    bool ValidateAll();

    // Token list.
    void AddToken(std::unique_ptr<CToken> token);
    void RebuildTokens();
    void DeleteTokens();
    int GetTokenCount() const noexcept { return int(m_tokens.size()); }
    CToken& GetToken(int index) const;
    int FindPartToken(int partType) const;
    bool HasPart(int partType) const { return FindPartToken(partType) >= 0; }
    int GetPart(int partType) const;
    bool SetPart(int partType, int value);
    bool StepPart(int partType, int delta);
    bool StepPartWithCarry(int& carry, int partType, int delta);
    bool SetPartIfUnset(int partType, int value);
    void ChangePart(int index, int mode, int argument);
    bool ValidatePart(int index, bool promptIsValid, bool reformat, bool showMessage);
    void RefreshText();
    void GetTokenExtent(int index, int& first, int& end) const;
    int TokenFromChar(int position) const;
    void UpdateElements();
    int GetCurrent() const noexcept { return m_current; }
    int GetLineBreakWidth() const noexcept { return m_lineBreakWidth; }
    // The concatenated token texts.
    QString GetText() const;

    // Editing.
    void SelectPart(int index, bool fixedAllowed, bool backward, bool wrap);
    bool ReplaceSelection(int first, int end, QString text);
    bool TypeCharAt(int caret, char16_t c);
    // WM_CHAR: a typed character with the surface's selection.
    void OnChar(char16_t c);
    enum class Key
    {
        Home,
        End,
        Left,
        Right,
        Up,
        Down,
        Delete
    };
    // The key after the surface moved the caret itself (Home, End, Left, Right), or instead of it.
    void OnKeyAfterDefault(Key key);
    // Left and Right with a selection: put the caret where the surface's own move ends on the edge.
    void OnKeyBeforeDefault(Key key);
    void OnForwardDelete();
    // The text to copy: a two-line value becomes one line.
    QString GetCopyText() const;
    void OnClear();
    // A false result beeps; the text placed up to the misfit stays.
    void OnPaste(const QString& text);
    // A paste that the words cannot take whole (a character no part takes, a word no part can read)
    // changes nothing: every word goes back to what it was and the part that refused it says why in a
    // warning. True when the text went in.
    bool PasteWhole(const QString& text);
    void OnDropDown();
    void OnSpin(int positionChange);
    void OnFocusIn(bool keepPart);
    void OnFocusOut();
    void OnClick();
    void OnDoubleClick();

    // Derived controls.
    virtual void BuildTokens() = 0;
    virtual int GetLineBreakPart() { return -1; }
    virtual void StepPartBySpin(int /*partType*/, int /*delta*/) {}
    virtual void PreparePartPopup(int /*partType*/) {}
    virtual void OnPartChanged(int /*partType*/) {}
    virtual bool ValidateValue(bool /*showMessages*/) { return true; }
    // A typed character that no part took; the index is the part that refused it, else the current
    // part (-1 for none).
    virtual void OnCharRefused(char16_t /*c*/, int /*part*/) { Beep(); }
    // What a derived control keeps beside the words, saved and put back with them when a change is
    // refused whole.
    virtual int GetEditState() const { return 0; }
    virtual void SetEditState(int /*state*/) {}
    // The message of a part for a text it cannot take; empty for an index that is no part.
    QString GetRefusalMessage(int index) const;

    // Keeps messages back while a whole value is written.
    class CSetPartsIterator
    {
    public:
        CSetPartsIterator(CMultiWordEditCore& edit, bool batch);
        ~CSetPartsIterator();
        CSetPartsIterator(const CSetPartsIterator&) = delete;
        CSetPartsIterator& operator=(const CSetPartsIterator&) = delete;
        bool Next();
        int GetPart() const;
        void SetValue(int value);

    private:
        CMultiWordEditCore& m_edit;
        bool m_batch;
        int m_position = -1;
        int m_last = -1;
    };

    class CGetPartsIterator
    {
    public:
        explicit CGetPartsIterator(const CMultiWordEditCore& edit) : m_edit(edit) {}
        bool Next();
        int GetPart() const { return m_edit.GetToken(m_position).m_partType; }
        int GetValue() const { return m_edit.GetToken(m_position).m_value; }

    private:
        const CMultiWordEditCore& m_edit;
        int m_position = -1;
    };

protected:
    IMultiWordEditSurface& Surface() const;
    void Post(UINT message, int wParam);
    void SelectCurrentWhole();
    bool IsReadOnly() const { return m_surface && m_surface->IsReadOnly(); }
    void Beep();

private:
    // ReplaceSelection as one step: when the text is not placed whole, or (with wordsMustRead) leaves a
    // word that read unreadable, every word, the current part and the selection go back to what they
    // were. -1 when the text went in, else the index of the part that refused it.
    int ReplaceWhole(int first, int end, const QString& text, bool wordsMustRead);
    // TypeCharAt's way on from the end of part index for a character the part does not take.
    bool MoveOnWith(int index, char16_t c);
    // A typed character of the separator at index took the caret on to the next part; the rest of the
    // separator's text ("Monday, 2" types the space of ", " too) is then taken as typed, not as a key.
    void NoteSeparatorTyped(int index, char16_t c);
    // True when the character is the next one of the separator just typed, nothing having changed since.
    bool ContinuesTypedSeparator(char16_t c);

    std::vector<std::unique_ptr<CToken>> m_tokens;
    int m_current = -1;
    bool m_valid = false;
    bool m_inChangeCallback = false;
    UINT m_changeMessage = 0;
    UINT m_validityMessage = 0;
    int m_batchCount = 0;
    int m_refreshSuppression = 0;
    int m_lineBreakWidth = -1;
    IMultiWordEditSurface* m_surface = nullptr;
    // The part where ReplaceSelection's text first met a character that neither the part nor the
    // separator after it takes; -1 for none.
    int m_refusingPart = -1;
    // Where the last typed character was refused: caret and text.
    int m_refusedAt = -1;
    QString m_refusedText;
    // The separator typed last: its index, how many of its characters were typed, the text and the
    // selection after it.
    struct STypedSeparator
    {
        int index = -1;
        int typed = 0;
        QString text;
        int start = 0;
        int end = 0;
    };
    STypedSeparator m_typedSeparator;
};
} // namespace mfcx
