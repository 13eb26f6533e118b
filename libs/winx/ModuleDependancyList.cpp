/*
 * Walks import tables from module to module: ReadImportedModules lists one file's imports,
 * FindModulePath turns a name into a file, and the private Add joins the two recursively to fill
 * m_names.
 */
#include "winx/ModuleDependancyList.h"

#include "file/FileMapping.h"
#include "winx/ElfImage.h"
#include "winx/ModulePath.h"
#include "winx/PeImage.h"

#include <QFileInfo>

namespace winx
{
QStringList ReadImportedModules(const QString& path)
{
    file::CFileMapping mapping;
    QString error;
    if (path.isEmpty() || !mapping.Open(error, path, false, 0, false) || !mapping.GetData())
        return {};
    const std::span<const BYTE> bytes(mapping.GetData(), std::size_t(mapping.GetLength()));
    CPeImage pe;
    if (pe.Parse(bytes))
        return pe.GetImportNames();
    CElfImage elf;
    if (elf.Parse(bytes))
        return elf.GetNeeded();
    return {};
}

CModuleDependancyList::CModuleDependancyList()
{
    const QString program = GetProgramFilePath();
    if (!program.isEmpty())
        Add(QFileInfo(program).fileName());
}

CModuleDependancyList::CModuleDependancyList(const QString& module)
{
    // An unknown starting module leaves the list empty, whereas an imported name that cannot be
    // found is still listed by Add.
    if (!FindModulePath(module).isEmpty())
        Add(module);
}

void CModuleDependancyList::Add(const QString& name)
{
    Add(name, 0);
}

void CModuleDependancyList::Add(const QString& name, int depth)
{
    // The duplicate check also ends cycles: if A imports B and B imports A, the second A returns
    // here.
    if (name.isEmpty() || m_names.contains(name, Qt::CaseInsensitive) || m_names.size() >= kMaxModules)
        return;
    m_names.append(name);
    // A module at depth 64 is listed, but its imports are not read.
    if (depth >= kMaxDepth)
        return;
    // The file is closed before its imports are followed, so a deep chain holds no mappings open.
    const QStringList imports = ReadImportedModules(FindModulePath(name));
    for (const QString& imported : imports)
        Add(imported, depth + 1);
}
} // namespace winx
