/*
 * Turns a failed read or an unexpected tag into a thrown env::CExceptionUser: every refusal ends
 * in Fail, the one place that throws, and carries the line number of the check that refused.
 */
#include "s57/RecordChecks.h"

#include "env/Exception.h"
#include "s57/DataRecord.h"

using namespace Qt::StringLiterals;

namespace s57::check
{
void Fail(const char* source, const QString& description, const QString& details, int line)
{
    throw env::CExceptionUser(description, details, QString::fromLatin1(source), line);
}

void FailStatus(const char* source, const QString& description, iso8211::AccessStatus status, int line)
{
    Fail(source, description, QString::fromLatin1(iso8211::GetStatusText(status)), line);
}

void RequireLevelOneTag(const CDataRecord& record, const char* source, std::string_view expected)
{
    std::string_view tag;
    // FailStatus never returns, so the comparison below sees only a tag read with eDataValid.
    if (const iso8211::AccessStatus status = record.GetLevelOneFieldTag(tag); !Ok(status))
        FailStatus(source, u"Unable to read the level one Field Tag. "_s, status, __LINE__);
    if (tag != expected)
    {
        // A string_view need not end in a null, so its size is passed too; tag FRID where VRID is
        // expected gives "Read: FRID Expected: VRID".
        const auto text = [](std::string_view t) { return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size())); };
        Fail(source, u"Unexpected Level One Tag"_s, u"Read: "_s + text(tag) + u" Expected: "_s + text(expected),
             __LINE__);
    }
}
} // namespace s57::check
