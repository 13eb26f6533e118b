#pragma once
// The program's standard folders by kind. What each kind is on this system:
//   0  the current directory
//   1  (the Windows folder) and 2 (its system folder): empty, there is no such folder here
//   3  the folder of the module (program or shared library) holding this code
//   4  the folder of the program's executable
//   5  the user's documents (XDG documents folder; the home folder when that does not exist)
//   6  the user's data folder (XDG data home) followed by <maker>/<product>/
//   7  the shared data folder (below) followed by <maker>/<product>/
//   8  the shared data folder followed by <maker>/Common/
//   9  /opt/<maker>/, where a maker's shared components are installed
//   10 the mount point of the first mounted CD or DVD; empty when there is none
//   11 the mount point of the first mounted removable disk; empty when there is none
//   12 the user's own temporary folder, <temp>/pellmark-<uid>/, readable by the user only
//   13 the user's application menu folder (XDG applications); 14 the system's; empty when missing
//   15 the shared data folder itself
//   any other kind: empty
// The shared data folder is the first of the XDG system data folders (XDG_DATA_DIRS) that holds the folder
// asked for, else the first that exists, else the user's data folder.

#include "file/FolderName.h"

namespace file
{
CFolderName GetStandardFolder(int kind);
} // namespace file
