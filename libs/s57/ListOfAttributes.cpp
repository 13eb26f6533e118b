#include "s57/ListOfAttributes.h"

#include "archive/Archive.h"
#include "env/Exception.h"
#include "iso8211/ClibNumbers.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "iso8211/Iso8211.h"
#include "s57/Catalogue.h"
#include "s57/DataRecord.h"
#include "s57/FeatureRecord.h"
#include "s57/ListValue.h"
#include "s57/RecordChecks.h"
#include "s57/VectorRecord.h"
#include "win/CodePage.h"

#include <QTextStream>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;

namespace s57
{
namespace
{
constexpr std::size_t kMaxOffset = 0xFFFF;
constexpr qsizetype KeptTextUnits = 1 << 16;
constexpr std::size_t KeptEntries = 1 << 12;

[[noreturn]] void ThrowTooLarge()
{
    throw env::CExceptionUser(u"Attributes too large"_s, QString(), u"ListOfAttributes"_s, __LINE__);
}

// A value's units up to its first 0 unit: the block ends texts there, so whatever follows could never be
// read back and would only make the block disagree with its entries.
std::size_t TextUnits(QStringView text)
{
    // A plain scan: values are short, and the library's search costs a hundred instructions a call.
    return static_cast<std::size_t>(std::find(text.begin(), text.end(), QChar(0)) - text.begin());
}

// The units of count and table, and the block's size, for pairs after `existing` entries whose values
// take `existingText` units; throws before anything is allocated when a value would start past the
// 16-bit offsets. Each value's TextUnits go to `units`, so they are counted once.
template <class Pairs>
std::size_t SizeBlock(std::size_t existing, std::size_t existingText, const Pairs& pairs, std::size_t* units)
{
    const std::size_t count = existing + std::size(pairs);
    if (count > kMaxOffset)
        ThrowTooLarge();
    std::size_t position = 1 + 2 * count + existingText;
    for (const auto& pair : pairs)
    {
        if (position > kMaxOffset)
            ThrowTooLarge();
        *units = TextUnits(pair.second);
        position += *units++ + 1;
    }
    return position;
}

// Writes the pairs' table entries from entry `first` and their texts, of SizeBlock's units, from
// `position`.
template <class Pairs>
void WritePairs(char16_t* block, std::size_t first, std::size_t position, const Pairs& pairs,
                const std::size_t* textUnits)
{
    std::size_t entry = first;
    for (const auto& [code, text] : pairs)
    {
        block[1 + 2 * entry] = code;
        block[2 + 2 * entry] = static_cast<char16_t>(position);
        const std::size_t units = *textUnits++;
        if (units != 0) // an empty text may have no storage at all
            std::memcpy(block + position, QStringView(text).utf16(), units * 2);
        position += units;
        block[position++] = 0;
        ++entry;
    }
}

std::size_t Length(const char16_t* text)
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

// The value as narrow characters for the C library's conversions: anything outside ASCII stops a
// conversion, as it would stop the wide one. Short values need no allocation.
class CNarrow
{
public:
    explicit CNarrow(const char16_t* text)
    {
        const std::size_t length = Length(text);
        char* out = m_small;
        if (length >= sizeof(m_small))
        {
            m_large.resize(length);
            out = m_large.data();
        }
        for (std::size_t i = 0; i < length; ++i)
            out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '\x7F';
        out[length] = 0;
        m_text = std::string_view(out, length);
    }
    std::string_view Get() const { return m_text; }

private:
    char m_small[64];
    std::string m_large;
    std::string_view m_text;
};

bool OnlyBlanksAfter(std::string_view text, std::size_t consumed)
{
    return consumed > 0 && text.find_first_not_of(' ', consumed) == std::string_view::npos;
}

// One loaded pair: its code and where its value lies in the decoded text.
struct SLoadedEntry
{
    std::uint16_t code;
    qsizetype start;
    qsizetype size;
};

// Decoded value units in a buffer grown by hand: a value's room is taken before its bytes are read, so
// that each unit is written once.
class CUnits
{
public:
    std::size_t Size() const { return m_size; }
    const char16_t* Data() const { return m_data.get(); }
    std::size_t Capacity() const { return m_capacity; }
    // Room for n units after the current ones; Resize then keeps those written.
    char16_t* Room(std::size_t n)
    {
        if (m_capacity - m_size < n)
            Grow(n);
        return m_data.get() + m_size;
    }
    void Resize(std::size_t size) { m_size = size; }
    void Append(const char16_t* units, std::size_t n)
    {
        std::copy_n(units, n, Room(n));
        m_size += n;
    }
    void Release()
    {
        m_data.reset();
        m_size = m_capacity = 0;
    }

private:
    void Grow(std::size_t n)
    {
        const std::size_t capacity = std::max({m_capacity * 2, m_size + n, std::size_t(256)});
        auto data = std::make_unique_for_overwrite<char16_t[]>(capacity);
        if (m_size != 0)
            std::copy_n(m_data.get(), m_size, data.get());
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char16_t[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// From `at`, the place of the first unit or field terminator of a one-byte field before `end`, or `end`.
// The bytes before it go to `out` (room for end - at units) as units of the same value, and `unusual`
// tells whether any of them is 0 or lies in 80 to 9F, where the code page has characters of its own.
// Sixteen bytes at a time: most values are names and texts of some length.
std::size_t ScanOneByteValue(const std::byte* data, std::size_t at, std::size_t end, char16_t* out, bool& unusual)
{
    std::size_t pos = at;
#ifdef __SSE2__
    const __m128i unitTerminator = _mm_set1_epi8(0x1F);
    const __m128i fieldTerminator = _mm_set1_epi8(0x1E);
    const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i highLast = _mm_set1_epi8(0x1F);
    const __m128i zero = _mm_setzero_si128();
    for (; end - pos >= 16; pos += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        char16_t* to = out + (pos - at);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
        const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, unitTerminator), _mm_cmpeq_epi8(bytes, fieldTerminator))));
        // Bytes 80 to 9F are those that, less 80, are at most 1F.
        const __m128i shifted = _mm_sub_epi8(bytes, high);
        const unsigned odd = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(shifted, highLast), shifted), _mm_cmpeq_epi8(bytes, zero))));
        if (stops != 0)
        {
            const int first = std::countr_zero(stops);
            unusual |= (odd & ((1u << first) - 1)) != 0;
            return pos + static_cast<std::size_t>(first);
        }
        unusual |= odd != 0;
    }
#endif
    for (; pos < end; ++pos)
    {
        const unsigned b = std::to_integer<unsigned>(data[pos]);
        if (b == 0x1F || b == 0x1E)
            break;
        unusual |= b - 0x80u < 0x20u || b == 0;
        out[pos - at] = static_cast<char16_t>(b);
    }
    return pos;
}

// The pairs of every occurrence of `tag`, read straight from the field's bytes when each occurrence has the
// plain form nearly every record has: a repeating field of ATTL of fixed width then ATVL up to its unit
// terminator, group after group, closed by the field terminator. The field walk then answers each repeat
// with exactly these subfields, so the pairs are the ones it gives, and the values are decoded as
// CFieldIterator::AppendAttribute decodes them, straight into `texts`. False, with the entries and text as
// they were, when an occurrence has any other form: the field walk reads that tag.
bool LoadPlainPairs(const CDataRecord& record, std::string_view tag, int occurrences,
                    std::vector<SLoadedEntry>& entries, CUnits& texts, bool& zeros)
{
    const iso8211::CDataDescriptiveRecord* ddr = record.GetDDR();
    const iso8211::CDataDescriptiveField* field = ddr != nullptr ? ddr->FindField(tag) : nullptr;
    if (field == nullptr || !field->IsRepeating() || !field->AreAllSubfieldsSupported() ||
        field->GetSubfieldCount() != 2 || field->FindSubfieldIndex("ATTL") != 0 ||
        field->FindSubfieldIndex("ATVL") != 1)
        return false;
    const iso8211::CDataDescriptiveField::SPlace& codePlace = field->GetPlace(0);
    const iso8211::CDataDescriptiveField::SPlace& valuePlace = field->GetPlace(1);
    if (codePlace.width == 0 || valuePlace.width != 0)
        return false;
    const bool twoByte = field->IsTwoByte();
    const std::size_t unit = twoByte ? 2 : 1;
    // Nearly every code is two binary bytes, least significant first, as CDataRecord::U16Of reads it.
    const bool binaryCode = codePlace.type == iso8211::eBinaryLsb && codePlace.width == 2;
    const std::size_t entriesBefore = entries.size();
    const std::size_t textBefore = texts.Size();
    const auto refuse = [&]
    {
        entries.resize(entriesBefore);
        texts.Resize(textBefore);
        return false;
    };
    for (int occurrence = 0; occurrence < occurrences; ++occurrence)
    {
        std::uint32_t position = 0;
        std::uint32_t length = 0;
        if (!record.FindFieldOccurrence(tag, occurrence, position, length))
            return refuse();
        const std::optional<iso8211::Bytes> bytes = record.GetFieldData(position, length);
        if (!bytes)
            return refuse();
        const std::byte* data = bytes->data();
        const std::size_t size = twoByte ? bytes->size() & ~std::size_t(1) : bytes->size();
        if (size < unit || !iso8211::IsFieldTerminator(data + size - unit, twoByte))
            return refuse();
        const std::size_t end = size - unit;
        std::size_t at = 0;
        while (at < end)
        {
            if (codePlace.width > end - at)
                return refuse();
            const std::size_t codeAt = at;
            at += codePlace.width;
            // A one-byte value is decoded as it is looked through, into the room after the text.
            char16_t* const out = twoByte ? nullptr : texts.Room(end - at);
            bool unusual = false;
            std::size_t stop = at;
            if (twoByte)
            {
                while (stop < end && !iso8211::IsUnitTerminator(data + stop, true) &&
                       !iso8211::IsFieldTerminator(data + stop, true))
                    stop += 2;
            }
            else
                stop = ScanOneByteValue(data, at, end, out, unusual);
            if (stop >= end || !iso8211::IsUnitTerminator(data + stop, twoByte))
                return refuse();
            const std::size_t valueAt = at;
            const std::size_t valueUnits = (stop - at) / unit;
            at = stop + unit;
            std::uint16_t code = 0;
            if (binaryCode)
                code = static_cast<std::uint16_t>(check::LittleEndian(data + codeAt, 2));
            else
            {
                CDataRecord::SSubfield attl;
                attl.address = data + codeAt;
                attl.length = codePlace.width;
                attl.type = codePlace.type;
                attl.rest = bytes->subspan(codeAt);
                // A code of blanks is empty: the pair is kept as code 0 with no value, as the walk gives it.
                if (const iso8211::AccessStatus status = CDataRecord::U16Of(code, attl); status != iso8211::eDataValid)
                {
                    if (status == iso8211::eSubfieldEmpty)
                        entries.push_back({0, static_cast<qsizetype>(texts.Size()), 0});
                    continue;
                }
            }
            const std::size_t start = texts.Size();
            // An empty value is kept, empty, whatever its type.
            if (valueUnits > 0)
            {
                const std::byte* value = data + valueAt;
                if (valuePlace.type == iso8211::eText)
                {
                    if (twoByte)
                    {
                        // Characters of a one-byte type in a two-byte field: as many bytes as it has units.
                        char16_t* to = texts.Room(valueUnits);
                        for (std::size_t i = 0; i < valueUnits; ++i)
                            to[i] = static_cast<char16_t>(std::to_integer<unsigned>(value[i]));
                        unusual = true;
                    }
                    if (unusual)
                    {
                        const QString decoded = win::DecodeCp1252(reinterpret_cast<const char*>(value), valueUnits);
                        const auto* units = reinterpret_cast<const char16_t*>(decoded.utf16());
                        std::copy_n(units, valueUnits, texts.Room(valueUnits));
                        zeros |= std::find(units, units + valueUnits, u'\0') != units + valueUnits;
                    }
                    texts.Resize(start + valueUnits);
                }
                else if (valuePlace.type == iso8211::eTwoByteText)
                {
                    // As many whole units as the field holds from the value on.
                    const std::size_t count = std::min(valueUnits, (bytes->size() - valueAt) / 2);
                    char16_t* to = texts.Room(count);
                    bool zero = false;
                    for (std::size_t i = 0; i < count; ++i)
                    {
                        to[i] = static_cast<char16_t>(check::LittleEndian(value + 2 * i, 2));
                        zero |= to[i] == 0;
                    }
                    zeros |= zero;
                    texts.Resize(start + count);
                }
                else
                    continue;
            }
            entries.push_back({code, static_cast<qsizetype>(start), static_cast<qsizetype>(texts.Size() - start)});
        }
        if (at != end)
            return refuse();
    }
    return true;
}
} // namespace

CListOfAttributes::CListOfAttributes(const CListOfAttributes& other) : m_units(other.m_units)
{
    if (other.m_block)
    {
        m_block = std::make_unique<char16_t[]>(m_units);
        std::copy_n(other.m_block.get(), m_units, m_block.get());
    }
}

CListOfAttributes& CListOfAttributes::operator=(const CListOfAttributes& other)
{
    if (this != &other)
        *this = CListOfAttributes(other);
    return *this;
}

void CListOfAttributes::LoadFromFeatureRecord(const CFeatureRecord& record)
{
    LoadFromRecord(record, {"ATTF", "NATF"});
}

void CListOfAttributes::LoadFromVectorRecord(const CVectorRecord& record)
{
    LoadFromRecord(record, {"ATTV"});
}

void CListOfAttributes::LoadFromRecord(const CDataRecord& record, std::initializer_list<const char*> tags)
{
    // Every feature and edge comes here: the values are decoded one after another into one text, with
    // the text and the entries kept between records, so loading a list costs its block alone rather than
    // a text per value and the growth of a list of pairs.
    using SEntry = SLoadedEntry;
    // Most vectors and many features carry no attribute field: the directory answers that alone.
    // The tags with fields are remembered, so that a tag without any (NATF, mostly) is not walked.
    int fields = 0;
    std::array<bool, 4> present{};
    std::array<int, 4> counts{};
    // The tags' lengths are taken once.
    std::array<std::string_view, 4> tagViews{};
    std::size_t t = 0;
    for (const char* text : tags)
    {
        const std::string_view tag(text);
        int count = 0;
        const bool counted = record.GetFieldCount(count, tag) == iso8211::eDataValid;
        if (counted)
            fields += count;
        if (t < present.size())
        {
            present[t] = count > 0;
            counts[t] = counted ? count : 0;
            tagViews[t] = tag;
        }
        ++t;
    }
    if (fields == 0)
    {
        m_block.reset();
        m_units = 0;
        return;
    }
    // The decoded values and their entries, in lists kept between records: most lists are a few short
    // values, and new lists per record would be allocated and grown for each of them.
    struct SScratch
    {
        CUnits texts;
        std::vector<SEntry> entries;
        std::vector<std::pair<std::uint16_t, QStringView>> pairs;
        QString walked; // a value read by the field walk
    };
    thread_local SScratch kept;
    CUnits& texts = kept.texts;
    std::vector<SEntry>& entries = kept.entries;
    std::vector<std::pair<std::uint16_t, QStringView>>& pairs = kept.pairs;
    texts.Resize(0);
    entries.clear();
    pairs.clear();
    // A rare huge list does not keep its room for the rest of the thread's life.
    struct SRelease
    {
        SScratch& scratch;
        ~SRelease()
        {
            if (scratch.texts.Capacity() > static_cast<std::size_t>(KeptTextUnits))
                scratch.texts.Release();
            if (scratch.entries.capacity() > KeptEntries)
                scratch.entries = std::vector<SEntry>();
            if (scratch.pairs.capacity() > KeptEntries)
                scratch.pairs = std::vector<std::pair<std::uint16_t, QStringView>>();
            if (scratch.walked.capacity() > KeptTextUnits)
                scratch.walked = QString();
        }
    } release{kept};
    // Whether a value holds a 0 unit, which ends its text in the block.
    bool zeros = false;
    t = 0;
    for (const char* text : tags)
    {
        const std::string_view tag = t < tagViews.size() ? tagViews[t] : std::string_view(text);
        const int count = t < counts.size() ? counts[t] : -1;
        if (t < present.size() && !present[t++])
            continue;
        if (count > 0 && LoadPlainPairs(record, tag, count, entries, texts, zeros))
            continue;
        // The walk's values are not looked through for 0 units here.
        zeros = true;
        CDataRecord::CFieldIterator it(record, tag);
        while (it.Next())
        {
            std::uint16_t code = 0;
            kept.walked.resize(0);
            const iso8211::AccessStatus status = it.AppendAttribute(code, kept.walked);
            if (status != iso8211::eDataValid && status != iso8211::eSubfieldEmpty)
                continue;
            const std::size_t start = texts.Size();
            texts.Append(reinterpret_cast<const char16_t*>(kept.walked.utf16()),
                         static_cast<std::size_t>(kept.walked.size()));
            entries.push_back({code, static_cast<qsizetype>(start), kept.walked.size()});
        }
    }
    m_block.reset();
    m_units = 0;
    if (entries.empty())
        return;
    if (!zeros)
    {
        // Each value's units are its text: the block is sized and written straight from the entries, as
        // AppendPairs would size and write it.
        const std::size_t count = entries.size();
        if (count > kMaxOffset)
            ThrowTooLarge();
        std::size_t units = 1 + 2 * count;
        for (const SEntry& entry : entries)
        {
            if (units > kMaxOffset)
                ThrowTooLarge();
            units += static_cast<std::size_t>(entry.size) + 1;
        }
        auto block = std::make_unique_for_overwrite<char16_t[]>(units);
        block[0] = static_cast<char16_t>(count);
        std::size_t position = 1 + 2 * count;
        char16_t* table = block.get() + 1;
        for (const SEntry& entry : entries)
        {
            *table++ = entry.code;
            *table++ = static_cast<char16_t>(position);
            std::copy_n(texts.Data() + entry.start, entry.size, block.get() + position);
            position += static_cast<std::size_t>(entry.size);
            block[position++] = 0;
        }
        m_block = std::move(block);
        m_units = units;
        return;
    }
    for (const SEntry& entry : entries)
        pairs.emplace_back(entry.code, QStringView(texts.Data() + entry.start, entry.size));
    AppendPairs(std::span<const std::pair<std::uint16_t, QStringView>>(pairs));
}

void CListOfAttributes::Pack(const std::vector<SPair>& pairs)
{
    m_block.reset();
    m_units = 0;
    AppendPairs(pairs);
}

void CListOfAttributes::Append(const std::vector<SPair>& pairs)
{
    AppendPairs(pairs);
}

void CListOfAttributes::Append(std::uint16_t code, QStringView value)
{
    const std::pair<std::uint16_t, QStringView> pair[] = {{code, value}};
    AppendPairs(pair);
}

void CListOfAttributes::AppendViews(std::span<const std::pair<std::uint16_t, QStringView>> pairs)
{
    AppendPairs(pairs);
}

template <class Pairs> void CListOfAttributes::AppendPairs(const Pairs& pairs)
{
    if (std::empty(pairs))
        return;
    const std::size_t added = std::size(pairs);
    // The values' units, on the stack for the usual few pairs.
    std::array<std::size_t, 32> fewUnits;
    std::vector<std::size_t> manyUnits;
    if (added > fewUnits.size() && added <= kMaxOffset) // more are refused before any is counted
        manyUnits.resize(added);
    std::size_t* const textUnits = manyUnits.empty() ? fewUnits.data() : manyUnits.data();
    if (!m_block)
    {
        const std::size_t units = SizeBlock(0, 0, pairs, textUnits);
        auto block = std::make_unique_for_overwrite<char16_t[]>(units);
        block[0] = static_cast<char16_t>(added);
        WritePairs(block.get(), 0, 1 + 2 * added, pairs, textUnits);
        m_block = std::move(block);
        m_units = units;
        return;
    }
    const std::size_t existing = m_block[0];
    const std::size_t oldTable = 1 + 2 * existing;
    const std::size_t oldText = m_units - oldTable;
    const std::size_t units = SizeBlock(existing, oldText, pairs, textUnits);
    auto block = std::make_unique_for_overwrite<char16_t[]>(units);
    const std::size_t count = existing + added;
    block[0] = static_cast<char16_t>(count);
    const std::size_t shift = 2 * added;
    for (std::size_t i = 0; i < existing; ++i)
    {
        block[1 + 2 * i] = m_block[1 + 2 * i];
        block[2 + 2 * i] = static_cast<char16_t>(m_block[2 + 2 * i] + shift);
    }
    const std::size_t newTable = 1 + 2 * count;
    std::copy_n(m_block.get() + oldTable, oldText, block.get() + newTable);
    WritePairs(block.get(), existing, newTable + oldText, pairs, textUnits);
    m_block = std::move(block);
    m_units = units;
}

bool CListOfAttributes::FindValue(std::uint32_t code, const char16_t*& value) const
{
    if (m_block && code <= 0xFFFF)
    {
        const std::size_t count = m_block[0];
        for (std::size_t i = 0; i < count; ++i)
        {
            if (m_block[1 + 2 * i] == code)
            {
                value = m_block.get() + m_block[2 + 2 * i];
                return true;
            }
        }
    }
    value = u"";
    return false;
}

bool CListOfAttributes::Has(std::uint32_t code) const
{
    const char16_t* value = nullptr;
    return FindValue(code, value);
}

bool CListOfAttributes::GetInt(int& value, std::uint32_t code) const
{
    const char16_t* text = nullptr;
    if (!FindValue(code, text))
        return false;
    const CNarrow narrow(text);
    std::size_t consumed = 0;
    value = iso8211::Strtol32(narrow.Get(), 10, consumed);
    return OnlyBlanksAfter(narrow.Get(), consumed);
}

bool CListOfAttributes::GetUnsigned(std::uint32_t& value, std::uint32_t code) const
{
    const char16_t* text = nullptr;
    if (!FindValue(code, text))
        return false;
    const CNarrow narrow(text);
    std::size_t consumed = 0;
    value = iso8211::Strtoul32(narrow.Get(), 10, consumed);
    return OnlyBlanksAfter(narrow.Get(), consumed);
}

bool CListOfAttributes::GetDouble(double& value, std::uint32_t code) const
{
    const char16_t* text = nullptr;
    if (!FindValue(code, text))
        return false;
    const CNarrow narrow(text);
    std::size_t consumed = 0;
    value = iso8211::StrtodC(narrow.Get(), consumed);
    return OnlyBlanksAfter(narrow.Get(), consumed);
}

bool CListOfAttributes::GetList(CListValue& value, std::uint32_t code) const
{
    const char16_t* text = nullptr;
    if (!FindValue(code, text))
        return false;
    value.Assign(BlockText(text));
    return true;
}

std::vector<CListOfAttributes::SPair> CListOfAttributes::GetPairs() const
{
    std::vector<SPair> pairs;
    pairs.reserve(static_cast<std::size_t>(GetCount()));
    for (int i = 0; i < GetCount(); ++i)
        pairs.emplace_back(GetCode(i), BlockText(GetValue(i)));
    return pairs;
}

void CListOfAttributes::DumpText(QTextStream& out, int indent, unsigned options) const
{
    const bool expand = (options & 0x22) != 0;
    for (int i = 0; i < GetCount(); ++i)
    {
        const std::uint16_t code = GetCode(i);
        const QString value = BlockText(GetValue(i));
        out << QString(std::max(indent, 0), u' ') << GetAttributeAcronym(code) << " (" << GetAttributeName(code)
            << ") = " << value;
        if (expand)
        {
            QString expanded;
            switch (FormatAttributeValue(code, value, expanded))
            {
            case iso8211::eFieldDataProblem:
                out << " <<Unknown Attribute Code>>";
                break;
            case iso8211::eBadNumber:
                out << " <<Bad number>>";
                break;
            case iso8211::eSubfieldNotFound:
                out << " <<Not found>>";
                break;
            case iso8211::eSubfieldEmpty:
                out << " <<No Value>>";
                break;
            case iso8211::eDataValid:
                if (expanded != value)
                    out << " (" << expanded << ')';
                break;
            default:
                break;
            }
        }
        out << '\n';
    }
    out.flush();
}

bool operator==(const CListOfAttributes& a, const CListOfAttributes& b)
{
    return a.m_units == b.m_units && std::equal(a.m_block.get(), a.m_block.get() + a.m_units, b.m_block.get());
}

namespace
{
[[noreturn]] void ThrowBadBlock(const arch::CArchive& ar)
{
    throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName(),
                                 u"Attribute list damaged"_s);
}

// Reads `size` bytes in steps, so that a damaged size can't allocate more than the archive holds.
std::vector<char> ReadBytes(arch::CArchive& ar, std::uint32_t size)
{
    constexpr std::size_t kStep = 64 * 1024;
    std::vector<char> bytes;
    while (bytes.size() < size)
    {
        const std::size_t step = std::min<std::size_t>(kStep, size - bytes.size());
        const std::size_t at = bytes.size();
        bytes.resize(at + step);
        if (ar.Read(bytes.data() + at, static_cast<UINT>(step)) != step)
            throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    }
    return bytes;
}

std::uint16_t Unit(const std::vector<char>& bytes, std::size_t index)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * index]) |
                                      static_cast<unsigned char>(bytes[2 * index + 1]) << 8);
}
} // namespace

arch::CArchive& operator<<(arch::CArchive& ar, const CListOfAttributes& list)
{
    const auto size = static_cast<std::uint32_t>(list.GetUnitCount() * 2);
    ar << size;
    if (size == 0)
        return ar;
    ar << std::uint8_t{1};
    std::vector<char> bytes(size);
    const char16_t* block = list.GetBlock();
    for (std::size_t i = 0; i < list.GetUnitCount(); ++i)
    {
        bytes[2 * i] = static_cast<char>(block[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(block[i] >> 8);
    }
    ar.Write(bytes.data(), size);
    return ar;
}

arch::CArchive& operator>>(arch::CArchive& ar, CListOfAttributes& list)
{
    std::uint32_t size = 0;
    ar >> size;
    if (size == 0)
        return ar;
    std::uint8_t form = 1;
    ar >> form;
    const std::vector<char> bytes = ReadBytes(ar, size);
    if (form != 0)
    {
        // The block as stored: count and table within it, every value starting after the table, inside
        // the 16-bit offsets and ended before the block ends.
        if (size % 2 != 0)
            ThrowBadBlock(ar);
        const std::size_t units = size / 2;
        const std::size_t count = Unit(bytes, 0);
        const std::size_t table = 1 + 2 * count;
        if (count == 0 || table > units)
            ThrowBadBlock(ar);
        for (std::size_t i = 0; i < count; ++i)
        {
            std::size_t at = Unit(bytes, 2 + 2 * i);
            if (at < table || at >= units)
                ThrowBadBlock(ar);
            while (at < units && Unit(bytes, at) != 0)
                ++at;
            if (at == units)
                ThrowBadBlock(ar);
        }
        auto block = std::make_unique<char16_t[]>(units);
        for (std::size_t i = 0; i < units; ++i)
            block[i] = Unit(bytes, i);
        list.m_block = std::move(block);
        list.m_units = units;
        return ar;
    }
    // The older narrow form: byte offsets and one-byte texts.
    if (size < 2)
        ThrowBadBlock(ar);
    const std::size_t count = Unit(bytes, 0);
    const std::size_t table = 2 + 4 * count;
    if (count == 0 || table > size)
        ThrowBadBlock(ar);
    std::vector<CListOfAttributes::SPair> pairs;
    pairs.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint16_t code = Unit(bytes, 1 + 2 * i);
        const std::size_t at = Unit(bytes, 2 + 2 * i);
        if (at < table || at >= size)
            ThrowBadBlock(ar);
        const auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), '\0');
        if (end == bytes.end())
            ThrowBadBlock(ar);
        const auto length = static_cast<int>(end - bytes.begin()) - static_cast<int>(at);
        pairs.emplace_back(code, TextFromBytes(reinterpret_cast<const std::byte*>(bytes.data() + at), length));
    }
    CListOfAttributes converted;
    try
    {
        converted.Pack(pairs);
    }
    catch (const env::CExceptionUser&)
    {
        ThrowBadBlock(ar); // values shared by several entries that no longer fit once copied apart
    }
    list = std::move(converted);
    return ar;
}
} // namespace s57
