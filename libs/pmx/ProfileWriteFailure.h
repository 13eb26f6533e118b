#pragma once
// Settings that cannot be saved. The registry refuses a write of the user's settings when the settings file
// or its folder is read-only, the disk is full, or the file is damaged and cannot be set aside; the program
// runs on with what it has in memory, so the user is told once per run, with the file and the reason.
// Writes of the machine-wide settings are refused to every ordinary user and are not told.

#include "registry/Registry.h"
#include "win/Types.h"

#include <QString>

#include <functional>

namespace pmx
{
// What the user is told: the settings file, why it cannot be written, and what to do.
QString ProfileWriteFailureMessage(const QString& file, DWORD status);

// Where that message goes: the program shows it from its main loop; none (the default) writes it to
// standard error. Setting one starts a new run: the next failure is told again. Returns the previous one.
using ProfileWriteNotice = std::function<void(const QString&)>;
ProfileWriteNotice SetProfileWriteNotice(ProfileWriteNotice notice);

// A write, creation or close of a settings key under root answered status: a failure of the user's
// settings is told, the first of the run only.
void NoteProfileWrite(reg::HKEY root, DWORD status);
} // namespace pmx
