#pragma once
// A temporary cell store for the store's tests: a profile of the test's own (the memory threshold
// setting), a folder written by the store writer, a fake memory probe and a log that counts its lines.

#include "pmx/Logger.h"
#include "s57/SencState.h"
#include "testing/ScopedProfile.h"
#include "testing/senc/SencWriter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <vector>

namespace s57test
{
inline std::atomic<unsigned> g_memoryUse{0};
inline unsigned FakeMemoryUse()
{
    return g_memoryUse;
}

// Lines logged, kept for the test to read.
class CLogLines : public pmx::CLogger::CDestination
{
public:
    void Write(const QString& text) override
    {
        std::lock_guard lock(m_lock);
        m_lines.push_back(text);
    }
    std::vector<QString> Lines()
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<QString> m_lines;
};

// A rectangle in whole degrees.
inline geo::SCylRect Degrees(int s, int w, int n, int e)
{
    geo::SCylRect r;
    r.Set(n * 10000000, s * 10000000, e * 10000000, w * 10000000, 10000000);
    return r;
}

class SencStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        folder = m_dir.path() + QStringLiteral("/store/");
        m_previousProbe = s57::SetSencMemoryProbe(&FakeMemoryUse);
        g_memoryUse = 0;
        log.AddDestination(0, &lines);
    }
    void TearDown() override { s57::SetSencMemoryProbe(m_previousProbe); }

    // The cell file of the committed GDAL test cell, made once.
    static const QByteArray& GdalCell()
    {
        static const QByteArray bytes = zvtest::senc::CellFileOf(QStringLiteral("testing/iso8211/cells/gdal-cell.000"));
        return bytes;
    }

    zvtest::senc::SCell Cell(const QString& name, s57::SUsage usage, const geo::SCylRect& extent,
                             std::int32_t scale = 50000)
    {
        zvtest::senc::SCell c;
        c.name = name;
        c.usage = usage;
        c.extent = extent;
        c.scale = scale;
        c.current = GdalCell();
        return c;
    }

    void Write(const std::vector<zvtest::senc::SCell>& cells, const QByteArray& properties = "scan pace = 0\n",
               const QByteArray& metadata = {})
    {
        ASSERT_TRUE(zvtest::senc::WriteStore(folder, cells, properties, metadata));
    }

    std::shared_ptr<s57::CSencState> Build()
    {
        return std::make_shared<s57::CSencState>(folder, QString(), 0, failures);
    }

    zvtest::CScopedProfile profile;
    QString folder;
    pmx::CLogger log;
    CLogLines lines;
    std::shared_ptr<s57::CSencLoadFailures> failures = std::make_shared<s57::CSencLoadFailures>(&log);

private:
    QTemporaryDir m_dir;
    s57::SencMemoryProbe m_previousProbe = nullptr;
};
} // namespace s57test
