// zv-bitmap-samples <folder>: writes sample-<bits>.bmp for every section depth.
#include "winx/draw/DIBSection.h"
#include "winx/draw/testdata/BitmapSamples.h"

#include <QString>

#include <cstdio>

// Returns 2 for a wrong argument count, 1 at the first sample that fails and 0 when all are
// written. Samples written before a failure stay in the folder.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zv-bitmap-samples <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const int bits : winx::samples::kDepths)
    {
        winx::CDIBSection section;
        const QString path = folder + QStringLiteral("/sample-%1.bmp").arg(bits);
        // Saving is tried only after the sample was made, and either failure gives the same
        // message.
        if (!winx::samples::MakeSample(section, bits) || !winx::SaveBitmapFile(path, &section))
        {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
