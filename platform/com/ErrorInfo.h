#pragma once
// Setting and reading the error information that accompanies a failed COM call on the calling thread.
// The error object and the per-thread slot themselves are in com/Automation.h.

#include "com/ComError.h"
#include "com/Interfaces.h"

#include <QString>

namespace com
{
// Server side: sets the thread's error information (the interface the error belongs to, the
// description, the class's ProgID as the source when it has one, no help file, help context 0) and
// returns hr, so a method can end with `return ReportError(...)`. When the error object cannot be made,
// the thread keeps no error information and hr is returned all the same.
HRESULT ReportError(REFCLSID clsid, const QString& description, REFIID iid, HRESULT hr) noexcept;

// Client side: the error that a failed call through interface iid of object raised. The thread's error
// information is taken into it only when the object says (ISupportErrorInfo) that it supplies some for
// that interface.
CComError ErrorFrom(HRESULT hr, IUnknown* object, REFIID iid);

// Throws CComError(hr) without error information.
[[noreturn]] void IssueError(HRESULT hr);
// Throws ErrorFrom(hr, object, iid).
[[noreturn]] void IssueErrorEx(HRESULT hr, IUnknown* object, REFIID iid);

// The thread's error information as a CComError of code hr, taken off the thread; an error without
// description, source or GUID when there is none.
CComError TakeErrorInfo(HRESULT hr);
} // namespace com
