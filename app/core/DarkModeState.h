#pragma once
// The application's dark-mode state, decided once at start-up before any window exists. The shell keeps it
// up to date as the desktop switches between light and dark; layers below only read it.

struct SDarkModeState
{
    // Dark mode was switched on for the process.
    bool enabled = false;
    // The desktop asks for dark colours (and high contrast is off); meaningful only while enabled.
    bool dark = false;
};

const SDarkModeState& GetDarkModeState() noexcept;
// Called by the start-up when it switches dark mode on (or leaves it off), and by the shell on each change.
void SetDarkModeState(const SDarkModeState& state) noexcept;
