#pragma once
// The application's dark-mode state, decided once at start-up before any window exists.

struct SDarkModeState
{
    // Dark mode was switched on for the process.
    bool enabled = false;
};

const SDarkModeState& GetDarkModeState() noexcept;
// Called by the start-up when it switches dark mode on (or leaves it off).
void SetDarkModeState(const SDarkModeState& state) noexcept;
