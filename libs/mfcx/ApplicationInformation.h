#pragma once
// Short texts from the running program's own version record, for the splash, the about box and page
// footers.

#include <QString>

#include <memory>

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

private:
    std::unique_ptr<winx::CFileVersionInfo> m_version;
};
} // namespace mfcx
