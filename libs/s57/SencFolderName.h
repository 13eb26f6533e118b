#pragma once
// The files of a cell store folder. A store copied from another system may differ in letter case, so a
// path that does not exist as built is looked up component by component without regard to case.

#include "file/FileName.h"
#include "file/FolderName.h"

namespace s57
{
struct SCellKey;

class CSencFolderName
{
public:
    CSencFolderName() = default;
    explicit CSencFolderName(const file::CFolderName& folder) : m_folder(folder) {}

    const file::CFolderName& Path_Senc() const noexcept { return m_folder; }
    file::CFileName Path_Properties() const;
    file::CFileName Path_MetaData() const;
    file::CFileName Path_Directory() const;
    // cells/<product short name>/<usage byte>/<NAME>/; empty for a name that is not safe in a path.
    file::CFolderName Path_CellFolder(const SCellKey& key) const;
    file::CFileName Path_CellCurrent(const SCellKey& key) const;
    file::CFileName Path_CellPrevious(const SCellKey& key) const;
    file::CFileName Path_CellCoverage(const SCellKey& key) const;
    // The properties file exists.
    bool IsValid() const;

private:
    file::CFileName CellFile(const SCellKey& key, const char16_t* extension) const;
    file::CFolderName m_folder;
};

// The path below folder as it exists, matching each missing component without regard to case; the
// path as given when no match exists.
QString FindPathIgnoringCase(const file::CFolderName& folder, const QString& relative);
} // namespace s57
