// Arbitrary instruction texts (library files and a feature's own SYMINS) into the instruction parser: no
// crash; every kept instruction prints; and what a failed parse keeps is exactly what the instructions
// before the first bad one give on their own, so a refused instruction leaves nothing of itself behind.
#include "s57/Symbology.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using s57::CSymbology;

QString Printed(const CSymbology::DrawInfoList& list)
{
    QStringList texts;
    for (const auto& info : list)
    {
        const QString text = info->GetInstructionText();
        if (text.size() < 4 || text[2] != u'(' || !text.endsWith(u')'))
            std::abort();
        texts.append(text);
    }
    return texts.join(u'\n');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Library texts are single-byte; every byte stands for one character.
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool keepSymins = size > 0 && (data[0] & 1) != 0;

    CSymbology::DrawInfoList list;
    const bool ok = CSymbology::ParseInstructions(list, text, nullptr, keepSymins);
    const QStringList instructions = CSymbology::SplitInstructions(text);
    if (list.size() > static_cast<std::size_t>(instructions.size()))
        std::abort();

    // Instructions do not depend on one another, so the good prefix is found one by one.
    qsizetype good = 0;
    for (; good < instructions.size(); ++good)
    {
        CSymbology::DrawInfoList alone;
        if (!CSymbology::ParseInstructions(alone, instructions[good], nullptr, keepSymins))
            break;
    }
    if (ok != (good == instructions.size()))
        std::abort();

    CSymbology::DrawInfoList prefix;
    if (!CSymbology::ParseInstructions(prefix, instructions.mid(0, good).join(u';'), nullptr, keepSymins))
        std::abort();
    if (Printed(prefix) != Printed(list))
        std::abort();
    return 0;
}
