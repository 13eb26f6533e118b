/*
 * Counts the live references in a mutex-guarded global and runs an installed hook when the last
 * one is destroyed.
 */
#include "s57/SharedTextFontRef.h"

namespace s57
{
namespace
{
int g_holders = 0;
void (*g_release)() = nullptr;
} // namespace

std::mutex& CSharedTextFontRef::GetMutex()
{
    static std::mutex mutex;
    return mutex;
}

CSharedTextFontRef::CSharedTextFontRef()
{
    std::lock_guard lock(GetMutex());
    ++g_holders;
}

CSharedTextFontRef::CSharedTextFontRef(const CSharedTextFontRef&) : CSharedTextFontRef() {}

CSharedTextFontRef::~CSharedTextFontRef()
{
    std::lock_guard lock(GetMutex());
    // The hook runs under a non-recursive mutex, so it must not call GetHolderCount or make a
    // reference, which would deadlock.
    if (--g_holders == 0 && g_release != nullptr)
        g_release();
}

int CSharedTextFontRef::GetHolderCount()
{
    std::lock_guard lock(GetMutex());
    return g_holders;
}

void CSharedTextFontRef::SetReleaseHook(void (*release)())
{
    std::lock_guard lock(GetMutex());
    g_release = release;
}
} // namespace s57
