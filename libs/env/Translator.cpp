#include "env/Translator.h"

#include <unistd.h>

#include <bitset>
#include <map>
#include <memory>
#include <mutex>

namespace env
{
namespace
{
// The record of one thread; its fields are used only by that thread.
struct CTranslator
{
    SeTranslatorFunction previous = nullptr;
    // Breakpoints and single steps belong to a debugger.
    std::bitset<32> enabled{0xFFCFFFFFu};
    int count = 0;
};

// Records are never removed: a thread's enable set outlives its installs. Never destroyed either, so
// that a fault during the process's exit still finds it.
struct CRegistry
{
    std::mutex lock;
    std::map<pid_t, std::shared_ptr<CTranslator>> records;
};

CRegistry& Registry()
{
    static CRegistry* registry = new CRegistry;
    return *registry;
}

std::shared_ptr<CTranslator> FindRecord(bool create)
{
    CRegistry& registry = Registry();
    const pid_t thread = gettid();
    std::lock_guard guard(registry.lock);
    auto found = registry.records.find(thread);
    if (found != registry.records.end())
        return found->second;
    if (!create)
        return nullptr;
    return registry.records.emplace(thread, std::make_shared<CTranslator>()).first->second;
}
} // namespace

int InstallTranslator()
{
    const std::shared_ptr<CTranslator> record = FindRecord(true);
    if (record->count == 0)
        record->previous = SetSeTranslator(&TranslateStructuredException);
    return ++record->count;
}

void UninstallTranslator()
{
    const std::shared_ptr<CTranslator> record = FindRecord(false);
    if (!record || record->count <= 0)
        return;
    if (--record->count == 0)
    {
        SetSeTranslator(record->previous);
        record->previous = nullptr;
    }
}

void TranslateStructuredException(unsigned int code, EXCEPTION_POINTERS* info)
{
    // Nothing is left to run a handler on once the stack is gone.
    if (code == STATUS_STACK_OVERFLOW)
        return;
    bool known = false;
    const std::size_t index = FindWin32ExceptionIndex(code, &known);
    const std::shared_ptr<CTranslator> record = FindRecord(false);
    if (!record)
        return;
    if (!known)
    {
        if (record->previous)
            record->previous(code, info);
        ThrowWin32Exception(record->enabled, eWin32User, code, info);
        return;
    }
    ThrowWin32Exception(record->enabled, index, code, info);
    if (record->previous)
        record->previous(code, info);
}
} // namespace env
