/*
 * Turns system error codes into file exceptions and exceptions into text for a person. A code is
 * first reduced to a cause, which picks the sentence, while the code itself is kept so that the
 * system's own words can be added to it. Archive exceptions choose by cause too, but a message
 * given at construction takes precedence. Both message methods return false for the cause none and
 * then leave the caller's string untouched.
 */
#include "win/FrameworkException.h"

#include "win/LastError.h"

namespace win
{
// Several codes may share one cause, and a code without a case stays genericException. Nothing is
// lost by that, since the original code travels along and GetErrorMessage can still add its text.
CFileException CFileException::FromOsError(DWORD osError, const QString& fileName)
{
    Cause cause = genericException;
    switch (osError)
    {
    case ERROR_SUCCESS:
        cause = none;
        break;
    case ERROR_FILE_NOT_FOUND:
        cause = fileNotFound;
        break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        cause = badPath;
        break;
    case ERROR_TOO_MANY_OPEN_FILES:
        cause = tooManyOpenFiles;
        break;
    case ERROR_ACCESS_DENIED:
        cause = accessDenied;
        break;
    case ERROR_INVALID_HANDLE:
        cause = invalidFile;
        break;
    case ERROR_SHARING_VIOLATION:
        cause = sharingViolation;
        break;
    case ERROR_LOCK_VIOLATION:
        cause = lockViolation;
        break;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        cause = diskFull;
        break;
    case ERROR_HANDLE_EOF:
        cause = endOfFile;
        break;
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        cause = hardIO;
        break;
    default:
        break;
    }
    return CFileException(cause, osError, fileName);
}

// Causes such as badSeek or directoryFull do not come from FromOsError; they need the constructor.
bool CFileException::GetErrorMessage(QString& message) const
{
    QString what;
    switch (m_cause)
    {
    case none:
        return false;
    case fileNotFound:
        what = QStringLiteral("%1 was not found.");
        break;
    case badPath:
        what = QStringLiteral("%1 contains an incorrect path.");
        break;
    case tooManyOpenFiles:
        what = QStringLiteral("%1 could not be opened because there are too many open files.");
        break;
    case accessDenied:
        what = QStringLiteral("Access to %1 was denied.");
        break;
    case invalidFile:
        what = QStringLiteral("An incorrect file handle was associated with %1.");
        break;
    case removeCurrentDir:
        what = QStringLiteral("%1 could not be removed because it is the current directory.");
        break;
    case directoryFull:
        what = QStringLiteral("%1 could not be created because the directory is full.");
        break;
    case badSeek:
        what = QStringLiteral("Seek failed on %1.");
        break;
    case hardIO:
        what = QStringLiteral("A hardware I/O error was reported while accessing %1.");
        break;
    case sharingViolation:
        what = QStringLiteral("A sharing violation occurred while accessing %1.");
        break;
    case lockViolation:
        what = QStringLiteral("A locking violation occurred while accessing %1.");
        break;
    case diskFull:
        what = QStringLiteral("Disk full while accessing %1.");
        break;
    case endOfFile:
        what = QStringLiteral("An attempt was made to access %1 past its end.");
        break;
    case genericException:
    default:
        what = QStringLiteral("An unexpected error occurred while accessing %1.");
        break;
    }
    message = what.arg(m_fileName.isEmpty() ? QStringLiteral("an unnamed file") : m_fileName);
    // The system's text is added after the file name was filled in, so a percent sign in it is not
    // taken for a placeholder. It ends in a line break, which trimmed removes. ERROR_DISK_FULL for
    // a.txt gives "Disk full while accessing a.txt. There is not enough space on the disk." A code
    // without a known text adds nothing.
    if (m_osError != ERROR_SUCCESS)
        if (auto system = SystemMessage(m_osError))
            message += QLatin1Char(' ') + system->trimmed();
    return true;
}

bool CArchiveException::GetErrorMessage(QString& message) const
{
    // This comes before the cause is looked at, so an exception with its own message reports it
    // even when the cause is none. The text is passed on as it is, without the file name.
    if (!m_message.isEmpty())
    {
        message = m_message;
        return true;
    }
    const QString file = m_fileName.isEmpty() ? QStringLiteral("an unnamed file") : m_fileName;
    switch (m_cause)
    {
    case none:
        return false;
    case readOnly:
        message = QStringLiteral("Tried to write to an archive opened for loading: %1.");
        break;
    case endOfFile:
        message = QStringLiteral("Unexpected end of file while reading %1.");
        break;
    case writeOnly:
        message = QStringLiteral("Tried to read from an archive opened for storing: %1.");
        break;
    case badIndex:
        message = QStringLiteral("Invalid file format in %1.");
        break;
    case badClass:
        message = QStringLiteral("An object of an unexpected class was read from %1.");
        break;
    case badSchema:
        message = QStringLiteral("%1 holds an object of an unsupported version.");
        break;
    case bufferFull:
        message = QStringLiteral("The archive buffer is full while writing %1.");
        break;
    case genericException:
    default:
        message = QStringLiteral("An unexpected error occurred while accessing the archive %1.");
        break;
    }
    // Each sentence chosen above holds exactly one %1; a new case needs one as well, or the file
    // name is missing from its message.
    message = message.arg(file);
    return true;
}
} // namespace win
