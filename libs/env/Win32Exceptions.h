#pragma once
// The typed exceptions that processor faults (and other structured exceptions) become on a thread that
// translates them, and the Windows-shaped records that describe such a fault.

#include "env/ExceptionWin32.h"

#include "win/Types.h"

#include <QString>

#include <bitset>
#include <cstddef>
#include <cstdint>

using ULONG_PTR = std::uintptr_t;

// Structured exception codes.
constexpr DWORD STATUS_GUARD_PAGE_VIOLATION = 0x80000001u;
constexpr DWORD STATUS_DATATYPE_MISALIGNMENT = 0x80000002u;
constexpr DWORD STATUS_BREAKPOINT = 0x80000003u;
constexpr DWORD STATUS_SINGLE_STEP = 0x80000004u;
constexpr DWORD STATUS_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD STATUS_IN_PAGE_ERROR = 0xC0000006u;
constexpr DWORD STATUS_INVALID_HANDLE = 0xC0000008u;
constexpr DWORD STATUS_ILLEGAL_INSTRUCTION = 0xC000001Du;
constexpr DWORD STATUS_NONCONTINUABLE_EXCEPTION = 0xC0000025u;
constexpr DWORD STATUS_INVALID_DISPOSITION = 0xC0000026u;
constexpr DWORD STATUS_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu;
constexpr DWORD STATUS_FLOAT_DENORMAL_OPERAND = 0xC000008Du;
constexpr DWORD STATUS_FLOAT_DIVIDE_BY_ZERO = 0xC000008Eu;
constexpr DWORD STATUS_FLOAT_INEXACT_RESULT = 0xC000008Fu;
constexpr DWORD STATUS_FLOAT_INVALID_OPERATION = 0xC0000090u;
constexpr DWORD STATUS_FLOAT_OVERFLOW = 0xC0000091u;
constexpr DWORD STATUS_FLOAT_STACK_CHECK = 0xC0000092u;
constexpr DWORD STATUS_FLOAT_UNDERFLOW = 0xC0000093u;
constexpr DWORD STATUS_INTEGER_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr DWORD STATUS_INTEGER_OVERFLOW = 0xC0000095u;
constexpr DWORD STATUS_PRIVILEGED_INSTRUCTION = 0xC0000096u;
constexpr DWORD STATUS_STACK_OVERFLOW = 0xC00000FDu;

constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1;
constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

// What happened: for an access violation the first information word is 0 for a read, 1 for a write and
// 8 for an instruction fetch, and the second is the address referenced.
struct EXCEPTION_RECORD
{
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};

// ContextRecord is the interrupted thread's ucontext_t for a processor fault, null for a raised exception.
struct EXCEPTION_POINTERS
{
    EXCEPTION_RECORD* ExceptionRecord;
    void* ContextRecord;
};

namespace env
{
// The constructors copy what they need out of info (which may be null: everything is then 0), and
// allocate nothing, since a fault is translated inside a signal handler.
class CExceptionAccessViolation : public CExceptionWin32
{
public:
    explicit CExceptionAccessViolation(const EXCEPTION_POINTERS* info);
    QString GetDescription() const override;
    QString GetDetails() const override;

    bool IsRead() const { return m_read; }
    std::uintptr_t GetInstructionAddress() const { return m_instructionAddress; }
    std::uintptr_t GetReferencedAddress() const { return m_referencedAddress; }

private:
    bool m_read;
    std::uintptr_t m_instructionAddress;
    std::uintptr_t m_referencedAddress;
};

class CExceptionWin32Simple : public CExceptionWin32
{
public:
    QString GetDescription() const override;
    QString GetDetails() const override;

    QString GetName() const { return QString::fromUtf16(m_name); }
    std::uintptr_t GetInstructionAddress() const { return m_instructionAddress; }

protected:
    CExceptionWin32Simple(const char16_t* name, const EXCEPTION_POINTERS* info);

private:
    const char16_t* m_name; // a literal of the leaf class
    std::uintptr_t m_instructionAddress;
};

// The common base of the arithmetic faults.
class CExceptionMath : public CExceptionWin32Simple
{
protected:
    using CExceptionWin32Simple::CExceptionWin32Simple;
};

#define ZV_ENV_WIN32_LEAF(Class, Base, name)                                                                 \
    class Class : public Base                                                                                \
    {                                                                                                        \
    public:                                                                                                  \
        explicit Class(const EXCEPTION_POINTERS* info) : Base(name, info) {}                                 \
    };

ZV_ENV_WIN32_LEAF(CExceptionArrayBoundsExceeded, CExceptionWin32Simple, u"Array Bounds Exceeded")
ZV_ENV_WIN32_LEAF(CExceptionBreakpoint, CExceptionWin32Simple, u"Breakpoint")
ZV_ENV_WIN32_LEAF(CExceptionDatatypeMisalignment, CExceptionWin32Simple, u"Datatype Misalignment")
ZV_ENV_WIN32_LEAF(CExceptionGuardPage, CExceptionWin32Simple, u"Guard Page Error")
ZV_ENV_WIN32_LEAF(CExceptionIllegalInstruction, CExceptionWin32Simple, u"Illegal Instruction")
ZV_ENV_WIN32_LEAF(CExceptionInPageError, CExceptionWin32Simple, u"In Page Error")
ZV_ENV_WIN32_LEAF(CExceptionInvalidDisposition, CExceptionWin32Simple, u"Invalid Disposition")
ZV_ENV_WIN32_LEAF(CExceptionInvalidHandle, CExceptionWin32Simple, u"Invalid Handle")
ZV_ENV_WIN32_LEAF(CExceptionNoncontinuableException, CExceptionWin32Simple, u"Noncontinuable Exception")
ZV_ENV_WIN32_LEAF(CExceptionPrivInstruction, CExceptionWin32Simple, u"Privileged Instruction Attempted")
ZV_ENV_WIN32_LEAF(CExceptionSingleStep, CExceptionWin32Simple, u"Single Step")

ZV_ENV_WIN32_LEAF(CExceptionFPDenormalOperand, CExceptionMath, u"Denormal Operand")
ZV_ENV_WIN32_LEAF(CExceptionFPDivideByZero, CExceptionMath, u"FP Divide by Zero")
ZV_ENV_WIN32_LEAF(CExceptionFPInexactResult, CExceptionMath, u"FP Inexact Result")
ZV_ENV_WIN32_LEAF(CExceptionFPInvalidOperation, CExceptionMath, u"FP Invalid Operation")
ZV_ENV_WIN32_LEAF(CExceptionFPOverflow, CExceptionMath, u"FP Overflow")
ZV_ENV_WIN32_LEAF(CExceptionFPStackCheck, CExceptionMath, u"FP Stack Check")
ZV_ENV_WIN32_LEAF(CExceptionFPUnderflow, CExceptionMath, u"FP Underflow")
ZV_ENV_WIN32_LEAF(CExceptionIntDivideByZero, CExceptionMath, u"Int Divide By Zero")
ZV_ENV_WIN32_LEAF(CExceptionIntOverflow, CExceptionMath, u"Int Overflow")

#undef ZV_ENV_WIN32_LEAF

// Any code without a class of its own.
class CExceptionWin32User : public CExceptionWin32
{
public:
    CExceptionWin32User(DWORD code, const EXCEPTION_POINTERS* info);
    QString GetDescription() const override;
    QString GetDetails() const override;

    DWORD GetCode() const { return m_code; }
    std::uintptr_t GetInstructionAddress() const { return m_instructionAddress; }

private:
    DWORD m_code;
    std::uintptr_t m_instructionAddress;
};

// Class indexes (0 to 21) of the enable set and of ThrowWin32Exception.
enum EWin32ExceptionIndex : std::size_t
{
    eAccessViolation = 0,
    eDatatypeMisalignment = 1,
    eArrayBoundsExceeded = 2,
    ePrivInstruction = 3,
    eNoncontinuableException = 4,
    eWin32User = 5,
    eInPageError = 6,
    eIllegalInstruction = 7,
    eInvalidDisposition = 8,
    eGuardPage = 9,
    eInvalidHandle = 10,
    eIntDivideByZero = 11,
    eIntOverflow = 12,
    eFPDenormalOperand = 13,
    eFPDivideByZero = 14,
    eFPInexactResult = 15,
    eFPInvalidOperation = 16,
    eFPOverflow = 17,
    eFPStackCheck = 18,
    eFPUnderflow = 19,
    eBreakpoint = 20,
    eSingleStep = 21,
};

// The class index of a known code; eWin32User for any other.
std::size_t FindWin32ExceptionIndex(DWORD code, bool* known = nullptr);

// Throws the class of the index by value when its bit is set in enabled; otherwise returns. An index of
// 32 or more throws std::out_of_range.
void ThrowWin32Exception(const std::bitset<32>& enabled, std::size_t index, DWORD code,
                         const EXCEPTION_POINTERS* info);
} // namespace env
