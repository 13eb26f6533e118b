/*
 * Hands the kept texts on to another logger through LogToLevels, with the level set stored beside
 * each.
 */
#include "pmx/LogBuffer.h"

namespace pmx
{
void CLogBuffer::ReplayTo(CLogger& log)
{
    // The list is taken out before the first text is written, so anything logged to this buffer
    // during the replay stays for the next one.
    std::vector<std::pair<LevelSet, QString>> lines = std::move(m_lines);
    m_lines.clear();
    for (const auto& [levels, text] : lines)
        log.LogToLevels(levels, text);
}
} // namespace pmx
