// Registers the prediction server library for the current user, as a system's server registration tool
// does: loads the library and calls its DllInstall with the command "user".
//   zv-regsvr [-u] <library>               register (-u: unregister) for the current user
//   zv-regsvr --machine-default <key> <name> <text> [--replacing <old>] [<pattern> ...]
//                                          stores the text as the machine-wide value <name> of
//                                          HKEY_LOCAL_MACHINE\<key> unless the value is already there;
//                                          with file patterns (*.tides), a value naming a folder that
//                                          holds no such file any more is replaced too, and so is the
//                                          folder <old> (the value this tool wrote before)
// Exit codes: 0 done (for --machine-default: "written", "kept", or "replaced " and the old value on
// standard output), 1 failure, 2 the machine hive may not be written by this user.
#include "registry/Registry.h"
#include "win/Types.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <dlfcn.h>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace
{
int Fail(const QString& text, int code = 1)
{
    std::fputs((u"zv-regsvr: "_s + text + u'\n').toUtf8().constData(), stderr);
    return code;
}

int Usage()
{
    return Fail(u"usage: zv-regsvr [-u] <library> | "
                u"zv-regsvr --machine-default <key> <name> <text> [--replacing <old>] [<pattern> ...]"_s);
}

QString Hex(std::uint32_t value)
{
    return u"0x%1"_s.arg(qulonglong(value), 8, 16, QChar(u'0'));
}

int Install(const QString& library, bool install)
{
    void* handle = ::dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Fail(u"cannot load %1: %2"_s.arg(library, QString::fromLocal8Bit(::dlerror())));
    using DllInstall = HRESULT (*)(BOOL, const char16_t*);
    const auto entry = reinterpret_cast<DllInstall>(::dlsym(handle, "DllInstall"));
    if (!entry)
        return Fail(u"%1 has no DllInstall"_s.arg(library));
    // The access that meets a damaged hive sets it aside and fails; a look at each hive first lets the
    // registration go into the new one.
    for (const reg::HKEY root : {reg::HKEY_CURRENT_USER, reg::HKEY_LOCAL_MACHINE})
    {
        reg::HKEY key = nullptr;
        if (reg::RegOpenKeyEx(root, u"Software"_s, reg::KEY_READ, &key) == ERROR_SUCCESS)
            reg::RegCloseKey(key);
    }
    const HRESULT hr = entry(install ? 1 : 0, u"user");
    // The registration's writes reach the hive file before the report.
    const DWORD flushed = reg::RegFlushKey(reg::HKEY_CURRENT_USER);
    if (hr < 0)
        return Fail(u"DllInstall(%1, \"user\") failed: %2"_s.arg(install ? u"TRUE"_s : u"FALSE"_s,
                                                                 Hex(std::uint32_t(hr))));
    if (flushed != ERROR_SUCCESS)
        return Fail(
            u"the user registry could not be written: %1 %2"_s.arg(flushed).arg(reg::LastHiveProblem()));
    std::printf("%s\n", install ? "registered for this user" : "unregistered for this user");
    return 0;
}

// A folder that holds no file matching the patterns, or no folder at all, holds no data.
bool HoldsData(const QString& folder, const QStringList& patterns)
{
    return !folder.isEmpty() && !QDir(folder).entryList(patterns, QDir::Files).isEmpty();
}

bool SameFolder(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QDir::cleanPath(a) == QDir::cleanPath(b);
}

int MachineDefault(const QString& key, const QString& name, const QString& text, const QString& replacing,
                   const QStringList& patterns)
{
    reg::HKEY handle = nullptr;
    QString stale;
    DWORD result = reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_QUERY_VALUE, &handle);
    // A damaged hive is set aside by the access that meets it; the next one finds the new hive.
    if (result == ERROR_BADDB)
        result = reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_QUERY_VALUE, &handle);
    if (result == ERROR_SUCCESS)
    {
        QString present;
        result = reg::QueryString(handle, name, &present);
        reg::RegCloseKey(handle);
        // Any value of that name, even of another type, is the machine's own choice, unless it names a
        // folder whose data is gone (a deleted clone's).
        if (result == ERROR_SUCCESS &&
            ((!patterns.isEmpty() && !HoldsData(present, patterns)) || SameFolder(present, replacing)))
            stale = present.isEmpty() ? u"\"\""_s : present;
        else if (result != ERROR_FILE_NOT_FOUND)
        {
            std::printf("kept\n");
            return 0;
        }
    }
    else if (result != ERROR_FILE_NOT_FOUND)
        return Fail(u"HKEY_LOCAL_MACHINE\\%1 cannot be read: %2 %3"_s.arg(key).arg(result).arg(
            reg::LastHiveProblem()));
    result = reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_SET_VALUE, &handle);
    if (result == ERROR_SUCCESS)
    {
        result = reg::SetString(handle, name, text);
        const DWORD closed = reg::RegCloseKey(handle);
        if (result == ERROR_SUCCESS)
            result = closed;
    }
    if (result == ERROR_ACCESS_DENIED)
        return Fail(u"the machine registry may not be written by this user"_s, 2);
    if (result != ERROR_SUCCESS)
        return Fail(
            u"HKEY_LOCAL_MACHINE\\%1 \"%2\" cannot be written: %3 %4"_s.arg(key, name).arg(result).arg(
                reg::LastHiveProblem()));
    if (stale.isEmpty())
        std::printf("written\n");
    else
        std::printf("replaced %s\n", stale.toLocal8Bit().constData());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.value(0) == u"--machine-default"_s)
    {
        QString replacing;
        if (args.value(4) == u"--replacing"_s)
        {
            if (args.size() < 6 || args[5].isEmpty())
                return Usage();
            replacing = args[5];
            args.remove(4, 2);
        }
        return args.size() >= 4 && !args[1].isEmpty() && !args[2].isEmpty()
                   ? MachineDefault(args[1], args[2], args[3], replacing, args.mid(4))
                   : Usage();
    }
    const bool uninstall = args.value(0) == u"-u"_s;
    if (uninstall)
        args.removeFirst();
    if (args.size() != 1 || args[0].isEmpty() || args[0].startsWith(u'-'))
        return Usage();
    return Install(args[0], !uninstall);
}
