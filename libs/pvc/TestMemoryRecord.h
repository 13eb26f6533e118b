#pragma once
// For tests only: a settings record that keeps what it stores, to be read back.

#include "pmx/ProfileString.h"

#include <QString>

#include <utility>

namespace pvctest
{
class CMemoryRecord : public pmx::CProfileString
{
public:
    explicit CMemoryRecord(QString text = {}) : m_stored(std::move(text)) {}
    const QString& Stored() const { return m_stored; }

protected:
    void Store(const QString& text) override { m_stored = text; }
    QString Load() override { return m_stored; }

private:
    QString m_stored;
};
} // namespace pvctest
