#pragma once
// Schema numbers at the head of an archived object's data: written when storing, checked against the
// range the reading code understands when loading.

#include "archive/Archive.h"
#include "win/FrameworkException.h"
#include "win/Types.h"

#include <QString>

namespace mfcx
{
// A schema number outside the readable range. Cause none and no file name, so that the message and
// details are what the user sees.
class CArchiveSchemaException : public win::CArchiveException
{
public:
    // The help topic of the framework's "%1 contains an incorrect schema." text.
    static constexpr UINT HelpContext = 61879;

    CArchiveSchemaException(QString message, QString details);

    const QString& Message() const { return m_message; }
    const QString& Details() const { return m_details; }

    // The message, a tab and the details.
    bool GetErrorMessage(QString& message) const override;
    // The same text into buffer (at most maxChars units with the terminating zero; a longer text is
    // cut). False without a buffer.
    bool GetErrorMessage(char16_t* buffer, UINT maxChars, UINT* helpContext = nullptr) const;

private:
    QString m_message;
    QString m_details;
};

// The byte form. Storing writes current and returns it; loading reads a byte and returns it when
// oldest <= byte <= current, otherwise throws CArchiveSchemaException. Nothing past the byte is read.
BYTE SerializeSchemaVersion(arch::CArchive& ar, BYTE oldest, BYTE current);

// The four-byte form (little-endian), with the same rules, keeping the number.
class CArchiveSchema
{
public:
    CArchiveSchema(arch::CArchive& ar, DWORD oldest, DWORD current);

    DWORD Schema() const { return m_schema; }
    operator DWORD() const { return m_schema; }

private:
    DWORD m_schema;
};
} // namespace mfcx
