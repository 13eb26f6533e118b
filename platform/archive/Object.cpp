/*
 * Keeps the process-wide list of run-time class records and answers questions about them. Each
 * record adds itself to the list in its constructor and removes itself in its destructor, both
 * under the registry's mutex, and FromName searches the same list under that lock. Kinship between
 * classes is not looked up there: it follows the base pointers from record to record.
 */
#include "archive/Object.h"

#include <algorithm>
#include <mutex>

namespace arch
{
namespace
{
// Records register while static objects are built, possibly from a library loaded later, so the list
// is built on first use and guarded.
struct Registry
{
    std::mutex mutex;
    std::vector<const CRuntimeClass*> classes;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// Returns a view into the caller's characters, not a copy. For "s57::CCell" rfind gives 3, so five
// characters go and "CCell" remains; a name without "::" is kept whole.
std::string_view StoredName(const char* className)
{
    std::string_view name(className);
    const auto colon = name.rfind("::");
    if (colon != std::string_view::npos)
        name.remove_prefix(colon + 2);
    return name;
}
} // namespace

// The cast to WORD drops the versionable bit, which is kept apart: 0x80000001 gives schema 1 and
// m_versionable true.
CRuntimeClass::CRuntimeClass(const char* className, UINT schema, Factory factory,
                             const CRuntimeClass* baseClass)
    : m_className(StoredName(className)), m_schema(static_cast<WORD>(schema)),
      m_versionable((schema & VersionableSchema) != 0), m_factory(factory), m_baseClass(baseClass)
{
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.classes.push_back(this);
}

CRuntimeClass::~CRuntimeClass()
{
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.mutex);
    std::erase(registry.classes, this);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_factory ? m_factory() : nullptr;
}

// Compares record addresses, not names, so classes sharing a stored name stay distinct. A null
// baseClass gives false, because the loop ends before comparing null.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* baseClass) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_baseClass)
        if (c == baseClass)
            return true;
    return false;
}

std::vector<const CRuntimeClass*> CRuntimeClass::FromName(std::string_view className)
{
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.mutex);
    std::vector<const CRuntimeClass*> found;
    for (const CRuntimeClass* c : registry.classes)
        if (c->m_className == className)
            found.push_back(c);
    return found;
}

static const CRuntimeClass s_objectClass("CObject", CRuntimeClass::NotSerializable, nullptr, nullptr);

const CRuntimeClass* CObject::GetThisClass()
{
    return &s_objectClass;
}

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &s_objectClass;
}

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* runtimeClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}
} // namespace arch
