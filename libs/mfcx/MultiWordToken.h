#pragma once
// The words of a multi-part value edit: each token accepts a character class, holds a text and an int
// value (INT_MIN = unset), converts between them and knows its range, default and step. The edit logic
// (MultiWordEditCore.h) owns the tokens; the value controls build them from a formatter's part list.

#include "win/Types.h"

#include <QString>
#include <QStringList>

#include <climits>
#include <utility>
#include <vector>

namespace mfcx
{
// Character type bits of one character, in the classic CT_CTYPE1 layout.
enum : WORD
{
    C1_UPPER = 0x0001,
    C1_LOWER = 0x0002,
    C1_DIGIT = 0x0004,
    C1_SPACE = 0x0008,
    C1_PUNCT = 0x0010,
    C1_CNTRL = 0x0020,
    C1_BLANK = 0x0040,
    C1_XDIGIT = 0x0080,
    C1_ALPHA = 0x0100,
};

// The type bits of c from our own table over Unicode categories: punctuation includes symbols ("+",
// "°") and the other numbers (superscript digits); a lone surrogate has no type (0). A character that
// is both digit and punctuation counts as punctuation only.
WORD GetCharType(char16_t c) noexcept;
// Whether any bit of mask is among the character's type bits.
bool IsCharOfType(char16_t c, WORD mask) noexcept;

// The translated digit placeholder when it is one character, else 'n'.
char16_t GetDigitPlaceholder();
// With pad, the placeholder once per decimal digit of maximum (empty for maximum <= 0); else the
// translation of "n" as it is.
QString MakeIntegerPrompt(bool pad, int maximum);
// The placeholder, and for decimals > 0 the locale's decimal separator and the placeholder per decimal.
QString MakeRealPrompt(int decimals);

// Whole-text base-10 (or other base) conversion after skipping leading zeros. Error 3: no text, 2: empty
// text, 1: not a whole number (value 0); 0: converted, saturated to the int range.
struct STextToInteger
{
    int value = 0;
    int error = 0;
};
STextToInteger TextToInteger(const QString* text, int base = 10);
inline STextToInteger TextToInteger(const QString& text, int base = 10) { return TextToInteger(&text, base); }

// Case-insensitive look-up: with exact, the first word equal to text; without, the only word that starts
// with text. -1 when there is none (or, without exact, more than one).
int FindWordByPrefix(const QStringList& words, const QString& text, bool exact);

// The token kind that accepts the characters of the words (kinds in CMultiWordEditTokens::CToken).
unsigned ClassifyWords(const QStringList& words);

// The scope of the token classes; the edit logic and the control derive from it, so the tokens are
// CMultiWordEdit::CToken to the value controls.
class CMultiWordEditTokens
{
public:
    class CToken;
    class CToken_Punctuation;

protected:
    ~CMultiWordEditTokens() = default;
};

class CMultiWordEditTokens::CToken
{
public:
    static constexpr int Unset = INT_MIN;

    enum Kind : unsigned
    {
        KindAny = 0,
        KindLetters = 1,
        KindLettersAndSigns = 2,
        KindDigits = 3,
        KindLettersAndDigits = 4,
        KindNumber = 5,
    };

    enum ChangeMode : int
    {
        Keep = 0,
        ParseAndReformat = 1,
        ParseOnly = 2,
        SetDefault = 3,
        SetValue = 4,
        StepWrap = 5,
        StepClamped = 6,
        SetMinimum = 7,
        SetMaximum = 8,
    };

    CToken(unsigned kind, int partType, bool fixed, bool steppable, bool hasChoices, const QString& prompt);
    virtual ~CToken();
    CToken(const CToken&) = delete;
    CToken& operator=(const CToken&) = delete;

    // The message for the user, empty when text is a valid value (then value holds it).
    virtual QString Parse(const QString& text, int& value) const;
    virtual QString Format(int value) const;
    virtual int GetDefault() const { return 0; }
    virtual int GetMin() const { return 0; }
    virtual int GetMax() const { return 0; }
    // value + delta clamped, the maximum applied first.
    virtual int Step(int value, int delta) const;
    // The canonical form of a typed character (typographic quotes, dots and dashes).
    virtual char16_t MapCharacter(char16_t c) const;
    // Whether the word's text up to and including a typed character can still begin a value; the kind
    // has let the character through already. A word of a few fixed words refuses the letters of none.
    virtual bool CanBegin(const QString& /*text*/) const { return true; }

    bool AcceptsChar(char16_t c) const;
    bool IsShowingPrompt() const { return m_text == m_prompt; }
    bool InsertChar(int offset, char16_t c);
    void DeleteText(int from, int to);
    QString Check(bool promptIsValid) const;
    // Whether the value changed; a mode above 8, or a refused text in modes 1 and 2, changes nothing.
    bool ApplyChange(int mode, int argument);

    unsigned m_kind;
    QString m_text;
    int m_partType;
    int m_value = Unset;
    bool m_fixed;
    bool m_steppable;
    bool m_hasChoices;
    QString m_prompt;

    bool IsPart() const noexcept { return m_partType != -1; }
};

class CMultiWordEditTokens::CToken_Punctuation : public CMultiWordEditTokens::CToken
{
public:
    // The alternatives give other characters typed for this separator: "°*d" makes * and d type °.
    explicit CToken_Punctuation(const QString& text, const std::vector<QString>& alternatives = {});

    char16_t MapCharacter(char16_t c) const override;

private:
    std::vector<std::pair<char16_t, QString>> m_alternatives;
};

// A plain integer in [minimum, maximum]; with pad the text has as many digits as the maximum.
class CMultiWordEditToken_IntValue : public CMultiWordEditTokens::CToken
{
public:
    CMultiWordEditToken_IntValue(const QString& messageTemplate, int minimum, int maximum, bool pad, int partType,
                                 bool steppable, bool hasChoices, const QString& prompt);

    QString Parse(const QString& text, int& value) const override;
    QString Format(int value) const override;
    int GetDefault() const override;
    int GetMin() const override { return m_minimum; }
    int GetMax() const override { return m_maximum; }

private:
    QString m_template;
    int m_minimum;
    int m_maximum;
    int m_digits;
};

// The digits typed are the leading digits of a digits-wide number: with 2 digits, "5" stands for 50.
class CMultiWordEditToken_LeftInt : public CMultiWordEditTokens::CToken
{
public:
    CMultiWordEditToken_LeftInt(int partType, int minimum, int maximum, int digits, const QString& messageTemplate,
                                bool hasChoices);

    QString Parse(const QString& text, int& value) const override;
    QString Format(int value) const override;
    int GetMin() const override { return m_minimum; }
    int GetMax() const override { return m_maximum; }

private:
    int m_minimum;
    int m_maximum;
    int m_digits;
    QString m_template;
};

// A whole number from 0 to maximum, right-aligned (zero-padded to the maximum's digits with pad).
class CMultiWordEditToken_RightInt : public CMultiWordEditTokens::CToken
{
public:
    CMultiWordEditToken_RightInt(int partType, bool pad, int maximum, const QString& messageTemplate,
                                 bool hasChoices);

    QString Parse(const QString& text, int& value) const override;
    QString Format(int value) const override;
    int GetMax() const override { return m_maximum; }

private:
    int m_width;
    int m_maximum;
    QString m_template;
};

// A real number held as value x 10^decimals in the user locale's number format; the range is lowered
// to 1e9 / scale so that the scaled value always fits an int.
class CMultiWordEditToken_RealValue : public CMultiWordEditTokens::CToken
{
public:
    CMultiWordEditToken_RealValue(const QString& messageTemplate, double minimum, double maximum, int partType,
                                  bool steppable, bool hasChoices, int decimals, int significantDigits);

    QString Parse(const QString& text, int& value) const override;
    QString Format(int value) const override;
    int GetMin() const override;
    int GetMax() const override;
    int Step(int value, int delta) const override;

    void SetDecimals(int decimals);
    // Clears the token and returns its value in the new scale; Unset when unset or the scale is kept.
    int SetDecimalsKeepingValue(int decimals);
    double RoundToSignificant(double x) const;

    int GetDecimals() const noexcept { return m_decimals; }
    double GetScale() const noexcept { return m_scale; }
    double GetMaximumInUse() const noexcept { return m_maxInUse; }

private:
    QString m_template;
    int m_decimals = 0;
    int m_significant;
    double m_minimum;
    double m_maxInUse;
    double m_maxAsked;
    double m_scale = 1;
    QString m_decimalSep;
    QString m_thousandSep;
    QString m_negativeSign;
};

// A choice from a word list: the value is an index into both lists; the second list sets the range and
// is recognised whole, either list by a unique prefix.
class CMultiWordEditToken_WordList : public CMultiWordEditTokens::CToken
{
public:
    CMultiWordEditToken_WordList(const QString& messageTemplate, const std::vector<std::pair<QString, QString>>& words,
                                 bool showFirst, int partType, bool steppable, bool hasChoices, const QString& prompt);
    CMultiWordEditToken_WordList(const QString& messageTemplate, const QStringList& first, const QStringList& second,
                                 bool showFirst, int partType, bool steppable, bool hasChoices, const QString& prompt);

    QString Parse(const QString& text, int& value) const override;
    QString Format(int value) const override;
    int GetMax() const override { return m_second.isEmpty() ? 0 : int(m_second.size()) - 1; }
    // Only the start of one of the words: a letter that begins none is refused rather than left in the
    // word, where no further letter could make it one.
    bool CanBegin(const QString& text) const override;

private:
    QString m_template;
    QStringList m_first;
    QStringList m_second;
    bool m_showFirst;
};
} // namespace mfcx
