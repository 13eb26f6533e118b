/*
 * Looks up single values in a small tagged text file, opening it and scanning from the top on each
 * call. ReadMetaDataString brings the tag to its stored form, takes the first line with the
 * opening tag and cuts out the value. ReadMetaDataInt builds on it, handing its own default down
 * as text, and then parses what comes back. A missing file, tag or number ends in the caller's
 * default and not in an error.
 */
#include "file/XencMetaDataFile.h"

#include "env/ContextScope.h"
#include "pmx/DescribeObject.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace file
{
namespace
{
bool IsTagTrim(QChar c)
{
    return c == u'<' || c == u'>' || c == u' ';
}

QString NormaliseTag(const char16_t* szTag)
{
    // A null tag is treated as an empty one, which the reader answers with the default.
    QString tag = QString::fromUtf16(szTag ? szTag : u"");
    qsizetype from = 0;
    qsizetype to = tag.size();
    while (from < to && IsTagTrim(tag[from]))
        ++from;
    while (to > from && IsTagTrim(tag[to - 1]))
        --to;
    return tag.mid(from, to - from).toLower();
}

bool IsSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// As the C library's base-10 conversion with a 32-bit long: leading white space, a sign, digits; a
// number beyond the range is held at its end. False when no digit was read or text is left over.
bool ParseWholeDecimal(QStringView text, int& value)
{
    qsizetype i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype digitsFrom = i;
    long long magnitude = 0;
    // Digits are still consumed once the magnitude has passed the int range, but no longer added,
    // so a number of any length cannot overflow. 99999999999 stops growing at 9999999999 and is
    // then clamped to 2147483647.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (magnitude <= std::numeric_limits<int>::max())
            magnitude = magnitude * 10 + (text[i].unicode() - u'0');
    // The first test refuses a lone sign such as "-", the second anything left over, such as the
    // blank in "12 ".
    if (i == digitsFrom || i != text.size())
        return false;
    const long long signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(
        std::clamp<long long>(signedValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return true;
}
} // namespace

QString ReadMetaDataString(const CXencMetaDataFile& file, const char16_t* szTag, const QString& sDefault)
{
    env::CContextScope scope(
        u"Reading meta data",
        pmx::FormatNamedValue(u"_fn.AsString()", file.AsString()) + u' ' +
            pmx::FormatNamedValue(u"CString(szTag)", QString::fromUtf16(szTag ? szTag : u"")) + u' ' +
            pmx::FormatNamedValue(u"sDefault", sDefault),
        __FILE__, __LINE__);
    const QString tag = NormaliseTag(szTag);
    if (tag.isEmpty() || file.AsString().isEmpty() || !QFileInfo::exists(file.AsString()))
        return sDefault;

    QFile input(file.AsString());
    if (!input.open(QIODevice::ReadOnly))
        return sDefault;
    const QString opening = u'<' + tag + u'>';
    const QString closing = QStringLiteral("</") + tag + u'>';
    while (!input.atEnd())
    {
        // A text file of single-byte characters, its lines ending in CR LF or LF.
        QByteArray bytes = input.readLine();
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // Latin-1 gives one character for each byte, so no byte can fail to decode.
        const QString line = QString::fromLatin1(bytes);
        const qsizetype open = line.indexOf(opening);
        if (open < 0)
            continue;
        const qsizetype start = open + opening.size();
        // The closing tag is sought from the start of the line, not after the opening one. In
        // "</senctype><senctype>5" it is found at 0 while the value starts at 21, so the result is
        // empty.
        const qsizetype end = line.indexOf(closing);
        if (end < 0)
            return line.mid(start);
        return end > start ? line.mid(start, end - start) : QString();
    }
    return sDefault;
}

int ReadMetaDataInt(const CXencMetaDataFile& file, const char16_t* tag, int nDefault)
{
    // The default makes the round trip as text: with -1 and no such tag, "-1" comes back and
    // parses to -1.
    const QString text = ReadMetaDataString(file, tag, QString::number(nDefault));
    if (text.isEmpty())
        return nDefault;
    qsizetype i = 0;
    // A zero before an x is not skipped, so "0x1F" reaches the parser whole; it reads the 0, finds
    // the x left over and the default is returned. "00-5" loses its zeros and gives -5.
    while (i < text.size() && text[i] == u'0' &&
           !(i + 1 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X')))
        ++i;
    // The text was nothing but zeros, and the parser would refuse the empty rest.
    if (i == text.size())
        return 0;
    int value = 0;
    return ParseWholeDecimal(QStringView(text).mid(i), value) ? value : nDefault;
}
} // namespace file
