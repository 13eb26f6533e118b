/*
 * Checks the registry helpers against a temporary registry, so that keys can be created, refused
 * and deleted freely. The fixture's Create makes keys and keeps their handles until TearDown,
 * while handles obtained from the helpers under test are closed by the tests themselves. The tests
 * prepare values through the reg:: setters, call one helper and compare its code, its text or the
 * remaining keys. Dump results are compared as whole lists of lines, so order and indentation
 * count as well.
 */
#include "winx/RegistryUtil.h"

#include "testing/TemporaryRegistry.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace reg;

namespace
{
// Each test gets its own hives.
class RegistryUtil : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a valid registry.
        ASSERT_TRUE(m_registry.IsValid());
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the handles are closed while
        // m_registry still exists.
        for (HKEY key : m_keys)
            RegCloseKey(key);
    }

    HKEY Create(HKEY root, const QString& path)
    {
        // The returned handle belongs to the fixture, and a test must not close it. The check is a
        // non-fatal one because gtest's fatal assertions need a function returning void.
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(root, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS) << path.toStdString();
        m_keys.push_back(key);
        return key;
    }
    static bool Exists(HKEY root, const QString& path)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, path, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // Closed at once, so that asking does not leave another handle on a key that is deleted
        // later.
        RegCloseKey(key);
        return true;
    }

    zvtest::TemporaryRegistry m_registry;
    std::vector<HKEY> m_keys;
};

TEST_F(RegistryUtil, CreateOrOpenKeyFallsBackToReadingWhereWritingIsRefused)
{
    HKEY user = winx::CreateOrOpenKey(HKEY_CURRENT_USER, u"Software\\Pellmark\\New"_s);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(SetString(user, u"a"_s, u"1"_s), ERROR_SUCCESS);
    RegCloseKey(user);

    // The key has to be made before the variable below is set, because creating under the machine
    // root is refused from then on, as the last CreateOrOpenKey call shows.
    Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pellmark\\Zelvane"_s);
    qputenv("PELLMARK_REGISTRY_MACHINE_READONLY", "1");
    HKEY machine = winx::CreateOrOpenKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pellmark\\Zelvane"_s);
    ASSERT_NE(machine, nullptr);
    // The key was opened, yet writing is denied: this proves that the fallback for reading was
    // used.
    EXPECT_EQ(SetString(machine, u"a"_s, u"1"_s), ERROR_ACCESS_DENIED);
    RegCloseKey(machine);
    // It can be neither created nor opened for reading, so both tries fail.
    EXPECT_EQ(winx::CreateOrOpenKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Pellmark\\Missing"_s), nullptr);

    EXPECT_EQ(winx::OpenKeyForReading(HKEY_CURRENT_USER, u"Software\\Nothing"_s), nullptr);
    HKEY read = winx::OpenKeyForReading(HKEY_CURRENT_USER, u"Software\\Pellmark\\New"_s);
    ASSERT_NE(read, nullptr);
    // The same key took a write above, so the denial comes from the access asked for and not from
    // the key.
    EXPECT_EQ(SetString(read, u"a"_s, u"2"_s), ERROR_ACCESS_DENIED);
    RegCloseKey(read);
}

TEST_F(RegistryUtil, ReadRegistryStringTakesTextValuesOnly)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Values"_s);
    SetString(key, u"text"_s, u"abc"_s);
    SetString(key, u"empty"_s, QString());
    SetString(key, u"expand"_s, u"%HOME%/x"_s, REG_EXPAND_SZ);
    SetDword(key, u"number"_s, 7);
    // SetBinary stores raw bytes under a chosen type, which allows text data that is malformed:
    // this one is half a UTF-16 unit.
    SetBinary(key, u"oneByte"_s, QByteArray(1, 'x'), REG_SZ);
    // Four bytes, the units 'a' and 'b' without a NUL. Both letters must survive, since only a
    // real terminator is cut.
    SetBinary(key, u"unterminated"_s, QByteArray("a\0b\0", 4), REG_SZ);

    struct Case
    {
        const char16_t* name;
        bool result;
        const char16_t* value; // what the value holds afterwards (it starts as "old")
    };
    // "expand" comes back with %HOME% unreplaced, and "empty" is a success with empty text, unlike
    // "missing". The refused cases must leave "old" in place.
    const Case cases[] = {
        {u"text", true, u"abc"},        {u"empty", true, u""},       {u"expand", true, u"%HOME%/x"},
        {u"number", false, u"old"},     {u"oneByte", false, u"old"}, {u"missing", false, u"old"},
        {u"unterminated", true, u"ab"},
    };
    for (const Case& c : cases)
    {
        // Set afresh for each case, so that a value left over from the previous one cannot pass
        // for an untouched one.
        QString value = u"old"_s;
        EXPECT_EQ(winx::ReadRegistryString(value, key, QString::fromUtf16(c.name)), c.result)
            << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(value, QString::fromUtf16(c.value)) << QString::fromUtf16(c.name).toStdString();
    }
    QString value = u"old"_s;
    EXPECT_FALSE(winx::ReadRegistryString(value, nullptr, u"text"_s));
}

TEST_F(RegistryUtil, DeleteRegistryTreeRemovesEveryLevelButNeverTheParent)
{
    // The value "kept" and the key Sibling lie outside Top and show that the deletion does not
    // reach too far. Handles to all these keys stay open in the fixture, so deletion is tested
    // with keys still in use.
    HKEY parent = Create(HKEY_CURRENT_USER, u"Software\\Tree"_s);
    SetString(parent, u"kept"_s, u"1"_s);
    for (const QString& path : {u"Software\\Tree\\Top\\A\\A1"_s, u"Software\\Tree\\Top\\A\\A2\\Deep"_s,
                                u"Software\\Tree\\Top\\B"_s, u"Software\\Tree\\Sibling"_s})
        SetString(Create(HKEY_CURRENT_USER, path), u"v"_s, path);

    // The empty name is refused before anything is opened, so even the deepest key is still there.
    EXPECT_EQ(winx::DeleteRegistryTree(parent, QString()), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Tree\\Top\\A\\A2\\Deep"_s));

    EXPECT_EQ(winx::DeleteRegistryTree(parent, u"Top"_s), 0);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Tree\\Top"_s));
    EXPECT_TRUE(Exists(HKEY_CURRENT_USER, u"Software\\Tree\\Sibling"_s));
    QString kept;
    EXPECT_TRUE(winx::ReadRegistryString(kept, parent, u"kept"_s));

    // Top is already gone; the code comes from the attempt to open it.
    EXPECT_EQ(winx::DeleteRegistryTree(HKEY_CURRENT_USER, u"Software\\Tree\\Top"_s), ERROR_FILE_NOT_FOUND);
    // The whole tree from a predefined root.
    EXPECT_EQ(winx::DeleteRegistryTree(HKEY_CURRENT_USER, u"Software\\Tree"_s), 0);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, u"Software\\Tree"_s));
}

TEST_F(RegistryUtil, DumpShowsEachTypeOfValue)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Dump"_s);
    // Twenty bytes, 00 to 13 in hex, are longer than the limit of 8 used first and shorter than
    // the unlimited dump.
    QByteArray twenty;
    for (char i = 0; i < 20; ++i)
        twenty.append(i);
    // Must stay set until the dump is done, because the expansion happens while the lines are
    // built.
    qputenv("ZV_DUMP_ROOT", "/opt/root");
    SetDword(key, u"Count"_s, 255);
    SetBinary(key, u"Bytes"_s, twenty);
    SetString(key, u"Path"_s, u"%ZV_DUMP_ROOT%\\x"_s, REG_EXPAND_SZ);
    SetString(key, u""_s, u"default"_s);
    SetMultiString(key, u"List"_s, {u"one"_s, u"two"_s});
    SetBinary(key, u"Big"_s, QByteArray(8, '\0'), REG_QWORD);

    QStringList lines;
    EXPECT_EQ(winx::DumpRegistryValues(lines, key, 4, 8), 0);
    qunsetenv("ZV_DUMP_ROOT");
    // The layer lists values in the order of their upper-cased names.
    const QStringList expected = {
        u"    [REG_SZ] = default"_s,
        u"    Big[Unknown] = ??"_s,
        u"    Bytes[REG_BINARY] = 0001 0203 0405 0607..."_s,
        u"    Count[REG_DWORD] = 0x000000FF(255)"_s,
        u"    List[REG_MULTI_SZ] = one\r\ntwo\r\n"_s,
        u"    Path[REG_EXPAND_SZ] = %ZV_DUMP_ROOT%\\x  (/opt/root\\x)"_s,
    };
    EXPECT_EQ(lines, expected);

    lines.clear();
    winx::DumpRegistryValues(lines, key, 0, 0xFFFFFFFFu);
    // The list is searched for a whole equal line, so trailing dots or an indent would make this
    // fail.
    EXPECT_TRUE(lines.contains(u"Bytes[REG_BINARY] = 0001 0203 0405 0607 0809 0A0B 0C0D 0E0F 1011 1213"_s));
}

TEST_F(RegistryUtil, DumpDescendsToTheGivenDepth)
{
    SetString(Create(HKEY_CURRENT_USER, u"Software\\D"_s), u"top"_s, u"t"_s);
    SetString(Create(HKEY_CURRENT_USER, u"Software\\D\\K1"_s), u"one"_s, u"1"_s);
    SetString(Create(HKEY_CURRENT_USER, u"Software\\D\\K1\\K2"_s), u"two"_s, u"2"_s);

    QStringList lines;
    // Depth 0 gives the key's own values and no "[KEY]" line for K1.
    EXPECT_EQ(winx::DumpRegistryKey(lines, HKEY_CURRENT_USER, u"Software\\D"_s, 0, 16), 0);
    EXPECT_EQ(lines, QStringList{u"top[REG_SZ] = t"_s});

    lines.clear();
    // One level down, K1 is listed with its value, but its subkey K2 is not mentioned.
    EXPECT_EQ(winx::DumpRegistryKey(lines, HKEY_CURRENT_USER, u"Software\\D"_s, 1, 16), 0);
    EXPECT_EQ(lines, (QStringList{u"top[REG_SZ] = t"_s, u"K1[KEY]"_s, u"    one[REG_SZ] = 1"_s}));

    lines.clear();
    // The depth exceeds the tree; the descent simply ends at K2, which has no subkeys. Its value
    // stands at eight spaces, two levels of four.
    EXPECT_EQ(winx::DumpRegistryKey(lines, HKEY_CURRENT_USER, u"Software\\D"_s, 5, 16), 0);
    EXPECT_EQ(lines, (QStringList{u"top[REG_SZ] = t"_s, u"K1[KEY]"_s, u"    one[REG_SZ] = 1"_s,
                                  u"    K2[KEY]"_s, u"        two[REG_SZ] = 2"_s}));

    lines.clear();
    EXPECT_EQ(winx::DumpRegistryKey(lines, HKEY_CURRENT_USER, u"Software\\None"_s, 1, 16),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"<< Unable to open key >> Software\\None  "_s))
        << lines[0].toStdString();
    // Something must follow the two spaces, the system's error text; its wording is left open.
    EXPECT_GT(lines[0].size(), u"<< Unable to open key >> Software\\None  "_s.size());
}

TEST(RegistryTypeName, CoversTheKnownTypes)
{
    EXPECT_EQ(winx::GetRegistryTypeName(0), u"REG_NONE"_s);
    EXPECT_EQ(winx::GetRegistryTypeName(1), u"REG_SZ"_s);
    EXPECT_EQ(winx::GetRegistryTypeName(5), u"REG_DWORD_BIG_ENDIAN"_s);
    EXPECT_EQ(winx::GetRegistryTypeName(9), u"REG_FULL_RESOURCE_DESCRIPTOR"_s);
    // 9 and 10 are the two sides of the table's end.
    EXPECT_EQ(winx::GetRegistryTypeName(10), u"Unknown"_s);
    EXPECT_EQ(winx::GetRegistryTypeName(11), u"Unknown"_s);
}
} // namespace
