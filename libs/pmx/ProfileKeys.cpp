/*
 * Keeps one process-wide pair of names behind a mutex and joins them with backslashes into key
 * paths. The getters hand out copies, so callers hold no lock while they build a path.
 */
#include "pmx/ProfileKeys.h"

#include <mutex>

namespace pmx
{
namespace
{
struct ApplicationProfile
{
    std::mutex mutex;
    QString registryKey;
    QString profileName;
};

// Set on the start-up thread, read from any thread.
ApplicationProfile& Profile()
{
    // Built on the first call, so it is ready even for a caller that runs during static
    // initialization.
    static ApplicationProfile profile;
    return profile;
}

QString RegistryKey()
{
    ApplicationProfile& p = Profile();
    const std::lock_guard lock(p.mutex);
    // The returned copy is made before the guard releases the mutex, so a concurrent set cannot
    // change it halfway.
    return p.registryKey;
}

QString ProfileName()
{
    ApplicationProfile& p = Profile();
    const std::lock_guard lock(p.mutex);
    return p.profileName;
}
} // namespace

void SetApplicationProfile(const QString& registryKey, const QString& profileName)
{
    ApplicationProfile& p = Profile();
    const std::lock_guard lock(p.mutex);
    p.registryKey = registryKey;
    p.profileName = profileName;
}

QString GetProfileCompanyName()
{
    return RegistryKey();
}

QString GetProfileProductName()
{
    return ProfileName();
}

QString GetProfileKeyPath()
{
    return GetProfileCompanyName() + u'\\' + GetProfileProductName() + u'\\';
}

QString GetSoftwareKeyPath()
{
    return QStringLiteral("SOFTWARE\\") + GetProfileCompanyName() + u'\\' + GetProfileProductName();
}

QString GetSoftwareKeyPathOfApp()
{
    return QStringLiteral("SOFTWARE\\") + RegistryKey() + u'\\' + ProfileName();
}
} // namespace pmx
