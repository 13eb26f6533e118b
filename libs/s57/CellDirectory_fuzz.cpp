// Arbitrary bytes as a cell-store directory archive (first byte even) or a scale-fix text (odd): no
// crash, an archive exception or a directory that stores and reads back to the same bytes; fixes are
// never 0 and their names are upper case.
#include "archive/Archive.h"
#include "env/Exception.h"
#include "mfcx/ArchiveSchema.h"
#include "s57/CellDirectory.h"
#include "s57/CompScaleFixes.h"
#include "win/FrameworkException.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
QByteArray Store(s57::CCellDirectory& directory)
{
    QByteArray bytes;
    arch::CArchive ar(bytes, arch::CArchive::store);
    directory.Serialize(ar);
    ar.Close();
    return bytes;
}

bool Load(s57::CCellDirectory& directory, QByteArray bytes)
{
    try
    {
        arch::CArchive ar(bytes, arch::CArchive::load);
        directory.Serialize(ar);
        return true;
    }
    catch (const win::CException&)
    {
        return false;
    }
    catch (const env::CExceptionBase&)
    {
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    if (data[0] & 1)
    {
        for (const auto& [name, scale] : s57::CCompScaleFixes::Parse(bytes))
            if (scale == 0 || name != name.toUpper())
                std::abort();
        return 0;
    }
    s57::CCellDirectory directory;
    if (!Load(directory, bytes))
    {
        if (directory.size() != 0 || !directory.GetExtraKeys().empty())
            std::abort();
        return 0;
    }
    const QByteArray stored = Store(directory);
    s57::CCellDirectory again;
    if (!Load(again, stored) || Store(again) != stored)
        std::abort();
    return 0;
}
