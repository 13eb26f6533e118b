#pragma once
// The docking framework's private messages and the bar styles its callers pass.

#include "mfcx/widgets/Message.h"

namespace dockbase
{
using mfcx::LPARAM;
using mfcx::LRESULT;
using mfcx::WPARAM;

// Panel: create the view (payload: the view factory).
inline constexpr UINT WM_DOCK_CREATEVIEW = 0x800B;
// Floating view: a document update (wParam hint, payload the hint object).
inline constexpr UINT WM_DOCK_UPDATE = 0x800C;
// Panel: its floating frame closed.
inline constexpr UINT WM_DOCK_CLOSEPANEL = 0x800D;
// Panel: activate (wParam 1; lParam 1 only when nothing has the focus) or deactivate (wParam 0; lParam
// the widget gaining the focus, as a pointer, or 0).
inline constexpr UINT WM_DOCK_ACTIVATE = 0x800E;
// Main frame: restore a panel (wParam kind, lParam id), or the default panels for (0, 0).
inline constexpr UINT WM_DOCK_RESTOREPANEL = 0x800F;
// New view: its panel's id in wParam.
inline constexpr UINT WM_DOCK_SETPANELID = 0x8010;

inline constexpr int CBRS_ALIGN_LEFT = 0x1000;
inline constexpr int CBRS_ALIGN_TOP = 0x2000;
inline constexpr int CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr int CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr int CBRS_ALIGN_ANY = 0xF000;

// The panel commands: allow docking (a toggle) and close.
inline constexpr int ID_ALLOW_DOCKING = 43040;
inline constexpr int ID_HIDE_PANEL = 43041;
} // namespace dockbase
