// s57dump: loads one S-57 base cell through the chart loader and prints it.
//
//   s57dump [--canonical] [--tolerance T] CELL.000
//
// Without --canonical the cell's own text dump is printed; with it, the canonical dump that the
// expectations made from an independent reader are compared with. The tolerance is the loader's vertex
// tolerance as a fraction of the compilation scale (default 0.00003; 0 keeps every vertex).

#include "env/ContextScope.h"
#include "env/Exception.h"
#include "pmx/Logger.h"
#include "pmx/ProgressMonitor.h"
#include "s57/Cell.h"
#include "s57/LoadCell.h"
#include "s57dump/CanonicalDump.h"

#include <QString>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace
{
int Usage()
{
    std::fputs("usage: s57dump [--canonical] [--tolerance T] CELL.000\n", stderr);
    return 2;
}

class CErrors : public pmx::CLogger::CDestination
{
public:
    void Write(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};
} // namespace

int main(int argc, char** argv)
{
    bool canonical = false;
    s57::SLoadCellRequest request;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--canonical") == 0)
            canonical = true;
        else if (std::strcmp(argv[i], "--tolerance") == 0 && i + 1 < argc)
        {
            bool ok = false;
            request.tolerance = QString::fromLocal8Bit(argv[++i]).toDouble(&ok);
            if (!ok || request.tolerance < 0)
                return Usage();
        }
        else if (argv[i][0] == '-' || !request.path.isEmpty())
            return Usage();
        else
            request.path = QString::fromLocal8Bit(argv[i]);
    }
    if (request.path.isEmpty())
        return Usage();

    pmx::CProgressMonitor monitor;
    CErrors errors;
    for (int level = 0; level < 3; ++level)
        monitor.AddDestination(level, &errors);
    request.monitor = &monitor;
    s57::CCell cell;
    try
    {
        s57::LoadCell(cell, request);
    }
    catch (const env::CExceptionBase& e)
    {
        std::fprintf(stderr, "s57dump: %s: %s\n", qPrintable(e.GetDescription()), qPrintable(e.GetDetails()));
        // Where it happened: the file, the record's place and name.
        for (const env::SContext& context : env::GetThreadContexts().TakeAll())
            std::fprintf(stderr, "  %s\n", qPrintable(env::FormatContextLine(context)));
        return 1;
    }
    QTextStream out(stdout);
    if (canonical)
        s57dump::WriteCanonical(cell, out);
    else
        cell.DumpText(out);
    return 0;
}
