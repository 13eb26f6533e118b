#include "core/ApplicationValueFormats.h"

namespace hv
{
namespace
{
SValueFormats* g_formats = nullptr;
}

SValueFormats* GetApplicationValueFormats() noexcept
{
    return g_formats;
}

void SetApplicationValueFormats(SValueFormats* formats) noexcept
{
    g_formats = formats;
}
} // namespace hv
