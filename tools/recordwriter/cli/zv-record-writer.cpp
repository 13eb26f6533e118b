// zv-record-writer: writes one station record, plain or enciphered, from its JSON description.
//
//   zv-record-writer [--plain | --dav N --area N --station NUMBER] [-o FILE] DESCRIPTION.json
//
// The description is read from the file ("-" for standard input); the record text goes to FILE (written
// atomically) or standard output, followed by a newline.

#include "recordwriter/RecordWriter.h"
#include "win/AtomicFile.h"

#include <QFile>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace
{
int Usage()
{
    std::fputs(
        "usage: zv-record-writer [--plain | --dav N --area N --station NUMBER] [-o FILE] DESCRIPTION.json\n",
        stderr);
    return 2;
}

std::optional<short> ShortArgument(const char* text)
{
    bool ok = false;
    const int v = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || v < -32768 || v > 32767)
        return std::nullopt;
    return static_cast<short>(v);
}
} // namespace

int main(int argc, char** argv)
{
    bool plain = false;
    std::optional<short> dav;
    std::optional<short> area;
    std::optional<QString> station;
    QString output;
    QString input;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--plain")
            plain = true;
        else if (arg == "--dav" && hasValue)
            dav = ShortArgument(argv[++i]);
        else if (arg == "--area" && hasValue)
            area = ShortArgument(argv[++i]);
        else if (arg == "--station" && hasValue)
            station = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "-o" && hasValue)
            output = QString::fromLocal8Bit(argv[++i]);
        else if (input.isEmpty() && (arg == "-" || arg.rfind("-", 0) != 0))
            input = QString::fromLocal8Bit(argv[i]);
        else
            return Usage();
    }
    if (input.isEmpty() || (!plain && (!dav || !area || !station)) || (plain && (dav || area || station)))
        return Usage();

    QFile in;
    const bool opened = input == QStringLiteral("-") ? in.open(stdin, QIODevice::ReadOnly)
                                                     : (in.setFileName(input), in.open(QIODevice::ReadOnly));
    if (!opened)
    {
        std::fprintf(stderr, "zv-record-writer: cannot read %s\n", qPrintable(input));
        return 1;
    }
    QByteArray text;
    try
    {
        const recordwriter::CRecordWriter writer = recordwriter::FromJson(in.readAll());
        text = (plain ? writer.Plain() : writer.Enciphered(*dav, *area, *station)).toLatin1() + '\n';
    }
    catch (const std::invalid_argument& e)
    {
        std::fprintf(stderr, "zv-record-writer: %s\n", e.what());
        return 1;
    }

    if (output.isEmpty())
    {
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A failure leaves an earlier output as it was.
    win::CAtomicFile out(output);
    if (!out.Open() || !out.Write(text) || !out.Commit())
    {
        std::fprintf(stderr, "zv-record-writer: cannot write %s: %s\n", qPrintable(output),
                     qPrintable(out.ErrorText()));
        return 1;
    }
    return 0;
}
