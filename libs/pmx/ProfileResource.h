#pragma once
// A settings record read from the program's string table (pmx::RegisterStringResources): tables of
// settings compiled into the program. Writing has no effect, and the destructor stores nothing.

#include "pmx/ProfileString.h"
#include "win/Types.h"

#include <QString>

namespace pmx
{
class CProfileResource : public CProfileString
{
public:
    explicit CProfileResource(UINT stringId);
    ~CProfileResource() override;

    UINT GetStringId() const { return m_stringId; }

protected:
    // Does nothing.
    void Store(const QString& text) override;
    // The string; empty when the table has none.
    QString Load() override;

private:
    UINT m_stringId;
};
} // namespace pmx
