#include "s57/VectorAreas.h"

#include "archive/Archive.h"
#include "mfcx/ArchiveSchema.h"
#include "pmx/DescribeObject.h"
#include "pmx/Logger.h"
#include "s57/FaceRuns.h"
#include "s57/FeatureRecord.h"
#include "s57/HolderTally.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "vc/Polygon.h"
#include "vc/Ring.h"
#include "win/FrameworkException.h"

#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <memory_resource>
#include <optional>
#include <unordered_map>

using namespace Qt::StringLiterals;

ARCH_IMPLEMENT_SERIAL(s57::CVector_Area, arch::CObject, 1)
ARCH_IMPLEMENT_SERIAL(s57::CVector_Areas, arch::CObject, 1)

namespace s57
{
namespace
{
const QString ToleranceText = u"Cell splitting tolerance too large (this exception should always be caught)"_s;
constexpr int LogLevel = 2;
// An entry's first vertex is 16 bits unsigned and its count 16 bits signed.
constexpr int MaxRun = std::numeric_limits<std::int16_t>::max();
constexpr int MaxFirst = std::numeric_limits<std::uint16_t>::max();
// Smallest stored forms: an entry is a null object word and two 16-bit values, a face a class word.
constexpr std::uint64_t EntryBytes = 6;
constexpr std::uint64_t FaceBytes = 2;
constexpr std::uint32_t ReserveLimit = 4096;
constexpr std::size_t MaxKeptPoints = std::size_t{1} << 16;

bool IsForwards(std::uint8_t flag) noexcept
{
    return (flag & 3) == 1;
}
vc::CNode* FirstNode(const CVector_Edge* edge, bool forwards) noexcept
{
    return forwards ? edge->GetStartNode() : edge->GetEndNode();
}
vc::CNode* LastNode(const CVector_Edge* edge, bool forwards) noexcept
{
    return forwards ? edge->GetEndNode() : edge->GetStartNode();
}

[[noreturn]] void ThrowUser(const QString& description, const QString& details, const QString& file, int line)
{
    throw env::CExceptionUser(description, details, file, line);
}

// Appends a run, cut into pieces a 16-bit count holds; the face takes a reference per piece. A first
// vertex beyond 16 bits cannot be stored, so such an edge is refused rather than drawn wrongly.
void AppendRun(CVector_Area& face, vc::CEdge* edge, int first, int count)
{
    const int n = edge->GetVertexCount();
    while (count != 0)
    {
        if (first < 0 || first > MaxFirst)
            ThrowUser(u"Edge too long for an area face"_s, pmx::FormatNamedValue(u"nFirst", QString::number(first)),
                      u"Vector_Areas"_s, __LINE__);
        const int piece = std::clamp(count, -MaxRun, MaxRun);
        face.AddEdgeUse(edge, static_cast<std::uint16_t>(first), static_cast<std::int16_t>(piece));
        count -= piece;
        first = ((first + piece) % n + n) % n;
    }
}

// The added-points edge of one build: its node is the first point, later points are intermediate.
class CAddedPoints
{
public:
    CAddedPoints() = default;
    CAddedPoints(const CAddedPoints&) = delete;
    CAddedPoints& operator=(const CAddedPoints&) = delete;
    // The build's own reference; faces that use the edge keep it alive.
    ~CAddedPoints()
    {
        if (m_edge)
            vc::ReleaseReference<vc::CEdge>(m_edge);
    }
    // The vertex index of the point on the edge.
    int Add(const geo::SCylPoint& p)
    {
        if (!m_edge)
        {
            m_edge = new CVector_Edge;
            m_edge->AddRef();
            auto* node = new CVector_Point(p);
            m_edge->SetStartNode(node);
            m_edge->SetEndNode(node);
            return 0;
        }
        m_edge->GetPositions().push_back(p);
        return static_cast<int>(m_edge->GetPositions().size());
    }
    CVector_Edge* Get() const noexcept { return m_edge; }
    // The pointer itself, for a reader that must see the edge once it is made.
    CVector_Edge* const& Ref() const noexcept { return m_edge; }

private:
    CVector_Edge* m_edge = nullptr;
};

struct SPointRef
{
    CVector_Edge* edge = nullptr;
    int index = 0;
    // The identifier of the last point recorded with this one in a run along the edge (its own when alone).
    std::int32_t last = 0;
};

// Points with consecutive identifiers first .. last along an edge, the first at index, each next one
// step (1 or -1) further along.
struct SPointRun
{
    CVector_Edge* edge = nullptr;
    std::int32_t first = 0;
    std::int32_t last = 0;
    int index = 0;
    int step = 1;
};
} // namespace

void CFaceRunBuilder::Add(CVector_Edge* e, int i)
{
    if (m_count == 0 || m_edge != e)
    {
        Close();
        Start(e, i);
        return;
    }
    if (m_count == 1)
    {
        const bool addedEdge = e == m_added;
        const int n = e->GetVertexCount();
        if (i == m_first + 1 || (!addedEdge && i == 0 && m_first == n - 1))
            m_count = 2;
        else if (i == m_first - 1 || (!addedEdge && i == n - 1 && m_first == 0))
            m_count = -2;
        else
        {
            Close();
            Start(e, i);
        }
        return;
    }
    if (i == Expected())
        m_count += m_count > 0 ? 1 : -1;
    else
    {
        Close();
        Start(e, i);
    }
}

void CFaceRunBuilder::AddRun(CVector_Edge* e, int first, int count, int step)
{
    for (int k = 0; k < count; ++k)
    {
        const int i = first + k * step;
        Add(e, i);
        // An open run of two or more heading the same way and expecting i + step takes every later
        // vertex too: the expected vertex moves on by step with each, and stays a vertex number.
        if (k + 1 < count && m_edge == e && m_count * step >= 2 && Expected() == i + step)
        {
            m_count += step * (count - 1 - k);
            return;
        }
    }
}

int CFaceRunBuilder::Expected() const
{
    const int expected = m_first + m_count;
    if (m_edge == m_added)
        return expected;
    const int n = m_edge->GetVertexCount();
    return expected < 0 ? expected + n : expected >= n ? expected - n : expected;
}

void CFaceRunBuilder::Finish()
{
    if (m_count == 0)
        return;
    const std::vector<vc::CFace::SEdgeUse>& uses = m_face.GetEdgeUses();
    if (uses.empty() || uses.front().edge != m_edge)
    {
        Close();
        return;
    }
    const int n = m_edge->GetVertexCount();
    const vc::CFace::SEdgeUse head = uses.front();
    auto wrap = [n](int v) { return ((v % n) + n) % n; };
    if (m_count == 1 && head.count == 1)
    {
        if (head.start == wrap(m_first + 1))
            Replace(m_first, 2);
        else if (head.start == wrap(m_first - 1))
            Replace(m_first, -2);
        else
            Close();
        return;
    }
    const bool forwards = m_count >= 2 || head.count >= 2;
    const bool backwards = m_count < 0 || head.count < 0;
    if (forwards == backwards)
    {
        Close();
        return;
    }
    const int pending = m_count == 1 ? (forwards ? 1 : -1) : m_count;
    const int headCount = head.count == 1 ? (forwards ? 1 : -1) : head.count;
    if (wrap(m_first + pending) == head.start && std::abs(headCount + pending) <= MaxRun)
        Replace(m_first, headCount + pending);
    else
        Close();
}

void CFaceRunBuilder::Start(CVector_Edge* e, int i)
{
    m_edge = e;
    m_first = i;
    m_count = 1;
}

void CFaceRunBuilder::Close()
{
    if (m_count != 0)
        AppendRun(m_face, m_edge, m_first, m_count);
    m_count = 0;
}

void CFaceRunBuilder::Replace(int first, int count)
{
    if (first > MaxFirst)
    {
        Close();
        return;
    }
    m_face.ReplaceFirstEdgeUse(static_cast<std::uint16_t>(first), static_cast<std::int16_t>(count));
    m_count = 0;
}

const QString& CAreasLogPrefix::Get() const
{
    if (!m_made)
    {
        m_text = FormatRecordName(m_name) + u' ';
        m_made = true;
    }
    return m_text;
}

QString CExceptionToleranceTooLarge::GetDescription() const
{
    return ToleranceText;
}
QString CExceptionToleranceTooLarge::GetDetails() const
{
    return ToleranceText;
}

// ---------------------------------------------------------------------------------------------------
// CVector_Area

void CVector_Area::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    if (ar.IsStoring())
    {
        ar << static_cast<std::int32_t>(GetReferenceCount()) << std::uint32_t{0} << GetBoundingCylRect()
           << static_cast<std::uint32_t>(GetEdgeUses().size());
        for (const SEdgeUse& use : GetEdgeUses())
        {
            ar.WriteObject(dynamic_cast<const CVector_Edge*>(use.edge));
            ar << use.start << use.count;
        }
        return;
    }
    std::int32_t refs = 0;
    std::uint32_t unused = 0;
    geo::SCylRect rect;
    std::uint32_t count = 0;
    ar >> refs >> unused >> rect >> count;
    const auto left = ar.GetBytesLeft();
    if (left && count * EntryBytes > *left)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    std::vector<SEdgeUse> uses;
    uses.reserve(std::min(count, ReserveLimit));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        CVector_Edge* edge = nullptr;
        SEdgeUse use;
        ar >> edge >> use.start >> use.count;
        // Every walk over a face follows its edges; an entry without one cannot be drawn or tested.
        if (!edge)
            throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
        CHolderTally::Note(ar, edge);
        use.edge = edge;
        uses.push_back(use);
    }
    SetReferenceCount(refs);
    AdoptEdgeUses(std::move(uses));
    SetCachedBounds(rect);
}

void CVector_Area::OnLoadAbandoned() noexcept
{
    AdoptEdgeUses({});
}

void CVector_Area::ReplaceFirstEdgeUse(std::uint16_t start, std::int16_t count)
{
    std::vector<SEdgeUse> uses = TakeEdgeUses();
    uses.front().start = start;
    uses.front().count = count;
    AdoptEdgeUses(std::move(uses));
}

void CVector_Area::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    const QString blanks(std::max(indent, 0), u' ');
    if (flags & eDumpSummary)
    {
        out << blanks << "BoundingCylRect " << GetBoundingCylRect().ToString() << "\n";
        if (flags & eDumpReferenceCount)
            out << blanks << "ReferenceCount " << GetReferenceCount() << "\n";
    }
    if (!(flags & eDumpDetail))
        return;
    const QString inner(std::max(indent, 0) + 1, u' ');
    const int limit = GetDumpListLimit();
    int c = 0;
    for (vc::CFaceEdgeIterator it(*this, true, geo::SCylRect::World()); it.Next();)
    {
        if (c == limit)
        {
            out << blanks << "...\n";
            break;
        }
        const SEdgeUse& use = it.GetUse();
        out << blanks << "Edge " << ++c << ", Direction " << (use.count < 0 ? "Backwards" : "Forwards") << "\n";
        if (const auto* edge = dynamic_cast<const CVector_Edge*>(use.edge))
            edge->GetAttributes().DumpText(out, indent + 1, flags);
        std::vector<geo::SCylPoint> points;
        for (vc::CEdgeVertexIterator v(*use.edge, use.start, use.Magnitude(), use.Forwards()); v.Next();)
            points.push_back(v.GetPoint());
        if (flags & eDumpSummary)
            out << inner << "From " << (points.empty() ? geo::SCylPoint{} : points.front()).ToString() << " to "
                << (points.empty() ? geo::SCylPoint{} : points.back()).ToString() << "\n";
        out << inner << "BoundingCylRect " << use.edge->GetBoundingCylRect().ToString() << "\n";
        if (flags & eDumpReferenceCount)
            out << inner << "ReferenceCount " << use.edge->GetReferenceCount() << "\n";
        int written = 0;
        for (const geo::SCylPoint& p : points)
        {
            if (written++ == limit)
            {
                out << inner << " ...\n";
                break;
            }
            out << inner << " " << p.ToString() << "\n";
        }
    }
}

arch::CArchive& operator>>(arch::CArchive& ar, CVector_Area*& area)
{
    return arch::operator>>(ar, area);
}

// ---------------------------------------------------------------------------------------------------
// CVector_Areas

CVector_Areas::CVector_Areas(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                             const EdgesByRecordId& edgesById,
                             std::shared_ptr<const SVector_AreasCatalyst> catalyst, bool retry, int lonSpacing,
                             int latSpacing, pmx::CLogger& log, const CAreasLogPrefix& prefix, const bool* cancel)
{
    CheckInputs(vVEs, vVFs);
    try
    {
        if (catalyst)
            BuildFromCatalyst(*catalyst, edgesById, prefix);
        else
            BuildSimple(vVEs, vVFs, log, prefix);
        if (m_areas.empty())
        {
            log.Log(LogLevel, prefix.Get() + u"Failed to build areas using catalyst. Rebuilding from scratch"_s);
            BuildFull(vVEs, vVFs, retry, lonSpacing, latSpacing, log, prefix, cancel);
        }
    }
    catch (...)
    {
        ReleaseAreas();
        throw;
    }
    FinishBounds();
}

CVector_Areas::CVector_Areas(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                             bool retry, int lonSpacing, int latSpacing, pmx::CLogger& log,
                             const CAreasLogPrefix& prefix, const bool* cancel)
{
    CheckInputs(vVEs, vVFs);
    try
    {
        BuildFull(vVEs, vVFs, retry, lonSpacing, latSpacing, log, prefix, cancel);
    }
    catch (...)
    {
        ReleaseAreas();
        throw;
    }
    FinishBounds();
}

CVector_Areas::~CVector_Areas()
{
    ReleaseAreas();
}

void CVector_Areas::ReleaseAreas() noexcept
{
    for (CVector_Area* area : m_areas)
        vc::ReleaseReference<vc::CFace>(area);
    m_areas.clear();
}

CVector_Areas& CVector_Areas::Null()
{
    static CVector_Areas null;
    return null;
}

void CVector_Areas::CheckInputs(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs) const
{
    if (vVEs.empty() || vVEs.size() != vVFs.size())
        ThrowUser(u"Invalid parameter"_s,
                  pmx::FormatNamedValue(u"vVEs.size()", QString::number(vVEs.size())) + u' ' +
                      pmx::FormatNamedValue(u"vVFs.size()", QString::number(vVFs.size())),
                  u"Vector_Areas"_s, __LINE__);
    // A null edge would be followed by every builder.
    if (std::find(vVEs.begin(), vVEs.end(), nullptr) != vVEs.end())
        ThrowUser(u"Invalid parameter"_s, u"vVEs holds a null edge"_s, u"Vector_Areas"_s, __LINE__);
}

void CVector_Areas::FinishBounds()
{
    m_rect = geo::SCylRect();
    for (const CVector_Area* area : m_areas)
        m_rect = m_rect.Union(area->GetBoundingCylRect());
}

void CVector_Areas::BuildSimple(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                                pmx::CLogger& log, const CAreasLogPrefix& prefix)
{
    const bool firstForwards = IsForwards(vVFs.front());
    vc::CNode* start = FirstNode(vVEs.front(), firstForwards);
    if (start != LastNode(vVEs.back(), IsForwards(vVFs.back())))
        log.Log(LogLevel, prefix.Get() + u"Invalid area for simple construction"_s);
    auto* face = new CVector_Area;
    face->AddRef();
    m_areas.push_back(face);
    for (std::size_t k = 0; k < vVEs.size(); ++k)
    {
        CVector_Edge* edge = vVEs[k];
        const bool forwards = IsForwards(vVFs[k]);
        const int n1 = edge->GetVertexCount() - 1;
        if (forwards)
            AppendRun(*face, edge, 0, n1);
        else
            AppendRun(*face, edge, n1, -n1);
        if (LastNode(edge, forwards) == start)
        {
            if (k + 1 < vVEs.size())
                log.Log(LogLevel,
                        prefix.Get() + u"Vector_Area using simple construction has skipped one or more holes"_s);
            break;
        }
    }
}

void CVector_Areas::BuildFromCatalyst(const SVector_AreasCatalyst& catalyst, const EdgesByRecordId& edgesById,
                                      const CAreasLogPrefix& prefix)
{
    CAddedPoints added;
    for (const geo::SCylPoint& p : catalyst.points)
        added.Add(p);
    for (const auto& entries : catalyst.faces)
    {
        auto* face = new CVector_Area;
        face->AddRef();
        m_areas.push_back(face);
        for (const SVector_AreasCatalyst::SEntry& entry : entries)
        {
            CVector_Edge* edge = nullptr;
            if (entry.id == 0)
                edge = added.Get();
            else if (const auto it = edgesById.find(entry.id); it != edgesById.end())
                edge = it->second;
            // A missing id, a null map entry or an added-points reference without points alike.
            if (!edge)
                ThrowUser(prefix.Get() + u"Failed to find edge"_s, QString(), u"Vector_Areas"_s, __LINE__);
            face->AddEdgeUse(edge, entry.first, entry.count);
        }
    }
}

struct CVector_Areas::SBuild
{
    struct SRing
    {
        vc::CRing ring;
        bool empty = false;
        std::optional<double> area2;
    };
    // Point identifiers from 1, below the automatic keys of the polygon routines, recorded a run at a time
    // (one entry an edge use, not one a point). The list is the thread's scratch, kept between builds so
    // that most builds allocate none.
    std::vector<SPointRun>& runs;
    std::int32_t next = 1;
    CAddedPoints added;

    explicit SBuild(std::vector<SPointRun>& scratch) : runs(scratch) { runs.clear(); }
    SBuild(const SBuild&) = delete;
    SBuild& operator=(const SBuild&) = delete;
    // A very large list is not kept for the rest of the thread's life.
    ~SBuild()
    {
        if (runs.capacity() > MaxKeptPoints)
            std::vector<SPointRun>().swap(runs);
    }

    std::int32_t Record(CVector_Edge* edge, int index)
    {
        const std::int32_t key = next++;
        runs.push_back({edge, key, key, index, 1});
        return key;
    }
    // Records the vertices an edge adds to a ring in the order they are added (all but its first), with
    // consecutive identifiers; returns the first.
    std::int32_t RecordRun(CVector_Edge* edge, bool forwards, int n)
    {
        const std::int32_t first = next;
        if (n >= 2)
        {
            next += n - 1;
            runs.push_back({edge, first, next - 1, forwards ? 1 : n - 2, forwards ? 1 : -1});
        }
        return first;
    }
    bool IsKnown(std::int32_t key) const noexcept
    {
        return key > 0 && key < next && key < vc::CPolygon::FirstAutomaticKey;
    }
    // The run of a known key: runs are recorded in order of their identifiers. A face's keys mostly come
    // in that order, so the run after the one found last is tried first.
    const SPointRun& RunOf(std::int32_t key) noexcept
    {
        const SPointRun* const all = runs.data();
        if (lastRun + 1 < runs.size() && all[lastRun + 1].first <= key && key <= all[lastRun + 1].last)
            return all[++lastRun];
        lastRun = static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), key,
                                                            [](std::int32_t k, const SPointRun& run)
                                                            { return k < run.first; }) -
                                           runs.begin() - 1);
        return all[lastRun];
    }
    std::size_t lastRun = 0;
};

void CVector_Areas::BuildFull(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                              bool retry, int lonSpacing, int latSpacing, pmx::CLogger& log,
                              const CAreasLogPrefix& prefix, const bool* cancel)
{
    thread_local std::vector<SPointRun> scratch;
    SBuild b(scratch);
    // Each perimeter with its polygon, kept together so that an area makes one list for both. The
    // polygon is the one the self-crossing test left when that is just the ring added, else it is
    // made in step 2.
    struct SPerimeter
    {
        vc::CRing ring;
        std::optional<vc::CPolygon> polygon;
    };
    // Kept for the thread between builds, so that most builds allocate none of them: the perimeter list,
    // the parts of one perimeter, the ring being read and the polygon each read ring is tested in. The
    // ring's and the polygon's lists come back from the first perimeter when the build ends.
    struct SScratch
    {
        std::vector<SPerimeter> perimeters;
        std::vector<vc::CPolygon::SPart> parts;
        vc::CRing ring;
        vc::CPolygon polygon;
    };
    thread_local SScratch lists;
    struct SGiveBack
    {
        SScratch& lists;
        ~SGiveBack()
        {
            // One part stays for its vertex list, which Split reuses; it points at no polygon.
            if (!lists.parts.empty())
            {
                lists.parts.erase(lists.parts.begin() + 1, lists.parts.end());
                lists.parts.front().polygon = nullptr;
                if (lists.parts.front().vertices.capacity() > MaxKeptPoints)
                    lists.parts.clear();
            }
            if (!lists.perimeters.empty())
            {
                SPerimeter& first = lists.perimeters.front();
                std::swap(lists.ring, first.ring);
                if (first.polygon)
                    std::swap(lists.polygon, *first.polygon);
            }
            lists.perimeters.clear();
            lists.ring.Clear();
            if (lists.ring.GetVertices().capacity() > MaxKeptPoints)
                lists.ring = vc::CRing();
            lists.polygon.Clear();
            if (lists.polygon.GetVertices().capacity() > MaxKeptPoints)
                lists.polygon = vc::CPolygon();
        }
    } giveBack{lists};
    std::vector<SPerimeter>& perimeters = lists.perimeters;
    perimeters.clear();
    std::vector<SBuild::SRing> holes;
    bool firstRing = true;
    vc::CRing& ring = lists.ring;
    ring.Clear();
    vc::CNode* ringStart = nullptr;

    auto closeRing = [&]
    {
        ring.Finish();
        // Worked out once here and handed on to the polygon, which orients and splits by it.
        const double area2 = ring.GetArea2(0, ring.GetCount());
        if (ring.GetCount() == 0 || area2 == 0)
        {
            if (ring.GetCount() > 0)
                log.Log(LogLevel, prefix.Get() + u"Polygon part (ring) ignored as it has no area (beginning at "_s +
                                      ring.GetVertices().front().Position().ToString() + u')');
            else
                log.Log(LogLevel, prefix.Get() + u"Polygon part (ring) ignored as it has no area and no points!"_s);
        }
        else
        {
            vc::CPolygon& single = lists.polygon;
            single.Clear();
            single.AddRing(ring, area2);
            std::vector<vc::CPolygon::SPart> parts;
            if (!single.SplitAtSelfIntersections(parts, &log, cancel))
            {
                if (firstRing)
                {
                    perimeters.push_back({std::move(ring), std::nullopt});
                    // Without crossing vertices added it is the polygon step 2 would build again.
                    if (single.GetRings().size() == 1)
                        perimeters.back().polygon = std::move(single);
                }
                else
                    holes.push_back({std::move(ring), false, area2});
            }
            else
            {
                std::unordered_map<std::int32_t, std::int32_t> created;
                for (const vc::CPolygon::SPart& part : parts)
                {
                    vc::CRing piece;
                    for (const std::int32_t v : part.vertices)
                    {
                        const vc::CPolygon::SVertex& vertex = single.GetVertices()[static_cast<std::size_t>(v)];
                        std::int32_t key = vertex.key;
                        if (!b.IsKnown(key))
                        {
                            auto [it, isNew] = created.try_emplace(key, 0);
                            if (isNew)
                            {
                                const int index = b.added.Add(vertex.Position());
                                it->second = b.Record(b.added.Get(), index);
                            }
                            key = it->second;
                        }
                        piece.AddPoint(vertex.Position(), key);
                    }
                    piece.Finish();
                    if (piece.GetCount() == 0)
                        continue;
                    // The lists' own convention only: hole finding counts crossings and Split orients
                    // every ring again before it cuts faces, so nothing later depends on it.
                    if (piece.IsClockwise() != firstRing)
                        piece.Reverse();
                    if (firstRing)
                        perimeters.push_back({std::move(piece), std::nullopt});
                    else
                        holes.push_back({std::move(piece), false, std::nullopt});
                }
            }
        }
        firstRing = false;
        ring.Clear();
        ringStart = nullptr;
    };

    // 1. Rings from the edges; the first has room for all the vertices, which most often are its own.
    std::size_t vertices = 0;
    for (const CVector_Edge* edge : vVEs)
        vertices += static_cast<std::size_t>(edge->GetVertexCount() - 1);
    b.runs.reserve(vVEs.size());
    ring.Reserve(vertices);
    for (std::size_t k = 0; k < vVEs.size(); ++k)
    {
        CVector_Edge* edge = vVEs[k];
        const bool forwards = IsForwards(vVFs[k]);
        if (!ringStart)
        {
            ringStart = FirstNode(edge, forwards);
            // A ring after the first gets room for its own vertices at once, counted along its edges.
            if (k != 0)
            {
                std::size_t own = 0;
                for (std::size_t e = k; e < vVEs.size(); ++e)
                {
                    own += static_cast<std::size_t>(vVEs[e]->GetVertexCount() - 1);
                    if (LastNode(vVEs[e], IsForwards(vVFs[e])) == ringStart)
                        break;
                }
                ring.Reserve(own);
            }
        }
        const int n = edge->GetVertexCount();
        const std::int32_t key = b.RecordRun(edge, forwards, n);
        const std::vector<geo::SCylPoint>& inner = edge->GetPositions();
        ring.AddPoints(inner.data(), inner.size(), !forwards, key, edge->GetVertex(forwards ? n - 1 : 0));
        if (LastNode(edge, forwards) == ringStart)
            closeRing();
    }

    // 2. Each hole joins the first perimeter that contains it; a perimeter is asked about every hole
    // still free at once, in one pass over its edges.
    std::vector<const vc::CRing*> asked;
    std::vector<SBuild::SRing*> askedHoles;
    std::vector<char> inside;
    for (SPerimeter& p : perimeters)
    {
        vc::CRing& perimeter = p.ring;
        if (!p.polygon)
            p.polygon.emplace().AddRing(perimeter);
        vc::CPolygon& polygon = *p.polygon;
        asked.clear();
        askedHoles.clear();
        for (SBuild::SRing& hole : holes)
            if (!hole.empty && hole.ring.GetCount() != 0)
            {
                asked.push_back(&hole.ring);
                askedHoles.push_back(&hole);
            }
        if (asked.empty())
            continue;
        perimeter.ContainsRings(asked, inside);
        for (std::size_t k = 0; k < askedHoles.size(); ++k)
            if (inside[k])
            {
                polygon.AddRing(askedHoles[k]->ring, askedHoles[k]->area2);
                askedHoles[k]->empty = true;
            }
    }

    // 3. Holes in no perimeter.
    for (const SBuild::SRing& hole : holes)
    {
        if (hole.empty || hole.ring.GetCount() == 0)
            continue;
        const QString text = u"Polygon hole ignored as it is not inside any perimeter (beginning at "_s +
                             hole.ring.GetVertices().front().Position().ToString() + u')';
        if (retry)
        {
            log.Log(LogLevel, prefix.Get() + text + u" - will retry with less filtering"_s);
            throw CExceptionToleranceTooLarge(QStringLiteral(__FILE__), __LINE__);
        }
        log.Log(LogLevel, prefix.Get() + text);
    }

    // 4. Hole-free parts become faces.
    for (SPerimeter& p : perimeters)
    {
        vc::CPolygon& polygon = *p.polygon;
        std::vector<vc::CPolygon::SPart>& parts = lists.parts;
        polygon.Split(parts, lonSpacing, latSpacing, &log, cancel);
        std::unordered_map<std::int32_t, SPointRef> cut;
        for (const vc::CPolygon::SPart& part : parts)
        {
            auto* face = new CVector_Area;
            face->AddRef();
            m_areas.push_back(face);
            // Mostly a use per edge of the area; a few more grow the list as usual.
            face->ReserveEdgeUses(std::min<std::size_t>(vVEs.size(), 8));
            CFaceRunBuilder builder(*face, b.added.Ref());
            const std::vector<vc::CPolygon::SVertex>& vertices = polygon.GetVertices();
            const std::vector<std::int32_t>& chain = part.vertices;
            for (std::size_t j = 0; j < chain.size();)
            {
                const vc::CPolygon::SVertex& vertex = vertices[static_cast<std::size_t>(chain[j])];
                if (!b.IsKnown(vertex.key))
                {
                    auto [it, isNew] = cut.try_emplace(vertex.key);
                    if (isNew)
                        it->second = {nullptr, b.added.Add(vertex.Position())};
                    it->second.edge = b.added.Get();
                    builder.Add(it->second.edge, it->second.index);
                    ++j;
                    continue;
                }
                // The following vertices with the next identifiers of the same recorded run went into the
                // ring in order along its edge: they go as one stretch, the step that of the run.
                const SPointRun& run = b.RunOf(vertex.key);
                const SPointRef ref{run.edge, run.index + (vertex.key - run.first) * run.step, run.last};
                const std::size_t most =
                    std::min({chain.size() - j, static_cast<std::size_t>(ref.last - vertex.key) + 1,
                              static_cast<std::size_t>(vc::CPolygon::FirstAutomaticKey - vertex.key)});
                std::size_t length = 1;
                while (length < most && vertices[static_cast<std::size_t>(chain[j + length])].key ==
                                            vertex.key + static_cast<std::int32_t>(length))
                    ++length;
                if (length == 1)
                    builder.Add(ref.edge, ref.index);
                else
                    builder.AddRun(ref.edge, ref.index, static_cast<int>(length), run.step);
                j += length;
            }
            builder.Finish();
            // The face's bounds over the part's vertices, read through plain pointers so that the loop
            // reloads nothing else.
            const vc::CPolygon::SVertex* all = vertices.data();
            const std::int32_t* order = chain.data();
            face->IncludeInBounds(chain.size(), [all, order](std::size_t k)
                                  { return all[static_cast<std::size_t>(order[k])].Position(); });
        }
    }
}

std::shared_ptr<SVector_AreasCatalyst> CVector_Areas::MakeCatalyst(const RecordIdsByEdge& ids) const
{
    if (m_areas.size() == 1 && !m_areas.front()->GetEdgeUses().empty())
    {
        const auto& uses = m_areas.front()->GetEdgeUses();
        bool whole = true;
        bool firstStarts = false;
        bool previousEnds = false;
        for (std::size_t k = 0; k < uses.size() && whole; ++k)
        {
            const vc::CFace::SEdgeUse& use = uses[k];
            const int n = use.edge->GetVertexCount();
            const int m = use.Magnitude();
            const bool forwards = use.count > 0;
            if (m < n - 2)
                whole = false;
            else if (forwards && use.start != 0 && use.start != 1)
                whole = false;
            else if (!forwards && use.start != n - 2 && use.start != n - 1)
                whole = false;
            if (!whole)
                break;
            const bool starts = forwards ? use.start == 0 : use.start == n - 1;
            const bool ends = forwards ? use.start + m == n : use.start - m == -1;
            if (k == 0)
                firstStarts = starts;
            else if (starts == previousEnds)
                whole = false;
            previousEnds = ends;
        }
        if (whole && previousEnds != firstStarts)
            return {};
    }
    auto entry = std::make_shared<SVector_AreasCatalyst>();
    const vc::CEdge* unnamed = nullptr;
    for (const CVector_Area* area : m_areas)
    {
        auto& face = entry->faces.emplace_back();
        for (const vc::CFace::SEdgeUse& use : area->GetEdgeUses())
        {
            const auto* edge = dynamic_cast<const CVector_Edge*>(use.edge);
            const auto it = ids.find(edge);
            const std::uint32_t id = it != ids.end() ? it->second : 0;
            if (id == 0 && unnamed == nullptr)
            {
                unnamed = use.edge;
                for (vc::CEdgeVertexIterator v(*use.edge, true); v.Next();)
                    entry->points.push_back(v.GetPoint());
                if (!entry->points.empty())
                    entry->points.pop_back();
            }
            face.push_back({id, use.start, use.count});
        }
    }
    return entry;
}

void CVector_Areas::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    if (ar.IsStoring())
    {
        ar << static_cast<std::int32_t>(GetReferenceCount()) << static_cast<std::uint32_t>(m_areas.size());
        for (const CVector_Area* area : m_areas)
            ar.WriteObject(area);
        ar << m_rect;
        return;
    }
    std::int32_t refs = 0;
    std::uint32_t count = 0;
    ar >> refs >> count;
    const auto left = ar.GetBytesLeft();
    if (left && count * FaceBytes > *left)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    std::vector<CVector_Area*> areas;
    areas.reserve(std::min(count, ReserveLimit));
    for (std::uint32_t i = 0; i < count; ++i)
    {
        CVector_Area* area = nullptr;
        ar >> area;
        if (!area)
            throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
        CHolderTally::Note(ar, area);
        areas.push_back(area);
    }
    geo::SCylRect rect;
    ar >> rect;
    SetReferenceCount(refs);
    m_areas = std::move(areas);
    m_rect = rect;
}

void CVector_Areas::OnLoadAbandoned() noexcept
{
    m_areas.clear();
}

void CVector_Areas::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    if (!(flags & eDumpDetail))
        return;
    const QString blanks(std::max(indent, 0), u' ');
    int i = 0;
    for (const CVector_Area* area : m_areas)
    {
        if (i == GetDumpListLimit())
        {
            out << blanks << "...\n";
            break;
        }
        out << blanks << "Face " << ++i << "\n";
        area->DumpText(out, indent + 1, flags);
    }
}

arch::CArchive& operator>>(arch::CArchive& ar, CVector_Areas*& areas)
{
    return arch::operator>>(ar, areas);
}

// ---------------------------------------------------------------------------------------------------
// Areas id

void CEdgeTable::Fill(const EdgesByRecordId& edges)
{
    Clear();
    m_ids.reserve(edges.size());
    m_edges.reserve(edges.size());
    for (const auto& [id, edge] : edges)
    {
        m_ids.push_back(id);
        m_edges.push_back(edge);
    }
    m_source = &edges;
    // A cell numbers its edges nearly densely, with a gap here and there: the place of each id in the
    // span of ids then costs little room and spares every look-up a search.
    if (m_ids.empty())
        return;
    const std::uint64_t span = std::uint64_t(m_ids.back()) - m_ids.front() + 1;
    if (span > 2 * std::uint64_t(m_ids.size()) + 64)
        return;
    m_places.assign(static_cast<std::size_t>(span), static_cast<std::uint32_t>(m_ids.size()));
    for (std::size_t k = 0; k < m_ids.size(); ++k)
        m_places[m_ids[k] - m_ids.front()] = static_cast<std::uint32_t>(k);
}

void CEdgeTable::Clear() noexcept
{
    m_source = nullptr;
    m_ids.clear();
    m_edges.clear();
    m_places.clear();
}

std::size_t CEdgeTable::Find(std::uint32_t id) const noexcept
{
    if (!m_places.empty())
    {
        const std::uint32_t slot = id - m_ids.front();
        return id >= m_ids.front() && slot < m_places.size() ? m_places[slot] : m_ids.size();
    }
    const auto at = std::lower_bound(m_ids.begin(), m_ids.end(), id);
    return at != m_ids.end() && *at == id ? static_cast<std::size_t>(at - m_ids.begin()) : m_ids.size();
}

namespace
{
// The areas id of the edges, idOf(k) the record id of edge k.
template <class IdOf>
AreasId MakeAreasId(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                    std::size_t n, IdOf&& idOf)
{
    // The rings are normalised in place in one list; only three or more rings need reordering. The
    // ring bounds live on the stack unless an area has very many rings.
    if (n == 0)
        return {};
    AreasId id;
    id.reserve(n);
    std::array<std::byte, 64 * sizeof(std::size_t)> buffer;
    std::pmr::monotonic_buffer_resource resource(buffer.data(), buffer.size());
    std::pmr::vector<std::size_t> starts(&resource);
    auto normalise = [&id](std::size_t begin)
    {
        const auto first = id.begin() + static_cast<std::ptrdiff_t>(begin);
        std::rotate(first, std::min_element(first, id.end()), id.end());
        if (id.end() - first >= 3 && id.back() < first[1])
            std::reverse(first + 1, id.end());
    };
    vc::CNode* ringStart = nullptr;
    for (std::size_t k = 0; k < n; ++k)
    {
        const CVector_Edge* edge = vVEs[k];
        const std::uint32_t edgeId = idOf(k);
        const bool forwards = IsForwards(vVFs[k]);
        if (!ringStart)
        {
            ringStart = FirstNode(edge, forwards);
            starts.push_back(id.size());
        }
        id.push_back(edgeId);
        if (LastNode(edge, forwards) == ringStart)
        {
            normalise(starts.back());
            ringStart = nullptr;
        }
    }
    if (ringStart)
        normalise(starts.back());
    if (starts.size() < 3)
        return id;
    // Holes ordered by their smallest id, after the first ring.
    std::pmr::vector<std::pair<std::size_t, std::size_t>> rings(&resource);
    rings.reserve(starts.size());
    for (std::size_t r = 0; r < starts.size(); ++r)
        rings.emplace_back(starts[r], r + 1 < starts.size() ? starts[r + 1] : id.size());
    std::stable_sort(rings.begin() + 1, rings.end(),
                     [&id](const auto& a, const auto& b) { return id[a.first] < id[b.first]; });
    AreasId ordered;
    ordered.reserve(id.size());
    for (const auto& [begin, end] : rings)
        ordered.insert(ordered.end(), id.begin() + static_cast<std::ptrdiff_t>(begin),
                       id.begin() + static_cast<std::ptrdiff_t>(end));
    return ordered;
}
} // namespace

AreasId MakeVector_AreasId(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                           const RecordIdsByEdge& ids)
{
    return MakeAreasId(vVEs, vVFs, std::min(vVEs.size(), vVFs.size()),
                       [&](std::size_t k)
                       {
                           const auto it = ids.find(vVEs[k]);
                           if (it == ids.end())
                               ThrowUser(u"Failed to find edge in map"_s, QString(), u"Vector_AreasId"_s,
                                         __LINE__);
                           return it->second;
                       });
}

AreasId MakeVector_AreasId(const std::vector<CVector_Edge*>& vVEs, const std::vector<std::uint8_t>& vVFs,
                           std::span<const std::uint32_t> edgeIds)
{
    return MakeAreasId(vVEs, vVFs, std::min({vVEs.size(), vVFs.size(), edgeIds.size()}),
                       [&](std::size_t k) { return edgeIds[k]; });
}
} // namespace s57
