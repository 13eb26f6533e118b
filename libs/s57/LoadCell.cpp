#include "s57/LoadCell.h"

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "file/FileMapping.h"
#include "file/FileName.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/LogBuffer.h"
#include "pmx/ProgressMonitor.h"
#include "pvc/Distance.h"
#include "s57/Cell.h"
#include "s57/CellCatalyst.h"
#include "s57/DataSetGeneralInformationRecord.h"
#include "s57/DataSetGeographicReferenceRecord.h"
#include "s57/DerivedAttributes.h"
#include "s57/Feature.h"
#include "s57/FeatureRecord.h"
#include "s57/ParallelJobs.h"
#include "s57/PrebuiltAreas.h"
#include "s57/ProductUsage.h"
#include "s57/RecordChecksAhead.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorRecord.h"
#include "s57/VectorSounding.h"
#include "vc/PolygonSplit.h"
#include "win/FrameworkException.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory_resource>
#include <optional>
#include <typeinfo>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace s57
{
namespace
{
constexpr const char* kSource = "Cell_Load";
constexpr int kExpectedExchangePurpose = 1;
constexpr std::uint16_t kAttributeCatcov = 18;
constexpr std::uint16_t kAttributeLinech = 20677;
constexpr int kClassMcovr = 302;
// Features from which the finish of a load takes helper threads.
constexpr std::size_t kThreadedFinish = 1024;

iso8211::Bytes Rest(const std::byte* data, std::uint32_t length, std::uint32_t offset)
{
    return iso8211::Bytes(data + offset, length - offset);
}

QString Prefix(const QString& name)
{
    return name.isEmpty() ? QString() : name + u", "_s;
}

constexpr std::uint32_t kLeaderSize = 24;
constexpr std::uint32_t kNoOffset = 0xFFFFFFFFu;

[[noreturn]] void ThrowCut(const QString& details, int line)
{
    throw env::CExceptionUser(u"Unexpected end of file"_s, details, QString::fromLatin1(kSource), line);
}

// Refuses the file with "Unexpected end of file" when the record at `offset` is cut off by the end of the
// bytes: nothing of it is there, its leader is cut, or its leader gives more bytes than are left. What is
// there must look like the start of a leader (record length digits, then the leader identifier `kind`),
// so that bytes that are no record at all are left to the caller's own error.
void ThrowIfCut(const std::byte* data, std::uint32_t length, std::uint32_t offset, char kind,
                const char16_t* record)
{
    const std::uint32_t left = length - offset;
    if (left == 0)
        ThrowCut(u"The file ends at byte %1, before its %2 record."_s.arg(offset).arg(record), __LINE__);
    const std::byte* at = data + offset;
    std::uint32_t declared = 0;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(left, 5); ++i)
    {
        const auto c = static_cast<char>(at[i]);
        if (c < '0' || c > '9')
            return;
        declared = declared * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (left > 6 && static_cast<char>(at[6]) != kind)
        return;
    if (left < kLeaderSize)
        ThrowCut(u"The %1 record at byte %2 is cut in its leader: %3 of its %4 bytes are there."_s.arg(record)
                     .arg(offset)
                     .arg(left)
                     .arg(kLeaderSize),
                 __LINE__);
    if (declared > left)
        ThrowCut(u"The %1 record at byte %2 is cut: its leader gives %3 bytes, %4 are there."_s.arg(record)
                     .arg(offset)
                     .arg(declared)
                     .arg(left),
                 __LINE__);
}

// Why the record at `offset`, which ThrowIfCut let pass, holds no bytes: what its leader says.
QString LeaderProblem(const std::byte* data, std::uint32_t length, std::uint32_t offset)
{
    const std::uint32_t left = length - offset;
    const std::byte* at = data + offset;
    if (left < kLeaderSize)
        return u"The record at byte %1 has %2 bytes before the end of the file, fewer than a leader's %3."_s
            .arg(offset)
            .arg(left)
            .arg(kLeaderSize);
    QString digits;
    std::uint32_t declared = 0;
    bool plain = true;
    for (std::uint32_t i = 0; i < 5; ++i)
    {
        const auto c = static_cast<char>(at[i]);
        plain = plain && c >= '0' && c <= '9';
        digits += c >= ' ' && c <= '~' ? QChar(char16_t(c)) : QChar(u'?');
        declared = declared * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (!plain)
        return u"The record at byte %1 has no record length: its leader begins \"%2\"."_s.arg(offset).arg(digits);
    if (declared > left)
        return u"The record at byte %1 gives %2 bytes as its length, where %3 are left."_s.arg(offset)
            .arg(declared)
            .arg(left);
    if (declared != 0 && declared < kLeaderSize)
        return u"The record at byte %1 gives %2 bytes as its length, fewer than its leader's %3."_s.arg(offset)
            .arg(declared)
            .arg(kLeaderSize);
    const auto identifier = static_cast<char>(at[6]);
    if (identifier != 'D' && identifier != 'L')
        return u"The record at byte %1 has leader identifier \"%2\" where \"D\" belongs."_s.arg(offset).arg(
            identifier >= ' ' && identifier <= '~' ? QChar(char16_t(identifier)) : QChar(u'?'));
    return u"The record at byte %1 has a leader that gives no usable length."_s.arg(offset);
}

// The record's length, refusing one that cannot be read or runs past the data, so the loop always
// moves forward.
std::uint32_t RecordLength(const iso8211::CRecord& record, std::uint32_t offset, std::uint32_t length)
{
    std::uint32_t recordLength = 0;
    if (!record.GetRecordLength(recordLength) || recordLength == 0 || recordLength > length - offset)
        throw env::CExceptionUser(u"Unable to read data record"_s,
                                  u"The record at byte %1 gives no length that the file holds."_s.arg(offset),
                                  QString::fromLatin1(kSource), __LINE__);
    return recordLength;
}

QString RecordNameText(const CDataRecord& record)
{
    RecordName name;
    record.GetRecordName(name);
    return FormatRecordName(name);
}

constexpr std::string_view kReadingFeature = "Reading feature ";

// The feature's identifier after `lead`, or `lead` alone when it has none.
QString FoidText(const CFeatureRecord& record, std::string_view lead = {})
{
    LongForeignPointer foid;
    return record.GetObjectIdentifier(foid) == iso8211::eDataValid ? FormatLongForeignPointer(foid, lead)
                                                                   : lead.empty() ? QString()
                                                                   : QString::fromLatin1(lead.data(), static_cast<qsizetype>(lead.size()));
}

// The scope of one feature's reading: its text, the feature's identifier, is made only when a failure
// unwinds through it, recorded as a context scope of that text would record it.
class CFeatureScope
{
public:
    explicit CFeatureScope(const CFeatureRecord& record) noexcept
        : m_record(record), m_uncaught(env::CountUncaughtExceptions())
    {
    }
    CFeatureScope(const CFeatureScope&) = delete;
    CFeatureScope& operator=(const CFeatureScope&) = delete;
    ~CFeatureScope()
    {
        if (env::CountUncaughtExceptions() <= m_uncaught)
            return;
        try
        {
            env::CContextScope(FoidText(m_record, kReadingFeature), u"", kSource, 840).Record();
        }
        catch (...)
        {
            // Out of memory while unwinding: the context line is lost, as a scope would lose it.
        }
    }

private:
    const CFeatureRecord& m_record;
    int m_uncaught;
};

// The record at `offset` as far as it tells it: its name and, for a feature, its identifier.
QString RecordIdentity(const std::byte* data, std::uint32_t length, std::uint32_t offset,
                       const iso8211::CDataDescriptiveRecord* ddr)
{
    if (offset == 0)
        return u"DDR"_s;
    QString identity;
    if (ddr && offset < length)
    {
        const CFeatureRecord record(Rest(data, length, offset), ddr);
        RecordName name;
        if (record.GetRecordName(name) == iso8211::eDataValid)
            identity = FormatRecordName(name);
        std::string_view tag;
        LongForeignPointer foid;
        if (record.GetLevelOneFieldTag(tag) == iso8211::eDataValid && tag == "FRID" &&
            record.GetObjectIdentifier(foid) == iso8211::eDataValid)
            identity += (identity.isEmpty() ? QString() : u", "_s) + FormatLongForeignPointer(foid, "feature ");
    }
    return identity;
}

// The lines of one record's checks, which name neither the cell nor the record, put after both. The
// record's identity is read only when a line is written.
class CRecordCheckLog : public pmx::CLogger
{
public:
    CRecordCheckLog(pmx::CLogger& to, const QString& prefix, const std::byte* data, std::uint32_t length,
                    std::uint32_t offset, const iso8211::CDataDescriptiveRecord* ddr) noexcept
        : m_to(to), m_prefix(prefix), m_data(data), m_length(length), m_offset(offset), m_ddr(ddr)
    {
    }
    void OnLog(LevelSet levels, const QString& text) override
    {
        const QString identity = RecordIdentity(m_data, m_length, m_offset, m_ddr);
        m_to.LogToLevels(levels, m_prefix + u"Record at byte %1"_s.arg(m_offset) +
                                     (identity.isEmpty() ? QString() : u" ("_s + identity + u')') + u": "_s + text);
    }

private:
    pmx::CLogger& m_to;
    const QString& m_prefix;
    const std::byte* m_data;
    std::uint32_t m_length;
    std::uint32_t m_offset;
    const iso8211::CDataDescriptiveRecord* m_ddr;
};

// The scope of the record being read: its place and, as far as the record tells them, its name and
// feature identifier, made only when a failure unwinds through it. One scope serves the whole load: At
// moves it to a record, Leave takes it off the records for the steps between them.
class CRecordScope
{
public:
    CRecordScope(const std::byte* data, std::uint32_t length) noexcept
        : m_data(data), m_length(length), m_uncaught(env::CountUncaughtExceptions())
    {
    }
    CRecordScope(const CRecordScope&) = delete;
    CRecordScope& operator=(const CRecordScope&) = delete;
    ~CRecordScope()
    {
        if (m_reading && env::CountUncaughtExceptions() > m_uncaught)
            Record();
    }

    // The descriptive record reads the names of the records after it.
    void SetDdr(const iso8211::CDataDescriptiveRecord* ddr) noexcept { m_ddr = ddr; }
    void At(std::uint32_t offset) noexcept
    {
        m_offset = offset;
        m_reading = true;
    }
    void Leave() noexcept { m_reading = false; }

private:
    void Record() const noexcept
    {
        try
        {
            env::CContextScope(u"Reading record at byte %1"_s.arg(m_offset),
                               RecordIdentity(m_data, m_length, m_offset, m_ddr), kSource, __LINE__)
                .Record();
        }
        catch (...)
        {
            // Out of memory while unwinding: the context line is lost, as a scope would lose it.
        }
    }

    const std::byte* m_data;
    std::uint32_t m_length;
    const iso8211::CDataDescriptiveRecord* m_ddr = nullptr;
    std::uint32_t m_offset = 0;
    bool m_reading = false;
    int m_uncaught;
};

// Update files are never applied here: the names of those beside a base cell that its own update number
// does not cover go to the log, so that nobody takes the chart for up to date. They are looked for by
// name, one after the other, as a folder of many cells is not worth listing for each.
void NoteUpdateFiles(const CCell& cell, const QString& path, pmx::CLogger& log, const QString& name)
{
    const QFileInfo base(path);
    if (base.suffix() != u"000"_s)
        return;
    const QString stem = base.dir().filePath(base.completeBaseName() + u'.');
    QStringList names;
    for (int update = std::max(cell.GetUpdateNumber(), 0) + 1; update <= 999; ++update)
    {
        const QFileInfo file(stem + u"%1"_s.arg(update, 3, 10, QChar(u'0')));
        if (!file.exists())
            break;
        names << file.fileName();
    }
    if (!names.isEmpty())
        log.Log(1, Prefix(name) + u"Update files lie beside the cell and are not applied: "_s +
                       names.join(u", "_s));
}

// Leading zeros skipped except the one of a 0x prefix; anything that does not parse whole is 0.
int ParseLineType(const QString& text)
{
    QStringView v(text);
    v = v.trimmed();
    qsizetype i = 0;
    while (i + 1 < v.size() && v[i] == u'0' && !(v[i + 1] == u'x' || v[i + 1] == u'X'))
        ++i;
    v = v.mid(i);
    bool ok = false;
    int value = 0;
    if (v.startsWith(u"0x"_s, Qt::CaseInsensitive))
        value = v.mid(2).toInt(&ok, 16);
    else
        value = v.toInt(&ok, 10);
    return ok ? value : 0;
}

std::map<std::uint32_t, int> ReadLineTypes(const std::byte* data, std::uint32_t length, std::uint32_t offset,
                                           const iso8211::CDataDescriptiveRecord& ddr, pmx::CLogger& log,
                                           const QString& name)
{
    std::map<std::uint32_t, int> types;
    while (offset < length)
    {
        const CFeatureRecord record(Rest(data, length, offset), &ddr);
        if (!record.HoldsBytes())
            ThrowIfCut(data, length, offset, 'D', u"data");
        const std::uint32_t recordLength = RecordLength(record, offset, length);
        std::string_view tag;
        QString value;
        if (record.GetLevelOneFieldTag(tag) == iso8211::eDataValid && tag == "FRID" &&
            record.FindAttribute(kAttributeLinech, value) == iso8211::eDataValid)
        {
            const int type = ParseLineType(value);
            for (CDataRecord::CFieldIterator it(record, "FSPT"); it.Next();)
            {
                RecordName pointer;
                if (record.GetSpatialPointer(pointer, it.GetOccurrence(), it.GetRepeatIndex()) != iso8211::eDataValid ||
                    pointer.RCNM != 130)
                    continue;
                const auto found = types.find(pointer.RCID);
                if (found != types.end() && found->second != type)
                    log.Log(2, Prefix(name) + u"Vector "_s + FormatRecordName(pointer) +
                                   u", with more than one line shape (linech) value"_s);
                types[pointer.RCID] = type;
            }
        }
        offset += recordLength;
    }
    return types;
}

// A VI record is a sounding when its first SG3D has a usable VE3D.
bool IsSounding(const CVectorRecord& record)
{
    CDataRecord::CFieldIterator it(record, "SG3D");
    if (!it.Next())
        return false;
    const std::byte* address = nullptr;
    std::uint32_t size = 0;
    iso8211::SubfieldType type{};
    if (it.GetSubfieldData(address, size, type, "VE3D") != iso8211::eDataValid)
        return false;
    if (type == iso8211::eBinaryLsb || type == iso8211::eBinaryMsb)
        return size == 4;
    if (type != iso8211::eText)
        return false;
    std::uint32_t value = 0;
    return CDataRecord::ParseU32Text(value, address, static_cast<int>(size)) == iso8211::eDataValid;
}

// The loader's working tables; everything in a holding list has one reference taken here. The tables'
// nodes, some hundred thousand for a large cell, come from one arena given back whole when they are
// done with: one by one from the heap they cost an allocation and a free each, and leave the heap
// strewn with small free chunks that the next large request has to sweep together.
struct SLoadTables
{
    std::pmr::monotonic_buffer_resource arena;
    SFeatureContext::PointMap isolated{&arena};
    SFeatureContext::PointMap connected{&arena};
    EdgesByRecordId edges{&arena};
    SFeatureContext::SoundingMap soundings{&arena};
    RecordIdsByEdge edgeIds{&arena};
    CEdgeTable edgeTable;
    SFeatureContext::FeatureMap features{&arena};
    SFeatureContext::AreasMap areas{&arena};
    std::vector<CVector_Point*> heldPoints;
    std::vector<CVector_Edge*> heldEdges;
    std::vector<CVector_Sounding*> heldSoundings;
    std::vector<CFeature*> heldFeatures;

    SLoadTables() = default;
    SLoadTables(const SLoadTables&) = delete;
    SLoadTables& operator=(const SLoadTables&) = delete;
    ~SLoadTables() { Release(); }

    void Release() noexcept
    {
        // Emptied, hash tables included, before the arena is given back.
        isolated = SFeatureContext::PointMap(&arena);
        connected = SFeatureContext::PointMap(&arena);
        edges.clear();
        soundings = SFeatureContext::SoundingMap(&arena);
        edgeIds = RecordIdsByEdge(&arena);
        edgeTable.Clear();
        features.clear();
        areas.clear();
        arena.release();
        // Features first: they hold the vectors, and edges hold their nodes.
        for (auto it = heldFeatures.rbegin(); it != heldFeatures.rend(); ++it)
            vc::ReleaseReference<CFeature>(*it);
        heldFeatures.clear();
        for (CVector_Sounding* sounding : heldSoundings)
            vc::ReleaseReference<CVector_Sounding>(sounding);
        heldSoundings.clear();
        for (CVector_Edge* edge : heldEdges)
            vc::ReleaseReference<vc::CEdge>(edge);
        heldEdges.clear();
        for (CVector_Point* point : heldPoints)
            vc::ReleaseReference<vc::CNode>(point);
        heldPoints.clear();
    }
};

// Room is made before the reference is taken, so a failed allocation leaves no reference unrecorded;
// the room grows geometrically, as reserving one more each time copies the whole list on every call.
template <class T> T* Hold(std::vector<T*>& list, T* object)
{
    if (list.size() == list.capacity())
        list.reserve(std::max<std::size_t>(64, list.capacity() * 2));
    object->AddRef();
    list.push_back(object);
    return object;
}

// Vector and feature records mostly come in increasing order of their keys: such a key is put at the
// end without a search; any other is put as operator[] puts it.
template <class Map> void PutInOrder(Map& map, const typename Map::key_type& key, typename Map::mapped_type value)
{
    if (map.empty() || map.rbegin()->first < key)
        map.emplace_hint(map.end(), key, value);
    else
        map[key] = value;
}

// The no-geometry code of a made feature: 2 for a line without edges, 3 for an area without faces.
int MissingGeometryCode(const CFeature& feature)
{
    // The library's own kinds are told by their type alone; the cast's search is for derived kinds.
    if (typeid(feature) == typeid(CFeature_Line))
        return static_cast<const CFeature_Line&>(feature).GetEdges().empty() ? 2 : 0;
    if (typeid(feature) == typeid(CFeature_Area))
        return static_cast<const CFeature_Area&>(feature).GetAreas().GetAreas().empty() ? 3 : 0;
    if (const auto* line = dynamic_cast<const CFeature_Line*>(&feature))
        return line->GetEdges().empty() ? 2 : 0;
    if (const auto* area = dynamic_cast<const CFeature_Area*>(&feature))
        return area->GetAreas().GetAreas().empty() ? 3 : 0;
    return 0;
}
// A feature this far beyond the cell's coverage (1e-7 degree) has a coordinate that cannot be right.
constexpr std::int32_t kCoverageReach = 10000000;

// How far, in degrees, `extent` reaches beyond `coverage`; longitudes only where neither crosses 180.
double DegreesBeyond(const geo::SCylRect& coverage, const geo::SCylRect& extent)
{
    std::int64_t beyond = std::max<std::int64_t>({0, std::int64_t(extent.north) - coverage.north,
                                                  std::int64_t(coverage.south) - extent.south});
    if (!coverage.Crosses() && !extent.Crosses())
        beyond = std::max<std::int64_t>({beyond, std::int64_t(extent.east) - coverage.east,
                                         std::int64_t(coverage.west) - extent.west});
    return static_cast<double>(beyond) / 1e7;
}

// One line for each feature reaching too far beyond the coverage, naming it by its record, which is
// looked for again (from the first feature record on) only when there is such a feature.
void NoteFeaturesBeyondCoverage(const std::vector<const CFeature*>& beyond, const geo::SCylRect& coverage,
                                const std::byte* data, std::uint32_t length, std::uint32_t featuresFrom,
                                const iso8211::CDataDescriptiveRecord& ddr, pmx::CLogger& log, const QString& prefix)
{
    std::map<LongForeignPointer, RecordName> records;
    for (const CFeature* feature : beyond)
        records.emplace(feature->GetLongName(), RecordName{});
    for (std::uint32_t at = featuresFrom; at < length;)
    {
        const CFeatureRecord record(Rest(data, length, at), &ddr);
        std::uint32_t recordLength = 0;
        if (!record.GetRecordLength(recordLength) || recordLength == 0)
            break;
        LongForeignPointer foid;
        RecordName name;
        if (record.GetObjectIdentifier(foid) == iso8211::eDataValid &&
            record.GetRecordName(name) == iso8211::eDataValid)
            if (const auto found = records.find(foid); found != records.end() && found->second.RCNM == 0)
                found->second = name; // the first of a repeated identifier is the one kept
        at += recordLength;
    }
    for (const CFeature* feature : beyond)
    {
        const RecordName& name = records[feature->GetLongName()];
        log.Log(pmx::CLogger::eLevelProblem,
                u"%1Feature %2 (%3) reaches %4\u00B0 beyond the cell's coverage: a coordinate of its geometry "
                u"is likely damaged."_s.arg(prefix, name.RCNM != 0 ? FormatRecordName(name) : u"FE ?"_s,
                                          FormatLongForeignPointer(feature->GetLongName()))
                    .arg(DegreesBeyond(coverage, GetFeatureExtent(*feature)), 0, 'f', 1));
    }
}
} // namespace

QString UnreferencedVectorLine(const QString& prefix, const QString& type, std::uint32_t id)
{
    static constexpr char16_t kSuffix[] = u", which is not referenced by any feature, found and removed.";
    constexpr qsizetype kSuffixSize = std::size(kSuffix) - 1;
    char16_t digits[10];
    for (int i = 9; i >= 0; --i, id /= 10)
        digits[i] = static_cast<char16_t>(u'0' + id % 10);
    QString line;
    line.reserve(prefix.size() + 7 + type.size() + 1 + 10 + kSuffixSize);
    line.append(prefix).append(u"Vector ").append(type).append(u' ');
    line.append(reinterpret_cast<const QChar*>(digits), 10).append(reinterpret_cast<const QChar*>(kSuffix), kSuffixSize);
    return line;
}

void LoadCell(CCell& cell, const SLoadCellRequest& request)
{
    const QString name = request.name.isEmpty() ? u"Reading "_s + request.path : request.name;
    const env::CContextScope scope(name, u"Loading: "_s + request.path, kSource, 344);
    // An empty file cannot be mapped, and the mapping would call that the end of the file.
    if (const QFileInfo info(request.path); info.isFile() && info.size() == 0)
        throw env::CExceptionUser(u"Unable to open file"_s, u"The file is empty: "_s + request.path,
                                  QString::fromLatin1(kSource), 344);
    const file::CFileMapping mapping(request.path, false, 0, false);
    if (mapping.GetLength() > 0xFFFFFFFFu)
        throw env::CExceptionUser(u"Unable to open file"_s, request.path, QString::fromLatin1(kSource), 344);
    pmx::CProgressMonitor fallback;
    pmx::CProgressMonitor& monitor = request.monitor ? *request.monitor : fallback;
    LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(mapping.GetData()),
                       static_cast<std::uint32_t>(mapping.GetLength()), nullptr, 0, {}, false, monitor,
                       request.cancel, request.settings, name, request.coverageOnly, request.detail,
                       request.tolerance, true);
    if (!request.coverageOnly && !(request.cancel && *request.cancel) && !monitor.IsCancelled())
        NoteUpdateFiles(cell, request.path, monitor, name);
}

namespace
{
void LoadOnce(CCell& cell, const std::byte* data, std::uint32_t length, const char* catalystBytes,
              std::uint32_t catalystLength, const std::vector<SUpdateHistoryEntry>& history,
              bool createCatalyst, pmx::CProgressMonitor& monitor, const bool* cancel,
              const SCheckSettings& settings, const QString& name, bool coverageOnly, const QString& detail,
              double tolerance, bool computeSubCellSizes)
{
    const env::CContextScope scope(name, detail, kSource, 470);
    QElapsedTimer timer;
    timer.start();
    monitor.Start(static_cast<int>(std::min<std::uint32_t>(length, 0x7FFFFFFF)), name);
    const QString prefix = Prefix(name);
    const auto fail = [](const QString& description, const QString& details, int line) {
        throw env::CExceptionUser(description, details, QString::fromLatin1(kSource), line);
    };

    // Data descriptive record. It outlives the record scope, which reads the records' names through it.
    std::optional<iso8211::CDataDescriptiveRecord> descriptive;
    CRecordScope recordScope(data, length);
    recordScope.At(0);
    if (length > 0)
        ThrowIfCut(data, length, 0, 'L', u"data descriptive");
    const iso8211::Bytes file(data, length);
    if (!iso8211::CRecord::IsDDR(file))
        fail(u"Unable to read the Data Descriptive Record."_s, u"iso8211::CRecord::IsDDR failed"_s, 480);
    iso8211::CDataDescriptiveRecord& ddr = descriptive.emplace(file);
    bool described = false;
    try
    {
        described = ddr.CreateDataDescriptions();
    }
    catch (const win::CInvalidArgException&)
    {
        // A malformed subfield format is a damaged DDR like any other.
    }
    if (!described)
        fail(u"Unable to read the Data Descriptive Record."_s, u"CreateDataDescriptions() failed"_s, 484);
    std::uint32_t offset = RecordLength(ddr, 0, length);
    recordScope.SetDdr(&ddr);

    // DSID.
    recordScope.At(offset);
    ThrowIfCut(data, length, offset, 'D', u"DSID");
    const CDataSetGeneralInformationRecord dsid(Rest(data, length, offset), &ddr);
    int product = 0;
    if (!dsid.HoldsBytes())
        fail(u"Invalid ProductSpecification"_s, LeaderProblem(data, length, offset), 497);
    if (const iso8211::AccessStatus status = dsid.GetProductSpecification(product); status != iso8211::eDataValid)
    {
        const char* text = iso8211::GetStatusText(status);
        fail(u"Invalid ProductSpecification"_s,
             u"The DSID record at byte %1 has no readable product field (PRSP): %2"_s.arg(offset).arg(
                 text ? QString::fromLatin1(text) : u"status %1"_s.arg(static_cast<int>(status))),
             497);
    }
    {
        CRecordCheckLog checkLog(monitor, prefix, data, length, offset, &ddr);
        dsid.CheckValidity(product, kExpectedExchangePurpose, checkLog, settings);
    }
    std::uint8_t usage = 0;
    dsid.GetIntendedUsage(usage);
    if ((product == 10 || product == 20) && (usage & 0x80))
        usage = 10;
    else if (product == 200 && (usage & 0x80))
        usage = static_cast<std::uint8_t>((usage & 0x7F) / 10);
    cell.SetUsage(SUsage(usage, static_cast<std::uint8_t>(product)));
    {
        pvc::CDateTime date;
        if (dsid.GetIssueDate(date) == iso8211::eDataValid)
            cell.SetIssueDate(date);
        if (dsid.GetUpdateApplicationDate(date) == iso8211::eDataValid)
            cell.SetUpdateApplicationDate(date);
        std::uint32_t number = 0;
        if (dsid.GetEdition(number) == iso8211::eDataValid)
            cell.SetEditionNumber(number);
        if (dsid.GetUpdateNumber(number) == iso8211::eDataValid)
            cell.SetUpdateNumber(static_cast<std::int32_t>(number));
        QString comment;
        if (dsid.GetComment(comment) == iso8211::eDataValid)
            cell.SetComment(comment);
        std::uint16_t agency = 0;
        if (dsid.GetAgency(agency) == iso8211::eDataValid)
            cell.SetAgency(SAgency(agency));
    }
    offset += RecordLength(dsid, offset, length);

    // DSPM. Without a usable COMF no coordinate can be scaled, so such a cell is refused.
    recordScope.At(offset);
    ThrowIfCut(data, length, offset, 'D', u"DSPM");
    const CDataSetGeographicReferenceRecord dspm(Rest(data, length, offset), &ddr);
    if (!dspm.HoldsBytes())
        fail(u"Unable to correctly read the record length."_s, LeaderProblem(data, length, offset), __LINE__);
    {
        CRecordCheckLog checkLog(monitor, prefix, data, length, offset, &ddr);
        dspm.CheckValidity(product, kExpectedExchangePurpose, checkLog, settings);
    }
    std::uint32_t comf = 0;
    if (dspm.GetCoordinateMultiplicationFactor(comf) != iso8211::eDataValid || comf == 0)
        fail(u"Unable to read the coordinate multiplication factor (COMF)"_s, RecordNameText(dspm), 0);
    std::uint32_t somf = 0;
    if (dspm.GetU32(somf, "DSPM", 0, "SOMF", 0) != iso8211::eDataValid)
        somf = 0;
    {
        std::uint32_t scale = 0;
        if (dspm.GetCompilationScale(scale) == iso8211::eDataValid)
            cell.SetCompilationScale(static_cast<std::int32_t>(scale));
        std::uint8_t byte = 0;
        if (dspm.GetVerticalDatum(byte) == iso8211::eDataValid)
            cell.SetVerticalDatum(byte);
        if (dspm.GetSoundingDatum(byte) == iso8211::eDataValid)
            cell.SetSoundingDatum(byte);
        if (dspm.GetPositionalAccuracyUnits(byte) == iso8211::eDataValid)
            cell.SetPositioningUnits(byte);
        if (dspm.GetDepthUnits(byte) == iso8211::eDataValid)
            cell.SetDepthUnits(byte);
        if (dspm.GetHeightUnits(byte) == iso8211::eDataValid)
            cell.SetHeightUnits(byte);
    }
    offset += RecordLength(dspm, offset, length);
    recordScope.Leave();

    // The records' checks start on helper threads while the loader reads on. They make the points and
    // soundings of the vector records too, and read the edges as far as their records alone give them.
    const auto makeVector = [comf, somf](const CVectorRecord& record, SVectorAhead& made)
    {
        RecordName name;
        if (record.GetRecordName(name) != iso8211::eDataValid)
            return;
        switch (name.RCNM)
        {
        case 110:
            if (IsSounding(record))
            {
                made.vector = std::make_unique<CVector_Sounding>(record, comf, somf);
                made.kind = SVectorAhead::eSounding;
            }
            else
            {
                made.vector = std::make_unique<CVector_Point>(record, comf);
                made.kind = SVectorAhead::eIsolated;
            }
            break;
        case 120:
            made.vector = std::make_unique<CVector_Point>(record, comf);
            made.kind = SVectorAhead::eConnected;
            break;
        case 130:
            if (std::unique_ptr<CVector_Edge> edge = CVector_Edge::ReadAhead(record, made.edge))
            {
                made.vector = std::move(edge);
                made.kind = SVectorAhead::eEdge;
            }
            break;
        default:
            break;
        }
    };
    const std::unique_ptr<CRecordChecksAhead> checksAhead = CRecordChecksAhead::Start(
        data, length, offset, product, kExpectedExchangePurpose, settings, makeVector);

    std::int64_t toleranceScale = cell.GetCompilationScale();
    if (cell.GetUsage().IsUnscaled())
    {
        cell.SetCompilationScale(1);
        toleranceScale = product == 80 ? 10000 : 1000;
    }

    const std::map<std::uint32_t, int> lineTypes =
        IsAmlProduct(product) ? ReadLineTypes(data, length, offset, ddr, monitor, name) : std::map<std::uint32_t, int>();

    // Catalyst choice.
    std::shared_ptr<const CCellCatalyst> catalystToRead;
    std::set<std::uint32_t> nodeBlacklist;
    auto edgeBlacklist = std::make_shared<std::set<std::uint32_t>>();
    bool blacklistsActive = false;
    if (catalystBytes)
    {
        auto catalyst = std::make_shared<CCellCatalyst>(catalystBytes, catalystLength);
        const std::uint32_t edition = cell.GetEditionNumber();
        const auto update = static_cast<std::uint32_t>(cell.GetUpdateNumber());
        if (catalyst->IsVersion(edition, update))
        {
            cell.SetCatalyst(catalyst);
            catalystToRead = catalyst;
        }
        else if (!history.empty() && history.back().edition == edition)
        {
            for (const SUpdateHistoryEntry& entry : history)
            {
                if (entry.edition != edition)
                    continue;
                if (!blacklistsActive &&
                    catalyst->IsVersion(entry.edition, static_cast<std::uint32_t>(entry.update - 1)))
                {
                    blacklistsActive = true;
                    nodeBlacklist.clear();
                    edgeBlacklist->clear();
                }
                if (!blacklistsActive)
                    continue;
                if (entry.changedNodes)
                    nodeBlacklist.insert(entry.changedNodes->begin(), entry.changedNodes->end());
                if (entry.changedEdges)
                    edgeBlacklist->insert(entry.changedEdges->begin(), entry.changedEdges->end());
            }
            if (blacklistsActive)
                catalystToRead = catalyst;
        }
        if (!catalystToRead)
            monitor.Log(2, u"Ignored catalyst file because its version (%1.%2) does not match"_s.arg(edition).arg(
                               update, 3, 10, QChar(u'0')));
        else
            tolerance = catalystToRead->GetTolerance();
    }
    std::shared_ptr<CCellCatalyst> catalystToFill;
    if (createCatalyst && !coverageOnly && !cell.GetCatalyst())
    {
        catalystToFill = MakeCellCatalyst(cell.GetEditionNumber(), static_cast<std::uint32_t>(cell.GetUpdateNumber()),
                                          tolerance);
        cell.SetCatalyst(catalystToFill);
    }

    SCellStats stats;
    geo::SCylRect extent;
    SLoadTables tables;
    // After the tables: its jobs read the edges, and its unclaimed sets hold references on them.
    std::unique_ptr<CPrebuiltAreas> prebuiltAreas;
    // The area records are read ahead while the vectors are.
    if (!catalystToRead && !coverageOnly)
        prebuiltAreas = CPrebuiltAreas::Begin(data, length, offset, ddr, tables.edges, tables.edgeTable);
    int lonSpacing = 1000000;
    int latSpacing = 1000000;
    const pvc::CDistance vertexTolerance(static_cast<double>(toleranceScale) * tolerance, pvc::CDistance::Metres);
    bool vectorPhase = true;
    std::uint32_t featuresFrom = length;
    // Edges wait to be simplified until the vector phase ends, to be simplified together on several threads.
    CDeferredEdges unsimplified;

    const auto endOfVectors = [&]
    {
        // The flat edge table and the rest of the scan for the area sets read only the edge map and the
        // records: they go to a helper thread while the edges are simplified, the table first, as the scan
        // reads it. The edges' ids by edge, which only a catalyst being recorded reads (the area features
        // have each edge's id from its pointer), are filled here meanwhile.
        const auto fillEdgeTable = [&] { tables.edgeTable.Fill(tables.edges); };
        if (prebuiltAreas)
            prebuiltAreas->EndVectors(offset, fillEdgeTable);
        SimplifyDeferredEdges(unsimplified, stats);
        geo::SCylRect vectors;
        for (const auto& [id, point] : tables.isolated)
            vectors = vectors.Include(point->GetPosition());
        if (catalystToFill)
        {
            tables.edgeIds.reserve(tables.edges.size());
            for (const auto& [id, edge] : tables.edges)
                tables.edgeIds[edge] = id;
        }
        for (const auto& [id, edge] : tables.edges)
            vectors = vectors.Union(edge->GetBoundingCylRect());
        if (prebuiltAreas)
            prebuiltAreas->WaitAlongside();
        else
            fillEdgeTable();
        for (const auto& [id, sounding] : tables.soundings)
            vectors = vectors.Union(sounding->GetBoundingCylRect());
        if (blacklistsActive)
        {
            std::map<const vc::CNode*, std::uint32_t> nodeIds;
            for (const auto& [id, node] : tables.connected)
                nodeIds[node] = id;
            for (const auto& [id, edge] : tables.edges)
            {
                const auto start = nodeIds.find(edge->GetStartNode());
                const auto end = nodeIds.find(edge->GetEndNode());
                if (start == nodeIds.end() || end == nodeIds.end())
                {
                    monitor.Log(2, u"Failed to find an expected VC when building catalyst blacklist"_s);
                    continue;
                }
                if (nodeBlacklist.contains(start->second) || nodeBlacklist.contains(end->second))
                    edgeBlacklist->insert(id);
            }
        }
        if (computeSubCellSizes)
        {
            if (vc::GetSplitSpacing(lonSpacing, latSpacing, static_cast<unsigned>(toleranceScale), vectors) &&
                settings.statistics)
                monitor.Log(2, prefix + u"Cell ("_s + cell.GetUsage().GetName() + u") limited to fewer sub-cells"_s);
        }
        else
            lonSpacing = latSpacing = 2147483647;
        if (prebuiltAreas && !prebuiltAreas->Start(tolerance > 0, lonSpacing, latSpacing))
            prebuiltAreas.reset();
    };

    // A made edge, held, put in the edge map when it has both nodes.
    const auto putEdge = [&](CVector_Edge* edge, const RecordName& recordName)
    {
        Hold(tables.heldEdges, edge);
        if (edge->GetStartNode() && edge->GetEndNode())
            PutInOrder(tables.edges, recordName.RCID, edge);
        else
            ReportCheck(settings.missingEndNode,
                        u"%1Vector %2 could not be loaded because one of its end nodes is missing."_s.arg(
                            prefix, FormatRecordName(recordName)),
                        QString(), monitor);
    };
    // A vector made ahead of the loader, put in the tables as the record's own reading puts it.
    const auto takeVector = [&](SVectorAhead& made)
    {
        const std::uint32_t id = made.name.RCID;
        switch (made.kind)
        {
        case SVectorAhead::eIsolated:
            tables.isolated[id] = Hold(tables.heldPoints, static_cast<CVector_Point*>(made.vector.get()));
            break;
        case SVectorAhead::eSounding:
            tables.soundings[id] =
                Hold(tables.heldSoundings, static_cast<CVector_Sounding*>(made.vector.get()));
            break;
        case SVectorAhead::eConnected:
            tables.connected[id] = Hold(tables.heldPoints, static_cast<CVector_Point*>(made.vector.get()));
            break;
        case SVectorAhead::eEdge:
        {
            auto* edge = static_cast<CVector_Edge*>(made.vector.get());
            const auto type = lineTypes.find(id);
            edge->FinishAhead(made.edge, made.name, type == lineTypes.end() ? 0 : type->second, comf,
                              vertexTolerance, tables.connected, monitor, stats, settings, detail,
                              &unsimplified);
            // The deferred list may have it now: from here on it goes only with the tables, as one the
            // constructor made.
            made.vector.release();
            putEdge(edge, made.name);
            return;
        }
        case SVectorAhead::eNone:
            return;
        }
        // The holding list has it now.
        made.vector.release();
    };

    // A feature (its record already read and checked) made and put in the feature map, its lines to `log`.
    const auto makeFeature = [&](const CFeatureRecord& feature, std::uint32_t at, pmx::CLogger& log)
    {
        const CFeatureScope featureScope(feature);
        const auto foid = [&] { return FoidText(feature); };
        SFeatureContext context;
        context.features = &tables.features;
        context.record = &feature;
        context.log = &log;
        CFeature* made = nullptr;
        const int primitive = feature.GetPrimitive();
        switch (primitive)
        {
        case ePrimitiveNone:
            made = cell.CreateFeature_NoGeo(context);
            break;
        case ePrimitivePoint:
            context.isolatedNodes = &tables.isolated;
            context.connectedNodes = &tables.connected;
            context.soundings = &tables.soundings;
            made = cell.CreateFeature_Point(context);
            break;
        case ePrimitiveLine:
            context.edges = &tables.edges;
            context.edgeTable = &tables.edgeTable;
            made = cell.CreateFeature_Line(context);
            break;
        case ePrimitiveArea:
            context.edges = &tables.edges;
            context.edgeTable = &tables.edgeTable;
            context.edgeIds = &tables.edgeIds;
            context.areas = &tables.areas;
            context.catalyst = catalystToRead;
            context.changedEdges = edgeBlacklist;
            context.recordCatalyst = catalystToFill;
            context.retry = tolerance > 0;
            context.lonSpacing = lonSpacing;
            context.latSpacing = latSpacing;
            context.cancel = cancel;
            context.prebuiltAreas = prebuiltAreas.get();
            context.recordOffset = at;
            made = cell.CreateFeature_Area(context);
            break;
        case ePrimitiveSounding:
            context.soundings = &tables.soundings;
            made = cell.CreateFeature_Sounding(context);
            break;
        default:
            fail(u"Unable to read data record"_s, RecordNameText(feature), 944);
        }
        int code = 0;
        if (made)
        {
            Hold(tables.heldFeatures, made);
            code = MissingGeometryCode(*made);
            if (code == 3 && catalystToFill && tolerance != 0)
                throw CExceptionToleranceTooLarge(QString::fromLatin1(kSource), 1873);
        }
        if (!made || code)
        {
            const QString message =
                made ? u"%1Feature %2 (%3) could not be loaded as part of this dataset because it does not "
                       u"have any geometry (code %4)."_s.arg(prefix, RecordNameText(feature), foid())
                           .arg(code)
                     : u"%1Feature %2 (%3) could not be loaded as part of this dataset."_s.arg(
                           prefix, RecordNameText(feature), foid());
            ReportCheck(settings.unloadableFeature, message, QString(), log);
        }
        else if (const LongForeignPointer& key = made->GetLongName();
                 tables.features.empty() || tables.features.rbegin()->first < key)
            tables.features.emplace_hint(tables.features.end(), key, made);
        // One search both tells a repeated identifier and places a new one: a real cell's
        // identifiers come in no order, and the map is large.
        else if (const auto found = tables.features.lower_bound(key);
                 found != tables.features.end() && !(key < found->first))
        {
            if (settings.statistics)
                log.Log(2, prefix + u"More than one feature in this cell has FeatureIdentifier "_s + foid() +
                               u"."_s);
        }
        else
            tables.features.emplace_hint(found, key, made);
    };

    // An area feature whose set the helpers are still building is put off, and the records after it are
    // read on meanwhile: each waits behind the postponed ones only when it touches one of them (the same
    // identifier, a feature pointer between them, or edges that may make the same set), or its own set is
    // not built either. The postponed ones are made in record order, each as soon as its set is there, and
    // one whose set is done while an earlier one still waits is made out of turn when it touches none of
    // the others, as a record read on is. The lines of the records read on, and of those made out of turn,
    // wait in the buffer of the postponed record before them, and a failure of theirs until those before
    // it are made, so that the log, the feature map, the shared sets and the first error come out as when
    // every record is made in turn.
    struct SLinks
    {
        std::uint32_t offset = 0;
        LongForeignPointer key;
        std::vector<LongForeignPointer> targets;
        bool area = false;
        CPrebuiltAreas::SEdgeSum edges;
    };
    struct SPostponed : SLinks
    {
        explicit SPostponed(SLinks links) : SLinks(std::move(links)) {}
        pmx::CLogBuffer after;
    };
    // A list: those made out of turn leave from the middle.
    std::list<SPostponed> postponed;
    // The postponed areas by offset, for those made out of turn.
    std::unordered_map<std::uint32_t, std::list<SPostponed>::iterator> postponedAreas;
    // Offsets of sets done, to be matched with postponed areas.
    std::vector<std::uint32_t> finishedSets;
    // What the postponed features hold, counted, so that a record is matched against all of them at once:
    // thousands may wait on a busy machine.
    struct SPostponedLinks
    {
        std::unordered_map<std::int64_t, int> keys;
        std::unordered_map<std::int64_t, int> targets;
        std::unordered_map<std::uint64_t, int> edgeSums;
        int areas = 0;
        int unknownAreas = 0;

        static std::uint64_t SumKey(const CPrebuiltAreas::SEdgeSum& edges)
        {
            return edges.sum + edges.count * 0x9E3779B97F4A7C15u;
        }
        static void Count(std::unordered_map<std::int64_t, int>& map, std::int64_t key, int delta)
        {
            if ((map[key] += delta) == 0)
                map.erase(key);
        }
        void Count(const SLinks& links, int delta)
        {
            Count(keys, links.key.GetKey(), delta);
            for (const LongForeignPointer& target : links.targets)
                Count(targets, target.GetKey(), delta);
            if (!links.area)
                return;
            areas += delta;
            if (!links.edges.known)
                unknownAreas += delta;
            else if (links.edges.count > 0)
            {
                const std::uint64_t sum = SumKey(links.edges);
                if ((edgeSums[sum] += delta) == 0)
                    edgeSums.erase(sum);
            }
        }
        // Whether making the postponed `one` before the others could change what it or they find: those
        // after it count too, as the counts do not tell them apart.
        bool TouchOthers(const SLinks& one)
        {
            Count(one, -1);
            const bool touch = Touch(one);
            Count(one, 1);
            return touch;
        }
        // Whether making `next` before the postponed ones could change what it or they find.
        bool Touch(const SLinks& next) const
        {
            if (keys.contains(next.key.GetKey()) || targets.contains(next.key.GetKey()))
                return true;
            for (const LongForeignPointer& target : next.targets)
                if (keys.contains(target.GetKey()))
                    return true;
            if (!next.area || areas == 0)
                return false;
            if (!next.edges.known)
                return true;
            return next.edges.count > 0 && (unknownAreas > 0 || edgeSums.contains(SumKey(next.edges)));
        }
    } postponedLinks;
    // A record's failure while others wait: put back after theirs, as its context lines.
    const auto trimContexts = [](env::CContextList& contexts)
    {
        while (contexts.size() > env::CContextList::kMaxRecords)
            contexts.pop_front();
    };
    // Makes the postponed features in order: those whose sets are built, or all of them when `wait`, and
    // with `until` only those before that offset. The progress moves to the first record not yet made,
    // `next` once none is left. False when cancelled.
    std::function<bool(bool, std::uint32_t, std::uint32_t)> makePostponed;
    // Makes out of turn the postponed areas whose sets are done, those that touch no other postponed
    // record: each one's lines, and those of the records read on after it, go to the buffer of the
    // postponed record before it. A failure waits until those before it are made. False when cancelled.
    const auto makeOutOfTurn = [&]
    {
        finishedSets.clear();
        prebuiltAreas->TakeFinished(finishedSets);
        for (const std::uint32_t at : finishedSets)
        {
            const auto found = postponedAreas.find(at);
            if (found == postponedAreas.end() || found->second == postponed.begin())
                continue;
            if (!prebuiltAreas->IsBuilt(at))
                continue;
            const auto it = found->second;
            if (postponedLinks.TouchOthers(*it))
                continue;
            SPostponed& before = *std::prev(it);
            pmx::CLogBuffer lines;
            env::CContextList& contexts = env::GetThreadContexts();
            env::CContextList earlier;
            earlier.splice(earlier.end(), contexts);
            std::exception_ptr failure;
            env::CContextList failureContexts;
            recordScope.At(at);
            try
            {
                makeFeature(CFeatureRecord(Rest(data, length, at), &ddr), at, lines);
            }
            catch (...)
            {
                failure = std::current_exception();
                failureContexts.splice(failureContexts.end(), contexts);
            }
            recordScope.Leave();
            contexts.splice(contexts.begin(), earlier);
            trimContexts(contexts);
            lines.ReplayTo(before.after);
            if (!failure)
                it->after.ReplayTo(before.after);
            postponedLinks.Count(*it, -1);
            postponedAreas.erase(found);
            postponed.erase(it);
            if (failure)
            {
                if (!makePostponed(true, at, at))
                    return false;
                contexts.splice(contexts.end(), failureContexts);
                trimContexts(contexts);
                recordScope.At(at);
                std::rethrow_exception(failure);
            }
            if (cancel && *cancel)
                return false;
        }
        return true;
    };
    makePostponed = [&](bool wait, std::uint32_t next, std::uint32_t until)
    {
        bool made = false;
        while (!postponed.empty() && postponed.front().offset < until)
        {
            SPostponed& first = postponed.front();
            if (!wait && first.area && !prebuiltAreas->IsBuilt(first.offset))
                break;
            recordScope.At(first.offset);
            makeFeature(CFeatureRecord(Rest(data, length, first.offset), &ddr), first.offset, monitor);
            recordScope.Leave();
            first.after.ReplayTo(monitor);
            postponedLinks.Count(first, -1);
            if (first.area)
                postponedAreas.erase(first.offset);
            postponed.pop_front();
            made = true;
            if (cancel && *cancel)
                return false;
        }
        if (!wait && !postponed.empty() && !(cancel && *cancel) && !makeOutOfTurn())
            return false;
        if (made && until == kNoOffset)
            monitor.SetPosition(
                true, static_cast<int>(std::min<std::uint32_t>(postponed.empty() ? next : postponed.front().offset,
                                                               0x7FFFFFFF)));
        return true;
    };

    // The record being read, as the kind its phase expects. Declared once: each declaration of an
    // optional here zero-fills its storage, over half a kilobyte, and a cell has tens of thousands of
    // records.
    std::optional<CVectorRecord> vectorRecord;
    std::optional<CFeatureRecord> featureRecord;
    while (offset < length)
    {
        if (!postponed.empty() && !makePostponed(false, offset, kNoOffset))
            return;
        const bool aside = !postponed.empty();
        pmx::CLogger& log = aside ? static_cast<pmx::CLogger&>(postponed.back().after) : monitor;
        std::uint32_t recordLength = 0;
        // Reads the record at `offset`: false when it is put off.
        const auto readRecord = [&]
        {
            // Each record is made once, as the kind its phase expects: the checks of any record first, then
            // the kind's own. Only the first record after the vectors is made again, as a feature.
            const iso8211::Bytes rest = Rest(data, length, offset);
            recordScope.At(offset);
            CRecordCheckLog checkLog(log, prefix, data, length, offset, &ddr);
            if (vectorPhase && checksAhead)
                if (SVectorAhead* made = checksAhead->TakeVector(offset, checkLog))
                {
                    recordLength = made->recordLength;
                    takeVector(*made);
                    return true;
                }
            vectorRecord.reset();
            featureRecord.reset();
            const CDataRecord* record = nullptr;
            if (vectorPhase)
                record = &vectorRecord.emplace(rest, &ddr);
            else
                record = &featureRecord.emplace(rest, &ddr);
            if (!record->HoldsBytes())
            {
                ThrowIfCut(data, length, offset, 'D', u"data");
                fail(u"Unable to correctly read the record length."_s, LeaderProblem(data, length, offset), __LINE__);
            }
            const bool checkedAhead = checksAhead && checksAhead->TakeBase(offset);
            if (!checkedAhead)
                record->CDataRecord::CheckValidity(product, kExpectedExchangePurpose, log, settings);
            recordLength = RecordLength(*record, offset, length);
            if (vectorPhase)
            {
                std::string_view tag;
                if (record->GetLevelOneFieldTag(tag) != iso8211::eDataValid || tag != "VRID")
                {
                    vectorPhase = false;
                    featuresFrom = offset;
                    recordScope.Leave();
                    endOfVectors();
                    recordScope.At(offset);
                    vectorRecord.reset();
                    featureRecord.emplace(rest, &ddr);
                }
            }
            if (vectorPhase)
            {
                const CVectorRecord& vector = *vectorRecord;
                CRecordCheckLog vectorLog(monitor, prefix, data, length, offset, &ddr);
                if (!checkedAhead || !checksAhead->TakeKind(vector, vectorLog))
                    vector.CheckKind(product, kExpectedExchangePurpose, vectorLog, settings);
                RecordName recordName;
                vector.GetRecordName(recordName);
                switch (recordName.RCNM)
                {
                case 110:
                    if (IsSounding(vector))
                        tables.soundings[recordName.RCID] =
                            Hold(tables.heldSoundings, new CVector_Sounding(vector, comf, somf));
                    else
                        tables.isolated[recordName.RCID] = Hold(tables.heldPoints, new CVector_Point(vector, comf));
                    break;
                case 120:
                    tables.connected[recordName.RCID] = Hold(tables.heldPoints, new CVector_Point(vector, comf));
                    break;
                case 130:
                {
                    const auto type = lineTypes.find(recordName.RCID);
                    putEdge(new CVector_Edge(vector, type == lineTypes.end() ? 0 : type->second, comf,
                                             vertexTolerance, tables.connected, monitor, stats, settings,
                                             detail, &unsimplified),
                            recordName);
                    break;
                }
                default:
                    fail(u"Unable to read data record"_s, FormatRecordName(recordName), 800);
                }
                return true;
            }
            const CFeatureRecord& feature = *featureRecord;
            if (!checkedAhead || !checksAhead->TakeKind(feature, checkLog))
                feature.CheckKind(product, kExpectedExchangePurpose, checkLog, settings);
            bool read = true;
            if (coverageOnly)
            {
                QString catcov;
                read = feature.GetObjectClass() == kClassMcovr &&
                       (feature.FindAttribute(kAttributeCatcov, catcov) != iso8211::eDataValid ||
                        catcov.trimmed() == u"1"_s);
            }
            if (!read)
                return true;
            if (prebuiltAreas)
            {
                const bool area = feature.GetPrimitive() == ePrimitiveArea;
                // Once cancelled, a set is built in its place (and the load ends after the record).
                const bool building = area && !(cancel && *cancel) && !prebuiltAreas->IsBuilt(offset);
                if (building || aside)
                {
                    SLinks next;
                    next.offset = offset;
                    next.area = area;
                    if (area)
                        next.edges = prebuiltAreas->GetEdgeSum(offset);
                    // What the feature's making reads of the others: its identifier and the pointers.
                    LongForeignPointer name;
                    if (feature.GetObjectIdentifier(name) == iso8211::eDataValid)
                        next.key = name;
                    int pointerFields = 0;
                    if (feature.GetFieldCount(pointerFields, "FFPT") == iso8211::eDataValid && pointerFields > 0)
                        for (CDataRecord::CFieldIterator it(feature, "FFPT"); it.Next();)
                            if (feature.GetFeaturePointer(name, it.GetOccurrence(), it.GetRepeatIndex()) ==
                                iso8211::eDataValid)
                                next.targets.push_back(name);
                    if (building || postponedLinks.Touch(next))
                    {
                        postponedLinks.Count(next, 1);
                        postponed.emplace_back(std::move(next));
                        if (area)
                            postponedAreas.emplace(offset, std::prev(postponed.end()));
                        return false;
                    }
                }
            }
            makeFeature(feature, offset, log);
            return true;
        };
        if (!aside)
            readRecord();
        else
        {
            // The thread's context lines are set aside while the record is read, so that those of its
            // failure can wait for the postponed records.
            env::CContextList& contexts = env::GetThreadContexts();
            env::CContextList earlier;
            earlier.splice(earlier.end(), contexts);
            std::exception_ptr failure;
            env::CContextList failureContexts;
            try
            {
                readRecord();
            }
            catch (...)
            {
                failure = std::current_exception();
                failureContexts.splice(failureContexts.end(), contexts);
            }
            contexts.splice(contexts.begin(), earlier);
            trimContexts(contexts);
            if (failure)
            {
                recordScope.Leave();
                if (!makePostponed(true, offset, kNoOffset))
                    return;
                contexts.splice(contexts.end(), failureContexts);
                trimContexts(contexts);
                recordScope.At(offset);
                std::rethrow_exception(failure);
            }
        }
        recordScope.Leave();
        offset += recordLength;
        if (postponed.empty())
            monitor.SetPosition(true, static_cast<int>(std::min<std::uint32_t>(offset, 0x7FFFFFFF)));
        if (cancel && *cancel)
            return;
    }
    // The rest as their sets are done, the first in line or out of turn; once cancelled, in turn.
    while (!postponed.empty())
    {
        if (cancel && *cancel)
        {
            if (!makePostponed(true, offset, kNoOffset))
                return;
            break;
        }
        if (!makePostponed(false, offset, kNoOffset))
            return;
        if (!postponed.empty())
            prebuiltAreas->WaitForProgress(postponed.front().offset);
    }

    if (vectorPhase)
        SimplifyDeferredEdges(unsimplified, stats);

    // Finish. Jobs that go on together read or write nothing of each other's. A small cell runs them in
    // turn here, as threads would cost more than they save.
    const bool finishThreads = CParallelJobs::IsWorthThreads(tables.features.size(), kThreadedFinish);
    const int finishWorkers = finishThreads ? CParallelJobs::DefaultWorkers() : 0;
    // The features go to the cell (the first job, which this thread runs, as the index waits for it) while
    // the sets nobody took let go of their edges, which the removal then counts. The removal's lines wait in
    // a buffer until both are done, and an error of either is raised after them, that of the removal first,
    // as when the removal came first.
    // Meanwhile, and while the index is built, what the derived attributes ask of each feature alone is
    // worked out, over the features in the tables' order: it reads nothing these jobs write and writes
    // nothing they read. The caller waits only for the jobs the index needs, so as not to take that one.
    // Without threads it is left to the derivation, over the cell's lists.
    std::vector<const CFeature*> group1Features;
    pmx::CLogBuffer removalLines;
    std::optional<CDerivedAttributesAhead> derivedAhead;
    // Where each discrete and dependent feature stands in the tables' order.
    std::vector<std::uint32_t> discreteFrom, dependentFrom;
    // The coverage's own extent, and the features that reach too far beyond it.
    geo::SCylRect coverage;
    if (!coverageOnly)
        for (const auto& [key, feature] : tables.features)
            if (feature->IsCoverage())
                coverage = coverage.Union(GetFeatureExtent(*feature));
    const geo::SCylRect reach =
        coverage.IsEmpty() ? coverage : coverage.Inflate(kCoverageReach, kCoverageReach, 10000000);
    std::vector<const CFeature*> beyondCoverage;
    CParallelJobs jobs(
        3,
        [&](std::size_t job) {
            if (job == 1)
            {
                prebuiltAreas.reset();
                pmx::CLogger* removalLog = coverageOnly ? nullptr : &removalLines;
                RemoveUnreferencedVectors(tables.isolated, u"VI"_s, removalLog, name);
                RemoveUnreferencedVectors(tables.edges, u"VE"_s, removalLog, name);
                RemoveUnreferencedVectors(tables.connected, u"VC"_s, removalLog, name);
                RemoveUnreferencedVectors(tables.soundings, u"VS"_s, removalLog, name);
                return;
            }
            if (job == 2)
            {
                // Its own list, made here rather than before the jobs, as nothing else waits for it.
                if (finishThreads)
                {
                    std::vector<CFeature*> tableOrder;
                    tableOrder.reserve(tables.features.size());
                    for (const auto& [key, feature] : tables.features)
                        tableOrder.push_back(feature);
                    derivedAhead.emplace(std::move(tableOrder));
                    derivedAhead->Run();
                }
                return;
            }
            std::uint32_t position = 0;
            for (const auto& [key, feature] : tables.features)
            {
                // The holding list has one reference; any more come from masters that hold it as a slave.
                if (feature->GetReferenceCount() == 1)
                {
                    cell.AddDiscreteFeature(feature);
                    if (finishThreads)
                        discreteFrom.push_back(position);
                    if (feature->IsGroup1())
                        group1Features.push_back(feature);
                }
                else
                {
                    cell.AddDependentFeature(feature);
                    if (finishThreads)
                        dependentFrom.push_back(position);
                }
                if (!feature->IsNoCoverage())
                {
                    const geo::SCylRect featureExtent = GetFeatureExtent(*feature);
                    extent = extent.Union(featureExtent);
                    if (!reach.IsEmpty() && !featureExtent.IsEmpty() && !reach.Contains(featureExtent))
                        beyondCoverage.push_back(feature);
                }
                ++position;
            }
        },
        finishWorkers);
    {
        std::exception_ptr failed[2];
        for (const std::size_t job : {0, 1})
            try
            {
                jobs.WaitForOnly(job);
            }
            catch (...)
            {
                failed[job] = std::current_exception();
            }
        removalLines.ReplayTo(monitor);
        for (const std::size_t job : {1, 0})
            if (failed[job])
                std::rethrow_exception(failed[job]);
    }
    if (!beyondCoverage.empty())
        NoteFeaturesBeyondCoverage(beyondCoverage, coverage, data, length, featuresFrom, ddr, monitor, prefix);
    cell.SetExtent(extent);
    // The index is built here, the Group 1 set made and the tables drop their references, freeing what only
    // they held. The tables go on while the rest is worked out: nothing after this takes or drops a
    // reference, and what they free the cell cannot reach.
    Group1Set group1;
    std::vector<std::uint32_t> previous;
    CParallelJobs finishing(
        2,
        [&](std::size_t job)
        {
            if (job == 0)
            {
                // In order, each goes in at the end without a search.
                std::sort(group1Features.begin(), group1Features.end(), std::less<>());
                group1.insert(group1Features.begin(), group1Features.end());
            }
            else
            {
                // The look-ahead makes its list from the tables': they go once it has run. Its error is
                // raised by the caller's wait for it.
                try
                {
                    jobs.WaitForOnly(2);
                }
                catch (...)
                {
                }
                tables.Release();
            }
        },
        finishWorkers);
    cell.BuildSpatialIndex(finishThreads ? &previous : nullptr);
    finishing.WaitForOnly(0);
    jobs.Wait(2);
    // The walk's turns: the dependent features, then the discrete ones in the index's order.
    std::vector<std::uint32_t> positions;
    if (derivedAhead)
    {
        positions = dependentFrom;
        positions.reserve(dependentFrom.size() + previous.size());
        for (const std::uint32_t k : previous)
            positions.push_back(discreteFrom[k]);
    }
    else
        derivedAhead.emplace(cell);
    QString dataSetName;
    const bool named = dsid.GetDataSetName(dataSetName) == iso8211::eDataValid;
    const bool official = named && !dataSetName.isEmpty() && !(dataSetName[0] >= u'0' && dataSetName[0] <= u'9');
    AddDerivedAttributes(cell, group1, file::CFileName(dataSetName).GetTitle(), official, *derivedAhead, positions);
    cell.SetMemoryEstimate(static_cast<std::int32_t>(length));
    cell.NumberFeatures();
    finishing.WaitAll();

    if (!coverageOnly)
    {
        if (settings.statistics)
            monitor.Log(2, u"CellStats: %1, Time = %2 ms, FileSize(bytes) = %3, OriginalVertices = %4, "
                           u"DuplicateVerticesRemoved = %5, Edges = %6, FinalVertices = %7, nArcs = %8"_s.arg(name)
                               .arg(static_cast<double>(timer.nsecsElapsed()) / 1e6, 0, 'f', 6)
                               .arg(length)
                               .arg(stats.OriginalVertices)
                               .arg(stats.DuplicateVerticesRemoved)
                               .arg(stats.Edges)
                               .arg(stats.FinalVertices)
                               .arg(stats.nArcs));
        if (settings.timing)
            monitor.Log(0, u"Timing: %1, Time = %2 ms"_s.arg(name).arg(static_cast<double>(timer.nsecsElapsed()) / 1e6,
                                                                          0, 'f', 6));
    }
}
} // namespace

void LoadCellFromMemory(CCell& cell, const std::byte* data, std::uint32_t length, const char* catalystBytes,
                        std::uint32_t catalystLength, const std::vector<SUpdateHistoryEntry>& history,
                        bool createCatalyst, pmx::CProgressMonitor& monitor, const bool* cancel,
                        const SCheckSettings& settings, const QString& name, bool coverageOnly,
                        const QString& detail, double tolerance, bool computeSubCellSizes)
{
    if (monitor.IsCancelRequested() || monitor.IsCancelled())
        return;
    const auto load = [&](double at)
    {
        LoadOnce(cell, data, length, catalystBytes, catalystLength, history, createCatalyst, monitor, cancel,
                 settings, name, coverageOnly, detail, at, computeSubCellSizes);
    };
    if (tolerance == 0)
        return load(0);
    // An area whose hole lies in no perimeter may be one that the tolerance bent: the whole cell is read
    // again without it, where such a hole is dropped with a line and the rest of the cell kept. Nothing of
    // the first try stays: its features die with its tables, its catalyst is put back and its context
    // lines, which tell of no failure now, are dropped.
    const std::shared_ptr<CCellCatalyst> catalyst = cell.GetCatalyst();
    // The thread's earlier context lines are set aside meanwhile, and put back before any of the load's.
    env::CContextList& contexts = env::GetThreadContexts();
    env::CContextList earlier = contexts.TakeAll();
    const auto restore = qScopeGuard(
        [&]
        {
            earlier.splice(earlier.end(), contexts);
            contexts.swap(earlier);
        });
    try
    {
        return load(tolerance);
    }
    catch (const CExceptionToleranceTooLarge&)
    {
    }
    contexts.clear();
    cell.SetCatalyst(catalyst);
    // The second read is a task of its own on the monitor, which counts a restarted task as the next one.
    monitor.AddTasks(1);
    monitor.Log(1, Prefix(name) +
                       u"Cell splitting tolerance too large: the cell is read again at tolerance 0"_s);
    load(0);
}
} // namespace s57
