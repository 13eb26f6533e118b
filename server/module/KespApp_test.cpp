/*
 * Checks how the application object starts up, answers the help command and shuts down. The
 * fixture supplies a registry for each test, and SetHelp writes the setting that InitInstance
 * later reads. Each test makes its own CKespApp rather than using the library's one, so start-up
 * begins afresh every time.
 */
#include "module/KespApp.h"

#include "registry/Registry.h"
#include "testing/TemporaryRegistry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tide::CKespApp;

namespace
{
class KespApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_registry.IsValid());
    }
    static void SetHelp(const QString& value)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, u"Software\\Pellmark\\Havrun"_s,
                                      reg::KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        // The key and value name must match those InitInstance reads, or the application would
        // keep its default help settings.
        ASSERT_EQ(reg::SetString(key, u"Help"_s, value), ERROR_SUCCESS);
        reg::RegCloseKey(key);
    }
    zvtest::TemporaryRegistry m_registry;
};

TEST_F(KespApp, WithoutHelpSettingTheHelpCommandDoesNothing)
{
    CKespApp app;
    EXPECT_EQ(app.GetAppName(), u"Havrun Back-End Server"_s);
    const QString defaultPath = app.GetHelpFilePath();
    EXPECT_TRUE(defaultPath.endsWith(u".HLP"_s)) << defaultPath.toStdString();
    int opened = 0;
    app.SetHelpOpener([&](const QString&, DWORD) { ++opened; });
    ASSERT_TRUE(app.EnsureInitialised());
    EXPECT_EQ(app.GetHelpKind(), CKespApp::HelpKind::WinHelp);
    EXPECT_EQ(app.GetHelpFilePath(), defaultPath);
    // The command is reported as handled although the opener is not called, as the zero count
    // below shows.
    EXPECT_TRUE(app.OnCommand(CKespApp::ID_HELP));
    EXPECT_FALSE(app.OnCommand(CKespApp::ID_HELP + 1));
    EXPECT_EQ(opened, 0);
}

TEST_F(KespApp, HelpSettingSelectsHtmlHelpAtItsTopic)
{
    // Written before EnsureInitialised, because the setting is read during start-up and not when
    // help is asked for.
    SetHelp(u"/opt/havrun/Havrun.chm"_s);
    CKespApp app;
    QString file;
    DWORD topic = 0;
    app.SetHelpOpener(
        [&](const QString& f, DWORD t)
        {
            file = f;
            topic = t;
        });
    ASSERT_TRUE(app.EnsureInitialised());
    EXPECT_EQ(app.GetHelpKind(), CKespApp::HelpKind::HtmlHelp);
    EXPECT_TRUE(app.OnCommand(CKespApp::ID_HELP));
    EXPECT_EQ(file, u"/opt/havrun/Havrun.chm"_s);
    EXPECT_EQ(topic, 1031u);
}

TEST_F(KespApp, TablesAreBuiltOnceAndOutliveShutDownWhileHeld)
{
    CKespApp app;
    EXPECT_FALSE(app.GetHarmonics());
    EXPECT_FALSE(app.GetHarmonicsZv());
    ASSERT_TRUE(app.EnsureInitialised());
    const auto harmonics = app.GetHarmonics();
    ASSERT_TRUE(harmonics);
    ASSERT_TRUE(app.GetHarmonicsZv());
    EXPECT_GT(harmonics->GetRowCount(), 0);
    // Pointer equality shows that the second call kept the same table and did not build an equal
    // one.
    ASSERT_TRUE(app.EnsureInitialised());
    EXPECT_EQ(app.GetHarmonics(), harmonics) << "a second request builds nothing";

    app.ExitInstance();
    EXPECT_FALSE(app.GetHarmonics());
    EXPECT_FALSE(app.GetHarmonicsZv());
    // ExitInstance dropped the application's reference and the getters' temporaries are gone, so
    // the local pointer is the only owner left.
    EXPECT_EQ(harmonics.use_count(), 1) << "the holder keeps the table alive";
    EXPECT_GT(harmonics->GetRowCount(), 0);
}
} // namespace
