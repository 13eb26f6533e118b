/*
 * Turns attribute text into 16-bit values and answers membership and overlap questions about them.
 * Assign drives ReadNumber across the text and fills the values, a flag and a 32-bit mask, which
 * must stay in step. Contains and Intersects choose by that flag between testing bits and scanning
 * the values. CIterator keeps a pointer to its list, which must outlive it.
 */
#include "s57/ListValue.h"

#include "win/FrameworkException.h"

#include <algorithm>
#include <limits>

namespace s57
{
namespace
{
bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// A signed decimal number after optional white space, as the C library reads a 32-bit long: a value
// beyond the range saturates. False when nothing was converted; pos then stays where it was.
bool ReadNumber(const QString& text, qsizetype& pos, std::int64_t& value)
{
    const qsizetype n = text.size();
    qsizetype i = pos;
    while (i < n && IsSpace(text[i].unicode()))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype digitsStart = i;
    std::int64_t magnitude = 0;
    // 2147483648, the magnitude of the lowest 32-bit value; the positive end is one less. Clamping
    // at each digit keeps the product far inside 64 bits, however long the digit run.
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    while (i < n && text[i] >= u'0' && text[i] <= u'9')
    {
        magnitude = std::min(magnitude * 10 + (text[i].unicode() - u'0'), kLimit);
        ++i;
    }
    if (i == digitsStart)
        return false;
    value = negative ? -magnitude : std::min(magnitude, kLimit - 1);
    pos = i;
    return true;
}
} // namespace

void CListValue::Assign(const QString& text)
{
    m_values.clear();
    m_allBelow32 = true;
    m_smallSet = 0;
    qsizetype pos = 0;
    while (pos < text.size())
    {
        std::int64_t number = 0;
        // On failure pos has not moved, so the step at the loop's end is what guarantees progress.
        if (ReadNumber(text, pos, number))
        {
            m_values.push_back(static_cast<std::uint16_t>(number & 0xFFFF));
            if (number < 0)
            {
                // Below 32 as the reading goes, but no bit stands for it.
            }
            else if (number < 32)
                m_smallSet |= std::uint32_t(1) << number;
            else
                m_allBelow32 = false;
        }
        if (pos >= text.size())
            break;
        ++pos; // one character separates numbers
    }
}

bool CListValue::Contains(unsigned value) const
{
    // The range test must come first: shifting a 32-bit value by 32 or more is undefined.
    if (m_allBelow32)
        return value <= 31 && (m_smallSet & (std::uint32_t(1) << value)) != 0;
    return std::find(m_values.begin(), m_values.end(), value) != m_values.end();
}

bool CListValue::Intersects(const CListValue& other) const
{
    if (m_allBelow32 && other.m_allBelow32)
        return (m_smallSet & other.m_smallSet) != 0;
    if (m_allBelow32 || other.m_allBelow32)
    {
        const CListValue& small = m_allBelow32 ? *this : other;
        const CListValue& large = m_allBelow32 ? other : *this;
        // Scanned rather than masked, because 65537 is stored as 1 but sets no bit, and it still
        // meets a small list holding 1.
        return std::any_of(large.m_values.begin(), large.m_values.end(), [&small](std::uint16_t v)
                           { return v < 32 && (small.m_smallSet & (std::uint32_t(1) << v)) != 0; });
    }
    return std::any_of(m_values.begin(), m_values.end(), [&other](std::uint16_t v)
                       { return std::find(other.m_values.begin(), other.m_values.end(), v) != other.m_values.end(); });
}

bool CListValue::CIterator::Next()
{
    // Stopping at the size keeps later calls false. Without the cast, -1 would compare as a huge
    // unsigned number.
    if (m_index < static_cast<std::ptrdiff_t>(m_list->m_values.size()))
        ++m_index;
    return m_index < static_cast<std::ptrdiff_t>(m_list->m_values.size());
}

std::uint16_t CListValue::CIterator::GetValue() const
{
    if (m_index < 0 || m_index >= static_cast<std::ptrdiff_t>(m_list->m_values.size()))
        throw win::CInvalidArgException();
    return m_list->m_values[static_cast<std::size_t>(m_index)];
}
} // namespace s57
