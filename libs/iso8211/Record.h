#pragma once
// Views of one ISO 8211 record in bytes owned by the caller. A record is accepted or refused when it is
// made; a refused record holds no bytes and every query on it fails. Every leader number, directory
// entry and field is bounded by the record's length, and the record by the bytes it was given, so
// damaged or truncated files are refused or answered with a status, never read beyond.

#include "iso8211/DataDescriptiveField.h"
#include "iso8211/Iso8211.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace iso8211
{
class CDataDescriptiveRecord;

class CRecord
{
public:
    // `data` runs from the record's first byte to the end of the bytes in memory; the record keeps its
    // first record-length bytes, or nothing when the leader is refused.
    explicit CRecord(Bytes data);
    virtual ~CRecord() = default;

    // 24 leader bytes are there and the leader identifier is 'L'.
    static bool IsDDR(Bytes data);

    bool HoldsBytes() const { return !m_bytes.empty(); }
    // The record's bytes: its length as the leader (or directory) gives it.
    Bytes GetBytes() const { return m_bytes; }

    bool GetRecordLength(std::uint32_t& length) const;
    bool GetDirectoryEntryCount(int& count) const;
    bool CountFieldOccurrences(std::string_view tag, int& count) const;
    // The tag views the record's bytes.
    bool GetDirectoryEntry(int index, std::string_view& tag, std::uint32_t& position,
                           std::uint32_t& length) const;
    bool FindFieldOccurrence(std::string_view tag, int occurrence, std::uint32_t& position,
                             std::uint32_t& length) const;
    // The field's bytes (base address + position, length bytes) when they lie within the record.
    std::optional<Bytes> GetFieldData(std::uint32_t position, std::uint32_t length) const;

    bool GetInterchangeLevel(std::uint16_t& level) const;
    // Checked against the interchange level: 0 or 3 at level 1, 6 or 9 at levels 2 and 3.
    bool GetFieldControlLength(std::uint16_t& length) const;
    bool GetSizeOfFieldPosition(std::uint16_t& size) const;
    bool GetSizeOfFieldTag(std::uint16_t& size) const;
    char GetInlineCodeExtensionIndicator() const;

protected:
    // The directory of a record of up to kTableEntries fields, read once: each entry's tag as PackText
    // gives it (kUnreadable set when its numbers can't be read), its position and its length. Larger
    // records read their directory on each query. Only the rows of counted entries are written.
    static constexpr int kTableEntries = 16;
    static constexpr std::uint64_t kUnreadable = std::uint64_t(1) << 63;
    struct STableEntry
    {
        std::uint64_t key;
        std::uint32_t position;
        std::uint32_t length;
    };
    // One of 64 bits for a tag's key; the table keeps the bits of its tags, so that most tags a record
    // lacks are answered without a look at its rows.
    static unsigned TagBitIndex(std::uint64_t key)
    {
        return static_cast<unsigned>((key * 0x9E3779B97F4A7C15u) >> 58);
    }
    // Whether more than one row has the bit. A tag whose bit no other row has is at that bit's row in
    // m_rowOfTagBit or nowhere.
    bool TagBitIsShared(unsigned bit) const { return (m_sharedTagBits >> bit & 1) != 0; }
    // The row of a counted entry, or null when the directory is not in the table.
    const STableEntry* TableRow(int index) const
    {
        return m_tabled && index >= 0 && index < m_map.entryCount ? &m_table[static_cast<std::size_t>(index)]
                                                                  : nullptr;
    }

    // The tag of a counted entry, viewing the record's bytes.
    std::string_view EntryTag(int index) const;
    // FindFieldOccurrence, given PackText(tag) too.
    bool FindEntry(std::uint64_t key, std::string_view tag, int occurrence, std::uint32_t& position,
                   std::uint32_t& length) const;
    bool FindEntryInDirectory(std::string_view tag, int occurrence, std::uint32_t& position,
                              std::uint32_t& length) const;

private:
    // The sizes of the directory entries and the base address, read once when the record is accepted.
    struct SEntryMap
    {
        std::uint32_t baseAddress = 0;
        std::uint16_t sizeOfLength = 0;
        std::uint16_t sizeOfPosition = 0;
        std::uint16_t sizeOfTag = 0;
        int entryCount = -1; // -1: the directory can't be read
    };
    // The entry sizes and base address of the leader, when they can be read; the entry count is left as
    // it is.
    static bool ReadEntrySizes(Bytes data, SEntryMap& map);
    // Walks the directory's entries up to the field terminator that ends it, calling visit(entry, index)
    // for each: their count, or -1 when the bytes run out first.
    template <class Visit>
    static int ScanDirectory(Bytes data, const SEntryMap& map, Visit&& visit);
    // The length that a leader of length 0 stands for: base address + position + length of the last entry.
    static std::optional<std::uint64_t> ComputeRecordLength(Bytes data);
    struct SEntry
    {
        std::string_view tag;
        std::uint32_t position = 0;
        std::uint32_t length = 0;
    };
    bool ReadEntry(int index, SEntry& entry) const;
    bool ReadEntryDigits(int index, SEntry& entry) const;
    // Counts the entries and, for a directory of up to kTableEntries, fills the table as it goes.
    void ReadDirectory();
    // One column of the table (the lengths or the positions) from plain digits of width N, `stride` bytes
    // apart: a bit for each row whose digits are not plain, whose number is then left to ParseUnsigned.
    template <std::size_t N>
    static std::uint32_t ReadColumn(const std::byte* digits, std::size_t stride, STableEntry* rows, int count,
                                    std::uint32_t STableEntry::*number);
    static std::uint32_t ReadColumn(std::size_t width, const std::byte* digits, std::size_t stride,
                                    STableEntry* rows, int count, std::uint32_t STableEntry::*number);
    bool CountInDirectory(std::string_view tag, int& count) const;

    static constexpr std::size_t kLeaderSize = 24;

    Bytes m_bytes;
    SEntryMap m_map;
    bool m_mapValid = false;
    bool m_tabled = false;
    std::uint64_t m_tagBits = 0;       // TagBit of every tabled tag
    std::uint64_t m_sharedTagBits = 0; // the bits of more than one row
    std::array<std::uint8_t, 64> m_rowOfTagBit; // by bit index, written for each bit in m_tagBits
    std::array<STableEntry, kTableEntries> m_table;
};

// Readers ask for many fields a record doesn't have: in line.
inline bool CRecord::CountFieldOccurrences(std::string_view tag, int& count) const
{
    if (!m_tabled || tag.size() != m_map.sizeOfTag)
        return CountInDirectory(tag, count);
    count = 0;
    const std::uint64_t key = PackText(tag);
    const unsigned bit = TagBitIndex(key);
    if ((m_tagBits >> bit & 1) == 0)
        return true;
    if (!TagBitIsShared(bit))
    {
        count = (m_table[m_rowOfTagBit[bit]].key & ~kUnreadable) == key;
        return true;
    }
    for (int i = 0; i < m_map.entryCount; ++i)
        count += (m_table[static_cast<std::size_t>(i)].key & ~kUnreadable) == key;
    return true;
}

// The directory is read for every field of every record: these stay in line.
inline bool CRecord::GetDirectoryEntryCount(int& count) const
{
    count = 0;
    if (!m_mapValid || m_map.entryCount < 0)
        return false;
    count = m_map.entryCount;
    return true;
}

inline std::string_view CRecord::EntryTag(int index) const
{
    const std::size_t entrySize = m_map.sizeOfLength + m_map.sizeOfPosition + m_map.sizeOfTag;
    return {reinterpret_cast<const char*>(m_bytes.data()) + kLeaderSize +
                entrySize * static_cast<std::size_t>(index),
            m_map.sizeOfTag};
}

inline bool CRecord::ReadEntry(int index, SEntry& entry) const
{
    if (!m_tabled)
        return ReadEntryDigits(index, entry);
    if (index < 0 || index >= m_map.entryCount)
        return false;
    const STableEntry& row = m_table[static_cast<std::size_t>(index)];
    if ((row.key & kUnreadable) != 0)
        return false;
    entry.tag = EntryTag(index);
    entry.position = row.position;
    entry.length = row.length;
    return true;
}

inline bool CRecord::FindEntry(std::uint64_t key, std::string_view tag, int occurrence, std::uint32_t& position,
                               std::uint32_t& length) const
{
    if (!m_tabled)
        return FindEntryInDirectory(tag, occurrence, position, length);
    if (tag.size() != m_map.sizeOfTag || occurrence < 0)
        return false;
    // Tags are 1 to 7 bytes here, so key stands for the tag.
    if (const unsigned bit = TagBitIndex(key); !TagBitIsShared(bit))
    {
        // One row at most: a readable row of this tag has exactly this key.
        if ((m_tagBits >> bit & 1) == 0 || occurrence != 0)
            return false;
        const STableEntry& only = m_table[m_rowOfTagBit[bit]];
        if (only.key != key)
            return false;
        position = only.position;
        length = only.length;
        return true;
    }
    const STableEntry* row = m_table.data();
    for (const STableEntry* end = row + m_map.entryCount; row != end; ++row)
    {
        if ((row->key & ~kUnreadable) != key || occurrence-- > 0)
            continue;
        if ((row->key & kUnreadable) != 0)
            return false;
        position = row->position;
        length = row->length;
        return true;
    }
    return false;
}

inline bool CRecord::GetDirectoryEntry(int index, std::string_view& tag, std::uint32_t& position,
                                       std::uint32_t& length) const
{
    SEntry entry;
    if (!ReadEntry(index, entry))
        return false;
    tag = entry.tag;
    position = entry.position;
    length = entry.length;
    return true;
}

inline std::optional<Bytes> CRecord::GetFieldData(std::uint32_t position, std::uint32_t length) const
{
    if (!m_mapValid)
        return std::nullopt;
    const std::uint64_t start = std::uint64_t(m_map.baseAddress) + position;
    if (start > m_bytes.size() || length > m_bytes.size() - start)
        return std::nullopt;
    return m_bytes.subspan(static_cast<std::size_t>(start), length);
}

class CDataRecord : public CRecord
{
public:
    // The DDR is not owned and must outlive the record.
    CDataRecord(Bytes data, const CDataDescriptiveRecord* ddr);

    const CDataDescriptiveRecord* GetDDR() const { return m_ddr; }

    // Status 9, or 2 when the directory can't be read.
    AccessStatus GetFieldCount(int& count, std::string_view tag) const
    {
        return CountFieldOccurrences(tag, count) ? eDataValid : eNoDataField;
    }
    // The tag of directory entry 1, the field that names the kind of record.
    AccessStatus GetLevelOneFieldTag(std::string_view& tag) const
    {
        // Asked for several times by every record's checks: a tabled entry is answered in line.
        if (const STableEntry* row = TableRow(1); row != nullptr && (row->key & kUnreadable) == 0)
        {
            tag = EntryTag(1);
            return eDataValid;
        }
        return GetLevelOneFieldTagSlowly(tag);
    }
    // How many complete groups of subfields one occurrence holds; 1 for a non-repeating field.
    AccessStatus GetRepeatCount(int& count, std::string_view tag, int occurrence) const;

    // Where a subfield's value lies: its first byte and its length in units (bytes, or characters in a
    // two-byte text field). The type is written as soon as the field's description is found.
    AccessStatus GetSubfieldData(const std::byte*& address, std::uint32_t& length, SubfieldType& type,
                                 std::string_view tag, int occurrence, std::string_view label,
                                 int repeat) const;

    // The same, with the bytes from the subfield's first byte to the end of its field, which bound
    // every read of the value.
    struct SSubfield
    {
        const std::byte* address = nullptr;
        std::uint32_t length = 0;
        SubfieldType type = eUnsupported;
        Bytes rest;
    };
    AccessStatus LocateSubfield(SSubfield& subfield, std::string_view tag, int occurrence,
                                std::string_view label, int repeat) const;

    // A field occurrence whose groups a reader may walk as bytes: given only when every subfield of it
    // has a fixed width and a supported type, and all `groups` groups (the repeat count) lie before any
    // closing field terminator. Then subfield i of repeat r is found, with status 9, at
    // bytes.data() + r * groupWidth + field->GetPlace(i).offset, of the place's width and type, with
    // the rest of `bytes` from there: as LocateSubfield and the cursors answer it.
    struct SFixedGroups
    {
        const CDataDescriptiveField* field = nullptr;
        Bytes bytes;
        std::uint64_t groupWidth = 0;
        int groups = 0;

        // The subfield at `place` of the group that starts `groupStart` bytes in.
        SSubfield At(std::size_t groupStart, const CDataDescriptiveField::SPlace& place) const
        {
            const std::size_t at = groupStart + static_cast<std::size_t>(place.offset);
            return {bytes.data() + at, place.width, place.type, bytes.subspan(at)};
        }
    };
    bool GetFixedGroups(SFixedGroups& groups, std::string_view tag, int occurrence) const;

private:
    AccessStatus GetLevelOneFieldTagSlowly(std::string_view& tag) const;
    AccessStatus CountCurrentGroups(int& count) const;
    AccessStatus LocateSlowly(SSubfield& subfield, std::string_view tag, int occurrence,
                              std::string_view label, int repeat) const;
    // Makes the field occurrence the current one: its description and its bytes or status.
    void Resolve(std::uint64_t key, std::string_view tag, int occurrence) const
    {
        if (key == 0 || key != m_currentKey || occurrence != m_currentOccurrence)
            ResolveAnew(key, tag, occurrence);
    }
    void ResolveAnew(std::uint64_t key, std::string_view tag, int occurrence) const;
    // With m_places set and repeat within m_lastRepeat: the subfield at place `index` when its key is
    // `key` and it lies before m_fixedLimit, as LocateSlowly finds it; else false, writing nothing.
    bool TakePlace(SSubfield& subfield, std::size_t index, std::uint64_t key, int repeat) const;

    friend class CSubfieldCursor;

    const CDataDescriptiveRecord* m_ddr;
    // The field occurrence asked for last, since readers ask for every subfield of a field in a row; the
    // record is used by one thread at a time, as its DDR is.
    mutable std::uint64_t m_currentKey = 0; // 0: none
    mutable int m_currentOccurrence = -1;
    mutable const CDataDescriptiveField* m_currentField = nullptr;
    mutable AccessStatus m_currentStatus = eNoDataField;
    mutable Bytes m_currentBytes;
    // With the current field readable and every subfield of fixed width and supported: the width of a
    // group, at most the field's size in units; else 0.
    mutable std::uint64_t m_fixedGroup = 0;
    // With m_fixedGroup set: the field's units less a closing field terminator, so that a subfield ending
    // within it lies in a group that goes on; the highest repeat (0 for a field that doesn't repeat); and
    // the places of the subfields when each label's key names its place, else null, with the index of the
    // place asked for last.
    mutable std::uint64_t m_fixedLimit = 0;
    mutable unsigned m_lastRepeat = 0;
    mutable const CDataDescriptiveField::SPlace* m_places = nullptr;
    mutable std::size_t m_placeCount = 0;
    mutable std::size_t m_placeIndex = 0;
    // How far the last walk over the current field's delimited subfields went, so that reading its
    // subfields in order walks it once.
    struct SWalk
    {
        std::uint64_t steps = 0; // subfields passed
        std::size_t at = 0;
        std::size_t index = 0; // of the next subfield in its group
        std::size_t groupStart = 0;
    };
    mutable SWalk m_walk;
};

inline AccessStatus CDataRecord::GetRepeatCount(int& count, std::string_view tag, int occurrence) const
{
    Resolve(PackText(tag), tag, occurrence);
    // Groups of fixed width: one division.
    if (m_fixedGroup != 0 && m_currentField->IsRepeating())
    {
        count = static_cast<int>(m_currentBytes.size() / m_fixedGroup);
        return eDataValid;
    }
    return CountCurrentGroups(count);
}

inline AccessStatus CDataRecord::LocateSubfield(SSubfield& subfield, std::string_view tag, int occurrence,
                                                std::string_view label, int repeat) const
{
    // Every subfield of a field of fixed width read in a row: the place is known without a walk. The
    // label is looked for where the last one was and at the place after it.
    if (m_places != nullptr && PackText(tag) == m_currentKey && occurrence == m_currentOccurrence &&
        static_cast<unsigned>(repeat) <= m_lastRepeat)
    {
        const std::uint64_t key = CDataDescriptiveField::LabelKey(label);
        std::size_t index = m_placeIndex;
        if (m_places[index].key != key)
        {
            index = m_places[index].next;
            // A label asked for out of order (RUIN after RCNM) is still among the field's few places.
            for (std::size_t i = 0; i < m_placeCount && m_places[index].key != key; ++i)
                index = i;
        }
        if (TakePlace(subfield, index, key, repeat))
            return eDataValid;
    }
    return LocateSlowly(subfield, tag, occurrence, label, repeat);
}

inline bool CDataRecord::TakePlace(SSubfield& subfield, std::size_t index, std::uint64_t key, int repeat) const
{
    const CDataDescriptiveField::SPlace& place = m_places[index];
    const std::uint64_t at = m_fixedGroup * static_cast<std::uint64_t>(repeat) + place.offset;
    if (place.key != key || at + place.width > m_fixedLimit)
        return false;
    m_placeIndex = index;
    subfield.type = place.type;
    subfield.address = m_currentBytes.data() + at;
    subfield.length = place.width;
    subfield.rest = Bytes(subfield.address, m_currentBytes.size() - static_cast<std::size_t>(at));
    return true;
}

// Reads the subfields of one field occurrence in group order, repeat after repeat, in one pass over the
// field: each read answers exactly as LocateSubfield does for that subfield's label and repeat (for a label
// that stands twice in a group, LocateSubfield names only its last place). Only the subfield asked for is
// written, as LocateSubfield writes it. The record must outlive the cursor.
class CSubfieldCursor
{
public:
    CSubfieldCursor(const CDataRecord& record, std::string_view tag, int occurrence);
    // The cursor over the field of a directory entry, as made with the entry's tag and its occurrence
    // among the entries of that tag, without looking either up; one beyond the directory has no field.
    CSubfieldCursor(const CDataRecord& record, int entry);

    // Null when the DDR doesn't describe the tag: every read then gives status 0 and stays put.
    const CDataDescriptiveField* GetField() const { return m_field; }
    // Where the next read is: the repeat and the subfield's index in its group.
    int GetRepeat() const { return m_repeat; }
    std::size_t GetIndex() const { return m_index; }
    // The field's complete groups, as CDataRecord::GetRepeatCount gives them.
    AccessStatus GetRepeatCount(int& count) const
    {
        // Most fields don't repeat or repeat in groups of fixed width: in line.
        if (m_fieldStatus == eDataValid && m_count > 0)
        {
            if (!m_repeating)
            {
                count = 1;
                return eDataValid;
            }
            if (const std::uint64_t group = m_field->GetFixedGroupWidth(); group > 0)
            {
                count = static_cast<int>(m_bytes.size() / group);
                return eDataValid;
            }
        }
        return CountRepeats(count);
    }

    // Reads the subfield at the cursor and moves to the next one, into the next repeat after a group's
    // last subfield.
    AccessStatus Next(CDataRecord::SSubfield& subfield)
    {
        // The common case inline: a readable field, a subfield of fixed width that fits, and no end of
        // the field's groups to look for.
        // The limit stops short of a closing field terminator, so a group starting below it goes on
        // unless the last one took nothing, which a group starting with a fixed width never does.
        const CDataDescriptiveField::SShape shape = m_shapes[m_index];
        if (shape.width > 0 && m_at + shape.width <= m_plainLimit)
        {
            subfield.address = m_data + m_at;
            subfield.length = shape.width;
            subfield.type = shape.type;
            subfield.rest = Bytes(m_data + m_at, m_bytes.size() - m_at);
            m_at += shape.width;
            Advance();
            return eDataValid;
        }
        return NextSlowly(subfield);
    }

private:
    AccessStatus CountRepeats(int& count) const;
    void Start(const CDataDescriptiveField* field, AccessStatus status, Bytes bytes);
    AccessStatus NextSlowly(CDataRecord::SSubfield& subfield);
    // One step of the walk over the field; the status ends every later step alike.
    AccessStatus Step(CDataRecord::SSubfield& subfield);
    void Advance()
    {
        if (++m_index == m_count)
        {
            m_index = 0;
            ++m_repeat;
            if (!m_repeating)
                m_plainLimit = 0;
        }
    }

    const CDataDescriptiveField* m_field = nullptr;
    AccessStatus m_fieldStatus = eNoDataField;
    Bytes m_bytes;
    // Width 0 at index 0 until a field with subfields is started, so Next may read it.
    static constexpr CDataDescriptiveField::SShape kNoShape[1] = {};
    const CDataDescriptiveField::SShape* m_shapes = kNoShape;
    std::size_t m_count = 0; // subfields in a group
    // While the field is readable, no subfield's type is unsupported and the walk has not ended, every
    // read below it is a step of the walk: the field's size less a closing field terminator; else 0.
    std::size_t m_plainLimit = 0;
    const std::byte* m_data = nullptr;
    std::size_t m_size = 0; // bytes, a whole number of units
    std::size_t m_unit = 1;
    bool m_repeating = false;
    int m_repeat = 0;
    std::size_t m_index = 0;
    std::size_t m_at = 0;
    std::size_t m_groupStart = 0; // kept by the walk only: a group starting with a fixed width is never empty
    AccessStatus m_ended = eDataValid; // the status every later step gives, once the walk has ended
};

// Walks the repeats of one occurrence of a field: loop on Next, and read the labels of each repeat.
class CRepeatIterator
{
public:
    CRepeatIterator(const CDataRecord& record, std::string_view tag, int occurrence);

    bool Next() { return ++m_index < m_count; }
    int GetRepeatCount() const { return m_count; }
    int GetIndex() const { return m_index; }
    int GetOccurrence() const { return m_occurrence; }
    const std::string& GetTag() const { return m_tag; }

    AccessStatus GetSubfieldData(const std::byte*& address, std::uint32_t& length, SubfieldType& type,
                                 std::string_view label) const
    {
        return m_record->GetSubfieldData(address, length, type, m_tag, m_occurrence, label, m_index);
    }
    AccessStatus LocateSubfield(CDataRecord::SSubfield& subfield, std::string_view label) const
    {
        return m_record->LocateSubfield(subfield, m_tag, m_occurrence, label, m_index);
    }

private:
    const CDataRecord* m_record;
    std::string m_tag;
    int m_occurrence;
    int m_count = 0;
    int m_index = -1;
};
} // namespace iso8211
