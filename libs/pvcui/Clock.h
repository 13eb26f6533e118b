#pragma once
// The instant that "today" and "tomorrow" are measured from. The relative date forms ask here rather
// than the system clock, so that tests can pin the day.

#include "pvc/DateTime.h"

namespace pvcui
{
// The pinned instant when one is set, otherwise pvc::CDateTime::Now.
pvc::CDateTime GetNow() noexcept;

// Pins the instant for the life of the scope and puts the previous setting back afterwards.
class CScopedNow
{
public:
    explicit CScopedNow(const pvc::CDateTime& now) noexcept;
    ~CScopedNow();
    CScopedNow(const CScopedNow&) = delete;
    CScopedNow& operator=(const CScopedNow&) = delete;

private:
    double m_previous;
};
} // namespace pvcui
