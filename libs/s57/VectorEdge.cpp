/*
 * Turns vector records into edges: finds the two nodes, reads coordinates or arcs, drops
 * duplicates, densifies great circle and rhumb lines, simplifies, and stores or dumps the result.
 * An edge comes in either through the long constructor or through ReadAhead followed by
 * FinishAhead, and without arcs both lead to ReadCoordinates. That either does the whole work at
 * once or enters the edge in a CDeferredEdges list, whose Finish may run on worker threads.
 * SimplifyDeferredEdges has to follow the last edge added, as it waits for the jobs and adds their
 * counts on the calling thread. Until it returns, the listed edges, their nodes and the coordinate
 * bytes must stay in place.
 */
#include "s57/VectorEdge.h"

#include "archive/Archive.h"
#include "geo/CylindricalLine.h"
#include "geo/Densification.h"
#include "geo/GreatCircleLine.h"
#include "geo/RhumbLine.h"
#include "mfcx/ArchiveSchema.h"
#include "pmx/Logger.h"
#include "pmx/NumberText.h"
#include "s57/CheckSettings.h"
#include "s57/S32Groups.h"
#include "s57/EdgeSimplifier.h"
#include "s57/FeatureRecord.h"
#include "s57/HolderTally.h"
#include "s57/ParallelJobs.h"
#include "s57/VectorPoint.h"
#include "s57/VectorRecord.h"
#include "win/FrameworkException.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <utility>

ARCH_IMPLEMENT_SERIAL(s57::CVector_Edge, arch::CObject, 1)

using namespace Qt::StringLiterals;

namespace s57
{
namespace
{
constexpr double ArcStepDegrees = 2.86;
// 360 / 2.86: the most directions one sweep can visit.
constexpr int MaxArcPoints = 126;
// Re-spacing never puts more points on one segment than its length over the step's floor allows.
constexpr int MaxPointsPerSegment = 1001;
constexpr double MetresPerNauticalMile = 1852.0;
// A new step is computed after this far (600 nautical miles) along the edge.
constexpr double StepRenewal = 1111200.0;
// 85 degrees of latitude in units of 1e-7 degree, the units of SCylPoint.
constexpr std::int32_t RingLimit = 850000000;
constexpr std::uint64_t PointBytes = 8;
// Deferred edges with fewer internal points than this between them are simplified on the loader's thread:
// handing them to the workers would cost more than it saves. From this many they are handed on in batches
// while the vector records are read, as the area sets wait for them at the records' end.
constexpr std::size_t ThreadedVertices = 16000;
// Internal points per job at most: enough to make a job's overhead small, few enough to share the work evenly.
constexpr std::size_t VerticesPerJob = 2000;
// Deferred points from which, once threads are worth it, the edges waiting are handed to the workers while
// the vector records are still read: a few jobs' worth, so that several workers take each batch.
constexpr std::size_t BatchVertices = 4 * VerticesPerJob;
constexpr std::size_t SmallBatchVertices = 64;

double Deg(const pvc::CBrg& b)
{
    return b.GetValue(pvc::CAngle::Degrees);
}

double Wrap360(double d)
{
    return pvc::CBrg::Wrap(d);
}

// The angle between a direction and the meridian, 0 to 90.
double Fold(double bearing)
{
    // A deviation of 120 folds to 60, so a line and its reverse give the same angle.
    const double f = Deg(pvc::CBrg(bearing, pvc::CAngle::Degrees).GetDeviationFromNorth());
    return f > 90 ? 180 - f : f;
}

QString Whole(double value)
{
    return pmx::FormatNumberWhole(value, LOCALE_USER_DEFAULT);
}

// The points of a packed run of coordinates, read from its bytes: they fill a vector without its first
// setting every point to the unset position.
class CPackedPoints
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = geo::SCylPoint;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = geo::SCylPoint;

    // A forward iterator has to be default constructible; the null position must not be read.
    CPackedPoints() = default;
    explicit CPackedPoints(const std::byte* at) noexcept : m_at(at) {}

    // Copied with memcpy because the bytes of a record need not be aligned for an int32. The point
    // is made on the spot, which is why the reference type above is a plain value and there is no
    // pointer type.
    geo::SCylPoint operator*() const noexcept
    {
        geo::SCylPoint p;
        std::memcpy(&p, m_at, PointBytes);
        return p;
    }
    geo::SCylPoint operator[](difference_type n) const noexcept { return *(*this + n); }
    CPackedPoints& operator++() noexcept { return *this += 1; }
    CPackedPoints operator++(int) noexcept { return std::exchange(*this, *this + 1); }
    CPackedPoints& operator--() noexcept { return *this -= 1; }
    CPackedPoints operator--(int) noexcept { return std::exchange(*this, *this - 1); }
    CPackedPoints& operator+=(difference_type n) noexcept
    {
        m_at += n * static_cast<difference_type>(PointBytes);
        return *this;
    }
    CPackedPoints& operator-=(difference_type n) noexcept { return *this += -n; }
    friend CPackedPoints operator+(CPackedPoints it, difference_type n) noexcept { return it += n; }
    // Unused here, kept so the type is the random-access iterator its tag says.
    [[maybe_unused]] friend CPackedPoints operator+(difference_type n, CPackedPoints it) noexcept
    {
        return it += n;
    }
    friend CPackedPoints operator-(CPackedPoints it, difference_type n) noexcept { return it -= n; }
    friend difference_type operator-(const CPackedPoints& a, const CPackedPoints& b) noexcept
    {
        // Byte distance over point size: positions 24 bytes apart are 3 points apart. A vector's
        // insert takes its element count from this, and so makes room once for the whole run.
        return (a.m_at - b.m_at) / static_cast<difference_type>(PointBytes);
    }
    friend bool operator==(const CPackedPoints&, const CPackedPoints&) = default;
    [[maybe_unused]] friend auto operator<=>(const CPackedPoints&, const CPackedPoints&) = default;

private:
    const std::byte* m_at = nullptr;
};
} // namespace

// Sweeps the bearing upwards from the arc's start to its end and adds a point at each step.
// Neither the start nor the end is added; the caller supplies them from the nodes or the next arc.
// From 350 to 10 degrees the end becomes 370, and six points follow, at 352.86 up to 367.16.
template <class L> void AddArcPoints(std::vector<geo::SCylPoint>& points, const SArc& arc)
{
    const pvc::CGeoPoint centre = geo::ToGeoPoint(arc.centre);
    const L a(centre, geo::ToGeoPoint(arc.start));
    const L b(centre, geo::ToGeoPoint(arc.end));
    double s = Deg(a.GetBearing());
    double e = Deg(b.GetBearing());
    // Equal bearings also gain 360, so an arc whose start and end lie in the same direction is a
    // full circle.
    if (!(e > s))
        e += 360;
    // The radius is the distance to the start alone; the end point gives only the direction to
    // stop at.
    const pvc::CDistance r = a.GetLength();
    s += ArcStepDegrees;
    for (int n = 0; n < MaxArcPoints && e > s; ++n, s += ArcStepDegrees)
        points.push_back(geo::ToCylPoint(L(centre, pvc::CBrg(s, pvc::CAngle::Degrees), r).GetEnd()));
}

// The template's body is in this source file alone, so other translation units can link only the
// line classes instantiated here.
template void AddArcPoints<geo::CGeoLine_Cylindrical>(std::vector<geo::SCylPoint>&, const SArc&);
template void AddArcPoints<geo::CGeoLine_GreatCircle>(std::vector<geo::SCylPoint>&, const SArc&);
template void AddArcPoints<geo::CGeoLine_Rhumb>(std::vector<geo::SCylPoint>&, const SArc&);

// Walks the edge from the last kept position, prev, and treats each next vertex by its distance:
// closer than half the tolerance it is skipped, shorter than the step it is held back as pending,
// and longer it is split at the step. The begin and end are passed apart from the internal points
// and are not stored among them. The new internal points replace the old ones only at the very
// end, so the old ones stay readable throughout.
template <class L>
void DensifyEdge(const geo::SCylPoint& begin, std::vector<geo::SCylPoint>& points, const geo::SCylPoint& end,
                 const pvc::CDistance& tolerance)
{
    const double t = tolerance.GetValue(pvc::CDistance::Metres);
    std::vector<pvc::CGeoPoint> v;
    v.reserve(points.size() + 2);
    v.push_back(geo::ToGeoPoint(begin));
    for (const geo::SCylPoint& p : points)
        v.push_back(geo::ToGeoPoint(p));
    v.push_back(geo::ToGeoPoint(end));
    const pvc::CGeoPoint reference = v.front();

    std::vector<geo::SCylPoint> out{begin};
    pvc::CGeoPoint prev = v.front();
    bool pending = false;
    double step = 0;
    // Starts far beyond StepRenewal, so that the first segment not skipped computes a step before
    // step is read.
    double since = 1000000 * MetresPerNauticalMile;
    double threshold = 0;
    double pendBrg = 0, hi = 0, lo = 0, pendLen = 0;
    pvc::CGeoPoint pendPt;
    double len = 0;
    // Reads len as it is at the moment of the call, the length of the segment being handled, so
    // len has to be set before this is used.
    const auto computeStep = [&](const pvc::CGeoPoint& from, double bearing)
    {
        step = geo::CalculateDensificationStep(from, pvc::CBrg(bearing, pvc::CAngle::Degrees), tolerance, reference,
                                               len)
                   .GetValue(pvc::CDistance::Metres);
        since = 0;
        // The step is renewed once a direction lies more than a tenth closer to the meridian than
        // the one it was made for. Computed at 80 degrees the threshold is 72: a direction of 75
        // keeps the step, one of 70 renews it.
        threshold = 0.9 * Fold(bearing);
    };
    const auto radiansToDegrees = [](double x) { return x * 180 / std::numbers::pi; };

    // The index is advanced inside the branches, because a vertex that ends a pending run is
    // looked at a second time from the new prev.
    for (std::size_t i = 1; i < v.size();)
    {
        const pvc::CGeoPoint& next = v[i];
        const L line(prev, next);
        len = pvc::Metres(line.GetLength());
        const double beta = Deg(line.GetBearing());
        // The distance is from prev, the last kept position, and not from the vertex before. A run
        // of tiny segments therefore adds up until it is long enough to count.
        if (0.5 * t > len)
        {
            ++i;
            continue;
        }
        if (since > StepRenewal || threshold > Fold(beta))
            computeStep(prev, beta);
        if (pending)
        {
            // hi and lo are the limits of an angular window, lo written as 360 minus its angle,
            // and both are shifted by the change of direction. With a tolerance of 1 m and a
            // pending length of 100 m they start at 0.573 and 359.427. A turn of 0.3 degrees gives
            // 0.873 and 359.727, so the vertex joins the run; a turn of 1 degree wraps lo to 0.427
            // and ends it.
            const double d = Wrap360(beta - pendBrg);
            hi = Wrap360(hi + d);
            lo = Wrap360(lo + d);
            if (hi < 180 && lo > 180)
            {
                // The window is cut to the angle that half the tolerance fills at the new
                // distance; min and max let it only narrow. The new vertex then takes the place of
                // the pending one, which is dropped.
                const double a = len + t != 0 ? radiansToDegrees(0.5 * t / (len + t)) : 0;
                hi = std::min(hi, a);
                lo = std::max(lo, 360 - a);
                pendBrg = beta;
                pendLen = len;
                pendPt = next;
                ++i;
            }
            else
            {
                // The pending vertex is kept after all and becomes prev. The index stays, so the
                // next pass measures the current vertex from here with nothing pending.
                out.push_back(geo::ToCylPoint(pendPt));
                since += pendLen;
                prev = pendPt;
                pending = false;
            }
        }
        else if (step > len)
        {
            // A segment shorter than the step needs no points of its own. Its end is held back
            // instead of written, since the vertices after it may lie in nearly the same direction
            // and make it needless.
            pending = true;
            const double a = len != 0 ? radiansToDegrees(t / len) : 0;
            pendBrg = beta;
            hi = a;
            lo = 360 - a;
            pendLen = len;
            pendPt = next;
            ++i;
        }
        else
        {
            // Points are laid at growing distances from prev, which stays put during the loop. A
            // length of 2500 m with a step of 1000 m gives points at 1000 and 2000, then the
            // vertex itself.
            double r = step;
            for (int n = 0; n < MaxPointsPerSegment && len > r; ++n, r += step)
            {
                const pvc::CGeoPoint p = L(prev, pvc::CBrg(beta, pvc::CAngle::Degrees), pvc::CDistance(r, pvc::CDistance::Metres)).GetEnd();
                // The bearing towards the vertex changes along a great circle, so it is taken
                // afresh at each new point to decide whether the step still suits.
                const double beta2 = Deg(L(p, next).GetBearing());
                if (since > StepRenewal || threshold > Fold(beta2))
                    computeStep(p, beta2);
                else
                    since += step;
                out.push_back(geo::ToCylPoint(p));
            }
            // When the last laid point already lies within the tolerance of the vertex it stands
            // in for it, and two points almost on top of each other are avoided.
            if (geo::ToGeoPoint(out.back()).DiffersFrom(next, tolerance))
                out.push_back(geo::ToCylPoint(next));
            prev = next;
            ++i;
        }
    }
    // A vertex still pending when the loop ends is not written by it. Where that leaves the list
    // short of the edge's end, the end is added here, so that the last entry can be dropped below.
    if (geo::ToGeoPoint(out.back()).DiffersFrom(v.back(), tolerance))
        out.push_back(end);
    // Removes the begin and the end, which belong to the nodes. If only the begin is left, the end
    // lies within the tolerance of it, and the internal points stay as they were.
    if (out.size() >= 2)
        points.assign(out.begin() + 1, out.end() - 1);
}

// Straight edges are not densified, so the cylindrical line has no instantiation here.
template void DensifyEdge<geo::CGeoLine_GreatCircle>(const geo::SCylPoint&, std::vector<geo::SCylPoint>&,
                                                     const geo::SCylPoint&, const pvc::CDistance&);
template void DensifyEdge<geo::CGeoLine_Rhumb>(const geo::SCylPoint&, std::vector<geo::SCylPoint>&,
                                               const geo::SCylPoint&, const pvc::CDistance&);

namespace
{
// The record identifiers of an edge's nodes, when its pointers give them.
struct SNodeIds
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool hasStart = false;
    bool hasEnd = false;
};

// Takes the first pointer as the start node and the second as the end node. They come either as
// two groups of one VRPT field or as two fields with one group each. Each is tried on its own, so
// an edge can have an end without a start.
SNodeIds ReadNodeIds(const CVectorRecord& record)
{
    SNodeIds ids;
    int vrptFields = 0;
    record.GetFieldCount(vrptFields, "VRPT");
    const auto node = [&](int occurrence, int repeat, std::uint32_t& id)
    {
        RecordName name;
        if (record.GetVectorPointer(name, occurrence, repeat) != iso8211::eDataValid)
            return false;
        id = name.RCID;
        return true;
    };
    // Both nodes in one field of fixed groups, nearly always: read from its bytes, where the subfield
    // queries would find them, with one look-up of the field for both.
    CDataRecord::SFixedGroups vrpt;
    std::ptrdiff_t nameIndex = -1;
    if (vrptFields == 1 && record.GetFixedGroups(vrpt, "VRPT", 0) &&
        (nameIndex = vrpt.field->FindSubfieldIndex("NAME")) >= 0)
    {
        const iso8211::CDataDescriptiveField::SPlace& place = vrpt.field->GetPlace(static_cast<std::size_t>(nameIndex));
        const auto fixed = [&](int repeat, std::uint32_t& id)
        {
            // Checked before the group's place is worked out, so that a field with one group isn't
            // read past its end.
            if (repeat >= vrpt.groups)
                return false;
            const std::byte* bytes = nullptr;
            if (ReadPointerBytes(
                    vrpt.At(static_cast<std::size_t>(vrpt.groupWidth) * static_cast<std::size_t>(repeat),
                            place),
                    bytes, 5) != iso8211::eDataValid)
                return false;
            id = RecordNameFromBytes(bytes).RCID;
            return true;
        };
        ids.hasStart = fixed(0, ids.start);
        ids.hasEnd = fixed(1, ids.end);
    }
    else
    {
        ids.hasStart = node(0, 0, ids.start);
        ids.hasEnd = vrptFields == 1 ? node(0, 1, ids.end) : node(1, 0, ids.end);
    }
    return ids;
}

// Gives null both for a pointer that wasn't read and for an identifier not in the map. An edge may
// therefore lack either node, which is why the steps below test for them.
CVector_Point* FindNode(const CVector_Edge::NodeMap& nodes, bool has, std::uint32_t id)
{
    if (!has)
        return nullptr;
    const auto found = nodes.find(id);
    return found == nodes.end() ? nullptr : found->second;
}

// "<prefix> <record name>", either part left out when empty.
QString LogLead(const QString& prefix, const QString& name)
{
    QString text = prefix;
    if (!text.isEmpty() && !name.isEmpty())
        text += u' ';
    text += name;
    return text;
}

// The text in what follows the number directly, so it has to bring its own leading space.
void LogUnexpectedLineType(pmx::CLogger& log, const QString& lead, int lineType, const char16_t* what)
{
    log.Log(pmx::CLogger::eLevelTechnical,
            lead + u" Unexpected line type (linech) "_s + Whole(lineType) + QString::fromUtf16(what));
}

bool IsKnownLineType(int lineType)
{
    return lineType == eLineStraight || lineType == eLineGreatCircle || lineType == eLineRhumb;
}
} // namespace

// The attributes come first, as a line type among them overrides the default. The nodes are set
// before the coordinates are read, because removing duplicates, densifying and simplifying compare
// against their positions. An edge with an ARCC field is built from its arcs here and now, never
// deferred, and its SG2D field isn't looked at. The deferred list may be null, and then all work
// is done before the constructor returns.
CVector_Edge::CVector_Edge(const CVectorRecord& record, int defaultLineType, std::uint32_t comf,
                           const pvc::CDistance& tolerance, const NodeMap& nodes, pmx::CLogger& log,
                           SCellStats& stats, const SCheckSettings& settings, const QString& prefix,
                           CDeferredEdges* deferred)
{
    m_attributes.LoadFromVectorRecord(record);

    const SNodeIds ids = ReadNodeIds(record);
    SetStartNode(FindNode(nodes, ids.hasStart, ids.start));
    SetEndNode(FindNode(nodes, ids.hasEnd, ids.end));

    // The log lines' prefix, made only for a line that is written.
    const auto lead = [&]
    {
        RecordName recordName;
        const bool named = record.GetRecordName(recordName) == iso8211::eDataValid;
        return LogLead(prefix, named ? FormatRecordName(recordName) : QString());
    };

    int lineType = defaultLineType;
    int linech = 0;
    if (m_attributes.GetInt(linech, LinechCode))
        lineType = linech;
    const auto unexpected = [&](const char16_t* what) { LogUnexpectedLineType(log, lead(), lineType, what); };

    std::vector<geo::SCylPoint>& points = GetPositions();
    CDataRecord::CFieldIterator arcc(record, "ARCC");
    if (arcc.Next())
    {
        std::vector<SArc> arcs;
        for (CDataRecord::CFieldIterator it(record, "AR2D"); it.Next();)
        {
            // Latitude and longitude of start, centre and end, in that order. An arc with any
            // unreadable value is left out whole.
            std::int32_t c[6];
            const char* labels[6] = {"STYC", "STXC", "CTYC", "CTXC", "ENYC", "ENXC"};
            bool ok = true;
            for (int k = 0; k < 6 && ok; ++k)
                ok = it.GetS32(c[k], labels[k]) == iso8211::eDataValid;
            if (ok)
                arcs.push_back({ConvertRecordPosition(c[0], c[1], comf), ConvertRecordPosition(c[2], c[3], comf),
                                ConvertRecordPosition(c[4], c[5], comf)});
        }
        // The outer ends of the arcs are left to the nodes, so without both nodes no points are
        // stored.
        if (GetStartNode() && GetEndNode())
            for (std::size_t i = 0; i < arcs.size(); ++i)
            {
                // The first arc starts at the start node and needs no point for it. Each later
                // arc's start is stored as the joint with the one before, so three arcs give two
                // joints.
                if (i > 0)
                    points.push_back(arcs[i].start);
                switch (lineType)
                {
                case eLineGreatCircle:
                    AddArcPoints<geo::CGeoLine_GreatCircle>(points, arcs[i]);
                    break;
                case eLineRhumb:
                    AddArcPoints<geo::CGeoLine_Rhumb>(points, arcs[i]);
                    break;
                default:
                    // An unknown type is logged, once per arc, and then handled as a straight
                    // line.
                    if (lineType != eLineStraight)
                        unexpected(u" for arc");
                    AddArcPoints<geo::CGeoLine_Cylindrical>(points, arcs[i]);
                    break;
                }
            }
        ++stats.nArcs;
        GetBoundingCylRect();
        return;
    }

    ReadCoordinates(CS32Groups<2>(record, "SG2D", {"YCOO", "XCOO"}), lineType, comf, tolerance, log, stats,
                    settings, prefix, &record, nullptr, deferred);
}

// Common path of the constructor and FinishAhead. Exactly one of record and name is needed for the
// log lines: without a name the record is dereferenced, so both must not be null. The nodes have
// to be set already.
void CVector_Edge::ReadCoordinates(const CS32Groups<2>& coordinates, int lineType, std::uint32_t comf,
                                   const pvc::CDistance& tolerance, pmx::CLogger& log, SCellStats& stats,
                                   const SCheckSettings& settings, const QString& prefix,
                                   const CVectorRecord* record, const RecordName* name,
                                   CDeferredEdges* deferred)
{
    // The log lines' prefix, made only for a line that is written.
    const auto lead = [&]
    {
        if (name)
            return LogLead(prefix, FormatRecordName(*name));
        RecordName recordName;
        const bool named = record->GetRecordName(recordName) == iso8211::eDataValid;
        return LogLead(prefix, named ? FormatRecordName(recordName) : QString());
    };
    const auto unexpected = [&](const char16_t* what) { LogUnexpectedLineType(log, lead(), lineType, what); };
    std::vector<geo::SCylPoint>& points = GetPositions();
    const bool knownLineType = IsKnownLineType(lineType);
    // SimplifyPoints dereferences both nodes, so an edge without one of them is never simplified.
    const bool simplify = !tolerance.IsZero() && GetStartNode() && GetEndNode();
    // With the simplification setting on, the counts before and after are logged for each edge, so
    // the work has to be done here and not on a worker.
    const bool defer = deferred && simplify && !settings.simplification;
    // At tolerance 0 only the reading waits, and only when workers will share it: the caller alone would
    // read the same points later, at the cost of the list.
    const bool deferRead = defer || (deferred && deferred->ReadsOnThreads() && tolerance.IsZero() &&
                                     !settings.simplification && GetStartNode() && GetEndNode());
    // The statistics setting logs each duplicate as it is removed, and the workers have no logger,
    // so such edges are read here. AddUnread may also refuse an edge, and then the code below
    // reads it at once.
    if (deferRead && !settings.statistics && deferred->AddUnread(*this, coordinates, comf, lineType, tolerance))
    {
        if (!knownLineType)
            unexpected(u" for edge");
        return;
    }
    ReadPoints(coordinates, comf, stats, settings.statistics ? &log : nullptr,
               settings.statistics ? lead() : QString());
    if (!knownLineType)
        unexpected(u" for edge");
    // Comes after the duplicates are gone and before the count, so the original vertices include
    // those added by densification, as they do in Finish.
    Densify(lineType, tolerance);

    stats.OriginalVertices += CountVertices();
    if (simplify)
    {
        // The points are read and already counted as original vertices; only the simplifying
        // waits. FinishSimplified is left to SimplifyDeferredEdges, as calling it here too would
        // count the edge twice.
        if (defer)
        {
            deferred->AddRead(*this, tolerance);
            return;
        }
        const std::size_t before = points.size();
        SimplifyPoints(tolerance);
        if (settings.simplification && points.size() != before)
            log.Log(pmx::CLogger::eLevelTechnical, lead() + u" Edge simplified from "_s +
                                                       Whole(static_cast<double>(before)) + u" to "_s +
                                                       Whole(static_cast<double>(points.size())) +
                                                       u" internal points"_s);
    }
    FinishSimplified(stats);
}

// Does the part of the reading that needs no nodes, logger or counters, and leaves the rest to
// FinishAhead. Null means the record doesn't suit this way: it has arcs, or its coordinates are
// not one run of bytes. The data pointer noted in ahead is not a copy, so the bytes have to
// outlive FinishAhead and, for a deferred edge, SimplifyDeferredEdges too.
std::unique_ptr<CVector_Edge> CVector_Edge::ReadAhead(const CVectorRecord& record, SEdgeAhead& ahead)
{
    if (CDataRecord::CFieldIterator(record, "ARCC").Next())
        return nullptr;
    const CS32Groups<2> coordinates(record, "SG2D", {"YCOO", "XCOO"});
    const std::span<const detail::SFixedGroups> runs = coordinates.GetRuns();
    if (!coordinates.ReadsBytes() || runs.size() > 1)
        return nullptr;
    auto edge = std::make_unique<CVector_Edge>();
    edge->m_attributes.LoadFromVectorRecord(record);
    const SNodeIds ids = ReadNodeIds(record);
    ahead.startId = ids.start;
    ahead.endId = ids.end;
    ahead.hasStart = ids.hasStart;
    ahead.hasEnd = ids.hasEnd;
    ahead.hasLinech = edge->m_attributes.GetInt(ahead.linech, LinechCode);
    // No run is not a failure: such an edge goes straight from node to node, and FinishAhead
    // passes on an empty set of coordinates.
    ahead.hasRun = !runs.empty();
    if (!ahead.hasRun)
        return edge;
    const detail::SFixedGroups& run = runs.front();
    ahead.data = run.data;
    ahead.groups = run.groups;
    ahead.width = run.width;
    ahead.latOffset = run.offsets[0];
    ahead.lonOffset = run.offsets[1];
    return edge;
}

// Second half of ReadAhead, for the edge it returned and the same ahead values. It looks the nodes
// up, so the map must already hold them. The name serves the log lines, as there is no record at
// hand here.
void CVector_Edge::FinishAhead(const SEdgeAhead& ahead, const RecordName& name, int defaultLineType,
                               std::uint32_t comf, const pvc::CDistance& tolerance, const NodeMap& nodes,
                               pmx::CLogger& log, SCellStats& stats, const SCheckSettings& settings,
                               const QString& prefix, CDeferredEdges* deferred)
{
    SetStartNode(FindNode(nodes, ahead.hasStart, ahead.startId));
    SetEndNode(FindNode(nodes, ahead.hasEnd, ahead.endId));
    // The run is put together again as a local. That is enough even for a deferred edge, because
    // AddUnread copies the run's fields and keeps no reference to it.
    const detail::SFixedGroups run{.data = ahead.data,
                                   .groups = ahead.groups,
                                   .width = ahead.width,
                                   .offsets = {ahead.latOffset, ahead.lonOffset, 0}};
    const int lineType = ahead.hasLinech ? ahead.linech : defaultLineType;
    const CS32Groups<2> coordinates(std::span(&run, ahead.hasRun ? 1 : 0));
    ReadCoordinates(coordinates, lineType, comf, tolerance, log, stats, settings, prefix, nullptr, &name,
                    deferred);
}

// An edge that starts and ends at the same node object counts that node once: three internal
// points make 4 vertices when closed and 5 when open. The nodes are compared by pointer, so two
// nodes at one position count as two, and missing nodes are counted as well.
std::int32_t CVector_Edge::CountVertices() const noexcept
{
    const bool closed = GetStartNode() && GetStartNode() == GetEndNode();
    return static_cast<std::int32_t>(GetPositions().size()) + (closed ? 1 : 2);
}

// Both nodes must be set once there are two internal points. The simplifier works on the internal
// points with the nodes at either end, hence the 2 in the comparison: 10 internal points go in as
// 12 vertices, and if 5 come back, the 3 between the first and last are kept.
void CVector_Edge::SimplifyPoints(const pvc::CDistance& tolerance)
{
    std::vector<geo::SCylPoint>& points = GetPositions();
    // The simplifier splits a whole edge at its farthest vertex whatever the tolerance: an edge of three
    // vertices or fewer keeps them all.
    if (points.size() < 2)
        return;
    CEdgeSimplifier simplifier(GetStartNode()->GetPosition(), points, GetEndNode()->GetPosition());
    simplifier.Simplify(tolerance);
    // Simplifying only drops vertices: as many as before means the same ones, and nothing to copy.
    const std::vector<geo::SCylPoint>& vertices = simplifier.GetVertices();
    // Fewer: the kept ones are written over the edge's own, without a vector made for them.
    if (vertices.size() < 2)
        points.clear();
    else if (vertices.size() != points.size() + 2)
        points.assign(vertices.begin() + 1, vertices.end() - 1);
}

// Last step of an edge without arcs, once its points are final. The counters are shared and have
// no lock, so this is called on the loading thread and not from a job.
void CVector_Edge::FinishSimplified(SCellStats& stats)
{
    stats.FinalVertices += CountVertices();
    ++stats.Edges;
    GetBoundingCylRect();
}

// Used on the loading thread and by jobs, so it writes only to the edge and the counters it is
// given. Without a log, duplicates are counted but not reported. They must go before the rectangle
// test, which accepts exactly three internal points.
void CVector_Edge::ReadPoints(const CS32Groups<2>& coordinates, std::uint32_t comf, SCellStats& stats,
                              pmx::CLogger* log, const QString& prefix)
{
    std::vector<geo::SCylPoint>& points = GetPositions();
    // Unscaled positions are latitude then longitude, each an int32: the coordinates as they lie.
    static_assert(sizeof(geo::SCylPoint) == PointBytes && offsetof(geo::SCylPoint, lat) == 0 &&
                  offsetof(geo::SCylPoint, lon) == 4);
    points.reserve(coordinates.GetTotalRepeatCount());
    // At this factor the stored integers already are in the units of SCylPoint, so packed runs are
    // taken over without converting each value.
    if (comf == 10000000 && coordinates.IsPacked())
        for (const detail::SFixedGroups& run : coordinates.GetRuns())
            points.insert(points.end(), CPackedPoints(run.data),
                          CPackedPoints(run.data + run.groups * PointBytes));
    else
        coordinates.ForEach([&](const std::array<std::int32_t, 2>& yx)
                            { points.push_back(ConvertRecordPosition(yx[0], yx[1], comf)); });
    RemoveDuplicates(log, stats, prefix);
    RewriteWholeLongitudeRectangle();
}

// Drops leading points equal to the start node, trailing ones equal to the end node, then the
// first of each equal neighbouring pair. The comparison is exact, without a tolerance, and a
// position that comes back later in the edge stays. Either node may be missing, and its end is
// then left alone.
void CVector_Edge::RemoveDuplicates(pmx::CLogger* log, SCellStats& stats, const QString& prefix)
{
    std::vector<geo::SCylPoint>& points = GetPositions();
    const auto removed = [&](const geo::SCylPoint& p)
    {
        ++stats.DuplicateVerticesRemoved;
        if (log)
            log->Log(pmx::CLogger::eLevelTechnical,
                     prefix + u" Duplicate position "_s + p.ToString() + u" removed"_s);
    };
    // Counts the leading points first and erases them in one go, so the rest is moved only once.
    if (GetStartNode())
    {
        std::size_t n = 0;
        while (n < points.size() && points[n] == GetStartNode()->GetPosition())
            removed(points[n++]);
        points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(n));
    }
    if (GetEndNode())
        while (!points.empty() && points.back() == GetEndNode()->GetPosition())
        {
            removed(points.back());
            points.pop_back();
        }
    // Removing the first of each equal pair in one pass makes the same decisions as searching again
    // from the start after each removal: what is left before a pair never changes.
    const auto pair = std::adjacent_find(points.begin(), points.end());
    if (pair == points.end())
        return;
    // Everything before the first pair is already in place. The write index never passes the read
    // index, so no point is overwritten before it has been compared. For B, B, B, C the first two
    // are dropped and B, C remain.
    std::size_t kept = static_cast<std::size_t>(pair - points.begin());
    for (std::size_t i = kept; i < points.size(); ++i)
    {
        if (i + 1 < points.size() && points[i] == points[i + 1])
        {
            removed(points[i]);
            continue;
        }
        points[kept++] = points[i];
    }
    points.resize(kept);
}

// Does nothing for straight and unknown line types, nor without both nodes.
void CVector_Edge::Densify(int lineType, const pvc::CDistance& tolerance)
{
    if ((lineType != eLineGreatCircle && lineType != eLineRhumb) || !GetStartNode() || !GetEndNode())
        return;
    const geo::SCylPoint b = GetStartNode()->GetPosition(), e = GetEndNode()->GetPosition();
    if (lineType == eLineGreatCircle)
        DensifyEdge<geo::CGeoLine_GreatCircle>(b, GetPositions(), e, tolerance);
    else
        DensifyEdge<geo::CGeoLine_Rhumb>(b, GetPositions(), e, tolerance);
}

// Looks for a closed edge of four corners, the node and three points, forming a box from -180 to
// 180 degrees. It is replaced by a ring with extra points at -60 and 60 degrees, so no east-west
// side spans more than 120 degrees. Corners away from the node are drawn in from the poles and the
// 180 degree meridian.
void CVector_Edge::RewriteWholeLongitudeRectangle()
{
    std::vector<geo::SCylPoint>& points = GetPositions();
    if (points.size() != 3 || !GetStartNode() || !GetEndNode() ||
        GetStartNode()->GetPosition() != GetEndNode()->GetPosition())
        return;
    const geo::SCylPoint node = GetStartNode()->GetPosition();
    const geo::SCylPoint v[4] = {node, points[0], points[1], points[2]};
    std::int32_t north = v[0].lat, south = v[0].lat, east = v[0].lon, west = v[0].lon;
    for (const auto& p : v)
    {
        north = std::max(north, p.lat);
        south = std::min(south, p.lat);
        east = std::max(east, p.lon);
        west = std::min(west, p.lon);
    }
    const auto count = [&v](auto pred) { return std::count_if(std::begin(v), std::end(v), pred); };
    // In a box with some height and width, each extreme belongs to exactly two corners. A flat
    // one, with north equal to south, counts four and is left as it is.
    if (count([&](const auto& p) { return p.lat == north; }) != 2 || count([&](const auto& p) { return p.lat == south; }) != 2 ||
        count([&](const auto& p) { return p.lon == east; }) != 2 || count([&](const auto& p) { return p.lon == west; }) != 2)
        return;
    if (!(south < RingLimit && north > -RingLimit && east == geo::Lon180 && west == -geo::Lon180))
        return;
    // The node's own latitude and longitude are kept, since the ring has to meet it. With the node
    // at the south and north at 90 degrees, top becomes 85. A longitude the node doesn't have
    // becomes 179.9999 instead of 180.
    const std::int32_t top = node.lat == north ? north : std::min(north, RingLimit);
    const std::int32_t bottom = node.lat == south ? south : std::max(south, -RingLimit);
    const std::int32_t w = node.lon == -geo::Lon180 ? -geo::Lon180 : -1799999000;
    const std::int32_t e = node.lon == geo::Lon180 ? geo::Lon180 : 1799999000;
    const geo::SCylPoint ring[8] = {{top, w},    {top, -600000000},    {top, 600000000},    {top, e},
                                    {bottom, e}, {bottom, 600000000}, {bottom, -600000000}, {bottom, w}};
    // Finds the node's own place in the ring. A node at the north-east is entry 3, so the points
    // stored are entries 4 to 7 and then 0 to 2: seven, without the node itself.
    int k;
    if (node.lat == north)
        k = node.lon == geo::Lon180 ? 3 : 0;
    else
        k = node.lon == geo::Lon180 ? 4 : 7;
    points.clear();
    for (int i = 1; i < 8; ++i)
        points.push_back(ring[(k + i) % 8]);
}

// The reading half must take the values in the order the storing half writes them: reference
// count, attributes, start, end, rectangle, number of points, points.
void CVector_Edge::Serialize(arch::CArchive& ar)
{
    mfcx::SerializeSchemaVersion(ar, 1, 1);
    if (ar.IsStoring())
    {
        ar << static_cast<std::int32_t>(GetReferenceCount()) << m_attributes;
        ar.WriteObject(dynamic_cast<const CVector_Point*>(GetStartNode()));
        ar.WriteObject(dynamic_cast<const CVector_Point*>(GetEndNode()));
        ar << GetBoundingCylRect() << static_cast<std::int32_t>(GetPositions().size());
        for (const geo::SCylPoint& p : GetPositions())
            ar << p;
        return;
    }
    std::int32_t refs = 0;
    CListOfAttributes attributes;
    ar >> refs >> attributes;
    CVector_Point* start = nullptr;
    CVector_Point* end = nullptr;
    ar >> start >> end;
    CHolderTally::Note(ar, start);
    CHolderTally::Note(ar, end);
    // The nodes belong to the graph being read from here on (their own data restored their counts).
    AdoptNodes(start, end);
    geo::SCylRect rect;
    std::int32_t count = 0;
    ar >> rect >> count;
    const auto left = ar.GetBytesLeft();
    // Refused before the cast below, which would turn a negative count into a huge one.
    if (count < 0)
        throw win::CArchiveException(win::CArchiveException::genericException, ar.GetFileName());
    // Checked before any memory is asked for, so a damaged count can't demand gigabytes. The count
    // is widened first: 2000000000 points make 16000000000 bytes, which 32 bits couldn't hold.
    if (left && static_cast<std::uint64_t>(count) * PointBytes > *left)
        throw win::CArchiveException(win::CArchiveException::endOfFile, ar.GetFileName());
    // Stored as latitude then longitude, each an int32: the point's own layout.
    static_assert(sizeof(geo::SCylPoint) == PointBytes && offsetof(geo::SCylPoint, lat) == 0 &&
                  offsetof(geo::SCylPoint, lon) == 4);
    std::vector<geo::SCylPoint> points;
    ar.ReadRecords(points, static_cast<std::uint64_t>(count),
                   [](arch::CArchive& in, geo::SCylPoint& p) { in >> p; });
    // Set only now that everything has been read, so an exception above leaves the count,
    // attributes, rectangle and points untouched. The nodes are the exception, being set earlier.
    SetReferenceCount(refs);
    m_attributes = std::move(attributes);
    SetBoundingCylRect(rect);
    GetPositions() = std::move(points);
}

// Takes back the nodes that Serialize sets before it reads the points, as a throw after that
// leaves them in the edge.
void CVector_Edge::OnLoadAbandoned() noexcept
{
    AdoptNodes(nullptr, nullptr);
}

void CVector_Edge::DumpText(QTextStream& out, int indent, unsigned flags) const
{
    m_attributes.DumpText(out, indent, flags);
    const QString blanks(std::max(indent, 0), u' ');
    if (flags & eDumpSummary)
    {
        // A missing node is written as the unset position.
        out << blanks << "From " << GetVertex(0).ToString() << " to " << GetVertex(GetVertexCount() - 1).ToString()
            << "\n";
        out << blanks << "BoundingCylRect " << GetBoundingCylRect().ToString() << "\n";
        if (flags & eDumpReferenceCount)
            out << blanks << "ReferenceCount " << GetReferenceCount() << "\n";
    }
    if (flags & eDumpDetail)
    {
        const QString lineIndent(std::max(indent, 0) + 1, u' ');
        vc::CEdgeVertexIterator it(*this, true);
        int written = 0;
        while (it.Next())
        {
            // Tested after a further vertex is found and before it is written, so the dots appear
            // only if something is left out: with a limit of 3, three vertices are listed without
            // them and four give three and the dots.
            if (written == GetDumpListLimit())
            {
                out << lineIndent << "...\n";
                break;
            }
            out << lineIndent << it.GetPoint().ToString() << "\n";
            ++written;
        }
    }
}

// One set of edges handed to the workers. Its jobs refer to it by address, so it is held by
// pointer and must not be moved or copied while they run.
struct CDeferredEdges::SBatch
{
    std::vector<SEdge> edges;
    // Job k finishes edges starts[k] to starts[k + 1] - 1.
    std::vector<std::size_t> starts;
    // Last: it goes first, waiting for its running jobs before the edges go.
    std::optional<CParallelJobs> jobs;
};

// Without workers the list never hands anything on early: Add only collects, and
// SimplifyDeferredEdges does all the work.
CDeferredEdges::CDeferredEdges() : m_readsOnThreads(CParallelJobs::DefaultWorkers() > 0)
{
    // Tests that ask for threads on small work get small batches, so that their cells are handed on in
    // several.
    m_batchWeight = m_readsOnThreads && CParallelJobs::IsWorthThreads(1, ThreadedVertices) ? SmallBatchVertices
                                                                                          : BatchVertices;
    m_nextAsk = m_batchWeight;
}

// Defined here because destroying the batches needs the complete SBatch, which only this source
// file has.
CDeferredEdges::~CDeferredEdges() = default;

// The width tells the two kinds of entry apart: an unread edge has one and is weighed by its
// coordinate groups, while a read edge has zero and is weighed by its points.
std::size_t CDeferredEdges::Weight(const SEdge& entry) noexcept
{
    return entry.width ? std::size_t{entry.groups} : entry.edge->GetPositions().size();
}

// Keeps one tolerance for the whole list, the last one given, so the edges of a list must all come
// with the same one. A full list is handed on before the new entry joins it: the constructor of
// the new edge may still be running, and no worker may touch the edge yet.
void CDeferredEdges::Add(const SEdge& entry, const pvc::CDistance& tolerance)
{
    m_tolerance = tolerance;
    if (m_readsOnThreads && m_weight >= m_batchWeight)
    {
        // Asked again only at the usual amount, then as the waiting weight doubles: the answer reads the
        // process's processors.
        if (!m_streaming && m_weight >= m_nextAsk)
        {
            m_streaming = CParallelJobs::IsWorthThreads(m_total, ThreadedVertices);
            // With the usual batch of 8000 points the first question comes at about 8000, the next
            // at 16000 and then at 32000, if the answer stays no. After a yes it isn't asked
            // again.
            m_nextAsk = m_weight < ThreadedVertices ? ThreadedVertices : m_weight * 2;
        }
        if (m_streaming)
            Submit();
    }
    m_edges.push_back(entry);
    const std::size_t weight = Weight(entry);
    m_weight += weight;
    m_total += weight;
}

// The width stays zero, which tells Finish that the points are already in the edge.
void CDeferredEdges::AddRead(CVector_Edge& edge, const pvc::CDistance& tolerance)
{
    Add({.edge = &edge}, tolerance);
}

// Notes where the coordinates lie without reading them, so the bytes must stay valid until the
// edge is finished. False means that nothing was added and the caller has to read the edge itself,
// as for coordinates in no run or in several.
bool CDeferredEdges::AddUnread(CVector_Edge& edge, const CS32Groups<2>& coordinates, std::uint32_t comf,
                               int lineType, const pvc::CDistance& tolerance)
{
    const std::span<const detail::SFixedGroups> runs = coordinates.GetRuns();
    if (runs.size() != 1)
        return false;
    const detail::SFixedGroups& run = runs.front();
    SEdge e{.edge = &edge,
            .data = run.data,
            .groups = static_cast<std::uint32_t>(run.groups),
            .comf = comf,
            .lineType = lineType,
            .width = static_cast<std::uint16_t>(run.width),
            .latOffset = static_cast<std::uint8_t>(run.offsets[0]),
            .lonOffset = static_cast<std::uint8_t>(run.offsets[1])};
    // The entry's fields are narrower than the run's, so they are compared after the conversion: a
    // width of 70000 would have become 4464. A width of zero is refused too, since it marks an
    // edge already read.
    if (e.groups != run.groups || e.width != run.width || e.width == 0 || e.latOffset != run.offsets[0] ||
        e.lonOffset != run.offsets[1])
        return false;
    Add(e, tolerance);
    return true;
}

void CDeferredEdges::Submit()
{
    if (m_edges.empty())
        return;
    auto batch = std::make_unique<SBatch>();
    batch->edges.swap(m_edges);
    // Runs of about VerticesPerJob, fewer for a light batch so that the loader and every worker may share it:
    // the batch handed on last is what the end of the vectors waits for.
    const std::size_t perJob = std::clamp<std::size_t>(m_weight / 8, 1, VerticesPerJob);
    // A waiting weight of 8000 gives about 1000 points per job, and from 16000 on the limit of
    // 2000 holds.
    batch->starts.push_back(0);
    std::size_t sum = 0;
    for (std::size_t i = 0; i < batch->edges.size(); ++i)
    {
        // Edges aren't split, so a job closes with the edge that reaches the amount. For weights
        // 700, 500 and 6800 at 1000 per job, the starts are 0, 2 and 3, which makes two jobs. The
        // test for a following edge keeps the last job from being empty.
        sum += Weight(batch->edges[i]);
        if (sum >= perJob && i + 1 < batch->edges.size())
        {
            batch->starts.push_back(i + 1);
            sum = 0;
        }
    }
    batch->starts.push_back(batch->edges.size());
    m_weight = 0;
    // Moving the pointer into the list leaves the batch where it is, so this reference stays good
    // for the jobs even when the list grows.
    SBatch& b = *batch;
    m_batches.push_back(std::move(batch));
    // The tolerance is copied into the job, because later calls of Add write the member while the
    // jobs run. Each job has its own range of edges, so no entry is shared between two.
    b.jobs.emplace(b.starts.size() - 1,
                   [&b, tolerance = m_tolerance](std::size_t k)
                   {
                       for (std::size_t i = b.starts[k]; i < b.starts[k + 1]; ++i)
                           Finish(b.edges[i], tolerance);
                   });
}

// Does for one entry what ReadCoordinates does at once for others, in the same order. It may run
// on a worker, so it doesn't log, and its counts go into the entry for the loading thread to add
// later. It reads the nodes' positions, which must not change meanwhile.
void CDeferredEdges::Finish(SEdge& e, const pvc::CDistance& tolerance)
{
    CVector_Edge& edge = *e.edge;
    if (e.width)
    {
        const detail::SFixedGroups run{.data = e.data,
                                       .groups = e.groups,
                                       .width = e.width,
                                       .offsets = {e.latOffset, e.lonOffset, 0}};
        SCellStats counted;
        edge.ReadPoints(CS32Groups<2>(std::span(&run, 1)), e.comf, counted, nullptr, QString());
        edge.Densify(e.lineType, tolerance);
        // Taken before simplifying. An edge that came in already read leaves this at its initial
        // value here, as ReadCoordinates has counted its vertices.
        e.originalVertices = edge.CountVertices();
        e.duplicates = counted.DuplicateVerticesRemoved;
    }
    // At tolerance zero only the reading was put off, and the vertices are all kept.
    if (!tolerance.IsZero())
        edge.SimplifyPoints(tolerance);
    edge.GetBoundingCylRect();
}

// Has to be called once the last edge is in; before that, the listed edges may be unread or still
// in work. The counts are added in the order the edges came, on this thread and after all jobs
// have ended.
void SimplifyDeferredEdges(CDeferredEdges& deferred, SCellStats& stats)
{
    const pvc::CDistance& tolerance = deferred.m_tolerance;
    const auto add = [&stats](const CDeferredEdges::SEdge& e)
    {
        stats.OriginalVertices += e.originalVertices;
        stats.DuplicateVerticesRemoved += e.duplicates;
        e.edge->FinishSimplified(stats);
    };
    if (deferred.m_streaming)
    {
        // Hands on what is left below a full batch, so that all edges are in batches from here on.
        deferred.Submit();
        // The newest batch first, which the workers have barely started: the caller's share of the work
        // is there. The first error by list order is the one thrown, as when the caller runs them all.
        for (auto it = deferred.m_batches.rbegin(); it != deferred.m_batches.rend(); ++it)
            try
            {
                (*it)->jobs->WaitAll();
            }
            catch (...)
            {
            }
        // The first pass has let each batch run to its end and swallowed its errors, so no job is
        // still using an edge when this one throws. Nothing has been added to the counters by
        // then.
        for (const auto& batch : deferred.m_batches)
            batch->jobs->WaitAll();
        for (const auto& batch : deferred.m_batches)
            for (const CDeferredEdges::SEdge& e : batch->edges)
                add(e);
        deferred.m_batches.clear();
        return;
    }
    // Nothing was handed on early, so all entries are still in the one list. They are weighed
    // before the work begins, because finishing an edge changes its number of points.
    std::vector<CDeferredEdges::SEdge>& edges = deferred.m_edges;
    const auto weight = [&](std::size_t i) { return CDeferredEdges::Weight(edges[i]); };
    std::size_t total = 0;
    for (std::size_t i = 0; i < edges.size(); ++i)
        total += weight(i);
    if (!CParallelJobs::IsWorthThreads(total, ThreadedVertices))
        for (CDeferredEdges::SEdge& e : edges)
            CDeferredEdges::Finish(e, tolerance);
    else
        CParallelJobs::RunInRuns(edges.size(), weight, VerticesPerJob,
                                 [&](std::size_t first, std::size_t end)
                                 {
                                     for (std::size_t i = first; i < end; ++i)
                                         CDeferredEdges::Finish(edges[i], tolerance);
                                 });
    for (const CDeferredEdges::SEdge& e : edges)
        add(e);
    edges.clear();
    // Brought back to zero with the emptied list, so that edges added afterwards are weighed from
    // the start.
    deferred.m_weight = 0;
}

// The qualified name matters: an unqualified call would pick this same overload again and never
// end.
arch::CArchive& operator>>(arch::CArchive& ar, CVector_Edge*& edge)
{
    return arch::operator>>(ar, edge);
}
} // namespace s57
