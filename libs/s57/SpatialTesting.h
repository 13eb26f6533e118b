#pragma once
// Features made from small records for the cell, index and derived-attribute tests: points, lines and
// areas of a class with attributes and slaves, over nodes and edges the fixture owns.

#include "s57/AreaTesting.h"
#include "s57/Cell.h"
#include "s57/FeatureRecord.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace s57test
{
using Attributes = std::vector<std::pair<std::uint16_t, std::string>>;

class SpatialFeatures : public RecordKinds
{
protected:
    // Takes one reference of every feature made, released at the end of the test.
    template <class T> T* Hold(T* feature)
    {
        feature->AddRef();
        m_held.push_back(feature);
        m_features.emplace(feature->GetLongName(), feature);
        return feature;
    }

    // A point feature of the class at the position; slaves by their FIDN. T may be a kind derived from
    // the library's own, as may the other makers' T.
    template <class T = s57::CFeature_Point>
    s57::CFeature_Point* Point(std::uint16_t objl, std::int32_t lat, std::int32_t lon, const Attributes& attributes = {},
                               const std::vector<std::uint32_t>& slaves = {})
    {
        return PointOn<T>(objl, m_topology.Node(lat, lon), attributes, slaves);
    }

    // A point feature on an existing point vector.
    template <class T = s57::CFeature_Point>
    s57::CFeature_Point* PointOn(std::uint16_t objl, s57::CVector_Point* node, const Attributes& attributes = {},
                                 const std::vector<std::uint32_t>& slaves = {})
    {
        const std::uint32_t id = m_nextId++;
        m_points[id] = node;
        auto context = Context(Record(1, objl, id, [&](zvtest::RecordBuilder& r)
        {
            r.Field("FSPT", zvtest::s57w::Fspt({{110, id}}));
            More(r, attributes, slaves);
        }));
        context.isolatedNodes = &m_points;
        return Hold<s57::CFeature_Point>(new T(context));
    }

    // A feature of the primitive over the edges (record ids), e.g. an area over a Rectangle's four.
    template <class T>
    T* Edges(std::uint8_t prim, std::uint16_t objl, const std::vector<std::uint32_t>& edges,
             const Attributes& attributes = {}, std::uint8_t usage = 1, std::uint8_t orientation = 1)
    {
        const std::uint32_t id = m_nextId++;
        std::vector<zvtest::s57w::SPointer> pointers;
        for (std::uint32_t e : edges)
            pointers.push_back({130, e, orientation, usage});
        return Hold(new T(Context(Record(prim, objl, id, [&](zvtest::RecordBuilder& r)
        {
            r.Field("FSPT", zvtest::s57w::Fspt(pointers));
            More(r, attributes, {});
        }))));
    }

    // A rectangular area s..n, w..e of the class, with its own four edges.
    template <class T = s57::CFeature_Area>
    s57::CFeature_Area* Area(std::uint16_t objl, std::int32_t s, std::int32_t w, std::int32_t n, std::int32_t e,
                             const Attributes& attributes = {})
    {
        const std::uint32_t first = m_nextEdge;
        m_nextEdge += 4;
        Rectangle(m_topology, first, s, w, n, e);
        return Edges<T>(3, objl, {first, first + 1, first + 2, first + 3}, attributes);
    }

    // A line along the points of the class, one edge (stored the other way round and used reversed when
    // asked).
    template <class T = s57::CFeature_Line>
    s57::CFeature_Line* Line(std::uint16_t objl, std::vector<geo::SCylPoint> points, const Attributes& attributes = {},
                             bool reversed = false)
    {
        const std::uint32_t id = m_nextEdge++;
        if (reversed)
            std::reverse(points.begin(), points.end());
        s57::CVector_Point* a = m_topology.Node(points.front().lat, points.front().lon);
        s57::CVector_Point* b = m_topology.Node(points.back().lat, points.back().lon);
        m_topology.Edge(id, a, b, std::vector<geo::SCylPoint>(points.begin() + 1, points.end() - 1));
        return Edges<T>(2, objl, {id}, attributes, 1, reversed ? 2 : 1);
    }

    template <class T = s57::CFeature_NoGeo>
    s57::CFeature_NoGeo* NoGeo(std::uint16_t objl, const std::vector<std::uint32_t>& slaves = {})
    {
        const std::uint32_t id = m_nextId++;
        return Hold<s57::CFeature_NoGeo>(new T(Context(Record(0, objl, id, [&](zvtest::RecordBuilder& r)
        { More(r, {}, slaves); }))));
    }

    static std::uint32_t IdOf(const s57::CFeature& f) { return f.GetLongName().FIDN; }

    void TearDown() override { LetGo(); }

    // Gives back the fixture's references: a cell holding the features is then their only holder, as it
    // must be before it is stored, since an archive keeps every reference count as it stands.
    void LetGo()
    {
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            vc::ReleaseReference<s57::CFeature>(*it);
        m_held.clear();
        m_topology.LetGo();
    }

    CTopology m_topology;
    // GRUP of the features made next: 1 makes areas Group 1.
    std::uint8_t group = 2;

private:
    void More(zvtest::RecordBuilder& r, const Attributes& attributes, const std::vector<std::uint32_t>& slaves)
    {
        if (!attributes.empty())
            r.Field("ATTF", zvtest::s57w::Attributes(attributes));
        if (!slaves.empty())
        {
            std::vector<zvtest::s57w::SFeaturePointer> pointers;
            for (std::uint32_t s : slaves)
                pointers.push_back({550, s, 1});
            r.Field("FFPT", zvtest::s57w::Ffpt(pointers));
        }
    }

    const s57::CFeatureRecord& Record(std::uint8_t prim, std::uint16_t objl, std::uint32_t fidn,
                                      const std::function<void(zvtest::RecordBuilder&)>& more)
    {
        zvtest::RecordBuilder record = zvtest::s57w::Record(1);
        zvtest::s57w::SFrid frid;
        frid.prim = prim;
        frid.objl = objl;
        frid.grup = group;
        record.Field("FRID", zvtest::s57w::Frid(frid)).Field("FOID", zvtest::s57w::Foid(550, fidn, 1));
        more(record);
        m_bytes.push_back(std::make_unique<std::string>(record.Build()));
        m_records.push_back(std::make_unique<s57::CFeatureRecord>(zvtest::AsBytes(*m_bytes.back()), &m_ddr));
        return *m_records.back();
    }

    s57::SFeatureContext Context(const s57::CFeatureRecord& record)
    {
        s57::SFeatureContext c;
        c.record = &record;
        c.features = &m_features;
        c.edges = &m_topology.byId;
        c.edgeIds = &m_topology.ids;
        c.areas = &m_areas;
        c.log = &m_log;
        c.lonSpacing = c.latSpacing = 1 << 30;
        return c;
    }

    s57::SFeatureContext::FeatureMap m_features;
    s57::SFeatureContext::AreasMap m_areas;
    s57::SFeatureContext::PointMap m_points;
    pmx::CLogger m_log;
    std::vector<s57::CFeature*> m_held;
    std::vector<std::unique_ptr<std::string>> m_bytes;
    std::vector<std::unique_ptr<s57::CFeatureRecord>> m_records;
    std::uint32_t m_nextId = 1;
    std::uint32_t m_nextEdge = 1;
};
} // namespace s57test
