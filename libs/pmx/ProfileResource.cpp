/*
 * Serves one string table entry as a record of tokens; a missing string loads as empty, so reads
 * give defaults.
 */
#include "pmx/ProfileResource.h"

#include "pmx/StringResource.h"

namespace pmx
{
CProfileResource::CProfileResource(UINT stringId) : m_stringId(stringId) {}

CProfileResource::~CProfileResource() = default;

void CProfileResource::Store(const QString& /*text*/) {}

QString CProfileResource::Load()
{
    QString text;
    if (!LoadStringResource(m_stringId, text))
        text.clear();
    return text;
}
} // namespace pmx
