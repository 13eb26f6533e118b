// Arbitrary bytes as a line from a later instance: only the exact request activates, a file line gives a path
// that goes back through the sender's encoding unchanged, and a line longer than the cap is refused.
#include "winx/widgets/ApplicationMutex.h"

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView line(data, qsizetype(size));
    QString file;
    switch (winx::ReadHandOverLine(line, file))
    {
    case winx::EHandOverLine::Activate:
        if (line != QByteArrayView("activate\n"))
            std::abort();
        break;
    case winx::EHandOverLine::File:
    {
        if (size > 16 * 1024 || !line.endsWith('\n'))
            std::abort();
        QString again;
        const QByteArray sent = "open " + QUrl::toPercentEncoding(file, "/") + '\n';
        if (winx::ReadHandOverLine(sent, again) != winx::EHandOverLine::File ||
            (sent.size() <= 16 * 1024 && again != file))
            std::abort();
        break;
    }
    case winx::EHandOverLine::Refused:
        break;
    }
    return 0;
}
