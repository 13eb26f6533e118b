/*
 * Turns one field of the descriptive record into labels, formats and per-subfield tables that
 * readers of data records look up. Parse splits the bytes into name, array descriptor and format
 * controls, expands the formats through ParseFormatControls and pairs them with the labels by
 * position. Each pair becomes a CDataDescriptiveSubfield, which derives type and width from its
 * format, and the results are mirrored in parallel vectors in group order. Lookups by label go
 * through FindSubfield and fall back on SearchSubfield; they update a remembered position even
 * though they are const, so concurrent lookups on one object share mutable state.
 */
#include "iso8211/DataDescriptiveField.h"

#include "iso8211/ClibNumbers.h"
#include "win/FrameworkException.h"

#include <algorithm>

namespace iso8211
{
namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The array descriptor and format controls of the two-dimensional arc field, read as one repeating
// group of six coordinates instead of three points of two.
constexpr std::string_view kArcDescriptor = "*STPT!CTPT!ENPT*YCOO!XCOO";
constexpr std::string_view kArcFormats = "(2b24)";
// Six labels need six formats, which "(6b24)" expands to; the two lists must stay equal in number
// or Parse makes no subfields.
constexpr std::string_view kArcDescriptorRead = "*STYC!STXC!CTYC!CTXC!ENYC!ENXC";
constexpr std::string_view kArcFormatsRead = "(6b24)";

// Appends the formats of one comma-separated list that starts behind its '('. Returns the position
// behind the list's ')' (or the text's end). A repeat count before a parenthesised group repeats the
// whole group.
std::size_t ParseFormatList(std::string_view text, std::size_t at, std::vector<std::string>& formats,
                            std::size_t limit, int depth)
{
    // The list may grow past the limit, and that is enough: the caller compares the count with its
    // number of labels, and one too many already differs.
    while (at < text.size() && formats.size() <= limit)
    {
        if (text[at] == ')')
            return at + 1;
        if (text[at] == ',')
        {
            ++at;
            continue;
        }
        // One item: up to the next comma or closing parenthesis at this depth; parentheses of a width
        // such as A(8) belong to it.
        std::size_t count = 1;
        std::size_t start = at;
        if (IsDigit(text[at]))
        {
            std::size_t consumed = 0;
            const std::int32_t n = Strtol32(text.substr(at), 10, consumed);
            // A repeat count of 0 drops the item. In "2b24" the count is 2, one character is
            // consumed and the item starts at the b.
            count = n < 1 ? 0 : static_cast<std::size_t>(n);
            start = at + consumed;
        }
        // Groups nest by recursion up to depth 8; a deeper parenthesis falls through and is taken
        // as part of a plain item, which bounds the stack use.
        if (start < text.size() && text[start] == '(' && depth < 8)
        {
            std::vector<std::string> group;
            const std::size_t end = ParseFormatList(text, start + 1, group, limit, depth + 1);
            // An empty group never makes the list longer, so without the check on it a huge repeat
            // count would run to its end for nothing.
            for (std::size_t k = 0; k < count && formats.size() <= limit && !group.empty(); ++k)
                formats.insert(formats.end(), group.begin(), group.end());
            at = end;
            continue;
        }
        std::size_t end = start;
        int open = 0;
        // A comma or closing parenthesis ends the item only outside inner parentheses, so "A(8)"
        // stays whole while the ')' of the list itself is left for the outer loop.
        while (end < text.size() && (open > 0 || (text[end] != ',' && text[end] != ')')))
        {
            if (text[end] == '(')
                ++open;
            else if (text[end] == ')')
                --open;
            ++end;
        }
        const std::string_view format = text.substr(start, end - start);
        if (!format.empty())
        {
            for (std::size_t k = 0; k < count && formats.size() <= limit; ++k)
                formats.emplace_back(format);
        }
        at = end;
    }
    return at;
}
} // namespace

// Type and width are computed from m_format, not from the moved-from parameter. This relies on
// m_format being declared before them in the class, as members are initialised in declaration
// order.
CDataDescriptiveSubfield::CDataDescriptiveSubfield(std::string format, int index, bool twoByte)
    : m_format(std::move(format)), m_index(index), m_type(TypeOf(m_format, twoByte)),
      m_width(WidthOf(m_format, twoByte))
{
}

std::uint32_t CDataDescriptiveSubfield::ParseWidth(std::string_view format)
{
    // The shortest form with a width has four characters, such as "A(3)"; "A(*)" has none and
    // counts as delimited.
    if (format.size() <= 3 || (format.size() == 4 && format[2] == '*'))
        return 0;
    std::uint64_t n = 0;
    std::size_t i = 2;
    for (; i < format.size() && IsDigit(format[i]); ++i)
    {
        n = n * 10 + static_cast<std::uint64_t>(format[i] - '0');
        // Checked after each digit, so n stays far below the 64-bit range; a width beyond 32 bits
        // is treated as no width.
        if (n > 0xFFFFFFFFu)
            return 0;
    }
    if (i == 2 || i >= format.size() || format[i] != ')')
        return 0;
    return static_cast<std::uint32_t>(n);
}

SubfieldType CDataDescriptiveSubfield::TypeOf(std::string_view format, bool twoByte)
{
    if (format.empty())
        return eUnsupported;
    switch (format[0])
    {
    case 'B':
        // "B" and "B(40)" are bit strings, while "B14" is a binary number with the most
        // significant byte first.
        return format.size() == 1 || format[1] == '(' ? eBitString : eBinaryMsb;
    case 'b':
        return eBinaryLsb;
    case 'A':
        return twoByte ? eTwoByteText : eText;
    case 'C':
    case 'I':
    case 'R':
    case 'S':
        return eText;
    case 'X':
        return eUnconverted;
    default:
        return eUnsupported;
    }
}

std::uint32_t CDataDescriptiveSubfield::WidthOf(std::string_view format, bool twoByte)
{
    if (format.empty())
        return 0;
    const char first = format[0];
    // Must draw the same line between bit strings and binary numbers as TypeOf, or type and width
    // would disagree.
    const bool binary = first == 'b' || (first == 'B' && format.size() > 1 && format[1] != '(');
    if (binary)
    {
        if (format.size() < 3)
            throw win::CInvalidArgException(QStringLiteral("Binary subfield format too short: ") +
                                            DecodeText(format));
        // The third character is the byte count: "b24" gives 4.
        return IsDigit(format[2]) ? static_cast<std::uint32_t>(format[2] - '0') : 0;
    }
    switch (first)
    {
    case 'A':
        return twoByte ? ParseWidth(format) / 2 : ParseWidth(format);
    case 'B':
        // The width of a bit string is given in bits: "B(40)" takes 5 bytes.
        return ParseWidth(format) / 8;
    case 'C':
    case 'I':
    case 'R':
    case 'S':
    case 'X':
        return ParseWidth(format);
    default:
        return 0;
    }
}

std::vector<std::string> CDataDescriptiveField::ParseFormatControls(std::string_view text, std::size_t limit)
{
    std::vector<std::string> formats;
    if (text.empty() || text[0] != '(')
        return formats;
    // Starts at 1, behind the outer '('; text behind its matching ')' is ignored.
    ParseFormatList(text, 1, formats, limit, 0);
    return formats;
}

bool CDataDescriptiveField::Parse(Bytes field, std::uint32_t fieldControlLength, char inlineCodeExtension)
{
    // Besides refusing a field with nothing behind its controls, this makes the reads of field[0]
    // and field[1] below valid for lengths 6 and 9.
    if (field.size() <= fieldControlLength)
        return false;
    const Bytes afterControls = field.subspan(fieldControlLength);
    std::string descriptor;
    std::string formatControls;
    if (fieldControlLength == 0 || fieldControlLength == 3)
    {
        ReadDelimitedText(m_name, afterControls);
    }
    else if (fieldControlLength == 6 || fieldControlLength == 9)
    {
        const char structure = static_cast<char>(field[0]);
        const char type = static_cast<char>(field[1]);
        // Structure codes 0 to 3 and type codes 0 to 6 are accepted.
        if (!IsDigit(structure) || structure - '0' >= 4 || !IsDigit(type) || type - '0' >= 7)
            return false;
        m_structureCode = structure - '0';
        m_typeCode = type - '0';
        std::size_t at = ReadDelimitedText(m_name, afterControls);
        // Each text must leave at least one byte for the next; a field that ends after its name or
        // its descriptor is refused.
        if (at >= afterControls.size())
            return false;
        const std::size_t used = ReadDelimitedText(descriptor, afterControls.subspan(at));
        if (at + used >= afterControls.size())
            return false;
        at += used;
        ReadDelimitedText(formatControls, afterControls.subspan(at));
    }
    else
    {
        return false;
    }

    // The escape sequence follows the first six field controls; bytes the field lacks read as blanks.
    m_escape = "   ";
    if (fieldControlLength == 9 || fieldControlLength == 3)
    {
        for (std::size_t i = 0; i < 3 && 6 + i < field.size(); ++i)
            m_escape[i] = static_cast<char>(field[6 + i]);
    }
    // Must be settled before the subfields are made, because it changes the type and width of
    // their A formats.
    m_twoByte = inlineCodeExtension == 'E' && m_escape[0] == '%';

    // Both texts must match. The rewrite comes before the '*' test and the label split, so the
    // rest of the method sees an ordinary repeating group.
    if (descriptor == kArcDescriptor && formatControls == kArcFormats)
    {
        descriptor = kArcDescriptorRead;
        formatControls = kArcFormatsRead;
    }
    m_repeating = !descriptor.empty() && descriptor[0] == '*';
    if (m_repeating)
        descriptor.erase(0, 1);
    m_descriptor = descriptor;

    m_labels.clear();
    // An empty descriptor still yields one empty label, so a field with a single unnamed subfield
    // can pair with a single format.
    for (std::size_t start = 0;;)
    {
        const std::size_t bang = descriptor.find('!', start);
        m_labels.push_back(
            descriptor.substr(start, bang == std::string::npos ? std::string::npos : bang - start));
        if (bang == std::string::npos)
            break;
        start = bang + 1;
    }

    if (!formatControls.empty() && formatControls[0] != '(')
        formatControls = '(' + formatControls + ')';
    m_formatControls = formatControls;
    const std::vector<std::string> formats = ParseFormatControls(formatControls, m_labels.size());

    // Emptied before the counts are compared, so a mismatch leaves no subfields and a group width
    // of 0, even when the object is parsed again.
    m_subfields.clear();
    m_widths.clear();
    m_types.clear();
    m_shapes.clear();
    m_places.clear();
    m_fixedGroupWidth = 0;
    if (formats.size() == m_labels.size())
    {
        bool allFixed = true;
        std::uint64_t sum = 0;
        // sum holds the widths of the subfields before i. For "(b11,2b24)" with three labels the
        // widths are 1, 4 and 4, the offsets 0, 1 and 5, and the group width 9. A delimited
        // subfield adds 0, so the offsets only hold when allFixed stays true.
        for (std::size_t i = 0; i < formats.size(); ++i)
        {
            m_subfields.push_back(
                std::make_unique<CDataDescriptiveSubfield>(formats[i], static_cast<int>(i), m_twoByte));
            m_widths.push_back(m_subfields.back()->GetWidth());
            m_types.push_back(m_subfields.back()->GetType());
            m_shapes.push_back({m_widths.back(), m_types.back()});
            // The last subfield points back to the first, which matches a reader going on to the
            // next repetition of the group.
            const auto next = static_cast<std::uint32_t>(i + 1 < formats.size() ? i + 1 : 0);
            m_places.push_back({LabelKey(m_labels[i]), sum, m_widths.back(), m_types.back(), next});
            allFixed = allFixed && m_widths.back() > 0;
            sum += m_widths.back();
        }
        m_fixedGroupWidth = allFixed ? sum : 0;
    }
    m_allSupported = std::find(m_types.begin(), m_types.end(), eUnsupported) == m_types.end();
    m_duplicateLabels = false;
    // Compares each label with those behind it. Without subfields the loop doesn't run and the
    // flag stays false.
    for (std::size_t i = 0; i < m_subfields.size() && !m_duplicateLabels; ++i)
        m_duplicateLabels =
            std::find(m_labels.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      m_labels.begin() + static_cast<std::ptrdiff_t>(m_subfields.size()),
                      m_labels[i]) != m_labels.begin() + static_cast<std::ptrdiff_t>(m_subfields.size());
    m_distinctLabelKeys =
        !m_duplicateLabels &&
        std::none_of(m_places.begin(), m_places.end(), [](const SPlace& place) { return place.key == 0; });
    // The remembered index belongs to the previous tables and could lie outside the new ones.
    m_lastValid = false;
    return true;
}

std::ptrdiff_t CDataDescriptiveField::SearchSubfield(std::string_view label, std::uint64_t key) const
{
    // A label given twice names its last subfield, as a map filled in order would. Labels of 1 to 7 bytes
    // and the empty label compare as numbers.
    for (std::size_t i = m_subfields.size(); i-- > 0;)
    {
        if (key != 0 ? m_places[i].key == key : SameText(m_labels[i], label))
        {
            // Remembered so that FindSubfieldIndex can answer a repeat of this label, or the one
            // after it, without a search. A failed search leaves the old position in place.
            m_lastSubfield = i;
            m_lastValid = true;
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

bool CDataDescriptiveField::GetSubfieldIndex(std::string_view label, int& index) const
{
    const CDataDescriptiveSubfield* subfield = FindSubfield(label);
    // On failure index keeps the caller's value.
    if (subfield == nullptr)
        return false;
    index = subfield->GetIndex();
    return true;
}

SubfieldType CDataDescriptiveField::GetSubfieldType(std::string_view label) const
{
    const CDataDescriptiveSubfield* subfield = FindSubfield(label);
    // An unknown label and a label with an unsupported format give the same answer here.
    return subfield != nullptr ? subfield->GetType() : eUnsupported;
}
} // namespace iso8211
