#pragma once
// The attributes of one feature or vector in a single block of 16-bit units: the count, a table of
// (code, offset) pairs and the value texts, each ended by a 0 unit. One allocation a list, and lookups
// scan the small table without copying texts. Codes keep the order they were added in and may repeat;
// a lookup finds the first.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QTextStream;

namespace arch
{
class CArchive;
}

namespace s57
{
class CDataRecord;
class CFeatureRecord;
class CListValue;
class CVectorRecord;

// A value text of a block as it stands, up to its 0 unit; no byte-order mark is read into it.
inline QString BlockText(const char16_t* text)
{
    return QString(reinterpret_cast<const QChar*>(text), -1);
}

class CListOfAttributes
{
public:
    using SPair = std::pair<std::uint16_t, QString>;

    CListOfAttributes() = default;
    CListOfAttributes(const CListOfAttributes& other);
    CListOfAttributes& operator=(const CListOfAttributes& other);
    CListOfAttributes(CListOfAttributes&&) noexcept = default;
    CListOfAttributes& operator=(CListOfAttributes&&) noexcept = default;

    // ATTF then NATF pairs (ATTV for a vector), keeping present and empty values and skipping the
    // others. Throw "Attributes too large" (env::CExceptionUser), leaving the list empty.
    void LoadFromFeatureRecord(const CFeatureRecord& record);
    void LoadFromVectorRecord(const CVectorRecord& record);

    // Replaces the list by the pairs; an empty sequence leaves no block. A value that would start past
    // the 65,535th unit throws "Attributes too large" and leaves the list empty.
    void Pack(const std::vector<SPair>& pairs);
    // The pairs after the existing entries; on "Attributes too large" the list is unchanged.
    void Append(const std::vector<SPair>& pairs);
    void Append(std::uint16_t code, QStringView value);
    void AppendViews(std::span<const std::pair<std::uint16_t, QStringView>> pairs);

    // The first entry with the code: its value inside the block, valid until the list changes. False
    // with an empty text when the code is absent.
    bool FindValue(std::uint32_t code, const char16_t*& value) const;
    bool Has(std::uint32_t code) const;
    // Decimal conversions as the C library makes them; the result is stored whenever the code is found,
    // and true only when something converted and nothing but blanks follows.
    bool GetInt(int& value, std::uint32_t code) const;
    bool GetUnsigned(std::uint32_t& value, std::uint32_t code) const;
    bool GetDouble(double& value, std::uint32_t code) const;
    bool GetList(CListValue& value, std::uint32_t code) const;

    int GetCount() const { return m_block ? m_block[0] : 0; }
    std::uint16_t GetCode(int index) const { return m_block[1 + 2 * index]; }
    const char16_t* GetValue(int index) const { return m_block.get() + m_block[2 + 2 * index]; }
    // Count, table and values up to the last terminator.
    std::size_t GetUnitCount() const { return m_units; }
    const char16_t* GetBlock() const { return m_block.get(); }
    std::vector<SPair> GetPairs() const;

    // One line an entry: indent blanks, acronym, " (", name, ") = ", value; bits 0x02 or 0x20 add the
    // catalogue's expansion.
    void DumpText(QTextStream& out, int indent, unsigned options) const;

    friend bool operator==(const CListOfAttributes& a, const CListOfAttributes& b);

private:
    void LoadFromRecord(const CDataRecord& record, std::initializer_list<const char*> tags);
    template <class Pairs> void AppendPairs(const Pairs& pairs);

    std::unique_ptr<char16_t[]> m_block;
    std::size_t m_units = 0;

    friend arch::CArchive& operator>>(arch::CArchive& ar, CListOfAttributes& list);
};

// The byte size (u32, 0 alone for an empty list), the form byte 1 and the block. Loading also takes the
// older narrow form 0 (byte offsets, one-byte texts); a block whose table or texts don't lie within it
// throws win::CArchiveException and leaves the list as it was.
arch::CArchive& operator<<(arch::CArchive& ar, const CListOfAttributes& list);
arch::CArchive& operator>>(arch::CArchive& ar, CListOfAttributes& list);
} // namespace s57
