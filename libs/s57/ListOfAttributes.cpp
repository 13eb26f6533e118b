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
#include "s57/VectorRecord.h"

#include <QTextStream>

#include <algorithm>
#include <array>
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

// The pairs of every occurrence of `tag`, read straight from the field's bytes when each occurrence has the
// plain form nearly every record has: a repeating field of ATTL of fixed width then ATVL up to its unit
// terminator, group after group, closed by the field terminator. The field walk then answers each repeat
// with exactly these subfields, so the pairs are the ones it gives. False, with the entries and text as
// they were, when an occurrence has any other form: the field walk reads that tag.
bool LoadPlainPairs(const CDataRecord& record, const char* tag, int occurrences,
                    std::vector<SLoadedEntry>& entries, QString& texts)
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
    const std::size_t entriesBefore = entries.size();
    const qsizetype textBefore = texts.size();
    const auto refuse = [&]
    {
        entries.resize(entriesBefore);
        texts.resize(textBefore);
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
            CDataRecord::SSubfield attl;
            attl.address = data + at;
            attl.length = codePlace.width;
            attl.type = codePlace.type;
            attl.rest = bytes->subspan(at);
            at += codePlace.width;
            std::size_t stop = at;
            while (stop < end && !iso8211::IsUnitTerminator(data + stop, twoByte) &&
                   !iso8211::IsFieldTerminator(data + stop, twoByte))
                stop += unit;
            if (stop >= end || !iso8211::IsUnitTerminator(data + stop, twoByte))
                return refuse();
            CDataRecord::SSubfield atvl;
            atvl.address = data + at;
            atvl.length = static_cast<std::uint32_t>((stop - at) / unit);
            atvl.type = valuePlace.type;
            atvl.rest = bytes->subspan(at);
            at = stop + unit;
            std::uint16_t code = 0;
            const qsizetype start = texts.size();
            const iso8211::AccessStatus status = CDataRecord::AppendAttributeOf(
                code, texts, attl, atvl.length > 0 ? iso8211::eDataValid : iso8211::eSubfieldEmpty, atvl);
            if (status != iso8211::eDataValid && status != iso8211::eSubfieldEmpty)
                continue;
            entries.push_back({code, start, texts.size() - start});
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
    std::size_t t = 0;
    for (const char* tag : tags)
    {
        int count = 0;
        const bool counted = record.GetFieldCount(count, tag) == iso8211::eDataValid;
        if (counted)
            fields += count;
        if (t < present.size())
        {
            present[t] = count > 0;
            counts[t] = counted ? count : 0;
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
        QString texts;
        std::vector<SEntry> entries;
        std::vector<std::pair<std::uint16_t, QStringView>> pairs;
    };
    thread_local SScratch kept;
    QString& texts = kept.texts;
    std::vector<SEntry>& entries = kept.entries;
    std::vector<std::pair<std::uint16_t, QStringView>>& pairs = kept.pairs;
    texts.resize(0);
    entries.clear();
    pairs.clear();
    // A rare huge list does not keep its room for the rest of the thread's life.
    struct SRelease
    {
        SScratch& scratch;
        ~SRelease()
        {
            if (scratch.texts.capacity() > KeptTextUnits)
                scratch.texts = QString();
            if (scratch.entries.capacity() > KeptEntries)
                scratch.entries = std::vector<SEntry>();
            if (scratch.pairs.capacity() > KeptEntries)
                scratch.pairs = std::vector<std::pair<std::uint16_t, QStringView>>();
        }
    } release{kept};
    t = 0;
    for (const char* tag : tags)
    {
        const int count = t < counts.size() ? counts[t] : -1;
        if (t < present.size() && !present[t++])
            continue;
        if (count > 0 && LoadPlainPairs(record, tag, count, entries, texts))
            continue;
        CDataRecord::CFieldIterator it(record, tag);
        while (it.Next())
        {
            std::uint16_t code = 0;
            const qsizetype start = texts.size();
            const iso8211::AccessStatus status = it.AppendAttribute(code, texts);
            if (status != iso8211::eDataValid && status != iso8211::eSubfieldEmpty)
                continue;
            entries.push_back({code, start, texts.size() - start});
        }
    }
    m_block.reset();
    m_units = 0;
    if (entries.empty())
        return;
    for (const SEntry& entry : entries)
        pairs.emplace_back(entry.code, QStringView(texts).sliced(entry.start, entry.size));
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
