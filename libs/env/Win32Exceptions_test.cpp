/*
 * Checks the message texts, the mapping from code to class and the enable bits, using hand-made
 * fault records instead of real faults. SFault builds the record that the exception constructors
 * read. The table test sends each known code through FindWin32ExceptionIndex and then
 * ThrowWin32Exception, first with every bit set and then with that code's bit cleared.
 */
#include "env/Win32Exceptions.h"

#include "env/Exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// pointers refers to the record inside the same object, so use an SFault where it was made: a copy
// would still point at the original's record.
struct SFault
{
    EXCEPTION_RECORD record{};
    EXCEPTION_POINTERS pointers{&record, nullptr};

    SFault(DWORD code, std::uintptr_t address, std::initializer_list<ULONG_PTR> words = {})
    {
        record.ExceptionCode = code;
        record.ExceptionAddress = reinterpret_cast<void*>(address);
        // NumberParameters serves as the write position and ends as the number of words, which is
        // what the constructors check before reading one. The array holds at most 15.
        for (const ULONG_PTR word : words)
            record.ExceptionInformation[record.NumberParameters++] = word;
    }
};

TEST(Win32Exceptions, AccessViolationSaysWhatWasAccessed)
{
    // A read (first word 0) of address 0.
    const SFault read(STATUS_ACCESS_VIOLATION, 0x00401000, {0, 0});
    const env::CExceptionAccessViolation e(&read.pointers);
    EXPECT_TRUE(e.IsRead());
    EXPECT_EQ(e.GetDescription(), u"Access violation (the computer tried to read restricted memory)"_qs);
    EXPECT_EQ(e.GetDetails(), u"The instruction at \"0x00401000\" referenced memory \"0x00000000\". The "
                              u"memory could not be \"read\"."_qs);

    // Anything but 0 in the first word (a write, or 8 for an execution) is not a read.
    for (const ULONG_PTR access : {ULONG_PTR(1), ULONG_PTR(8)})
    {
        // Both addresses have more than eight digits, which shows that the padding does not
        // shorten them.
        const SFault write(STATUS_ACCESS_VIOLATION, 0x7ffd12345678, {access, 0xdeadbeef0});
        const env::CExceptionAccessViolation w(&write.pointers);
        EXPECT_FALSE(w.IsRead());
        EXPECT_EQ(w.GetDescription(), u"Access violation (the computer tried to write restricted memory)"_qs);
        EXPECT_EQ(w.GetDetails(), u"The instruction at \"0x7ffd12345678\" referenced memory \"0xdeadbeef0\". "
                                  u"The memory could not be \"written\"."_qs);
    }
}

TEST(Win32Exceptions, SimpleAndUserTextsAndTheSourceOfEveryTranslatedException)
{
    // No information words are needed: the simple classes take just the instruction address from
    // the record.
    const SFault divide(STATUS_INTEGER_DIVIDE_BY_ZERO, 0x1234);
    const env::CExceptionIntDivideByZero e(&divide.pointers);
    EXPECT_EQ(e.GetDescription(), u"A Windows problem occurred (Int Divide By Zero)"_qs);
    EXPECT_EQ(e.GetDetails(),
              u"The instruction at \"0x00001234\" caused a Win32 SEH Exception: Int Divide By Zero."_qs);
    EXPECT_TRUE(env::FormatException(e).startsWith(
        u"Win32 exception (translated) << no source file >>(0): A Windows problem occurred"_qs));

    // This code has no row in the table of known codes, so it belongs to the user class, whose
    // details end with the code in lower case.
    const SFault user(0xE0000001u, 0x00401000);
    const env::CExceptionWin32User u(0xE0000001u, &user.pointers);
    EXPECT_EQ(u.GetDescription(), u"A Windows problem occurred (SEH User Exception)"_qs);
    EXPECT_TRUE(u.GetDetails().endsWith(u"\"0xe0000001\"."_qs)) << u.GetDetails().toStdString();
    EXPECT_EQ(u.GetSourceLine(), 0);
}

TEST(Win32Exceptions, EveryKnownCodeThrowsItsClassWhenEnabled)
{
    struct SCase
    {
        DWORD code;
        const char16_t* name; // null: not a CExceptionWin32Simple
    };
    const SCase cases[] = {
        {STATUS_ACCESS_VIOLATION, nullptr},
        {STATUS_DATATYPE_MISALIGNMENT, u"Datatype Misalignment"},
        {STATUS_ARRAY_BOUNDS_EXCEEDED, u"Array Bounds Exceeded"},
        {STATUS_PRIVILEGED_INSTRUCTION, u"Privileged Instruction Attempted"},
        {STATUS_NONCONTINUABLE_EXCEPTION, u"Noncontinuable Exception"},
        {STATUS_IN_PAGE_ERROR, u"In Page Error"},
        {STATUS_ILLEGAL_INSTRUCTION, u"Illegal Instruction"},
        {STATUS_INVALID_DISPOSITION, u"Invalid Disposition"},
        {STATUS_GUARD_PAGE_VIOLATION, u"Guard Page Error"},
        {STATUS_INVALID_HANDLE, u"Invalid Handle"},
        {STATUS_INTEGER_DIVIDE_BY_ZERO, u"Int Divide By Zero"},
        {STATUS_INTEGER_OVERFLOW, u"Int Overflow"},
        {STATUS_FLOAT_DENORMAL_OPERAND, u"Denormal Operand"},
        {STATUS_FLOAT_DIVIDE_BY_ZERO, u"FP Divide by Zero"},
        {STATUS_FLOAT_INEXACT_RESULT, u"FP Inexact Result"},
        {STATUS_FLOAT_INVALID_OPERATION, u"FP Invalid Operation"},
        {STATUS_FLOAT_OVERFLOW, u"FP Overflow"},
        {STATUS_FLOAT_STACK_CHECK, u"FP Stack Check"},
        {STATUS_FLOAT_UNDERFLOW, u"FP Underflow"},
        {STATUS_BREAKPOINT, u"Breakpoint"},
        {STATUS_SINGLE_STEP, u"Single Step"},
    };
    const std::bitset<32> all = ~std::bitset<32>();
    // The loop goes on after a failed EXPECT, so the trace is needed to tell which code failed.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Starts as the opposite of the expected answer, to prove that the function wrote it.
        bool known = false;
        const std::size_t index = env::FindWin32ExceptionIndex(c.code, &known);
        EXPECT_TRUE(known);
        const SFault fault(c.code, 0x10);
        try
        {
            env::ThrowWin32Exception(all, index, c.code, &fault.pointers);
            // Reached when the call returns normally, which would mean the code's index has no
            // case in the switch.
            ADD_FAILURE() << "nothing thrown";
        }
        catch (const env::CExceptionWin32Simple& e)
        {
            // The access violation is the one row with a null name and it does not derive from
            // CExceptionWin32Simple, so a null here means the wrong class was thrown. ASSERT
            // leaves the test before the null is used as a string.
            ASSERT_TRUE(c.name);
            EXPECT_EQ(e.GetName(), QString::fromUtf16(c.name));
            // The arithmetic faults share a base.
            const bool math = dynamic_cast<const env::CExceptionMath*>(&e) != nullptr;
            // The arithmetic codes form one unbroken range, 0xC000008D to 0xC0000095. Its
            // neighbours, array bounds (0x8C) and privileged instruction (0x96), must not have the
            // base.
            EXPECT_EQ(math, c.code >= STATUS_FLOAT_DENORMAL_OPERAND && c.code <= STATUS_INTEGER_OVERFLOW);
        }
        catch (const env::CExceptionAccessViolation&)
        {
            EXPECT_FALSE(c.name);
        }

        // A cleared bit throws nothing.
        std::bitset<32> without = all;
        // Clears this one bit and leaves the other 31 set, so the bit tested must be the one of
        // this index.
        without.reset(index);
        EXPECT_NO_THROW(env::ThrowWin32Exception(without, index, c.code, &fault.pointers));
    }

    bool known = true;
    EXPECT_EQ(env::FindWin32ExceptionIndex(STATUS_STACK_OVERFLOW, &known), env::eWin32User);
    EXPECT_FALSE(known);
    // A null info is accepted too: the exception is still thrown, with instruction address 0.
    EXPECT_THROW(env::ThrowWin32Exception(all, env::eWin32User, 0xE0000001u, nullptr),
                 env::CExceptionWin32User);
    // 32 is the first index past the end of the bitset.
    EXPECT_THROW(env::ThrowWin32Exception(all, 32, 0, nullptr), std::out_of_range);
}
} // namespace
