#pragma once

namespace pmx
{
// Sets a flag for the life of a scope, however the scope ends; guards against re-entry.
class CScopedFlag
{
public:
    explicit CScopedFlag(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    ~CScopedFlag() { m_flag = false; }
    CScopedFlag(const CScopedFlag&) = delete;
    CScopedFlag& operator=(const CScopedFlag&) = delete;

private:
    bool& m_flag;
};
} // namespace pmx
