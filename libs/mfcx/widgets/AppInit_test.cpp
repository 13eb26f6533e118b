/*
 * Runs the start-up checks against faked facts and looks at three things: the result, the message
 * boxes, and the log of which facts were asked for and in what order. CFakeInit overrides the
 * virtual getters, so a test fails one check by changing one field before Run. Scripted boxes
 * collect the messages instead of showing them. The last two tests go further and use real icons
 * and the real system.
 */
#include "mfcx/widgets/AppInit.h"

#include "mfcx/Icon2.h"
#include "mfcx/widgets/Resources.h"
#include "mfcx/widgets/SizedIcon.h"
#include "pmx/ProfilePrivate.h"
#include "testing/ScopedProfile.h"
#include "testing/TestData.h"
#include "testing/widgets/ScriptedInteraction.h"
#include "testing/widgets/WidgetTest.h"
#include "winx/SystemVersion.h"

#include <map>
#include <vector>

using namespace Qt::StringLiterals;
using mfcx::CAppInit;

namespace
{
// Checks that look at faked facts and log what ran.
class CFakeInit : public CAppInit
{
public:
    // Left empty, the version of the running system is used, so tests that set nothing depend on
    // that system passing both version checks.
    std::optional<winx::SWindowsVersionRecord> windows;
    // File name to packed major and minor, then build, in the form GetModuleVersion hands out.
    std::map<QString, std::pair<DWORD, DWORD>> modules; // missing: not found
    int depth = 32;
    bool comStarts = true;
    // Mutable because the overridden getters are const and still have to record their calls.
    mutable std::vector<QString> log;
    int comStops = 0;

protected:
    winx::CSystemVersion GetSystemVersion() const override
    {
        log.push_back(u"system"_s);
        return windows ? winx::CSystemVersion(*windows) : winx::CSystemVersion();
    }
    bool GetModuleVersion(const QString& file, DWORD& version, DWORD& build) const override
    {
        // Logged before the lookup, so a missing module still appears as the last thing asked for.
        log.push_back(file);
        version = 0;
        const auto found = modules.find(file);
        if (found == modules.end())
            return false;
        version = found->second.first;
        build = found->second.second;
        return true;
    }
    int GetDisplayDepth() const override
    {
        log.push_back(u"display"_s);
        return depth;
    }
    bool StartComLayer() override
    {
        log.push_back(u"com"_s);
        return comStarts;
    }
    void StopComLayer() override { ++comStops; }
};

// Packs a version as the checks compare it: V(4, 71) is 4 * 65536 + 71 = 262215.
constexpr DWORD V(DWORD major, DWORD minor)
{
    return major * 65536 + minor;
}

class AppInit : public zvtest::WidgetTest
{
protected:
    // Gives every toolkit library version 6.4.2, a little above the 6.4.0 the table asks for.
    // Needed before a Run that is to get past the module check, since a name absent from the map
    // counts as not found.
    static void AllModulesPresent(CFakeInit& init)
    {
        for (int i = 0; i < CAppInit::kToolkitModuleCount; ++i)
            init.modules[QString::fromUtf16(CAppInit::kToolkitModules[i].file)] = {V(6, 4), 2};
    }
    static QString Debug(const QString& name)
    {
        pmx::CProfilePrivateDebug debug;
        // The fallback text shows a missing entry, so a test can tell it from one that was written
        // back.
        return debug.GetString(name, u"<none>"_s, false);
    }
    static void SetDebug(const QString& name, const QString& text)
    {
        pmx::CProfilePrivateDebug debug;
        // The entry has to be named before the text is streamed into it.
        debug.SetEntry(name);
        debug << text;
    }

    // gtest builds a new fixture for each test, so every test gets its own scoped profile.
    zvtest::CScopedProfile m_profile;
};

const QString kCannotStart = u"\nZelvane cannot be started."_s;

TEST_F(AppInit, EverythingPassesInOrderAndTheSwitchesAreWrittenBack)
{
    zvtest::CScriptedInteraction boxes;
    CFakeInit init;
    AllModulesPresent(init);
    EXPECT_TRUE(init.Run());
    EXPECT_TRUE(boxes.boxes.isEmpty());
    // "system" stands twice because the two version checks each ask for it. The initialisers
    // without a getter, such as InitCommonControls, leave no trace in the log.
    const std::vector<QString> expected{
        u"system"_s,  u"system"_s, u"libQt6Core.so.6"_s, u"libQt6Gui.so.6"_s, u"libQt6Widgets.so.6"_s,
        u"display"_s, u"com"_s};
    EXPECT_EQ(init.log, expected);
    for (const QString& name : {u"Check Windows Version"_s, u"Check Internet Explorer Version"_s,
                                u"Check Module Versions"_s, u"Check Display Mode"_s})
        EXPECT_EQ(Debug(name), u"1"_s) << name.toStdString();
    init.Shutdown();
    EXPECT_EQ(init.comStops, 1);
    // The second call must not stop the COM layer again.
    init.Shutdown();
    EXPECT_EQ(init.comStops, 1);
}

TEST_F(AppInit, TheFirstFailureShowsOneBoxAndStops)
{
    // Fails the first check by its major version. The other record has major version 6, which
    // passes that check, and fails the second one by its browser version. Both end the log with
    // "system", so only the first line of the box tells the two cases apart.
    winx::SWindowsVersionRecord nt4;
    nt4.majorVersion = 4;
    nt4.internetExplorerVersion = u"6.00.2600.0000"_s;
    winx::SWindowsVersionRecord oldBrowser;
    oldBrowser.majorVersion = 6;
    oldBrowser.internetExplorerVersion = u"6.00.2900.0000"_s;
    struct SCase
    {
        const char* name;
        std::function<void(CFakeInit&)> arrange;
        QString firstLine; // of the box
        QString lastRun;   // in the log
    };
    const std::vector<SCase> cases{
        {"old system", [&](CFakeInit& i) { i.windows = nt4; }, u"This system is:"_s, u"system"_s},
        {"old browser", [&](CFakeInit& i) { i.windows = oldBrowser; },
         winx::CSystemVersion(oldBrowser).GetDescription(), u"system"_s},
        {"module missing", [](CFakeInit& i) { i.modules.erase(u"libQt6Gui.so.6"_s); },
         u"libQt6Gui.so.6 could not be found."_s, u"libQt6Gui.so.6"_s},
        {"module too old",
         [](CFakeInit& i) {
             // The build, 9, is higher than required, but the lower minor version already decides.
             i.modules[u"libQt6Widgets.so.6"_s] = {V(6, 3), 9};
         },
         u"libQt6Widgets.so.6 version 6.3.9 detected."_s, u"libQt6Widgets.so.6"_s},
        {"256 colours", [](CFakeInit& i) { i.depth = 8; },
         u"You must set your display to use 65536 or more colours."_s, u"display"_s},
        {"no screen", [](CFakeInit& i) { i.depth = -1; }, u"Error testing display"_s, u"display"_s},
        {"com layer", [](CFakeInit& i) { i.comStarts = false; }, u"OLE Initialisation failed."_s, u"com"_s},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        zvtest::CScriptedInteraction boxes;
        CFakeInit init;
        AllModulesPresent(init);
        // Runs after the modules are filled in, because some cases remove or replace one of them.
        c.arrange(init);
        EXPECT_FALSE(init.Run());
        ASSERT_EQ(boxes.boxes.size(), 1);
        const QString text = boxes.boxes[0].text;
        EXPECT_TRUE(text.startsWith(c.firstLine)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(kCannotStart)) << text.toStdString();
        EXPECT_EQ(boxes.boxes[0].type, mfcx::MB_OK | mfcx::MB_ICONERROR);
        // The last entry shows that nothing after the failing check was asked for.
        EXPECT_EQ(init.log.back(), c.lastRun);
    }
}

TEST_F(AppInit, ModuleVersionsCompareMajorMinorThenBuild)
{
    // Required is 4.71.5. The rows vary one part at a time: 4.71.4 fails by its build, 4.72.0
    // passes although its build is lower, and 4.70.99 fails although its build is higher. Version
    // 0 stands for a file without a version record and passes.
    const CAppInit::SModuleVersion table[] = {{u"libx.so.1", 4, 71, 5}};
    struct SCase
    {
        DWORD version, build;
        bool passes;
    };
    for (const SCase& c : {SCase{V(4, 71), 5, true}, SCase{V(4, 71), 4, false}, SCase{V(4, 72), 0, true},
                           SCase{V(4, 70), 99, false}, SCase{V(5, 0), 0, true}, SCase{0, 0, true}})
    {
        zvtest::CScriptedInteraction boxes;
        CFakeInit init;
        init.modules[u"libx.so.1"_s] = {c.version, c.build};
        EXPECT_EQ(init.CheckModuleVersions(table, 1), c.passes) << c.version << "." << c.build;
        EXPECT_EQ(boxes.boxes.size(), c.passes ? 0 : 1);
        if (!c.passes)
        {
            // Section 1 is the second line of the box; the first names the version detected.
            EXPECT_EQ(boxes.boxes[0].text.section(u'\n', 1, 1),
                      u"Zelvane requires version 4.71.5 or later of this file."_s);
        }
    }
    // A null table passes whatever its count, and so does a real table with count 0. The empty log
    // shows that no file was looked up.
    CFakeInit init;
    EXPECT_TRUE(init.CheckModuleVersions(nullptr, 3));
    EXPECT_TRUE(init.CheckModuleVersions(table, 0));
    EXPECT_TRUE(init.log.empty());
}

TEST_F(AppInit, SwitchedOffChecksLookAtNothingAndOddTextIsWrittenBackClean)
{
    SetDebug(u"Check Windows Version"_s, u"0"_s);
    SetDebug(u"Check Internet Explorer Version"_s, u"0"_s);
    SetDebug(u"Check Module Versions"_s, u"0"_s);
    // Text that is no switch value leaves the check on, so the depth of 8 set below makes Run fail
    // and "display" is the one fact asked for.
    SetDebug(u"Check Display Mode"_s, u"nonsense"_s);
    zvtest::CScriptedInteraction boxes;
    CFakeInit init;
    init.depth = 8;
    EXPECT_FALSE(init.Run());
    const std::vector<QString> expected{u"display"_s};
    EXPECT_EQ(init.log, expected);
    EXPECT_EQ(Debug(u"Check Display Mode"_s), u"1"_s);
    EXPECT_EQ(Debug(u"Check Windows Version"_s), u"0"_s);
}

TEST_F(AppInit, ShutdownReleasesSizedIconsAndIconSets)
{
    mfcx::CResourceRegistry::Instance().SetImage(
        100, zvtest::SourceFile(QStringLiteral("libs/mfcx/testdata/icons/set.ico")));
    mfcx::CSizedIcon holder(100, 0, QSize(16, 16));
    // Held separately so that the images can still be asked about after the release.
    const std::shared_ptr<mfcx::CIcon2> set = holder.GetIconSet();
    ASSERT_FALSE(holder.IsEmpty());
    ASSERT_TRUE(set && set->HasImages());
    {
        CFakeInit init;
        init.Shutdown(); // nothing started: nothing released
        EXPECT_FALSE(holder.IsEmpty());
        // Sets the flag that lets the next Shutdown release the icons.
        ASSERT_TRUE(init.InitGdiPlus(true));
        init.Shutdown();
    }
    EXPECT_TRUE(holder.IsEmpty());
    EXPECT_FALSE(set->HasImages());
    // The registry is shared by the whole process, so the image must not stay for other tests.
    mfcx::CResourceRegistry::Instance().Clear();
}

// Uses no fakes, so it needs a system with a usable screen and the Qt 6 libraries findable by
// name. It also covers the free GetModuleVersion, for a missing and for a present module.
TEST_F(AppInit, TheRealFactsPassOnThisSystem)
{
    zvtest::CScriptedInteraction boxes;
    CAppInit init;
    EXPECT_TRUE(init.Run());
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).text.toStdString();
    init.Shutdown();
    DWORD version = 0, build = 0;
    EXPECT_FALSE(mfcx::GetModuleVersion(u"libnothing-at-all.so.9"_s, version, build));
    ASSERT_TRUE(mfcx::GetModuleVersion(u"libQt6Core.so.6"_s, version, build));
    EXPECT_EQ(version >> 16, 6u);
}
} // namespace
