// zv-regsvr run as a separate program against a registry of the test's own: per-user registration and
// its undoing, machine-wide defaults that never overwrite, and its errors.

#include "registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
// Each test starts the program through Run, which hands back its exit code and both output streams
// in an SRun, and then checks these together with the registry as the reg functions see it in this
// process. The two processes share no memory: they meet in the hive files of one temporary folder,
// named to both by the same environment variable. What this process holds in its cache is
// therefore dropped around each run, and keys a test opens for writing are closed before the
// program starts.
struct SRun
{
    // Stays apart from the program's own codes, which are 0, 1 and 2, so a crash cannot pass for
    // an expected failure.
    int exitCode = -1;
    QString output;
    QString errors;
};

class ZvRegsvr : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // folder of its own.
        ASSERT_TRUE(m_folder.isValid());
        m_environment.insert(u"PELLMARK_REGISTRY_DIR"_s, m_folder.path());
        // The variable may be set in the environment the tests are started from; left in, it would
        // make the program's machine-wide writes fail. The read-only test puts it back for itself.
        m_environment.remove(u"PELLMARK_REGISTRY_MACHINE_READONLY"_s);
        // The line above for m_environment reaches the started program alone. This process needs
        // the variable too, or its own reg calls would look at another registry.
        qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(m_folder.path()));
        reg::ResetForTests();
    }
    void TearDown() override
    {
        // The fixture's members are destroyed after TearDown, so the cached registry is let go
        // while its folder still exists.
        reg::ResetForTests();
        qunsetenv("PELLMARK_REGISTRY_DIR");
    }

    SRun Run(const QStringList& args)
    {
        // What this process cached is stale once the program has written.
        reg::ResetForTests();
        QProcess process;
        // This replaces the whole environment of the program, which is why m_environment starts as
        // a copy of the system's and not empty.
        process.setProcessEnvironment(m_environment);
        // The arguments go over as a list with no shell between, so "Areas Root" stays one
        // argument and a pattern such as *.tides arrives unexpanded.
        process.start(QString::fromUtf8(ZV_REGSVR_PROGRAM), args);
        // False also when the program could not be started. An ASSERT is not possible here, since
        // it returns without a value and Run returns one.
        EXPECT_TRUE(process.waitForFinished(60000)) << args.join(u' ').toStdString();
        // An exit code means something only after a normal exit; a crash is turned into -1.
        SRun run{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                 QString::fromUtf8(process.readAllStandardOutput()),
                 QString::fromUtf8(process.readAllStandardError())};
        // The checks that follow a run must read the hive files as the program left them.
        reg::ResetForTests();
        return run;
    }

    // The number of subkeys of the key, -1 when it is missing.
    static int SubkeyCount(reg::HKEY root, const QString& key)
    {
        // Because a missing key gives -1 and an empty one 0, a test can write "at most 0" to
        // accept either as nothing registered.
        reg::HKEY handle = nullptr;
        if (reg::RegOpenKeyEx(root, key, reg::KEY_READ, &handle) != ERROR_SUCCESS)
            return -1;
        DWORD count = 0;
        reg::RegQueryInfoKey(handle, &count, nullptr, nullptr, nullptr, nullptr);
        reg::RegCloseKey(handle);
        return int(count);
    }

    static QString MachineValue(const QString& key, const QString& name)
    {
        reg::HKEY handle = nullptr;
        // The marker keeps a missing value apart from one that is present but empty.
        QString value = u"<absent>"_s;
        if (reg::RegOpenKeyEx(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_READ, &handle) == ERROR_SUCCESS)
        {
            // Also taken for a value that is not text. The marker is set again so that the result
            // does not depend on what a failed query left in the variable.
            if (reg::QueryString(handle, name, &value) != ERROR_SUCCESS)
                value = u"<absent>"_s;
            reg::RegCloseKey(handle);
        }
        return value;
    }

    QTemporaryDir m_folder;
    QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(ZvRegsvr, RegistersForTheUserOnlyAndUnregisters)
{
    const QString library = QString::fromUtf8(ZVKESP_LIBRARY_PATH);
    const SRun registered = Run({library});
    ASSERT_EQ(registered.exitCode, 0) << registered.errors.toStdString();
    EXPECT_EQ(registered.output, u"registered for this user\n"_s);
    EXPECT_GT(SubkeyCount(reg::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID"_s), 0);
    // The library is called with "user", so no class may turn up on the machine side.
    EXPECT_LE(SubkeyCount(reg::HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID"_s), 0);

    // Twice is the same as once.
    ASSERT_EQ(Run({library}).exitCode, 0);
    // Counted after the second registration, so the single unregistration below has to undo both.
    const int classes = SubkeyCount(reg::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID"_s);

    const SRun unregistered = Run({u"-u"_s, library});
    ASSERT_EQ(unregistered.exitCode, 0) << unregistered.errors.toStdString();
    EXPECT_EQ(unregistered.output, u"unregistered for this user\n"_s);
    // Strictly fewer shows that something was removed by this run; the next check then asks that
    // nothing is left.
    EXPECT_LT(SubkeyCount(reg::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID"_s), classes);
    EXPECT_LE(SubkeyCount(reg::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID"_s), 0);
}

// A damaged settings file (cut short, or overwritten) is set aside and the registration goes into a new one
// in the same run, and the set-aside is noted for the program to tell; a damaged machine hive is set aside
// for its default the same way.
TEST_F(ZvRegsvr, ADamagedHiveIsSetAsideAndTheWriteGoesIntoANewOneInTheSameRun)
{
    const QString library = QString::fromUtf8(ZVKESP_LIBRARY_PATH);
    const QString user = m_folder.filePath(u"HKEY_CURRENT_USER.reg"_s);
    ASSERT_EQ(Run({library}).exitCode, 0);
    QFile registered(user);
    ASSERT_TRUE(registered.open(QIODevice::ReadOnly));
    const QByteArray sound = registered.readAll();
    registered.close();
    // The cut below relies on this find. Without a match indexOf gives -1, and left(-1 + 3) would
    // keep two bytes, a different damage from the one meant. With a match the cut keeps the equals
    // sign, the opening quote and one more byte: "Name"="text" would end as "Name"="t.
    ASSERT_GT(sound.indexOf("=\"", sound.size() / 2), 0);
    const struct
    {
        const char* what;
        QByteArray bytes;
    } damages[] = {
        // Inside a text value past the middle, so that what is left cannot be read as a shorter hive.
        {"cut in half", sound.left(sound.indexOf("=\"", sound.size() / 2) + 3)},
        {"overwritten", QByteArray(4096, '\xa5')},
    };
    for (const auto& c : damages)
    {
        SCOPED_TRACE(c.what);
        QFile damaged(user);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(c.bytes);
        damaged.close();
        // The second round finds the file set aside by the first still there, so the counts go
        // from 0 to 1 and then from 1 to 2.
        const QStringList before = QDir(m_folder.path()).entryList({u"HKEY_CURRENT_USER.reg.corrupt-*"_s});

        const SRun run = Run({library});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.output, u"registered for this user\n"_s);
        EXPECT_GT(SubkeyCount(reg::HKEY_CURRENT_USER, u"Software\\Classes\\CLSID"_s), 0);
        const QStringList after = QDir(m_folder.path()).entryList({u"HKEY_CURRENT_USER.reg.corrupt-*"_s});
        ASSERT_EQ(after.size(), before.size() + 1);
        // One name more than before means at least one that was not there, so find_if cannot
        // return the end here.
        const QString aside = m_folder.filePath(*std::find_if(
            after.begin(), after.end(), [&](const QString& name) { return !before.contains(name); }));
        EXPECT_TRUE(run.errors.contains(aside)) << run.errors.toStdString();
        // The program set the hive aside, not this process, so the note has to outlive the
        // program. Taking it clears it, which also lets the next round expect exactly one entry.
        EXPECT_EQ(reg::TakeSetAsideUserHives(), QStringList{aside});
        EXPECT_EQ(reg::TakeSetAsideUserHives(), QStringList{}) << "told once";
    }

    QFile machine(m_folder.filePath(u"HKEY_LOCAL_MACHINE.reg"_s));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    // The first line is that of a sound hive; the damage is in the body, where the key has no
    // closing bracket and the last quote is never closed.
    machine.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\r\n\"cut");
    machine.close();
    const QString key = u"SOFTWARE\\Pellmark\\Zelvane\\Directories"_s;
    // The program's first open meets the damage and its second finds a new hive without the key,
    // so the answer is "written" and not "kept".
    const SRun run = Run({u"--machine-default"_s, key, u"Areas Root"_s, u"/data/areas"_s});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, u"written\n"_s);
    EXPECT_EQ(MachineValue(key, u"Areas Root"_s), u"/data/areas"_s);
    EXPECT_EQ(QDir(m_folder.path()).entryList({u"HKEY_LOCAL_MACHINE.reg.corrupt-*"_s}).size(), 1);
    EXPECT_EQ(reg::TakeSetAsideUserHives(), QStringList{}) << "only the user's hive is told";
}

TEST_F(ZvRegsvr, MachineDefaultsAreWrittenOnlyWhereAbsent)
{
    const QString key = u"SOFTWARE\\Pellmark\\Zelvane\\Directories"_s;
    const SRun first = Run({u"--machine-default"_s, key, u"Areas Root"_s, u"/data/areas"_s});
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_EQ(first.output, u"written\n"_s);
    EXPECT_EQ(MachineValue(key, u"Areas Root"_s), u"/data/areas"_s);

    // A value already there stays, whoever wrote it; names compare without regard to case.
    const struct
    {
        const char* name;
        QString value;
        QString kept;
    } cases[] = {
        {"Areas Root", u"/elsewhere"_s, u"/data/areas"_s},
        {"areas root", u"/elsewhere"_s, u"/data/areas"_s},
        {"WVS Path", u"/data/world"_s, u"/data/world"_s},
        {"WVS Path", u"/other/world"_s, u"/data/world"_s},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SRun run = Run({u"--machine-default"_s, key, QString::fromUtf8(c.name), c.value});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(MachineValue(key, QString::fromUtf8(c.name)), c.kept);
    }
    EXPECT_EQ(Run({u"--machine-default"_s, key, u"Areas Root"_s, u"/x"_s}).output, u"kept\n"_s);

    // A value of another type is kept too.
    {
        reg::HKEY handle = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_SET_VALUE, &handle),
                  ERROR_SUCCESS);
        ASSERT_EQ(reg::SetDword(handle, u"Other"_s, 7), ERROR_SUCCESS);
        // Closed and checked before the run, because the program sees only what has reached the
        // hive file.
        ASSERT_EQ(reg::RegCloseKey(handle), ERROR_SUCCESS);
    }
    EXPECT_EQ(Run({u"--machine-default"_s, key, u"Other"_s, u"text"_s}).output, u"kept\n"_s);
}

// With file patterns, a value naming a folder whose data is gone (a deleted clone's) is replaced and the
// old value told; a folder that holds data, and a value of another type, stay.
TEST_F(ZvRegsvr, MachineDefaultsNamingAFolderWithoutDataAreReplaced)
{
    const QString key = u"SOFTWARE\\Pellmark\\Zelvane\\Directories"_s;
    QTemporaryDir folders;
    ASSERT_TRUE(QDir(folders.path()).mkpath(u"data/areas"_s));
    ASSERT_TRUE(QDir(folders.path()).mkpath(u"empty"_s));
    // An empty file is enough: the program looks for matching names and does not open what it
    // finds.
    QFile archive(folders.filePath(u"data/areas/0003_UK.tides"_s));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.close();
    const QString mine = u"/clone/data/areas"_s;
    const struct
    {
        const char* what;
        QString present;
        // The old value is told exactly as stored. An empty one is shown as two quotes, since the
        // program takes an empty old value to mean that nothing was replaced and would print
        // "written".
        QString output;
        QString after;
    } cases[] = {
        {"a folder with data", folders.filePath(u"data/areas"_s), u"kept\n"_s,
         folders.filePath(u"data/areas"_s)},
        {"a folder without data", folders.filePath(u"empty"_s),
         u"replaced "_s + folders.filePath(u"empty"_s) + u'\n', mine},
        {"a deleted folder", folders.filePath(u"gone"_s),
         u"replaced "_s + folders.filePath(u"gone"_s) + u'\n', mine},
        {"an empty value", QString(), u"replaced \"\"\n"_s, mine},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        reg::HKEY handle = nullptr;
        // Opens the key when it already exists, so each round overwrites what the round before
        // left in the value.
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_SET_VALUE, &handle),
                  ERROR_SUCCESS);
        ASSERT_EQ(reg::SetString(handle, u"Areas Root"_s, c.present), ERROR_SUCCESS);
        ASSERT_EQ(reg::RegCloseKey(handle), ERROR_SUCCESS);
        // A match for either pattern is enough to keep a folder: the one with data has a .tides
        // file and no .hvArea file.
        const SRun run =
            Run({u"--machine-default"_s, key, u"Areas Root"_s, mine, u"*.tides"_s, u"*.hvArea"_s});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(MachineValue(key, u"Areas Root"_s), c.after);
    }

    {
        reg::HKEY handle = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_SET_VALUE, &handle),
                  ERROR_SUCCESS);
        // The number names no folder with data, yet it must stay: the patterns are applied only to
        // a value that can be read as text.
        ASSERT_EQ(reg::SetDword(handle, u"WVS Path"_s, 7), ERROR_SUCCESS);
        ASSERT_EQ(reg::RegCloseKey(handle), ERROR_SUCCESS);
    }
    EXPECT_EQ(Run({u"--machine-default"_s, key, u"WVS Path"_s, u"/clone/data/world"_s, u"*.senc"_s}).output,
              u"kept\n"_s);
}

// The value the tool wrote before (the clone's own store) gives way to a better one when named; any other
// folder with data stays.
TEST_F(ZvRegsvr, AMachineDefaultNamedAsReplacedGivesWay)
{
    const QString key = u"SOFTWARE\\Pellmark\\Zelvane\\Directories"_s;
    QTemporaryDir folders;
    // All three folders hold a matching file, so the pattern alone would keep each of them and
    // only --replacing can make a difference.
    for (const char* folder : {"clone/data/world", "home/world", "own"})
    {
        ASSERT_TRUE(QDir(folders.path()).mkpath(QString::fromLatin1(folder)));
        QFile store(folders.filePath(QString::fromLatin1(folder) + u"/pellmark.senc"_s));
        ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    }
    const QString clone = folders.filePath(u"clone/data/world"_s), home = folders.filePath(u"home/world"_s);
    const struct
    {
        const char* what;
        // The clone's path is stored with a slash at its end but passed to --replacing without
        // one. The program compares cleaned paths, so the two are equal, while the output repeats
        // the slash.
        QString present;
        QString output;
        QString after;
    } cases[] = {
        {"the clone's store, written with a slash", clone + u'/', u"replaced "_s + clone + u"/\n"_s, home},
        {"a store of the machine's own", folders.filePath(u"own"_s), u"kept\n"_s, folders.filePath(u"own"_s)},
        {"the better store already", home, u"kept\n"_s, home},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            reg::HKEY handle = nullptr;
            ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_LOCAL_MACHINE, key, reg::KEY_SET_VALUE, &handle),
                      ERROR_SUCCESS);
            ASSERT_EQ(reg::SetString(handle, u"WVS Path"_s, c.present), ERROR_SUCCESS);
            ASSERT_EQ(reg::RegCloseKey(handle), ERROR_SUCCESS);
        }
        // The program looks for --replacing only directly after the text; what follows the old
        // folder is taken as patterns.
        const SRun run = Run({u"--machine-default"_s, key, u"WVS Path"_s, home, u"--replacing"_s, clone,
                              u"*.senc"_s});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(MachineValue(key, u"WVS Path"_s), c.after);
    }
}

TEST_F(ZvRegsvr, AMachineHiveThatMayNotBeWrittenIsToldApart)
{
    // Set for the program alone. Its look for an existing value still goes through and finds none;
    // it is the write that is refused.
    m_environment.insert(u"PELLMARK_REGISTRY_MACHINE_READONLY"_s, u"1"_s);
    const QString key = u"SOFTWARE\\Pellmark\\Zelvane\\Directories"_s;
    const SRun run = Run({u"--machine-default"_s, key, u"Areas Root"_s, u"/data/areas"_s});
    // A code of its own lets a caller tell missing rights from other failures, which give 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.errors.contains(u"may not be written"_s)) << run.errors.toStdString();
    EXPECT_EQ(run.output, QString());
    EXPECT_EQ(MachineValue(key, u"Areas Root"_s), u"<absent>"_s);
}

TEST_F(ZvRegsvr, BadArgumentsAndLibrariesFailWithAMessage)
{
    // The usage rows fail on the number of arguments, an empty key, a leading dash or a
    // --replacing with no folder after it. The last two rows pass that stage and fail on the
    // library itself.
    const struct
    {
        QStringList args;
        const char16_t* message;
    } cases[] = {
        {{}, u"usage:"},
        {{u"-u"_s}, u"usage:"},
        {{u"-x"_s}, u"usage:"},
        {{u"a"_s, u"b"_s}, u"usage:"},
        {{u"--machine-default"_s, u"key"_s, u"name"_s}, u"usage:"},
        {{u"--machine-default"_s, u""_s, u"name"_s, u"text"_s}, u"usage:"},
        {{u"--machine-default"_s, u"key"_s, u"name"_s, u"text"_s, u"--replacing"_s}, u"usage:"},
        {{m_folder.filePath(u"missing.so"_s)}, u"cannot load"},
        // A library without the entry point: the registry's own.
        {{QString::fromUtf8(ZV_REGISTRY_LIBRARY_PATH)}, u"has no DllInstall"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const SRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errors.startsWith(u"zv-regsvr: "_s) &&
                    run.errors.contains(QString::fromUtf16(c.message)))
            << run.errors.toStdString();
    }
    // The program loads the library and looks up its entry point before it touches the registry,
    // so none of these runs may leave a user hive behind.
    EXPECT_FALSE(QFile::exists(m_folder.filePath(u"HKEY_CURRENT_USER.reg"_s)));
}
} // namespace
