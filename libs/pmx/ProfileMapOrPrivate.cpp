/*
 * Sends records either to a section of a shared in-memory map or to the base class's profile. The
 * constructor chooses once: a null m_entries means the profile. Stores on the same map and section
 * share one set of entries, so each loads what another has stored.
 */
#include "pmx/ProfileMapOrPrivate.h"

namespace pmx
{
QString CProfileMapOrPrivate::CMapOfEntries::GetValue(const QString& name) const
{
    const auto it = find(name);
    return it == end() ? QString() : it->second;
}

void CProfileMapOrPrivate::CMapOfEntries::SetValue(const QString& name, const QString& text)
{
    // When an equal name exists, only its text is replaced and the key keeps its first spelling.
    insert_or_assign(name, text);
}

std::shared_ptr<CProfileMapOrPrivate::CMapOfEntries>
CProfileMapOrPrivate::CMapOfSections::GetSection(const QString& section)
{
    // For a new section operator[] inserts a null pointer, which is filled through this reference.
    std::shared_ptr<CMapOfEntries>& entries = (*this)[section];
    if (!entries)
        entries = std::make_shared<CMapOfEntries>();
    return entries;
}

CProfileMapOrPrivate::CProfileMapOrPrivate(const std::shared_ptr<CMapOfSections>& map, const QString& section)
    : CProfilePrivate(section), m_entries(map ? map->GetSection(section) : nullptr)
{
}

CProfileMapOrPrivate::~CProfileMapOrPrivate()
{
    // Here, while Store still reaches the map; the base's flush would go to the profile.
    Flush();
}

void CProfileMapOrPrivate::Store(const QString& text)
{
    if (m_entries)
        m_entries->SetValue(GetEntry(), text);
    else
        CProfilePrivate::Store(text);
}

QString CProfileMapOrPrivate::Load()
{
    return m_entries ? m_entries->GetValue(GetEntry()) : CProfilePrivate::Load();
}
} // namespace pmx
