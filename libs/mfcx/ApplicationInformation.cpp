#include "mfcx/ApplicationInformation.h"

#include "winx/FileVersionInfo.h"

using namespace Qt::StringLiterals;

namespace mfcx
{
CApplicationInformation::CApplicationInformation() : m_version(std::make_unique<winx::CFileVersionInfo>()) {}

CApplicationInformation::CApplicationInformation(const QString& file)
    : m_version(std::make_unique<winx::CFileVersionInfo>(file))
{
}

CApplicationInformation::~CApplicationInformation() = default;

QString CApplicationInformation::GetFileDescription() const
{
    return m_version->GetString(u"FileDescription"_s);
}

QString CApplicationInformation::GetLegalCopyright() const
{
    return m_version->GetString(u"LegalCopyright"_s);
}

QString CApplicationInformation::GetVersionText() const
{
    // Dotted, as a version reads to a user; the version record keeps its comma form.
    QString text = winx::FormatFileVersion(*m_version).replace(u',', u'.');
    const QString special = m_version->GetString(u"SpecialBuild"_s);
    if (!special.isEmpty())
        text += u' ' + special;
    return text;
}
} // namespace mfcx
