/*
 * Gives settings records a name and typed access to single values in them. A get selects the
 * entry, reads its first token and can queue that value to be written back; a set queues one
 * token.
 */
#include "pmx/ProfileRegistry.h"

namespace pmx
{
CProfileRegistry::CProfileRegistry() = default;

CProfileRegistry::~CProfileRegistry() = default;

void CProfileRegistry::SetEntry(const QString& name)
{
    // Flushing comes first because a store's Store asks GetEntry for the name: the pending text
    // still belongs to the old entry.
    Flush();
    m_entry = name;
}

QString CProfileRegistry::GetString(const QString& name, const QString& defaultValue, bool writeBack)
{
    SetEntry(name);
    const QString value = ReadString(defaultValue);
    if (writeBack)
    {
        // The read left the record in its reading state, in which written tokens are never stored;
        // selecting again starts it afresh.
        SetEntry(name);
        WriteString(value);
    }
    return value;
}

int CProfileRegistry::GetInt(const QString& name, int defaultValue, bool writeBack)
{
    SetEntry(name);
    const int value = ReadInt(defaultValue);
    if (writeBack)
    {
        SetEntry(name);
        WriteInt(value);
    }
    return value;
}

double CProfileRegistry::GetDouble(const QString& name, double defaultValue, bool writeBack)
{
    SetEntry(name);
    const double value = ReadDouble(defaultValue);
    if (writeBack)
    {
        SetEntry(name);
        WriteDouble(value);
    }
    return value;
}

bool CProfileRegistry::GetBool(const QString& name, bool defaultValue, bool writeBack)
{
    SetEntry(name);
    const bool value = ReadBool(defaultValue);
    if (writeBack)
    {
        SetEntry(name);
        WriteBool(value);
    }
    return value;
}

void CProfileRegistry::SetInt(const QString& name, int value)
{
    SetEntry(name);
    WriteInt(value);
}

void CProfileRegistry::SetDouble(const QString& name, double value)
{
    SetEntry(name);
    WriteDouble(value);
}

void CProfileRegistry::SetBool(const QString& name, bool value)
{
    SetEntry(name);
    WriteBool(value);
}
} // namespace pmx
