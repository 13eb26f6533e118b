/*
 * Keeps a pointer to the application's value formats, which it does not own, for code that has no
 * window to ask.
 */
#include "core/ApplicationValueFormats.h"

#include "pvcui/DateTimeFormatterDB.h"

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

std::shared_ptr<pvcui::CDateTimeFormatterDB> GetApplicationDateTimes()
{
    if (g_formats)
        if (auto db = CAccess_ValueFormats(*g_formats).GetDateTimeFormatterDB())
            return db;
    // Made on first need and then shared by later callers, so a change to it reaches them all.
    static const auto fallback = std::make_shared<pvcui::CDateTimeFormatterDB>();
    return fallback;
}
} // namespace hv
