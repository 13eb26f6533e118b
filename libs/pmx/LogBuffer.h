#pragma once
// A logger that keeps its texts for another: work done away from the thread that owns the real log
// writes here, and the owner replays the texts later, in their order, as if they were written then.

#include "pmx/Logger.h"

#include <utility>
#include <vector>

namespace pmx
{
class CLogBuffer : public CLogger
{
public:
    void OnLog(LevelSet levels, const QString& text) override { m_lines.emplace_back(levels, text); }
    // Writes the kept texts to `log`, each to the levels it was written to, and forgets them.
    void ReplayTo(CLogger& log);
    bool IsEmpty() const noexcept { return m_lines.empty(); }

private:
    std::vector<std::pair<LevelSet, QString>> m_lines;
};
} // namespace pmx
