// Arbitrary exception and context texts for the panes: no crash; no line holds a line end; every
// character but carriage returns and the white space a break drops comes back, in order.
#include "pmxui/ExceptionDlg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwctype>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = pmxui::WrapText(text);
    QString kept;
    for (const QString& line : lines)
    {
        if (line.contains(u'\n') || line.contains(u'\r'))
            std::abort();
        kept += line;
    }
    // What is not white space is never dropped, and nothing is added but indentation (white space).
    QString expected;
    for (const QChar c : text)
        if (!std::iswspace(wint_t(c.unicode())))
            expected += c;
    QString got;
    for (const QChar c : kept)
        if (!std::iswspace(wint_t(c.unicode())))
            got += c;
    if (got != expected)
        std::abort();
    return 0;
}
