#pragma once
// Writes ISO 8211 files for tests and tools: a data descriptive record and data records with any
// leader, directory and field bytes a test needs, well formed or deliberately damaged. Field bytes are
// written as given, so malformed descriptors, formats and subfields can be fed to a reader.
//
// Bytes are held in std::string; AsBytes views them as the reader's span.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zvtest
{
inline std::span<const std::byte> AsBytes(std::string_view bytes)
{
    return {reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()};
}

inline constexpr char kUnitTerminator = 0x1F;
inline constexpr char kFieldTerminator = 0x1E;

// The bytes of one field's value, subfield by subfield; Build appends the field terminator.
class FieldBuilder
{
public:
    // Binary, least significant byte first (b11, b12, b14 and the signed b21, b22, b24).
    FieldBuilder& b1(std::uint8_t value) { return Lsb(value, 1); }
    FieldBuilder& b2(std::uint16_t value) { return Lsb(value, 2); }
    FieldBuilder& b4(std::uint32_t value) { return Lsb(value, 4); }
    FieldBuilder& s4(std::int32_t value) { return Lsb(static_cast<std::uint32_t>(value), 4); }
    FieldBuilder& Lsb(std::uint64_t value, int width);
    // Binary, most significant byte first (B12, B14).
    FieldBuilder& Msb(std::uint64_t value, int width);
    // A bit string B(n): the bytes as given.
    FieldBuilder& Bits(std::string_view bytes) { return Raw(bytes); }
    // A record name (RCNM, RCID) as the 5 bytes of a B(40) pointer.
    FieldBuilder& Name(std::uint8_t rcnm, std::uint32_t rcid) { return b1(rcnm).b4(rcid); }
    // A delimited text subfield (A, I, R): the text and a unit terminator.
    FieldBuilder& A(std::string_view text);
    // A fixed-width text subfield (A(n), I(n), R(n)): the text cut or padded with blanks to the width.
    FieldBuilder& Fixed(std::string_view text, std::size_t width);
    // A delimited two-byte text subfield: UTF-16LE units and the unit terminator 1F 00.
    FieldBuilder& Ucs2(std::u16string_view text);
    FieldBuilder& Raw(std::string_view bytes);
    FieldBuilder& UT() { return Raw(std::string_view(&kUnitTerminator, 1)); }

    // Without the field terminator (a truncated field), or with the two-byte terminator 1E 00.
    FieldBuilder& NoTerminator();
    FieldBuilder& TwoByteTerminator();

    std::string Build() const;

private:
    std::string m_bytes;
    enum class ETerminator
    {
        OneByte,
        TwoByte,
        None
    } m_terminator = ETerminator::OneByte;
};

// The leader and entry map of one record.
struct SLeader
{
    char interchangeLevel = ' ';
    char leaderIdentifier = 'D';
    char inlineCodeExtension = ' ';
    char version = ' ';
    char applicationIndicator = ' ';
    std::string fieldControlLength = "  ";    // two characters, written as given
    std::string extendedCharacterSet = "   "; // three characters
    int sizeOfFieldLength = 0;                // 0: the fewest digits that hold every length
    int sizeOfFieldPosition = 0;              // 0: the fewest digits that hold every position
    int sizeOfFieldTag = 4;
    // Write 00000 as the record length, so a reader takes it from the directory; a record longer than
    // 99999 bytes always does.
    bool lengthFromDirectory = false;
    bool directoryTerminator = true;
};

// Any record: a leader, a directory of the fields in the order added, the field area.
class RecordWriter
{
public:
    SLeader& Leader() { return m_leader; }
    void AddField(std::string tag, std::string bytes)
    {
        m_fields.emplace_back(std::move(tag), std::move(bytes));
    }
    std::string Build() const;

private:
    SLeader m_leader;
    std::vector<std::pair<std::string, std::string>> m_fields;
};

// One field's description in the DDR.
struct SFieldDescription
{
    std::string name;
    std::string descriptor; // "*YCOO!XCOO"
    std::string formats;    // "(2b24)"
    // Field controls as written; empty: "1600;&" ("2600;&" for a repeating descriptor) followed by the
    // escape sequence, cut to the field control length.
    std::string controls;
    std::string escape = "   "; // "%/A" marks two-byte text
};

class DdrBuilder
{
public:
    // Interchange level 3, inline code extension 'E', field control length 9, as chart cells have.
    DdrBuilder();

    DdrBuilder& InterchangeLevel(char level);
    DdrBuilder& FieldControlLength(int length);
    DdrBuilder& InlineCodeExtension(char indicator);
    SLeader& Leader() { return m_writer.Leader(); }

    // The field control field 0000: its controls, the title and, at level 3, the root tag and the
    // parent-child pairs.
    DdrBuilder& ControlField(std::string_view title, std::string_view rootTag = {},
                             const std::vector<std::pair<std::string, std::string>>& pairs = {});
    DdrBuilder& Field(std::string tag, const SFieldDescription& description);
    DdrBuilder& Field(std::string tag, std::string name, std::string descriptor, std::string formats);
    // A field description written as given, terminator included.
    DdrBuilder& RawField(std::string tag, std::string bytes);

    std::string Build() const;

private:
    RecordWriter m_writer;
    int m_fieldControlLength = 9;
};

class RecordBuilder
{
public:
    RecordBuilder& Field(std::string tag, const FieldBuilder& field);
    // Field bytes written as given, terminator included or not.
    RecordBuilder& RawField(std::string tag, std::string bytes);
    SLeader& Leader() { return m_writer.Leader(); }
    std::string Build() const;

private:
    RecordWriter m_writer;
};
} // namespace zvtest
