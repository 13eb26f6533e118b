/*
 * Reads numbers, signs, unit names and literal text from a string by moving one cursor, m_pos,
 * over a view of it. A match that succeeds leaves the cursor just behind what it took, and one
 * that fails puts it back or never moves it, so a caller can try alternatives in turn.
 * ReadNumberAndUnit combines these steps into a complete reading, and ThrowUnreadable turns a stop
 * position into the message for the user. The view does not own the text, which must outlive the
 * reader.
 */
#include "pvcui/TextReader.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "env/Numbers.h"
#include "pmx/NumberText.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace pvcui::detail
{
void CTextReader::SkipSpace() noexcept
{
    while (m_pos < m_text.size() && m_text[m_pos].isSpace())
        ++m_pos;
}

// Moves the cursor past white space even when the answer is false, so a position taken afterwards
// points at the first character left over.
bool CTextReader::AtEnd() noexcept
{
    SkipSpace();
    return m_pos >= m_text.size();
}

bool CTextReader::MatchLiteral(QStringView literal) noexcept
{
    // Works on a copy of the position, so that a mismatch halfway leaves m_pos where it was. An
    // empty literal matches without taking anything.
    qsizetype pos = m_pos;
    for (qsizetype i = 0; i < literal.size(); ++i)
    {
        const QChar c = literal[i];
        if (c.isSpace())
        {
            while (pos < m_text.size() && m_text[pos].isSpace())
                ++pos;
            continue;
        }
        if (pos >= m_text.size() || (m_text[pos] != c && m_text[pos].toCaseFolded() != c.toCaseFolded()))
            return false;
        ++pos;
    }
    m_pos = pos;
    return true;
}

bool CTextReader::MatchChar(QChar c) noexcept
{
    const qsizetype start = m_pos;
    SkipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == c)
    {
        ++m_pos;
        return true;
    }
    m_pos = start;
    return false;
}

// Stops after maxDigits even if more digits follow, leaving them for the next read. With maxDigits
// up to 9 the result fits a 32-bit int; value is unchanged when no digit is found.
bool CTextReader::ReadDigits(int& value, int maxDigits) noexcept
{
    int digits = 0;
    int result = 0;
    while (digits < maxDigits && m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9')
    {
        result = result * 10 + (m_text[m_pos].unicode() - u'0');
        ++m_pos;
        ++digits;
    }
    if (digits == 0)
        return false;
    value = result;
    return true;
}

// Does not skip white space first, so callers do. A later name must be strictly longer to replace
// an earlier one: with "m" and "mi" the text "mi" gives "mi", and of two equally long names the
// first wins.
int CTextReader::MatchLongest(const QStringList& names) noexcept
{
    const QStringView rest = m_text.mid(m_pos);
    int best = -1;
    for (int i = 0; i < names.size(); ++i)
    {
        const QString& name = names[i];
        if (!name.isEmpty() && (best < 0 || name.size() > names[best].size()) &&
            rest.startsWith(name, Qt::CaseInsensitive))
            best = i;
    }
    if (best >= 0)
        m_pos += names[best].size();
    return best;
}

bool CTextReader::ReadUnsignedNumber(double& value, const QString& decimalSep, const QString& thousandSep,
                                     QChar otherDecimal) noexcept
{
    // Gathered as a plain decimal text, read without the C locale.
    QString plain;
    qsizetype pos = m_pos;
    bool digitSeen = false;
    // A separator counts as grouping only between digits, and the group size is not checked: with
    // "," both "1,234" and "12,34" read as 1234. In "2, 045" a space follows the comma, so it
    // stays unread for the caller.
    while (pos < m_text.size())
    {
        const QChar c = m_text[pos];
        if (c >= u'0' && c <= u'9')
        {
            plain += c;
            digitSeen = true;
            ++pos;
        }
        else if (digitSeen && !thousandSep.isEmpty() && m_text.mid(pos).startsWith(thousandSep) &&
                 pos + thousandSep.size() < m_text.size() && m_text[pos + thousandSep.size()].isDigit())
            pos += thousandSep.size();
        else
            break;
    }
    qsizetype decimalSize = 0;
    if (!decimalSep.isEmpty() && m_text.mid(pos).startsWith(decimalSep))
        decimalSize = decimalSep.size();
    else if (!otherDecimal.isNull() && pos < m_text.size() && m_text[pos] == otherDecimal)
        decimalSize = 1;
    if (decimalSize > 0)
    {
        qsizetype fraction = pos + decimalSize;
        QString digits;
        while (fraction < m_text.size() && m_text[fraction] >= u'0' && m_text[fraction] <= u'9')
            digits += m_text[fraction++];
        // A decimal separator without a digit behind it is not part of the number: "5." reads as 5
        // and the cursor stays on the ".".
        if (!digits.isEmpty())
        {
            plain += u'.' + digits;
            digitSeen = true;
            pos = fraction;
        }
    }
    if (!digitSeen)
        return false;
    // Enough digits overflow to infinity, which no quantity can hold or write back.
    const auto parsed = env::ParseDouble(QStringView(plain));
    if (!parsed || !std::isfinite(*parsed))
        return false;
    value = *parsed;
    m_pos = pos;
    return true;
}

bool CTextReader::ReadLocaleNumber(double& value, LCID locale, QChar otherDecimal) noexcept
{
    const pmx::CLocaleNumberFormat format(locale);
    const qsizetype start = m_pos;
    SkipSpace();
    // An empty sign would match any text and make each number negative.
    const QString negativeSign = format.NegativeSign.isEmpty() ? u"-"_s : format.NegativeSign;
    bool negative = false;
    bool bracket = false;
    if (MatchLiteral(negativeSign) || MatchChar(u'-'))
        negative = true;
    else if (MatchChar(u'('))
        negative = bracket = true;
    else
        MatchChar(u'+');
    SkipSpace();
    double magnitude = 0;
    if (!ReadUnsignedNumber(magnitude, format.DecimalSep, format.ThousandSep, otherDecimal))
    {
        m_pos = start;
        return false;
    }
    if (bracket && !MatchChar(u')'))
    {
        m_pos = start;
        return false;
    }
    // Looked for only when no minus or bracket came before, so "-1-" leaves its last character
    // unread.
    if (!negative)
    {
        // A trailing sign, as in "1.1-".
        const qsizetype afterNumber = m_pos;
        SkipSpace();
        if (MatchLiteral(negativeSign) || MatchChar(u'-'))
            negative = true;
        else
            m_pos = afterNumber;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

void ReadNumberAndUnit(QStringView text, QChar otherDecimal, const QStringList& unitNames, int defaultUnit,
                       const char16_t* description, const char16_t* unitExpected, double& value, int& unit,
                       const char* sourceFile, int line)
{
    CTextReader reader(text);
    const auto fail = [&](const char16_t* expected)
    {
        ThrowUnreadable(QString::fromUtf16(description), text, reader.GetPosition(),
                        QString::fromUtf16(expected), sourceFile, line);
    };
    value = 0;
    if (!reader.ReadLocaleNumber(value, LOCALE_USER_DEFAULT, otherDecimal))
        fail(env::TranslateText(u"a number", __FILE__, __LINE__));
    reader.SkipSpace();
    unit = reader.MatchLongest(unitNames);
    if (unit < 0)
        unit = defaultUnit;
    // value and unit are already set here, so they hold what was read even when this throws.
    if (!reader.AtEnd())
        fail(unitExpected);
}

void ThrowUnreadable(const QString& description, QStringView text, qsizetype position,
                     const QString& expected, const char* sourceFile, int line)
{
    QString details = u"\""_s + text.toString() + u"\": "_s;
    details += position < text.size() ? u"at character "_s + QString::number(position + 1) + u", "_s
                                      : u"at the end, "_s;
    details += u"expected "_s + expected;
    throw env::CExceptionUser(description, details, QString::fromUtf8(sourceFile), line);
}
} // namespace pvcui::detail
