#pragma once
// Replacing a file so that it holds either its old bytes or all of the new ones, whatever happens to the
// disk or the process: the bytes go to a temporary file beside the target, every write is checked, the
// file is flushed to the disk, renamed over the target and the folder is flushed too. On any failure the
// temporary file is removed, the target keeps its old bytes and the system's reason is kept.
//
// A writer may also put the file in place without flushing it (EFlush::Later), for callers that group
// many replacements and flush the last one (FlushToDisk) when they must: other processes see the new bytes
// all the same, and a killed process leaves the old file or the new one.
//
// Temporary files are named "<target>.zvtmp-" and six letters or digits; a writer holds an flock on its
// temporary file for as long as it writes it. A file of that name that nobody holds is what a killed
// writer left: opening the next writer of the same target removes it.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>
#include <ctime>

namespace win
{
enum class EFlush
{
    Now,   // the file is flushed to the disk before the rename and the folder after it
    Later, // neither; the caller flushes with FlushToDisk
};

class CAtomicFile
{
public:
    // newMode: the permissions of a file that does not exist yet (subject to the umask); a replaced file
    // keeps the permissions it had. A symbolic link is followed: its target is replaced.
    explicit CAtomicFile(const QString& path, mode_t newMode = 0666);
    // Removes the temporary file unless it was committed.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Removes stale temporary files of the target and creates a new one. False (with Error set) when the
    // folder does not allow it.
    bool Open();
    // Writes every byte or fails; after a failure nothing more is written and Commit fails.
    bool Write(const char* data, std::size_t size);
    bool Write(const QByteArray& bytes)
    {
        return Write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // Empties the temporary file, to write it afresh.
    bool Rewind();
    // Gives the temporary file this modification time (after the last write, which would set it again);
    // false when the file system refuses, which leaves the file as it was and fails nothing.
    bool SetModificationTime(const timespec& time);
    // Flushes (unless Later), closes and renames the temporary file over the target, then flushes the
    // folder (unless Later).
    bool Commit(EFlush flush = EFlush::Now);
    // Removes the temporary file; the target stays as it was.
    void Discard();
    // Closes the temporary file and leaves it in place: for a process that inherited this writer through
    // fork, whose parent goes on writing the file.
    void Release();

    bool IsOpen() const { return m_fd >= 0; }
    // The errno of the first failure, 0 when there was none.
    int Error() const { return m_error; }
    // The system's words for Error ("No space left on device").
    QString ErrorText() const;
    // The file that is replaced (a symbolic link's target) and the temporary file while open.
    const QString& Target() const { return m_target; }
    const QString& TemporaryPath() const { return m_temporary; }
    // Bytes written so far.
    qint64 Size() const { return m_size; }

private:
    bool Fail(int error);

    QString m_path;
    QString m_target;
    QString m_temporary;
    mode_t m_newMode;
    int m_fd = -1;
    int m_error = 0;
    qint64 m_size = 0;
    bool m_committed = false;
};

// Replaces the file with the bytes; false with *error (errno) set when it could not, the old file kept.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, int* error = nullptr,
                         mode_t newMode = 0666);

// Flushes a file and then its folder to the disk: 0, or the errno of opening or flushing the file.
int FlushToDisk(const QString& path);

// Removes the temporary files of the target that no writer holds; the count removed.
int RemoveStaleTemporaryFiles(const QString& target);

// Whether a file name is one of our temporary files for the target's name.
bool IsTemporaryFileName(const QString& fileName, const QString& targetName);

// For tests: called at each step of every atomic write with the temporary file's path; a result other
// than 0 makes the step fail with that errno, and the hook may also end the process there. Null (the
// default) calls nothing.
enum class EAtomicWriteStep
{
    Opened, // the temporary file exists and is not locked yet (its result is not used)
    Created,
    Written,
    BeforeRename,
};
using AtomicWriteFaultHook = int (*)(EAtomicWriteStep step, const QString& temporaryPath);
void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook);

// For tests: the call that flushes a file or a folder to the disk (null, the default: fsync), so that a
// test can count the flushes.
using SyncFunction = int (*)(int fd);
void SetSyncFunction(SyncFunction sync);
} // namespace win
