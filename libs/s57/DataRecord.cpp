/*
 * Decodes names, texts and numbers from the subfields of ISO 8211 records. A getter locates a
 * subfield by tag, occurrence, label and repeat, and a shared decoder then reads it according to
 * its stored type; CFieldIterator feeds the same decoders from repeats it reads in sequence. The
 * status of the search goes into the decoder, which returns a failure unchanged, so the two steps
 * can be chained. Getters report failure by status and leave the number or text they could not
 * read as it was; CheckValidity throws instead.
 */
#include "s57/DataRecord.h"

#include "env/Exception.h"
#include "iso8211/ClibNumbers.h"
#include "s57/RecordChecks.h"
#include "win/CodePage.h"

#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;
using iso8211::AccessStatus;

namespace s57
{
namespace
{
// Every result has exactly two characters, the one for an unknown code included; the buffer in
// FormatRecordName counts on that.
const char* Abbreviation(std::uint8_t rcnm)
{
    switch (rcnm)
    {
    case 10:
        return "DS";
    case 20:
        return "DP";
    case 100:
        return "FE";
    case 110:
        return "VI";
    case 120:
        return "VC";
    case 130:
        return "VE";
    case 140:
        return "VF";
    default:
        return "??";
    }
}

// The value in decimal, zero-padded to width; returns the end.
char* PutDecimal(char* out, std::uint32_t value, int width)
{
    // The largest 32-bit value, 4294967295, has ten digits, so the conversion cannot run out of
    // room.
    char digits[10];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    // 123 at width 10 gets seven zeros first. Width is a minimum: a longer number is written
    // whole, and width 0 adds nothing.
    for (auto k = end - digits; k < width; ++k)
        *out++ = '0';
    return std::copy(static_cast<const char*>(digits), end, out);
}

// Reads an unsigned number with its most significant byte first: the bytes 01 02 give 1 * 256 + 2
// = 258. More than eight bytes would push the first ones out of the result.
std::uint64_t Msb(const std::byte* bytes, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | std::to_integer<std::uint64_t>(bytes[i]);
    return value;
}

// How long a number's text may be for one integer width. For 16 bits it is {5, 4, false}: five
// decimal digits, or four hexadecimal characters such as 0xFF.
struct STextLimits
{
    std::size_t digits; // characters of a decimal text, without sign
    std::size_t hex;    // characters of a hexadecimal text with its 0x; 0: refused
    // Chooses the signed or unsigned conversion, and with it which of ParseText's two outputs
    // receives the number.
    bool isSigned;
};

// The text parsers' shared steps; `unsignedValue` or `signedValue` receives the number.
AccessStatus ParseText(const STextLimits& limits, const std::byte* bytes, int count,
                       std::uint32_t& unsignedValue, std::int32_t& signedValue)
{
    // A negative count must not reach the cast, where it would become a huge length.
    std::string_view text(reinterpret_cast<const char*>(bytes),
                          count > 0 ? static_cast<std::size_t>(count) : 0);
    // A bare 0x is too short to count as hexadecimal; it loses its zero below and fails as the
    // text x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex)
    {
        if (limits.hex == 0 || text.size() > limits.hex)
            return iso8211::eStorageMismatch;
    }
    else if (!text.empty() && text[0] == '0')
    {
        // Leading zeros go first, so that 010 is ten and not an octal eight.
        const std::size_t first = text.find_first_not_of('0');
        // Removing the zeros of a text such as 000 would leave nothing to convert, so zero is
        // answered here.
        if (first == std::string_view::npos)
        {
            unsignedValue = 0;
            signedValue = 0;
            return iso8211::eDataValid;
        }
        // The length test comes after this, so 00042 passes as an 8-bit number although only three
        // digits are allowed.
        text.remove_prefix(first);
    }
    // A sign and the zeros right after it do not count as digits: for +007 with three digits
    // allowed, the limit grows to 3 + 1 + 2 = 6, and the four characters pass.
    std::size_t limit = limits.digits;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
    {
        ++limit;
        for (std::size_t i = 1; i < text.size() && text[i] == '0'; ++i)
            ++limit;
    }
    // Too many characters is a storage mismatch, whereas a text of acceptable length that is no
    // number, or is out of range, is a bad number.
    if (text.size() > limit)
        return iso8211::eStorageMismatch;
    // Decimal unless written as hexadecimal: a sign followed by 0 (-012) is not an octal number.
    const std::string_view digits =
        !text.empty() && (text[0] == '+' || text[0] == '-') ? text.substr(1) : text;
    // Base 0 lets the conversion recognise the 0x itself. It is used for that form alone, because
    // base 0 would also read a plain leading zero as octal.
    const int base = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 0 : 10;
    std::size_t consumed = 0;
    if (limits.isSigned)
        signedValue = iso8211::Strtol32(text, base, consumed);
    else
        unsignedValue = iso8211::Strtoul32(text, base, consumed);
    // The whole text has to be the number; with 12 followed by a space, the space is left over and
    // the text is refused.
    if (consumed == 0 || consumed != text.size())
        return iso8211::eBadNumber;
    return iso8211::eDataValid;
}
} // namespace

// Formatted by hand: a load names every record it reads, and the general formatter cost more than
// reading the record.
QString FormatRecordName(const RecordName& name)
{
    // Two letters, a space and at most ten digits make 13 characters.
    char text[16];
    const char* abbreviation = Abbreviation(name.RCNM);
    char* out = std::copy(abbreviation, abbreviation + std::strlen(abbreviation), text);
    *out++ = ' ';
    // RCNM 110 with RCID 123 becomes VI 0000000123.
    out = PutDecimal(out, name.RCID, 10);
    return QString::fromLatin1(text, out - text);
}

QString FormatLongForeignPointer(const LongForeignPointer& name, std::string_view lead)
{
    // Room for the longest case: 32 characters of lead, three numbers of up to ten digits and two
    // spaces are 32 + 30 + 2 = 64. The cut of the lead below is what keeps this true.
    char text[64];
    lead = lead.substr(0, 32);
    char* out = std::copy(lead.begin(), lead.end(), text);
    // AGEN 550, FIDN 12 and FIDS 3 give 550 0000000012 00003 after the lead.
    out = PutDecimal(out, name.AGEN, 0);
    *out++ = ' ';
    out = PutDecimal(out, name.FIDN, 10);
    *out++ = ' ';
    out = PutDecimal(out, name.FIDS, 5);
    return QString::fromLatin1(text, out - text);
}

namespace
{
// A two-byte text's UTF-16 units, low byte first, taken as they are; never more than the field holds.
std::size_t TwoByteUnits(const iso8211::CDataRecord::SSubfield& subfield)
{
    // The length is taken as a number of units, not bytes: a length of 10 with 12 bytes left in
    // the field gives 6.
    return std::min<std::size_t>(subfield.length, subfield.rest.size() / 2);
}

void PutTwoByteUnits(QChar* out, const iso8211::CDataRecord::SSubfield& subfield, std::size_t count)
{
    // The caller provides room for count units and takes count from TwoByteUnits, which keeps the
    // reads inside the field.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = QChar(static_cast<char16_t>(check::LittleEndian(subfield.address + 2 * i, 2)));
}
} // namespace

QString TextFromBytes(const std::byte* bytes, int count)
{
    // Also catches a negative count before it is cast to an unsigned size.
    if (count <= 0)
        return {};
    return win::DecodeCp1252(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

CDataRecord::CDataRecord(iso8211::Bytes data, const iso8211::CDataDescriptiveRecord* ddr)
    : iso8211::CDataRecord(data, ddr)
{
}

// Tests the record's length, its name and the single occurrence of its first field after the
// identifier, in that order, and throws at the first failure. The log and the settings go unused,
// so no check policy can soften these failures.
void CDataRecord::CheckValidity(int, int, pmx::CLogger&, const SCheckSettings&) const
{
    // The line is a parameter because __LINE__ inside the lambda would be the same for every
    // failure.
    const auto fail = [](const QString& description, const QString& details, int line)
    { throw env::CExceptionUser(description, details, QStringLiteral(__FILE__), line); };
    const auto withStatus = [](const char16_t* description, AccessStatus status)
    { return QString::fromUtf16(description) + QString::fromLatin1(iso8211::GetStatusText(status)); };
    std::uint32_t length = 0;
    // Only the success matters here; the length itself is not used further.
    if (!GetRecordLength(length))
        fail(u"Unable to correctly read the record length."_s,
             u"The record's leader gives no length that the data holds."_s, __LINE__);
    std::string_view tag;
    // Read ahead of the name, so that a failure to read the name can say which field it was looked
    // for in. The status is kept because the tag means nothing without it.
    const bool tagged = GetLevelOneFieldTag(tag) == iso8211::eDataValid;
    // Made only for a failure's text: every record of a cell passes here.
    const auto tagText = [&tag]
    { return QString::fromLatin1(tag.data(), static_cast<qsizetype>(tag.size())); };
    RecordName name;
    if (const AccessStatus status = GetRecordName(name); status != iso8211::eDataValid)
        fail(withStatus(u"Unable to correctly retrieve the foreign pointer. ", status),
             tagged ? u"Subfield RCNM of field %1"_s.arg(tagText())
                    : u"The record has no field after its record identifier field."_s,
             __LINE__);
    if (const AccessStatus status = GetLevelOneFieldTag(tag); status != iso8211::eDataValid)
        fail(withStatus(u"Unable to read the level one Field Tag. ", status),
             u"The record has no field after its record identifier field."_s, __LINE__);
    int count = 0;
    if (const AccessStatus status = GetFieldCount(count, tag); status != iso8211::eDataValid)
        fail(withStatus(u"Unable to read the field tag repeat count. ", status), u"Field %1"_s.arg(tagText()),
             __LINE__);
    // The record name is taken from occurrence 0 of this field, so a second occurrence would go
    // unnoticed there.
    if (count >= 2)
        fail(u"Illegal repeating field tags found."_s,
             u"Field %1 occurs %2 times."_s.arg(tagText()).arg(count), __LINE__);
}

void CDataRecord::DumpText(QTextStream&, unsigned) const {}

AccessStatus CDataRecord::GetRecordName(RecordName& name) const
{
    // The name is read once and the outcome kept, failure included: a record whose name cannot be
    // read returns the same status each time without another search. These members change although
    // the method is const.
    if (!m_nameRead)
    {
        m_nameStatus = ReadRecordName(m_name);
        m_nameRead = true;
    }
    // On failure the caller's name stays untouched.
    if (m_nameStatus == iso8211::eDataValid)
        name = m_name;
    return m_nameStatus;
}

AccessStatus CDataRecord::ReadRecordName(RecordName& name) const
{
    std::string_view tag;
    if (const AccessStatus status = GetLevelOneFieldTag(tag); status != iso8211::eDataValid)
        return status;
    SSubfield rcnm;
    if (const AccessStatus status = LocateSubfield(rcnm, tag, 0, "RCNM", 0); status != iso8211::eDataValid)
        return status;
    // One lookup serves both parts of the name: RCNM takes one byte and RCID the four right after
    // it, so five bytes must be left in the field.
    if (rcnm.type != iso8211::eBinaryLsb || rcnm.rest.size() < 5)
        return iso8211::eStorageMismatch;
    name.RCNM = std::to_integer<std::uint8_t>(rcnm.rest[0]);
    // The bytes 6E 7B 00 00 00 give RCNM 110 and RCID 123.
    name.RCID = static_cast<std::uint32_t>(check::LittleEndian(rcnm.rest.data() + 1, 4));
    return iso8211::eDataValid;
}

// What ValueOf found: a finished number in binary, or, when text is true, the characters still to
// be parsed. The pointer leads into the record's own data and holds no copy.
struct CDataRecord::SValue
{
    bool text = false;
    std::uint64_t binary = 0;
    const std::byte* bytes = nullptr;
    int count = 0;
};

AccessStatus CDataRecord::ValueOf(SValue& value, std::size_t width, const SSubfield& subfield)
{
    switch (subfield.type)
    {
    case iso8211::eBinaryLsb:
    case iso8211::eBinaryMsb:
        // A binary number of another width is refused, not widened: a two-byte subfield asked for
        // as 32 bits is a storage mismatch.
        if (subfield.length != width)
            return iso8211::eStorageMismatch;
        value.binary = subfield.type == iso8211::eBinaryLsb ? check::LittleEndian(subfield.address, width)
                                                            : Msb(subfield.address, width);
        return iso8211::eDataValid;
    case iso8211::eText:
    {
        // Leading spaces are padding. A subfield of spaces alone, or of length zero, counts as
        // empty and not as a bad number. Trailing spaces stay in the text and make the parser
        // refuse it.
        std::uint32_t skip = 0;
        while (skip < subfield.length && subfield.address[skip] == std::byte{' '})
            ++skip;
        if (skip == subfield.length)
            return iso8211::eSubfieldEmpty;
        value.text = true;
        value.bytes = subfield.address + skip;
        value.count = static_cast<int>(subfield.length - skip);
        return iso8211::eDataValid;
    }
    default:
        return iso8211::eStorageMismatch;
    }
}

AccessStatus CDataRecord::GetString(QString& value, std::string_view tag, int occurrence,
                                    std::string_view label, int repeat) const
{
    SSubfield subfield;
    const AccessStatus located = LocateSubfield(subfield, tag, occurrence, label, repeat);
    return StringOf(value, located, subfield);
}

// Takes the search's status and the subfield apart, so that GetString and the iterator's
// GetAttribute share it. The subfield is looked at only when the status is valid.
AccessStatus CDataRecord::StringOf(QString& value, AccessStatus located, const SSubfield& subfield)
{
    if (located != iso8211::eDataValid)
        return located;
    if (subfield.type == iso8211::eText)
    {
        value = TextFromBytes(subfield.address, static_cast<int>(subfield.length));
        return iso8211::eDataValid;
    }
    if (subfield.type == iso8211::eTwoByteText)
    {
        const std::size_t count = TwoByteUnits(subfield);
        // The units need no initial value, as the next call writes all of them.
        QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
        PutTwoByteUnits(text.data(), subfield, count);
        value = text;
        return iso8211::eDataValid;
    }
    return iso8211::eStorageMismatch;
}

// Accepts the same types as StringOf but writes at the end of an existing string, which saves a
// temporary string for each value. On failure the string keeps its length and content.
AccessStatus CDataRecord::AppendStringOf(QString& texts, AccessStatus located, const SSubfield& subfield)
{
    if (located != iso8211::eDataValid)
        return located;
    if (subfield.type == iso8211::eText)
    {
        if (static_cast<int>(subfield.length) > 0) // as TextFromBytes takes it
            win::AppendCp1252(texts, reinterpret_cast<const char*>(subfield.address), subfield.length);
        return iso8211::eDataValid;
    }
    if (subfield.type == iso8211::eTwoByteText)
    {
        const std::size_t count = TwoByteUnits(subfield);
        // Must be taken before the resize, as it marks where the new units begin.
        const qsizetype start = texts.size();
        texts.resize(start + static_cast<qsizetype>(count));
        PutTwoByteUnits(texts.data() + start, subfield, count);
        return iso8211::eDataValid;
    }
    return iso8211::eStorageMismatch;
}

// Turns a located subfield into an integer of T's width, whether it is stored as binary or as
// text. The parser passed in is used for text only and brings the limits of its type.
template <class T>
AccessStatus CDataRecord::IntegerOf(T& value, AccessStatus (*parse)(T&, const std::byte*, int),
                                    AccessStatus located, const SSubfield& subfield)
{
    if (located != iso8211::eDataValid)
        return located;
    // Nearly every number of a cell is binary of the reader's width, least significant byte first: read
    // here, as ValueOf reads it.
    if (subfield.type == iso8211::eBinaryLsb && subfield.length == sizeof(T))
    {
        // The bit pattern goes through an unsigned 32-bit value, so FF FF FF FF read as a signed
        // 32-bit number is -1.
        value = static_cast<T>(static_cast<std::uint32_t>(check::LittleEndian(subfield.address, sizeof(T))));
        return iso8211::eDataValid;
    }
    // What remains is the other byte order, text, and the types or widths that ValueOf refuses.
    SValue read;
    if (const AccessStatus status = ValueOf(read, sizeof(T), subfield); status != iso8211::eDataValid)
        return status;
    if (!read.text)
    {
        value = static_cast<T>(static_cast<std::uint32_t>(read.binary));
        return iso8211::eDataValid;
    }
    return parse(value, read.bytes, read.count);
}

template <class T>
AccessStatus CDataRecord::ReadInteger(T& value, AccessStatus (*parse)(T&, const std::byte*, int),
                                      std::string_view tag, int occurrence, std::string_view label,
                                      int repeat) const
{
    SSubfield subfield;
    const AccessStatus located = LocateSubfield(subfield, tag, occurrence, label, repeat);
    return IntegerOf(value, parse, located, subfield);
}

AccessStatus CDataRecord::GetU8(std::uint8_t& value, std::string_view tag, int occurrence,
                                std::string_view label, int repeat) const
{
    return ReadInteger(value, &ParseU8Text, tag, occurrence, label, repeat);
}

AccessStatus CDataRecord::GetU16(std::uint16_t& value, std::string_view tag, int occurrence,
                                 std::string_view label, int repeat) const
{
    return ReadInteger(value, &ParseU16Text, tag, occurrence, label, repeat);
}

AccessStatus CDataRecord::GetU32(std::uint32_t& value, std::string_view tag, int occurrence,
                                 std::string_view label, int repeat) const
{
    return ReadInteger(value, &ParseU32Text, tag, occurrence, label, repeat);
}

AccessStatus CDataRecord::GetS32(std::int32_t& value, std::string_view tag, int occurrence,
                                 std::string_view label, int repeat) const
{
    return ReadInteger(value, &ParseS32Text, tag, occurrence, label, repeat);
}

// Hexadecimal text is refused for this width. Three digits can still be too much: 300 passes the
// length limit and fails the range test.
AccessStatus CDataRecord::ParseU8Text(std::uint8_t& value, const std::byte* bytes, int count)
{
    std::uint32_t number = 0;
    std::int32_t unused = 0;
    const AccessStatus status = ParseText({3, 0, false}, bytes, count, number, unused);
    if (status != iso8211::eDataValid)
        return status;
    if (number > 255)
        return iso8211::eBadNumber;
    value = static_cast<std::uint8_t>(number);
    return status;
}

// 70000 has the permitted five digits but lies above 65535, so the range test is needed here too.
AccessStatus CDataRecord::ParseU16Text(std::uint16_t& value, const std::byte* bytes, int count)
{
    std::uint32_t number = 0;
    std::int32_t unused = 0;
    const AccessStatus status = ParseText({5, 4, false}, bytes, count, number, unused);
    if (status != iso8211::eDataValid)
        return status;
    if (number > 65535)
        return iso8211::eBadNumber;
    value = static_cast<std::uint16_t>(number);
    return status;
}

// The limit of eight characters includes the 0x, so the longest hexadecimal form is like 0xFFFFFF.
// The number already has the target's width, so no narrowing test follows.
AccessStatus CDataRecord::ParseU32Text(std::uint32_t& value, const std::byte* bytes, int count)
{
    std::uint32_t number = 0;
    std::int32_t unused = 0;
    const AccessStatus status = ParseText({10, 8, false}, bytes, count, number, unused);
    if (status == iso8211::eDataValid)
        value = number;
    return status;
}

// Same limits as the unsigned parser; a sign does not use up one of the ten digits.
AccessStatus CDataRecord::ParseS32Text(std::int32_t& value, const std::byte* bytes, int count)
{
    std::uint32_t unused = 0;
    std::int32_t number = 0;
    const AccessStatus status = ParseText({10, 8, true}, bytes, count, unused, number);
    if (status == iso8211::eDataValid)
        value = number;
    return status;
}

// Accepts an eight-byte binary number in either byte order, or a decimal text. Other binary widths
// end as a storage mismatch.
AccessStatus CDataRecord::ReadDouble(double& value, const std::byte* address, std::uint32_t length,
                                     iso8211::SubfieldType type)
{
    if ((type == iso8211::eBinaryLsb || type == iso8211::eBinaryMsb) && length == 8)
    {
        const std::uint64_t bits =
            type == iso8211::eBinaryLsb ? check::LittleEndian(address, 8) : Msb(address, 8);
        double number = 0;
        // Copying the bits reinterprets them as a double; a pointer cast would break the
        // language's aliasing rules.
        std::memcpy(&number, &bits, sizeof number);
        value = number;
        return iso8211::eDataValid;
    }
    if (type != iso8211::eText)
        return iso8211::eStorageMismatch;
    std::uint32_t skip = 0;
    while (skip < length && address[skip] == std::byte{' '})
        ++skip;
    if (skip == length)
        return iso8211::eSubfieldEmpty;
    const std::string_view text(reinterpret_cast<const char*>(address + skip), length - skip);
    std::size_t consumed = 0;
    const double number = iso8211::StrtodC(text, consumed);
    // As with integers, the text must be used up. One that reads as infinity or as not a number is
    // refused too.
    if (consumed == 0 || consumed != text.size() || !std::isfinite(number))
        return iso8211::eBadNumber;
    value = number;
    return iso8211::eDataValid;
}

// Keeps a pointer to the record, which therefore has to outlive the iterator.
CDataRecord::CFieldIterator::CFieldIterator(const CDataRecord& record, std::string_view tag)
    : m_record(&record), m_tag(tag)
{
    // A tag that cannot be counted is treated as absent, so no cursor is made for it.
    if (record.GetFieldCount(m_occurrences, m_tag) != iso8211::eDataValid)
        m_occurrences = 0;
    if (m_occurrences > 0)
        StartOccurrence();
}

void CDataRecord::CFieldIterator::StartOccurrence()
{
    // The repeats are counted before the cursor is made, as a repeat iterator would count them.
    int count = 0;
    // A failed count becomes zero repeats, which makes Next pass over this occurrence.
    m_repeats = m_record->GetRepeatCount(count, m_tag, m_occurrence) == iso8211::eDataValid ? count : 0;
    // Next increments before it compares, so its first call arrives at repeat 0.
    m_repeat = -1;
    m_walking = true;
    m_cursor.emplace(*m_record, m_tag, m_occurrence);
}

// Moves to the next repeat and reads its subfields into the group, going on to the next occurrence
// when one is used up. With two occurrences of 2 and 1 repeats it returns true three times and
// then false. Occurrences without repeats are skipped inside the loop.
bool CDataRecord::CFieldIterator::Next()
{
    // Cleared first, so that the group of the previous repeat cannot answer for a position that
    // has not been read.
    m_groupRead = false;
    while (m_walking)
    {
        if (++m_repeat < m_repeats)
        {
            // Repeats are visited in order and each is read whole, so the cursor stands at this one.
            m_groupSize = m_cursor->GetField() != nullptr ? m_cursor->GetField()->GetSubfieldCount() : 0;
            // A group too large for the array inside the iterator goes to m_wideGroup, which must
            // be sized before its address is taken.
            if (m_groupSize > kGroupInPlace)
                m_wideGroup.resize(m_groupSize);
            SRead* group = m_groupSize <= kGroupInPlace ? m_groupInPlace : m_wideGroup.data();
            for (SRead* read = group, *end = group + m_groupSize; read != end; ++read)
            {
                // Starts from a fresh object, so nothing of the previous repeat remains in a
                // member that the cursor leaves unwritten.
                std::construct_at(read);
                // A failure is stored, not acted on: it concerns this subfield alone and is
                // reported when its label is asked for. The cursor must advance once per subfield,
                // so that a place in the group equals the subfield's index.
                read->status = m_cursor->Next(read->subfield);
            }
            m_groupRead = true;
            return true;
        }
        // Stays false once the occurrences run out, so later calls return false and the getters
        // answer that nothing was found.
        m_walking = false;
        m_cursor.reset();
        if (++m_occurrence >= m_occurrences)
            return false;
        StartOccurrence();
    }
    return false;
}

// Answers from the group that Next read, which saves a new search through the record for each
// label. Without such a group the record does the search itself.
AccessStatus CDataRecord::CFieldIterator::LocateSubfield(SSubfield& subfield, std::string_view label) const
{
    if (!m_walking)
        return iso8211::eSubfieldNotFound;
    if (!m_groupRead || m_cursor->GetField() == nullptr)
        return m_record->LocateSubfield(subfield, m_tag, m_occurrence, label, m_repeat);
    // The record's query would find the same subfield description and answer what the cursor read,
    // writing the same members.
    const iso8211::CDataDescriptiveSubfield* wanted = m_cursor->GetField()->FindSubfield(label);
    if (wanted == nullptr)
    {
        subfield.type = iso8211::eUnsupported;
        return iso8211::eSubfieldTagUnresolved;
    }
    // Next filled the group in the order of the field's description, so the index of the
    // description picks the matching read.
    const SRead& read = Group()[static_cast<std::size_t>(wanted->GetIndex())];
    // Which members are written depends on the status, and the others keep what the caller had in
    // them. Copying the whole subfield each time would change what GetSubfieldData hands back
    // after a failure.
    switch (read.status)
    {
    case iso8211::eFieldTagUnresolved:
        break;
    case iso8211::eDataValid:
    case iso8211::eSubfieldEmpty:
        subfield = read.subfield;
        break;
    case iso8211::eIndexOnNonRepeatingField:
        subfield.address = read.subfield.address;
        subfield.type = read.subfield.type;
        break;
    default:
        subfield.type = read.subfield.type;
        break;
    }
    return read.status;
}

AccessStatus CDataRecord::CFieldIterator::GetSubfieldData(const std::byte*& address, std::uint32_t& length,
                                                          iso8211::SubfieldType& type,
                                                          std::string_view label) const
{
    SSubfield subfield;
    // Seeded with the caller's values, so that members the search leaves alone return unchanged.
    subfield.address = address;
    subfield.length = length;
    subfield.type = type;
    const AccessStatus status = LocateSubfield(subfield, label);
    address = subfield.address;
    length = subfield.length;
    type = subfield.type;
    return status;
}

// Reads the attribute's code from ATTL and finds its value in ATVL without decoding it, as the two
// callers want the text in different places. The code is already set when the search for ATVL
// fails.
AccessStatus CDataRecord::CFieldIterator::LocateAttribute(std::uint16_t& code, SSubfield& atvl) const
{
    if (!m_walking)
        return iso8211::eSubfieldNotFound;
    SSubfield attl;
    // The search runs as an argument and attl is passed by reference, so the decoder sees the
    // subfield already filled in.
    const AccessStatus status = IntegerOf(code, &ParseU16Text, LocateSubfield(attl, "ATTL"), attl);
    if (status != iso8211::eDataValid)
        return status;
    return LocateSubfield(atvl, "ATVL");
}

AccessStatus CDataRecord::CFieldIterator::GetAttribute(std::uint16_t& code, QString& value) const
{
    SSubfield atvl;
    const AccessStatus located = LocateAttribute(code, atvl);
    return StringOf(value, located, atvl);
}

// The code can be new while texts is unchanged, so a caller has to go by the status before it uses
// either.
AccessStatus CDataRecord::CFieldIterator::AppendAttribute(std::uint16_t& code, QString& texts) const
{
    SSubfield atvl;
    const AccessStatus located = LocateAttribute(code, atvl);
    return AppendStringOf(texts, located, atvl);
}

AccessStatus CDataRecord::CFieldIterator::GetS32(std::int32_t& value, std::string_view label) const
{
    if (!m_walking)
        return iso8211::eSubfieldNotFound;
    SSubfield subfield;
    return IntegerOf(value, &ParseS32Text, LocateSubfield(subfield, label), subfield);
}

// For a subfield the caller has located itself. Its status is assumed valid, so the caller must
// have checked it before.
AccessStatus CDataRecord::U8Of(std::uint8_t& value, const SSubfield& subfield)
{
    return IntegerOf(value, &ParseU8Text, iso8211::eDataValid, subfield);
}

AccessStatus CDataRecord::U16Of(std::uint16_t& value, const SSubfield& subfield)
{
    return IntegerOf(value, &ParseU16Text, iso8211::eDataValid, subfield);
}

AccessStatus CDataRecord::CFieldIterator::GetU8(std::uint8_t& value, std::string_view label) const
{
    if (!m_walking)
        return iso8211::eSubfieldNotFound;
    SSubfield subfield;
    return IntegerOf(value, &ParseU8Text, LocateSubfield(subfield, label), subfield);
}

// Asks the record for each occurrence and does not touch the cursor, so it can be called at any
// point of the walk. Occurrences of 2 and 1 repeats give 3, the number of times Next succeeds on a
// new iterator.
unsigned CDataRecord::CFieldIterator::GetTotalRepeatCount() const
{
    unsigned total = 0;
    for (int occurrence = 0; occurrence < m_occurrences; ++occurrence)
    {
        int count = 0;
        // An occurrence whose count fails adds nothing, just as Next passes over it.
        if (m_record->GetRepeatCount(count, m_tag, occurrence) == iso8211::eDataValid && count > 0)
            total += static_cast<unsigned>(count);
    }
    return total;
}
} // namespace s57
