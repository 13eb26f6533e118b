#pragma once
// Per-thread translation of structured exceptions into the CExceptionWin32 family. Only a thread that
// holds a CTranslatorScope has its faults thrown as typed exceptions; on any other thread a fault stays
// fatal.

#include "env/StructuredException.h"
#include "env/Win32Exceptions.h"

namespace env
{
// Installs the translator on the calling thread (the first install only) and returns the new count of
// installs not yet undone.
int InstallTranslator();
// Undoes one install; the last one gives the thread back the translator it had before. Does nothing on
// a thread without installs.
void UninstallTranslator();

// The translator: throws the class of a known code when it is enabled, CExceptionWin32User for any other
// code, and never a stack overflow. What it does not throw goes to the thread's previous translator.
void TranslateStructuredException(unsigned int code, EXCEPTION_POINTERS* info);

class CTranslatorScope
{
public:
    CTranslatorScope() { InstallTranslator(); }
    ~CTranslatorScope() { UninstallTranslator(); }
    CTranslatorScope(const CTranslatorScope&) = delete;
    CTranslatorScope& operator=(const CTranslatorScope&) = delete;
};
} // namespace env
