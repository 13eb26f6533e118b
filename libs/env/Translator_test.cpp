#include "env/Translator.h"

#include "env/Exception.h"
#include "testing/Sanitizers.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cfenv>
#include <functional>
#include <thread>
#include <typeinfo>

// The faulting functions are built as if with -fnon-call-exceptions: without it the compiler takes a
// function without calls for one that cannot throw, and a handler around a call of it never sees the
// translated exception (the process terminates instead).
#define ZV_MAY_FAULT [[gnu::noinline, gnu::optimize("non-call-exceptions")]]

namespace
{
volatile int g_zero = 0;
volatile double g_zeroDouble = 0.0;
int* volatile g_null = nullptr;
// Results go here, or the compiler drops the faulting instruction.
volatile int g_sink = 0;
volatile double g_sinkDouble = 0.0;

// The sanitizer's own division check would report the fault before the processor raises it.
ZV_MAY_FAULT __attribute__((no_sanitize("integer-divide-by-zero"))) void DivideByZero()
{
    volatile int seven = 7;
    g_sink = seven / g_zero;
}

// The sanitizer would report the null read before the processor faults on it.
ZV_MAY_FAULT __attribute__((no_sanitize("null"))) void ReadNull()
{
    g_sink = *g_null;
}

ZV_MAY_FAULT void WriteTo(int* target)
{
    *static_cast<volatile int*>(target) = 1;
}

ZV_MAY_FAULT void IllegalInstruction()
{
    asm volatile("ud2");
}

ZV_MAY_FAULT void PrivilegedInstruction()
{
    asm volatile("hlt");
}

ZV_MAY_FAULT void Breakpoint()
{
    asm volatile("int3");
}

ZV_MAY_FAULT void FloatDivideByZero()
{
    g_sinkDouble = 1.0 / g_zeroDouble;
}

// Never ends; the frame and the addition after the call keep the compiler from making it a loop.
ZV_MAY_FAULT int Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (g_zero == 0)
        return Recurse(depth + 1) + frame[0];
    return 0;
}

// The exception that a call throws on a covered thread, by dynamic type; empty when none.
template <class Catch> bool Throws(const std::function<void()>& f)
{
    try
    {
        env::CTranslatorScope scope;
        f();
    }
    catch (const Catch&)
    {
        return true;
    }
    catch (...)
    {
    }
    return false;
}

const std::type_info* ThrownType(const std::function<void()>& f)
{
    try
    {
        env::CTranslatorScope scope;
        f();
    }
    catch (const env::CExceptionWin32& e)
    {
        return &typeid(e);
    }
    return nullptr;
}

TEST(Translator, IntegerDivisionByZeroIsAMathFaultAndNotAnOrdinaryException)
{
    const auto divide = DivideByZero;
    EXPECT_TRUE(Throws<env::CExceptionIntDivideByZero>(divide));
    EXPECT_TRUE(Throws<env::CExceptionMath>(divide));
    EXPECT_TRUE(Throws<env::CExceptionWin32Simple>(divide));
    EXPECT_TRUE(Throws<env::CExceptionWin32>(divide));
    EXPECT_FALSE(Throws<env::CExceptionBase>(divide));

    // The thread goes on translating: the signal is not left blocked after the first throw.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Throws<env::CExceptionIntDivideByZero>(divide));
}

TEST(Translator, ProcessorFaultsBecomeTheirClasses)
{
    const long page = sysconf(_SC_PAGESIZE);
    void* readOnly = mmap(nullptr, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(readOnly, MAP_FAILED);

    struct SCase
    {
        const char* what;
        std::function<void()> fault;
        const std::type_info& expected;
    };
    const SCase cases[] = {
        {"null read", ReadNull, typeid(env::CExceptionAccessViolation)},
        {"write to a read-only page", [&] { WriteTo(static_cast<int*>(readOnly)); },
         typeid(env::CExceptionAccessViolation)},
        {"ud2", IllegalInstruction, typeid(env::CExceptionIllegalInstruction)},
        {"hlt", PrivilegedInstruction, typeid(env::CExceptionPrivInstruction)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::type_info* thrown = ThrownType(c.fault);
        ASSERT_TRUE(thrown);
        EXPECT_EQ(*thrown, c.expected) << thrown->name();
    }

    try
    {
        env::CTranslatorScope scope;
        ReadNull();
    }
    catch (const env::CExceptionAccessViolation& e)
    {
        EXPECT_TRUE(e.IsRead());
        EXPECT_EQ(e.GetReferencedAddress(), 0u);
        EXPECT_NE(e.GetInstructionAddress(), 0u);
    }
    try
    {
        env::CTranslatorScope scope;
        WriteTo(static_cast<int*>(readOnly));
    }
    catch (const env::CExceptionAccessViolation& e)
    {
        EXPECT_FALSE(e.IsRead());
        EXPECT_EQ(e.GetReferencedAddress(), reinterpret_cast<std::uintptr_t>(readOnly));
    }
    munmap(readOnly, page);
}

TEST(Translator, FloatingPointFaultKeepsTheThreadsFloatingPointControl)
{
    const int oldRounding = std::fegetround();
    std::fesetround(FE_UPWARD);
    feenableexcept(FE_DIVBYZERO);
    EXPECT_TRUE(Throws<env::CExceptionFPDivideByZero>(FloatDivideByZero));
    EXPECT_EQ(fegetexcept() & FE_DIVBYZERO, FE_DIVBYZERO);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(oldRounding);
}

TEST(Translator, NestedScopesInstallOnceAndRestoreThePreviousTranslator)
{
    static const env::SeTranslatorFunction outer = [](unsigned int, EXCEPTION_POINTERS*) {};
    const env::SeTranslatorFunction before = env::SetSeTranslator(outer);
    {
        env::CTranslatorScope first;
        EXPECT_EQ(env::GetSeTranslator(), &env::TranslateStructuredException);
        EXPECT_EQ(env::InstallTranslator(), 2);
        EXPECT_EQ(env::GetSeTranslator(), &env::TranslateStructuredException);
        env::UninstallTranslator();
        EXPECT_EQ(env::GetSeTranslator(), &env::TranslateStructuredException);
    }
    EXPECT_EQ(env::GetSeTranslator(), outer);
    env::SetSeTranslator(before);

    // More uninstalls than installs do nothing, here and on a thread that never installed.
    env::UninstallTranslator();
    EXPECT_EQ(env::GetSeTranslator(), before);
    std::thread(
        []
        {
            env::UninstallTranslator();
            EXPECT_EQ(env::GetSeTranslator(), nullptr);
        })
        .join();
}

struct SMarker
{
    unsigned int code;
};

TEST(Translator, RaisedCodesAndWhatIsLeftToThePreviousTranslator)
{
    // A user code arrives with its code in the details.
    try
    {
        env::CTranslatorScope scope;
        env::RaiseException(0xE0000001u);
        FAIL();
    }
    catch (const env::CExceptionWin32User& e)
    {
        EXPECT_EQ(e.GetCode(), 0xE0000001u);
        EXPECT_TRUE(e.GetDetails().endsWith(u"\"0xe0000001\"."_qs));
    }

    // Breakpoints are not translated; the previous translator sees them (a debugger's place), and it
    // sees user codes first.
    const env::SeTranslatorFunction before =
        env::SetSeTranslator([](unsigned int code, EXCEPTION_POINTERS*) { throw SMarker{code}; });
    for (const auto& raise :
         std::initializer_list<std::function<void()>>{[] { env::RaiseException(STATUS_BREAKPOINT); },
                                                      [] { Breakpoint(); },
                                                      [] { env::RaiseException(0xE0000002u); }})
    {
        try
        {
            env::CTranslatorScope scope;
            raise();
            ADD_FAILURE();
        }
        catch (const SMarker& marker)
        {
            EXPECT_TRUE(marker.code == STATUS_BREAKPOINT || marker.code == 0xE0000002u) << marker.code;
        }
    }
    // With the previous translator quiet, a misalignment is still translated.
    env::SetSeTranslator([](unsigned int, EXCEPTION_POINTERS*) {});
    EXPECT_TRUE(Throws<env::CExceptionDatatypeMisalignment>(
        [] { env::RaiseException(STATUS_DATATYPE_MISALIGNMENT); }));
    env::SetSeTranslator(before);
}

TEST(Translator, EachThreadTranslatesOnItsOwn)
{
    bool caught = false;
    std::thread([&] { caught = Throws<env::CExceptionIntDivideByZero>(DivideByZero); }).join();
    EXPECT_TRUE(caught);
}

using TranslatorDeathTest = ::testing::Test;

// The address sanitizer keeps its own handlers for processor faults that reach no translator, and reports
// and ends the process itself, so the fatal report of those cannot be seen in its build.
constexpr bool kSanitizerHandlesFaults = ZV_ADDRESS_SANITIZER;

TEST_F(TranslatorDeathTest, FaultsThatAreNotTranslatedEndTheProcessWithAReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (!kSanitizerHandlesFaults)
    {
        // A thread that no longer holds a scope.
        EXPECT_DEATH(
            {
                {
                    env::CTranslatorScope scope;
                }
                DivideByZero();
            },
            "Fatal: A Windows problem occurred \\(Int Divide By Zero\\)");
        // A stack overflow is recognised and never translated.
        EXPECT_DEATH(
            {
                env::CTranslatorScope scope;
                Recurse(0);
            },
            "Fatal: Stack overflow");
    }
    // A breakpoint with nobody before the translator.
    EXPECT_DEATH(
        {
            env::CTranslatorScope scope;
            env::RaiseException(STATUS_BREAKPOINT);
        },
        "Fatal: A Windows problem occurred \\(Breakpoint\\)");
}
} // namespace
