#pragma once
// Structured exceptions on this platform. A processor fault arrives as a signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP); the handler describes it as a Windows-shaped record and hands it to the faulting
// thread's translator, which may throw a C++ exception out of the handler. That unwinds through the
// faulting frame only when its code was built with -fnon-call-exceptions, or when that frame has nothing
// to clean up. A fault that no translator throws for goes to the handler that was there before ours, or
// is reported on standard error and ends the process. Signals sent by kill or raise are not faults and
// are never translated.

#include "env/Win32Exceptions.h"

#include "win/Types.h"

namespace env
{
using SeTranslatorFunction = void (*)(unsigned int code, EXCEPTION_POINTERS* info);

// Sets the calling thread's translator and returns the one it replaces. The first non-null translator
// of the process installs the fault handlers; the first on a thread gives the thread an alternate signal
// stack, so that a stack overflow can still be recognised (it is never handed to the translator).
SeTranslatorFunction SetSeTranslator(SeTranslatorFunction translator);
SeTranslatorFunction GetSeTranslator();

// Raises a structured exception on the calling thread through its translator, as a fault would; when
// nothing throws, it is reported and the process ends as for an unhandled fault. The record's address is
// the caller's.
void RaiseException(DWORD code, DWORD flags = 0, DWORD argumentCount = 0,
                    const ULONG_PTR* arguments = nullptr);
} // namespace env
