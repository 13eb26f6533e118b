/*
 * Reads records made of a leader, a directory of tag, length and position entries, and field data.
 * The CRecord constructor checks the leader, cuts the data to one record and lets ReadDirectory
 * measure the directory; up to kTableEntries entries also go into a table for quick lookup, and a
 * longer directory is read from its bytes. CDataRecord makes one field occurrence current, and
 * group counts and subfield lookups work on that shared state, which const methods change too.
 * CSubfieldCursor takes its own copy of such a state and steps through the subfields in order.
 * Addresses handed out point into the record's bytes.
 */
#include "iso8211/Record.h"

#include "iso8211/DataDescriptiveRecord.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace iso8211
{
namespace
{
// A one-digit size of the entry map within [1, max]; one byte reads as a number only when it is a digit.
std::optional<std::uint16_t> EntrySize(Bytes data, std::size_t offset, std::uint32_t max)
{
    // The subtraction is unsigned: a byte below '0' wraps to a huge number, so the test against
    // max refuses it along with the bytes above '9'. '0' itself gives 0 and fails the lower bound.
    const unsigned value = std::to_integer<unsigned>(data[offset]) - '0';
    if (value < 1 || value > max)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Plain digits, as leader numbers nearly always are; false for anything else (n at most 9). The short
// numbers of the leader are read without a loop.
[[gnu::always_inline]] inline bool ReadDigits(const std::byte* digits, std::size_t n, std::uint32_t& value)
{
    // The caller's value is written after the last digit has passed, so a false return leaves it
    // as it was. Nine digits give at most 999999999, which fits 32 bits; that is why n stops at 9.
    std::uint32_t sum = 0;
    const auto take = [&sum](std::byte b)
    {
        const unsigned digit = std::to_integer<unsigned>(b) - '0';
        // The digit is added before it is checked. A bad one spoils the sum, but the false
        // returned next makes ReadDigits drop it.
        sum = sum * 10 + digit;
        return digit <= 9;
    };
    switch (n)
    {
    case 1:
        if (!take(digits[0]))
            return false;
        break;
    case 2:
        if (!take(digits[0]) || !take(digits[1]))
            return false;
        break;
    case 3:
        if (!take(digits[0]) || !take(digits[1]) || !take(digits[2]))
            return false;
        break;
    case 4:
        if (!take(digits[0]) || !take(digits[1]) || !take(digits[2]) || !take(digits[3]))
            return false;
        break;
    case 5:
        if (!take(digits[0]) || !take(digits[1]) || !take(digits[2]) || !take(digits[3]) || !take(digits[4]))
            return false;
        break;
    default:
        for (std::size_t k = 0; k < n; ++k)
        {
            if (!take(digits[k]))
                return false;
        }
        break;
    }
    value = sum;
    return true;
}

// Tries the plain digits first and leaves any other spelling to ParseUnsigned, whose verdict is
// final. The first attempt goes through a raw pointer without a bounds check, so the caller must
// know that offset + width lies within data.
std::optional<std::uint32_t> LeaderNumber(Bytes data, std::size_t offset, std::size_t width)
{
    std::uint32_t value = 0;
    if (ReadDigits(data.data() + offset, width, value))
        return value;
    return ParseUnsigned(data.subspan(offset, width));
}
} // namespace

// Read for every record: in line.
[[gnu::always_inline]] inline bool CRecord::ReadEntrySizes(Bytes data, SEntryMap& map)
{
    // Sizes of one digit: 1 to 9 for the length and position, 1 to 7 for the tag.
    const unsigned sizeOfLength = std::to_integer<unsigned>(data[20]) - '1';
    // Subtracting '1' rather than '0' lets one comparison check both ends: '4' gives 3 and is
    // stored as 4 below, while '0' wraps to a huge number and is refused.
    const unsigned sizeOfPosition = std::to_integer<unsigned>(data[21]) - '1';
    const unsigned sizeOfTag = std::to_integer<unsigned>(data[23]) - '1';
    if (sizeOfLength > 8 || sizeOfPosition > 8 || sizeOfTag > 6)
        return false;
    std::uint32_t base = 0;
    // Five digits from offset 12: the base address, the start of the field area that entry
    // positions count from. Both callers have made sure of a whole leader before these offsets are
    // read.
    if (!ReadDigits(data.data() + 12, 5, base))
    {
        const auto parsed = ParseUnsigned(data.subspan(12, 5));
        if (!parsed)
            return false;
        base = *parsed;
    }
    // The map is filled after every number has been accepted, so a refused leader leaves it
    // unchanged.
    map.sizeOfLength = static_cast<std::uint16_t>(sizeOfLength + 1);
    map.sizeOfPosition = static_cast<std::uint16_t>(sizeOfPosition + 1);
    map.sizeOfTag = static_cast<std::uint16_t>(sizeOfTag + 1);
    map.baseAddress = base;
    return true;
}

// Calls visit with the address and index of each entry and returns how many there were, or -1 when
// no terminator closes the directory. Entries are visited before that is known, so a caller must
// throw away what its visitor gathered when the result is -1.
template <class Visit>
int CRecord::ScanDirectory(Bytes data, const SEntryMap& map, Visit&& visit)
{
    // The directory ends at the first entry position holding a field terminator; one that runs out of
    // bytes first can't be read.
    const std::size_t entrySize = map.sizeOfLength + map.sizeOfPosition + map.sizeOfTag;
    // With a tag of 4 digits, a length of 3 and a position of 4 the entries are 11 bytes apart:
    // the first at kLeaderSize, the next at kLeaderSize + 11. A terminator byte inside an entry
    // doesn't end the scan, since the first byte of each is the one looked at.
    const std::byte* const bytes = data.data();
    const std::size_t size = data.size();
    std::size_t at = kLeaderSize;
    int count = 0;
    for (; at + entrySize <= size && bytes[at] != FieldTerminator; at += entrySize, ++count)
        visit(bytes + at, count);
    // The loop also stops when less than a whole entry is left, which is normal for a terminator
    // close to the end of the data. The byte is therefore looked at once more, behind its own
    // bounds check.
    return at < size && bytes[at] == FieldTerminator ? count : -1;
}

// Stands in for a leader length of zero. The end of the last entry's field is taken as the end of
// the record: a base address of 100 and a last entry with position 50 and length 20 give 170. An
// empty directory has no such entry and gives no length.
std::optional<std::uint64_t> CRecord::ComputeRecordLength(Bytes data)
{
    SEntryMap map;
    if (!ReadEntrySizes(data, map))
        return std::nullopt;
    // The visitor does nothing; the count alone is enough to find the last entry, as all entries
    // have the same size.
    const int count = ScanDirectory(data, map, [](const std::byte*, int) {});
    if (count < 1)
        return std::nullopt;
    const std::size_t entrySize = map.sizeOfLength + map.sizeOfPosition + map.sizeOfTag;
    const std::size_t last = kLeaderSize + entrySize * static_cast<std::size_t>(count - 1);
    const auto length = ParseUnsigned(data.subspan(last + map.sizeOfTag, map.sizeOfLength));
    const auto position =
        ParseUnsigned(data.subspan(last + map.sizeOfTag + map.sizeOfLength, map.sizeOfPosition));
    if (!length || !position)
        return std::nullopt;
    // Added in 64 bits, so the three 32-bit numbers can't wrap round to a small length that would
    // pass the constructor's check.
    return std::uint64_t(map.baseAddress) + *position + *length;
}

// Each early return leaves m_bytes unassigned and the directory unread. Construction reports no
// error itself; the getters ask HoldsBytes or m_mapValid before they touch the bytes.
CRecord::CRecord(Bytes data)
{
    if (data.size() < kLeaderSize)
        return;
    // Looked at before the number is parsed, so these three characters in the last place of the
    // length end construction whatever ParseUnsigned would make of them.
    const char lastDigit = static_cast<char>(data[4]);
    if (lastDigit == '^' || lastDigit == 'B' || lastDigit == 'b')
        return;
    const auto leaderLength = LeaderNumber(data, 0, 5);
    if (!leaderLength)
        return;
    std::uint64_t length = *leaderLength;
    if (length == 0)
    {
        // The record's end isn't known yet, so the directory is scanned over all the data given,
        // not over m_bytes.
        const auto computed = ComputeRecordLength(data);
        if (!computed)
            return;
        length = *computed;
    }
    const char identifier = static_cast<char>(data[6]);
    // The length is compared while still 64 bits wide, before it is narrowed for the cut below.
    // The lower bound guarantees a whole leader in m_bytes, which ReadEntrySizes and the fixed
    // offsets of the getters depend on.
    if (length < kLeaderSize || length > data.size() || (identifier != 'L' && identifier != 'D'))
        return;
    // Bytes after the record are cut off here, so ReadDirectory can't run on into whatever follows
    // it.
    m_bytes = data.first(static_cast<std::size_t>(length));
    ReadDirectory();
}

// Reads one number of N digits from each entry, stride bytes apart, into the chosen member of each
// row. The result is a mask with bit i set when row i held something other than digits; "0042"
// gives 42 and no bit.
template <std::size_t N>
std::uint32_t CRecord::ReadColumn(const std::byte* digits, std::size_t stride, STableEntry* rows, int count,
                                  std::uint32_t STableEntry::*number)
{
    // One bit for each row, so count must not exceed 32.
    std::uint32_t notPlain = 0;
    for (int i = 0; i < count; ++i, digits += stride)
    {
        std::uint32_t value = 0;
#pragma GCC unroll 9
        for (std::size_t k = 0; k < N; ++k)
        {
            const unsigned digit = std::to_integer<unsigned>(digits[k]) - '0';
            if (digit > 9)
            {
                // The row still receives the digits read before the odd byte. That number means
                // nothing until ReadDirectory has parsed the row again.
                notPlain |= std::uint32_t(1) << i;
                break;
            }
            value = value * 10 + digit;
        }
        rows[i].*number = value;
    }
    return notPlain;
}

std::uint32_t CRecord::ReadColumn(std::size_t width, const std::byte* digits, std::size_t stride,
                                  STableEntry* rows, int count, std::uint32_t STableEntry::*number)
{
    // The width is the same for every entry of a record: one choice per column rather than per number.
    switch (width)
    {
    case 1:
        return ReadColumn<1>(digits, stride, rows, count, number);
    case 2:
        return ReadColumn<2>(digits, stride, rows, count, number);
    case 3:
        return ReadColumn<3>(digits, stride, rows, count, number);
    case 4:
        return ReadColumn<4>(digits, stride, rows, count, number);
    case 5:
        return ReadColumn<5>(digits, stride, rows, count, number);
    case 6:
        return ReadColumn<6>(digits, stride, rows, count, number);
    case 7:
        return ReadColumn<7>(digits, stride, rows, count, number);
    case 8:
        return ReadColumn<8>(digits, stride, rows, count, number);
    default:
        // ReadEntrySizes lets through widths of 1 to 9, so what is left for this case is 9.
        return ReadColumn<9>(digits, stride, rows, count, number);
    }
}

// Sets its flags in stages. m_mapValid says that the entry sizes are good, though entryCount may
// still be -1 for a directory without an end; m_tabled, set last, says that the rows can be used
// as well.
void CRecord::ReadDirectory()
{
    if (!ReadEntrySizes(m_bytes, m_map))
        return;
    m_mapValid = true;
    // One pass over the tags counts the entries and keys the first kTableEntries rows; the table is
    // kept only when it holds them all.
    const std::size_t tagSize = m_map.sizeOfTag;
    std::uint64_t tagBits = 0, sharedTagBits = 0;
    const int count = ScanDirectory(m_bytes, m_map,
                                    [&](const std::byte* entry, int index)
                                    {
                                        // Entries beyond the table are still counted by the scan,
                                        // and the count then shows that the table doesn't hold
                                        // them all.
                                        if (index >= kTableEntries)
                                            return;
                                        const std::uint64_t key = PackText(
                                            std::string_view(reinterpret_cast<const char*>(entry), tagSize));
                                        const unsigned bit = TagBitIndex(key);
                                        const std::uint64_t mask = std::uint64_t(1) << bit;
                                        m_table[static_cast<std::size_t>(index)].key = key;
                                        // Must come before the tag's own bit is set; the other way
                                        // round every tag would look shared. A bit ends up in
                                        // sharedTagBits when a second entry maps to it, be it the
                                        // same tag again or another tag with the same index.
                                        sharedTagBits |= tagBits & mask;
                                        tagBits |= mask;
                                        // A later entry with the same bit overwrites the row, so
                                        // the row speaks for the bit alone only while the bit
                                        // isn't shared.
                                        m_rowOfTagBit[bit] = static_cast<std::uint8_t>(index);
                                    });
    // Stored before the table is judged, because the methods that read entries from the bytes need
    // the count for long directories too, and the -1 to refuse an unclosed one.
    m_map.entryCount = count;
    if (count < 0 || count > kTableEntries)
        return;
    m_tagBits = tagBits;
    m_sharedTagBits = sharedTagBits;
    // Every entry counted lies within the record.
    const std::size_t lengthSize = m_map.sizeOfLength;
    const std::size_t positionSize = m_map.sizeOfPosition;
    const std::size_t entrySize = tagSize + lengthSize + positionSize;
    const std::byte* const numbers = m_bytes.data() + kLeaderSize + tagSize;
    // The single | is needed: both columns must be read, and || would skip the second one and
    // reduce the masks to true or false.
    std::uint32_t notPlain =
        ReadColumn(lengthSize, numbers, entrySize, m_table.data(), count, &STableEntry::length) |
        ReadColumn(positionSize, numbers + lengthSize, entrySize, m_table.data(), count, &STableEntry::position);
    // Takes the set bits from the lowest up, clearing one each time round: a mask of binary 0110
    // visits row 1, then row 2.
    for (; notPlain != 0; notPlain &= notPlain - 1)
    {
        const int index = std::countr_zero(notPlain);
        STableEntry& row = m_table[static_cast<std::size_t>(index)];
        const std::byte* digits = numbers + entrySize * static_cast<std::size_t>(index);
        // The joined mask doesn't tell which of the two numbers was odd, so both are parsed again.
        const auto length = ParseUnsigned({digits, lengthSize});
        const auto position = ParseUnsigned({digits + lengthSize, positionSize});
        if (length && position)
        {
            row.length = *length;
            row.position = *position;
        }
        else
        {
            row.length = 0;
            row.position = 0;
            // The row stays in the table to keep its index, but its key no longer equals that of
            // the plain tag. Code that wants the tag of such a row must mask the flag off, as the
            // cursor's constructor does.
            row.key |= kUnreadable;
        }
    }
    m_tabled = true;
}

bool CRecord::IsDDR(Bytes data)
{
    return data.size() >= kLeaderSize && data[6] == std::byte{'L'};
}

// Gives the size of the bytes kept, so a record whose leader says zero reports its computed
// length.
bool CRecord::GetRecordLength(std::uint32_t& length) const
{
    if (!HoldsBytes())
        return false;
    length = static_cast<std::uint32_t>(m_bytes.size());
    return true;
}

// Reads an entry from the record's bytes, not from the table, and fills it in when both numbers
// can be parsed; otherwise entry stays as it was.
bool CRecord::ReadEntryDigits(int index, SEntry& entry) const
{
    // An unclosed directory has an entryCount of -1, so this refuses every index for it.
    if (!m_mapValid || index < 0 || index >= m_map.entryCount)
        return false;
    const std::size_t entrySize = m_map.sizeOfLength + m_map.sizeOfPosition + m_map.sizeOfTag;
    const Bytes bytes = m_bytes.subspan(kLeaderSize + entrySize * static_cast<std::size_t>(index), entrySize);
    const auto length = ParseUnsigned(bytes.subspan(m_map.sizeOfTag, m_map.sizeOfLength));
    const auto position =
        ParseUnsigned(bytes.subspan(m_map.sizeOfTag + m_map.sizeOfLength, m_map.sizeOfPosition));
    if (!length || !position)
        return false;
    entry.tag = AsChars(bytes.first(m_map.sizeOfTag));
    entry.length = *length;
    entry.position = *position;
    return true;
}

// False means that the directory can't be read; a tag that isn't there is a success with a count
// of 0. Entries are matched by tag alone, so one with unreadable numbers counts too.
bool CRecord::CountInDirectory(std::string_view tag, int& count) const
{
    count = 0;
    if (!m_mapValid || m_map.entryCount < 0)
        return false;
    // A tag of another size can't match any entry, and the comparison below reads tag.size() bytes
    // of each.
    if (tag.size() != m_map.sizeOfTag)
        return true;
    const std::size_t entrySize = m_map.sizeOfLength + m_map.sizeOfPosition + m_map.sizeOfTag;
    const std::byte* entry = m_bytes.data() + kLeaderSize;
    for (int i = 0; i < m_map.entryCount; ++i, entry += entrySize)
    {
        if (SameText(tag, std::string_view(reinterpret_cast<const char*>(entry), tag.size())))
            ++count;
    }
    return true;
}

bool CRecord::FindFieldOccurrence(std::string_view tag, int occurrence, std::uint32_t& position,
                                  std::uint32_t& length) const
{
    return FindEntry(PackText(tag), tag, occurrence, position, length);
}

// Walks the directory in order and counts matches from zero. An entryCount of -1 lets the loop run
// no time at all and gives false.
bool CRecord::FindEntryInDirectory(std::string_view tag, int occurrence, std::uint32_t& position,
                                   std::uint32_t& length) const
{
    if (!m_mapValid || tag.size() != m_map.sizeOfTag || occurrence < 0)
        return false;
    const std::size_t entrySize = m_map.sizeOfLength + m_map.sizeOfPosition + m_map.sizeOfTag;
    const std::byte* entry = m_bytes.data() + kLeaderSize;
    for (int i = 0; i < m_map.entryCount; ++i, entry += entrySize)
    {
        if (!SameText(tag, std::string_view(reinterpret_cast<const char*>(entry), tag.size())))
            continue;
        // For occurrence 2 the first two matches lower it to 1 and 0, and the third is taken.
        if (occurrence-- > 0)
            continue;
        std::string_view entryTag;
        // The chosen match decides the result even when its numbers can't be read; the search
        // doesn't go on to a later entry, which would shift the occurrences.
        return GetDirectoryEntry(i, entryTag, position, length);
    }
    return false;
}

// Accepts 1 to 3, and leaves level alone on failure.
bool CRecord::GetInterchangeLevel(std::uint16_t& level) const
{
    if (!HoldsBytes())
        return false;
    const auto value = LeaderNumber(m_bytes, 5, 1);
    if (!value || *value < 1 || *value > 3)
        return false;
    level = static_cast<std::uint16_t>(*value);
    return true;
}

// What is a valid length depends on the level, so that is read first; its failure also covers a
// record without bytes.
bool CRecord::GetFieldControlLength(std::uint16_t& length) const
{
    std::uint16_t level = 0;
    if (!GetInterchangeLevel(level))
        return false;
    const auto value = LeaderNumber(m_bytes, 10, 2);
    if (!value)
        return false;
    // Level 1 goes with 0 or 3, levels 2 and 3 with 6 or 9. A length of 6 in a level 1 record is
    // refused, though it is a readable number.
    const bool fits = level == 1 ? (*value == 0 || *value == 3) : (*value == 6 || *value == 9);
    if (!fits)
        return false;
    length = static_cast<std::uint16_t>(*value);
    return true;
}

bool CRecord::GetSizeOfFieldPosition(std::uint16_t& size) const
{
    // Unlike the two getters above, this one and the next clear the result first, so a failure
    // leaves 0 rather than the caller's old value.
    size = 0;
    if (!HoldsBytes())
        return false;
    const auto value = EntrySize(m_bytes, 21, 9);
    if (!value)
        return false;
    size = *value;
    return true;
}

bool CRecord::GetSizeOfFieldTag(std::uint16_t& size) const
{
    size = 0;
    if (!HoldsBytes())
        return false;
    const auto value = EntrySize(m_bytes, 23, 7);
    if (!value)
        return false;
    size = *value;
    return true;
}

char CRecord::GetInlineCodeExtensionIndicator() const
{
    return HoldsBytes() ? static_cast<char>(m_bytes[7]) : 0;
}

// The description is kept by address and may be null, in which case fields resolve without one. It
// must outlive the record.
CDataRecord::CDataRecord(Bytes data, const CDataDescriptiveRecord* ddr) : CRecord(data), m_ddr(ddr) {}

// Entries are numbered from 0, so this gives the tag of the second one. An entry with unreadable
// numbers counts as unresolved even if its tag is legible.
AccessStatus CDataRecord::GetLevelOneFieldTagSlowly(std::string_view& tag) const
{
    std::uint32_t position = 0, length = 0;
    return GetDirectoryEntry(1, tag, position, length) ? eDataValid : eFieldTagUnresolved;
}

namespace
{
// Units of a field: bytes, or the two-byte characters of a two-byte text field. A trailing odd byte of
// a two-byte field is no unit.
struct SFieldUnits
{
    const std::byte* data;
    std::size_t size; // bytes, a whole number of units
    std::size_t unit;

    // Looks at two bytes when the unit is 2, so `at` must leave a whole unit before size.
    bool IsFieldTerminatorAt(std::size_t at) const { return IsFieldTerminator(data + at, unit == 2); }
    bool IsTerminatorAt(std::size_t at) const
    {
        return IsUnitTerminator(data + at, unit == 2) || IsFieldTerminator(data + at, unit == 2);
    }
    // From `at`, the units up to the next unit or field terminator; npos when the field ends first.
    std::size_t DelimitedLength(std::size_t at) const
    {
        // The result counts units, not bytes, and leaves out the terminator: in a two-byte field
        // with the terminator 6 bytes on it is 3. Callers multiply by unit to move on.
        if (unit == 1)
        {
            for (std::size_t p = at; p < size; ++p)
            {
                if (data[p] == UnitTerminator || data[p] == FieldTerminator)
                    return p - at;
            }
            return std::string_view::npos;
        }
        // Moves by whole characters, so the second byte of one and the first of the next can't be
        // taken together for a terminator.
        for (std::size_t p = at; p + unit <= size; p += unit)
        {
            if (IsTerminatorAt(p))
                return (p - at) / unit;
        }
        return std::string_view::npos;
    }
};

SFieldUnits UnitsOf(Bytes field, bool twoByte)
{
    // Clearing the lowest bit drops an odd last byte: 7 bytes become 6.
    if (twoByte)
        return {field.data(), field.size() & ~std::size_t(1), 2};
    return {field.data(), field.size(), 1};
}
} // namespace

namespace
{
// The complete groups of a field occurrence with this description and these bytes or status.
AccessStatus CountGroups(int& count, const CDataDescriptiveField* field, AccessStatus status,
                         Bytes fieldBytes)
{
    if (field == nullptr)
        return eFieldTagUnresolved;
    // Comes before the status is looked at: a described field that doesn't repeat has one group
    // even when its data is missing or unreadable.
    if (!field->IsRepeating())
    {
        count = 1;
        return eDataValid;
    }
    if (status == eNoDataField)
        return eFieldTagUnresolved;
    if (status != eDataValid)
        return eNoDataField;
    const Bytes* bytes = &fieldBytes;
    const std::vector<std::uint32_t>& widths = field->GetWidths();
    // Without subfields there is no group to count, and nothing to walk.
    if (widths.empty())
    {
        count = 0;
        return eSubfieldTagUnresolved;
    }
    if (field->GetFixedGroupWidth() > 0)
    {
        // The division drops a group cut short: 13 bytes in groups of 4 make 3.
        count = static_cast<int>(bytes->size() / field->GetFixedGroupWidth());
        return eDataValid;
    }
    const SFieldUnits units = UnitsOf(*bytes, field->IsTwoByte());
    // With widths 0 and 2, where 0 means delimited, "ab", a unit terminator, "12", "c", a unit
    // terminator, "34" and a field terminator take `at` through 3, 5, 7 and 9. There the field
    // terminator is the last unit, and the count is 2.
    std::size_t at = 0, i = 0, groupStart = 0;
    int groups = 0;
    while (at < units.size)
    {
        // Asked at the start of a group; inside a group the same byte belongs to whichever
        // subfield is being read.
        if (i == 0 && units.size - at == units.unit && units.IsFieldTerminatorAt(at))
            break;
        if (i == 0)
            groupStart = at;
        if (widths[i] > 0)
        {
            if (widths[i] > units.size - at)
                break;
            at += widths[i];
        }
        else
        {
            const std::size_t n = units.DelimitedLength(at);
            if (n == std::string_view::npos)
                break;
            at += n * units.unit;
            // A unit terminator is stepped over, but a field terminator is left in place so that
            // the check at the start of the next group can see it.
            if (IsUnitTerminator(units.data + at, units.unit == 2))
                at += units.unit;
        }
        if (++i == widths.size())
        {
            // A group that took nothing stands on a field terminator inside the field; every group after
            // it would too.
            if (at == groupStart)
                break;
            // Counted when its last subfield has been passed, so a group that breaks off halfway
            // isn't included.
            ++groups;
            i = 0;
        }
    }
    count = groups;
    return eDataValid;
}
} // namespace

// Works on whatever field was last made current; the caller has to resolve the one it means first.
AccessStatus CDataRecord::CountCurrentGroups(int& count) const
{
    return CountGroups(count, m_currentField, m_currentStatus, m_currentBytes);
}

// Makes a field occurrence current, with its description, bytes and status, and resets all that
// was remembered about the one before. Failures are kept as the status rather than returned, so
// later lookups report them without searching again.
void CDataRecord::ResolveAnew(std::uint64_t key, std::string_view tag, int occurrence) const
{
    m_currentKey = key;
    m_currentOccurrence = occurrence;
    m_currentField = m_ddr != nullptr ? m_ddr->FindFieldByKey(key) : nullptr;
    m_currentBytes = {};
    std::uint32_t position = 0, length = 0;
    if (!FindEntry(key, tag, occurrence, position, length))
    {
        m_currentStatus = eNoDataField;
    }
    else if (const auto bytes = GetFieldData(position, length))
    {
        m_currentBytes = *bytes;
        m_currentStatus = eDataValid;
    }
    else
    {
        // The entry exists but its field data can't be had, unlike eNoDataField above, where no
        // usable entry was found.
        m_currentStatus = eFieldDataProblem;
    }
    // The saved walk is an offset into the former field's bytes; resuming it here would start in
    // the wrong place.
    m_walk = {};
    m_fixedGroup = 0;
    m_places = nullptr;
    const CDataDescriptiveField* field = m_currentField;
    if (key != 0 && field != nullptr && m_currentStatus == eDataValid && field->AreAllSubfieldsSupported())
    {
        const SFieldUnits units = UnitsOf(m_currentBytes, field->IsTwoByte());
        // A wider group fits no second time, and its multiples could overflow.
        if (field->GetFixedGroupWidth() <= units.size)
            m_fixedGroup = field->GetFixedGroupWidth();
        if (m_fixedGroup != 0 && field->HasDistinctLabelKeys())
        {
            // The places may not reach into a closing terminator, so the limit stops short of it:
            // a closed field of 31 one-byte units has a limit of 30.
            const bool closed =
                units.size >= units.unit && units.IsFieldTerminatorAt(units.size - units.unit);
            m_fixedLimit = closed ? units.size - units.unit : units.size;
            // Compared with the repeat as unsigned. A negative repeat becomes larger than INT_MAX
            // and fails in the same test, and 0 leaves a field that doesn't repeat just its first
            // group.
            m_lastRepeat = field->IsRepeating() ? static_cast<unsigned>(INT_MAX) : 0;
            // A non-null m_places is the sign that the limit, last repeat and count beside it
            // belong to the current field. They aren't reset above, so they must not be used
            // without it.
            m_places = &field->GetPlace(0);
            m_placeCount = field->GetSubfieldCount();
            m_placeIndex = 0;
        }
    }
}

bool CDataRecord::GetFixedGroups(SFixedGroups& groups, std::string_view tag, int occurrence) const
{
    const std::uint64_t key = PackText(tag);
    Resolve(key, tag, occurrence);
    // m_fixedGroup is set only for a readable, described field of supported fixed-width subfields
    // whose group fits the field.
    if (key == 0 || m_fixedGroup == 0)
        return false;
    // The repeat count as GetRepeatCount gives it for a described, readable field, without asking for
    // the field again; a field that doesn't repeat is one group.
    const int count =
        m_currentField->IsRepeating() ? static_cast<int>(m_currentBytes.size() / m_fixedGroup) : 1;
    if (count < 0)
        return false;
    // The field's limit was found with its places when its labels name them.
    std::uint64_t limit = m_fixedLimit;
    if (m_places == nullptr)
    {
        const SFieldUnits units = UnitsOf(m_currentBytes, m_currentField->IsTwoByte());
        const bool closed = units.size >= units.unit && units.IsFieldTerminatorAt(units.size - units.unit);
        limit = closed ? units.size - units.unit : units.size;
    }
    // All the groups must end before the closing terminator. With groups of one byte, a closed
    // field of 5 bytes counts as 5 groups against a limit of 4 and is refused; the caller then has
    // to read it another way.
    if (static_cast<std::uint64_t>(count) * m_fixedGroup > limit)
        return false;
    groups.field = m_currentField;
    groups.bytes = m_currentBytes;
    groups.groupWidth = m_fixedGroup;
    groups.groups = count;
    return true;
}

AccessStatus CDataRecord::GetSubfieldData(const std::byte*& address, std::uint32_t& length,
                                          SubfieldType& type, std::string_view tag, int occurrence,
                                          std::string_view label, int repeat) const
{
    // Starts from the caller's own values, so whatever the lookup doesn't set goes back to the
    // caller unchanged.
    SSubfield subfield;
    subfield.address = address;
    subfield.length = length;
    subfield.type = type;
    const AccessStatus status = LocateSubfield(subfield, tag, occurrence, label, repeat);
    address = subfield.address;
    length = subfield.length;
    type = subfield.type;
    return status;
}

namespace
{
// The subfield of a field with delimited subfields, or one whose fixed place lies beyond the field:
// walks the subfields up to the wanted one, each bounded by the field, from where the last walk over the
// field stopped when that lies before it. In line in LocateSlowly: the common fixed-width case no longer
// comes this way.
template <class Walk>
AccessStatus WalkToSubfield(CDataRecord::SSubfield& subfield, Bytes field, const SFieldUnits& units,
                            const std::vector<std::uint32_t>& widths, std::size_t index, int repeat,
                            Walk& resume)
{
    const Bytes* bytes = &field;
    // The number of subfields to read, the wanted one included. With 3 subfields in a group,
    // repeat 2 and index 1 it is 3 * 2 + 1 + 1 = 8: seven are passed over and the eighth is
    // returned.
    const std::uint64_t steps = widths.size() * static_cast<std::uint64_t>(repeat) + index + 1;
    std::size_t at = 0, i = 0, groupStart = 0;
    std::uint64_t step = 0;
    // The saved position lies just after the subfield found last, so it helps for later ones.
    // Asking for the same subfield again or an earlier one starts from the beginning of the field.
    if (resume.steps < steps)
    {
        step = resume.steps;
        at = resume.at;
        i = resume.index;
        groupStart = resume.groupStart;
    }
    for (; step < steps; ++step)
    {
        // A repeat beyond the field's last group; a group that took nothing (it stands on a field
        // terminator inside the field) is the last.
        if (i == 0 && step > 0 &&
            (at >= units.size || (units.size - at == units.unit && units.IsFieldTerminatorAt(at)) ||
             at == groupStart))
            return eSubfieldNotFound;
        if (i == 0)
            groupStart = at;
        std::size_t length = 0, advance = 0;
        if (widths[i] > 0)
        {
            // Running out of bytes inside a group is a data problem; running out at the start of a
            // repeat was caught above as a subfield not found. The first comparison keeps the
            // subtraction from wrapping.
            if (at > units.size || widths[i] > units.size - at)
                return eFieldDataProblem;
            length = widths[i];
            advance = length;
        }
        else
        {
            if (at >= units.size)
                return eFieldDataProblem;
            length = units.DelimitedLength(at);
            if (length == std::string_view::npos)
                return eFieldDataProblem;
            advance = length * units.unit;
            if (IsUnitTerminator(units.data + at + advance, units.unit == 2))
                advance += units.unit;
        }
        if (step + 1 == steps)
        {
            subfield.address = units.data + at;
            subfield.length = static_cast<std::uint32_t>(length);
            subfield.rest = bytes->subspan(at);
            // Saved on success alone, an empty subfield included. A failed walk keeps the earlier
            // position, which is still good for the same field.
            resume.steps = steps;
            resume.at = at + advance;
            resume.index = i + 1 == widths.size() ? 0 : i + 1;
            resume.groupStart = groupStart;
            return length > 0 ? eDataValid : eSubfieldEmpty;
        }
        at += advance;
        if (++i == widths.size())
            i = 0;
    }
    return eFieldDataProblem;
}
} // namespace

AccessStatus CDataRecord::LocateSlowly(SSubfield& subfield, std::string_view tag, int occurrence,
                                       std::string_view label, int repeat) const
{
    // Has to come first: the places, the status and the saved walk used below all belong to the
    // current field.
    Resolve(PackText(tag), tag, occurrence);
    // A field of fixed width just made current, or a label away from the last one asked for: the
    // label's key names its place.
    if (m_places != nullptr && static_cast<unsigned>(repeat) <= m_lastRepeat)
    {
        const std::uint64_t key = CDataDescriptiveField::LabelKey(label);
        for (std::size_t i = 0, n = m_currentField->GetSubfieldCount(); i < n; ++i)
        {
            if (m_places[i].key == key)
            {
                // When the place doesn't fit, the search ends and the full checks below find out
                // which status to give.
                if (TakePlace(subfield, i, key, repeat))
                    return eDataValid;
                break;
            }
        }
    }
    // The order of the checks decides which failure is reported when several apply: description,
    // label and type, state of the field, then repeat.
    const CDataDescriptiveField* field = m_currentField;
    if (field == nullptr)
        return eFieldTagUnresolved;
    const std::ptrdiff_t found = field->FindSubfieldIndex(label);
    subfield.type = found >= 0 ? field->GetPlace(static_cast<std::size_t>(found)).type : eUnsupported;
    if (subfield.type == eUnsupported)
        return eSubfieldTagUnresolved;
    if (m_currentStatus != eDataValid)
        return m_currentStatus;
    const Bytes* bytes = &m_currentBytes;
    if (repeat > 0 && !field->IsRepeating())
    {
        // The address is set to the start of the field even though the status is a failure.
        subfield.address = bytes->data();
        return eIndexOnNonRepeatingField;
    }
    if (repeat < 0)
        return eSubfieldNotFound;
    const SFieldUnits units = UnitsOf(*bytes, field->IsTwoByte());
    const std::vector<std::uint32_t>& widths = field->GetWidths();
    const std::size_t index = static_cast<std::size_t>(found);

    // Every subfield of fixed width: the place is known without a walk. A group wider than the field
    // fits only once.
    if (const std::uint64_t group = field->GetFixedGroupWidth();
        group > 0 && (repeat == 0 || group <= units.size))
    {
        // Both numbers are 64 bits wide, so a large repeat can't wrap. With groups of 10, repeat 3
        // and an offset of 4 the group starts at 30 and the subfield at 34.
        const std::uint64_t start = group * static_cast<std::uint64_t>(repeat);
        const std::uint64_t at = start + field->GetFixedOffset(index);
        // A group starting inside a closing terminator (an odd start in a two-byte field) is left to the
        // walk, which ends there, so no later repeat is found after an earlier one was not.
        const bool groupAtEnd =
            repeat > 0 && (start >= units.size || (units.size - start <= units.unit &&
                                                   units.IsFieldTerminatorAt(units.size - units.unit)));
        if (!groupAtEnd && at + widths[index] <= units.size)
        {
            subfield.address = units.data + at;
            subfield.length = widths[index];
            subfield.rest = bytes->subspan(static_cast<std::size_t>(at));
            return eDataValid;
        }
    }

    return WalkToSubfield(subfield, *bytes, units, widths, index, repeat, m_walk);
}

// The cursor takes over the field, status and bytes, so it keeps its place when the record later
// makes another field current.
CSubfieldCursor::CSubfieldCursor(const CDataRecord& record, std::string_view tag, int occurrence)
{
    record.Resolve(PackText(tag), tag, occurrence);
    Start(record.m_currentField, record.m_currentStatus, record.m_currentBytes);
}

// Starts on a directory entry by index instead of by tag and occurrence, and leaves the record's
// current field alone. Without a description, or with an index outside the directory, Start isn't
// called.
CSubfieldCursor::CSubfieldCursor(const CDataRecord& record, int entry)
{
    int entries = 0;
    if (record.m_ddr == nullptr)
        return;
    if (const CDataRecord::STableEntry* row = record.TableRow(entry))
    {
        // The flag is masked off because an unreadable entry still has a valid tag, and so a
        // description.
        const CDataDescriptiveField* field =
            record.m_ddr->FindFieldByKey(row->key & ~CDataRecord::kUnreadable);
        const auto bytes = record.GetFieldData(row->position, row->length);
        if ((row->key & CDataRecord::kUnreadable) != 0)
            Start(field, eNoDataField, {});
        else
            Start(field, bytes ? eDataValid : eFieldDataProblem, bytes.value_or(Bytes{}));
        return;
    }
    // Reached when there is no table row for the entry; the directory is then read from its bytes,
    // with the same three outcomes.
    if (!record.GetDirectoryEntryCount(entries) || entry < 0 || entry >= entries)
        return;
    // As FindEntry finds this entry for its tag and occurrence: an entry whose numbers can't be read is
    // no data field.
    const CDataDescriptiveField* field = record.m_ddr->FindField(record.EntryTag(entry));
    std::string_view tag;
    std::uint32_t position = 0, length = 0;
    if (!record.GetDirectoryEntry(entry, tag, position, length))
    {
        Start(field, eNoDataField, {});
        return;
    }
    const auto bytes = record.GetFieldData(position, length);
    Start(field, bytes ? eDataValid : eFieldDataProblem, bytes.value_or(Bytes{}));
}

void CSubfieldCursor::Start(const CDataDescriptiveField* field, AccessStatus status, Bytes bytes)
{
    m_field = field;
    if (m_field == nullptr)
        return;
    m_fieldStatus = status;
    m_bytes = bytes;
    m_count = m_field->GetSubfieldCount();
    // Points into the field description, which must therefore outlive the cursor.
    if (m_count > 0)
        m_shapes = m_field->GetShapes().data();
    const SFieldUnits units = UnitsOf(m_bytes, m_field->IsTwoByte());
    m_data = units.data;
    m_size = units.size;
    m_unit = units.unit;
    m_repeating = m_field->IsRepeating();
    const bool plain = m_fieldStatus == eDataValid && m_count > 0 && m_field->AreAllSubfieldsSupported();
    m_plainLimit = 0;
    // Above 0 just for a readable field with subfields that are all supported, and short of a
    // closing terminator: 20 one-byte units, closed, give 19.
    if (plain)
        m_plainLimit = m_size >= m_unit && units.IsFieldTerminatorAt(m_size - m_unit) ? m_size - m_unit : m_size;
}

// Counts from the start of the field, wherever the cursor stands, and doesn't move it.
AccessStatus CSubfieldCursor::CountRepeats(int& count) const
{
    return CountGroups(count, m_field, m_fieldStatus, m_bytes);
}

// Gives the status of the subfield under the cursor and moves on to the next, after a failure too,
// so calls stay in step with the subfields of the description. Without a field or subfields there
// is nothing to move over.
AccessStatus CSubfieldCursor::NextSlowly(CDataRecord::SSubfield& subfield)
{
    if (m_field == nullptr)
        return eFieldTagUnresolved;
    if (m_count == 0)
        return eSubfieldTagUnresolved;
    // The checks in LocateSubfield's order; the walk takes every step it can, so the cursor stays in
    // place for the subfields after one that can't be read.
    AccessStatus status = eDataValid;
    subfield.type = m_shapes[m_index].type;
    if (subfield.type == eUnsupported)
    {
        if (m_fieldStatus == eDataValid && (m_repeat == 0 || m_repeating))
        {
            // The bytes of an unsupported subfield must still be passed to reach the next one;
            // what the step finds goes into a spare so that the caller doesn't get it.
            CDataRecord::SSubfield unused;
            Step(unused);
        }
        status = eSubfieldTagUnresolved;
    }
    else if (m_fieldStatus != eDataValid)
    {
        status = m_fieldStatus;
    }
    else if (m_repeat > 0 && !m_repeating)
    {
        subfield.address = m_bytes.data();
        status = eIndexOnNonRepeatingField;
    }
    else
    {
        status = Step(subfield);
    }
    Advance();
    return status;
}

// Reads one subfield at m_at by the rules of WalkToSubfield, with the position kept in members
// between calls. m_index and m_repeat are left to the caller, which advances them afterwards.
AccessStatus CSubfieldCursor::Step(CDataRecord::SSubfield& subfield)
{
    // After a failed step the start of the next subfield is unknown, so each later step repeats
    // the same status.
    if (m_ended != eDataValid)
        return m_ended;
    const auto end = [this](AccessStatus status)
    {
        // Clearing the limit together with setting the status keeps the two in agreement: an ended
        // cursor has no plain range left.
        m_plainLimit = 0;
        return m_ended = status;
    };
    const SFieldUnits units{m_data, m_size, m_unit};
    // A repeat beyond the field's last group; a group that took nothing (it stands on a field terminator
    // inside the field) is the last.
    if (m_index == 0 && m_repeat > 0 &&
        (m_at >= m_size || (m_size - m_at == m_unit && units.IsFieldTerminatorAt(m_at)) ||
         m_at == m_groupStart))
        return end(eSubfieldNotFound);
    if (m_index == 0)
        m_groupStart = m_at;
    const std::uint32_t width = m_shapes[m_index].width;
    std::size_t length = 0, advance = 0;
    if (width > 0)
    {
        if (m_at > m_size || width > m_size - m_at)
            return end(eFieldDataProblem);
        length = width;
        advance = width;
    }
    else
    {
        if (m_at >= m_size)
            return end(eFieldDataProblem);
        length = units.DelimitedLength(m_at);
        if (length == std::string_view::npos)
            return end(eFieldDataProblem);
        advance = length * m_unit;
        // A field terminator isn't stepped over, so the next group finds it and ends there.
        if (IsUnitTerminator(m_data + m_at + advance, m_unit == 2))
            advance += m_unit;
    }
    subfield.address = m_data + m_at;
    subfield.length = static_cast<std::uint32_t>(length);
    subfield.rest = m_bytes.subspan(m_at);
    // Moved for an empty subfield as well: its length is 0, but its unit terminator has been
    // passed.
    m_at += advance;
    return length > 0 ? eDataValid : eSubfieldEmpty;
}

// Keeps the record by address, so the record must outlive the iterator. The count is taken once,
// here, and is left at its initial value when it can't be had, without an error to the caller.
CRepeatIterator::CRepeatIterator(const CDataRecord& record, std::string_view tag, int occurrence)
    : m_record(&record), m_tag(tag), m_occurrence(occurrence)
{
    int count = 0;
    if (record.GetRepeatCount(count, m_tag, occurrence) == eDataValid)
        m_count = count;
}
} // namespace iso8211
