// Point, sounding and edge archives: the first byte picks the kind, the rest is the archive. A vector
// loads or is refused without change; one that loads stores and reloads to itself.
#include "archive/Archive.h"
#include "s57/VectorEdge.h"
#include "s57/VectorPoint.h"
#include "s57/VectorSounding.h"
#include "win/FrameworkException.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
template <class T> QByteArray Store(T& vector)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    vector.Serialize(ar);
    ar.Close();
    return bytes;
}

template <class T> void LoadDirect(const QByteArray& input, const auto& same)
{
    T vector;
    const QByteArray before = Store(vector);
    try
    {
        QByteArray copy = input;
        arch::CArchive ar(copy, arch::CArchive::load);
        vector.Serialize(ar);
    }
    catch (const win::CArchiveException&)
    {
        if (Store(vector) != before)
            std::abort(); // a refused load must leave the vector as it was
        return;
    }
    QByteArray stored = Store(vector);
    T reloaded;
    arch::CArchive ar(stored, arch::CArchive::load);
    reloaded.Serialize(ar);
    if (!same(vector, reloaded) || Store(reloaded) != stored)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 3)
    {
    case 0:
        LoadDirect<s57::CVector_Point>(input, [](const auto& a, const auto& b) { return a.GetPosition() == b.GetPosition(); });
        break;
    case 1:
        LoadDirect<s57::CVector_Sounding>(input, [](const auto& a, const auto& b)
                                          { return a.GetSoundings().size() == b.GetSoundings().size(); });
        break;
    default:
    {
        s57::CVector_Edge* edge = nullptr;
        try
        {
            QByteArray copy = input;
            arch::CArchive ar(copy, arch::CArchive::load);
            ar >> edge;
        }
        catch (const win::CArchiveException&)
        {
            return 0; // the archive deleted whatever the read created
        }
        if (!edge)
            return 0;
        vc::CNode* start = edge->GetStartNode();
        vc::CNode* end = edge->GetEndNode();
        edge->OnLoadAbandoned();
        delete edge;
        delete start;
        if (end != start)
            delete end;
        break;
    }
    }
    return 0;
}
