/*
 * Cuts a search text into upper-cased words and tests whether each of them occurs in a station's
 * text. MatchesAll hands the words to MatchSearchWord, which tries TryMatch at successive text
 * positions and moves on with AdvanceSearchPosition. All scanning runs on zero-terminated UTF-16,
 * so the loops need no length: the final zero is neither a digit nor a punctuation character and
 * stops them. Leading zeros are passed while scanning, and DigitRun later looks back over them
 * when a number is compared.
 */
#include "pmx/SearchWords.h"

namespace pmx
{
namespace
{
bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

bool IsWordCharacter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || IsDigit(c) || IsSearchPunctuation(c);
}

// At a '0' that is followed by a digit: on to the first non-zero digit of the run, or its last zero.
const char16_t* SkipLeadingZeros(const char16_t* p)
{
    // The test of p[1] keeps the last digit in place: "007" stops at the 7, "000" at its third
    // zero, and a lone "0" does not move.
    while (p[0] == u'0' && IsDigit(p[1]))
        ++p;
    return p;
}

// The run of digits around p, within [begin, ...).
void DigitRun(const char16_t* begin, const char16_t* p, const char16_t*& runBegin, const char16_t*& runEnd)
{
    runBegin = p;
    // Going back needs the bound begin, as nothing marks the front of the text; going forward, the
    // terminating zero ends the run.
    while (runBegin > begin && IsDigit(runBegin[-1]))
        --runBegin;
    runEnd = p;
    while (IsDigit(*runEnd))
        ++runEnd;
}

const char16_t* DigitsEnd(const char16_t* p)
{
    while (IsDigit(*p))
        ++p;
    return p;
}

bool AllZeros(const char16_t* begin, const char16_t* end)
{
    for (; begin < end; ++begin)
    {
        if (*begin != u'0')
            return false;
    }
    return true;
}

bool SameDigits(const char16_t* a, const char16_t* b, std::ptrdiff_t count)
{
    for (std::ptrdiff_t i = 0; i < count; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

enum class EAttempt
{
    Match,
    Mismatch,
    TextEnded,
};

// Compares from w and t onwards. The two begin pointers are there only so that DigitRun can look
// back over zeros already passed. TextEnded makes MatchSearchWord give up on the word, while
// Mismatch lets it try the next position.
EAttempt TryMatch(const char16_t* wordBegin, const char16_t* w, const char16_t* textBegin, const char16_t* t)
{
    for (;;)
    {
        // The word's end is tested before the text's, so a word that finishes exactly with the
        // text is a match and not TextEnded.
        if (*w == 0)
            return EAttempt::Match;
        if (*t == 0)
            return EAttempt::TextEnded;
        if (Upper(*t) != *w)
            return EAttempt::Mismatch;

        if (IsDigit(*w))
        {
            // Whole numbers: the word's digits, zeros included, end the text's number, and whatever the
            // text has before them is zeros.
            const char16_t *wb, *we, *tb, *te;
            // Starting from w alone would lose the zeros of a word like "007" and let it match
            // "7"; the full run has three digits against one and fails.
            DigitRun(wordBegin, w, wb, we);
            DigitRun(textBegin, t, tb, te);
            const std::ptrdiff_t wordDigits = we - wb;
            // The length test comes first because te - wordDigits would otherwise lie before the
            // text's number. Word "5" in "05" compares the last digit and finds "0" before it: a
            // match. Word "15" in "115" has equal last digits, but the "1" before them is not a
            // zero.
            if (te - tb < wordDigits || !SameDigits(we - wordDigits, te - wordDigits, wordDigits) ||
                !AllZeros(tb, te - wordDigits))
                return EAttempt::Mismatch;
            w = we;
            t = te;
            // Fractions: the word's digits begin the text's, and the text's further digits are zeros.
            if (*w == u'.' && *t == u'.')
            {
                const char16_t* wf = w + 1;
                const char16_t* tf = t + 1;
                const char16_t* wfe = DigitsEnd(wf);
                const char16_t* tfe = DigitsEnd(tf);
                const std::ptrdiff_t fractionDigits = wfe - wf;
                // Word "1.5" matches "1.50", since the one digit left over is a zero; "1.50"
                // against "1.5" fails on length.
                if (tfe - tf < fractionDigits || !SameDigits(wf, tf, fractionDigits) ||
                    !AllZeros(tf + fractionDigits, tfe))
                    return EAttempt::Mismatch;
                w = wfe;
                t = tfe;
            }
        }
        else
        {
            ++w;
            // w has already moved, so the text is told which character the word wants next and
            // does not step over punctuation that the word itself contains.
            AdvanceSearchPosition(t, *w);
            // The text's leading zeros may just have been passed; passing the word's as well puts
            // both on the digit where comparison goes on.
            if (w[0] == u'0' && IsDigit(w[1]))
                w = SkipLeadingZeros(w);
        }
    }
}
} // namespace

bool IsSearchPunctuation(char16_t c)
{
    switch (c)
    {
    case u'\'':
    case u'"':
    case u'.':
    case u',':
    case u'/':
    case u'\\':
    case u'(':
    case u')':
    case u'!':
    case u'\u00B0':
    case u'-':
        return true;
    default:
        return false;
    }
}

char16_t AdvanceSearchPosition(const char16_t*& position, char16_t next)
{
    if (*position == 0)
        return 0;
    ++position;
    // A zero counts as leading only if no digit precedes it, so the one in "100" stays. Looking
    // back at position[-1] is possible because the position has just moved on.
    if (position[0] == u'0' && !IsDigit(position[-1]) && IsDigit(position[1]))
        position = SkipLeadingZeros(position);
    if (next != 0 && *position != next && IsSearchPunctuation(*position))
        ++position;
    return *position;
}

bool MatchSearchWord(const QString& word, const QString& text)
{
    if (text.isEmpty())
        return word.isEmpty();
    if (word.isEmpty())
        return true;

    // Both pointers refer to the strings' own buffers and hold only while word and text stay
    // unchanged.
    const auto* const wordBegin = reinterpret_cast<const char16_t*>(word.utf16());
    const auto* const textBegin = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* first = SkipLeadingZeros(wordBegin);
    const char16_t* t = SkipLeadingZeros(textBegin);
    while (*t != 0)
    {
        if (Upper(*t) == *first)
        {
            switch (TryMatch(wordBegin, first, textBegin, t))
            {
            case EAttempt::Match:
                return true;
            case EAttempt::TextEnded:
                return false;
            case EAttempt::Mismatch:
                // Leaves only the switch; the scan goes on with the next position.
                break;
            }
        }
        AdvanceSearchPosition(t, *first);
    }
    return false;
}

CSearchWords::CSearchWords(const QString& text)
{
    QString current;
    for (QChar qc : text)
    {
        // Upper-casing has to come before the test, because IsWordCharacter accepts no lower-case
        // letters.
        const char16_t c = Upper(qc.unicode());
        if (IsWordCharacter(c))
            current += QChar(c);
        else if (!current.isEmpty())
        {
            push_back(current);
            current.clear();
        }
    }
    // A word that reaches the end of the text has no separator after it to store it.
    if (!current.isEmpty())
        push_back(current);
}

bool CSearchWords::MatchesAll(const QString& text) const
{
    // Words are looked for independently and may share characters: "ST" and "JOHNS" are both found
    // in "Johnstown", using the same S.
    for (auto word = rbegin(); word != rend(); ++word)
    {
        if (!MatchSearchWord(*word, text))
            return false;
    }
    return true;
}
} // namespace pmx
