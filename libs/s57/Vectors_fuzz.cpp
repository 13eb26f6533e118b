// Point, sounding and edge vectors built from vector records made of fuzzed coordinates, pointers, arcs
// and line types, at tolerance 0 and at 10 m. Nothing may crash or run away; counters must add up, and
// every vector must store and reload to itself.
#include "archive/Archive.h"
#include "env/Exception.h"
#include "iso8211/DataDescriptiveRecord.h"
#include "pmx/Logger.h"
#include "s57/CheckSettings.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorRecord.h"
#include "s57/VectorSounding.h"
#include "testing/iso8211/S57Writer.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace w = zvtest::s57w;

// Hands out the fuzzed bytes in order without copying them. Past the end it returns zeros, so a
// short input still fills whatever is asked for.
class CInput
{
public:
    CInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    std::int32_t S32()
    {
        // Low byte first: 01 02 00 00 reads as 513. Built unsigned so that shifting the top byte
        // into the sign bit is well defined.
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return static_cast<std::int32_t>(v);
    }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Stores the vector, loads the bytes into a default-constructed one and aborts unless same accepts
// the pair. Only what same looks at is checked.
template <class T> void RoundTrip(T& vector, const auto& same)
{
    QByteArray bytes;
    {
        // The storing archive is closed and destroyed before the bytes are read back.
        arch::CArchive ar(bytes, arch::CArchive::store);
        vector.Serialize(ar);
        ar.Close();
    }
    T reloaded;
    arch::CArchive ar(bytes, arch::CArchive::load);
    reloaded.Serialize(ar);
    if (!same(vector, reloaded))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built once and reused for each input. Being static and declared first, the bytes outlive the
    // descriptions made from them.
    static const std::string ddrBytes = w::CellDdr().Build();
    static iso8211::CDataDescriptiveRecord ddr(zvtest::AsBytes(ddrBytes));
    static const bool ready = ddr.CreateDataDescriptions();
    if (!ready)
        std::abort();

    CInput in(data, size);
    // Bit 0 picks comf, bits 1-2 the line type, bits 3-4 the number of arcs, bits 5-6 the pointer
    // layout and bit 7 somf. For example 0x4D gives comf 10000000, line type 502, one arc, layout
    // 2 and somf 0.
    const std::uint8_t flags = in.Byte();
    // With bit 0 clear, comf takes one more input byte, which may be 0, and everything after it
    // shifts by that byte.
    const std::uint32_t comf = (flags & 1) ? 10000000u : static_cast<std::uint32_t>(in.Byte());
    const int lineTypes[] = {0, 501, 502, 503};
    const int lineType = lineTypes[(flags >> 1) & 3];
    const int arcCount = (flags >> 3) & 3;
    const int pointerLayout = (flags >> 5) & 3;

    std::vector<std::pair<std::int32_t, std::int32_t>> yx;
    std::vector<std::array<std::int32_t, 3>> yxz;
    std::vector<std::array<std::int32_t, 6>> arcs;
    for (int i = 0; i < arcCount; ++i)
        arcs.push_back({in.S32(), in.S32(), in.S32(), in.S32(), in.S32(), in.S32()});
    // Arcs have already taken 24 bytes each; the rest is read as pairs of 8 bytes, the last one
    // padded with zeros. The cap of 500 pairs bounds the work for a long input.
    while (!in.Empty() && yx.size() < 500)
    {
        const std::int32_t y = in.S32(), x = in.S32();
        yx.emplace_back(y, x);
        // The depth is derived from the pair, so it uses up no input.
        yxz.push_back({y, x, static_cast<std::int32_t>(y ^ x)});
    }

    pmx::CLogger log;
    s57::SCheckSettings settings;
    settings.statistics = 1;
    settings.simplification = 1;

    const std::string nodeBytes = w::Record(1)
                                      .Field("VRID", w::Vrid(120, 1))
                                      .Field("SG2D", w::Sg2d(yx.empty() ? decltype(yx){} : decltype(yx){yx.front()}))
                                      .Build();
    // Made with new and not deleted by name: the AddRef calls below pair with the Release calls at
    // the end.
    auto* begin = new s57::CVector_Point(s57::CVectorRecord(zvtest::AsBytes(nodeBytes), &ddr), comf);
    // Takes the last pair as a position directly, without comf, and so runs the other constructor;
    // with fewer than two pairs the position is the default one.
    auto* end = new s57::CVector_Point(yx.size() > 1 ? geo::SCylPoint{yx.back().first, yx.back().second} : geo::SCylPoint{});
    begin->AddRef();
    end->AddRef();
    RoundTrip(*begin, [](const auto& a, const auto& b) { return a.GetPosition() == b.GetPosition(); });

    const std::string soundingBytes = w::Record(2).Field("VRID", w::Vrid(110, 2)).Field("SG3D", w::Sg3d(yxz)).Build();
    // The last argument is 0 or 1, which covers both the default factor of 0.1 and depths taken as
    // they are.
    s57::CVector_Sounding sounding(s57::CVectorRecord(zvtest::AsBytes(soundingBytes), &ddr), comf, flags >> 7);
    // Each triple was written complete, so none may be skipped on reading.
    if (sounding.GetSoundings().size() != yxz.size())
        std::abort();
    RoundTrip(sounding, [](const auto& a, const auto& b)
              { return a.GetSoundings().size() == b.GetSoundings().size() && a.GetBoundingCylRect() == b.GetBoundingCylRect(); });

    auto record = w::Record(3).Field("VRID", w::Vrid(130, 3));
    record.Field("ATTV", w::Attributes({{s57::LinechCode, std::to_string(lineType)}}));
    // Layout 2 gives both ends node 1, which makes a ring; layout 3 names node 99, which the node
    // map lacks; the others end at node 2.
    const std::uint32_t endId = pointerLayout == 2 ? 1 : (pointerLayout == 3 ? 99 : 2);
    if (pointerLayout == 1)
    {
        // The same two pointers as below, but in two VRPT fields instead of two repeats of one.
        record.Field("VRPT", w::Vrpt({{120, 1, 1, 255, 1, 255}}));
        record.Field("VRPT", w::Vrpt({{120, endId, 2, 255, 2, 255}}));
    }
    else
        record.Field("VRPT", w::Vrpt({{120, 1, 1, 255, 1, 255}, {120, endId, 2, 255, 2, 255}}));
    record.Field("SG2D", w::Sg2d(yx));
    if (!arcs.empty())
        record.Field("ARCC", w::Arcc()).Field("AR2D", w::Ar2d(arcs));
    const std::string edgeBytes = record.Build();
    const s57::CVectorRecord edgeRecord(zvtest::AsBytes(edgeBytes), &ddr);
    const s57::CVector_Edge::NodeMap nodes{{1u, begin}, {2u, end}};
    for (const double tolerance : {0.0, 10.0})
    {
        // Fresh counters for each tolerance, so exactly one edge or one arc edge must be counted
        // below.
        s57::SCellStats stats;
        auto* edge = new s57::CVector_Edge(edgeRecord, 0, comf, pvc::CDistance(tolerance, pvc::CDistance::Metres), nodes,
                                           log, stats, settings, QString());
        edge->AddRef();
        // With arcs the bound is 127 points per arc, so 381 for three. Otherwise it is 1001 per
        // vertex with at least 8 vertices assumed: 8008 for up to seven pairs, 501501 for 500.
        const std::size_t n = edge->GetPositions().size();
        if (!arcs.empty())
        {
            if (stats.nArcs != 1 || stats.Edges != 0 || n > arcs.size() * 127)
                std::abort();
        }
        else if (stats.Edges != 1 || stats.FinalVertices > stats.OriginalVertices ||
                 stats.DuplicateVerticesRemoved > static_cast<std::int32_t>(yx.size()) ||
                 n > (std::max<std::size_t>(yx.size(), 7) + 1) * 1001) // the ring rewrite makes 7 points
            std::abort();
        // Stored through a pointer this time, so loading has to create the edge itself, along with
        // end nodes separate from begin and end.
        QByteArray bytes;
        {
            arch::CArchive ar(bytes, arch::CArchive::store);
            ar.WriteObject(edge);
            ar.Close();
        }
        s57::CVector_Edge* loaded = nullptr;
        {
            arch::CArchive ar(bytes, arch::CArchive::load);
            ar >> loaded;
        }
        if (!loaded || loaded->GetPositions() != edge->GetPositions() ||
            loaded->GetBoundingCylRect() != edge->GetBoundingCylRect())
            std::abort();
        // The node pointers are fetched while the loaded edge still exists, and deleted after it.
        // In a ring both ends are one node, hence the test before the second delete.
        vc::CNode* ls = loaded->GetStartNode();
        vc::CNode* le = loaded->GetEndNode();
        loaded->OnLoadAbandoned();
        delete loaded;
        delete ls;
        if (le != ls)
            delete le;
        // The edge goes before the nodes it refers to.
        edge->Release();
    }
    begin->Release();
    end->Release();
    return 0;
}
