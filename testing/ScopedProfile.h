#pragma once
// A profile of the test's own for one scope: the registry in a temporary folder and the application's
// maker and product set to "Pellmark" and "Zelvane"; everything is put back at the end.

#include "pmx/ProfileKeys.h"
#include "registry/Registry.h"

#include <QFile>
#include <QTemporaryDir>

namespace zvtest
{
class CScopedProfile
{
public:
    CScopedProfile()
        : m_savedRegistry(qgetenv("PELLMARK_REGISTRY_DIR")), m_company(pmx::GetProfileCompanyName()),
          m_product(pmx::GetProfileProductName())
    {
        qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(m_folder.path()));
        reg::ResetForTests();
        pmx::SetApplicationProfile(QStringLiteral("Pellmark"), QStringLiteral("Zelvane"));
    }
    ~CScopedProfile()
    {
        reg::ResetForTests();
        qputenv("PELLMARK_REGISTRY_DIR", m_savedRegistry);
        pmx::SetApplicationProfile(m_company, m_product);
    }
    CScopedProfile(const CScopedProfile&) = delete;
    CScopedProfile& operator=(const CScopedProfile&) = delete;

private:
    QTemporaryDir m_folder;
    QByteArray m_savedRegistry;
    QString m_company;
    QString m_product;
};
} // namespace zvtest
