#pragma once
// A text file as a sequence of settings records, one a line (filters, feature tables). Lines end in
// CR LF, the last line has none; text is UTF-8 (a file that is not UTF-8 is read through pmx::DecodeText,
// so older files in a Windows code page, or UTF-16 with its mark, still read). A record reads back as it
// was written: line feeds and carriage returns inside it are escaped with the control character DLE
// (U+0010): DLE "n", DLE "r", and DLE DLE for DLE itself. A missing folder of the file is created.
//
// Reading: the first read of a record takes the next line; read the first record right after
// construction, call NextRecord before each further one and stop when it returns false.
// Writing: write a record's tokens, NextRecord ends the line, Close (or the destructor) stores the last
// record. The file is replaced only once every byte of it is on the disk, so a failure part-way (a full
// disk, a killed process) leaves the old file as it was.
// A file that cannot be opened (or whose folder cannot be created) reads as empty and takes no writes.

#include "pmx/ProfileString.h"

#include <QString>

#include <memory>

namespace win
{
class CAtomicFile;
}

namespace pmx
{
class CProfileFile : public CProfileString
{
public:
    static constexpr int kWrite = 0;
    static constexpr int kRead = 1;

    // mode kRead or kWrite; any other mode opens nothing.
    CProfileFile(const QString& path, int mode);
    // In write mode stores the pending record (without a line end) and puts the file in place.
    ~CProfileFile() override;

    // The destructor's work, for a writer that wants to know whether the file was stored: false (with
    // GetErrorText) when it was not, and the old file is then unchanged. Nothing can be written after.
    bool Close();
    // Why the file could not be opened or written, in the system's words; empty when nothing failed.
    QString GetErrorText() const { return m_error; }

    // Ends the current record: in write mode stores it and starts a new line (true); in read mode moves to
    // the next line, false when the file has no more. False at once when the file is not open.
    bool NextRecord();

    // The file is open and, when reading, not exhausted.
    bool IsOk() const { return m_ok; }

protected:
    // Writes the record text (no line end).
    void Store(const QString& text) override;
    // The next line without its line end; empty (and the file exhausted) when there is none.
    QString Load() override;

private:
    void Write(const QByteArray& bytes);

    int m_mode;
    bool m_ok = false;
    std::unique_ptr<win::CAtomicFile> m_out;
    QString m_error;
    // Read mode: the whole file, and where the next line starts.
    QString m_text;
    qsizetype m_pos = 0;
};
} // namespace pmx
