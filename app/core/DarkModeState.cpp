/*
 * Holds one state for the whole process, both flags false until SetDarkModeState replaces it.
 */
#include "core/DarkModeState.h"

namespace
{
SDarkModeState g_darkModeState;
} // namespace

const SDarkModeState& GetDarkModeState() noexcept
{
    return g_darkModeState;
}

void SetDarkModeState(const SDarkModeState& state) noexcept
{
    g_darkModeState = state;
}
