#pragma once
// A profile of the test's own for one scope: a TemporaryRegistry and the application's maker and product
// set to "Pellmark" and "Zelvane"; everything is put back at the end.

#include "pmx/ProfileKeys.h"
#include "testing/TemporaryRegistry.h"

namespace zvtest
{
class CScopedProfile
{
public:
    CScopedProfile() : m_company(pmx::GetProfileCompanyName()), m_product(pmx::GetProfileProductName())
    {
        pmx::SetApplicationProfile(QStringLiteral("Pellmark"), QStringLiteral("Zelvane"));
    }
    ~CScopedProfile() { pmx::SetApplicationProfile(m_company, m_product); }
    CScopedProfile(const CScopedProfile&) = delete;
    CScopedProfile& operator=(const CScopedProfile&) = delete;

private:
    TemporaryRegistry m_registry;
    QString m_company;
    QString m_product;
};
} // namespace zvtest
