#pragma once
// The per-user runtime folder (XDG_RUNTIME_DIR) that a login session sets and Qt uses for the
// single-instance guard's sockets. Without it Qt picks a folder itself and warns on every use, so a
// program started from a plain shell or a service prints warnings; the program sets it before Qt starts.

#include <string>

namespace winx
{
// Leaves a set XDG_RUNTIME_DIR alone. Otherwise sets it to the folder Qt would pick, "runtime-" and the
// user's name under the temporary folder (TMPDIR, else /tmp), made with mode 0700 when missing and put
// back to 0700 when it is ours; when that name is taken by anything else (another user's folder, a file,
// a link) a new private folder beside it is made instead. Returns the folder in use; empty, changing
// nothing, when none could be made.
std::string EnsureRuntimeFolder();
} // namespace winx
