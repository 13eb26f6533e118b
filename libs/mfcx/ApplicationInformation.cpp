/*
 * Builds a plain-text diagnostic report about the running program and the system it runs on. The
 * getters read strings from the version record held by the object, while the other sections query
 * modules, folders, the registry and system files afresh on each call. BuildReport joins the
 * sections in a fixed order, and each helper returns finished text with its own line ends, so the
 * pieces are simply appended. Building the report touches the system: the write tests create a
 * temporary file in a folder and may create registry keys.
 */
#include "mfcx/ApplicationInformation.h"

#include "com/Guid.h"
#include "file/StandardFolder.h"
#include "pmx/ProfileKeys.h"
#include "pvc/DateTime.h"
#include "pvc/TimeZone.h"
#include "winx/FileVersionInfo.h"
#include "winx/ModuleDependancyList.h"
#include "winx/ModulePath.h"
#include "winx/PerformanceMonitor.h"
#include "winx/RegistryUtil.h"
#include "winx/SystemRoot.h"
#include "winx/SystemVersion.h"

#include <QDir>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace
{
// The signature of a valid fixed version record.
constexpr DWORD kFixedSignature = 0xFEEF04BD;
// The columns of a dependency line.
constexpr int kColumn = 20;
// Registry listings: every level below the key, binary values cut to this many bytes.
constexpr int kAllLevels = -1;
constexpr unsigned kBinaryBytes = 40;
// What the hardware section shows of a system file.
constexpr qint64 kMaxHardwareBytes = 256 * 1024;

// Knows just the roots this code lists or tests; any other handle shows as "?" rather than failing
// the report.
QString RootName(reg::HKEY root)
{
    if (root == reg::HKEY_CLASSES_ROOT)
        return u"HKEY_CLASSES_ROOT"_s;
    if (root == reg::HKEY_CURRENT_USER)
        return u"HKEY_CURRENT_USER"_s;
    if (root == reg::HKEY_LOCAL_MACHINE)
        return u"HKEY_LOCAL_MACHINE"_s;
    return u"?"_s;
}

// "Registry ROOT\KEY not writable\n", or nothing when the key can be created or opened.
QString TestKeyWritable(reg::HKEY root, const QString& path)
{
    // A missing key may be created by this test, and closing the handle does not remove it again.
    if (const reg::HKEY key = winx::CreateOrOpenKey(root, path))
    {
        reg::RegCloseKey(key);
        return {};
    }
    return u"Registry "_s + RootName(root) + u'\\' + path + u" not writable\n"_s;
}

// The key and everything below it; opened tells whether it could be opened.
QString ListRegistryKey(reg::HKEY root, const QString& path, bool* opened = nullptr)
{
    QString text = u"Registry "_s + RootName(root) + u'\\' + path + u'\n';
    QStringList lines;
    // This handle only answers whether the key opens; the dump below starts again from root and
    // path, so the handle is closed first.
    const reg::HKEY key = winx::OpenKeyForReading(root, path);
    if (opened)
        *opened = key != nullptr;
    if (key)
        reg::RegCloseKey(key);
    winx::DumpRegistryKey(lines, root, path, kAllLevels, kBinaryBytes);
    for (const QString& line : lines)
        text += line + u'\n';
    return text + u'\n';
}

QString Padded(const QString& text)
{
    // Pads but never cuts: "libm.so.6" gets 11 blanks to fill 20 columns, while a name of 20
    // characters or more runs straight into the next column.
    return text.leftJustified(kColumn, u' ');
}
} // namespace

namespace mfcx
{
// Both constructors leave m_version set, and the getters dereference it without a check.
CApplicationInformation::CApplicationInformation() : m_version(std::make_unique<winx::CFileVersionInfo>()) {}

CApplicationInformation::CApplicationInformation(const QString& file)
    : m_version(std::make_unique<winx::CFileVersionInfo>(file))
{
}

CApplicationInformation::~CApplicationInformation() = default;

QString CApplicationInformation::GetFileDescription() const
{
    return m_version->GetString(u"FileDescription"_s);
}

QString CApplicationInformation::GetLegalCopyright() const
{
    return m_version->GetString(u"LegalCopyright"_s);
}

QString CApplicationInformation::GetVersionText() const
{
    // Dotted, as a version reads to a user; the version record keeps its comma form.
    QString text = winx::FormatFileVersion(*m_version).replace(u',', u'.');
    const QString special = m_version->GetString(u"SpecialBuild"_s);
    if (!special.isEmpty())
        text += u' ' + special;
    return text;
}

QString
CApplicationInformation::BuildReport(const QStringList& extraModules,
                                     const std::vector<std::pair<QString, const com::GUID*>>& classes) const
{
    // An empty module name stands for the program itself, so its dependencies come before those of
    // the extra modules. A class with a null id still gets its label, followed by blank lines.
    QString report = GetGeneralSection();
    report += GetDependencyList(QString());
    for (const QString& module : extraModules)
        report += GetDependencyList(module);
    report += u'\n';
    for (const int kind : {5, 6, 7})
        report += TestFolderWritable(file::GetStandardFolder(kind).AsString());
    report += GetRegistrySection();
    for (const auto& [label, id] : classes)
        report += label + u'\n' + (id ? DescribeClass(*id) : QString()) + u"\n\n"_s;
    report += GetHardwareSection();
    return report;
}

QString CApplicationInformation::GetGeneralSection() const
{
    QString text = GetFileDescription() + u'\n';
    text += winx::GetProgramFilePath() + u'\n';
    text += GetVersionText() + u'\n';
    text += GetLegalCopyright() + u'\n';
    // Taken once, so that the time and the zone name describe the same moment.
    const pvc::CDateTime now = pvc::CDateTime::Now();
    constexpr int kAutomaticByDate = 2;
    text += u"System time "_s + now.ToText() + u" UTC\nSystem timezone "_s +
            now.GetZoneDisplayName(pvc::CTimeZone(), kAutomaticByDate) + u'\n';
    text += winx::CSystemVersion().GetDescription() + u' ' + winx::CSystemInfo().GetDescription() + u'\n';
    // Neither touch digitisers nor roaming or mandatory profiles are known to this system.
    text += u"Touch Capabilities: None\n"_s;
    text += u"User Profile: Normal\n"_s;
    winx::CProcessLog log;
    text += winx::CProcessLog::GetHeader() + u'\n' + log.GetLine() + u"\n\n"_s;
    return text;
}

QString CApplicationInformation::GetDependencyList(const QString& module)
{
    const winx::CModuleDependancyList list =
        module.isEmpty() ? winx::CModuleDependancyList() : winx::CModuleDependancyList(module);
    // With no module given, the heading takes the first entry of the list, or stays empty if the
    // list is empty. Only the heading is lowercased; the entries keep their case.
    QString name = module.isEmpty() && list.GetSize() > 0 ? list.GetAt(0) : module;
    QString text = u"Dependency list for "_s + name.toLower() + u'\n';
    for (const QString& entry : list.GetNames())
    {
        const winx::CFileVersionInfo info(entry);
        // Without the signature the numbers of the fixed record mean nothing, so a placeholder
        // fills the column.
        const QString version = info.m_fixed.dwSignature == kFixedSignature ? winx::FormatFileVersion(info)
                                                                            : u"<< No Version >>"_s;
        text += Padded(entry) + Padded(version) + info.GetPath() + u'\n';
    }
    return text;
}

QString CApplicationInformation::TestFolderWritable(const QString& folder)
{
    // Made exclusively under a unique name: an existing file of any name is never opened.
    QTemporaryFile probe(QDir(folder).filePath(QString::fromUtf16(kWritableTestName) + u".XXXXXX.tmp"_s));
    // The empty check must come first: QDir takes an empty path as the current directory, which
    // would then be tested instead. Opening creates the file, and the destructor of probe removes
    // it on return.
    const bool writable = !folder.isEmpty() && probe.open();
    return u"Folder \""_s + folder + (writable ? u"\" is writable\n"_s : u"\" is not writable\n"_s);
}

QString CApplicationInformation::GetRegistrySection()
{
    const QString user = pmx::GetSoftwareKeyPathOfApp();
    const QString machine = pmx::GetSoftwareKeyPath();
    // The write tests run before the listings, so a key they create already appears in them.
    QString text = TestKeyWritable(reg::HKEY_CURRENT_USER, user);
    text += TestKeyWritable(reg::HKEY_LOCAL_MACHINE, machine);
    text += u'\n';
    text += ListRegistryKey(reg::HKEY_CURRENT_USER, user);
    text += ListRegistryKey(reg::HKEY_LOCAL_MACHINE, machine);
    return text;
}

QString CApplicationInformation::FormatClassId(const com::GUID& id)
{
    // Gives 38 characters in lowercase, zero-padded: a Data1 of 0x1A prints as 0000001a. The casts
    // match the unsigned int that %x expects.
    return QString::asprintf("{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", unsigned(id.Data1),
                             unsigned(id.Data2), unsigned(id.Data3), id.Data4[0], id.Data4[1], id.Data4[2],
                             id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
}

QString CApplicationInformation::DescribeClass(const com::GUID& id)
{
    const QString text = FormatClassId(id);
    QString first;
    // The first branch that opens wins. If none does, the CLSID listing is returned, since its
    // heading line makes it non-empty and later listings cannot replace it; the report then still
    // shows which key was sought.
    for (const QString& folder : {u"CLSID\\"_s, u"Interface\\"_s, u"TypeLib\\"_s})
    {
        bool opened = false;
        QString listing = ListRegistryKey(reg::HKEY_CLASSES_ROOT, folder + text, &opened);
        if (opened)
            return listing;
        if (first.isEmpty())
            first = std::move(listing);
    }
    return first;
}

QString CApplicationInformation::GetHardwareSection()
{
    QString text;
    for (const QString& file : {u"/proc/cpuinfo"_s, u"/proc/meminfo"_s})
    {
        text += u"Hardware "_s + file + u'\n';
        // Dropping empty lines closes the gaps between processors in cpuinfo, so a blank line
        // marks only the end of a file's section.
        const QString content = QString::fromUtf8(winx::ReadSystemFile(file, kMaxHardwareBytes));
        for (const QString& line : content.split(u'\n', Qt::SkipEmptyParts))
            text += line + u'\n';
        text += u'\n';
    }
    return text;
}
} // namespace mfcx
