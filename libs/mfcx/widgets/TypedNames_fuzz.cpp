// Arbitrary typed file-name lists: no crash; no name is empty or holds a quote, and the names written
// back in quotes split into the same names.
#include "mfcx/widgets/FileDialogCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList names = mfcx::SplitTypedNames(text);
    QString quoted;
    for (const QString& name : names)
    {
        if (name.isEmpty() || name.contains(u'"'))
            std::abort();
        quoted += u'"' + name + QStringLiteral("\" ");
    }
    if (mfcx::SplitTypedNames(quoted) != names)
        std::abort();
    for (const QString& name : names)
        (void)mfcx::ComposeTypedPath(QStringLiteral("/folder"), name, QStringLiteral("xml"));
    return 0;
}
