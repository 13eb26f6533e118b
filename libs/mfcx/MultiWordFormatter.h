#pragma once
// The shared model of every value formatter: a formatter turns a value into its display text and, for
// the value entry controls, describes the value as a list of typed parts (numbers, names and the literal
// text between them) and converts between the value and one int per part type.

#include "archive/Object.h"

#include <QString>

#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace mfcx
{
class CMultiWordFormatter : public arch::CObject
{
public:
    // A part holder's value for a part that has none.
    static constexpr int Unset = INT_MIN;

    // A double as a part's int: truncated toward zero, and Unset for a NaN or a value outside the int
    // range, so that no value ever makes the conversion undefined.
    static constexpr int ToPartInt(double value) noexcept
    {
        return value > -2147483649.0 && value < 2147483648.0 ? int(value) : Unset;
    }

    // The typed part list of one formatted value.
    class CA
    {
    public:
        class C
        {
        public:
            int type = 0;
            // The literal text of a literal part; empty for a field.
            QString text;
            // Two digits for a number, the full name for a name.
            bool bLong = false;
            // A second form whose meaning depends on the type (a month as a number, not a name).
            bool bAlt = false;

            friend bool operator==(const C&, const C&) = default;
        };

        void AddText(int type, const QString& text) { m_parts.push_back(C{type, text, false, false}); }
        void AddField(int type, bool bLong, bool bAlt) { m_parts.push_back(C{type, QString(), bLong, bAlt}); }
        // The text of the part at the current index; throws win::CInvalidArgException when the index is
        // outside the list.
        QString GetCurrentPartText() const;

        int GetSize() const noexcept { return int(m_parts.size()); }
        bool IsEmpty() const noexcept { return m_parts.empty(); }
        const C& GetAt(int index) const { return m_parts.at(size_t(index)); }
        const C& operator[](int index) const { return m_parts[size_t(index)]; }
        C& operator[](int index) { return m_parts[size_t(index)]; }
        void RemoveAll() noexcept { m_parts.clear(); }
        std::vector<C>::const_iterator begin() const noexcept { return m_parts.begin(); }
        std::vector<C>::const_iterator end() const noexcept { return m_parts.end(); }

        // The index of the part being edited; -1 for none.
        int current = -1;

    private:
        std::vector<C> m_parts;
    };

    // A value split into parts: one int per part type from first to last, each Unset until given.
    template <class PartType, int first, int last> class CPartsOfValue
    {
        static_assert(first <= last);

    public:
        static constexpr int First = first;
        static constexpr int Last = last;

        CPartsOfValue() { m_values.fill(Unset); }
        virtual ~CPartsOfValue() = default;
        CPartsOfValue(const CPartsOfValue&) = default;
        CPartsOfValue& operator=(const CPartsOfValue&) = default;

        static constexpr bool Holds(int type) noexcept { return type >= first && type <= last; }

        // A type outside the range reads as Unset and is not written.
        int Get(int type) const noexcept { return Holds(type) ? m_values[size_t(type - first)] : Unset; }
        void Set(int type, int value) noexcept
        {
            if (Holds(type))
                m_values[size_t(type - first)] = value;
        }
        bool IsSet(int type) const noexcept { return Get(type) != Unset; }
        // The part, or the fallback when it is unset.
        int GetOr(int type, int fallback) const noexcept
        {
            const int value = Get(type);
            return value == Unset ? fallback : value;
        }
        void Clear() noexcept { m_values.fill(Unset); }

    private:
        std::array<int, size_t(last - first + 1)> m_values;
    };

    ~CMultiWordFormatter() override = default;

    CMultiWordFormatter(const CMultiWordFormatter&) = delete;
    CMultiWordFormatter& operator=(const CMultiWordFormatter&) = delete;

protected:
    CMultiWordFormatter() = default;
};
} // namespace mfcx
