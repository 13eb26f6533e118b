// Arbitrary bytes as a whole archive of area cells: no crash; a refused archive leaves the map empty; a
// read one writes and reads back to the same areas, versions and station counts.
#include "archive/Archive.h"
#include "doc/AreaArchive.h"
#include "doc/Cell_AreaData.h"
#include "win/FrameworkException.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
bool Read(QByteArray bytes, hv::CAreaCellMap& map)
{
    try
    {
        arch::CArchive ar(bytes, arch::CArchive::load);
        hv::SerializeAreaCellMap(ar, map);
        return true;
    }
    catch (const win::CException&)
    {
        if (!map.empty())
            std::abort();
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    hv::CAreaCellMap map;
    if (!Read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), map))
        return 0;
    QByteArray written;
    {
        arch::CArchive ar(written, arch::CArchive::store);
        hv::SerializeAreaCellMap(ar, map);
        ar.Close();
    }
    hv::CAreaCellMap back;
    if (!Read(written, back) || back.size() != map.size())
        std::abort();
    for (auto a = map.begin(), b = back.begin(); a != map.end(); ++a, ++b)
        if (a->first != b->first || a->second->GetDataVersion() != b->second->GetDataVersion() ||
            a->second->GetArea().GetNumber() != b->second->GetArea().GetNumber() ||
            a->second->GetDiscreteFeatures().size() != b->second->GetDiscreteFeatures().size())
            std::abort();
    return 0;
}
