#include "pmx/ProfilePrivate.h"

#include "pmx/ProfileKeys.h"
#include "pmx/ProfileWriteFailure.h"
#include "registry/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace pmx
{
namespace
{
// The registry holds the profile once the application has named its maker.
bool UsesRegistry()
{
    return !GetProfileCompanyName().isEmpty();
}

QString SectionKeyPath(const QString& section)
{
    return u"Software\\"_s + GetProfileCompanyName() + u'\\' + GetProfileProductName() + u'\\' + section;
}

QString IniFilePath()
{
    QString name = GetProfileProductName();
    if (name.isEmpty())
        name = QFileInfo(QFile::symLinkTarget(u"/proc/self/exe"_s)).completeBaseName();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name + u".ini"_s;
}

// The INI file keeps texts exactly (QSettings escapes what its format could not hold), so a record needs
// no protection of its quotes or spaces.
QString IniKey(const QString& section, const QString& entry)
{
    return section + u'/' + entry;
}
} // namespace

CProfilePrivate::CProfilePrivate(const QString& section) : m_section(section) {}

CProfilePrivate::~CProfilePrivate()
{
    Flush();
}

void CProfilePrivate::Store(const QString& text)
{
    if (!UsesRegistry())
    {
        const QString path = IniFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(IniKey(m_section, GetEntry()), text);
        ini.sync();
        return;
    }
    reg::HKEY key = nullptr;
    const auto create = [&]
    {
        return reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, SectionKeyPath(m_section),
                                   reg::KEY_READ | reg::KEY_WRITE, &key);
    };
    DWORD status = create();
    // A damaged settings file is set aside by the access that meets it, and a new one begun.
    if (status == ERROR_BADDB)
        status = create();
    if (status == ERROR_SUCCESS)
    {
        status = reg::SetString(key, GetEntry(), text);
        // The write reaches the file when the key is closed, and may fail there.
        const DWORD closed = reg::RegCloseKey(key);
        if (status == ERROR_SUCCESS)
            status = closed;
    }
    NoteProfileWrite(reg::HKEY_CURRENT_USER, status);
}

QString CProfilePrivate::Load()
{
    if (!UsesRegistry())
    {
        const QSettings ini(IniFilePath(), QSettings::IniFormat);
        return ini.value(IniKey(m_section, GetEntry())).toString();
    }
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, SectionKeyPath(m_section), reg::KEY_READ, &key) !=
        ERROR_SUCCESS)
        return QString();
    QString text;
    if (reg::QueryString(key, GetEntry(), &text) != ERROR_SUCCESS)
        text.clear();
    reg::RegCloseKey(key);
    return text;
}

CProfilePrivateDebug::CProfilePrivateDebug() : CProfilePrivate(u"Debug"_s) {}
} // namespace pmx
