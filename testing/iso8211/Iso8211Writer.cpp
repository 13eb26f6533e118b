/*
 * Assembles ISO 8211 records in memory as byte strings. FieldBuilder gathers the value of one
 * field, while RecordBuilder and DdrBuilder turn fields and field descriptions into tagged bytes
 * and hand them to a RecordWriter. Nothing is laid out until RecordWriter::Build, which measures
 * the stored fields and then writes leader, directory and field area. Leader settings can
 * therefore change until then, except that DdrBuilder uses the field control length, and
 * ControlField also the tag size, at the moment a field is added, so set those first.
 */
#include "testing/iso8211/Iso8211Writer.h"

#include <algorithm>
#include <stdexcept>

namespace zvtest
{
namespace
{
// Pads with leading zeros: 42 in width 5 gives "00042". A number too long for its width throws,
// since a cut one would state a wrong length or position.
std::string Digits(std::uint64_t value, int width)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) > width)
        throw std::length_error("ISO 8211 writer: " + text + " does not fit in " + std::to_string(width) +
                                " digits");
    return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

int DigitCount(std::uint64_t value)
{
    return static_cast<int>(std::to_string(value).size());
}
} // namespace

FieldBuilder& FieldBuilder::Lsb(std::uint64_t value, int width)
{
    // Width may be 0 to 8, because shifting a 64-bit value by 64 or more is undefined. Lsb(0x0226,
    // 2) appends 26 02; bytes above the width are dropped.
    for (int i = 0; i < width; ++i)
        m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return *this;
}

FieldBuilder& FieldBuilder::Msb(std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        m_bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return *this;
}

FieldBuilder& FieldBuilder::A(std::string_view text)
{
    m_bytes.append(text);
    m_bytes.push_back(kUnitTerminator);
    return *this;
}

FieldBuilder& FieldBuilder::Fixed(std::string_view text, std::size_t width)
{
    std::string value(text.substr(0, width));
    value.resize(width, ' ');
    m_bytes += value;
    return *this;
}

FieldBuilder& FieldBuilder::Ucs2(std::u16string_view text)
{
    for (const char16_t unit : text)
        Lsb(unit, 2);
    m_bytes.push_back(kUnitTerminator);
    m_bytes.push_back('\0');
    return *this;
}

FieldBuilder& FieldBuilder::Raw(std::string_view bytes)
{
    m_bytes.append(bytes);
    return *this;
}

FieldBuilder& FieldBuilder::NoTerminator()
{
    m_terminator = ETerminator::None;
    return *this;
}

FieldBuilder& FieldBuilder::TwoByteTerminator()
{
    m_terminator = ETerminator::TwoByte;
    return *this;
}

std::string FieldBuilder::Build() const
{
    // Works on a copy, so the builder can be extended and built again without collecting
    // terminators.
    std::string bytes = m_bytes;
    if (m_terminator != ETerminator::None)
        bytes.push_back(kFieldTerminator);
    if (m_terminator == ETerminator::TwoByte)
        bytes.push_back('\0');
    return bytes;
}

std::string RecordWriter::Build() const
{
    std::uint64_t fieldArea = 0;
    std::uint64_t longest = 0;
    std::uint64_t lastPosition = 0;
    // Fields lie back to back, so the last one has the highest position and its start alone
    // decides the digits needed. Fields of 3 and 13 bytes give lastPosition 3 and longest 13,
    // hence one position digit and two length digits.
    for (const auto& [tag, bytes] : m_fields)
    {
        lastPosition = fieldArea;
        longest = std::max<std::uint64_t>(longest, bytes.size());
        fieldArea += bytes.size();
    }
    const int sizeOfLength =
        m_leader.sizeOfFieldLength > 0 ? m_leader.sizeOfFieldLength : DigitCount(longest);
    const int sizeOfPosition =
        m_leader.sizeOfFieldPosition > 0 ? m_leader.sizeOfFieldPosition : DigitCount(lastPosition);
    const int sizeOfTag = m_leader.sizeOfFieldTag;

    std::string directory;
    std::uint64_t position = 0;
    for (const auto& [tag, bytes] : m_fields)
    {
        // Entries have no separators, so every part needs its exact width and the tag is cut or
        // padded. The second field of the example above, tagged FRID, becomes FRID133. A size set
        // by hand that is too small makes Digits throw.
        std::string entryTag = tag;
        entryTag.resize(static_cast<std::size_t>(sizeOfTag), ' ');
        directory += entryTag + Digits(bytes.size(), sizeOfLength) + Digits(position, sizeOfPosition);
        position += bytes.size();
    }
    if (m_leader.directoryTerminator)
        directory.push_back(kFieldTerminator);

    // The leader's 24 bytes are 12 up to the field control length, 5 for the base address, 3 for
    // the character set and 4 for the entry map. This holds only while each entry map size is a
    // single digit. Unlike the record length, a base above 99999 has no zero form and throws
    // below.
    const std::uint64_t base = 24 + directory.size();
    const std::uint64_t length = base + fieldArea;
    const bool zero = m_leader.lengthFromDirectory || length > 99999;

    std::string record;
    record += zero ? "00000" : Digits(length, 5);
    record.push_back(m_leader.interchangeLevel);
    record.push_back(m_leader.leaderIdentifier);
    record.push_back(m_leader.inlineCodeExtension);
    record.push_back(m_leader.version);
    record.push_back(m_leader.applicationIndicator);
    record += m_leader.fieldControlLength.substr(0, 2);
    record.resize(12, ' ');
    record += Digits(base, 5);
    record += m_leader.extendedCharacterSet.substr(0, 3);
    record.resize(20, ' ');
    record += std::to_string(sizeOfLength) + std::to_string(sizeOfPosition) + "0" + std::to_string(sizeOfTag);
    record += directory;
    for (const auto& field : m_fields)
        record += field.second;
    return record;
}

DdrBuilder::DdrBuilder()
{
    SLeader& leader = m_writer.Leader();
    leader.interchangeLevel = '3';
    leader.leaderIdentifier = 'L';
    leader.inlineCodeExtension = 'E';
    leader.version = '1';
    leader.fieldControlLength = "09";
    leader.extendedCharacterSet = " ! ";
}

DdrBuilder& DdrBuilder::InterchangeLevel(char level)
{
    m_writer.Leader().interchangeLevel = level;
    return *this;
}

DdrBuilder& DdrBuilder::FieldControlLength(int length)
{
    // The number sizes the controls of fields added later and the leader text announces it;
    // setting the text through Leader() changes only the latter. A negative length turns into a
    // huge unsigned value and throws, as does one above 99.
    m_fieldControlLength = length;
    m_writer.Leader().fieldControlLength = Digits(static_cast<std::uint64_t>(length), 2);
    return *this;
}

DdrBuilder& DdrBuilder::InlineCodeExtension(char indicator)
{
    m_writer.Leader().inlineCodeExtension = indicator;
    return *this;
}

DdrBuilder& DdrBuilder::ControlField(std::string_view title, std::string_view rootTag,
                                     const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string controls = "0000;&   ";
    controls.resize(static_cast<std::size_t>(m_fieldControlLength), ' ');
    std::string bytes = controls + std::string(title) + kUnitTerminator;
    if (!rootTag.empty())
    {
        // The tags follow one another without separators, so each must be as wide as the leader's
        // tag size. Without a root tag the pairs are not written.
        bytes += rootTag;
        for (const auto& [parent, child] : pairs)
            bytes += parent + child;
    }
    bytes.push_back(kFieldTerminator);
    m_writer.AddField(std::string(static_cast<std::size_t>(m_writer.Leader().sizeOfFieldTag), '0'), bytes);
    return *this;
}

DdrBuilder& DdrBuilder::Field(std::string tag, const SFieldDescription& description)
{
    std::string controls = description.controls;
    if (controls.empty())
    {
        // With length 9 a '*' descriptor and the default escape give "2600;&" and three blanks;
        // length 6 cuts the escape off. Controls passed in by the caller skip this and keep their
        // own length.
        controls =
            (!description.descriptor.empty() && description.descriptor[0] == '*' ? "2600;&" : "1600;&") +
            description.escape;
        controls.resize(static_cast<std::size_t>(m_fieldControlLength), ' ');
    }
    std::string bytes = controls + description.name;
    // With other control lengths the description is just controls and name; descriptor and formats
    // are dropped.
    if (m_fieldControlLength == 6 || m_fieldControlLength == 9)
        bytes += kUnitTerminator + description.descriptor + kUnitTerminator + description.formats;
    bytes.push_back(kFieldTerminator);
    m_writer.AddField(std::move(tag), std::move(bytes));
    return *this;
}

DdrBuilder& DdrBuilder::Field(std::string tag, std::string name, std::string descriptor, std::string formats)
{
    SFieldDescription description;
    description.name = std::move(name);
    description.descriptor = std::move(descriptor);
    description.formats = std::move(formats);
    return Field(std::move(tag), description);
}

DdrBuilder& DdrBuilder::RawField(std::string tag, std::string bytes)
{
    m_writer.AddField(std::move(tag), std::move(bytes));
    return *this;
}

std::string DdrBuilder::Build() const
{
    return m_writer.Build();
}

RecordBuilder& RecordBuilder::Field(std::string tag, const FieldBuilder& field)
{
    // Stores the bytes as built now, so later changes to the FieldBuilder don't reach the record.
    m_writer.AddField(std::move(tag), field.Build());
    return *this;
}

RecordBuilder& RecordBuilder::RawField(std::string tag, std::string bytes)
{
    m_writer.AddField(std::move(tag), std::move(bytes));
    return *this;
}

std::string RecordBuilder::Build() const
{
    return m_writer.Build();
}
} // namespace zvtest
