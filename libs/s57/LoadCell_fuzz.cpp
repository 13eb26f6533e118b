// Arbitrary bytes as a chart cell file, the first byte choosing tolerance 0 or the default and
// coverage-only or not: no crash, a clear exception or a cell whose lists, numbering and dump agree.
#include "env/Exception.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/LoadCell.h"

#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool coverageOnly = data[0] & 1;
    const double tolerance = data[0] & 2 ? 0.0 : 0.00003;
    s57::CCell cell;
    pmx::CProgressMonitor monitor;
    try
    {
        s57::LoadCellFromMemory(cell, reinterpret_cast<const std::byte*>(data + 1), static_cast<std::uint32_t>(size - 1),
                                nullptr, 0, {}, false, monitor, nullptr, s57::SCheckSettings(), QStringLiteral("F"),
                                coverageOnly, QString(), tolerance, true);
    }
    catch (const env::CExceptionBase&)
    {
        return 0;
    }
    const std::size_t features = cell.GetDiscreteFeatures().size() + cell.GetDependentFeatures().size();
    if (static_cast<std::size_t>(cell.NumberFeatures()) != features)
        std::abort();
    QString text;
    QTextStream out(&text);
    cell.DumpText(out);
    return 0;
}
