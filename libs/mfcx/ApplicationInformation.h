#pragma once
// Short texts from the running program's own version record, for the splash, the about box and page
// footers; and the technical report of support messages: versions, the program's path, the libraries
// the program and further named modules need, whether the folders and settings keys it writes to are
// writable, its settings, the registration of named classes, and the machine.

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace com
{
struct GUID;
}

namespace winx
{
class CFileVersionInfo;
}

namespace mfcx
{
class CApplicationInformation
{
public:
    // The program's own file.
    CApplicationInformation();
    // The named module or file (tests).
    explicit CApplicationInformation(const QString& file);
    virtual ~CApplicationInformation();
    CApplicationInformation(const CApplicationInformation&) = delete;
    CApplicationInformation& operator=(const CApplicationInformation&) = delete;

    // The "FileDescription" string; empty when absent.
    virtual QString GetFileDescription() const;
    // The technical report for support messages; empty here, the application's own class builds one
    // with BuildReport.
    virtual QString GetReport() const { return {}; }
    // The "LegalCopyright" string; empty when absent.
    QString GetLegalCopyright() const;
    // "major.minor.build.revision", then " " and the "SpecialBuild" string when there is one.
    QString GetVersionText() const;

    // The report, for the application's own class: the dependency lists of the program and then of every
    // extra module (file names), and a section for every labelled class id. Built anew on every call;
    // it touches the disk and the registry, so callers show the wait cursor.
    QString BuildReport(const QStringList& extraModules,
                        const std::vector<std::pair<QString, const com::GUID*>>& classes) const;

    // The report's parts.
    QString GetGeneralSection() const;
    // The libraries a module needs, the module first (none: the program); one line per library: name and
    // version each padded to 20 characters, then the path.
    static QString GetDependencyList(const QString& module);
    // "Folder "F" is writable" or "... is not writable", tested with a file of a unique name made
    // exclusively in the folder and removed again, so no file of the user's is ever touched.
    static QString TestFolderWritable(const QString& folder);
    static QString GetRegistrySection();
    // The listing of the first of the class's CLSID, Interface and TypeLib keys that exists.
    static QString DescribeClass(const com::GUID& id);
    static QString GetHardwareSection();
    // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower case.
    static QString FormatClassId(const com::GUID& id);

    // The first part of the test file's name in the folder test.
    static constexpr const char16_t* kWritableTestName = u"Testing_for_writable_file";

private:
    std::unique_ptr<winx::CFileVersionInfo> m_version;
};
} // namespace mfcx
