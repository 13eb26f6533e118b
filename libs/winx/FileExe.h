#pragma once
// Executable images opened through a read-only file mapping: CFileExe classifies "MZ" files, CFilePE
// reads PE headers, sections and data directories. The readers proper are in PeImage.h.

#include "file/FileMapping.h"
#include "winx/PeImage.h"

#include <QString>

namespace winx
{
class CFileExe : public file::CFileMapping
{
public:
    ~CFileExe() override = default;

    // Maps the whole file and classifies it; false with the mapping's reason or "Invalid format".
    bool Open(const QString& path, QString& error);
    int GetKind() const { return m_kind; }
    int GetHeaderOffset() const { return m_headerOffset; }

protected:
    std::span<const BYTE> Bytes() const { return {GetData(), std::size_t(GetLength())}; }

private:
    int m_headerOffset = -1;
    int m_kind = kExeUnknownHeader;
};

class CFilePE : public CFileExe
{
public:
    ~CFilePE() override = default;

    // True for a PE image with sound headers; otherwise false with "Not a valid PE file" (or the reason
    // CFileExe::Open gives).
    bool Open(const QString& path, QString& error);

    const BYTE* GetNtHeaders() const { return m_image.GetNtHeaders(); }
    DWORD GetDirectorySize(unsigned index) const { return m_image.GetDirectorySize(index); }
    const BYTE* GetDirectoryData(unsigned index) const { return m_image.GetDirectoryData(index); }
    const BYTE* RvaToPointer(DWORD rva) const { return m_image.RvaToPointer(rva); }
    const CPeImage& GetImage() const { return m_image; }

private:
    CPeImage m_image;
};
} // namespace winx
