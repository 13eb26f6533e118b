#pragma once
// Single values out of the small tagged text file beside the chart cell store: a value stands on one
// line as <tag>value</tag>, the tag in lower case.

#include <QString>

namespace file
{
class CXencMetaDataFile
{
public:
    explicit CXencMetaDataFile(QString fileName) : m_fileName(std::move(fileName)) {}
    const QString& AsString() const { return m_fileName; }

private:
    QString m_fileName;
};

// The text after the first "<tag>" of the file up to "</tag>" on the same line (or the line's end); the
// default when the tag, the file or a line with the tag is missing. Angle brackets and blanks around
// szTag are ignored, and it is looked for in lower case. Never throws for a bad file.
QString ReadMetaDataString(const CXencMetaDataFile& file, const char16_t* szTag, const QString& sDefault);

// The value as a decimal integer that fills the whole text; the default for an empty value or one that
// does not parse. Leading zeros are skipped ("007" is 7, "000" is 0).
int ReadMetaDataInt(const CXencMetaDataFile& file, const char16_t* tag, int nDefault);
} // namespace file
