// Arbitrary attribute value texts into the list-value parser and the catalogue's value formatter:
// bounded work, and the bit set, the flag and the values must tell the same story; the formatter answers
// with one of its statuses and touches its output only where it says it made a text.
#include "s57/Catalogue.h"
#include "s57/ListValue.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void CheckList(const QString& text)
{
    const s57::CListValue list(text);
    if (list.GetValues().size() > static_cast<std::size_t>(text.size()))
        std::abort(); // every number takes at least one character
    // Every value is contained, unless the list counts as all below 32 only because of a negative number,
    // which stores its low 16 bits but has no bit in the set.
    const bool negative = text.contains(u'-');
    for (std::uint16_t v : list.GetValues())
    {
        if (!list.Contains(v) && !negative)
            std::abort();
    }
    if (!list.GetValues().empty() && list.Intersects(s57::CListValue()))
        std::abort();
    s57::CListValue::CIterator it(list);
    std::size_t count = 0;
    while (it.Next())
    {
        if (it.GetValue() != list.GetValues()[count++])
            std::abort();
    }
    if (count != list.GetValues().size())
        std::abort();
}

// One attribute of each value type and of each coded-string rule, an extension and an unknown code.
constexpr s57::AttributeCode kCodes[] = {2,   75,  37,  179,   116,   1,     147,   119,   118, 111,
                                         148, 141, 162, 20484, 20576, 31602, 45000, 44999, 0};

void CheckFormat(s57::AttributeCode code, const QString& text)
{
    const QString before = QStringLiteral("\x01");
    QString out = before;
    const iso8211::AccessStatus status = s57::FormatAttributeValue(code, text, out);
    switch (status)
    {
    case iso8211::eSubfieldEmpty:
        if (!text.isEmpty() || !out.isEmpty())
            std::abort();
        return;
    case iso8211::eFieldDataProblem:
        if (out != before || s57::GetAttributeType(code) != s57::eNoRow ||
            !s57::GetAttributeAcronym(code).isEmpty())
            std::abort();
        return;
    case iso8211::eBadNumber:
    case iso8211::eSubfieldNotFound:
    case iso8211::eDataValid:
        break;
    default:
        std::abort();
    }
    if (text.isEmpty())
        std::abort();
    // A value shown as it stands, and an enumerated value, which names its meaning or leaves the output.
    const int type = s57::GetAttributeType(code);
    if ((type == s57::eFreeText || type == s57::eFloat || type == s57::eInteger || type == s57::eNoRow) &&
        (status != iso8211::eDataValid || out != text))
        std::abort();
    if (type == s57::eEnumerated && status == iso8211::eDataValid && out.isEmpty())
        std::abort();
    if (type == s57::eEnumerated && status != iso8211::eDataValid && out != before)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckList(text);
    for (s57::AttributeCode code : kCodes)
        CheckFormat(code, text);
    return 0;
}
