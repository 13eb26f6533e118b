#pragma once
// A shared library loaded by name for the lifetime of its owner.

#include <QString>

namespace winx
{
class CLibraryLoader
{
public:
    // Throws env::CExceptionUser "Failed to load library <name>" with the loader's reason as details.
    explicit CLibraryLoader(const QString& name);
    ~CLibraryLoader();
    CLibraryLoader(const CLibraryLoader&) = delete;
    CLibraryLoader& operator=(const CLibraryLoader&) = delete;

    // The address of an exported symbol; null when the library has none of that name.
    void* GetProcAddress(const char* name) const;

private:
    void* m_module = nullptr;
};
} // namespace winx
