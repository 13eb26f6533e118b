// Arbitrary bytes as a cell archive (first byte even) or a cell-store file (odd): no crash; a refused
// input leaves the cell empty; a loaded cell answers a spatial query of every kind, dumps, and stored
// once more reads back to the same bytes.
#include "archive/Archive.h"
#include "s57/Cell.h"
#include "s57/Feature.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
QByteArray Store(s57::CCell& cell)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    cell.Serialize(ar);
    ar.Close();
    return bytes;
}

bool Load(s57::CCell& cell, const QByteArray& bytes)
{
    QByteArray copy = bytes;
    try
    {
        arch::CArchive ar(copy, arch::CArchive::load);
        ar.SerializeRoot(cell);
        ar.Close();
        return true;
    }
    catch (const win::CArchiveException&)
    {
        return false;
    }
}

bool IsEmpty(const s57::CCell& cell)
{
    return cell.GetDiscreteFeatures().empty() && cell.GetDependentFeatures().empty() &&
           cell.GetSpatialIndex().GetNodeOffsets().empty();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    s57::CCell cell;
    bool loaded = false;
    if (data[0] & 1)
    {
        QTemporaryFile file;
        if (!file.open())
            return 0;
        file.write(bytes);
        file.close();
        try
        {
            cell.LoadFromCellFile(file.fileName());
            loaded = true;
        }
        catch (const win::CException&)
        {
        }
    }
    else
    {
        loaded = Load(cell, bytes);
    }
    if (!loaded)
    {
        if (!IsEmpty(cell))
            std::abort();
        return 0;
    }
    for (int kind = 1; kind <= 4; ++kind)
        for (s57::CCell::CFeatureSpatialIterator it(cell, geo::SCylRect::World(), kind); it.Next();)
            if (!it.GetFeature())
                std::abort();
    QString text;
    QTextStream out(&text);
    cell.DumpText(out);
    const QByteArray stored = Store(cell);
    s57::CCell again;
    if (!Load(again, stored) || Store(again) != stored)
        std::abort();
    return 0;
}
