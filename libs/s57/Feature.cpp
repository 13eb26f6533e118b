/*
 * Makes the features of an S-57 cell from their records, and stores, loads and dumps them. The
 * base constructor reads attributes, class and slaves; the derived ones turn the FSPT pointers
 * into references to points, soundings or edges held in the context's maps, and an area also gets
 * its assembled faces, shared with areas of the same key. Pointers are read by a quick pass over
 * fixed-width groups, with a walk over the fields as the fallback. Features hold counted
 * references, while an uncounted Null object stands in for missing geometry. A load takes the
 * counts from the archive and adds none, so an abandoned load must drop its pointers without
 * releasing them.
 */
#include "s57/Feature.h"

#include "archive/Archive.h"
#include "mfcx/ArchiveSchema.h"
#include "pmx/Logger.h"
#include "s57/CellCatalyst.h"
#include "s57/FeatureRecord.h"
#include "s57/PrebuiltAreas.h"
#include "s57/RecordChecks.h"
#include "s57/HolderTally.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "win/FrameworkException.h"

#include <QTextStream>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>

using namespace Qt::StringLiterals;

ARCH_IMPLEMENT_DYNAMIC(s57::CFeature, arch::CObject)
ARCH_IMPLEMENT_SERIAL(s57::CFeature_NoGeo, s57::CFeature, 1)
ARCH_IMPLEMENT_SERIAL(s57::CFeature_Point, s57::CFeature, 1)
ARCH_IMPLEMENT_SERIAL(s57::CFeature_Line, s57::CFeature, 1)
ARCH_IMPLEMENT_SERIAL(s57::CFeature_Area, s57::CFeature, 1)
ARCH_IMPLEMENT_SERIAL(s57::CFeature_Sounding, s57::CFeature, 1)

namespace s57
{
namespace
{
// IsCoverage and IsNoCoverage answer false for every other class.
constexpr ObjectCode kCoverageClass = 302; // M_COVR
constexpr std::uint32_t CATCOV = 18;
// The smallest stored object is its null or back-reference word.
constexpr std::uint64_t ObjectBytes = 2;
// Caps only the room reserved ahead, not the list: a count of 1,000,000 reserves 4096 entries and
// the rest grows as objects are really read, so a wrong count cannot claim a lot of memory at
// once.
constexpr std::uint32_t ReserveLimit = 4096;
// Slaves are read inside their master's load, so each level of a slave chain nests one more read.
// Real hierarchies are a few levels deep; a chain this long is a damaged or hostile archive.
constexpr int MaxSlaveDepth = 1000;
// Kept per thread, so loads running side by side do not add to each other's depth.
thread_local int t_slaveDepth = 0;

// Counts one level of slave reading for as long as it lives, so the level is given back when a
// read throws as well.
struct SSlaveDepth
{
    explicit SSlaveDepth(arch::CArchive& ar)
    {
        // Tested before the count is raised, because a constructor that throws gets no destructor
        // call and a raised count would stay. With 1000 guards alive the next one throws.
        if (t_slaveDepth >= MaxSlaveDepth)
            throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
        ++t_slaveDepth;
    }
    ~SSlaveDepth() { --t_slaveDepth; }
    // A copy would lower the count twice for one raise.
    SSlaveDepth(const SSlaveDepth&) = delete;
    SSlaveDepth& operator=(const SSlaveDepth&) = delete;
};

// The blanks at the end of the names are part of the dump's text, which puts the next word
// straight after some of them.
const char* PrimitiveName(int primitive)
{
    switch (primitive)
    {
    case ePrimitivePoint:
        return "Point";
    case ePrimitiveLine:
        return "Line ";
    case ePrimitiveArea:
        return "Area ";
    case ePrimitiveSounding:
        return "Sounding ";
    default:
        return "None ";
    }
}

// The mask with 3 keeps the index inside the four texts whatever is passed in. Usage 3, "ExtT", is
// the truncated kind that TakeEdges can leave out.
const char* UsageText(int usage)
{
    static constexpr std::array<const char*, 4> texts{"NULL", "Ext ", "Int ", "ExtT"};
    return texts[static_cast<std::size_t>(usage & 3)];
}

// Areas pad the empty value to seven characters, lines do not, so the two dumps differ here on
// purpose of the flag alone.
const char* MaskText(int mask, bool area)
{
    if (mask == 1)
        return "Mask";
    if (mask == 2)
        return "Show";
    return area ? "NULL   " : "NULL";
}

// The padded "NULL" of an area is as wide as "Forward" and "Reverse", which keeps the text after
// it in line.
const char* OrientationText(int orientation, bool area)
{
    if (orientation == 1)
        return "Forward";
    if (orientation == 2)
        return "Reverse";
    return area ? "NULL   " : "NULL";
}

// Refuses a count that the rest of the archive cannot hold, before anything is reserved or read
// for it: 10 objects of at least 2 bytes need 20 bytes, so 19 left throws. When the archive cannot
// tell what is left, the count passes. Callers hand in counts of at most 32 bits and small sizes,
// so the product does not overflow.
void CheckCount(arch::CArchive& ar, std::uint64_t count, std::uint64_t bytesEach)
{
    const auto left = ar.GetBytesLeft();
    if (left && count * bytesEach > *left)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
}

// ORNT, USAG or MASK of an FSPT repeat: one binary byte or a text number; unreadable and 255 give 0.
std::uint8_t ReadPointerFlag(const CDataRecord::CFieldIterator& it, std::string_view label)
{
    std::uint8_t value = 0;
    if (it.GetU8(value, label) != iso8211::eDataValid || value == 255)
        return 0;
    return value;
}

// Gives for a subfield already located what ReadPointerFlag gives through an iterator, so both
// ways of reading a record agree: 255 and unreadable values become 0.
std::uint8_t PointerFlagOf(const CDataRecord::SSubfield& subfield)
{
    // Mostly one binary byte, which U8Of takes as it lies.
    if ((subfield.type == iso8211::eBinaryLsb || subfield.type == iso8211::eBinaryMsb) && subfield.length == 1)
        return subfield.address[0] == std::byte{255} ? 0 : std::to_integer<std::uint8_t>(subfield.address[0]);
    std::uint8_t value = 0;
    if (CDataRecord::U8Of(value, subfield) != iso8211::eDataValid || value == 255)
        return 0;
    return value;
}

// The edge of a record id. A feature's edges mostly follow one another in the table, one way or the other,
// so the ones beside the last found are tried before a search.
class CEdgeFinder
{
public:
    // The table is used only when it belongs to this very map; otherwise the map itself is
    // searched. Starting m_at at the table's count, and m_last at the map's end, means that
    // nothing has been found yet, so the first Find searches.
    CEdgeFinder(const EdgesByRecordId& edges, const CEdgeTable* table)
        : m_edges(edges), m_last(edges.end()), m_table(table && table->IsOf(edges) ? table : nullptr),
          m_at(m_table ? m_table->GetCount() : 0)
    {
    }

    CVector_Edge* Find(std::uint32_t rcid)
    {
        if (m_table)
        {
            // A position at or past the count marks a miss, and the next call then searches
            // afresh.
            const std::size_t count = m_table->GetCount();
            if (m_at < count)
            {
                // With ids 10, 11 and 12 in places 0 to 2 and m_at at 1, asking for 12 steps on,
                // 11 stays, 10 steps back, and any other id is searched for.
                if (m_at + 1 < count && m_table->GetId(m_at + 1) == rcid)
                    ++m_at;
                else if (m_table->GetId(m_at) != rcid)
                    m_at = m_at > 0 && m_table->GetId(m_at - 1) == rcid ? m_at - 1 : m_table->Find(rcid);
            }
            else
                m_at = m_table->Find(rcid);
            return m_at < count ? m_table->GetEdge(m_at) : nullptr;
        }
        // The map way tries the following entry and the same one again before it searches; an
        // iterator left at the end by a miss must not be moved on, hence the test.
        if (m_last != m_edges.end())
        {
            if (const auto next = std::next(m_last); next != m_edges.end() && next->first == rcid)
                m_last = next;
            else if (m_last->first != rcid)
                m_last = m_edges.find(rcid);
        }
        else
            m_last = m_edges.find(rcid);
        return m_last != m_edges.end() ? m_last->second : nullptr;
    }

private:
    const EdgesByRecordId& m_edges;
    EdgesByRecordId::const_iterator m_last;
    const CEdgeTable* m_table;
    std::size_t m_at;
};

// The FSPT pointers of fields of fixed-width groups as bytes, without locating each subfield: each group's
// `find(RCID)`, when true, goes to `take` with the group's flag bytes, read only then. False, with part
// taken, when an occurrence is not such a field.
template <class Find, class Take>
bool ForEachFixedSpatialPointer(const CFeatureRecord& record, Find&& find, Take&& take)
{
    // A record without FSPT counts as no occurrences and gives true, so the caller does not start
    // the slower walk for nothing.
    int occurrences = 0;
    if (record.GetFieldCount(occurrences, "FSPT") != iso8211::eDataValid)
        occurrences = 0;
    for (int occurrence = 0; occurrence < occurrences; ++occurrence)
    {
        iso8211::CDataRecord::SFixedGroups field;
        // Pointers of earlier occurrences may already have gone to `take`, so a caller that gets
        // false has to empty its lists before it reads again.
        if (!record.GetFixedGroups(field, "FSPT", occurrence))
            return false;
        // A label the field lacks reads as nothing, as the field walk finds it.
        const std::ptrdiff_t name = field.field->FindSubfieldIndex("NAME");
        // Without a NAME of five bytes in binary form no group names an edge.
        if (name < 0)
            continue;
        // The place of a subfield is the same in every group, so its type and width are checked
        // once per field and not once per pointer.
        const iso8211::CDataDescriptiveField::SPlace& namePlace = field.field->GetPlace(static_cast<std::size_t>(name));
        if ((namePlace.type != iso8211::eBitString && namePlace.type != iso8211::eBinaryLsb) || namePlace.width != 5)
            continue;
        // This order, ORNT, USAG, MASK, is the order of all the three-element arrays below.
        const std::array<std::ptrdiff_t, 3> flagIndex = {field.field->FindSubfieldIndex("ORNT"),
                                                         field.field->FindSubfieldIndex("USAG"),
                                                         field.field->FindSubfieldIndex("MASK")};
        // Each flag is one binary byte nearly always, read as it lies; other forms are read as subfields.
        std::array<const iso8211::CDataDescriptiveField::SPlace*, 3> flagPlace = {};
        // True only for a flag of exactly one binary byte; a flag the field lacks stays false with
        // a null place, and its value stays 0.
        std::array<bool, 3> flagByte = {};
        for (std::size_t i = 0; i < flagIndex.size(); ++i)
        {
            if (flagIndex[i] < 0)
                continue;
            flagPlace[i] = &field.field->GetPlace(static_cast<std::size_t>(flagIndex[i]));
            flagByte[i] = (flagPlace[i]->type == iso8211::eBinaryLsb || flagPlace[i]->type == iso8211::eBinaryMsb) &&
                          flagPlace[i]->width == 1;
        }
        const auto flagAt =
            [&field](std::size_t groupStart, const iso8211::CDataDescriptiveField::SPlace& place)
        { return PointerFlagOf(field.At(groupStart, place)); };
        // The usual three bytes are read without a choice per flag.
        const bool allBytes = flagByte[0] && flagByte[1] && flagByte[2];
        // The offsets are copied out so that the loop over the groups need not go through the
        // places again.
        std::array<std::size_t, 3> flagOffset = {};
        if (allBytes)
            for (std::size_t i = 0; i < flagOffset.size(); ++i)
                flagOffset[i] = static_cast<std::size_t>(flagPlace[i]->offset);
        // Every group lies within the field's bytes.
        const std::size_t nameOffset = static_cast<std::size_t>(namePlace.offset);
        for (int repeat = 0; repeat < field.groups; ++repeat)
        {
            // With groups of 8 bytes, the third group (repeat 2) starts at byte 16.
            const std::size_t groupStart = static_cast<std::size_t>(field.groupWidth) * static_cast<std::size_t>(repeat);
            const std::byte* group = field.bytes.data() + groupStart;
            // NAME is one record-name byte and then the record id in four bytes, lowest first, so
            // the id starts one byte in. The bytes 130, 5, 1, 0, 0 give 5 + 1 * 256 = 261.
            const auto found =
                find(static_cast<std::uint32_t>(check::LittleEndian(group + nameOffset + 1, 4)));
            // A pointer without a match is passed over together with its flags, so edges and flags
            // stay in step.
            if (!found)
                continue;
            // Starts at zero, which is what an absent flag has to read as.
            std::array<std::uint8_t, 3> value = {};
            if (allBytes)
                for (std::size_t i = 0; i < value.size(); ++i)
                {
                    const auto b = std::to_integer<std::uint8_t>(group[flagOffset[i]]);
                    value[i] = b == 255 ? 0 : b;
                }
            else
                for (std::size_t i = 0; i < value.size(); ++i)
                {
                    if (flagByte[i])
                    {
                        const auto b = std::to_integer<std::uint8_t>(group[flagPlace[i]->offset]);
                        value[i] = b == 255 ? 0 : b;
                    }
                    else if (flagPlace[i])
                        value[i] = flagAt(groupStart, *flagPlace[i]);
                }
            // MakeEdgeFlags takes orientation, mask, usage, while the array holds usage before
            // mask, so the last two change places here.
            take(found, MakeEdgeFlags(value[0], value[2], value[1]));
        }
    }
    return true;
}

// The FSPT pointers by the field walk: each pointer whose NAME reads goes to `find(RCID)`, and when that is
// true to `take` with the pointer's flag bytes.
template <class Find, class Take>
void ForEachSpatialPointerByField(const CFeatureRecord& record, Find&& find, Take&& take)
{
    // Handles every form of the field, since each subfield is located and converted on its own. It
    // gives the pointers in the same order as the quick pass.
    for (CDataRecord::CFieldIterator it(record, "FSPT"); it.Next();)
    {
        // Made anew for each pointer, so one whose NAME cannot be read counts as not found instead
        // of keeping the match before it.
        decltype(find(std::uint32_t{})) found{};
        const std::byte* bytes = nullptr;
        if (ReadPointerBytes(it, bytes, 5, "NAME") == iso8211::eDataValid)
            found = find(RecordNameFromBytes(bytes).RCID);
        const std::uint8_t ornt = ReadPointerFlag(it, "ORNT");
        const std::uint8_t usag = ReadPointerFlag(it, "USAG");
        const std::uint8_t mask = ReadPointerFlag(it, "MASK");
        if (!found)
            continue;
        take(found, MakeEdgeFlags(ornt, mask, usag));
    }
}

// A record id that ReadSpatialPointerIds keeps, whatever the edges.
struct SKeptId
{
    // Whether the id is kept is told apart from its value, so a record id of 0 is not taken for a
    // miss.
    std::uint32_t id = 0;
    bool kept = false;
    explicit operator bool() const noexcept { return kept; }
};

// An edge a pointer names, with the record id that named it.
struct SFoundEdge
{
    // Converts to true only when there is an edge; the id alone does not make it a find.
    CVector_Edge* edge = nullptr;
    std::uint32_t id = 0;
    explicit operator bool() const noexcept { return edge != nullptr; }
};

// What ReadSpatialPointers and its field walk do with each edge found.
auto EdgeTaker(std::vector<CVector_Edge*>& edges, std::vector<std::uint8_t>& flags,
               std::vector<std::uint32_t>* ids)
{
    // The lists are emptied when the taker is made, not when it is first called. Making a second
    // one therefore throws away what a broken-off quick pass left behind.
    edges.clear();
    flags.clear();
    if (ids)
        ids->clear();
    // Holds references to the caller's lists, which must outlive it. Each call adds one entry to
    // every list, so entry k of each belongs to the same pointer.
    return [&edges, &flags, ids](SFoundEdge found, std::uint8_t flag)
    {
        edges.push_back(found.edge);
        flags.push_back(flag);
        if (ids)
            ids->push_back(found.id);
    };
}
} // namespace

// Gives the edges a feature's record points to, in record order, with one flag byte per edge and,
// when asked for, the ids that named them. Pointers to edges that the map does not have are left
// out of all the lists.
void ReadSpatialPointers(const SFeatureContext& context, std::vector<CVector_Edge*>& edges,
                         std::vector<std::uint8_t>& flags, std::vector<std::uint32_t>* ids)
{
    const auto take = EdgeTaker(edges, flags, ids);
    if (context.edges)
    {
        // One finder serves the whole record, since its gain comes from remembering the edge found
        // last.
        CEdgeFinder finder(*context.edges, context.edgeTable);
        if (ForEachFixedSpatialPointer(
                *context.record,
                [&finder](std::uint32_t rcid) {
                    return SFoundEdge{finder.Find(rcid), rcid};
                },
                take))
            return;
    }
    // Without an edge map no pointer names an edge, but the fields are read all the same.
    else if (ForEachFixedSpatialPointer(
                 *context.record, [](std::uint32_t) { return SFoundEdge{}; }, take))
        return;
    // Reached when an occurrence has no fixed-width groups. The walk makes its own taker, which
    // empties the lists, so pointers already taken do not come twice.
    ReadSpatialPointersByField(context, edges, flags, ids);
}

// Gives the same lists as ReadSpatialPointers, but by a map search for each pointer and without
// the quick pass.
void ReadSpatialPointersByField(const SFeatureContext& context, std::vector<CVector_Edge*>& edges,
                                std::vector<std::uint8_t>& flags, std::vector<std::uint32_t>* ids)
{
    const auto find = [&context](std::uint32_t rcid)
    {
        if (!context.edges)
            return SFoundEdge{};
        const auto found = context.edges->find(rcid);
        // An entry with a null edge also converts to false and is skipped like a missing one.
        return found != context.edges->end() ? SFoundEdge{found->second, rcid} : SFoundEdge{};
    };
    ForEachSpatialPointerByField(*context.record, find, EdgeTaker(edges, flags, ids));
}

// Does the part of ReadSpatialPointers that needs only the record. ResolveSpatialPointerIds does
// the rest once the edges are at hand, and both together give the same edges and flags.
void ReadSpatialPointerIds(const CFeatureRecord& record, std::vector<std::uint32_t>& ids,
                           std::vector<std::uint8_t>& flags)
{
    ids.clear();
    flags.clear();
    // Every readable pointer is kept, because it is not known here which ids have an edge.
    const auto find = [](std::uint32_t rcid) { return SKeptId{rcid, true}; };
    const auto take = [&ids, &flags](SKeptId id, std::uint8_t flag)
    {
        ids.push_back(id.id);
        flags.push_back(flag);
    };
    if (ForEachFixedSpatialPointer(record, find, take))
        return;
    // The quick pass may have stored some pointers before it gave up, and the walk starts again
    // from the first.
    ids.clear();
    flags.clear();
    ForEachSpatialPointerByField(record, find, take);
}

// Needs at least as many flags as ids, flag k belonging to id k. An id without an edge drops its
// flag too: for ids 5, 6, 7 with 6 unknown, the result is the edges of 5 and 7 with flags 0 and 2.
void ResolveSpatialPointerIds(std::span<const std::uint32_t> ids, std::span<const std::uint8_t> idFlags,
                              const EdgesByRecordId& edgeMap, const CEdgeTable* table,
                              std::vector<CVector_Edge*>& edges, std::vector<std::uint8_t>& flags)
{
    edges.clear();
    flags.clear();
    CEdgeFinder finder(edgeMap, table);
    for (std::size_t k = 0; k < ids.size(); ++k)
        if (CVector_Edge* edge = finder.Find(ids[k]))
        {
            edges.push_back(edge);
            flags.push_back(idFlags[k]);
        }
}

namespace
{
// The spatial pointers of the feature being made, in lists kept between features: a load makes tens
// of thousands, and the lists only live until the feature has taken its edges.
struct SSpatialPointers
{
    // These three run in parallel, one entry per pointer that named a known edge.
    std::vector<CVector_Edge*> edges;
    std::vector<std::uint8_t> flags;
    // The edges' record ids, which an area's sharing key is made of.
    std::vector<std::uint32_t> ids;

    // The result is a reference to the thread's one set of lists, and the next call on the same
    // thread overwrites it. A constructor must be finished with it before another feature is made.
    static SSpatialPointers& Read(const SFeatureContext& context)
    {
        thread_local SSpatialPointers kept;
        ReadSpatialPointers(context, kept.edges, kept.flags, &kept.ids);
        return kept;
    }
};

// The record id of the first FSPT pointer, with its record-name byte.
bool ReadFirstSpatialPointer(const CFeatureRecord& record, RecordName& name)
{
    // Nearly always the first group of a field of fixed-width groups, read from its bytes where the walk
    // below would find it.
    if (iso8211::CDataRecord::SFixedGroups field;
        record.GetFixedGroups(field, "FSPT", 0) && field.groups >= 1)
    {
        // When the first occurrence has fixed-width groups its first group decides: without a
        // readable NAME there the answer is false, and later pointers are not tried.
        const std::ptrdiff_t index = field.field->FindSubfieldIndex("NAME");
        if (index < 0)
            return false;
        const std::byte* bytes = nullptr;
        if (ReadPointerBytes(field.At(0, field.field->GetPlace(static_cast<std::size_t>(index))), bytes, 5) !=
            iso8211::eDataValid)
            return false;
        name = RecordNameFromBytes(bytes);
        return true;
    }
    // For fields of another form, or with no group in the first occurrence. False when there is no
    // pointer at all.
    CDataRecord::CFieldIterator it(record, "FSPT");
    return it.Next() &&
           record.GetSpatialPointer(name, it.GetOccurrence(), it.GetRepeatIndex()) == iso8211::eDataValid;
}

// Turns a null in the archive into the shared Null object, so features can use their geometry
// without testing the pointer. No reference is added, because the count stored with the object
// already includes this holder.
template <class T> T* ReadVector(arch::CArchive& ar, T& null)
{
    T* read = nullptr;
    ar >> read;
    CHolderTally::Note(ar, read);
    return read ? read : &null;
}

// The Null object is not counted by its holders, so it must not be released; each place that puts
// it into a member skips AddRef in the same way.
template <class T> void ReleaseVector(T* vector, T& null) noexcept
{
    if (vector && vector != &null)
        vc::ReleaseReference(vector);
}
} // namespace

// Tells for which classes an area keeps its edges of usage 3 in its own edge list; for the others
// TakeEdges leaves them out.
bool KeepsTruncatedEdges(ObjectCode objectClass)
{
    // Must stay in ascending order, since the binary search would miss codes that stand out of
    // place.
    static constexpr std::array<ObjectCode, 48> kept{4,  5,  6,  7,   8,   9,   11,  14,  15,  16,  17,  18,
                                                     19, 21, 27, 34,  39,  42,  46,  55,  57,  65,  66,  68,
                                                     71, 76, 77, 80,  82,  83,  84,  86,  87,  88,  89,  90,
                                                     93, 95, 98, 112, 120, 122, 133, 150, 154, 159, 163, 302};
    return std::binary_search(kept.begin(), kept.end(), objectClass);
}

// ---------------------------------------------------------------------------------------------------
// CFeature

CFeature::CFeature(const SFeatureContext& context)
{
    const CFeatureRecord& record = *context.record;
    m_attributes.LoadFromFeatureRecord(record);
    m_objectClass = record.GetObjectClass();
    LongForeignPointer name;
    // When the identifier cannot be read the long name keeps its default value.
    if (record.GetObjectIdentifier(name) == iso8211::eDataValid)
        m_longName = name;

    // Most features have no FFPT: the directory says so without a field walk.
    int pointerFields = 0;
    // Returning here leaves m_slaves null, which CFeature treats as having no slaves.
    if (record.GetFieldCount(pointerFields, "FFPT") != iso8211::eDataValid || pointerFields <= 0)
        return;
    CDataRecord::CFieldIterator first(record, "FFPT");
    if (!first.Next() || first.GetOccurrence() != 0)
        return;
    // Gathered in a vector first, because the number of slaves is known only after the whole walk.
    std::vector<CFeature*> slaves;
    for (CDataRecord::CFieldIterator it(record, "FFPT"); it.Next();)
    {
        LongForeignPointer target;
        if (record.GetFeaturePointer(target, it.GetOccurrence(), it.GetRepeatIndex()) !=
                iso8211::eDataValid ||
            !context.features)
            continue;
        // Several features can share a long name, and each of them becomes a slave. Only features
        // that are in the map by now can be found, so slaves have to be made before their master.
        const auto [from, to] = context.features->equal_range(target);
        for (auto f = from; f != to; ++f)
            slaves.push_back(f->second);
    }
    // One place more than there are slaves: make_unique sets all of them to null, and the last
    // stays so as the end mark that ReleaseSlaves stops at.
    m_slaves = std::make_unique<CFeature*[]>(slaves.size() + 1);
    std::copy(slaves.begin(), slaves.end(), m_slaves.get());
    // The references that ReleaseSlaves gives back later, one for each entry, so a slave named
    // twice is counted twice.
    for (CFeature* slave : slaves)
        slave->AddRef();
}

CFeature::~CFeature()
{
    ReleaseSlaves();
}

void CFeature::ReleaseSlaves() noexcept
{
    if (!m_slaves)
        return;
    for (CFeature** s = m_slaves.get(); *s; ++s)
        vc::ReleaseReference(*s);
    m_slaves.reset();
}

// The answer for a feature without geometry; the kinds with a place override it.
bool CFeature::IntersectsRect(const geo::SCylRect&) const
{
    return false;
}

// Both directions must keep the same order: reference count, class, long name, attributes, number
// of slaves, then the slaves themselves.
void CFeature::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    if (ar.IsStoring())
    {
        // Counted in a walk of its own, since the array stores no length and the number has to
        // come before the objects.
        std::int32_t count = 0;
        for (CSlaveIterator it(*this); it.Next();)
            ++count;
        ar << static_cast<std::int32_t>(GetReferenceCount()) << static_cast<std::uint32_t>(m_objectClass)
           << m_longName << m_attributes << count;
        for (CSlaveIterator it(*this); it.Next();)
            ar.WriteObject(it.GetSlave());
        return;
    }
    // Everything is read into locals, and the members change only after the last read has worked,
    // so a read that throws leaves this part of the feature as it was.
    std::int32_t refs = 0;
    std::uint32_t objectClass = 0;
    LongForeignPointer name;
    CListOfAttributes attributes;
    std::int32_t count = 0;
    ar >> refs >> objectClass >> name >> attributes >> count;
    // Checked before the cast to unsigned, where -1 would turn into a huge number.
    if (count < 0)
        throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
    CheckCount(ar, static_cast<std::uint64_t>(count), ObjectBytes);
    std::vector<CFeature*> slaves;
    slaves.reserve(std::min(static_cast<std::uint32_t>(count), ReserveLimit));
    // Reading a slave runs this same method for it, and the guard lives through the whole loop, so
    // the depth counts the nesting and not the number of slaves.
    const SSlaveDepth depth(ar);
    for (std::int32_t i = 0; i < count; ++i)
    {
        CFeature* slave = nullptr;
        ar >> slave;
        // A null entry would end the array early and hide the slaves after it.
        if (!slave)
            throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
        CHolderTally::Note(ar, slave);
        slaves.push_back(slave);
    }
    // Taken over as stored: it stands for the holders that are in the same archive, which add no
    // reference when they load.
    SetReferenceCount(refs);
    m_objectClass = static_cast<ObjectCode>(objectClass);
    m_longName = name;
    m_attributes = std::move(attributes);
    // The loaded slaves' counts already include this array; the old ones were this object's own.
    ReleaseSlaves();
    if (count > 0)
    {
        // As in the constructor, the extra place stays null and ends the array.
        m_slaves = std::make_unique<CFeature*[]>(slaves.size() + 1);
        std::copy(slaves.begin(), slaves.end(), m_slaves.get());
    }
    m_working[0] = m_working[1] = 0;
}

// Frees the array but releases none of the slaves, unlike ReleaseSlaves. The destructor that
// follows finds no array and touches no slave.
void CFeature::OnLoadAbandoned() noexcept
{
    m_slaves.reset();
}

void CFeature::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    const QString blanks(std::max(indent, 0), u' ');
    out << blanks << FormatLongForeignPointer(m_longName) << " [" << m_sequence << "]";
    if (flags & eDumpReferenceCount)
        out << blanks << " ReferenceCount " << GetReferenceCount() << "\n";
    if (flags & eDumpSummary)
        out << " " << PrimitiveName(GetPrimitive());
    // Attributes and slaves belong to the class part, so without that flag the dump ends here.
    if (!(flags & eDumpClass))
        return;
    out << " " << GetObjectClassName(m_objectClass) << "\n";
    out << blanks << "Object class: " << GetObjectClassAcronym(m_objectClass) << " "
        << GetObjectClassName(m_objectClass) << "\n";
    m_attributes.DumpText(out, indent, flags);
    int i = 0;
    // Slaves get one line each and are not dumped in turn, so the text does not grow with the
    // depth of the hierarchy.
    for (CSlaveIterator it(*this); it.Next();)
    {
        const CFeature& slave = *it.GetSlave();
        out << blanks << "Slave " << ++i << " is " << FormatLongForeignPointer(slave.m_longName) << " "
            << PrimitiveName(slave.GetPrimitive()) << " " << GetObjectClassName(slave.m_objectClass) << "\n";
    }
}

// ---------------------------------------------------------------------------------------------------
// Points and soundings

CFeature_Point::CFeature_Point() : m_point(&CVector_Point::Null()) {}

// The Null point is set first, so each early return leaves a usable feature without a place.
CFeature_Point::CFeature_Point(const SFeatureContext& context)
    : CFeature(context), m_point(&CVector_Point::Null())
{
    RecordName name;
    if (!ReadFirstSpatialPointer(*context.record, name))
        return;
    // The record name chooses the map, as node ids are looked up per kind: 110 is an isolated
    // node, 120 a connected one. Any other kind leaves the Null point.
    const SFeatureContext::PointMap* map = name.RCNM == 110   ? context.isolatedNodes
                                           : name.RCNM == 120 ? context.connectedNodes
                                                              : nullptr;
    if (!map)
        return;
    if (const auto it = map->find(name.RCID); it != map->end() && it->second)
    {
        m_point = it->second;
        m_point->AddRef();
        return;
    }
    // An isolated node given by 3-D points was read as soundings: the point stands on the first of them.
    if (name.RCNM != 110 || !context.soundings)
        return;
    if (const auto it = context.soundings->find(name.RCID);
        it != context.soundings->end() && it->second && !it->second->GetSoundings().empty())
    {
        // This point is made for the one feature and is not put into the node map, so another
        // feature on the same node makes its own.
        auto* point = new CVector_Point(it->second->GetSoundings().front().position);
        point->GetAttributes() = it->second->GetAttributes();
        m_point = point;
        m_point->AddRef();
    }
}

// The caller keeps its own reference and the feature takes another. A null point becomes the Null
// object, which is not counted.
CFeature_Point::CFeature_Point(const LongForeignPointer& name, CVector_Point* point)
    : m_point(point ? point : &CVector_Point::Null())
{
    SetLongName(name);
    if (point)
        point->AddRef();
}

CFeature_Point::~CFeature_Point()
{
    ReleaseVector(m_point, CVector_Point::Null());
}

// Tests the point itself, where the other kinds of feature test only a bounding rectangle.
bool CFeature_Point::IntersectsRect(const geo::SCylRect& rect) const
{
    return rect.Contains(m_point->GetPosition());
}

void CFeature_Point::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    CFeature::DumpText(out, indent, flags);
    if (flags & (eDumpSummary | eDumpDetail))
        m_point->DumpText(out, indent, flags);
}

void CFeature_Point::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    CFeature::Serialize(ar);
    if (ar.IsStoring())
    {
        // The Null object is written as a null pointer, which ReadVector turns back into the Null
        // object.
        ar.WriteObject(m_point == &CVector_Point::Null() ? nullptr : m_point);
        return;
    }
    CVector_Point* point = ReadVector(ar, CVector_Point::Null());
    // The old point is let go only after the new one has been read, so a read that throws leaves a
    // valid pointer here.
    ReleaseVector(m_point, CVector_Point::Null());
    m_point = point;
}

void CFeature_Point::OnLoadAbandoned() noexcept
{
    CFeature::OnLoadAbandoned();
    // Replaced without a release, so the destructor has only the uncounted Null object to deal
    // with.
    m_point = &CVector_Point::Null();
}

CFeature_Sounding::CFeature_Sounding() : m_sounding(&CVector_Sounding::Null()) {}

// Only the first spatial pointer counts, and it is looked up by its record id alone.
CFeature_Sounding::CFeature_Sounding(const SFeatureContext& context)
    : CFeature(context), m_sounding(&CVector_Sounding::Null())
{
    RecordName name;
    if (!ReadFirstSpatialPointer(*context.record, name) || !context.soundings)
        return;
    if (const auto it = context.soundings->find(name.RCID); it != context.soundings->end() && it->second)
    {
        m_sounding = it->second;
        m_sounding->AddRef();
    }
}

CFeature_Sounding::~CFeature_Sounding()
{
    ReleaseVector(m_sounding, CVector_Sounding::Null());
}

// The reference points into the sounding object, so it is good only while that object is held.
const geo::SCylRect& CFeature_Sounding::GetBoundingCylRect() const
{
    return m_sounding->GetBoundingCylRect();
}

bool CFeature_Sounding::IntersectsRect(const geo::SCylRect& rect) const
{
    return rect.Intersects(m_sounding->GetBoundingCylRect());
}

void CFeature_Sounding::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    CFeature::DumpText(out, indent, flags);
    const QString blanks(std::max(indent, 0), u' ');
    if (flags & eDumpSummary)
        out << blanks << "Soundings\n"
            << blanks << "BoundingCylRect " << m_sounding->GetBoundingCylRect().ToString() << "\n";
    if (flags & eDumpDetail)
        m_sounding->DumpText(out, indent, flags);
}

void CFeature_Sounding::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    CFeature::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_sounding == &CVector_Sounding::Null() ? nullptr : m_sounding);
        return;
    }
    // Same order as for points: read, release the old one, then store.
    CVector_Sounding* sounding = ReadVector(ar, CVector_Sounding::Null());
    ReleaseVector(m_sounding, CVector_Sounding::Null());
    m_sounding = sounding;
}

void CFeature_Sounding::OnLoadAbandoned() noexcept
{
    CFeature::OnLoadAbandoned();
    // Dropped without a release, as for a point.
    m_sounding = &CVector_Sounding::Null();
}

// ---------------------------------------------------------------------------------------------------
// Edge lists

CFeatureEdges::~CFeatureEdges()
{
    for (CVector_Edge* edge : m_edges)
        vc::ReleaseReference<vc::CEdge>(edge);
}

// Adds to the list, taking one reference per edge stored. Usage 3 marks an edge truncated at the
// data limit; without keepTruncated it is skipped with its flag, so the two lists keep the same
// length.
void CFeatureEdges::TakeEdges(const std::vector<CVector_Edge*>& edges, const std::vector<std::uint8_t>& flags,
                              bool keepTruncated)
{
    // Room first, so that no reference is taken unless its edge is stored.
    m_edges.reserve(m_edges.size() + edges.size());
    // Room for all the edges given is enough even if some are skipped, so the push_back calls
    // below cannot fail between taking a reference and storing it.
    m_flags.reserve(m_flags.size() + edges.size());
    for (std::size_t k = 0; k < edges.size(); ++k)
    {
        if (EdgeUsage(flags[k]) == 3 && !keepTruncated)
            continue;
        edges[k]->AddRef();
        m_edges.push_back(edges[k]);
        m_flags.push_back(flags[k]);
    }
}

// The layout is the number of edges, the edges, the number of flags, then one byte per flag.
void CFeatureEdges::SerializeEdges(arch::CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << static_cast<std::uint32_t>(m_edges.size());
        for (const CVector_Edge* edge : m_edges)
            ar.WriteObject(edge);
        ar << static_cast<std::uint32_t>(m_flags.size());
        for (const std::uint8_t flag : m_flags)
            ar << flag;
        return;
    }
    std::uint32_t count = 0;
    ar >> count;
    // Comes before the reserve and the loop, so a count too large for the archive fails at once.
    CheckCount(ar, count, ObjectBytes);
    std::vector<CVector_Edge*> edges;
    edges.reserve(std::min(count, ReserveLimit));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        CVector_Edge* edge = nullptr;
        ar >> edge;
        // Iterators and assembly follow every edge of the list.
        if (!edge)
            throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
        CHolderTally::Note(ar, edge);
        edges.push_back(edge);
    }
    std::uint32_t flagCount = 0;
    ar >> flagCount;
    // The iterators read one flag per edge.
    if (flagCount != count)
        throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
    // The flags are allocated in full in the next step, so the bytes for them must be there first.
    CheckCount(ar, flagCount, 1);
    std::vector<std::uint8_t> flags(flagCount);
    for (std::uint8_t& flag : flags)
        ar >> flag;
    // Both new lists are complete by now, so a failed read cannot cost the feature its old edges.
    // The new edges get no AddRef, as their stored counts include this list.
    for (CVector_Edge* edge : m_edges)
        vc::ReleaseReference<vc::CEdge>(edge);
    m_edges = std::move(edges);
    m_flags = std::move(flags);
}

void CFeatureEdges::DumpEdges(QTextStream& out, int indent, unsigned flags, bool area) const
{
    const QString blanks(std::max(indent, 0), u' ');
    for (std::size_t k = 0; k < m_edges.size(); ++k)
    {
        // With a limit of 3, edges 1 to 3 are written and then the dots. A negative limit matches
        // no index, so the whole list is written.
        if (static_cast<int>(k) == GetDumpListLimit())
        {
            out << blanks << "...\n";
            break;
        }
        const std::uint8_t f = m_flags[k];
        out << blanks << "Edge " << k + 1 << " Usage " << UsageText(EdgeUsage(f)) << ", Mask "
            << MaskText(EdgeMask(f), area) << ", Orientation " << OrientationText(EdgeOrientation(f), area)
            << "\n";
        m_edges[k]->DumpText(out, indent + 1, flags);
    }
}

// ---------------------------------------------------------------------------------------------------
// Lines

CFeature_Line::CFeature_Line(const SFeatureContext& context) : CFeature(context)
{
    SSpatialPointers& pointers = SSpatialPointers::Read(context);
    // Lines keep truncated edges whatever their class; only areas ask KeepsTruncatedEdges.
    TakeEdges(pointers.edges, pointers.flags, true);
    // The edges a forward walk over the whole world gives.
    const geo::SCylRect world = geo::SCylRect::World();
    for (const CVector_Edge* edge : m_edges)
        if (const geo::SCylRect& rect = edge->GetBoundingCylRect(); world.Intersects(rect))
            m_rect = m_rect.Union(rect);
}

// Compares rectangles only, so true means that the line may cross the area asked about, not that
// it does.
bool CFeature_Line::IntersectsRect(const geo::SCylRect& rect) const
{
    return rect.Intersects(m_rect);
}

void CFeature_Line::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    CFeature::DumpText(out, indent, flags);
    const QString blanks(std::max(indent, 0), u' ');
    if (flags & eDumpSummary)
        out << blanks << "Line\n" << blanks << "BoundingCylRect " << m_rect.ToString() << "\n";
    if (flags & eDumpDetail)
        DumpEdges(out, indent, flags, false);
}

void CFeature_Line::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    CFeature::Serialize(ar);
    // The edges come before the rectangle in both directions. The rectangle is stored as well, so
    // a load does not work it out from the edges again.
    SerializeEdges(ar);
    if (ar.IsStoring())
        ar << m_rect;
    else
    {
        geo::SCylRect rect;
        ar >> rect;
        m_rect = rect;
    }
}

void CFeature_Line::OnLoadAbandoned() noexcept
{
    CFeature::OnLoadAbandoned();
    // Emptied without releasing, so the destructor of the edge list finds no edge to release.
    m_edges.clear();
}

// The index starts one step outside the list, at -1 or at the size, so Next has to give true
// before GetEdge may be called.
CFeature_Line::CEdgeIterator::CEdgeIterator(const CFeature_Line& line, bool forward,
                                            const geo::SCylRect& filter)
    : m_line(&line), m_filter(filter), m_index(forward ? -1 : static_cast<int>(line.m_edges.size())),
      m_forward(forward)
{
}

bool CFeature_Line::CEdgeIterator::Next()
{
    const int n = static_cast<int>(m_line->m_edges.size());
    for (;;)
    {
        m_index += m_forward ? 1 : -1;
        if (m_index < 0 || m_index >= n)
        {
            // Put back to just outside the list, so calling Next again after the end gives false
            // each time and the index does not drift.
            m_index = m_forward ? n : -1;
            return false;
        }
        if (m_filter.Intersects(GetEdge()->GetBoundingCylRect()))
            return true;
    }
}

CVector_Edge* CFeature_Line::CEdgeIterator::GetEdge() const
{
    return m_line->m_edges[static_cast<std::size_t>(m_index)];
}

// Orientation 1 means along the edge, and walking the line backwards turns each edge round. An
// edge with orientation 2 met on a backward walk is therefore passed forward, since both
// comparisons are false.
bool CFeature_Line::CEdgeIterator::IsForward() const
{
    return (EdgeOrientation(Flags()) == 1) == m_forward;
}

CFeature_Line::CPositionIterator::CPositionIterator(const CFeature_Line& line, bool forward,
                                                    const geo::SCylRect& filter)
    : m_line(&line), m_filter(filter), m_index(forward ? -1 : static_cast<int>(line.m_edges.size())),
      m_forward(forward)
{
}

// Gives the vertices of all the edges as one chain: it goes on within the current edge while it
// can, then looks for the next edge that meets the filter.
bool CFeature_Line::CPositionIterator::Next()
{
    if (m_vertices && m_vertices->Next())
        return true;
    const int n = static_cast<int>(m_line->m_edges.size());
    for (;;)
    {
        // The edge just walked, or -2 when there is none, which is next to no valid index. After
        // edge 2, edge 3 drops its first vertex as already given; if the filter skips 3, edge 4
        // keeps its first vertex, because the chain is broken there.
        const int finished = m_vertices ? m_index : -2;
        do
            m_index += m_forward ? 1 : -1;
        while (
            m_index >= 0 && m_index < n &&
            !m_filter.Intersects(m_line->m_edges[static_cast<std::size_t>(m_index)]->GetBoundingCylRect()));
        if (m_index < 0 || m_index >= n)
        {
            m_index = m_forward ? n : -1;
            // Without an old vertex iterator, a further call goes straight to the search for an
            // edge and ends here again.
            m_vertices.reset();
            return false;
        }
        const CVector_Edge& edge = *m_line->m_edges[static_cast<std::size_t>(m_index)];
        // The same rule as in CEdgeIterator::IsForward.
        const bool edgeForward =
            (EdgeOrientation(m_line->m_flags[static_cast<std::size_t>(m_index)]) == 1) == m_forward;
        m_vertices = std::make_unique<vc::CEdgeVertexIterator>(edge, edgeForward);
        // The shared node was the last position of the edge before.
        if (finished == m_index - (m_forward ? 1 : -1))
            m_vertices->Next();
        // When the edge has no vertex left after the shared one, the loop goes on to the next
        // edge.
        if (m_vertices->Next())
            return true;
    }
}

// ---------------------------------------------------------------------------------------------------
// Areas

CFeature_Area::CFeature_Area() : m_areas(&CVector_Areas::Null()) {}

// Takes the edges, then finds or builds the set of faces they enclose. Areas whose edges and flags
// give the same key share one set through context.areas, so the faces are assembled once.
CFeature_Area::CFeature_Area(const SFeatureContext& context)
    : CFeature(context), m_areas(&CVector_Areas::Null())
{
    const CFeatureRecord& record = *context.record;
    m_group1 = record.IsGroup1();
    SSpatialPointers& pointers = SSpatialPointers::Read(context);
    const std::vector<CVector_Edge*>& edges = pointers.edges;
    const std::vector<std::uint8_t>& flags = pointers.flags;
    // Only the area's own edge list leaves out truncated edges; the key and the faces below are
    // made from the full lists.
    TakeEdges(edges, flags, KeepsTruncatedEdges(GetObjectClass()));
    // The area keeps the Null set and has no faces.
    if (edges.empty() || !context.edgeIds)
        return;

    // The ids the pointers named: each is the id of its edge in the cell's edge map, found without it.
    AreasId id = MakeVector_AreasId(edges, flags, pointers.ids);
    CVector_Areas* areas = nullptr;
    // Where the set is or would go in the sharing map: one search for both the look-up and the insert.
    SFeatureContext::AreasMap::iterator place;
    if (context.areas)
    {
        // lower_bound gives the first key not less than id, so the key is present exactly when id
        // is not less than it either. If it is absent, the same place serves as the hint for the
        // insert.
        place = context.areas->lower_bound(id);
        if (place != context.areas->end() && !context.areas->key_comp()(id, place->first))
            areas = place->second;
    }
    if (!areas)
    {
        RecordName name;
        record.GetRecordName(name);
        const CAreasLogPrefix prefix(name);
        // Used only when the context brings no log, so the calls below can always be given one.
        pmx::CLogger fallbackLog;
        pmx::CLogger& log = context.log ? *context.log : fallbackLog;
        // A set that names a changed edge must not be built from the catalyst, whose entry is
        // looked up by edge ids alone and would not show that an edge's shape is different.
        const bool changed =
            context.changedEdges &&
            std::any_of(id.begin(), id.end(),
                        [&](std::uint32_t rcid) { return context.changedEdges->contains(rcid); });
        std::unique_ptr<CVector_Areas> built;
        if (context.catalyst && !changed && context.edges)
            built = std::make_unique<CVector_Areas>(edges, flags, *context.edges, context.catalyst->Find(id),
                                                    context.retry, context.lonSpacing, context.latSpacing,
                                                    log, prefix, context.cancel);
        else
        {
            // A set built ahead ignored the cancel flag: once it is raised the set is built here, as before.
            if (context.prebuiltAreas && !(context.cancel && *context.cancel))
                built = context.prebuiltAreas->Take(context.recordOffset, edges, flags, log);
            // Take can come back empty, and the set is then assembled here from the same edges and
            // flags.
            if (!built)
                built = std::make_unique<CVector_Areas>(edges, flags, context.retry, context.lonSpacing,
                                                        context.latSpacing, log, prefix, context.cancel);
        }
        // Must come before the insert into the sharing map, which moves id away.
        if (context.recordCatalyst && context.edgeIds)
            context.recordCatalyst->Add(id, built->MakeCatalyst(*context.edgeIds));
        // The map gets the bare pointer and no reference is taken for it. The unique_ptr still
        // owns the set during the insert, so it is freed if the insert throws.
        if (context.areas)
            context.areas->emplace_hint(place, std::move(id), built.get());
        areas = built.release();
    }
    // Taken for a found set and a new one alike, one reference per area, to match the release in
    // the destructor.
    areas->AddRef();
    m_areas = areas;
}

CFeature_Area::~CFeature_Area()
{
    ReleaseVector(m_areas, CVector_Areas::Null());
}

// CATCOV 1 means that the area has data. A coverage object without a readable CATCOV is neither
// coverage nor no coverage, as both methods need the value.
bool CFeature_Area::IsCoverage() const
{
    int value = 0;
    return GetObjectClass() == kCoverageClass && GetAttributes().GetInt(value, CATCOV) && value == 1;
}

// Each value other than 1 counts, such as 2.
bool CFeature_Area::IsNoCoverage() const
{
    int value = 0;
    return GetObjectClass() == kCoverageClass && GetAttributes().GetInt(value, CATCOV) && value != 1;
}

bool CFeature_Area::IntersectsRect(const geo::SCylRect& rect) const
{
    return rect.Intersects(m_areas->GetBoundingCylRect());
}

void CFeature_Area::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    CFeature::DumpText(out, indent, flags);
    const QString blanks(std::max(indent, 0), u' ');
    if (flags & eDumpSummary)
        out << blanks << "Area\n"
            << blanks << "BoundingCylRect " << m_areas->GetBoundingCylRect().ToString() << "\n";
    if (flags & eDumpDetail)
        DumpEdges(out, indent, flags, true);
    // Called whatever the flags are, and the set is given them to choose by.
    m_areas->DumpText(out, indent, flags);
}

void CFeature_Area::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    CFeature::Serialize(ar);
    // After the edges come the set of faces and one byte for group 1, in both directions.
    SerializeEdges(ar);
    if (ar.IsStoring())
    {
        ar.WriteObject(m_areas == &CVector_Areas::Null() ? nullptr : m_areas);
        ar << static_cast<std::uint8_t>(m_group1 ? 1 : 0);
        return;
    }
    CVector_Areas* areas = ReadVector(ar, CVector_Areas::Null());
    std::uint8_t group = 0;
    // Read before the old set is released, so no read can fail between giving up the old set and
    // storing the new one.
    ar >> group;
    ReleaseVector(m_areas, CVector_Areas::Null());
    m_areas = areas;
    m_group1 = group != 0;
}

void CFeature_Area::OnLoadAbandoned() noexcept
{
    CFeature::OnLoadAbandoned();
    // Edges and faces are both let go without a release, so the destructors leave the loaded
    // objects alone.
    m_edges.clear();
    m_areas = &CVector_Areas::Null();
}

// The index starts one step before the first edge to visit, and m_end is the last one, included.
// For an empty list, forward starts at -1 with end -1 and backward at 0 with end 0, so the first
// step already passes the end.
CFeature_Area::CEdgeIterator::CEdgeIterator(const CFeature_Area& area, bool forward,
                                            const geo::SCylRect& filter)
    : m_area(&area), m_filter(filter), m_forward(forward)
{
    const int n = static_cast<int>(area.m_edges.size());
    m_index = forward ? -1 : n;
    m_end = forward ? n - 1 : 0;
}

bool CFeature_Area::CEdgeIterator::Next()
{
    for (;;)
    {
        m_index += m_forward ? 1 : -1;
        // The index is not set back after the end; further calls only move it farther out and
        // still give false.
        if (m_forward ? m_index > m_end : m_index < m_end)
            return false;
        if (m_filter.Intersects(GetEdge()->GetBoundingCylRect()))
            return true;
    }
}

CVector_Edge* CFeature_Area::CEdgeIterator::GetEdge() const
{
    return m_area->m_edges[static_cast<std::size_t>(m_index)];
}

// An orientation other than 1 counts as reverse, and a backward walk turns the answer round, as
// for lines.
bool CFeature_Area::CEdgeIterator::IsForward() const
{
    return (EdgeOrientation(Flags()) == 1) == m_forward;
}
} // namespace s57
