/*
 * Runs an edit control whose text is a row of tokens: parts that hold a value, and separators
 * between them. The tokens hold the truth; RefreshText joins their texts, judges them and passes
 * the result to the surface. Typed characters go through OnChar to TypeCharAt or ReplaceWhole,
 * deleting and pasting to ReplaceSelection, and value changes to ChangePart. m_current is the
 * index of the part being edited, -1 for none, and SelectPart checks the part being left first.
 * m_batchCount holds back messages to the owner and m_refreshSuppression the judging of validity,
 * so each increase needs its decrease.
 */
#include "mfcx/MultiWordEditCore.h"

#include "win/FrameworkException.h"

#include <algorithm>
#include <utility>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace mfcx
{
namespace
{
using CToken = CMultiWordEditTokens::CToken;

bool IsWhiteSpace(QChar c)
{
    return c.isSpace();
}

bool IsNumberPart(const CToken& t)
{
    return t.IsPart() && t.m_kind == CToken::KindDigits;
}

// A number part holding as many digits as its largest value shows takes no more at its end.
int FullLength(const CToken& t)
{
    // At least 1, or an empty part whose largest value shows nothing would count as full already.
    return std::max<int>(1, int(t.Format(t.GetMax()).size()));
}

bool Parses(const CToken& t, const QString& text)
{
    int value = 0;
    return t.Parse(text, value).isEmpty();
}

// Whether digits typed after text could still make a value of the number part. Tried with zeros, with
// nines and with the lowest value of the range in reach, which finds one for the integer, left-aligned,
// year and hour parts without trying every digit.
bool CanBecomeValue(const CToken& t, const QString& text)
{
    if (Parses(t, text))
        return true;
    const STextToInteger typed = TextToInteger(text);
    // Negative or zero for a text that is long enough, and then the loop does not run: with a
    // largest value of 90, "95" has no room left and fails.
    const int room = FullLength(t) - int(text.size());
    int64_t scale = 1;
    for (int k = 1; k <= room; ++k)
    {
        scale *= 10;
        if (Parses(t, text + QString(k, u'0')) || Parses(t, text + QString(k, u'9')))
            return true;
        // The zeros and nines miss a narrow range. For values 15 to 16 and text "1", 10 and 19
        // fail; low is 10, from is 15, and the digit 5 is tried, which gives 15.
        const int64_t low = int64_t(typed.value) * scale;
        const int64_t from = std::max<int64_t>(low, t.GetMin());
        if (typed.error == 0 && from <= std::min<int64_t>(low + scale - 1, t.GetMax()) &&
            Parses(t, text + QString::number(from - low).rightJustified(k, u'0')))
            return true;
    }
    return false;
}
} // namespace

CMultiWordEditCore::~CMultiWordEditCore() = default;

IMultiWordEditSurface& CMultiWordEditCore::Surface() const
{
    // The input handlers need a surface and stop here without one; methods that test m_surface
    // themselves also run with none.
    if (!m_surface)
        throw win::CInvalidArgException();
    return *m_surface;
}

void CMultiWordEditCore::Post(UINT message, int wParam)
{
    if (message != 0 && m_surface)
        m_surface->PostToOwner(message, wParam);
}

void CMultiWordEditCore::Beep()
{
    if (m_surface)
        m_surface->Beep();
}

CMultiWordEditCore::CToken& CMultiWordEditCore::GetToken(int index) const
{
    // Callers must test m_current before passing it, since -1 throws.
    if (index < 0 || index >= int(m_tokens.size()))
        throw win::CInvalidArgException();
    return *m_tokens[size_t(index)];
}

void CMultiWordEditCore::AddToken(std::unique_ptr<CToken> token)
{
    if (token)
        m_tokens.push_back(std::move(token));
}

void CMultiWordEditCore::DeleteTokens()
{
    m_tokens.clear();
    m_current = -1;
}

int CMultiWordEditCore::FindPartToken(int partType) const
{
    // The first match wins. Separators carry the type -1, so -1 is no type to search for.
    for (int i = 0; i < int(m_tokens.size()); ++i)
        if (m_tokens[size_t(i)]->m_partType == partType)
            return i;
    return -1;
}

int CMultiWordEditCore::GetPart(int partType) const
{
    const int i = FindPartToken(partType);
    // Unset means either no such part or a part without a value; the caller cannot tell them apart
    // here.
    return i < 0 ? Unset : m_tokens[size_t(i)]->m_value;
}

bool CMultiWordEditCore::SetPart(int partType, int value)
{
    const int i = FindPartToken(partType);
    if (i < 0)
        return false;
    ChangePart(i, CToken::SetValue, value);
    return true;
}

bool CMultiWordEditCore::StepPart(int partType, int delta)
{
    const int i = FindPartToken(partType);
    if (i < 0)
        return false;
    ChangePart(i, CToken::StepClamped, delta);
    return true;
}

bool CMultiWordEditCore::StepPartWithCarry(int& carry, int partType, int delta)
{
    carry = 0;
    const int i = FindPartToken(partType);
    if (i < 0)
        return false;
    const int before = m_tokens[size_t(i)]->m_value;
    ChangePart(i, CToken::StepWrap, delta);
    const int after = m_tokens[size_t(i)]->m_value;
    // A wrap shows as the value moving against the step. In a part of 0 to 59, 59 stepped by 1
    // becomes 0 and carries 1; 0 stepped by -1 becomes 59 and carries -1.
    if (after > before && delta < 0)
        carry = -1;
    else if (after < before && delta > 0)
        carry = 1;
    return true;
}

bool CMultiWordEditCore::SetPartIfUnset(int partType, int value)
{
    const int i = FindPartToken(partType);
    if (i < 0)
        return false;
    // A part that has a value keeps it, and the result is still true: it tells that the part
    // exists. Passing Unset asks for the part's own default.
    if (m_tokens[size_t(i)]->m_value == Unset)
        ChangePart(i, value == Unset ? CToken::SetDefault : CToken::SetValue, value);
    return true;
}

QString CMultiWordEditCore::GetText() const
{
    QString text;
    for (const auto& token : m_tokens)
        text += token->m_text;
    return text;
}

void CMultiWordEditCore::GetTokenExtent(int index, int& first, int& end) const
{
    GetToken(index);
    first = 0;
    for (int i = 0; i < index; ++i)
        first += int(m_tokens[size_t(i)]->m_text.size());
    end = first + int(m_tokens[size_t(index)]->m_text.size());
}

int CMultiWordEditCore::TokenFromChar(int position) const
{
    int first = 0;
    for (int i = 0; i < int(m_tokens.size()); ++i)
    {
        const CToken& token = *m_tokens[size_t(i)];
        const int length = int(token.m_text.size());
        const int d = position - first;
        // On a border the part to the left wins, since a part claims the position at its end and a
        // fixed token does not. In "51-30" position 2 belongs to "51" and position 3 to "30".
        if (d >= 0 && (token.m_fixed ? d < length : d <= length))
            return i;
        first += length;
    }
    // Past the end the last token answers; without tokens this is -1.
    return int(m_tokens.size()) - 1;
}

void CMultiWordEditCore::UpdateElements()
{
    if (!m_surface)
        return;
    if (m_current >= 0 && !IsReadOnly())
        m_surface->EnableElements(GetToken(m_current).m_steppable, GetToken(m_current).m_hasChoices);
    else
        m_surface->EnableElements(false, false);
}

void CMultiWordEditCore::SelectCurrentWhole()
{
    if (m_current < 0 || !m_surface)
        return;
    int first = 0, end = 0;
    GetTokenExtent(m_current, first, end);
    m_surface->SetSel(first, end);
}

void CMultiWordEditCore::ChangePart(int index, int mode, int argument)
{
    // The selection is remembered relative to the tokens it starts and ends in, because texts
    // before it may change in length.
    int s = 0, e = 0;
    if (m_surface)
        m_surface->GetSel(s, e);
    const int ts = TokenFromChar(s);
    const int te = TokenFromChar(e);
    int first = 0, end = 0;
    CToken& token = GetToken(index);
    GetTokenExtent(index, first, end);
    int startOffset = 0, endOffset = 0;
    if (ts >= 0)
    {
        int f = 0, x = 0;
        GetTokenExtent(ts, f, x);
        startOffset = s - f;
        GetTokenExtent(te, f, x);
        // Counted back from the token's end and so at most 0: with the token at 3 to 5 and e = 4
        // it is -1, and if the token grows to 3 to 6 the selection ends at 5.
        endOffset = std::min(e - x, 0);
    }
    const bool coversPart = s < e && s < end && e > first;

    const bool changed = token.ApplyChange(mode, argument);
    // If OnPartChanged changes further parts, those calls come back here. The flag stops them from
    // calling it again, and the suppression keeps validity from being judged until they are done.
    if (changed && token.IsPart() && !m_inChangeCallback)
    {
        ++m_refreshSuppression;
        m_inChangeCallback = true;
        try
        {
            OnPartChanged(token.m_partType);
        }
        catch (...)
        {
            // Both are put back before the exception goes on, or no later change would reach
            // OnPartChanged.
            m_inChangeCallback = false;
            --m_refreshSuppression;
            throw;
        }
        m_inChangeCallback = false;
        --m_refreshSuppression;
    }
    RefreshText();

    if (m_surface)
    {
        GetTokenExtent(index, first, end);
        if (changed && index == m_current)
            m_surface->SetSel(coversPart ? first : end, end);
        else if (ts >= 0)
        {
            int fs = 0, xs = 0, fe = 0, xe = 0;
            GetTokenExtent(std::min(ts, GetTokenCount() - 1), fs, xs);
            GetTokenExtent(std::min(te, GetTokenCount() - 1), fe, xe);
            m_surface->SetSel(std::min(fs + startOffset, xs), std::max(xe + endOffset, fe));
        }
    }
    // This message goes out only from the outermost change, with a valid text and no batch open.
    if (changed && token.IsPart() && !m_inChangeCallback && m_valid && m_batchCount == 0)
        Post(m_changeMessage, 1);
}

void CMultiWordEditCore::RefreshText()
{
    const QString text = GetText();
    if (m_refreshSuppression == 0)
    {
        bool valid = true;
        for (const auto& token : m_tokens)
            if (!token->m_fixed && !token->Check(false).isEmpty())
            {
                valid = false;
                break;
            }
        if (valid)
            valid = ValidateValue(false);
        if (valid != m_valid)
        {
            m_valid = valid;
            if (m_surface)
                m_surface->SetUnderlined(valid);
            // In a batch m_valid changes silently; ReplaceWhole compares it with the earlier state
            // and posts the difference itself.
            if (m_batchCount == 0)
            {
                Post(m_validityMessage, valid ? 1 : 0);
                if (valid)
                    Post(m_changeMessage, 1);
            }
        }
    }
    if (m_surface && m_surface->GetText() != text)
        m_surface->SetText(text);
}

bool CMultiWordEditCore::ValidatePart(int index, bool promptIsValid, bool reformat, bool showMessage)
{
    CToken& token = GetToken(index);
    if (token.m_fixed)
        return true;
    const QString message = token.Check(promptIsValid);
    if (message.isEmpty())
    {
        // On success ChangePart also refreshes the text. The failing path does not, which is why
        // callers run RefreshText themselves after false.
        ChangePart(index, reformat ? CToken::ParseAndReformat : CToken::ParseOnly, Unset);
        return true;
    }
    if (showMessage && m_surface)
    {
        m_surface->ShowWarning(message);
        // Set directly: SelectPart would check the part being left again and could refuse the move
        // to the failing one.
        m_current = index;
        SelectCurrentWhole();
        m_surface->ScrollCaret();
        m_surface->SetFocus();
    }
    return false;
}

bool CMultiWordEditCore::ValidateAll()
{
    for (int i = 0; i < GetTokenCount(); ++i)
    {
        if (m_tokens[size_t(i)]->m_fixed)
            continue;
        // Here a prompt does not pass, while moving between parts lets it.
        const QString message = m_tokens[size_t(i)]->Check(false);
        if (!message.isEmpty())
        {
            if (m_surface)
            {
                m_surface->ShowWarning(message);
                m_current = i;
                SelectCurrentWhole();
                m_surface->ScrollCaret();
                m_surface->SetFocus();
            }
            return false;
        }
        ChangePart(i, CToken::ParseOnly, Unset);
    }
    return ValidateValue(true);
}

void CMultiWordEditCore::RebuildTokens()
{
    ++m_batchCount;
    // The type is kept and not the index, which may mean another part in the new list.
    const int rememberedType = m_current >= 0 ? GetToken(m_current).m_partType : -1;
    DeleteTokens();
    if (m_surface)
        m_surface->SetText(QString());
    BuildTokens();
    m_lineBreakWidth = -1;
    const int p = GetLineBreakPart();
    const int b = p < 0 ? -1 : FindPartToken(p);
    if (m_surface && m_surface->HasRoomForTwoLines() && m_surface->IsMultiLine() && b > 0)
    {
        m_lineBreakWidth = 0;
        const auto isSeparator = [this](int i) { return m_tokens[size_t(i)]->m_partType == -1; };
        if (isSeparator(b - 1))
        {
            QString text = m_tokens[size_t(b - 1)]->m_text;
            // Two separators in a row: the blanks at the end of the first and at the start of the
            // second give way to one break between them.
            if (b >= 2 && isSeparator(b - 2))
            {
                QString before = m_tokens[size_t(b - 2)]->m_text;
                const qsizetype length = before.size();
                while (!before.isEmpty() && IsWhiteSpace(before.back()))
                    before.chop(1);
                // Each blank removed is counted, so that GetCopyText can put as many in place of
                // the break.
                m_lineBreakWidth += int(length - before.size());
                m_tokens[size_t(b - 2)] = std::make_unique<CToken_Punctuation>(before);
                qsizetype lead = 0;
                while (lead < text.size() && IsWhiteSpace(text[lead]))
                    ++lead;
                m_lineBreakWidth += int(lead);
                text = u"\r\n"_s + text.mid(lead);
            }
            else
            {
                // One separator: ", " becomes a comma and the break, with a width of 1.
                const qsizetype length = text.size();
                while (!text.isEmpty() && IsWhiteSpace(text.back()))
                    text.chop(1);
                m_lineBreakWidth += int(length - text.size());
                text += u"\r\n"_s;
            }
            m_tokens[size_t(b - 1)] = std::make_unique<CToken_Punctuation>(text);
        }
        else
            m_tokens.insert(m_tokens.begin() + b, std::make_unique<CToken_Punctuation>(u"\r\n"_s));
    }
    RefreshText();
    if (rememberedType != -1)
    {
        // m_current is -1 since DeleteTokens, so SelectPart leaves no part and checks none. If the
        // type is gone, the search starts at the first token.
        const int found = FindPartToken(rememberedType);
        SelectPart(found < 0 ? 0 : found, false, false, false);
        SelectCurrentWhole();
    }
    UpdateElements();
    --m_batchCount;
}

// --- editing ---

void CMultiWordEditCore::SelectPart(int index, bool fixedAllowed, bool backward, bool wrap)
{
    // Looks from index onward in the given direction. When nothing fits, it goes on from the far
    // end of the list with wrap, or back the other way without.
    const int count = GetTokenCount();
    const int d = backward ? -1 : 1;
    const auto candidate = [&](int i)
    {
        const CToken& t = *m_tokens[size_t(i)];
        return t.IsPart() && (fixedAllowed || !t.m_fixed);
    };
    int found = -1;
    int i = index;
    for (; i >= 0 && i < count; i += d)
        if (candidate(i))
        {
            found = i;
            break;
        }
    if (found < 0)
    {
        // Without wrap, i has run off the list and i - d is the last token seen: from 5 onward in
        // 7 tokens i ends at 7, and the way back starts at 6.
        int j = wrap ? (backward ? count - 1 : 0) : i - d;
        const int d2 = wrap ? d : -d;
        for (; j >= 0 && j < count; j += d2)
            if (candidate(j))
            {
                found = j;
                break;
            }
    }
    if (found < 0)
    {
        m_current = -1;
        if (m_surface)
            m_surface->EnableElements(false, false);
        return;
    }
    // The part being left must read or show its prompt. Otherwise ValidatePart has warned and
    // selected it, and the current part stays.
    if (m_current >= 0 && m_current != found && !ValidatePart(m_current, true, true, true))
        return;
    if (m_surface)
    {
        int first = 0, end = 0;
        GetTokenExtent(found, first, end);
        int s = 0, e = 0;
        m_surface->GetSel(s, e);
        // A selection that already starts in the found part is left alone, unless the part shows
        // its prompt.
        if (s < first || s > end)
        {
            // Chooses the side the caret comes in from. Of 7 tokens, 1 to 3 gives k = 2, and 4 < 7
            // puts it at the start; 5 to 3 gives -2 + 7 = 5, and 10 puts it at the end.
            int k = found - index;
            if (k < 0)
                k += count;
            const int caret = k != 0 && 2 * k < count ? first : end;
            m_surface->SetSel(caret, caret);
        }
        else if (m_tokens[size_t(found)]->IsShowingPrompt())
        {
            const int caret = backward ? first : end;
            m_surface->SetSel(caret, caret);
        }
    }
    m_current = found;
    UpdateElements();
}

bool CMultiWordEditCore::ReplaceSelection(int first, int end, QString text)
{
    // An end inside a separator or an empty part swallows it, and so the run of them after the range.
    int position = 0;
    for (const auto& token : m_tokens)
    {
        const int length = int(token->m_text.size());
        // In "51-30" a deletion of 0 to 2 therefore reaches to 3 and takes in the separator; the
        // filled part after it stops the run.
        if (end >= position && end < position + length && (!token->IsPart() || token->IsShowingPrompt()))
            end = position + length;
        position += length;
    }

    // Where the caret goes: no token yet, and an offset of -1 stands for the end of the token.
    int caretToken = -1;
    int caretOffset = -1;
    m_refusingPart = -1;
    // A text not used up keeps the parts it emptied without filling them. Digits that leave a number
    // part no way to a value ("95" for degrees, a year 10000) refuse the whole text: every word goes
    // back to what it was.
    struct SKeptPart
    {
        int index;
        QString text;
        int value;
    };
    std::vector<SKeptPart> emptied;
    std::vector<SKeptPart> all;
    for (int i = 0; i < GetTokenCount(); ++i)
        all.push_back({i, m_tokens[size_t(i)]->m_text, m_tokens[size_t(i)]->m_value});
    const int currentBefore = m_current;
    bool refused = false;
    position = 0;
    for (int i = 0; i < GetTokenCount(); ++i)
    {
        CToken& t = *m_tokens[size_t(i)];
        const int length = int(t.m_text.size());
        const int a = first - position;
        const int b = end - position;
        // Advances by the length before the edit, so first, end and position all count in the old
        // text.
        position += length;
        // A part is concerned as soon as the range touches its edge; a fixed token only when the
        // range covers it whole.
        if (!t.m_fixed ? (a > length || b < 0) : (a > 0 || b < length))
            continue;
        if (!t.IsPart())
        {
            // A separator in the text is used up by the one it matches, so "51-30" pasted over
            // both parts fills both.
            while (!text.isEmpty() && t.AcceptsChar(t.MapCharacter(text[0].unicode())))
                text.remove(0, 1);
            continue;
        }
        const int cut = std::min(length, b);
        int from = std::max(a, 0);
        if (!(from < cut || !text.isEmpty()))
            continue;
        // A part deleted whole is emptied without becoming current, so the current one is not
        // checked for it.
        const bool deletedWhole = a <= 0 && cut >= length && (text.isEmpty() || t.m_fixed);
        if (!deletedWhole && m_current != i)
        {
            // A part not reached yet is not reformatted: a word that grew ("n" to "nM") would move the
            // range being replaced.
            if (m_current >= 0 && !ValidatePart(m_current, true, m_current < i, true))
                break;
            m_current = i;
        }
        // Checking the part being left may have changed this text through OnPartChanged, so both
        // ends are held to its present size.
        int s0 = std::min<int>(from, int(t.m_text.size()));
        int deletionEnd = cut < length && t.m_text.size() >= cut ? cut : int(t.m_text.size());
        if (t.IsShowingPrompt() && !text.isEmpty())
        {
            // A prompt goes as a whole; typed text is not mixed with pieces of it.
            s0 = 0;
            deletionEnd = int(t.m_text.size());
        }
        const int lengthBefore = int(t.m_text.size());
        const SKeptPart before{i, t.m_text, t.m_value};
        const bool wasPrompt = t.IsShowingPrompt();
        t.DeleteText(s0, deletionEnd);
        if (text.isEmpty())
        {
            if (caretToken < 0)
            {
                // Only the first part deleted from gets the caret; at -1 nothing was left behind
                // the cut.
                caretToken = i;
                caretOffset = deletionEnd < lengthBefore ? s0 : -1;
            }
            continue;
        }
        if (t.m_fixed)
        {
            // A fixed part skips one word of the text, up to the next space: "Mon 5" leaves " 5".
            // The search starts at 1 so that a leading space does not end the word.
            const qsizetype space = text.indexOf(u' ', 1);
            text = space > 0 ? text.mid(space) : QString();
            caretToken = i;
            caretOffset = -1;
            continue;
        }
        int o = s0;
        bool ended = false;
        while (!text.isEmpty())
        {
            const char16_t c = text[0].unicode();
            if (c == u' ')
            {
                text.remove(0, 1);
                ended = true;
                break;
            }
            if (t.InsertChar(o, c))
            {
                text.remove(0, 1);
                ++o;
                continue;
            }
            if (s0 == 0 && o == 0 && i > 0 && !m_tokens[size_t(i - 1)]->IsPart() &&
                m_tokens[size_t(i - 1)]->AcceptsChar(m_tokens[size_t(i - 1)]->MapCharacter(c)))
            {
                // At the start of the part, a character of the separator before it is dropped, so
                // a separator given twice does not stop the text.
                text.remove(0, 1);
                continue;
            }
            // Neither this part nor the separator after it takes the character: this part is where the
            // text stops fitting, whatever a later part makes of the rest ("1e308" stops at the "e").
            const bool separatorTakes =
                i + 1 < GetTokenCount() && !m_tokens[size_t(i + 1)]->IsPart() &&
                m_tokens[size_t(i + 1)]->AcceptsChar(m_tokens[size_t(i + 1)]->MapCharacter(c));
            if (m_refusingPart < 0 && !separatorTakes)
                m_refusingPart = i;
            ended = true;
            break;
        }
        // The text before is tried too, so a part that already had no way to a value can still be
        // edited.
        if (o > s0 && IsNumberPart(t) && !CanBecomeValue(t, t.m_text) &&
            (wasPrompt || CanBecomeValue(t, before.text)))
        {
            m_refusingPart = i;
            refused = true;
            break;
        }
        // Something was deleted here and nothing put in; should the text not be used up, this part
        // gets its old text back.
        if (o == s0 && !text.isEmpty() && t.m_text != before.text)
            emptied.push_back(before);
        if (text.isEmpty() || ended)
        {
            caretToken = i;
            caretOffset = o;
        }
    }

    if (refused)
    {
        for (const SKeptPart& kept : all)
        {
            // Written straight to the tokens, as ChangePart would call OnPartChanged for each.
            m_tokens[size_t(kept.index)]->m_text = kept.text;
            m_tokens[size_t(kept.index)]->m_value = kept.value;
        }
        m_current = currentBefore;
        int s = 0, e = 0;
        if (m_surface)
            m_surface->GetSel(s, e);
        RefreshText();
        if (m_surface)
            m_surface->SetSel(s, e);
        UpdateElements();
        return false;
    }
    const bool usedUp = text.isEmpty();
    if (!usedUp)
        for (const SKeptPart& kept : emptied)
        {
            m_tokens[size_t(kept.index)]->m_text = kept.text;
            m_tokens[size_t(kept.index)]->m_value = kept.value;
        }
    if (caretToken < 0)
    {
        RefreshText();
        return usedUp;
    }
    // The caret may leave the current part only if that part reads; otherwise it goes to that
    // part's start and the result is false.
    if (caretToken == m_current || m_current < 0 || ValidatePart(m_current, true, false, false))
    {
        m_current = caretToken;
        if (!ValidatePart(caretToken, true, false, false))
            RefreshText();
        int f = 0, x = 0;
        GetTokenExtent(caretToken, f, x);
        const int caret = caretOffset >= 0 ? std::min(f + caretOffset, x) : x;
        if (m_surface)
            m_surface->SetSel(caret, caret);
        UpdateElements();
        return usedUp;
    }
    RefreshText();
    int f = 0, x = 0;
    GetTokenExtent(m_current, f, x);
    if (m_surface)
        m_surface->SetSel(f, f);
    return false;
}

bool CMultiWordEditCore::TypeCharAt(int caret, char16_t c)
{
    int p = 0;
    for (int i = 0; i < GetTokenCount(); ++i)
    {
        CToken& t = *m_tokens[size_t(i)];
        const int length = int(t.m_text.size());
        const int d = caret - p;
        p += length;
        if (d < 0 || d > length || t.m_fixed)
        {
            // The part to the left did not take the character, or is not the current one, so the
            // separator at the caret gets it and the next part is selected.
            if (d == 0 && !t.IsPart() && t.AcceptsChar(t.MapCharacter(c)))
            {
                SelectPart(i, false, false, false);
                SelectCurrentWhole();
                NoteSeparatorTyped(i, c);
                return true;
            }
            continue;
        }
        if (i != m_current)
            continue;
        const bool prompt = t.IsShowingPrompt();
        const bool digit = IsNumberPart(t) && t.AcceptsChar(t.MapCharacter(c));
        // A full number part passes a further digit on as it does a character it refuses ("5130" fills
        // degrees and minutes), unless the character before was refused here: the typist is out of step
        // ("51.5") and the digit would land in the wrong part.
        const bool full = digit && !prompt && d == length && length >= FullLength(t);
        const bool outOfStep = full && caret == m_refusedAt && GetText() == m_refusedText;
        const QString before = t.m_text;
        if (!full && t.InsertChar(d, c))
        {
            // Typed into the middle of a word, the whole word must still begin one ("fm" begins none).
            if (!t.CanBegin(t.m_text))
            {
                t.m_text = before;
                return false;
            }
            // A digit that leaves no way to a value of the part is refused ("95" for degrees), and so is
            // one that takes a number that was in range out of it.
            if (digit && !CanBecomeValue(t, t.m_text) && (prompt || CanBecomeValue(t, before)))
            {
                t.m_text = before;
                return false;
            }
            // For this kind the texts before and after are compared as they stand, so a number
            // that did not read before can still be typed on.
            if (t.m_kind == CToken::KindNumber && IsCharOfType(c, C1_DIGIT) && !prompt && Parses(t, before) &&
                !Parses(t, t.m_text))
            {
                t.m_text = before;
                return false;
            }
            if (!ValidatePart(m_current, true, false, false))
                RefreshText();
            int f = 0, x = 0;
            GetTokenExtent(i, f, x);
            const int at = prompt ? f + 1 : f + d + 1;
            if (m_surface)
                m_surface->SetSel(at, at);
            return true;
        }
        if (d == length && !outOfStep && ValidatePart(m_current, true, false, false))
        {
            if (MoveOnWith(i, c))
                return true;
        }
        else if (d == 0 && i > 0 && ValidatePart(m_current, true, false, false))
        {
            CToken& separator = *m_tokens[size_t(i - 1)];
            if (separator.m_fixed && separator.AcceptsChar(separator.MapCharacter(c)))
            {
                // The search starts on the separator and goes forward, so it ends on this same
                // part; the caret just goes to its start.
                SelectPart(m_current - 1, false, false, false);
                int f = 0, x = 0;
                GetTokenExtent(m_current, f, x);
                if (m_surface)
                    m_surface->SetSel(f, f);
                return true;
            }
        }
    }
    return false;
}

bool CMultiWordEditCore::MoveOnWith(int index, char16_t c)
{
    int passedSeparator = -1;
    bool passedPart = false;
    for (int j = index + 1; j < GetTokenCount(); ++j)
    {
        CToken& next = *m_tokens[size_t(j)];
        if (next.m_fixed)
        {
            // A separator beyond a part passed over belongs to another place: the point typed after
            // the degrees of "51.5" is not the one between the minutes and their hundredths.
            if (!passedPart && passedSeparator < 0 && next.AcceptsChar(next.MapCharacter(c)))
                passedSeparator = j;
            continue;
        }
        if (passedSeparator >= 0)
        {
            SelectPart(j, false, false, false);
            if (!ValidatePart(m_current, true, false, false))
                RefreshText();
            SelectCurrentWhole();
            NoteSeparatorTyped(passedSeparator, c);
            return true;
        }
        const QString before = next.m_text;
        if (next.InsertChar(0, c))
        {
            // Only the new character stays: "3" put before minutes of 45 gives "345" and then "3".
            next.DeleteText(1, int(next.m_text.size()));
            if (!IsNumberPart(next) || CanBecomeValue(next, next.m_text))
            {
                SelectPart(j, false, false, false);
                if (!ValidatePart(m_current, true, false, false))
                    RefreshText();
                int f = 0, x = 0;
                GetTokenExtent(j, f, x);
                if (m_surface)
                    m_surface->SetSel(f + 1, f + 1);
                return true;
            }
            // The character gives no way to a value, so the old text comes back before the checks
            // below.
            next.m_text = before;
        }
        // A part that already holds a value keeps it and lets the character pass ("5130S" with the
        // hundredths of a minute filled in between).
        if (next.IsShowingPrompt() || !next.Check(false).isEmpty())
            return false;
        passedPart = true;
    }
    return false;
}

void CMultiWordEditCore::NoteSeparatorTyped(int index, char16_t c)
{
    const QString& text = GetToken(index).m_text;
    qsizetype typed = text.indexOf(QChar(c));
    if (typed < 0)
        typed = text.indexOf(QChar(GetToken(index).MapCharacter(c)));
    m_typedSeparator.index = index;
    // Counts the characters of the separator typed so far: for the comma of ", " it is 1, and the
    // space is expected next. A character not found counts as the first.
    m_typedSeparator.typed = int(std::max<qsizetype>(typed, 0)) + 1;
    m_typedSeparator.text = GetText();
    Surface().GetSel(m_typedSeparator.start, m_typedSeparator.end);
}

bool CMultiWordEditCore::ContinuesTypedSeparator(char16_t c)
{
    // Taking the note out also clears it, so any mismatch below ends the run; only a match puts it
    // back.
    STypedSeparator typed = std::exchange(m_typedSeparator, STypedSeparator{});
    if (typed.index < 0 || typed.index >= GetTokenCount() || GetText() != typed.text)
        return false;
    int s = 0, e = 0;
    Surface().GetSel(s, e);
    const CToken& separator = GetToken(typed.index);
    if (s != typed.start || e != typed.end || typed.typed >= int(separator.m_text.size()))
        return false;
    const QChar next = separator.m_text[typed.typed];
    if (next != QChar(c) && next != QChar(separator.MapCharacter(c)))
        return false;
    ++typed.typed;
    m_typedSeparator = std::move(typed);
    return true;
}

void CMultiWordEditCore::OnChar(char16_t c)
{
    IMultiWordEditSurface& surface = Surface();
    // The rest of a separator just typed is taken silently: after the comma of ", " the space must
    // not jump to a further part.
    if (c != 8 && c != 9 && c != 13 && !IsReadOnly() && ContinuesTypedSeparator(c))
        return;
    m_typedSeparator = STypedSeparator{};
    int s = 0, e = 0;
    surface.GetSel(s, e);
    if (c == 8)
    {
        if (IsReadOnly())
            return;
        if (s != e)
        {
            if (TokenFromChar(s) != TokenFromChar(e) && !GetToken(TokenFromChar(s)).IsPart())
                ++s;
            ReplaceSelection(s, e, QString());
        }
        else if (s == 0)
            Beep();
        else
        {
            // Found before the deletion changes the lengths, then used to look backward for a
            // part, so the backspace can walk over a separator.
            const int token = TokenFromChar(s - 1);
            ReplaceSelection(s - 1, s, QString());
            SelectPart(token, false, true, false);
        }
        surface.EnsureCaretLineVisible();
        return;
    }
    if (c == 9 || c == 13)
        return;
    if (c == u' ')
    {
        if (m_current < 0)
            SelectPart(0, false, false, true);
        if (m_current >= 0)
        {
            int first = 0, end = 0;
            GetTokenExtent(m_current, first, end);
            if ((s == e && s == end) || (s <= first && e >= end))
            {
                // One past the end of the selection reaches the token after it; beyond the text
                // the search begins again at 0.
                const int next = e + 1 > int(GetText().size()) ? 0 : TokenFromChar(e + 1);
                SelectPart(std::max(next, 0), false, false, true);
            }
        }
        SelectCurrentWhole();
        surface.ScrollCaret();
        surface.EnsureCaretLineVisible();
        return;
    }
    if (IsCharOfType(c, C1_CNTRL) || IsReadOnly())
        return;
    if (s != e)
    {
        int ts = TokenFromChar(s);
        const int te = TokenFromChar(e);
        if (ts != te && ts >= 0 && !GetToken(ts).IsPart())
            ts = TokenFromChar(++s);
        // If a token in the selection takes the character, the selection is replaced; if none
        // does, the selection stays and the character may move on.
        bool anyAccepts = false;
        for (int i = std::max(ts, 0); i <= te && i >= 0; ++i)
            if (GetToken(i).AcceptsChar(GetToken(i).MapCharacter(c)))
                anyAccepts = true;
        if (anyAccepts)
        {
            // A character the selection's parts refuse changes nothing, not even the selection.
            if (const int blamed = ReplaceWhole(s, e, QString(QChar(c)), false); blamed >= 0)
                OnCharRefused(c, blamed);
            return;
        }
        int f = 0, x = 0;
        if (te >= 0 && te + 1 < GetTokenCount())
        {
            GetTokenExtent(te, f, x);
            CToken& next = GetToken(te + 1);
            // The last part is selected whole and the separator after it takes the character:
            // typing "-" over "51" in "51-30" selects "30".
            if (e == x && s <= f && !next.IsPart() && next.AcceptsChar(next.MapCharacter(c)))
            {
                SelectPart(te + 1, false, false, true);
                SelectCurrentWhole();
                NoteSeparatorTyped(te + 1, c);
                surface.ScrollCaret();
                surface.EnsureCaretLineVisible();
                return;
            }
        }
        // Typed over the whole current part, a character it refuses goes on as from the part's end
        // ("51 30 S" when the space selected the filled hundredths of a minute).
        if (ts == te && ts == m_current)
        {
            GetTokenExtent(m_current, f, x);
            if (s == f && e == x && ValidatePart(m_current, true, false, false) && MoveOnWith(m_current, c))
            {
                surface.ScrollCaret();
                surface.EnsureCaretLineVisible();
                return;
            }
        }
        OnCharRefused(c, m_current);
        return;
    }
    if (!TypeCharAt(s, c))
    {
        // TypeCharAt compares these to find that the typist is still at the place of the refusal,
        // and then holds back a digit for the next part.
        m_refusedAt = s;
        m_refusedText = GetText();
        OnCharRefused(c, m_current);
    }
}

void CMultiWordEditCore::OnKeyBeforeDefault(Key key)
{
    IMultiWordEditSurface& surface = Surface();
    int s = 0, e = 0;
    surface.GetSel(s, e);
    if (s == e)
        return;
    // Placed so that the default step of one lands on the edge of the selection: from 3 to 5, Left
    // goes to 4 and then 3, Right to 4 and then 5.
    if (key == Key::Left)
        surface.SetSel(s + 1, s + 1);
    else if (key == Key::Right)
        surface.SetSel(e - 1, e - 1);
}

void CMultiWordEditCore::OnKeyAfterDefault(Key key)
{
    m_refusedAt = -1;
    IMultiWordEditSurface& surface = Surface();
    int s = 0, e = 0;
    surface.GetSel(s, e);
    switch (key)
    {
    case Key::Home:
        SelectPart(std::max(TokenFromChar(s), 0), false, false, false);
        // SelectPart puts the caret behind a prompt when it looks forward, so Home needs it moved
        // to 0.
        if (m_current == 0 && GetToken(0).IsShowingPrompt())
            surface.SetSel(0, 0);
        break;
    case Key::End:
        SelectPart(std::max(TokenFromChar(e), 0), false, true, false);
        if (m_current >= 0 && m_current == GetTokenCount() - 1 && GetToken(m_current).IsShowingPrompt())
        {
            const int end = int(GetText().size());
            surface.SetSel(end, end);
        }
        break;
    case Key::Left:
    case Key::Right:
    {
        const int before = m_current;
        SelectPart(std::max(TokenFromChar(s), 0), false, key == Key::Left, false);
        // A part entered with an arrow is selected whole; inside the same part the caret stays
        // where the key put it.
        if (m_current != before)
        {
            SelectCurrentWhole();
            surface.ScrollCaret();
        }
        surface.EnsureCaretLineVisible();
        break;
    }
    case Key::Up:
    case Key::Down:
        // OnSpin turns the sign, so Up steps the value by 1.
        if (surface.IsSpinEnabled())
            OnSpin(key == Key::Up ? -1 : 1);
        break;
    case Key::Delete:
        if (IsReadOnly())
            return;
        if (s != e)
            ReplaceSelection(s, e, QString());
        else if (m_current >= 0)
        {
            int first = 0, end = 0;
            GetTokenExtent(m_current, first, end);
            // At the end of the part Delete goes on to the next part and removes nothing.
            if (s == end)
            {
                if (m_current + 1 < GetTokenCount())
                    SelectPart(m_current + 1, false, false, false);
            }
            else
                ReplaceSelection(s, s + 1, QString());
        }
        else
            ReplaceSelection(s, s + 1, QString());
        surface.EnsureCaretLineVisible();
        break;
    }
}

void CMultiWordEditCore::OnForwardDelete()
{
    if (IsReadOnly())
        return;
    int s = 0, e = 0;
    Surface().GetSel(s, e);
    if (s == e)
        e = s + 1;
    if (s != e)
        ReplaceSelection(s, e, QString());
}

QString CMultiWordEditCore::GetCopyText() const
{
    int s = 0, e = 0;
    Surface().GetSel(s, e);
    const QString all = GetText();
    s = std::clamp(s, 0, int(all.size()));
    e = std::clamp(e, s, int(all.size()));
    QString text = all.mid(s, e - s);
    if (m_lineBreakWidth >= 0)
    {
        // Two passes for the carriage return: at the end the line feed must go first, so only the
        // third pass gets the one before it.
        for (const QChar c : {QChar(u'\r'), QChar(u'\n'), QChar(u'\r')})
        {
            while (text.startsWith(c))
                text.remove(0, 1);
            while (text.endsWith(c))
                text.chop(1);
        }
        text.replace(u"\r\n"_s, QString(m_lineBreakWidth, u' '));
    }
    return text;
}

void CMultiWordEditCore::OnClear()
{
    if (IsReadOnly())
        return;
    int s = 0, e = 0;
    Surface().GetSel(s, e);
    if (s != e)
        ReplaceSelection(s, e, QString());
}

void CMultiWordEditCore::OnPaste(const QString& text)
{
    if (IsReadOnly() || text.isEmpty())
        return;
    int s = 0, e = 0;
    Surface().GetSel(s, e);
    // False also covers a text only partly used, whose placed words stay; ReplaceWhole is the way
    // that undoes them.
    if (!ReplaceSelection(s, e, text))
        Beep();
}

int CMultiWordEditCore::ReplaceWhole(int first, int end, const QString& text, bool wordsMustRead)
{
    // All or nothing around ReplaceSelection: gives -1 when the text stands, or else the index of
    // the token to blame, with the words put back.
    IMultiWordEditSurface& surface = Surface();
    int s = 0, e = 0;
    surface.GetSel(s, e);
    struct SWord
    {
        QString text;
        int value;
    };
    std::vector<SWord> words;
    for (const auto& token : m_tokens)
        words.push_back({token->m_text, token->m_value});
    const QString textBefore = GetText();
    const int currentBefore = m_current;
    const bool validBefore = m_valid;
    const int stateBefore = GetEditState();

    // The owner hears of the change once it stands, not of the words on the way.
    ++m_batchCount;
    bool placed = false;
    try
    {
        placed = ReplaceSelection(first, end, text);
    }
    catch (...)
    {
        --m_batchCount;
        throw;
    }
    // A word that read (or showed its prompt) and now does not; one that read nothing before may stay so.
    int unreadable = -1;
    for (int i = 0;
         wordsMustRead && i < GetTokenCount() && unreadable < 0 && int(words.size()) == GetTokenCount(); ++i)
    {
        const CToken& token = *m_tokens[size_t(i)];
        const SWord& was = words[size_t(i)];
        int value = 0;
        if (!token.m_fixed && token.m_text != was.text && !token.IsShowingPrompt() &&
            !token.Check(false).isEmpty() &&
            (was.text == token.m_prompt || token.Parse(was.text, value).isEmpty()))
            unreadable = i;
    }
    if (placed && unreadable < 0)
    {
        --m_batchCount;
        // The batch kept these messages back, so the outcome is compared with the state before and
        // told once.
        if (m_valid != validBefore)
            Post(m_validityMessage, m_valid ? 1 : 0);
        if (m_valid && GetText() != textBefore)
            Post(m_changeMessage, 1);
        return -1;
    }

    // The part that refused comes first, then a word that no longer reads, then the first part
    // that can be edited.
    int blamed = m_refusingPart >= 0 ? m_refusingPart : unreadable;
    for (int i = 0; i < GetTokenCount() && blamed < 0; ++i)
        if (m_tokens[size_t(i)]->IsPart() && !m_tokens[size_t(i)]->m_fixed)
            blamed = i;
    // Every word, the current part, the selection and the derived control's state as they were.
    if (int(words.size()) == GetTokenCount())
        for (int i = 0; i < GetTokenCount(); ++i)
        {
            m_tokens[size_t(i)]->m_text = words[size_t(i)].text;
            m_tokens[size_t(i)]->m_value = words[size_t(i)].value;
        }
    m_current = currentBefore;
    // The words and the derived state are both back before RefreshText judges them, and the batch
    // is still open, so it posts no message.
    SetEditState(stateBefore);
    RefreshText();
    --m_batchCount;
    surface.SetSel(s, e);
    UpdateElements();
    // Stays at 0 or above, since -1 tells the callers of success.
    return std::max(blamed, 0);
}

QString CMultiWordEditCore::GetRefusalMessage(int index) const
{
    if (index < 0 || index >= GetTokenCount() || !GetToken(index).IsPart())
        return QString();
    int value = 0;
    return GetToken(index).Parse(QString(), value);
}

bool CMultiWordEditCore::PasteWhole(const QString& text)
{
    if (IsReadOnly() || text.isEmpty())
        return false;
    int s = 0, e = 0;
    Surface().GetSel(s, e);
    const int blamed = ReplaceWhole(s, e, text, true);
    if (blamed < 0)
        return true;
    if (const QString message = GetRefusalMessage(blamed); !message.isEmpty())
        Surface().ShowWarning(message);
    else
        Beep();
    return false;
}

void CMultiWordEditCore::OnDropDown()
{
    if (IsReadOnly())
        return;
    Surface().SetFocus();
    if (m_current >= 0)
    {
        PreparePartPopup(GetToken(m_current).m_partType);
        SelectCurrentWhole();
        Surface().ScrollCaret();
    }
}

void CMultiWordEditCore::OnSpin(int positionChange)
{
    if (IsReadOnly())
        return;
    Surface().SetFocus();
    if (m_current < 0)
        return;
    int delta = -positionChange;
    if (!ValidatePart(m_current, true, false, false))
    {
        // A text that does not read gives no value to step from: down starts at the largest value
        // and up at the smallest, and that counts as the step.
        ChangePart(m_current, delta <= 0 ? CToken::SetMaximum : CToken::SetMinimum, Unset);
        delta = 0;
    }
    if (ValidatePart(m_current, true, true, true))
    {
        // The same goes for a part without a value: the first spin only brings its default.
        if (GetToken(m_current).m_value == Unset)
        {
            ChangePart(m_current, CToken::SetDefault, 0);
            delta = 0;
        }
        StepPartBySpin(GetToken(m_current).m_partType, delta);
        SelectCurrentWhole();
        Surface().ScrollCaret();
    }
}

void CMultiWordEditCore::OnFocusIn(bool keepPart)
{
    m_refusedAt = -1;
    if (!keepPart)
    {
        // A prompt does not pass here, so the first part left empty or unreadable is selected. If
        // the current part itself fails, it stays current.
        if (m_current < 0 || ValidatePart(m_current, false, true, false))
        {
            bool allPass = true;
            for (int i = 0; i < GetTokenCount(); ++i)
                if (!m_tokens[size_t(i)]->m_fixed && !ValidatePart(i, false, true, false))
                {
                    SelectPart(i, false, false, false);
                    allPass = false;
                    break;
                }
            if (allPass && m_current < 0)
                SelectPart(0, false, false, false);
        }
        SelectCurrentWhole();
    }
    UpdateElements();
}

void CMultiWordEditCore::OnFocusOut()
{
    if (m_current >= 0)
        ValidatePart(m_current, false, true, false);
}

void CMultiWordEditCore::OnClick()
{
    m_refusedAt = -1;
    if (GetTokenCount() == 0)
        return;
    int s = 0, e = 0;
    Surface().GetSel(s, e);
    const int ta = std::max(TokenFromChar(s), 0);
    const int tb = std::max(TokenFromChar(e), 0);
    int fa = 0, xa = 0, fb = 0, xb = 0;
    GetTokenExtent(ta, fa, xa);
    GetTokenExtent(tb, fb, xb);
    int chosen = ta;
    for (int i = ta; i <= tb; ++i)
    {
        if (!GetToken(i).IsPart())
            continue;
        // Picks the first part that the selection really enters; a touch at a border does not
        // count. With none, the token at the start stays chosen.
        if ((i > ta && i < tb) || (i == ta && s < xa) || (i == tb && i != ta && e > fb))
        {
            chosen = i;
            break;
        }
    }
    // Kept relative to the tokens, since SelectPart may reformat the part being left and so shift
    // the text.
    const int startOffset = s - fa;
    const int endOffset = e - xb;
    // Looks backward when the click is nearer the token's start. A click may also choose a fixed
    // part, which the keys pass over.
    SelectPart(chosen, true, s - fa <= xa - s, false);
    if (m_current >= 0 && ValidatePart(m_current, true, false, false))
    {
        GetTokenExtent(ta, fa, xa);
        GetTokenExtent(tb, fb, xb);
        Surface().SetSel(fa + startOffset, std::max(xb + endOffset, fa + startOffset));
    }
}

void CMultiWordEditCore::OnDoubleClick()
{
    SelectCurrentWhole();
    if (m_current >= 0)
        Surface().ScrollCaret();
}

// --- iterators ---

bool CMultiWordEditCore::CGetPartsIterator::Next()
{
    while (++m_position < m_edit.GetTokenCount())
        if (m_edit.GetToken(m_position).IsPart())
            return true;
    return false;
}

CMultiWordEditCore::CSetPartsIterator::CSetPartsIterator(CMultiWordEditCore& edit, bool batch)
    : m_edit(edit), m_batch(batch)
{
    // ChangePart and RefreshText post no message while the iterator lives.
    if (m_batch)
        ++m_edit.m_batchCount;
    for (int i = 0; i < m_edit.GetTokenCount(); ++i)
        if (m_edit.GetToken(i).IsPart())
            m_last = i;
}

CMultiWordEditCore::CSetPartsIterator::~CSetPartsIterator()
{
    if (m_batch)
        --m_edit.m_batchCount;
}

bool CMultiWordEditCore::CSetPartsIterator::Next()
{
    for (int i = m_position + 1; i <= m_last; ++i)
        if (m_edit.GetToken(i).IsPart())
        {
            m_position = i;
            return true;
        }
    return false;
}

int CMultiWordEditCore::CSetPartsIterator::GetPart() const
{
    return m_edit.GetToken(m_position).m_partType;
}

void CMultiWordEditCore::CSetPartsIterator::SetValue(int value)
{
    // Validity is judged only at the last part, because values set one by one can be wrong
    // together on the way, such as day 31 while the month is still February. The last part must be
    // set for the judging to happen.
    const bool suppress = m_batch && m_position != m_last;
    if (suppress)
        ++m_edit.m_refreshSuppression;
    m_edit.ChangePart(m_position, CToken::SetValue, value);
    if (suppress)
        --m_edit.m_refreshSuppression;
}
} // namespace mfcx
