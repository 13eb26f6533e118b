// Arbitrary bytes as a downloaded notices file: the issue date search never crashes, and on inputs small
// enough for a backtracking matcher it finds what the regular expression "<date>(.*)</date>" finds.
#include "shell/DownloadNotices.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const pvc::CDateTime date = SniffNoticesIssueDate(QByteArrayView(text, static_cast<qsizetype>(size)));
    if (size > 4096)
        return 0;
    static const std::regex pattern("<date>(.*)</date>", std::regex::ECMAScript);
    std::cmatch match;
    pvc::CDateTime expected;
    if (std::regex_search(text, text + size, match, pattern))
        expected = pvc::CDateTime::FromIso8601(QString::fromLatin1(match[1].first, match[1].length()));
    if (date.IsUninitialised() != expected.IsUninitialised() ||
        (!date.IsUninitialised() && date.GetValue() != expected.GetValue()))
        std::abort();
    return 0;
}
