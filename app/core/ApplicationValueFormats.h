#pragma once
// Where code without a window reaches the application object's value formats (the vertical datum and
// height units of the predictors, the date-time zone of the time-zone interest).

#include "core/AccessValueFormats.h"

namespace hv
{
// Null until the application object sets it, and in tests that set none.
SValueFormats* GetApplicationValueFormats() noexcept;
// The application object sets its member once made and null before it goes.
void SetApplicationValueFormats(SValueFormats* formats) noexcept;
// The application's date-time formatters; without an application (or its formatters), the registry's
// own defaults. Never null.
std::shared_ptr<pvcui::CDateTimeFormatterDB> GetApplicationDateTimes();
} // namespace hv
