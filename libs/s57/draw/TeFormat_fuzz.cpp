// A TE format and attribute values from chart data into the text formatter: no crash, and a result
// bounded by the input (no width or precision makes it grow without limit). Input: the format on the
// first line, then one "code=value" line per attribute; each attribute's code also goes into the
// instruction's list, and the first byte chooses the units.
#include "s57/ListOfAttributes.h"
#include "s57/draw/TextFormat.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = text.split(u'\n');
    const QString format = lines.value(0);
    std::vector<s57::CListOfAttributes::SPair> pairs;
    std::vector<int> codes;
    qsizetype longest = 0;
    for (qsizetype i = 1; i < lines.size() && pairs.size() < 64; ++i)
    {
        const qsizetype equals = lines[i].indexOf(u'=');
        if (equals < 0)
            continue;
        const auto code = static_cast<std::uint16_t>(lines[i].left(equals).toUInt());
        pairs.emplace_back(code, lines[i].mid(equals + 1));
        codes.push_back(code);
        longest = std::max(longest, lines[i].size());
    }
    s57::CListOfAttributes attributes;
    try
    {
        attributes.Pack(pairs);
    }
    catch (...)
    {
        return 0;
    }
    const unsigned choice = size > 0 ? data[0] : 0u;
    const s57::STextUnits units{static_cast<int>(choice % 14), static_cast<int>((choice / 14) % 14), (choice & 1) != 0,
                                (choice & 2) != 0};
    QString out;
    const bool result = s57::FormatTextTE(out, format, codes, attributes, units);
    if (result && out.isEmpty())
        std::abort();
    // Each conversion (at least two characters of the format) writes at most a padded number of the
    // largest double, a unit text, or a value's catalogue text (a list's meanings run longer than it).
    const qsizetype perConversion = 512 + 64 * longest;
    if (out.size() > format.size() + (format.size() / 2 + 1) * perConversion)
        std::abort();
    QString again;
    if (s57::FormatTextTE(again, format, codes, attributes, units) != result || again != out)
        std::abort();
    return 0;
}
