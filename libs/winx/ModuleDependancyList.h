#pragma once
// The modules a program or library depends on, found by following import tables (PE) or needed-library
// entries (ELF) from module to module, depth first. Names appear as the tables write them, each once
// (compared without regard to case), the starting module first. Modules loaded at run time by name, or
// imported only through delay-load tables, do not appear; a module that cannot be found or read is a leaf.

#include <QString>
#include <QStringList>

namespace winx
{
class CModuleDependancyList
{
public:
    // A damaged or hostile chain of images stops here rather than exhausting the stack or memory.
    static constexpr int kMaxDepth = 64;
    static constexpr qsizetype kMaxModules = 4096;

    // The program itself.
    CModuleDependancyList();
    // A named module, found with FindModulePath; nothing is listed when it cannot be found.
    explicit CModuleDependancyList(const QString& module);

    void Add(const QString& name);

    qsizetype GetSize() const { return m_names.size(); }
    const QString& GetAt(qsizetype index) const { return m_names.at(index); }
    const QStringList& GetNames() const { return m_names; }

private:
    void Add(const QString& name, int depth);

    QStringList m_names;
};

// The module names one image file imports, in table order; empty when it is neither PE nor ELF or has none.
QStringList ReadImportedModules(const QString& path);
} // namespace winx
