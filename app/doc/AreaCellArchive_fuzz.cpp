// Arbitrary bytes as the archive of an area data cell: no crash; a cell that reads writes and reads back
// with the same area, data version, stations and references.
#include "archive/Archive.h"
#include "doc/Cell_AreaData.h"
#include "win/FrameworkException.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<hv::CCell_AreaData> Read(QByteArray bytes)
{
    try
    {
        arch::CArchive ar(bytes, arch::CArchive::load);
        std::unique_ptr<arch::CObject> object(ar.ReadObject(ARCH_RUNTIME_CLASS(hv::CCell_AreaData)));
        if (!object)
            return nullptr;
        return std::unique_ptr<hv::CCell_AreaData>(static_cast<hv::CCell_AreaData*>(object.release()));
    }
    catch (const win::CException&)
    {
        return nullptr;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<hv::CCell_AreaData> cell =
        Read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!cell)
        return 0;
    QByteArray written;
    {
        arch::CArchive ar(written, arch::CArchive::store);
        ar.WriteObject(cell.get());
        ar.Close();
    }
    const std::unique_ptr<hv::CCell_AreaData> back = Read(written);
    if (!back || back->GetArea().GetNumber() != cell->GetArea().GetNumber() ||
        back->GetDataVersion() != cell->GetDataVersion() ||
        back->GetDiscreteFeatures().size() != cell->GetDiscreteFeatures().size() ||
        back->GetReferenceMap().size() != cell->GetReferenceMap().size())
        std::abort();
    return 0;
}
