/*
 * Turns processor-fault signals into Windows-shaped exception records and offers each to the
 * translator of the thread that faulted. A fault travels from OnFault through Describe to the
 * thread-local translator, which either throws out of the handler or returns. On return,
 * Untranslated passes the signal to the action saved at installation or reports it and lets the
 * default action end the process. RaiseException takes a shorter path with no signal: it builds a
 * record, calls the same translator and aborts if that returns. SetSeTranslator has to run with a
 * non-null translator first, since that installs the handlers and prepares the thread's alternate
 * stack.
 */
#include "env/StructuredException.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace env
{
namespace
{
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr std::size_t kAltStackSize = 128 * 1024;

// Indexed by signal number. InstallHandlers fills the entries for the fault signals, and
// Untranslated reads them to chain to whoever handled the signal before.
struct sigaction g_previousActions[NSIG];
std::once_flag g_handlersInstalled;

thread_local SeTranslatorFunction t_translator = nullptr;

// The thread's alternate signal stack and the bounds of its normal stack. The handler runs on the
// alternate stack, so a fault caused by running out of the normal one still reaches it.
class CThreadStacks
{
public:
    ~CThreadStacks()
    {
        if (!m_memory)
            return;
        // Give the thread back what it had before freeing ours.
        stack_t restore = m_previous;
        // SS_ONSTACK is a state that sigaltstack reports, not a setting to ask for. If the thread
        // had no alternate stack, the saved flags carry SS_DISABLE and the call below simply turns
        // ours off.
        if (restore.ss_flags & SS_ONSTACK)
            restore.ss_flags &= ~SS_ONSTACK;
        sigaltstack(&restore, nullptr);
        munmap(m_memory, m_mapped);
    }

    // Does its work once per thread. A failure leaves m_memory null, so a later call tries again
    // and the destructor has nothing to undo.
    void Prepare()
    {
        if (m_memory)
            return;
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const long minimum = sysconf(_SC_SIGSTKSZ);
        // With a reported minimum of 8192, four times that is 32768 and the 128 KiB floor wins;
        // with 40000 the result is 160000. A sysconf failure (-1) counts as 0.
        const std::size_t size = std::max<std::size_t>(kAltStackSize, minimum > 0 ? 4 * minimum : 0);
        m_mapped = size + page;
        void* memory = mmap(nullptr, m_mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        mprotect(memory, page, PROT_NONE); // a guard below the alternate stack
        stack_t stack{};
        // Stacks grow downwards, so the usable part starts one page up and running off its low end
        // hits the protected page instead of other memory.
        stack.ss_sp = static_cast<char*>(memory) + page;
        stack.ss_size = size;
        if (sigaltstack(&stack, &m_previous) != 0)
        {
            munmap(memory, m_mapped);
            return;
        }
        // Set only once sigaltstack has accepted the stack, so a non-null value means that ours is
        // installed and must be taken out before it is unmapped.
        m_memory = memory;

        pthread_attr_t attributes;
        // The bounds are looked up now and kept, because pthread_getattr_np may allocate and so
        // cannot be called from the signal handler that needs them.
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            void* low = nullptr;
            std::size_t stackSize = 0;
            std::size_t guard = 0;
            if (pthread_attr_getstack(&attributes, &low, &stackSize) == 0)
                m_stackLow = reinterpret_cast<std::uintptr_t>(low);
            if (pthread_attr_getguardsize(&attributes, &guard) == 0)
                m_guard = guard;
            pthread_attr_destroy(&attributes);
        }
    }

    // A page fault at the low end of the normal stack, or in the gap below it.
    bool IsStackOverflow(std::uintptr_t address) const
    {
        // Zero means that the bounds were never learned; no fault is then classed as an overflow.
        if (m_stackLow == 0)
            return false;
        // A large frame can step past the guard, so 1 MiB below it counts too. With the low end at
        // 0x10000000 and a guard of 0x1000, addresses from 0x0FEFF000 up to, but not including,
        // 0x10001000 match.
        const std::uintptr_t margin = m_guard + (1u << 20);
        // Clamped at 0, since the unsigned subtraction would otherwise wrap to a huge address.
        const std::uintptr_t from = m_stackLow > margin ? m_stackLow - margin : 0;
        return address >= from && address < m_stackLow + 4096;
    }

private:
    void* m_memory = nullptr;
    std::size_t m_mapped = 0;
    stack_t m_previous{};
    std::uintptr_t m_stackLow = 0;
    std::size_t m_guard = 0;
};

thread_local CThreadStacks t_stacks;

// --- writing to standard error from a signal handler: no allocation, no locks -----------------------

class CFatalText
{
public:
    // Text beyond the buffer is cut off silently. No terminator is stored; Write goes by m_length.
    CFatalText& operator<<(const char* text)
    {
        while (*text && m_length < sizeof(m_buffer))
            m_buffer[m_length++] = *text++;
        return *this;
    }
    // Collects digits lowest first, then emits them in reverse, padded to at least eight: 0x2a
    // becomes 0x0000002a. The do loop gives zero one digit, and sixteen places hold any 64-bit
    // value.
    CFatalText& Hex(std::uint64_t value)
    {
        char digits[16];
        int count = 0;
        do
        {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        *this << "0x";
        for (int pad = count; pad < 8; ++pad)
            *this << "0";
        while (count > 0 && m_length < sizeof(m_buffer))
            m_buffer[m_length++] = digits[--count];
        return *this;
    }
    void Write() const
    {
        std::size_t done = 0;
        // A short write continues from where it stopped, and a call interrupted by a signal is
        // tried again.
        while (done < m_length)
        {
            const ssize_t written = ::write(STDERR_FILENO, m_buffer + done, m_length - done);
            if (written <= 0 && errno != EINTR)
                return;
            if (written > 0)
                done += static_cast<std::size_t>(written);
        }
    }

private:
    char m_buffer[512];
    std::size_t m_length = 0;
};

// ReportFatal indexes this with the result of FindWin32ExceptionIndex, so the order must stay in
// step with that function's numbering.
const char* const kNames[] = {
    "Access Violation",
    "Datatype Misalignment",
    "Array Bounds Exceeded",
    "Privileged Instruction Attempted",
    "Noncontinuable Exception",
    "SEH User Exception",
    "In Page Error",
    "Illegal Instruction",
    "Invalid Disposition",
    "Guard Page Error",
    "Invalid Handle",
    "Int Divide By Zero",
    "Int Overflow",
    "Denormal Operand",
    "FP Divide by Zero",
    "FP Inexact Result",
    "FP Invalid Operation",
    "FP Overflow",
    "FP Stack Check",
    "FP Underflow",
    "Breakpoint",
    "Single Step",
};

void ReportFatal(const EXCEPTION_RECORD& record)
{
    CFatalText text;
    text << "Fatal: ";
    const std::size_t index = FindWin32ExceptionIndex(record.ExceptionCode);
    // Tested by code before the index is used, because the name table has no entry for a stack
    // overflow.
    if (record.ExceptionCode == STATUS_STACK_OVERFLOW)
        text << "Stack overflow";
    else if (index == eAccessViolation)
    {
        text << "Access violation (the computer tried to "
             << (record.ExceptionInformation[0] == 0 ? "read" : "write") << " restricted memory) at address ";
        text.Hex(record.ExceptionInformation[1]);
    }
    else
    {
        text << "A Windows problem occurred (" << kNames[index] << "), code ";
        text.Hex(record.ExceptionCode);
    }
    text << ", at instruction ";
    text.Hex(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress)) << "; the process ends\n";
    text.Write();
}

// --- describing a fault ------------------------------------------------------------------------------

#if defined(__x86_64__)
// Instructions that only the kernel may run; in user mode the processor raises a general protection
// fault, which arrives as SIGSEGV without an address.
bool IsPrivilegedInstruction(const unsigned char* code)
{
    int prefixes = 0;
    // Skips operand-size, address-size, repeat and REX prefixes: F3 6E (rep outs) is judged by its
    // 6E. The limit of four keeps the read to six bytes at most.
    while (prefixes < 4 && (*code == 0x66 || *code == 0x67 || *code == 0xF2 || *code == 0xF3 ||
                            (*code >= 0x40 && *code <= 0x4F)))
    {
        ++code;
        ++prefixes;
    }
    switch (code[0])
    {
    case 0xF4: // hlt
    case 0xFA: // cli
    case 0xFB: // sti
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7: // in, out
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F: // ins, outs
        return true;
    case 0x0F:
        switch (code[1])
        {
        case 0x01: // lgdt, lidt, lmsw, invlpg ...
        case 0x06: // clts
        case 0x08: // invd
        case 0x09: // wbinvd
        case 0x20:
        case 0x21:
        case 0x22:
        case 0x23: // mov to or from control and debug registers
        case 0x30: // wrmsr
        case 0x32: // rdmsr
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

// The floating-point exceptions that are both raised and unmasked in the interrupted context.
unsigned PendingFloatingPointExceptions(const ucontext_t* uc)
{
    const auto* fp = uc->uc_mcontext.fpregs;
    if (!fp)
        return 0;
    // MXCSR holds the raised flags in bits 0 to 5 and their masks in bits 7 to 12, hence the
    // shift. For 0x1D84 the shifted masks are 0x3B, and 0x04, divide by zero, remains as the only
    // flag both raised and unmasked.
    const unsigned sse = fp->mxcsr & ~(fp->mxcsr >> 7) & 0x3F;
    // The x87 status and control words keep flag and mask at the same bit positions, so no shift
    // is needed.
    const unsigned x87 = fp->swd & ~fp->cwd & 0x3F;
    return sse | x87;
}

bool IsX87StackFault(const ucontext_t* uc)
{
    const auto* fp = uc->uc_mcontext.fpregs;
    return fp && (fp->swd & 0x40) != 0;
}
#endif

// Expects a zeroed record: several cases set only the code and rely on the parameter count and the
// remaining fields being 0 already.
void Describe(int sig, const siginfo_t* si, const ucontext_t* uc, EXCEPTION_RECORD& record)
{
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    record.ExceptionAddress = si->si_addr;
    const auto faultAddress = reinterpret_cast<ULONG_PTR>(si->si_addr);
#if defined(__x86_64__)
    const greg_t* registers = uc->uc_mcontext.gregs;
    const auto instruction = static_cast<std::uintptr_t>(registers[REG_RIP]);
    // For SIGSEGV si_addr is the data address, so the instruction address has to come from the
    // saved registers.
    record.ExceptionAddress = reinterpret_cast<void*>(instruction);
    constexpr greg_t kPageFault = 14;
#else
    (void)uc;
#endif

    switch (sig)
    {
    case SIGSEGV:
    {
#if defined(__x86_64__)
        // The si_code test must come first. After a jump to an unmapped address the instruction
        // bytes cannot be read, and looking at them would fault again inside the handler.
        if (si->si_code == SI_KERNEL &&
            IsPrivilegedInstruction(reinterpret_cast<const unsigned char*>(instruction)))
        {
            record.ExceptionCode = STATUS_PRIVILEGED_INSTRUCTION;
            return;
        }
        // The page-fault error code says what the access was: bit 1 a write, bit 4 an instruction fetch.
        ULONG_PTR access = 0;
        if (registers[REG_TRAPNO] == kPageFault)
        {
            const greg_t error = registers[REG_ERR];
            // Error 0x6, a user-mode write, gives 1; 0x14, an instruction fetch, gives 8; 0x4, a
            // plain read, gives 0.
            access = (error & 0x2) ? 1 : (error & 0x10) ? 8 : 0;
            if (t_stacks.IsStackOverflow(faultAddress))
            {
                record.ExceptionCode = STATUS_STACK_OVERFLOW;
                return;
            }
        }
        // A general protection fault (a non-canonical address) tells no address.
        const ULONG_PTR referenced = si->si_code == SI_KERNEL ? ~ULONG_PTR(0) : faultAddress;
#else
        const ULONG_PTR access = 0;
        const ULONG_PTR referenced = faultAddress;
        if (t_stacks.IsStackOverflow(faultAddress))
        {
            record.ExceptionCode = STATUS_STACK_OVERFLOW;
            return;
        }
#endif
        record.ExceptionCode = STATUS_ACCESS_VIOLATION;
        record.NumberParameters = 2;
        record.ExceptionInformation[0] = access;
        record.ExceptionInformation[1] = referenced;
        return;
    }
    case SIGBUS:
        if (si->si_code == BUS_ADRALN)
            record.ExceptionCode = STATUS_DATATYPE_MISALIGNMENT;
        else
        {
            // A mapped file that can no longer supply the page (truncated, or an I/O error).
            record.ExceptionCode = STATUS_IN_PAGE_ERROR;
            record.NumberParameters = 2;
            // Entry 0 keeps the zero it was initialised with.
            record.ExceptionInformation[1] = faultAddress;
        }
        return;
    case SIGFPE:
        switch (si->si_code)
        {
        case FPE_INTDIV:
            record.ExceptionCode = STATUS_INTEGER_DIVIDE_BY_ZERO;
            return;
        case FPE_INTOVF:
            record.ExceptionCode = STATUS_INTEGER_OVERFLOW;
            return;
        case FPE_FLTDIV:
            record.ExceptionCode = STATUS_FLOAT_DIVIDE_BY_ZERO;
            return;
        case FPE_FLTOVF:
            record.ExceptionCode = STATUS_FLOAT_OVERFLOW;
            return;
        case FPE_FLTRES:
            record.ExceptionCode = STATUS_FLOAT_INEXACT_RESULT;
            return;
        case FPE_FLTSUB:
            record.ExceptionCode = STATUS_ARRAY_BOUNDS_EXCEEDED;
            return;
        case FPE_FLTUND:
#if defined(__x86_64__)
            // The kernel reports a denormal operand as an underflow.
            if ((PendingFloatingPointExceptions(uc) & 0x12) == 0x02)
            {
                record.ExceptionCode = STATUS_FLOAT_DENORMAL_OPERAND;
                return;
            }
#endif
            record.ExceptionCode = STATUS_FLOAT_UNDERFLOW;
            return;
        default:
#if defined(__x86_64__)
            // Checked first because an x87 stack fault raises the invalid-operation flag as well
            // and would otherwise pass for an ordinary invalid operation.
            if (IsX87StackFault(uc))
                record.ExceptionCode = STATUS_FLOAT_STACK_CHECK;
            else if ((PendingFloatingPointExceptions(uc) & 0x03) == 0x02)
                record.ExceptionCode = STATUS_FLOAT_DENORMAL_OPERAND;
            else
#endif
                record.ExceptionCode = STATUS_FLOAT_INVALID_OPERATION;
            return;
        }
    case SIGILL:
        record.ExceptionCode = si->si_code == ILL_PRVOPC || si->si_code == ILL_PRVREG
                                   ? STATUS_PRIVILEGED_INSTRUCTION
                                   : STATUS_ILLEGAL_INSTRUCTION;
        return;
    case SIGTRAP:
    default:
        // Traps are the one group here that is marked continuable.
        record.ExceptionFlags = 0;
        record.ExceptionCode = si->si_code == TRAP_TRACE ? STATUS_SINGLE_STEP : STATUS_BREAKPOINT;
        return;
    }
}

// What the interrupted code had, which a return from the handler would have restored; an exception
// thrown out of the handler must leave the thread the same way.
void RestoreInterruptedState(const ucontext_t* uc)
{
    // The kernel blocks the signal while its handler runs. If a throw left it blocked, the
    // thread's next fault of that kind would kill the process without reaching OnFault.
    pthread_sigmask(SIG_SETMASK, &uc->uc_sigmask, nullptr);
#if defined(__x86_64__)
    if (const auto* fp = uc->uc_mcontext.fpregs)
    {
        unsigned int mxcsr = fp->mxcsr & ~0x3Fu; // control kept, raised flags dropped
        unsigned short control = fp->cwd;
        asm volatile("ldmxcsr %0" : : "m"(mxcsr));
        // Pending x87 exceptions are cleared before the control word is loaded; unmasking one that
        // is still raised would fault at a following x87 instruction.
        asm volatile("fnclex\n\tfldcw %0" : : "m"(control));
    }
#endif
}

// Chains to the saved action if it is a real handler. SIG_DFL and SIG_IGN both fall through to the
// default action, as ignoring a fault would only repeat it. The record is null for a signal that
// was sent, which therefore gets no report.
void Untranslated(int sig, siginfo_t* si, void* context, const EXCEPTION_RECORD* record)
{
    const struct sigaction& previous = g_previousActions[sig];
    if (previous.sa_flags & SA_SIGINFO)
    {
        if (previous.sa_sigaction)
        {
            previous.sa_sigaction(sig, si, context);
            return;
        }
    }
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
    {
        previous.sa_handler(sig);
        return;
    }

    if (record)
        ReportFatal(*record);
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    // A fault happens again once the handler returns, now with the default action, so that a core dump
    // shows the faulting instruction. A trap has already moved past its instruction.
    if (si->si_code > 0 && sig != SIGTRAP)
        return;
    // The signal is still blocked here, so raise alone would leave it pending. Should the process
    // survive the raise, it exits with 128 plus the signal number, for example 139 for SIGSEGV.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void OnFault(int sig, siginfo_t* si, void* context)
{
    if (si->si_code <= 0)
    {
        // Sent by kill, raise or sigqueue: not a fault of this thread.
        Untranslated(sig, si, context, nullptr);
        return;
    }
    // The translator may change errno, and the interrupted code would see that if a chained
    // handler lets it resume.
    const int savedErrno = errno;
    auto* uc = static_cast<ucontext_t*>(context);
    EXCEPTION_RECORD record{};
    Describe(sig, si, uc, record);
    EXCEPTION_POINTERS pointers{&record, uc};
    if (const SeTranslatorFunction translator = t_translator;
        translator && record.ExceptionCode != STATUS_STACK_OVERFLOW)
    {
        // The translator runs with the interrupted code's state already restored, because nothing
        // after the call runs if it throws. If it returns, the handler's mask is put back before
        // the signal is passed on.
        sigset_t handlerMask;
        pthread_sigmask(SIG_SETMASK, nullptr, &handlerMask);
        RestoreInterruptedState(uc);
        translator(record.ExceptionCode, &pointers);
        pthread_sigmask(SIG_SETMASK, &handlerMask, nullptr);
    }
    errno = savedErrno;
    Untranslated(sig, si, context, &record);
}

void InstallHandlers()
{
    for (const int sig : kFaultSignals)
    {
        struct sigaction action
        {
        };
        action.sa_sigaction = OnFault;
        // SA_ONSTACK takes effect only on threads that have an alternate stack; elsewhere the
        // handler runs on the normal one.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, &g_previousActions[sig]);
    }
}
} // namespace

SeTranslatorFunction SetSeTranslator(SeTranslatorFunction translator)
{
    if (translator)
    {
        // A second installation would save OnFault as its own previous action, and Untranslated
        // would then call it without end.
        std::call_once(g_handlersInstalled, InstallHandlers);
        t_stacks.Prepare();
    }
    // The translator is published last, after the handlers and stack are set up. Passing null only
    // swaps the pointer; handlers and alternate stack stay in place.
    return std::exchange(t_translator, translator);
}

SeTranslatorFunction GetSeTranslator()
{
    return t_translator;
}

void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = code;
    record.ExceptionFlags = flags;
    record.ExceptionAddress = __builtin_return_address(0);
    // Null arguments count as none whatever argumentCount says, and larger counts are cut to what
    // the record can hold.
    record.NumberParameters = arguments ? std::min(argumentCount, EXCEPTION_MAXIMUM_PARAMETERS) : 0;
    if (record.NumberParameters)
        std::memcpy(record.ExceptionInformation, arguments, record.NumberParameters * sizeof(ULONG_PTR));
    // No signal interrupted anything here, so there is no context and translators must accept a
    // null one.
    EXCEPTION_POINTERS pointers{&record, nullptr};
    if (const SeTranslatorFunction translator = t_translator)
        translator(code, &pointers);
    // Reached without a translator or when it returns. Saved signal actions are not consulted on
    // this path.
    ReportFatal(record);
    std::abort();
}
} // namespace env
