/*
 * Turns a structured exception code and its record into a typed C++ exception.
 * FindWin32ExceptionIndex maps the code to a class index, and that index then selects both the
 * enable bit and the case in ThrowWin32Exception. The constructors copy a few plain words out of
 * the record, so the thrown object keeps no pointer to it. The message strings are built later,
 * when a handler asks for a description or details.
 */
#include "env/Win32Exceptions.h"

#include <array>
#include <utility>

namespace env
{
namespace
{
// A null info or a null record gives address 0, which the detail texts print as "0x00000000".
std::uintptr_t InstructionAddressOf(const EXCEPTION_POINTERS* info)
{
    return info && info->ExceptionRecord
               ? reinterpret_cast<std::uintptr_t>(info->ExceptionRecord->ExceptionAddress)
               : 0;
}

// A word at or past NumberParameters reads as 0, so a record that carries no words still gives
// defined values.
ULONG_PTR InformationWord(const EXCEPTION_POINTERS* info, DWORD i)
{
    if (!info || !info->ExceptionRecord || info->ExceptionRecord->NumberParameters <= i)
        return 0;
    return info->ExceptionRecord->ExceptionInformation[i];
}

// At least eight hexadecimal digits, lower case, after "0x".
QString PrefixedHex(std::uint64_t value)
{
    // rightJustified pads but does not cut: 0x1234 becomes "0x00001234", while 0x7ffd12345678
    // keeps its twelve digits.
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(8, u'0');
}

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// eWin32User has no row because it is the fallback of FindWin32ExceptionIndex;
// STATUS_STACK_OVERFLOW, for instance, ends up there. Keep the array size equal to the number of
// rows: a larger size would add a {0, 0} row, and code 0 would then count as eAccessViolation.
constexpr std::array<std::pair<DWORD, std::size_t>, 21> kKnownCodes{{
    {STATUS_ACCESS_VIOLATION, eAccessViolation},
    {STATUS_DATATYPE_MISALIGNMENT, eDatatypeMisalignment},
    {STATUS_ARRAY_BOUNDS_EXCEEDED, eArrayBoundsExceeded},
    {STATUS_PRIVILEGED_INSTRUCTION, ePrivInstruction},
    {STATUS_NONCONTINUABLE_EXCEPTION, eNoncontinuableException},
    {STATUS_IN_PAGE_ERROR, eInPageError},
    {STATUS_ILLEGAL_INSTRUCTION, eIllegalInstruction},
    {STATUS_INVALID_DISPOSITION, eInvalidDisposition},
    {STATUS_GUARD_PAGE_VIOLATION, eGuardPage},
    {STATUS_INVALID_HANDLE, eInvalidHandle},
    {STATUS_INTEGER_DIVIDE_BY_ZERO, eIntDivideByZero},
    {STATUS_INTEGER_OVERFLOW, eIntOverflow},
    {STATUS_FLOAT_DENORMAL_OPERAND, eFPDenormalOperand},
    {STATUS_FLOAT_DIVIDE_BY_ZERO, eFPDivideByZero},
    {STATUS_FLOAT_INEXACT_RESULT, eFPInexactResult},
    {STATUS_FLOAT_INVALID_OPERATION, eFPInvalidOperation},
    {STATUS_FLOAT_OVERFLOW, eFPOverflow},
    {STATUS_FLOAT_STACK_CHECK, eFPStackCheck},
    {STATUS_FLOAT_UNDERFLOW, eFPUnderflow},
    {STATUS_BREAKPOINT, eBreakpoint},
    {STATUS_SINGLE_STEP, eSingleStep},
}};
} // namespace

// Word 0 is the kind of access and word 1 the address. Without a record both read as 0, which
// counts as a read of address 0.
CExceptionAccessViolation::CExceptionAccessViolation(const EXCEPTION_POINTERS* info)
    : m_read(InformationWord(info, 0) == 0), m_instructionAddress(InstructionAddressOf(info)),
      m_referencedAddress(InformationWord(info, 1))
{
}

QString CExceptionAccessViolation::GetDescription() const
{
    // There are two wordings only, so an access kind of 8 gets the same text as a write.
    return QStringLiteral("Access violation (the computer tried to ") +
           (m_read ? QStringLiteral("read") : QStringLiteral("write")) +
           QStringLiteral(" restricted memory)");
}

QString CExceptionAccessViolation::GetDetails() const
{
    return QStringLiteral("The instruction at ") + Quoted(PrefixedHex(m_instructionAddress)) +
           QStringLiteral(" referenced memory ") + Quoted(PrefixedHex(m_referencedAddress)) +
           QStringLiteral(". The memory could not be ") +
           Quoted(m_read ? QStringLiteral("read") : QStringLiteral("written")) + u'.';
}

// Keeps the pointer instead of copying the text, which avoids an allocation here; the name must
// therefore outlive the exception, as a string literal does.
CExceptionWin32Simple::CExceptionWin32Simple(const char16_t* name, const EXCEPTION_POINTERS* info)
    : m_name(name), m_instructionAddress(InstructionAddressOf(info))
{
}

QString CExceptionWin32Simple::GetDescription() const
{
    return QStringLiteral("A Windows problem occurred (") + GetName() + u')';
}

QString CExceptionWin32Simple::GetDetails() const
{
    return QStringLiteral("The instruction at ") + Quoted(PrefixedHex(m_instructionAddress)) +
           QStringLiteral(" caused a Win32 SEH Exception: ") + GetName() + u'.';
}

// The code comes from the argument and not from the record, so GetDetails can still report it when
// info is null.
CExceptionWin32User::CExceptionWin32User(DWORD code, const EXCEPTION_POINTERS* info)
    : m_code(code), m_instructionAddress(InstructionAddressOf(info))
{
}

QString CExceptionWin32User::GetDescription() const
{
    return QStringLiteral("A Windows problem occurred (SEH User Exception)");
}

QString CExceptionWin32User::GetDetails() const
{
    return QStringLiteral("The instruction at ") + Quoted(PrefixedHex(m_instructionAddress)) +
           QStringLiteral(" caused a Win32 SEH User Exception with code ") + Quoted(PrefixedHex(m_code)) +
           u'.';
}

std::size_t FindWin32ExceptionIndex(DWORD code, bool* known)
{
    // A linear search; each code appears in one row, so the order of the rows does not affect the
    // result.
    for (const auto& [knownCode, index] : kKnownCodes)
        if (knownCode == code)
        {
            if (known)
                *known = true;
            return index;
        }
    if (known)
        *known = false;
    return eWin32User;
}

void ThrowWin32Exception(const std::bitset<32>& enabled, std::size_t index, DWORD code,
                         const EXCEPTION_POINTERS* info)
{
    // bitset::test also checks the range: an index of 32 or more throws std::out_of_range here,
    // before the switch is reached.
    if (!enabled.test(index))
        return;
    // Each throw names the concrete class, so a handler can catch the leaf, CExceptionMath for the
    // arithmetic faults, or a wider base.
    switch (index)
    {
    case eAccessViolation:
        throw CExceptionAccessViolation(info);
    case eDatatypeMisalignment:
        throw CExceptionDatatypeMisalignment(info);
    case eArrayBoundsExceeded:
        throw CExceptionArrayBoundsExceeded(info);
    case ePrivInstruction:
        throw CExceptionPrivInstruction(info);
    case eNoncontinuableException:
        throw CExceptionNoncontinuableException(info);
    // The one class that needs the code, since its type alone does not tell which exception was
    // raised.
    case eWin32User:
        throw CExceptionWin32User(code, info);
    case eInPageError:
        throw CExceptionInPageError(info);
    case eIllegalInstruction:
        throw CExceptionIllegalInstruction(info);
    case eInvalidDisposition:
        throw CExceptionInvalidDisposition(info);
    case eGuardPage:
        throw CExceptionGuardPage(info);
    case eInvalidHandle:
        throw CExceptionInvalidHandle(info);
    case eIntDivideByZero:
        throw CExceptionIntDivideByZero(info);
    case eIntOverflow:
        throw CExceptionIntOverflow(info);
    case eFPDenormalOperand:
        throw CExceptionFPDenormalOperand(info);
    case eFPDivideByZero:
        throw CExceptionFPDivideByZero(info);
    case eFPInexactResult:
        throw CExceptionFPInexactResult(info);
    case eFPInvalidOperation:
        throw CExceptionFPInvalidOperation(info);
    case eFPOverflow:
        throw CExceptionFPOverflow(info);
    case eFPStackCheck:
        throw CExceptionFPStackCheck(info);
    case eFPUnderflow:
        throw CExceptionFPUnderflow(info);
    case eBreakpoint:
        throw CExceptionBreakpoint(info);
    case eSingleStep:
        throw CExceptionSingleStep(info);
    // Indexes 22 to 31 pass the bit test and end here, so a normal return does not prove that the
    // bit was clear.
    default:
        // Enabled bits beyond the table have no class.
        return;
    }
}
} // namespace env
