// Arbitrary bytes as a per-port user data file: no crash; a file that loads saves and loads back to the
// same records; a refused file leaves the good file it was saved over intact in ".damaged".
#include "doc/Store.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// Bit for bit, so NaN compares equal to itself.
bool Same(const pvc::CDistance& a, const pvc::CDistance& b)
{
    return std::bit_cast<std::uint64_t>(Metres(a)) == std::bit_cast<std::uint64_t>(Metres(b));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fuzz.ppd"));
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            std::abort();
    }
    hv::CPortDataMap map;
    const bool loaded = map.Load(path);
    if (loaded == map.IsFileDamaged())
        std::abort();
    if (!map.Save(path))
        std::abort();
    if (!loaded && ReadAll(path + QStringLiteral(".damaged")) != input)
        std::abort();
    hv::CPortDataMap back;
    if (!back.Load(path) || back.GetCount() != map.GetCount())
        std::abort();
    for (const auto& [key, record] : map.GetElements())
    {
        const hv::CStore* other = back.Find(key);
        if (!other || other->m_aboveHat != record->m_aboveHat || other->m_depthSign != record->m_depthSign ||
            !Same(other->m_obstruction, record->m_obstruction) || !Same(other->m_shallowestDepth, record->m_shallowestDepth) ||
            !Same(other->m_hat, record->m_hat) || !Same(other->m_mhw, record->m_mhw))
            std::abort();
    }
    QFile::remove(path + QStringLiteral(".damaged"));
    return 0;
}
