#pragma once
// Settings records in any registry key, and the machine-wide settings of the product. The key is opened
// at construction: created with all access when possible, else opened for reading (an ordinary user under
// HKEY_LOCAL_MACHINE), else the store has no key. Without a key every read is empty (so every typed read
// gives its default) and every write does nothing; a write the registry refuses (at the write or at the
// close) is told once per run as pmx::NoteProfileWrite does, unless the key is the machine's. Entries
// are REG_SZ values; a REG_EXPAND_SZ value reads as it stands, a value of any other type reads as missing.

#include "pmx/ProfileRegistry.h"
#include "registry/Registry.h"
#include "win/Types.h"

#include <QString>

namespace pmx
{
class CProfileRegistryKey : public CProfileRegistry
{
public:
    // The security attributes are accepted and ignored.
    CProfileRegistryKey(reg::HKEY root, const QString& subkey, SECURITY_ATTRIBUTES* security = nullptr);
    // Stores a pending record, then closes the key.
    ~CProfileRegistryKey() override;

    // Null when the key could be neither created nor opened.
    reg::HKEY GetKey() const { return m_key; }

protected:
    void Store(const QString& text) override;
    QString Load() override;

private:
    reg::HKEY m_root;
    reg::HKEY m_key = nullptr;
    DWORD m_createError = ERROR_SUCCESS; // why the key could not be opened for writing
};

// HKEY_LOCAL_MACHINE\<pmx::GetSoftwareKeyPath()>\<suffix>, e.g. the suffix "S57 Chart Settings".
class CProfileLocalMachine : public CProfileRegistryKey
{
public:
    explicit CProfileLocalMachine(const QString& suffix);
};
} // namespace pmx
