// Arbitrary bytes as a chart cell file, the first byte choosing tolerance 0 or the default, threads and
// coverage-only or not: no crash, a clear exception or a cell whose lists, numbering and dump agree.
#include "s57/CellFuzzInput.h"

#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    s57::CCell cell;
    if (!s57::LoadFuzzCell(cell, data, size))
        return 0;
    const std::size_t features = cell.GetDiscreteFeatures().size() + cell.GetDependentFeatures().size();
    if (static_cast<std::size_t>(cell.NumberFeatures()) != features)
        std::abort();
    QString text;
    QTextStream out(&text);
    cell.DumpText(out);
    return 0;
}
