/*
 * Implements the editable tokens of a multi-part value: each holds the text on display and an int
 * value, with a prompt standing in while it is empty. Typing and deleting work on the text;
 * ApplyChange then parses it into the value, or sets or steps the value and formats it back.
 * Derived tokens supply the parsing, formatting and range for integers, digit groups, real numbers
 * and word lists, while the base keeps text and value in step. Throughout, Parse returns an empty
 * string for success and otherwise the message to show.
 */
#include "mfcx/MultiWordToken.h"

#include "env/ContextScope.h"
#include "env/ErrorText.h"
#include "pmx/LocaleProvider.h"
#include "pmx/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

using namespace Qt::Literals::StringLiterals;

namespace mfcx
{
namespace
{
using CToken = CMultiWordEditTokens::CToken;

QString Tr(const char16_t* text, int line)
{
    return QString::fromUtf16(env::TranslateText(text, __FILE__, line));
}

// Both tests are written negated so that a NaN, which fails every comparison, leaves through the
// first one as INT_MIN and never reaches the cast. The limits lie half a unit outside the int
// range because truncation brings such values back inside.
int SaturateToInt(double x) noexcept
{
    if (!(x > -2147483648.5))
        return INT_MIN;
    if (!(x < 2147483647.5))
        return INT_MAX;
    return int(x);
}

// Round half away from zero into the int range.
int RoundToInt(double x) noexcept { return SaturateToInt(std::round(x)); }

// Zero has no digits here, so callers that need at least one place must see to it themselves. The
// magnitude is taken in 64 bits because INT_MIN has no positive int counterpart.
int DecimalDigits(int value) noexcept
{
    int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
    int digits = 0;
    while (magnitude > 0)
    {
        ++digits;
        magnitude /= 10;
    }
    return digits;
}

double PowerOfTen(int exponent) { return std::pow(10.0, exponent); }

// The magnitude's digits left-padded with zeros to width, the sign in front ("%.*d" and "%0*d" differ
// only in whether the sign counts towards the width).
QString ZeroPadded(int value, int digits)
{
    // The sign is added after the padding and does not count towards the width: -5 with two digits
    // gives "-05". Zero with a width of 0 stays empty, as "%.0d" prints it.
    QString text;
    if (value != 0 || digits > 0)
        text = QString::number(value < 0 ? -int64_t(value) : int64_t(value));
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), u'0'));
    if (value < 0)
        text.prepend(u'-');
    return text;
}

// The pointer refers to the string's own buffer, so the string must outlive its use. Passing a
// temporary inside a call is fine, since it lives until the full expression ends.
const char16_t* U16(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }

QString Fill2(const QString& format, const QString& s1, const QString& s2)
{
    QString out;
    env::FormatString2(out, U16(format), U16(s1), U16(s2));
    return out;
}

// Leading zeros skipped, the last one kept before an 'x'.
qsizetype SkipLeadingZeros(const QString& text)
{
    // "007" gives 2 and "000" gives 3, the whole length, which TextToInteger takes as zero. "0x1F"
    // gives 0 so that the hexadecimal prefix stays whole.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i > 0 && i < text.size() && (text[i] == u'x' || text[i] == u'X'))
        --i;
    return i;
}

// wcstol over the whole rest: white space, a sign, at least one digit of the base and nothing after.
bool ParseWholeLong(QStringView text, int base, int& value)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (base == 16 && i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    // This comes after the prefix test, so a base outside 2 to 36 reads as decimal and never
    // accepts "0x".
    if (base < 2 || base > 36)
        base = 10;
    int64_t magnitude = 0;
    const qsizetype digitsFrom = i;
    for (; i < text.size(); ++i)
    {
        const char16_t c = text[i].unicode();
        int digit = 99;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'z')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'Z')
            digit = c - u'A' + 10;
        if (digit >= base)
            return false;
        // Capping at 2^32 keeps the product within 64 bits however many digits follow, and is
        // still beyond the int range, so the final clamp sees the overflow. "99999999999"
        // therefore succeeds with 2147483647 rather than failing.
        magnitude = std::min<int64_t>(magnitude * base + digit, int64_t(1) << 32);
    }
    // A lone sign, white space or a bare "0x" has no digits and is refused.
    if (i == digitsFrom)
        return false;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    value = int(std::clamp<int64_t>(signedValue, INT_MIN, INT_MAX));
    return true;
}

// wcstod over the whole of an ASCII text.
bool ParseWholeDouble(const QString& text, double& value)
{
    std::string bytes;
    bytes.reserve(size_t(text.size()));
    for (const QChar c : text)
    {
        if (c.unicode() >= 128)
            return false;
        bytes.push_back(char(c.unicode()));
    }
    size_t from = 0;
    while (from < bytes.size() && (bytes[from] == ' ' || (bytes[from] >= '\t' && bytes[from] <= '\r')))
        ++from;
    // std::from_chars does not take a leading plus, so it is dropped here. In "+-5" it is left in
    // place, which makes the conversion fail instead of reading -5.
    if (from < bytes.size() && bytes[from] == '+' && from + 1 < bytes.size() && bytes[from + 1] != '-')
        ++from;
    const char* first = bytes.data() + from;
    const char* last = bytes.data() + bytes.size();
    if (first == last)
        return false;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // The end pointer must reach the end of the text, otherwise "12abc" would pass as 12.
    return result.ec == std::errc() && result.ptr == last;
}

QString Trimmed(const QString& text) { return text.trimmed(); }
} // namespace

// Rebuilds the Windows CT_CTYPE1 bits from Qt's Unicode category, then adds the space, blank and
// hexadecimal bits, which can overlap with the category: 'a' gets lower, alpha and xdigit, while a
// tab gets control, space and blank. Kind classification and input filtering both rest on these
// bits.
WORD GetCharType(char16_t c) noexcept
{
    // Half of a surrogate pair has no class of its own, so the kinds that filter by class refuse
    // it.
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0;
    const QChar ch(c);
    WORD type = 0;
    switch (ch.category())
    {
    case QChar::Letter_Uppercase:
        type = C1_UPPER | C1_ALPHA;
        break;
    case QChar::Letter_Lowercase:
        type = C1_LOWER | C1_ALPHA;
        break;
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
        type = C1_ALPHA;
        break;
    case QChar::Number_DecimalDigit:
        type = C1_DIGIT;
        break;
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        type = C1_PUNCT;
        break;
    case QChar::Other_Control:
        type = C1_CNTRL;
        break;
    default:
        break;
    }
    if (ch.isSpace())
        type |= C1_SPACE;
    if (c == u' ' || c == u'\t' || c == 0xA0)
        type |= C1_BLANK;
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
        type |= C1_XDIGIT;
    if ((type & C1_DIGIT) && (type & C1_PUNCT))
        type &= WORD(~C1_DIGIT);
    return type;
}

bool IsCharOfType(char16_t c, WORD mask) noexcept { return (GetCharType(c) & mask) != 0; }

// The translated letter is used only when it is a single UTF-16 unit. Prompts repeat it once per
// digit, so a longer one would break the match between prompt length and digit count.
char16_t GetDigitPlaceholder()
{
    const QString n = Tr(u"n", __LINE__);
    return n.size() == 1 ? n[0].unicode() : u'n';
}

// A padded prompt shows one placeholder per digit of the maximum, so 59 gives "nn". With a maximum
// of 0 or less the padded prompt is empty.
QString MakeIntegerPrompt(bool pad, int maximum)
{
    if (!pad)
        return Tr(u"n", __LINE__);
    return maximum > 0 ? QString(DecimalDigits(maximum), QChar(GetDigitPlaceholder())) : QString();
}

// Two decimals give "n.nn" where the user's decimal separator is a point. A translation that is
// not one unit long falls back to "n", for the same reason as in GetDigitPlaceholder.
QString MakeRealPrompt(int decimals)
{
    QString p = Tr(u"n", __LINE__);
    if (p.size() != 1)
        p = u"n"_s;
    if (decimals <= 0)
        return p;
    return p + pmx::GetLocaleInfoText(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL) + p.repeated(decimals);
}

// The error is 0 for success, 1 for text that is not a whole number, 2 for empty text and 3 for a
// null pointer. The value is 0 whenever there is an error.
STextToInteger TextToInteger(const QString* text, int base)
{
    if (!text)
        return {0, 3};
    if (text->isEmpty())
        return {0, 2};
    const qsizetype from = SkipLeadingZeros(*text);
    // Text made only of zeros has nothing left to parse and would count as digitless, so it is
    // answered here as a valid 0.
    if (from == text->size())
        return {0, 0};
    int value = 0;
    if (!ParseWholeLong(QStringView(*text).mid(from), base, value))
        return {0, 1};
    return {value, 0};
}

// Returns the index of the match or -1, ignoring case. An exact search takes the first equal word;
// a prefix search needs a single candidate, so with January and June "J" gives -1 and "Ja" gives
// 0. Equal words listed twice also make a prefix ambiguous.
int FindWordByPrefix(const QStringList& words, const QString& text, bool exact)
{
    const QString upper = text.toUpper();
    int found = -1;
    for (int i = 0; i < int(words.size()); ++i)
    {
        const QString word = words[i].toUpper();
        if (exact)
        {
            if (word == upper)
                return i;
        }
        else if (word.startsWith(upper))
        {
            if (found != -1)
                return -1;
            found = i;
        }
    }
    return found;
}

// Picks the narrowest input filter that still lets the listed words be typed. "Jan." contains
// punctuation and needs KindAny, "Q1" needs letters and digits, and a sign together with a digit,
// as in "A+1", also ends at KindAny.
unsigned ClassifyWords(const QStringList& words)
{
    bool sign = false;
    WORD types = 0;
    for (const QString& word : words)
    {
        const qsizetype n = std::min<qsizetype>(word.size(), 100);
        for (qsizetype i = 0; i < n; ++i)
        {
            const char16_t c = word[i].unicode();
            // Signs are tracked apart because their class is punctuation, which would otherwise
            // force KindAny on the whole list.
            if (c == u'+' || c == u'-')
                sign = true;
            else if (c != 0xA0)
                types |= GetCharType(c);
        }
    }
    if (types & (C1_PUNCT | C1_CNTRL))
        return CToken::KindAny;
    if (types & C1_DIGIT)
        return sign ? CToken::KindAny : CToken::KindLettersAndDigits;
    return sign ? CToken::KindLettersAndSigns : CToken::KindLetters;
}

// --- token base ---

CToken::CToken(unsigned kind, int partType, bool fixed, bool steppable, bool hasChoices, const QString& prompt)
    : m_kind(kind), m_text(prompt), m_partType(partType), m_fixed(fixed), m_steppable(steppable),
      m_hasChoices(hasChoices), m_prompt(prompt)
{
}

CToken::~CToken() = default;

QString CToken::Parse(const QString& text, int& value) const
{
    if (m_kind != KindDigits && m_kind != KindNumber)
        return Tr(u"Base class cannot validate none numeric", __LINE__);
    if (text.isEmpty())
        return Tr(u"Enter a numeric value", __LINE__);
    const STextToInteger result = TextToInteger(text, 10);
    value = result.value;
    return result.error == 0 ? QString() : Tr(u"Enter a numeric value", __LINE__);
}

QString CToken::Format(int value) const { return QString::number(value); }

int CToken::Step(int value, int delta) const
{
    // The sum is formed in 64 bits so that a value near the int limit cannot wrap. The minimum is
    // applied last and wins if the two bounds ever cross.
    const int64_t moved = std::min<int64_t>(int64_t(value) + delta, GetMax());
    return int(std::max<int64_t>(moved, GetMin()));
}

// Folds typographic look-alikes, such as a curly apostrophe, a middle dot or an en dash, into the
// plain character, so that text pasted from a document meets the same filters as typed text.
char16_t CToken::MapCharacter(char16_t c) const
{
    switch (c)
    {
    case 0x00B4:
    case 0x2019:
    case 0x2032:
        return u'\'';
    case 0x00B7:
    case 0x2022:
    case 0x2219:
    case 0x22C5:
        return u'.';
    case 0x00BA:
        return 0x00B0;
    case 0x2012:
    case 0x2013:
        return u'-';
    case 0x201D:
    case 0x2033:
        return u'"';
    default:
        return c;
    }
}

// Works on the character after mapping. Fixed text that is not a part takes only characters it
// already contains, and KindNumber bars plus and minus by name because their punctuation class
// would let them in.
bool CToken::AcceptsChar(char16_t c) const
{
    switch (m_kind)
    {
    case KindAny:
        return !m_fixed || IsPart() || m_text.contains(QChar(c));
    case KindLetters:
        return IsCharOfType(c, C1_ALPHA);
    case KindLettersAndSigns:
        return IsCharOfType(c, C1_ALPHA) || u"\"#$%'+-/\u00B0\u00B5\u00A3\u00A5\u0080"_s.contains(QChar(c));
    case KindDigits:
        return IsCharOfType(c, C1_DIGIT);
    case KindLettersAndDigits:
        return IsCharOfType(c, C1_ALPHA | C1_DIGIT);
    case KindNumber:
        return c != u'+' && c != u'-' && IsCharOfType(c, C1_DIGIT | C1_PUNCT);
    default:
        return false;
    }
}

// Returns whether the character was consumed. All checks run on a copy, so a refusal leaves the
// token as it was. The value is not touched here; it stays at its earlier state until ApplyChange
// parses the text.
bool CToken::InsertChar(int offset, char16_t c)
{
    const char16_t m = MapCharacter(c);
    if (!AcceptsChar(m))
        return false;
    // Typing a matching separator succeeds without altering the text, so the true result means
    // accepted, not inserted.
    if (m_fixed && m_kind == KindAny)
        return true;
    QString text = m_text;
    qsizetype at = 0;
    // The first accepted character replaces the whole prompt, whatever the offset was.
    if (IsShowingPrompt())
        text = QString(QChar(m));
    else
    {
        at = std::clamp<qsizetype>(offset, 0, text.size());
        text.insert(at, QChar(m));
    }
    // Only the text up to and including the new character is tested. Inserting 'y' after "Ma" in
    // "Mar" is judged on "May", so leftover characters behind it do not block a correction.
    if (!CanBegin(text.left(at + 1)))
        return false;
    m_text = std::move(text);
    return true;
}

// Removes the half-open range from..to after clipping it to the text. A prompt is not user text
// and cannot be deleted.
void CToken::DeleteText(int from, int to)
{
    if (IsShowingPrompt() || from > m_text.size())
        return;
    from = std::max(from, 0);
    to = std::min<int>(to, int(m_text.size()));
    if (to > from)
        m_text.remove(from, to - from);
    // Once the last character is gone the prompt returns and the value is dropped in the same
    // step. Without this an empty-looking part would still carry its old number.
    if (m_text.isEmpty())
    {
        m_text = m_prompt;
        m_value = Unset;
    }
}

// A prompt on display is parsed as empty text, so its placeholder letters never reach the parser.
// With promptIsValid an unfilled part passes without a message.
QString CToken::Check(bool promptIsValid) const
{
    if (promptIsValid && IsShowingPrompt())
        return QString();
    int value = 0;
    return Parse(IsShowingPrompt() ? QString() : m_text, value);
}

// Works out the new value by mode, stores it, then decides whether the text must be rewritten. The
// result tells whether the value changed, so false covers an unknown mode, a failed parse and an
// unchanged value alike.
bool CToken::ApplyChange(int mode, int argument)
{
    if (mode < Keep || mode > SetMaximum)
        return false;
    const int old = m_value;
    int value = old;
    switch (mode)
    {
    case ParseAndReformat:
    case ParseOnly:
        if (m_text.isEmpty() || IsShowingPrompt())
            value = Unset;
        else if (!Parse(m_text, value).isEmpty())
            return false;
        break;
    case SetDefault:
        value = GetDefault();
        break;
    case SetValue:
        value = argument;
        break;
    case StepWrap:
        // Wrapping happens only when the value already stands on the bound. With 1 to 12, stepping
        // 12 by 1 gives 1, but stepping 11 by 5 stops at 12.
        if (old == Unset)
            value = GetDefault();
        else if (old <= GetMin() && argument < 0)
            value = GetMax();
        else if (old >= GetMax() && argument >= 1)
            value = GetMin();
        else
            value = Step(old, argument);
        break;
    case StepClamped:
        value = old == Unset ? GetDefault() : Step(old, argument);
        break;
    case SetMinimum:
        // Only numeric kinds take their bound from the range; for other kinds the caller passes
        // the value in the argument.
        value = m_kind == KindDigits || m_kind == KindNumber ? GetMin() : argument;
        break;
    case SetMaximum:
        value = m_kind == KindDigits || m_kind == KindNumber ? GetMax() : argument;
        break;
    default:
        break;
    }
    m_value = value;
    bool keepText = false;
    // Text that already means the new value is kept as typed. In a padded 1 to 12 part, "7" stays
    // "7" under ParseOnly and becomes "07" under ParseAndReformat.
    if (mode != ParseAndReformat)
    {
        int parsed = 0;
        keepText = Parse(IsShowingPrompt() ? QString() : m_text, parsed).isEmpty() && parsed == value;
    }
    // In Keep mode this puts back text for the stored value when what is on display no longer
    // parses to it.
    if (!keepText)
        m_text = value == Unset ? m_prompt : Format(value);
    return value != old;
}

// --- separator ---

CMultiWordEditTokens::CToken_Punctuation::CToken_Punctuation(const QString& text,
                                                              const std::vector<QString>& alternatives)
    : CToken(KindAny, -1, true, false, false, QString())
{
    // The base constructor filled the text from the empty prompt, so the separator's own text has
    // to be set here.
    m_text = text;
    QString set = text;
    // Spaces are taken out of the lookup set, otherwise a space inside an alternative could tie it
    // to the padding around a separator.
    set.remove(u' ');
    for (const QString& alternative : alternatives)
        for (const QChar c : alternative)
            if (set.contains(c))
            {
                // Each alternative is tied to its first character that occurs in the separator.
                // For ":" the alternatives ":." and "/-" leave one entry, which turns a typed '.'
                // into ':'.
                m_alternatives.emplace_back(c.unicode(), alternative);
                break;
            }
}

char16_t CMultiWordEditTokens::CToken_Punctuation::MapCharacter(char16_t c) const
{
    for (const auto& [separator, alternative] : m_alternatives)
        if (alternative.contains(QChar(c)))
            return separator;
    return c;
}

// --- integers ---

CMultiWordEditToken_IntValue::CMultiWordEditToken_IntValue(const QString& messageTemplate, int minimum, int maximum,
                                                           bool pad, int partType, bool steppable, bool hasChoices,
                                                           const QString& prompt)
    : CToken(KindDigits, partType, false, steppable, hasChoices, prompt), m_template(messageTemplate),
      m_minimum(minimum), m_maximum(maximum), m_digits(pad ? DecimalDigits(maximum) : 1)
{
}

// The value is written only on success. Any failure, whether empty text, stray characters or a
// number out of range, yields the same message naming both bounds.
QString CMultiWordEditToken_IntValue::Parse(const QString& text, int& value) const
{
    if (!text.isEmpty())
    {
        const STextToInteger result = TextToInteger(text, 10);
        if (result.error == 0 && result.value >= m_minimum && result.value <= m_maximum)
        {
            value = result.value;
            return QString();
        }
    }
    return Fill2(m_template, QString::number(m_minimum), QString::number(m_maximum));
}

QString CMultiWordEditToken_IntValue::Format(int value) const { return ZeroPadded(value, m_digits); }

int CMultiWordEditToken_IntValue::GetDefault() const
{
    // The default is zero if the range holds it, otherwise the bound nearest to zero: -10 to -5
    // gives -5, and 1 to 12 gives 1.
    if (m_minimum <= 0 && 0 <= m_maximum)
        return 0;
    return m_minimum < 0 ? m_maximum : m_minimum;
}

CMultiWordEditToken_LeftInt::CMultiWordEditToken_LeftInt(int partType, int minimum, int maximum, int digits,
                                                         const QString& messageTemplate, bool hasChoices)
    : CToken(KindDigits, partType, false, true, hasChoices,
             QString(std::clamp(digits, 0, 64), QChar(GetDigitPlaceholder()))),
      m_minimum(minimum), m_maximum(maximum), m_digits(digits), m_template(messageTemplate)
{
}

QString CMultiWordEditToken_LeftInt::Parse(const QString& text, int& value) const
{
    // An empty text would pad to a number like any other; it is an empty part, never a value.
    const int digits = std::clamp(m_digits, 0, 64);
    // Typed digits count from the left, so a short text stands for a span: with three digits, "5"
    // runs from 500 to 599. It passes if that span meets the allowed range, and the value becomes
    // its low end, 500. Digits beyond the width are cut off.
    QString lowText = text.left(digits);
    QString highText = lowText;
    lowText.append(QString(digits - lowText.size(), u'0'));
    highText.append(QString(digits - highText.size(), u'9'));
    const STextToInteger low = TextToInteger(lowText, 10);
    const STextToInteger high = TextToInteger(highText, 10);
    if (!text.isEmpty() && low.error == 0 && high.error == 0 && high.value >= m_minimum &&
        low.value <= m_maximum)
    {
        value = low.value;
        return QString();
    }
    QString out;
    const QString digitsText = pmx::FormatNumberWhole(m_digits, LOCALE_USER_DEFAULT);
    env::FormatString3(out, U16(m_template), U16(Format(m_minimum)), U16(Format(m_maximum)),
                       U16(digitsText));
    return out;
}

QString CMultiWordEditToken_LeftInt::Format(int value) const
{
    // A minus takes one of the places, so with four digits 19 becomes "0019" and -19 becomes
    // "-019".
    return ZeroPadded(value, std::max(std::clamp(m_digits, 0, 64) - (value < 0 ? 1 : 0), 1));
}

CMultiWordEditToken_RightInt::CMultiWordEditToken_RightInt(int partType, bool pad, int maximum,
                                                           const QString& messageTemplate, bool hasChoices)
    : CToken(KindDigits, partType, false, true, hasChoices, MakeIntegerPrompt(pad, maximum)),
      m_width(pad && maximum > 0 ? DecimalDigits(maximum) : 0), m_maximum(maximum), m_template(messageTemplate)
{
}

QString CMultiWordEditToken_RightInt::Parse(const QString& text, int& value) const
{
    if (!text.isEmpty())
    {
        const STextToInteger result = TextToInteger(text, 10);
        if (result.error == 0 && result.value >= 0 && result.value <= m_maximum)
        {
            value = result.value;
            return QString();
        }
    }
    // The bounds go through Format so that the message shows them padded like the part itself.
    return Fill2(m_template, Format(0), Format(m_maximum));
}

QString CMultiWordEditToken_RightInt::Format(int value) const
{
    // "%0*d": the sign takes one of the width's places, and 0 is written even for a width of 0.
    return ZeroPadded(value, std::max(m_width - (value < 0 ? 1 : 0), 1));
}

// --- real number ---

CMultiWordEditToken_RealValue::CMultiWordEditToken_RealValue(const QString& messageTemplate, double minimum,
                                                             double maximum, int partType, bool steppable,
                                                             bool hasChoices, int decimals, int significantDigits)
    : CToken(KindNumber, partType, false, steppable, hasChoices, MakeRealPrompt(decimals)),
      m_template(messageTemplate), m_significant(significantDigits), m_minimum(minimum), m_maxInUse(maximum),
      m_maxAsked(maximum)
{
    // The body must run this before the token is used, because it sets the scale and the usable
    // maximum that GetMin, GetMax, Parse and Format depend on.
    SetDecimals(decimals);
    const pmx::CLocaleNumberFormat format(LOCALE_USER_DEFAULT);
    m_decimalSep = format.DecimalSep;
    m_thousandSep = format.ThousandSep;
    m_negativeSign = format.NegativeSign;
}

// The int value is the real number times 10 to the number of decimals. Limiting the maximum to 1e9
// divided by that scale keeps it within an int: with 7 decimals the largest real value is 100. It
// is derived from the maximum asked for, so a lower precision can widen it again.
void CMultiWordEditToken_RealValue::SetDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, 7);
    m_scale = PowerOfTen(m_decimals);
    m_maxInUse = std::min(m_maxAsked, 1e9 / m_scale);
}

// Clears the part and returns its value converted to the new scale, without storing it: 125 at two
// decimals becomes 13 at one. Unset means there was nothing to convert, either because the scale
// is the same or because the part had no value.
int CMultiWordEditToken_RealValue::SetDecimalsKeepingValue(int decimals)
{
    const double oldScale = m_scale;
    SetDecimals(decimals);
    if (m_scale == oldScale || m_value == Unset)
        return Unset;
    // The value has to be saved first, since the next call wipes it and puts the prompt back.
    const int old = m_value;
    ApplyChange(SetValue, Unset);
    return SaturateToInt(std::floor(old * m_scale / oldScale + 0.5));
}

double CMultiWordEditToken_RealValue::RoundToSignificant(double x) const
{
    // The exponent counts the digits before the decimal point, and the rest of the significant
    // digits go behind it, up to the decimals allowed. With 4 significant digits and 2 decimals,
    // 123.456 has exponent 3, so the factor is 10 and the result 123.5.
    const double magnitude = std::fabs(x);
    const int e = magnitude < 1 ? 0 : int(std::ceil(std::log10(magnitude)));
    const double f = PowerOfTen(std::min(m_significant - e, m_decimals));
    // Half away from zero, so that a negative value rounds as its magnitude does.
    return std::round(f * x) / f;
}

int CMultiWordEditToken_RealValue::GetMin() const { return RoundToInt(m_scale * m_minimum); }

int CMultiWordEditToken_RealValue::GetMax() const { return RoundToInt(m_scale * m_maxInUse); }

QString CMultiWordEditToken_RealValue::Parse(const QString& text, int& value) const
{
    QString rest = text;
    bool negative = false;
    const QString neg = Trimmed(m_negativeSign);
    // The sign is taken out wherever it stands, so locales that write it behind the number work
    // too. Only the first is removed; a second '-' is caught below.
    if (!neg.isEmpty() && rest.contains(neg))
    {
        negative = true;
        rest.remove(rest.indexOf(neg), neg.size());
    }
    QString integer = rest;
    QString fraction;
    const QString dec = Trimmed(m_decimalSep);
    if (!dec.isEmpty() && rest.contains(dec))
    {
        const qsizetype at = rest.indexOf(dec);
        integer = rest.left(at);
        fraction = rest.mid(at + dec.size());
    }
    // Group separators are dropped without checking their positions. With '.' for groups and ','
    // for decimals, "1.234,5" splits into "1234" and "5".
    for (const QChar c : m_thousandSep)
        integer.remove(c);
    integer.remove(u' ');
    bool accepted = false;
    // Any point or minus still left is not a separator of this locale or is one too many, and
    // would change the meaning of the plain text built next.
    if (!integer.contains(u'.') && !integer.contains(u'-') && !fraction.contains(u'.') && !fraction.contains(u'-'))
    {
        QString s = negative ? u"-"_s : QString();
        s += integer;
        // ParseWholeDouble ignores the locale, so the decimal point is always '.' here, whatever
        // the user typed.
        if (!fraction.isEmpty())
            s += u'.' + fraction;
        double x = 0;
        // A NaN fails both range comparisons and so ends in the error message.
        if (!s.isEmpty() && ParseWholeDouble(s, x) && x >= m_minimum && x <= m_maxInUse)
        {
            value = RoundToInt(RoundToSignificant(x) * m_scale);
            accepted = true;
        }
    }
    if (accepted)
        return QString();
    return Fill2(m_template, pmx::FormatNumberTrimmed(m_minimum, -1, LOCALE_USER_DEFAULT),
                 pmx::FormatNumberTrimmed(m_maxInUse, -1, LOCALE_USER_DEFAULT));
}

QString CMultiWordEditToken_RealValue::Format(int value) const
{
    return pmx::FormatNumberTrimmed(RoundToSignificant(value / m_scale), m_decimals, LOCALE_USER_DEFAULT);
}

// Steps in scaled units and makes sure the displayed number moves. Round values take larger steps,
// and a step too small to survive rounding to the significant digits is enlarged until it shows.
int CMultiWordEditToken_RealValue::Step(int value, int delta) const
{
    const int lo = GetMin();
    const int hi = GetMax();
    if (delta == 0)
        return std::clamp(value, std::min(lo, hi), hi);
    double step = delta;
    if (value != 0)
    {
        // The tests run from the coarsest unit down, so the largest fitting one wins: 120000 moves
        // by 1000, 123450 by 10 and 123456 by 1. Negative values meet none of the thresholds and
        // move by the plain delta.
        if (value % 1000000 == 0 && value >= 100000000)
            step *= 1000000;
        else if (value % 100000 == 0 && value >= 10000000)
            step *= 100000;
        else if (value % 10000 == 0 && value >= 1000000)
            step *= 10000;
        else if (value % 1000 == 0 && value >= 100000)
            step *= 1000;
        else if (value % 100 == 0 && value >= 10000)
            step *= 100;
        else if (value % 10 == 0 && value > 999)
            step *= 10;
    }
    else if (delta > 0)
        step = std::trunc(m_scale + 0.5);
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        const double r = std::clamp(double(value) + step, double(lo), double(hi));
        const double magnitude = std::fabs(r);
        const int e = magnitude < 1 ? 0 : int(std::ceil(std::log10(magnitude)));
        const double f = PowerOfTen(std::min(m_significant - e, m_decimals));
        // Compares the rounded target with the start. With 2 significant digits, 1000 first tries
        // 1010, which rounds back to 1000; ten times the step gives 1100, which differs and is
        // returned.
        if (std::round(std::round(f * r) / f) != double(value))
            return int(r);
        // If the next try would pass a bound, the bound itself is the answer, so the last stretch
        // of the range stays reachable.
        if (r + step > hi)
            return hi;
        if (r + step < lo)
            return lo;
        step *= 10;
    }
    return value;
}

// --- word list ---

CMultiWordEditToken_WordList::CMultiWordEditToken_WordList(const QString& messageTemplate,
                                                           const std::vector<std::pair<QString, QString>>& words,
                                                           bool showFirst, int partType, bool steppable,
                                                           bool hasChoices, const QString& prompt)
    : CToken(KindLetters, partType, false, steppable, hasChoices, prompt), m_template(messageTemplate),
      m_showFirst(showFirst)
{
    for (const auto& [first, second] : words)
    {
        m_first.append(first);
        m_second.append(second);
    }
    m_kind = ClassifyWords(m_showFirst ? m_first : m_second);
}

CMultiWordEditToken_WordList::CMultiWordEditToken_WordList(const QString& messageTemplate, const QStringList& first,
                                                           const QStringList& second, bool showFirst, int partType,
                                                           bool steppable, bool hasChoices, const QString& prompt)
    : CToken(KindLetters, partType, false, steppable, hasChoices, prompt), m_template(messageTemplate),
      m_first(first), m_second(second), m_showFirst(showFirst)
{
    m_kind = ClassifyWords(m_showFirst ? m_first : m_second);
    if (m_first.size() != m_second.size())
        m_showFirst = m_first.size() > m_second.size();
}

QString CMultiWordEditToken_WordList::Format(int value) const
{
    const QStringList& shown = m_showFirst ? m_first : m_second;
    // The value is an index into the lists. One outside them, including any negative number, gives
    // an empty text instead of an invalid access.
    if (value < 0 || value >= m_second.size() || value >= shown.size())
        return QString();
    return shown[value];
}

// Both lists count, whichever is on display, so a user may type either form of a word. Case is
// ignored.
bool CMultiWordEditToken_WordList::CanBegin(const QString& text) const
{
    const auto begins = [&text](const QString& word) { return word.startsWith(text, Qt::CaseInsensitive); };
    return std::any_of(m_first.begin(), m_first.end(), begins) ||
           std::any_of(m_second.begin(), m_second.end(), begins);
}

QString CMultiWordEditToken_WordList::Parse(const QString& text, int& value) const
{
    if (!text.isEmpty())
    {
        // An exact match in the second list goes first, because a short word may also begin a
        // longer one: with "N" and "NE", "n" must find the first instead of being ambiguous.
        // Prefixes are then tried in the first list before the second.
        int found = FindWordByPrefix(m_second, text, true);
        if (found < 0)
            found = FindWordByPrefix(m_first, text, false);
        if (found < 0)
            found = FindWordByPrefix(m_second, text, false);
        if (found >= 0)
        {
            value = found;
            return QString();
        }
    }
    const auto describe = [this](int i)
    {
        // Shows both forms when they differ, as in "March (Mar)", so the message tells the user
        // that either can be typed.
        QString word = m_first[i];
        const QString second = i < m_second.size() ? m_second[i] : QString();
        if (!second.isEmpty() && second != word)
            word += u" ("_s + second + u')';
        return word;
    };
    QString insertions[9];
    const int n = int(m_first.size());
    for (int i = 0; i < std::min(n, 9); ++i)
        insertions[i] = describe(i);
    // The message has nine places. A longer list keeps its first seven words, then an ellipsis and
    // the last word, so twelve months show one to seven, "..." and the twelfth.
    if (n > 9)
    {
        insertions[8] = describe(n - 1);
        insertions[7] = u"..."_s;
    }
    QString out;
    env::FormatString9(out, U16(m_template), U16(insertions[0]), U16(insertions[1]),
                       U16(insertions[2]), U16(insertions[3]), U16(insertions[4]), U16(insertions[5]),
                       U16(insertions[6]), U16(insertions[7]), U16(insertions[8]));
    // Unused places are filled with empty strings and can leave the template's separators dangling
    // at the end, so these are trimmed.
    while (!out.isEmpty() && u",;: \n\r\t"_s.contains(out.back()))
        out.chop(1);
    return out;
}
} // namespace mfcx
