/*
 * Turns the raw bytes of one record into text, numbers, bounding boxes and category codes.
 * Subfield getters go through GetSubfieldBytes, which asks the concrete class for its widths and
 * walks them from the start of the data; the text, integer and double getters convert the slice it
 * returns. Fixed layouts come from constexpr tables, while ATTC and xCRF work out their pair count
 * in the constructor and build their widths there. Text records read the whole data instead.
 * Nothing is cached between calls, so getters work in any order, and none of them checks IsValid
 * first.
 */
#include "s57/PresLibRecord.h"

#include "iso8211/ClibNumbers.h"
#include "s57/ColourTokens.h"
#include "win/CodePage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace s57
{
namespace
{
constexpr char kUnitTerminator = 0x1F;
constexpr char kFieldTerminator = 0x1E;

// One variable subfield: GetSubfield(0) ends at the first terminator, whereas GetTextBytes keeps
// terminators inside the text.
constexpr std::array<std::uint8_t, 1> kTextWidths{0};
// The position in each table is the subfield number that the getters below pass as a literal, so
// inserting or reordering a width means changing those numbers too.
constexpr std::array<std::uint8_t, 8> kLuptWidths{2, 5, 3, 6, 1, 5, 1, 0};
constexpr std::array<std::uint8_t, 4> kColsWidths{2, 5, 3, 0};
constexpr std::array<std::uint8_t, 5> kCcieWidths{5, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 8> kSymdWidths{8, 1, 5, 5, 5, 5, 5, 5};
constexpr std::array<std::uint8_t, 12> kPatdWidths{8, 1, 3, 3, 5, 5, 5, 5, 5, 5, 5, 5};
constexpr std::array<std::uint8_t, 7> kLindWidths{8, 5, 5, 5, 5, 5, 5};

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view SkipSpaces(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return text.substr(i);
}

// Digits from the start, up to the first other byte, saturating at limit.
std::uint64_t ReadDigits(std::string_view text, std::uint64_t limit)
{
    std::uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        // Clamping at every step keeps the product small enough for 64 bits however many digits
        // follow; once at the limit, the value stays there.
        value = std::min(limit, value * 10 + std::uint64_t(c - '0'));
    }
    return value;
}

QString Decode(std::string_view bytes)
{
    return win::DecodeCp1252(bytes.data(), bytes.size());
}

// Widths of pairs (first, second) for a record whose pair count is only known from its data.
std::vector<std::uint8_t> PairWidths(std::uint16_t pairs, std::uint8_t first, std::uint8_t second)
{
    // Pair i occupies entries 2 * i and 2 * i + 1, the numbering the pair getters rely on.
    std::vector<std::uint8_t> widths;
    widths.reserve(std::size_t(pairs) * 2);
    for (std::uint16_t i = 0; i < pairs; ++i)
    {
        widths.push_back(first);
        widths.push_back(second);
    }
    return widths;
}

std::uint16_t ClampCount(std::size_t count)
{
    // A bare cast would wrap: 70000 would become 4464 instead of 65535.
    return std::uint16_t(std::min<std::size_t>(count, std::numeric_limits<std::uint16_t>::max()));
}
} // namespace

std::string_view CPresLibRecord::GetSubfieldBytes(int n) const
{
    // A number outside the table is refused before the walk, which also guarantees that the
    // endless loop below reaches n and returns.
    const std::span<const std::uint8_t> widths = GetSubfieldWidths();
    if (n < 0 || std::size_t(n) >= widths.size())
        return {};
    std::uint32_t pos = 0;
    for (int i = 0;; ++i)
    {
        const std::uint32_t start = pos;
        std::uint32_t end;
        if (widths[i] != 0)
        {
            // pos never passes m_length, so a fixed subfield at the end of the data is cut short
            // and later ones are empty. With widths 8, 1, 3, 3, 5 and 18 bytes, subfield 4 gets
            // the 3 bytes from 15 to 18.
            end = std::min<std::uint32_t>(m_length, pos + widths[i]);
            pos = end;
        }
        else
        {
            end = pos;
            while (end < m_length && m_data[end] != kUnitTerminator && m_data[end] != kFieldTerminator)
                ++end;
            // Staying on a field terminator makes a following variable subfield start and end
            // there, hence empty.
            pos = end < m_length && m_data[end] == kUnitTerminator ? end + 1 : end;
        }
        if (i == n)
            return {m_data + start, end - start};
    }
}

QString CPresLibRecord::GetSubfield(int n) const
{
    return Decode(GetSubfieldBytes(n));
}

int CPresLibRecord::GetSubfieldInt(int n) const
{
    std::size_t consumed = 0;
    return iso8211::Strtol32(GetSubfieldBytes(n), 10, consumed);
}

double CPresLibRecord::GetSubfieldDouble(int n) const
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are removed first.
    std::string_view text = SkipSpaces(GetSubfieldBytes(n));
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // On this error std::from_chars leaves value unchanged, so the result is chosen from the
    // exponent's sign: 1e999 gives infinity, 1e-999 gives 0.
    if (error == std::errc::result_out_of_range)
    {
        // Beyond double's range: infinity or zero, as the C library reads it.
        const std::string_view number = text.substr(0, std::size_t(end - text.data()));
        const auto e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (number.starts_with('-'))
            value = -value;
    }
    else if (error != std::errc())
        value = 0;
    return value;
}

// Text records

std::span<const std::uint8_t> CPresLibRecord_Text::GetSubfieldWidths() const
{
    return kTextWidths;
}

std::string_view CPresLibRecord_Text::GetTextBytes() const
{
    std::string_view text(m_data, m_length);
    // Only a unit terminator is removed; a field terminator at the end would remain part of the
    // text.
    if (!text.empty() && text.back() == kUnitTerminator)
        text.remove_suffix(1);
    return text;
}

QString CPresLibRecord_Text::GetText() const
{
    return Decode(GetTextBytes());
}

std::uint32_t CPresLibRecord_Text::GetNumber() const
{
    std::string_view text = SkipSpaces(GetTextBytes());
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    // A minus sign is not a digit, so a negative text gives 0.
    return std::uint32_t(ReadDigits(text, std::numeric_limits<std::uint32_t>::max()));
}

int CPresLibRecord_DISC::GetDisplayCategory() const
{
    // The position of a name is the category returned, so the order matters. The comparison is
    // exact, including case and trailing blanks.
    static constexpr std::array<std::string_view, 7> kNames{
        "DISPLAYBASE", "STANDARD", "OTHER", "", "MARINERS STANDARD", "MARINERS OTHER", "2DISPLAYBASE"};
    const std::string_view text = GetTextBytes();
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (text == kNames[i])
            return int(i);
    return 7;
}

// LUPT

std::span<const std::uint8_t> CPresLibRecord_LUPT::GetSubfieldWidths() const
{
    return kLuptWidths;
}

bool CPresLibRecord_LUPT::IsValid() const
{
    const std::string_view status = GetSubfieldBytes(2);
    const std::string_view primitive = GetSubfieldBytes(4);
    const std::string_view radar = GetSubfieldBytes(6);
    const std::string_view table = GetSubfieldBytes(7);
    // The length test rejects an object class cut off by the end of the data. Module, record
    // number and display priority are not checked.
    return GetSubfieldBytes(3).size() == 6 &&
           (status == "ADD" || status == "MOD" || status == "DEL" || status == "NIL") &&
           (primitive == "A" || primitive == "L" || primitive == "P") && (radar == "O" || radar == "S") &&
           (table == "SYMBOLIZED_BOUNDARIES" || table == "PAPER_CHART" || table == "PLAIN_BOUNDARIES" ||
            table == "SIMPLIFIED" || table == "LINES");
}

int CPresLibRecord_LUPT::GetPrimitive() const
{
    const std::string_view primitive = GetSubfieldBytes(4);
    // A record cut before this subfield has no first byte to read; the zero stands in and leads to
    // 5.
    const char c = primitive.empty() ? '\0' : primitive[0];
    return c == 'P' ? 1 : c == 'L' ? 2 : c == 'A' ? 3 : 5;
}

bool CPresLibRecord_LUPT::IsPlainTable() const
{
    // Answers by exclusion, so an unknown or missing table name also counts as plain.
    const std::string_view table = GetSubfieldBytes(7);
    return table != "SYMBOLIZED_BOUNDARIES" && table != "PAPER_CHART";
}

// ATTC and colour references

CPresLibRecord_ATTC::CPresLibRecord_ATTC(const char* data, std::uint32_t length)
    : CPresLibRecord(data, length)
{
    if (length > 6)
    {
        // Each unit terminator closes one value, so their number is the number of pairs. With
        // shorter data m_widths stays empty and every subfield reads empty.
        m_pairCount = ClampCount(std::size_t(std::count(data, data + length, kUnitTerminator)));
        m_widths = PairWidths(m_pairCount, 6, 0);
    }
}

bool CPresLibRecord_ATTC::GetAttribute(int index, QString& acronym, QString& value) const
{
    // On failure both output strings keep their former contents.
    if (m_widths.empty() || index < 0 || index >= int(m_pairCount))
        return false;
    acronym = GetSubfield(2 * index);
    value = GetSubfield(2 * index + 1);
    return true;
}

// m_widths is built from m_pairCount, so the class must keep declaring m_pairCount first: members
// are initialised in declaration order.
CPresLibRecord_xCRF::CPresLibRecord_xCRF(const char* data, std::uint32_t length)
    : CPresLibRecord(data, length), m_pairCount(ClampCount(length / 6)),
      m_widths(PairWidths(m_pairCount, 1, 5))
{
}

void CPresLibRecord_xCRF::GetColourReferences(std::vector<SColourReference>& references) const
{
    // Each GetSubfield call walks the widths from the beginning, so the work grows with the square
    // of the pair count.
    for (int i = 0; i < int(m_pairCount); ++i)
    {
        const QString letter = GetSubfield(2 * i);
        if (letter.size() == 1)
            references.push_back({letter[0].unicode(), GetColourNumber(GetSubfield(2 * i + 1))});
    }
}

// Colour tables

std::span<const std::uint8_t> CPresLibRecord_COLS::GetSubfieldWidths() const
{
    return kColsWidths;
}

int CPresLibRecord_COLS::GetTableIndex() const
{
    static constexpr std::array<std::string_view, 6> kNames{"DAY_BRIGHT", "DAY",   "DAY_BLACKBACK",
                                                            "DUSK",       "NIGHT", "NIGHT_UNFILTERED"};
    const std::string_view name = GetSubfieldBytes(3);
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i])
            return int(i);
    // IsValid compares against this 7, so the two must change together.
    return 7;
}

bool CPresLibRecord_COLS::IsValid() const
{
    return GetSubfieldBytes(0) == "CS" && GetSubfieldBytes(2) == "NIL" && GetTableIndex() != 7;
}

std::span<const std::uint8_t> CPresLibRecord_CCIE::GetSubfieldWidths() const
{
    return kCcieWidths;
}

// Definitions

namespace
{
bool IsVectorOrRaster(std::string_view type)
{
    return type == "V" || type == "R";
}

// left and width are subfield numbers, with top and height taken from the subfield after each.
// minimumSize raises smaller sizes; INT32_MIN leaves them as read.
SPresLibBox MakeBox(const CPresLibRecord& record, int left, int width, int minimumSize)
{
    SPresLibBox box;
    box.left = record.GetSubfieldInt(left);
    box.top = record.GetSubfieldInt(left + 1);
    const int w = record.GetSubfieldInt(width);
    const int h = record.GetSubfieldInt(width + 1);
    // Five-digit subfields cannot overflow; the sums are taken wide all the same.
    box.right = int(
        std::clamp<std::int64_t>(std::int64_t(box.left) + std::max(w, minimumSize), INT32_MIN, INT32_MAX));
    box.bottom =
        int(std::clamp<std::int64_t>(std::int64_t(box.top) + std::max(h, minimumSize), INT32_MIN, INT32_MAX));
    return box;
}
} // namespace

std::span<const std::uint8_t> CPresLibRecord_SYMD::GetSubfieldWidths() const
{
    return kSymdWidths;
}

bool CPresLibRecord_SYMD::IsValid() const
{
    return IsVectorOrRaster(GetSubfieldBytes(1));
}

SPresLibBox CPresLibRecord_SYMD::GetBoundingBox() const
{
    // Left and top are subfields 6 and 7, width and height 4 and 5.
    return MakeBox(*this, 6, 4, INT32_MIN);
}

bool CPresLibRecord_SYMD::IsVector() const
{
    return GetSubfieldBytes(1).starts_with('V');
}

std::span<const std::uint8_t> CPresLibRecord_PATD::GetSubfieldWidths() const
{
    return kPatdWidths;
}

bool CPresLibRecord_PATD::IsValid() const
{
    const std::string_view fill = GetSubfieldBytes(2);
    return IsVectorOrRaster(GetSubfieldBytes(1)) && (fill == "LIN" || fill == "STG");
}

SPresLibBox CPresLibRecord_PATD::GetBoundingBox() const
{
    // The two extra subfields of a pattern's fill and spacing, and two more numbers, shift the box
    // to 8 to 11: left -12 and width 1500 give right 1488.
    return MakeBox(*this, 10, 8, INT32_MIN);
}

bool CPresLibRecord_PATD::IsVector() const
{
    return GetSubfieldBytes(1).starts_with('V');
}

std::span<const std::uint8_t> CPresLibRecord_LIND::GetSubfieldWidths() const
{
    return kLindWidths;
}

SPresLibBox CPresLibRecord_LIND::GetBoundingBox() const
{
    // A line style is at least one unit wide and high.
    return MakeBox(*this, 5, 3, 1);
}
} // namespace s57
