#pragma once
// The PDF file of one print job, written whole or not at all. Qt's PDF printer writes its file as the
// job goes and never reports a failed write, so a full disk left part of a file and no word of it. Here
// the printer writes into memory while the job runs; Commit then puts the bytes into the file through a
// temporary file beside it (win::CAtomicFile: every write checked, flushed, renamed into place). A job
// that is not committed (failed, aborted, cancelled) leaves no file, and no temporary file either.
//
// Printers that print on paper, the preview's pages and files that are not plain files (a device such as
// /dev/null) are printed as before, untouched.
//
//     CPrintFile file(printer);
//     if (!file.Begin()) ... report file.GetError()
//     QPainter painter(&printer); ... painter.end();
//     if (!file.Commit()) ... report file.GetError()

#include <QString>

#include <memory>

class QPrinter;

namespace win
{
class CAtomicFile;
}

namespace mfcx
{
class CPrintFile
{
public:
    explicit CPrintFile(QPrinter& printer);
    // The printer is pointed at its file again; without a commit nothing is left in the file's folder.
    ~CPrintFile();
    CPrintFile(const CPrintFile&) = delete;
    CPrintFile& operator=(const CPrintFile&) = delete;

    // Before the painter begins on the printer: when the printer prints into a PDF file, makes sure the
    // file can be written (its temporary file is made) and points the printer at memory. False, with
    // GetError, when the file cannot be made.
    bool Begin();
    // After the painter ended on the printer: the printed document goes into the file. False, with
    // GetError, when it could not be written whole; the file is then left as it was.
    bool Commit();

    // The PDF file, empty when the job prints elsewhere.
    const QString& GetFile() const { return m_file; }
    // The system's words for a failure ("No space left on device").
    const QString& GetReason() const { return m_reason; }
    // The failure for a message: the file and the reason.
    QString GetError() const;

private:
    bool Fail(const QString& reason);
    void Release();

    QPrinter& m_printer;
    QString m_file;
    QString m_reason;
    std::unique_ptr<win::CAtomicFile> m_target;
    int m_memory = -1;
};
} // namespace mfcx
