/*
 * Turns a few /proc and cgroup texts into load percentages and byte limits. The constructor takes
 * one snapshot of machine memory; GetLoadPercent returns it in mode 0, while mode 1 also reads the
 * resident set, the cgroup limit and RLIMIT_AS anew on each call and takes the higher load.
 * LeastLimit is the common path by which these sources become one bound. A source that gives no
 * value drops out, and 0 stands for unknown.
 */
#include "winx/MemoryStatus.h"

#include "winx/FileExe.h"
#include "winx/FileVersionInfo.h"
#include "winx/SystemRoot.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace winx
{
namespace
{
// A "Key:   123 kB" value of a /proc text, in KiB.
std::optional<std::uint64_t> ReadKiB(const QByteArray& text, const QByteArray& key)
{
    // Found in place: the memory check reads these texts every second.
    const QByteArray wanted = key + ':';
    qsizetype at = 0;
    while (at < text.size())
    {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + at, end - at);
        // The colon in the wanted text keeps a key from matching a longer one that begins with it.
        // "MemTotal:   16384 kB" leaves "16384 kB", of which the part before the space is parsed.
        if (line.startsWith(wanted))
        {
            const QByteArray rest = line.sliced(wanted.size()).toByteArray().simplified();
            const qsizetype space = rest.indexOf(' ');
            bool ok = false;
            const std::uint64_t value = (space < 0 ? rest : rest.first(space)).toULongLong(&ok);
            return ok ? std::optional<std::uint64_t>(value) : std::nullopt;
        }
        at = end + 1;
    }
    return std::nullopt;
}

// The memory.max of this process's cgroup (version 2), or of the first v1 memory controller's limit.
std::optional<std::uint64_t> CgroupLimit()
{
    for (const QByteArray& line : ReadSystemFile(u"/proc/self/cgroup"_s).split('\n'))
    {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() < 3)
            continue;
        // The path may itself hold colons, so everything after the second one is joined again.
        const QString path = QString::fromUtf8(parts.mid(2).join(':'));
        if (path.contains(u".."_s))
            continue;
        QByteArray limit;
        if (parts[0] == "0" && parts[1].isEmpty())
            limit = ReadSystemFile(u"/sys/fs/cgroup"_s + path + u"/memory.max"_s, 64).trimmed();
        else if (parts[1].split(',').contains("memory"))
            limit =
                ReadSystemFile(u"/sys/fs/cgroup/memory"_s + path + u"/memory.limit_in_bytes"_s, 64).trimmed();
        // An unlimited version 2 group reads "max", and a line of neither kind leaves the text
        // empty; neither parses, so the loop goes on to the next line.
        bool ok = false;
        const std::uint64_t value = limit.toULongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}
// The least of physical memory (KiB), the cgroup's limit and RLIMIT_AS, in bytes; 0 when unknown.
std::uint64_t LeastLimit(std::optional<std::uint64_t> totalKiB, std::optional<std::uint64_t> cgroup)
{
    // 0 means no limit yet, so a source must be above 0 before it reaches lower; a zero let
    // through would be replaced by the next value.
    std::uint64_t limit = 0;
    const auto lower = [&limit](std::uint64_t value) { limit = limit == 0 ? value : std::min(limit, value); };
    if (totalKiB && *totalKiB > 0)
        lower(*totalKiB * 1024);
    if (cgroup && *cgroup > 0)
        lower(*cgroup);
    rlimit address{};
    if (getrlimit(RLIMIT_AS, &address) == 0 && address.rlim_cur != RLIM_INFINITY && address.rlim_cur > 0)
        lower(std::uint64_t(address.rlim_cur));
    return limit;
}

// The resident set in KiB, from the short statm line (the same count as VmRSS of status).
std::optional<std::uint64_t> ResidentKiB()
{
    const QList<QByteArray> fields = ReadSystemFile(u"/proc/self/statm"_s, 256).split(' ');
    bool ok = false;
    // The second field counts resident pages: 2,500 pages of 4,096 bytes give 10,000 KiB. For a
    // line without that field value(1) is empty, which fails to parse.
    const std::uint64_t pages = fields.value(1).toULongLong(&ok);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!ok || pageSize <= 0)
        return std::nullopt;
    return pages * std::uint64_t(pageSize) / 1024;
}
} // namespace

CMemoryStatus::CMemoryStatus(int mode) : m_mode(mode)
{
    const QByteArray meminfo = ReadSystemFile(u"/proc/meminfo"_s);
    const auto total = ReadKiB(meminfo, "MemTotal");
    const auto available = ReadKiB(meminfo, "MemAvailable");
    if (total)
        m_totalKiB = *total;
    // Available above total would wrap the unsigned subtraction, so the load then stays 0. With
    // 16,000 KiB in total and 4,000 available it is 12,000 * 100 / 16,000 = 75.
    if (total && available && *total > 0 && *available <= *total)
        m_memoryLoad = unsigned((*total - *available) * 100 / *total);
}

unsigned CMemoryStatus::ProcessShare(std::uint64_t workingSetKiB, std::uint64_t limit)
{
    // 500,000 KiB against a limit of 1,000,000,000 bytes is 500,000 / 1,000,000 * 100 = 50.
    const std::uint64_t thousandths = limit / 1000;
    if (thousandths == 0)
        return 0;
    return unsigned(double(workingSetKiB) / double(thousandths) * 100.0);
}

unsigned CMemoryStatus::GetLoadPercent() const
{
    if (m_mode == 0)
        return m_memoryLoad;
    if (m_mode != 1)
        return 0;
    const auto workingSet = ResidentKiB();
    const std::uint64_t limit =
        LeastLimit(m_totalKiB ? std::optional<std::uint64_t>(m_totalKiB) : std::nullopt, CgroupLimit());
    const unsigned share = workingSet ? ProcessShare(*workingSet, limit) : 0;
    return std::max(share, m_memoryLoad);
}

std::uint64_t CMemoryStatus::GetProcessMemoryLimit()
{
    return LeastLimit(ReadKiB(ReadSystemFile(u"/proc/meminfo"_s), "MemTotal"), CgroupLimit());
}

std::uint64_t CMemoryStatus::AddressSpaceLimitOf(const QString& programPath)
{
    CFilePE pe;
    QString error;
    constexpr WORD kLargeAddressAware = 0x0020;
    if (!programPath.isEmpty() && pe.Open(programPath, error) &&
        (pe.GetImage().GetFileCharacteristics() & kLargeAddressAware))
        return 3'000'000'000ull;
    return 2'000'000'000ull;
}

std::uint64_t CMemoryStatus::GetAddressSpaceLimit()
{
    // Worked out on the first call and kept, so the program file is examined once per run.
    static const std::uint64_t limit = AddressSpaceLimitOf(CFileVersionInfo().GetPath());
    return limit;
}
} // namespace winx
