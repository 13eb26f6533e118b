#pragma once
// English texts for the numbers that platform facilities report, and %1-style placeholder filling.

#include "win/Types.h"

#include <QString>

namespace env
{
// The text of a WinHTTP error code (12001 and up).
QString GetWinHttpErrorText(DWORD code);
// The text of the flags of a secure-channel failure notification; a combination has none of its own.
QString GetWinHttpSecureFailureText(DWORD flags);
QString GetMapiErrorText(ULONG code);
QString GetShellExecuteErrorText(int code);
// "Severity: <word> Facility: <word>".
QString DescribeHResult(HRESULT hr);
// The system's message for a system error code without trailing white space; empty when there is none.
QString GetSystemErrorText(DWORD code);
QString GetLastErrorText();

// Fill %1 to %9 (and %A to %Z for the tenth string onwards) with the strings: a placeholder beyond the
// strings given becomes "?", a null string inserts nothing, everything else is copied.
void FormatStrings(QString& out, const char16_t* format, const char16_t* const* strings, int count);
void FormatString1(QString& out, const char16_t* format, const char16_t* s1);
void FormatString2(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2);
void FormatString3(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2,
                   const char16_t* s3);
void FormatString4(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2,
                   const char16_t* s3, const char16_t* s4);
void FormatString5(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2,
                   const char16_t* s3, const char16_t* s4, const char16_t* s5);
void FormatString9(QString& out, const char16_t* format, const char16_t* s1, const char16_t* s2,
                   const char16_t* s3, const char16_t* s4, const char16_t* s5, const char16_t* s6,
                   const char16_t* s7, const char16_t* s8, const char16_t* s9);

// True when the process lays its windows out right to left.
bool IsRightToLeftLayout();
} // namespace env
