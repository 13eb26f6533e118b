#pragma once
// Command ids the toolkit and the program share. Menus, toolbars, accelerators and buttons send these
// numbers; handlers are found by them, so the values are fixed.

namespace mfcx
{
// Dialog buttons, also the answers of message boxes.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Property-sheet and wizard buttons.
inline constexpr int ID_APPLY_NOW = 12321;
inline constexpr int ID_WIZBACK = 12323;
inline constexpr int ID_WIZNEXT = 12324;
inline constexpr int ID_WIZFINISH = 12325;

// Printing.
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;

// Editing.
inline constexpr int ID_EDIT_CLEAR = 57632;
inline constexpr int ID_EDIT_CLEAR_ALL = 57633;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_FIND = 57636;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_PASTE_LINK = 57638;
inline constexpr int ID_EDIT_PASTE_SPECIAL = 57639;
inline constexpr int ID_EDIT_REPEAT = 57640;
inline constexpr int ID_EDIT_REPLACE = 57641;
inline constexpr int ID_EDIT_SELECT_ALL = 57642;

inline constexpr int ID_HELP = 57670;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;

// Value conversions of the entry controls' menus.
inline constexpr int ID_CONVERSION_FIRST = 40200;
inline constexpr int ID_CONVERSION_LAST = 40299;

// Docking panels and toolbar customisation.
inline constexpr int ID_PANEL_ALLOW_DOCKING = 43040;
inline constexpr int ID_PANEL_HIDE = 43041;
inline constexpr int ID_TOOLBAR_NEW = 43098;
inline constexpr int ID_TOOLBAR_RESET = 43100;
inline constexpr int ID_TOOLBAR_TOOLTIPS = 43101;
inline constexpr int ID_TOOLBAR_LARGE_BUTTONS = 43103;
inline constexpr int ID_TOOLBAR_COOL_LOOK = 43104;
} // namespace mfcx
