#pragma once
// The chart-data view of one ISO 8211 data record: what every record kind shares (its record name, the
// base validity check, the text dump) and the typed readers that turn a subfield into an integer or a
// text whatever its storage form: binary in either byte order, or text.
//
// Readers never throw for bad data: they return an access status, 5 when the storage form doesn't fit
// the reader, 6 when a text is not a number of the reader's range, 8 when the subfield is empty; the
// output is written only with status 9.

#include "iso8211/Record.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextStream;

namespace pmx
{
class CLogger;
}

namespace s57
{
struct SCheckSettings;

// The record name as it lies in a binary record: RCNM (the kind of record) and RCID.
struct RecordName
{
    std::uint8_t RCNM = 0;
    std::uint32_t RCID = 0;
};

// The long name of a feature.
struct LongForeignPointer
{
    std::uint16_t AGEN = 0;
    std::uint32_t FIDN = 0;
    std::uint16_t FIDS = 0;

    friend bool operator==(const LongForeignPointer&, const LongForeignPointer&) = default;
    // The 8 bytes read as one signed little-endian number (AGEN lowest, FIDS highest): the order in
    // which features keyed by long name come out.
    std::int64_t GetKey() const
    {
        return static_cast<std::int64_t>(std::uint64_t{AGEN} | std::uint64_t{FIDN} << 16 |
                                         std::uint64_t{FIDS} << 48);
    }
    friend bool operator<(const LongForeignPointer& a, const LongForeignPointer& b)
    {
        return a.GetKey() < b.GetKey();
    }
};

// "DP 0000000042": the kind's abbreviation (?? for an unknown kind) and RCID in ten digits.
QString FormatRecordName(const RecordName& name);
// "550 0000001234 00001": AGEN, FIDN in ten digits, FIDS in five.
// `lead` (ASCII, at most 32 characters) goes before it, in the same allocation.
QString FormatLongForeignPointer(const LongForeignPointer& name, std::string_view lead = {});
// One-byte text of the file as text; empty for a count of 0 or less.
QString TextFromBytes(const std::byte* bytes, int count);

class CDataRecord : public iso8211::CDataRecord
{
public:
    // As for iso8211::CDataRecord: the bytes and the DDR are not owned and must outlive the record.
    CDataRecord(iso8211::Bytes data, const iso8211::CDataDescriptiveRecord* ddr);

    // Throws env::CExceptionUser when the record is not well formed: its length, its record name and a
    // single level one field. The record kinds add their own checks, which use the expected product,
    // exchange purpose, log and check settings; the base ignores them.
    virtual void CheckValidity(int expectedProduct, int expectedExchangePurpose, pmx::CLogger& log,
                               const SCheckSettings& settings) const;
    // The base writes nothing; flag 0x40 asks the record kinds for their one-line layout.
    virtual void DumpText(QTextStream& out, unsigned flags) const;

    // The five bytes at RCNM of the level one field; RCNM must be binary, least significant byte first,
    // with the four bytes of RCID after it in the field, else status 5.
    iso8211::AccessStatus GetRecordName(RecordName& name) const;
    // Keeps a name read with status 9 by another record over the same bytes and descriptions, as if read
    // here: for the loader's records whose checks ran on such a record elsewhere.
    void KeepRecordName(const RecordName& name) const
    {
        m_name = name;
        m_nameStatus = iso8211::eDataValid;
        m_nameRead = true;
    }

    iso8211::AccessStatus GetString(QString& value, std::string_view tag, int occurrence,
                                    std::string_view label, int repeat) const;
    iso8211::AccessStatus GetU8(std::uint8_t& value, std::string_view tag, int occurrence,
                                std::string_view label, int repeat) const;
    iso8211::AccessStatus GetU16(std::uint16_t& value, std::string_view tag, int occurrence,
                                 std::string_view label, int repeat) const;
    iso8211::AccessStatus GetU32(std::uint32_t& value, std::string_view tag, int occurrence,
                                 std::string_view label, int repeat) const;
    iso8211::AccessStatus GetS32(std::int32_t& value, std::string_view tag, int occurrence,
                                 std::string_view label, int repeat) const;

    // The text forms: decimal, or hexadecimal after 0x within the reader's width; leading zeros are
    // skipped so they never make an octal number.
    static iso8211::AccessStatus ParseU8Text(std::uint8_t& value, const std::byte* bytes, int count);
    static iso8211::AccessStatus ParseU16Text(std::uint16_t& value, const std::byte* bytes, int count);
    static iso8211::AccessStatus ParseU32Text(std::uint32_t& value, const std::byte* bytes, int count);
    static iso8211::AccessStatus ParseS32Text(std::int32_t& value, const std::byte* bytes, int count);
    // An IEEE double of 8 bytes in either byte order, or a text read by the C library: status 8 for
    // blanks only, 6 for a text that is not wholly a finite number, 5 for any other form.
    static iso8211::AccessStatus ReadDouble(double& value, const std::byte* address, std::uint32_t length,
                                            iso8211::SubfieldType type);
    // GetU8's reading of a subfield already located with status 9.
    static iso8211::AccessStatus U8Of(std::uint8_t& value, const SSubfield& subfield);
    // GetU16's reading of a subfield already located with status 9: CFieldIterator::AppendAttribute's
    // reading of ATTL.
    static iso8211::AccessStatus U16Of(std::uint16_t& value, const SSubfield& subfield);

    // Every repeat of every occurrence of a field, in order: loop on Next, then read the labels of the
    // current repeat.
    class CFieldIterator
    {
    public:
        CFieldIterator(const CDataRecord& record, std::string_view tag);

        bool Next();
        iso8211::AccessStatus GetSubfieldData(const std::byte*& address, std::uint32_t& length,
                                              iso8211::SubfieldType& type, std::string_view label) const;
        iso8211::AccessStatus LocateSubfield(iso8211::CDataRecord::SSubfield& subfield,
                                             std::string_view label) const;
        // ATTL as GetU16 reads it, ATVL as GetString does; the status of the code unless that is 9.
        iso8211::AccessStatus GetAttribute(std::uint16_t& code, QString& value) const;
        // GetAttribute's value appended to `texts`, which grow only when the status is 9.
        iso8211::AccessStatus AppendAttribute(std::uint16_t& code, QString& texts) const;
        iso8211::AccessStatus GetS32(std::int32_t& value, std::string_view label) const;
        iso8211::AccessStatus GetU8(std::uint8_t& value, std::string_view label) const;
        // The repeats of all occurrences; doesn't move the iterator.
        unsigned GetTotalRepeatCount() const;
        // Where the current repeat lies, for the record's own readers.
        int GetOccurrence() const { return m_occurrence; }
        int GetRepeatIndex() const { return m_walking ? m_repeat : -1; }

    private:
        void StartOccurrence();
        // ATTL read into code, then ATVL located; the status of the code unless that is 9.
        iso8211::AccessStatus LocateAttribute(std::uint16_t& code, iso8211::CDataRecord::SSubfield& atvl) const;
        // The current repeat's subfields as the record's queries answer them for the same label and repeat,
        // read in one pass over the field by a cursor.
        struct SRead
        {
            iso8211::AccessStatus status = iso8211::eDataValid;
            iso8211::CDataRecord::SSubfield subfield;
        };
        // Groups are a few subfields: they are kept in place, larger ones in m_wideGroup.
        static constexpr std::size_t kGroupInPlace = 8;
        const SRead* Group() const
        {
            return m_groupSize <= kGroupInPlace ? m_groupInPlace : m_wideGroup.data();
        }

        const CDataRecord* m_record;
        std::string m_tag;
        int m_occurrences = 0;
        int m_occurrence = 0;
        // While an occurrence is walked: its repeats as the record counts them, and the current one.
        bool m_walking = false;
        int m_repeats = 0;
        int m_repeat = -1;
        std::optional<iso8211::CSubfieldCursor> m_cursor;
        // Written as each group is read, so never initialised: most iterators read no group.
        union
        {
            SRead m_groupInPlace[kGroupInPlace];
        };
        std::vector<SRead> m_wideGroup;
        std::size_t m_groupSize = 0;
        bool m_groupRead = false;
    };

private:
    // The subfield's value by storage form: binary of `width` bytes, or its text with leading blanks
    // skipped. Status 9, or the status that ends the read.
    struct SValue;
    static iso8211::AccessStatus ValueOf(SValue& value, std::size_t width, const SSubfield& subfield);
    // An integer of sizeof(T) bytes in binary form, or its text read by parse, from a subfield located
    // with `located`.
    template <class T>
    static iso8211::AccessStatus IntegerOf(T& value,
                                           iso8211::AccessStatus (*parse)(T&, const std::byte*, int),
                                           iso8211::AccessStatus located, const SSubfield& subfield);
    template <class T>
    iso8211::AccessStatus ReadInteger(T& value, iso8211::AccessStatus (*parse)(T&, const std::byte*, int),
                                      std::string_view tag, int occurrence, std::string_view label,
                                      int repeat) const;
    static iso8211::AccessStatus StringOf(QString& value, iso8211::AccessStatus located,
                                          const SSubfield& subfield);
    static iso8211::AccessStatus AppendStringOf(QString& texts, iso8211::AccessStatus located,
                                                const SSubfield& subfield);

    iso8211::AccessStatus ReadRecordName(RecordName& name) const;
    // The record name is asked for by the checks, the loader and every message about the record: it is
    // read once.
    mutable bool m_nameRead = false;
    mutable iso8211::AccessStatus m_nameStatus = iso8211::eDataValid;
    mutable RecordName m_name;
};
} // namespace s57
