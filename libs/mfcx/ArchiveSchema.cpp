/*
 * Writes a schema number when storing; when loading, reads it and refuses it outside oldest to
 * current. The byte and four-byte forms share one range check, which throws an exception carrying
 * a message and the two compared numbers as details. Both GetErrorMessage forms give the same
 * text, the buffer form by way of the string form.
 */
#include "mfcx/ArchiveSchema.h"

#include "pmx/NumberText.h"

#include <algorithm>

namespace mfcx
{
CArchiveSchemaException::CArchiveSchemaException(QString message, QString details)
    : win::CArchiveException(win::CArchiveException::none), m_message(std::move(message)),
      m_details(std::move(details))
{
}

bool CArchiveSchemaException::GetErrorMessage(QString& message) const
{
    message = m_message + u'\t' + m_details;
    return true;
}

bool CArchiveSchemaException::GetErrorMessage(char16_t* buffer, UINT maxChars, UINT* helpContext) const
{
    if (!buffer)
        return false;
    // The help topic is set before the size is looked at, so a caller passing maxChars 0 still
    // gets it. The early return for 0 also keeps the count below from becoming negative.
    if (helpContext)
        *helpContext = HelpContext;
    if (maxChars == 0)
        return true;
    QString text;
    GetErrorMessage(text);
    // One unit is kept for the zero: "Bad\t1 < 2" in a buffer of 5 copies 4 units.
    const auto count = std::min<qsizetype>(text.size(), static_cast<qsizetype>(maxChars) - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), count, buffer);
    buffer[count] = u'\0';
    return true;
}

namespace
{
void CheckArchiveSchema(DWORD schema, DWORD oldest, DWORD current)
{
    // A double holds every 32-bit number exactly, so the conversion loses nothing.
    const auto number = [](DWORD n) { return pmx::FormatNumberWhole(static_cast<double>(n), LOCALE_USER_DEFAULT); };
    if (schema < oldest)
        throw CArchiveSchemaException(QStringLiteral("The archive is corrupted or uses an unknown earlier schema"),
                                      number(schema) + QStringLiteral(" < ") + number(oldest));
    if (current < schema)
        throw CArchiveSchemaException(
            QStringLiteral("The archive is corrupted or uses a schema from a more recent version of this software."),
            number(schema) + QStringLiteral(" > ") + number(current));
}
} // namespace

BYTE SerializeSchemaVersion(arch::CArchive& ar, BYTE oldest, BYTE current)
{
    if (ar.IsStoring())
    {
        ar << current;
        return current;
    }
    BYTE schema = 0;
    ar >> schema;
    CheckArchiveSchema(schema, oldest, current);
    return schema;
}

CArchiveSchema::CArchiveSchema(arch::CArchive& ar, DWORD oldest, DWORD current) : m_schema(current)
{
    if (ar.IsStoring())
    {
        ar << current;
        return;
    }
    ar >> m_schema;
    CheckArchiveSchema(m_schema, oldest, current);
}
} // namespace mfcx
