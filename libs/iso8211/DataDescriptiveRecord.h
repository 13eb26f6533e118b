#pragma once
// The data descriptive record (DDR): the file's first record, which describes the fields and subfields
// of every data record after it. Make it over the file's first bytes, call CreateDataDescriptions once,
// then make each data record with it; it must outlive them.

#include "iso8211/DataDescriptiveField.h"
#include "iso8211/FieldControlField.h"
#include "iso8211/Record.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace iso8211
{
class CDataDescriptiveRecord : public CRecord
{
public:
    explicit CDataDescriptiveRecord(Bytes data);

    // Reads the field control field and every field description. False when the leader or the
    // directory can't be read or the field control field is malformed; a field description that can't
    // be read is left out. Throws win::CInvalidArgException for a binary format shorter than three
    // characters.
    bool CreateDataDescriptions();

    // Null when the tag has no description. Remembers the last tag asked for, so a DDR and its records
    // are used by one thread at a time.
    const CDataDescriptiveField* FindField(std::string_view tag) const
    {
        return FindFieldByKey(PackText(tag));
    }
    // The same for the tag that PackText packs to key.
    const CDataDescriptiveField* FindFieldByKey(std::uint64_t key) const
    {
        if (key == 0)
            return nullptr;
        if (key == m_lastKey)
            return m_lastField;
        const CDataDescriptiveField* field = nullptr;
        if (!m_byKey.empty())
        {
            const std::size_t mask = m_byKey.size() - 1;
            for (std::size_t slot = Slot(key, m_keyShift);; slot = (slot + 1) & mask)
            {
                const auto& [k, f] = m_byKey[slot];
                if (k == key)
                    field = f;
                if (k == key || k == 0)
                    break;
            }
        }
        m_lastKey = key;
        m_lastField = field;
        return field;
    }
    const CFieldControlField* GetFieldControlField() const { return m_controlField.get(); }
    const std::map<std::string, std::unique_ptr<CDataDescriptiveField>, std::less<>>& GetFields() const
    {
        return m_fields;
    }

private:
    void FillKeys();

    std::unique_ptr<CFieldControlField> m_controlField;
    std::map<std::string, std::unique_ptr<CDataDescriptiveField>, std::less<>> m_fields;
    // The descriptions by tag as PackText gives it, in an open-addressed table of a power-of-two size at
    // least twice their number (key 0: empty), since every field of every record asks for one.
    std::vector<std::pair<std::uint64_t, const CDataDescriptiveField*>> m_byKey;
    int m_keyShift = 64;
    static std::size_t Slot(std::uint64_t key, int shift)
    {
        return shift >= 64 ? 0 : static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> shift);
    }
    // The last tag asked for and its answer, which may be null.
    mutable std::uint64_t m_lastKey = 0;
    mutable const CDataDescriptiveField* m_lastField = nullptr;
};
} // namespace iso8211
