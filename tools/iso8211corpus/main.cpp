// zv-iso8211-corpus FOLDER...: writes the writer's sample cells and their damaged forms into each folder.
#include "testing/iso8211/S57Writer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Returns 2 when no folder is given and 1 at the first file that cannot be written; files already
// written stay in place.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path folder = argv[i];
        // Creates missing parents too and accepts a folder that already exists; a real failure
        // throws std::filesystem::filesystem_error, which nothing here catches.
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : zvtest::s57w::SampleFiles())
        {
            std::ofstream out(folder / (name + ".000"), std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out)
            {
                std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
                return 1;
            }
        }
    }
    return 0;
}
