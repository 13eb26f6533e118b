/*
 * Keeps a last error code for each thread and translates between three kinds of error: errno
 * values, system error codes and HRESULTs. A failed POSIX call goes through SetLastErrorFromErrno,
 * which maps errno and stores the result where GetLastError finds it. The two message functions
 * search fixed tables and return no value for a code they do not list, so callers must be ready
 * for a missing text. HRESULTs that wrap a system error code borrow the text of that code.
 */
#include "win/LastError.h"

#include <cerrno>

namespace win
{
namespace
{
// One value per thread, so a failure in one thread cannot overwrite the code another is about to
// read. A new thread starts with ERROR_SUCCESS.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// The table is searched from the top and the first match wins, so its order does not matter as
// long as no code appears twice. The texts are read as Latin-1 and stand without the line break,
// which SystemMessage adds.
struct SMessage
{
    DWORD code;
    const char* text;
};

// Our own wording of the system messages for the codes that our layers report.
constexpr SMessage kSystemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found."},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_BAD_PATHNAME, "The specified path is invalid."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "No more data is available."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address."},
    {ERROR_OPERATION_ABORTED,
     "The I/O operation has been aborted because of either a thread exit or an application request."},
    {ERROR_NOACCESS, "Invalid access to memory location."},
    {ERROR_BADDB, "The configuration registry database is corrupt."},
    {ERROR_BADKEY, "The configuration registry key is invalid."},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened."},
    {ERROR_CANTREAD, "The configuration registry key could not be read."},
    {ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {ERROR_REGISTRY_CORRUPT, "The registry is corrupted."},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {ERROR_UNSUPPORTED_TYPE, "Data of this type is not supported."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
};

// The code is held unsigned, so that failure values with the top bit set can be written and
// compared as plain hexadecimal.
struct SHResultMessage
{
    std::uint32_t hr;
    const char* text;
};

constexpr SHResultMessage kHResultMessages[] = {
    {0x00000000u, "The operation completed successfully."},
    {0x00000001u, "Incorrect function."},
    {0x80004001u, "Not implemented"},
    {0x80004002u, "No such interface supported"},
    {0x80004003u, "Invalid pointer"},
    {0x80004004u, "Operation aborted"},
    {0x80004005u, "Unspecified error"},
    {0x8000FFFFu, "Catastrophic failure"},
    {0x80040110u, "Class does not support aggregation (or class object is remote)"},
    {0x80040111u, "ClassFactory cannot supply requested class"},
    {0x80040154u, "Class not registered"},
    {0x800401F0u, "CoInitialize has not been called."},
    {0x800401F3u, "Invalid class string"},
    {0x80020005u, "Type mismatch."},
    {0x80020009u, "Exception occurred."},
    {0x8002000Bu, "Invalid index."},
    {0x8002000Du, "Memory is locked."},
};
} // namespace

DWORD GetLastError()
{
    return t_lastError;
}
void SetLastError(DWORD code)
{
    t_lastError = code;
}

// Many errno values fold into one code, so the way back is not unique: EACCES, EPERM and EROFS all
// become ERROR_ACCESS_DENIED.
DWORD Win32ErrorFromErrno(int err)
{
    switch (err)
    {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EISDIR:
        return ERROR_DIRECTORY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_BUSY;
    // errno does not tell reading from writing, so a failed write is reported as a read fault too.
    case EIO:
        return ERROR_READ_FAULT;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case EFAULT:
        return ERROR_NOACCESS;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    // This is what a non-blocking flock reports when someone else holds the lock.
    case EWOULDBLOCK:
        return ERROR_LOCK_VIOLATION;
    // An unlisted value still becomes a nonzero code, so an unknown failure cannot pass for
    // success.
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Call it straight after the failed call, since any library call in between may change errno. With
// errno 0 it stores ERROR_SUCCESS.
DWORD SetLastErrorFromErrno()
{
    const DWORD code = Win32ErrorFromErrno(errno);
    SetLastError(code);
    return code;
}

// The text ends in a carriage return and line feed, as system messages do; callers that build a
// sentence trim it. ERROR_SUCCESS has a text as well, so a result does not imply a failure.
std::optional<QString> SystemMessage(DWORD code)
{
    for (const auto& m : kSystemMessages)
        if (m.code == code)
            return QString::fromLatin1(m.text) + QStringLiteral("\r\n");
    return std::nullopt;
}

std::optional<QString> HResultMessage(HRESULT hr)
{
    // HRESULT is signed and failures are negative; the cast gives the bit pattern that the table
    // holds.
    const auto u = static_cast<std::uint32_t>(hr);
    for (const auto& m : kHResultMessages)
        if (m.hr == u)
            return QString::fromLatin1(m.text) + QStringLiteral("\r\n");
    // The upper half 0x8007 marks a wrapped system error code, kept in the lower 16 bits.
    // 0x80070005 leaves 5, ERROR_ACCESS_DENIED, and so gives "Access is denied." A wrapped code
    // that the system table lacks still returns no text.
    if ((u & 0xFFFF0000u) == 0x80070000u)
        return SystemMessage(u & 0xFFFFu);
    return std::nullopt;
}
} // namespace win
