#pragma once
// A whole file (or its first part) mapped into memory, so that readers see it as one block of bytes.

#include "win/Types.h"

#include <QString>

#include <cstdint>

namespace file
{
class CFileMapping
{
public:
    // Nothing open; a derived reader opens it later with Open.
    CFileMapping() = default;
    // Opens and maps the file; throws env::CExceptionUser "Unable to open file" with the system's reason.
    CFileMapping(const QString& path, bool bWritable, std::uint64_t dwLength, bool bCreateNew);
    virtual ~CFileMapping();
    CFileMapping(const CFileMapping&) = delete;
    CFileMapping& operator=(const CFileMapping&) = delete;

    // Read-only: the first dwLength bytes, or the whole file when dwLength is 0 or beyond its end; others
    // may read the file meanwhile. Writable: the file is made at least dwLength long (0: as it is), and
    // nobody else of ours opens it meanwhile; bCreateNew starts from an empty file. On failure error
    // holds the system's reason and nothing stays open. Whatever was open before is closed first.
    bool Open(QString& error, const QString& path, bool bWritable, std::uint64_t dwLength, bool bCreateNew);

    // Null when nothing is mapped.
    BYTE* GetData() const { return static_cast<BYTE*>(m_view); }
    std::uint64_t GetLength() const { return m_size; }
    const QString& GetFullPath() const { return m_fullPath; }

private:
    void Close();

    int m_file = -1;
    void* m_view = nullptr;
    std::uint64_t m_mapped = 0;
    std::uint64_t m_size = 0;
    QString m_fullPath;
};
} // namespace file
