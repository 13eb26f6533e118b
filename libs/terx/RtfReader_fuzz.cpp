// Arbitrary bytes as RTF: no crash, bounded tables, and the same document from the same bytes twice.
#include "terx/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv); // lives to the end of the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    QTextDocument first;
    const auto result = terx::CRtfReader::Read(rtf, first);
    if (result.ok != result.error.isEmpty())
        std::abort();
    QTextDocument second;
    const auto again = terx::CRtfReader::Read(rtf, second);
    if (again.ok != result.ok || second.toPlainText() != first.toPlainText())
        std::abort();
    // Every cell and paragraph is a block; cells are bounded, paragraphs need a byte each.
    if (first.blockCount() > terx::CRtfReader::kMaxCells + int(size) + 2)
        std::abort();
    return 0;
}
