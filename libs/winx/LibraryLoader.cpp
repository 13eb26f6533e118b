/*
 * Holds one dlopen handle from construction to destruction, so an address from GetProcAddress must
 * not be used once its loader is gone.
 */
#include "winx/LibraryLoader.h"

#include "env/Exception.h"

#include <QFile>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace winx
{
CLibraryLoader::CLibraryLoader(const QString& name)
{
    dlerror(); // the reason read below must be this call's
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols out of later lookups by others.
    m_module = dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module)
    {
        const char* reason = dlerror();
        throw env::CExceptionUser(u"Failed to load library "_s + name,
                                  reason ? QString::fromLocal8Bit(reason) : QString(), __FILE__, __LINE__);
    }
}

CLibraryLoader::~CLibraryLoader()
{
    if (m_module)
        dlclose(m_module);
}

void* CLibraryLoader::GetProcAddress(const char* name) const
{
    return m_module && name ? dlsym(m_module, name) : nullptr;
}
} // namespace winx
