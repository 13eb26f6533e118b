/*
 * Checks the loader against a library that does not exist and against a probe library whose path
 * comes from the ZV_LOADER_PROBE macro.
 */
#include "winx/LibraryLoader.h"

#include "env/Exception.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace winx
{
TEST(LibraryLoader, AMissingLibraryThrowsWithTheLoadersReason)
{
    try
    {
        CLibraryLoader loader(u"nosuch.dll"_s);
        FAIL() << "loaded";
    }
    catch (const env::CExceptionUser& e)
    {
        EXPECT_EQ(e.GetDescription(), u"Failed to load library nosuch.dll"_s);
        // This is the dynamic loader's own wording, so the check depends on the C library and on
        // an untranslated message.
        EXPECT_EQ(e.GetDetails(), u"nosuch.dll: cannot open shared object file: No such file or directory"_s);
        EXPECT_TRUE(e.GetSourceFile().endsWith(u"winx/LibraryLoader.cpp"_s));
    }
}

TEST(LibraryLoader, ExportedFunctionsAreFoundByName)
{
    CLibraryLoader loader(QString::fromUtf8(ZV_LOADER_PROBE));
    auto* answer = reinterpret_cast<int (*)()>(loader.GetProcAddress("ZvLoaderProbeAnswer"));
    // ASSERT ends the test here, since the next line calls through the pointer.
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(loader.GetProcAddress("NoSuchEntry"), nullptr);
    EXPECT_EQ(loader.GetProcAddress(nullptr), nullptr);
}
} // namespace winx
