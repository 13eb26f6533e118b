#include "pmx/ProfileRegistryKey.h"

#include "pmx/ProfileKeys.h"

namespace pmx
{
CProfileRegistryKey::CProfileRegistryKey(reg::HKEY root, const QString& subkey,
                                         SECURITY_ATTRIBUTES* /*security*/)
{
    if (reg::RegCreateKeyEx(root, subkey, reg::KEY_ALL_ACCESS, &m_key) == ERROR_SUCCESS)
        return;
    m_key = nullptr;
    if (reg::RegOpenKeyEx(root, subkey, reg::KEY_READ, &m_key) != ERROR_SUCCESS)
        m_key = nullptr;
}

CProfileRegistryKey::~CProfileRegistryKey()
{
    Flush();
    if (m_key)
        reg::RegCloseKey(m_key);
}

void CProfileRegistryKey::Store(const QString& text)
{
    if (m_key)
        reg::SetString(m_key, GetEntry(), text);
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
