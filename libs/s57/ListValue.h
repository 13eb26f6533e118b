#pragma once
// The value of a list attribute (colours, categories ...): small numbers written as decimal numbers
// separated by commas. The drawing tests membership and overlap many times per feature, so a list whose
// values are all below 32 also keeps them as a bit set and answers without scanning.

#include <QString>

#include <cstdint>
#include <vector>

namespace s57
{
class CListValue
{
public:
    CListValue() = default;
    explicit CListValue(const QString& text) { Assign(text); }

    // Replaces everything by the numbers of the text. Any character that does not start a number
    // separates numbers, so empty items vanish. Each number keeps its low 16 bits; a negative number
    // counts as below 32 but has no bit in the set.
    void Assign(const QString& text);

    bool Contains(unsigned value) const;
    bool Intersects(const CListValue& other) const;

    // The numbers in the order of the text, duplicates kept.
    const std::vector<std::uint16_t>& GetValues() const { return m_values; }
    bool IsAllBelow32() const { return m_allBelow32; }

    class CIterator
    {
    public:
        explicit CIterator(const CListValue& list) : m_list(&list) {}
        // Moves to the next value; false once past the last.
        bool Next();
        // The current value; throws win::CInvalidArgException before the first Next or past the last.
        std::uint16_t GetValue() const;

    private:
        const CListValue* m_list;
        std::ptrdiff_t m_index = -1;
    };

private:
    std::vector<std::uint16_t> m_values;
    bool m_allBelow32 = true;
    std::uint32_t m_smallSet = 0;
};
} // namespace s57
