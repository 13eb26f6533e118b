#pragma once
// The data areas into which the tide data are divided, by number (0 to 16), with the names that the area
// lists, menus and reports show.

#include <QString>

namespace arch
{
class CArchive;
}

namespace hv
{
class CAreaNumber
{
public:
    static constexpr int kCount = 17;

    CAreaNumber(int number = 0) noexcept : m_number(number) {}

    int GetNumber() const noexcept { return m_number; }

    // "?. Unknown" for a number without a name or outside 0 to 16.
    QString GetLongName() const { return GetLongName(m_number); }
    // "Unknown" for a number without a name or outside 0 to 16.
    QString GetShortName() const { return GetShortName(m_number); }
    static QString GetLongName(int number);
    static QString GetShortName(int number);

    // A 32-bit integer.
    void Serialize(arch::CArchive& ar);

    friend bool operator==(CAreaNumber, CAreaNumber) = default;

private:
    int m_number;
};
} // namespace hv
