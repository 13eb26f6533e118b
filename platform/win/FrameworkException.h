#pragma once
// Failures raised by our platform layers where the Windows framework raised its own exception objects.
// They are thrown by value and caught by reference; the exception boundary converts them into the
// system's exceptions.

#include "win/Types.h"

#include <QString>

namespace win
{
class CException
{
public:
    virtual ~CException() = default;
    // The message for a person; false when the exception has none.
    virtual bool GetErrorMessage(QString& message) const = 0;

    template <class T> bool IsKindOf() const { return dynamic_cast<const T*>(this) != nullptr; }
};

class CSimpleException : public CException
{
public:
    explicit CSimpleException(QString message = {}) : m_message(std::move(message)) {}
    bool GetErrorMessage(QString& message) const override
    {
        if (m_message.isEmpty())
            return false;
        message = m_message;
        return true;
    }

private:
    QString m_message;
};

class CMemoryException : public CSimpleException
{
public:
    using CSimpleException::CSimpleException;
};
class CNotSupportedException : public CSimpleException
{
public:
    using CSimpleException::CSimpleException;
};
class CInvalidArgException : public CSimpleException
{
public:
    using CSimpleException::CSimpleException;
};
class CResourceException : public CSimpleException
{
public:
    using CSimpleException::CSimpleException;
};
class CUserException : public CSimpleException
{
public:
    using CSimpleException::CSimpleException;
};

class CInternetException : public CException
{
public:
    explicit CInternetException(DWORD errorCode, QString message = {})
        : m_errorCode(errorCode), m_message(std::move(message))
    {
    }
    DWORD ErrorCode() const { return m_errorCode; }
    bool GetErrorMessage(QString& message) const override
    {
        if (m_message.isEmpty())
            return false;
        message = m_message;
        return true;
    }

private:
    DWORD m_errorCode;
    QString m_message;
};

// A file could not be opened, read, written or closed.
class CFileException : public CException
{
public:
    enum Cause
    {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    CFileException(Cause cause, DWORD osError, QString fileName)
        : m_cause(cause), m_osError(osError), m_fileName(std::move(fileName))
    {
    }

    // Builds the exception from a system error code, as the layers report file failures.
    static CFileException FromOsError(DWORD osError, const QString& fileName);

    Cause GetCause() const { return m_cause; }
    DWORD GetOsError() const { return m_osError; }
    const QString& GetFileName() const { return m_fileName; }
    bool GetErrorMessage(QString& message) const override;

private:
    Cause m_cause;
    DWORD m_osError;
    QString m_fileName;
};

// An archive could not be read or written. The message of an archive raised by the system's own
// archive code has the form description, tab, details.
class CArchiveException : public CException
{
public:
    enum Cause
    {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
        bufferFull
    };

    CArchiveException(Cause cause, QString fileName = {}, QString message = {})
        : m_cause(cause), m_fileName(std::move(fileName)), m_message(std::move(message))
    {
    }

    Cause GetCause() const { return m_cause; }
    const QString& GetFileName() const { return m_fileName; }
    bool GetErrorMessage(QString& message) const override;

private:
    Cause m_cause;
    QString m_fileName;
    QString m_message;
};
} // namespace win
