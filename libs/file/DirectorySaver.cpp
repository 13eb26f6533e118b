#include "file/DirectorySaver.h"

#include <QFile>

#include <unistd.h>

#include <memory>

namespace file
{
namespace
{
QString CurrentDirectory()
{
    // getcwd fails for a directory that was removed meanwhile: nothing is remembered then.
    std::unique_ptr<char, decltype(&::free)> path(::getcwd(nullptr, 0), &::free);
    return path ? QFile::decodeName(path.get()) : QString();
}
} // namespace

CDirectorySaver::CDirectorySaver(const QString& folder) : m_saved(CurrentDirectory())
{
    if (!folder.isEmpty())
    {
        QString path = folder;
        path.replace(u'\\', u'/');
        // Whether it worked is not asked: the caller goes on in whatever directory is current.
        [[maybe_unused]] const int result = ::chdir(QFile::encodeName(path).constData());
    }
}

CDirectorySaver::~CDirectorySaver()
{
    if (!m_saved.isEmpty())
    {
        [[maybe_unused]] const int result = ::chdir(QFile::encodeName(m_saved).constData());
    }
}
} // namespace file
