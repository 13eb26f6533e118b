// Arbitrary bytes as an archived icon set (the class header and schema are part of the input, so both
// the PNG form and the older layouts are reached): no crash, bounded memory; a refused archive hands
// out nothing; an accepted set stores and loads back with the same images.
#include "mfcx/Icon2.h"
#include "win/FrameworkException.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<mfcx::CIcon2> Load(QByteArray bytes)
{
    arch::CArchive ar(bytes, arch::CArchive::load);
    mfcx::CIcon2* icon = nullptr;
    ar >> icon;
    return std::unique_ptr<mfcx::CIcon2>(icon);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<mfcx::CIcon2> icon;
    try
    {
        icon = Load(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    }
    catch (const win::CArchiveException&)
    {
        return 0;
    }
    if (!icon)
        return 0;
    QByteArray stored;
    {
        arch::CArchive ar(stored, arch::CArchive::store);
        ar << static_cast<const arch::CObject*>(icon.get());
        ar.Close();
    }
    const auto again = Load(stored);
    if (!again || again->Images().size() != icon->Images().size())
        std::abort();
    for (std::size_t i = 0; i < icon->Images().size(); ++i)
    {
        const auto& a = icon->Images()[i];
        const auto& b = again->Images()[i];
        if (a.bitmap.size() != b.bitmap.size() || a.hotX != b.hotX || a.hotY != b.hotY || a.alpha != b.alpha)
            std::abort();
    }
    return 0;
}
