/*
 * Stores the context records that scopes leave behind during unwinding, one bounded list per
 * thread. A scope takes CountUncaughtExceptions when it is built and again when it is left, and
 * its destructor calls Record if the count has risen, so no record is built on the normal path.
 */
#include "env/ContextScope.h"

#include <cxxabi.h>

namespace env
{
namespace
{
thread_local CContextList t_contexts;

// The thread's exception-handling record as the Itanium C++ ABI lays it out.
struct SEhGlobals
{
    void* caughtExceptions;
    // Read through a cast, so the order and types of these two fields must match the runtime's
    // record.
    unsigned int uncaughtExceptions;
};

// Cached per thread, since each thread has a record of its own; null until the first count.
thread_local const SEhGlobals* t_ehGlobals = nullptr;

QString FromPointer(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}
} // namespace

CContextList CContextList::TakeAll()
{
    CContextList taken;
    taken.swap(*this);
    return taken;
}

void CContextList::Append(SContext context)
{
    push_back(std::move(context));
    while (size() > kMaxRecords)
        pop_front();
}

CContextList& GetThreadContexts()
{
    return t_contexts;
}

int CountUncaughtExceptions() noexcept
{
    if (!t_ehGlobals)
        t_ehGlobals = reinterpret_cast<const SEhGlobals*>(abi::__cxa_get_globals());
    return static_cast<int>(t_ehGlobals->uncaughtExceptions);
}

void CContextScope::Record() const noexcept
{
    try
    {
        SContext context;
        // The flag, not an empty text, tells which member holds the text; a null pointer gives an
        // empty string.
        context.what = m_whatStored ? m_whatStore : FromPointer(m_what);
        context.detail = m_detailStored ? m_detailStore : FromPointer(m_detail);
        context.sourceFile = m_sourceFile ? QString::fromUtf8(m_sourceFile) : QString();
        context.line = m_line;
        GetThreadContexts().Append(std::move(context));
    }
    catch (...)
    {
        // Out of memory while unwinding: losing a context line beats terminating.
    }
}

QString FormatContextLine(const SContext& context)
{
    QString text = context.sourceFile;
    text += u'(';
    text += QString::number(context.line);
    text += u"): ";
    text += context.what;
    if (!context.detail.isEmpty())
    {
        text += u" - ";
        text += context.detail;
    }
    return text;
}
} // namespace env
