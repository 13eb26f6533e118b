#include "pmx/ProfileRegistryKey.h"

#include "pmx/ProfileKeys.h"
#include "pmx/ProfileWriteFailure.h"

namespace pmx
{
CProfileRegistryKey::CProfileRegistryKey(reg::HKEY root, const QString& subkey,
                                         SECURITY_ATTRIBUTES* /*security*/)
    : m_root(root)
{
    m_createError = reg::RegCreateKeyEx(root, subkey, reg::KEY_ALL_ACCESS, &m_key);
    // A damaged settings file is set aside by the access that meets it, and a new one begun.
    if (m_createError == ERROR_BADDB)
        m_createError = reg::RegCreateKeyEx(root, subkey, reg::KEY_ALL_ACCESS, &m_key);
    if (m_createError == ERROR_SUCCESS)
        return;
    m_key = nullptr;
    if (reg::RegOpenKeyEx(root, subkey, reg::KEY_READ, &m_key) != ERROR_SUCCESS)
        m_key = nullptr;
}

CProfileRegistryKey::~CProfileRegistryKey()
{
    Flush();
    if (m_key)
    {
        // The key's writes reach the file when it is closed, and may fail there.
        const DWORD closed = reg::RegCloseKey(m_key);
        if (m_createError == ERROR_SUCCESS)
            NoteProfileWrite(m_root, closed);
    }
}

void CProfileRegistryKey::Store(const QString& text)
{
    if (m_createError != ERROR_SUCCESS)
        NoteProfileWrite(m_root, m_createError);
    else if (m_key)
        NoteProfileWrite(m_root, reg::SetString(m_key, GetEntry(), text));
}

QString CProfileRegistryKey::Load()
{
    QString text;
    if (!m_key || reg::QueryString(m_key, GetEntry(), &text) != ERROR_SUCCESS)
        return QString();
    return text;
}

CProfileLocalMachine::CProfileLocalMachine(const QString& suffix)
    : CProfileRegistryKey(reg::HKEY_LOCAL_MACHINE, GetSoftwareKeyPath() + u'\\' + suffix)
{
}
} // namespace pmx
