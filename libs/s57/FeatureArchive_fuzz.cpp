// Feature and area-set archives: the first byte picks the kind, the rest is the archive. A graph loads
// whole or the archive deletes all it made; one that loads stores and reloads to the same bytes.
#include "archive/Archive.h"
#include "s57/Feature.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "win/FrameworkException.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace
{
// Every object of a loaded graph, so it is freed once whatever counts the archive claimed.
class CGraph
{
public:
    // Inserting before following any reference ends the recursion: features that refer to each
    // other as slaves, or vectors reached by two routes, are walked once. The shared null point,
    // sounding and area set are passed over, because the destructor deletes whatever was inserted.
    void Add(s57::CFeature* f)
    {
        if (!Insert(f))
            return;
        for (s57::CFeature::CSlaveIterator it(*f); it.Next();)
            Add(it.GetSlave());
        if (auto* p = dynamic_cast<s57::CFeature_Point*>(f); p && &p->GetPoint() != &s57::CVector_Point::Null())
            Insert(&p->GetPoint());
        if (auto* s = dynamic_cast<s57::CFeature_Sounding*>(f); s && &s->GetSounding() != &s57::CVector_Sounding::Null())
            Insert(&s->GetSounding());
        if (auto* l = dynamic_cast<s57::CFeature_Line*>(f))
            for (s57::CVector_Edge* e : l->GetEdges())
                Add(e);
        if (auto* a = dynamic_cast<s57::CFeature_Area*>(f))
        {
            for (s57::CVector_Edge* e : a->GetEdges())
                Add(e);
            if (&a->GetAreas() != &s57::CVector_Areas::Null())
                Add(&a->GetAreas());
        }
    }
    void Add(s57::CVector_Areas* areas)
    {
        if (!Insert(areas))
            return;
        // A face's edge uses hold a base edge type, so the cast may give null, which the edge
        // overload of Add accepts.
        for (s57::CVector_Area* face : areas->GetAreas())
            if (Insert(face))
                for (const auto& use : face->GetEdgeUses())
                    Add(dynamic_cast<s57::CVector_Edge*>(use.edge));
    }
    void Add(s57::CVector_Edge* e)
    {
        if (!e || !Insert(e))
            return;
        for (vc::CNode* n : {e->GetStartNode(), e->GetEndNode()})
            if (auto* p = dynamic_cast<s57::CVector_Point*>(n))
                Insert(p);
    }
    // Two passes: each object gets OnLoadAbandoned while all the others still exist, and only then
    // does deletion start. With one merged loop, a later call could run after objects it refers to
    // were gone.
    ~CGraph()
    {
        for (arch::CObject* o : m_objects)
            o->OnLoadAbandoned();
        for (arch::CObject* o : m_objects)
            delete o;
    }

private:
    // True only for an object not seen before; the comma expression appends it and yields true.
    bool Insert(arch::CObject* o) { return m_seen.insert(o).second && (m_objects.push_back(o), true); }
    std::set<arch::CObject*> m_seen;
    std::vector<arch::CObject*> m_objects;
};

template <class T> QByteArray Store(T* object)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    ar.WriteObject(object);
    ar.Close();
    return bytes;
}

// The second store is compared with the first and not with the input, so an input that loads but
// is laid out differently from what Store writes still passes. Only the archive's own exception
// counts as a refusal; any other type escapes and ends the run.
template <class T> void LoadAndCheck(const QByteArray& input)
{
    T* loaded = nullptr;
    try
    {
        QByteArray copy = input;
        arch::CArchive ar(copy, arch::CArchive::load);
        ar >> loaded;
    }
    catch (const win::CArchiveException&)
    {
        if (loaded)
            std::abort(); // a refused read hands out nothing
        return;
    }
    // A null object is a valid load with nothing to compare.
    if (!loaded)
        return;
    CGraph graph;
    graph.Add(loaded);
    QByteArray stored = Store(loaded);
    T* again = nullptr;
    // This load has no try block: bytes that Store has just written must load, so an exception
    // here is a finding.
    arch::CArchive ar(stored, arch::CArchive::load);
    ar >> again;
    CGraph second;
    second.Add(again);
    if (Store(again) != stored)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0)
        LoadAndCheck<s57::CFeature>(input);
    else
        LoadAndCheck<s57::CVector_Areas>(input);
    return 0;
}
