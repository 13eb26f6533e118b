// Writes the generated presentation library text to standard output, for
// tools/make_preslib_dump.py to parse on its own.
#include "testing/preslib/GeneratedLibrary.h"

#include <cstdio>

int main()
{
    const std::string text = zvtest::GenerateLibrary();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
