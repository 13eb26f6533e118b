#pragma once
// Where a module, program or driver file lives. FindModulePath tries, first success wins: a loaded module
// of that file name or SONAME; an existing file of that name; the name in the maker's shared folder
// (file::GetStandardFolder kind 9); the dynamic loader's search order (the program's RPATH or RUNPATH with
// $ORIGIN, LD_LIBRARY_PATH, ld.so.cache, the default folders) and for programs PATH; for "name.sys" a
// kernel module of that title in modules.dep. Empty when none is found.

#include <QString>

namespace winx
{
QString FindModulePath(const QString& name);

// The file of the module holding `address` (null: the program itself); empty on failure.
QString GetModuleFilePath(const void* address = nullptr);

// The program's own file.
QString GetProgramFilePath();

// The entry for `name` in an ld.so.cache image (new format); empty when the cache does not list it or is
// damaged. Entries for another architecture than this build's are passed over.
QString LookUpLoaderCache(const QByteArray& cache, const QString& name);

// The kernel module file for a driver title, from a modules.dep text and its folder; empty when unlisted.
QString LookUpKernelModule(const QByteArray& modulesDep, const QString& folder, const QString& title);
} // namespace winx
