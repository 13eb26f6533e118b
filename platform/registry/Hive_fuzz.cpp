// Arbitrary bytes as a hive's text: no crash; a refused text leaves the tree empty, and an accepted one
// writes out a text that reads back to the same text.
#include "registry/Hive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    reg::SHiveKey root;
    root.AddSubkey(QStringLiteral("Stale"));
    QString error;
    if (!reg::ParseHive(text, u"HKEY_CURRENT_USER", root, &error))
    {
        if (!root.subkeys.empty() || !root.values.empty() || error.isEmpty())
            std::abort();
        return 0;
    }
    const QByteArray written = reg::SerializeHive(root, u"HKEY_CURRENT_USER");
    reg::SHiveKey again;
    if (!reg::ParseHive(written, u"HKEY_CURRENT_USER", again, &error))
        std::abort();
    if (reg::SerializeHive(again, u"HKEY_CURRENT_USER") != written)
        std::abort();
    return 0;
}
