#pragma once
// Log texts at three levels, each going to the destination registered for it.

#include <QString>

#include <cstdint>
#include <map>
#include <mutex>

namespace pmx
{
class CLogger
{
public:
    // A set of levels: bit n for level n.
    using LevelSet = std::uint32_t;

    enum ELevel
    {
        eLevelProgress = 0, // what the job is doing
        eLevelProblem = 1,  // problem reports
        eLevelTechnical = 2 // technical detail
    };

    // Where texts go; may be shared with another thread, so each text is written whole under its lock.
    class CDestination
    {
    public:
        virtual void Write(const QString& text) = 0;
        virtual ~CDestination() = default;

    private:
        friend class CLogger;
        std::mutex m_lock;
    };

    CLogger() = default;
    virtual ~CLogger() = default;
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // One destination per level (not owned); the same one may stand at several levels.
    void AddDestination(int level, CDestination* destination);
    void RemoveDestination(int level);

    void Log(int level, const QString& text);
    // Each destination of the levels receives the text once, then OnLog sees it.
    void LogToLevels(LevelSet levels, const QString& text);

    virtual void OnLog(LevelSet levels, const QString& text);

    static constexpr LevelSet LevelBit(int level)
    {
        return level >= 0 && level < 32 ? LevelSet(1) << level : 0;
    }

private:
    std::map<int, CDestination*> m_destinations;
};
} // namespace pmx
