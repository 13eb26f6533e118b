#include "module/KespModule.h"

#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"
#include "win/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace
{
int g_fileSyncs = 0;
int g_folderSyncs = 0;
int g_replacements = 0;

int CountSync(int fd)
{
    struct stat info
    {
    };
    ++(::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) ? g_folderSyncs : g_fileSyncs);
    return ::fsync(fd);
}

int CountReplacements(win::EAtomicWriteStep step, const QString&)
{
    if (step == win::EAtomicWriteStep::BeforeRename)
        ++g_replacements;
    return 0;
}

// The second group put in place finds the disk full.
int g_renames = 0;
int SecondReplacementFails(win::EAtomicWriteStep step, const QString&)
{
    return step == win::EAtomicWriteStep::BeforeRename && ++g_renames == 2 ? ENOSPC : 0;
}

class KespModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
        tide::Module().SetPerUserRegistration(true);
    }
    void TearDown() override
    {
        tide::Module().SetPerUserRegistration(false);
        win::SetSyncFunction(nullptr);
        win::SetAtomicWriteFaultHook(nullptr);
    }

    // What the last call did to the disk.
    static void Count()
    {
        g_fileSyncs = g_folderSyncs = g_replacements = 0;
        win::SetSyncFunction(&CountSync);
        win::SetAtomicWriteFaultHook(&CountReplacements);
    }

    // The class key of the map's first class as another process reads it.
    static DWORD FirstClassKey()
    {
        reg::ResetForTests();
        reg::HKEY key = nullptr;
        const QString path = u"Software\\Classes\\CLSID\\"_s +
                             com::FormatGuid(*tide::CKespModule::ObjectMap().front().clsid) +
                             u"\\InprocServer32"_s;
        const DWORD result = reg::RegOpenKeyEx(reg::HKEY_CURRENT_USER, path, reg::KEY_READ, &key);
        if (result == ERROR_SUCCESS)
            reg::RegCloseKey(key);
        return result;
    }

    zvtest::TemporaryRegistry m_registry;
};

TEST_F(KespModule, RegisteringIsOneReplacementOfTheHiveFlushedOnce)
{
    Count();
    ASSERT_EQ(tide::Module().RegisterServer(), S_OK);
    EXPECT_EQ(g_replacements, 1);
    EXPECT_EQ(g_fileSyncs, 1);
    EXPECT_EQ(g_folderSyncs, 1);
    EXPECT_EQ(FirstClassKey(), ERROR_SUCCESS);

    Count();
    ASSERT_EQ(tide::Module().UnregisterServer(), S_OK);
    EXPECT_EQ(g_replacements, 1);
    EXPECT_EQ(g_fileSyncs, 1);
    EXPECT_EQ(g_folderSyncs, 1);
    EXPECT_EQ(FirstClassKey(), ERROR_FILE_NOT_FOUND);
}

// For all users each first-level class key ("CLSID", "Interface", "TypeLib") is a group of its own: the
// registration answers for every one of them, not for the first alone.
TEST_F(KespModule, RegisteringForAllUsersFailsWhenAnyKeyGroupCannotBeWritten)
{
    tide::Module().SetPerUserRegistration(false);
    g_renames = 0;
    win::SetAtomicWriteFaultHook(&SecondReplacementFails);
    EXPECT_EQ(tide::Module().RegisterServer(), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
    EXPECT_GE(g_renames, 2);
}
} // namespace
