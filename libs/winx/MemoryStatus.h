#pragma once
// Memory load of the machine (MemAvailable against MemTotal) and, in mode 1, of this process: its working
// set against the most memory it can have (physical memory, its cgroup's limit, RLIMIT_AS).

#include "win/Types.h"

#include <QString>

#include <cstdint>

namespace winx
{
class CMemoryStatus
{
public:
    // Mode 0: the machine only; 1: the machine or the process, whichever is higher.
    explicit CMemoryStatus(int mode = 0);

    // Percent in use; 0 for any other mode, and when nothing could be read.
    unsigned GetLoadPercent() const;
    unsigned GetMachineLoad() const { return m_memoryLoad; }

    // 3,000,000,000 when the program file is a PE image marked large-address-aware, else 2,000,000,000.
    // Our ELF program has no such mark; GetProcessMemoryLimit is what bounds a process here.
    static std::uint64_t GetAddressSpaceLimit();
    static std::uint64_t AddressSpaceLimitOf(const QString& programPath);

    // The least of physical memory, the cgroup's memory.max and RLIMIT_AS, in bytes; 0 when unknown.
    static std::uint64_t GetProcessMemoryLimit();

    // truncate(working set in KiB / (limit / 1000) * 100); 0 for a limit below 1000.
    static unsigned ProcessShare(std::uint64_t workingSetKiB, std::uint64_t limit);

private:
    unsigned m_memoryLoad = 0;
    std::uint64_t m_totalKiB = 0;
    int m_mode = 0;
};
} // namespace winx
