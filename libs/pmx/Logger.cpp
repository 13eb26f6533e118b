/*
 * Sends a text to the destinations registered for its levels: Log turns one level into a bit and
 * passes it to LogToLevels, which looks the levels up in the map and ends with OnLog.
 */
#include "pmx/Logger.h"

#include <algorithm>
#include <array>

namespace pmx
{
void CLogger::AddDestination(int level, CDestination* destination)
{
    m_destinations[level] = destination;
}

void CLogger::RemoveDestination(int level)
{
    m_destinations.erase(level);
}

void CLogger::Log(int level, const QString& text)
{
    LogToLevels(LevelBit(level), text);
}

void CLogger::LogToLevels(LevelSet levels, const QString& text)
{
    // Three slots are enough, since the loop tries levels 0 to 2. With one destination at 0 and 2
    // and the set 5, level 2 finds it here and skips it.
    std::array<CDestination*, 3> written{};
    std::size_t count = 0;
    for (int level = eLevelProgress; level <= eLevelTechnical; ++level)
    {
        if (!(levels & LevelBit(level)))
            continue;
        const auto found = m_destinations.find(level);
        if (found == m_destinations.end() || !found->second)
            continue;
        CDestination* destination = found->second;
        if (std::find(written.begin(), written.begin() + count, destination) != written.begin() + count)
            continue;
        written[count++] = destination;
        std::lock_guard lock(destination->m_lock);
        destination->Write(text);
    }
    // Runs after the destinations' locks are released, and also when nothing was written; the set
    // is passed on as it came, including bits without a destination.
    OnLog(levels, text);
}

void CLogger::OnLog(LevelSet, const QString&) {}
} // namespace pmx
