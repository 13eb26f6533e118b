/*
 * Checks a registry with the Windows call names that keeps its keys in text hive files, one file
 * for a root. The fixture names a temporary folder through an environment variable and resets the
 * registry's state before and after a test. Tests open handles with the fixture's helper or the
 * registry calls, write values through them and compare result codes and data. Where storage
 * matters, a test resets midway so that later reads must come from the hive file, or reads the
 * file's raw text itself. Handles are closed with RegCloseKey, and some tests keep using a closed
 * or deleted one to see the error it gives.
 */
#include "registry/Registry.h"

#include "testing/TemporaryRegistry.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using namespace reg;

namespace
{
// Builds the bytes a text value is expected to hold: UTF-16 with the low byte first, then a
// two-byte terminator. The bytes are split by hand, so the result does not depend on the host's
// byte order. The text "1" gives 31 00 00 00, four bytes.
QByteArray Utf16zValue(QStringView text)
{
    QByteArray bytes;
    for (QChar c : text)
    {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

// Borrows the array's own storage, so the pointer holds only while the array lives unchanged.
// Callers keep the array in a named variable for that reason.
const BYTE* Data(const QByteArray& bytes)
{
    return reinterpret_cast<const BYTE*>(bytes.constData());
}

// Each test gets its own hive folder.
class Registry : public ::testing::Test
{
protected:
    // The variables are set before the reset, so that whatever is loaded after it comes from this
    // test's folder. A failed assertion here makes the framework skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        qputenv("PELLMARK_REGISTRY_DIR", QFile::encodeName(m_folder.path()));
        qunsetenv("PELLMARK_REGISTRY_MACHINE_READONLY");
        ResetForTests();
    }
    // Resets while the variable still names this test's folder, and only then clears it. The
    // folder itself still exists at this point, because the member that owns it is destroyed after
    // TearDown.
    void TearDown() override
    {
        ResetForTests();
        qunsetenv("PELLMARK_REGISTRY_DIR");
        qunsetenv("PELLMARK_REGISTRY_MACHINE_READONLY");
    }

    QString HiveFile(const QString& root) const { return m_folder.filePath(root + u".reg"_s); }
    // A hive file that cannot be opened reads as empty. A check that some text is absent would
    // then pass too, so it proves something only once the file is known to have content.
    QByteArray HiveText(const QString& root) const
    {
        QFile file(HiveFile(root));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that
    // returns one. After a failure the test goes on with whatever handle the call left, null if it
    // wrote none. The caller closes the handle.
    HKEY Create(HKEY root, const QString& path, DWORD access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(root, path, access, &key), ERROR_SUCCESS) << path.toStdString();
        return key;
    }

    QTemporaryDir m_folder{zvtest::TemporaryRegistry::FolderTemplate()};
};

TEST_F(Registry, CreateOpenAndQueryWithWindowsBufferRules)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Options"_s, KEY_ALL_ACCESS,
                             &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

    const QByteArray one = Utf16zValue(u"1");
    // Four bytes are the character and the terminator, two bytes each.
    ASSERT_EQ(RegSetValueEx(key, u"Height Units"_s, REG_SZ, Data(one), 4), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    // Without a data buffer the call reports only the type and the size needed.
    EXPECT_EQ(RegQueryValueEx(key, u"Height Units"_s, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 4u);

    std::array<BYTE, 8> buffer{};
    // The size goes in as the buffer's capacity and comes out as the value's length. Two bytes
    // cannot hold the four stored, so the call fails but still reports 4. The size must then be
    // set afresh before the next call.
    size = 2;
    EXPECT_EQ(RegQueryValueEx(key, u"Height Units"_s, &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    size = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(RegQueryValueEx(key, u"height units"_s, &type, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer.data()), 4), one);

    // A buffer without a size is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(key, u"Height Units"_s, nullptr, buffer.data(), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key, u"Missing"_s, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key, QString(), &type, nullptr, &size), ERROR_FILE_NOT_FOUND)
        << "no default value until one is set";
    ASSERT_EQ(SetString(key, QString(), u"default"_s), ERROR_SUCCESS);
    QString text;
    EXPECT_EQ(QueryString(key, QString(), &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"default"_s);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Creating again opens; opening works in any letter case and sees the stored value from the file.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Pellmark\\Zelvane\\Options"_s, KEY_READ, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);
    // Drops the state in memory, so the following open has to find the key in the hive file. The
    // path there also ends in a backslash, which is accepted.
    ResetForTests();
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"SOFTWARE\\pellmark\\zelvane\\options\\"_s, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key, u"Height Units"_s, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"1"_s);
    // Starts as a valid handle, so that the null check below proves the failed open cleared it.
    HKEY missing = HKEY_CURRENT_USER;
    EXPECT_EQ(RegOpenKeyEx(key, u"Missing"_s, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    RegCloseKey(key);

    // The header keeps the spelling used at creation, not the one of the later open. The default
    // value is written as @ and comes before the named one, and lines end in CR LF.
    EXPECT_TRUE(HiveText(u"HKEY_CURRENT_USER"_s)
                    .contains("[HKEY_CURRENT_USER\\Software\\Pellmark\\Zelvane\\Options]\r\n"
                              "@=\"default\"\r\n"
                              "\"Height Units\"=\"1\"\r\n"));
}

TEST_F(Registry, EnumeratesInSortedOrderWithInfo)
{
    // Subkeys and values are added out of order, so a listing in order of creation would fail the
    // checks below.
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\List"_s);
    for (const QString& name : {u"beta"_s, u"Alpha"_s, u"a_z"_s, u"AB"_s})
        RegCloseKey(Create(key, name));
    ASSERT_EQ(SetDword(key, u"zeta"_s, 1), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"Eta"_s, u"longest text"_s), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, QString(), u"d"_s), ERROR_SUCCESS);

    QStringList subkeys;
    QString name;
    DWORD index = 0;
    while (RegEnumKeyEx(key, index, &name) == ERROR_SUCCESS)
    {
        subkeys.append(name);
        ++index;
    }
    // The order shows that names compare as if in upper case. The underscore is 5F, above "L" (4C)
    // but below "b" (62), so "a_z" follows "Alpha". Compared in lower case it would come before
    // "AB" instead.
    EXPECT_EQ(subkeys, (QStringList{u"AB"_s, u"Alpha"_s, u"a_z"_s, u"beta"_s}));
    EXPECT_EQ(RegEnumKeyEx(key, 4, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKeyEx(key, 0, nullptr), ERROR_INVALID_PARAMETER);

    QStringList values;
    DWORD type = 0;
    std::array<BYTE, 64> buffer{};
    for (index = 0;; ++index)
    {
        // Set again on each turn, because the call before replaced it with the length of the value
        // it returned.
        DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD result = RegEnumValue(key, index, &name, &type, buffer.data(), &size);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(result, ERROR_SUCCESS);
        values.append(name);
    }
    // The default value has an empty name and so sorts first.
    EXPECT_EQ(values, (QStringList{QString(), u"Eta"_s, u"zeta"_s}));

    // "longest text" has 12 characters, 13 with the terminator, which makes 26 bytes. The name and
    // type are filled in even though the data does not fit in four.
    DWORD size = 4;
    EXPECT_EQ(RegEnumValue(key, 1, &name, &type, buffer.data(), &size), ERROR_MORE_DATA);
    EXPECT_EQ(name, u"Eta"_s);
    EXPECT_EQ(size, 26u);
    EXPECT_EQ(type, REG_SZ);

    DWORD subkeyCount = 0, longestKey = 0, valueCount = 0, longestName = 0, longestData = 0;
    ASSERT_EQ(RegQueryInfoKey(key, &subkeyCount, &longestKey, &valueCount, &longestName, &longestData),
              ERROR_SUCCESS);
    // Name lengths count characters without a terminator: 5 for "Alpha" and 4 for "zeta". The data
    // length counts bytes and includes the terminator, hence 26 again.
    EXPECT_EQ(subkeyCount, 4u);
    EXPECT_EQ(longestKey, 5u);
    EXPECT_EQ(valueCount, 3u);
    EXPECT_EQ(longestName, 4u);
    EXPECT_EQ(longestData, 26u);
    // A caller may leave out the results it does not want, even all of them.
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheFirstSpelling)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\MixedCase"_s);
    ASSERT_EQ(SetDword(key, u"Value"_s, 1), ERROR_SUCCESS);
    // The second write differs only in letter case, so it must replace the data of the first and
    // leave its name alone. The end of the listing at index 1 shows that no second value came into
    // being.
    ASSERT_EQ(SetDword(key, u"VALUE"_s, 2), ERROR_SUCCESS);
    HKEY again = Create(HKEY_CURRENT_USER, u"SOFTWARE\\mixedcase"_s);

    QString name;
    EXPECT_EQ(RegEnumValue(again, 0, &name, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(name, u"Value"_s);
    EXPECT_EQ(RegEnumValue(again, 1, &name, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    DWORD value = 0;
    EXPECT_EQ(QueryDword(again, u"value"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);

    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"software"_s, KEY_READ, &software), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKeyEx(software, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, u"MixedCase"_s);
    RegCloseKey(software);
    RegCloseKey(again);
    RegCloseKey(key);
}

TEST_F(Registry, DeleteKeyNeedsALeafAndDeleteTreeTakesAll)
{
    // Creating a deep path also makes the keys on the way, so A and B exist from here on.
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Tree\\A\\B\\C"_s);
    ASSERT_EQ(SetDword(key, u"deep"_s, 1), ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY tree = Create(HKEY_CURRENT_USER, u"Software\\Tree"_s);
    ASSERT_EQ(SetDword(tree, u"own"_s, 1), ERROR_SUCCESS);
    RegCloseKey(Create(tree, u"Leaf"_s));

    EXPECT_EQ(RegDeleteKey(tree, u"A"_s), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
    EXPECT_EQ(RegDeleteKey(tree, u"Missing"_s), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(tree, u"leaf"_s), ERROR_SUCCESS);
    // C still holds the value "deep" and is deleted all the same: only subkeys hold a key back,
    // not values. That leaves A with B below it for the tree deletion.
    EXPECT_EQ(RegDeleteKey(tree, u"A\\B\\C"_s), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(tree, u"A"_s), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(tree, u"A"_s), ERROR_FILE_NOT_FOUND);

    RegCloseKey(Create(tree, u"X\\Y"_s));
    EXPECT_EQ(RegDeleteTree(tree, QString()), ERROR_SUCCESS) << "empties the key itself";
    // Starting from 9 shows that the call really wrote the zeros.
    DWORD subkeys = 9, values = 9;
    EXPECT_EQ(RegQueryInfoKey(tree, &subkeys, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 0u);
    EXPECT_EQ(values, 0u);

    // The predefined roots can be neither emptied nor deleted.
    EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, QString()), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, QString()), ERROR_ACCESS_DENIED);
    // The key itself allows writing, as the other handle shows. The refusal comes from the rights
    // this handle was opened with.
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Tree"_s, KEY_READ, &readOnly), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(readOnly, QString()), ERROR_ACCESS_DENIED);

    // This works because the key was emptied above and so has no subkeys left. Both handles to it
    // still have to be closed afterwards.
    EXPECT_EQ(RegDeleteKey(tree, QString()), ERROR_SUCCESS) << "an empty name deletes the key itself";
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Tree"_s, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    RegCloseKey(tree);
    RegCloseKey(readOnly);

    key = Create(HKEY_CURRENT_USER, u"Software\\Values"_s);
    ASSERT_EQ(SetDword(key, u"v"_s, 1), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, u"V"_s), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, u"v"_s), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, HandlesAreIndependentAndNoticeDeletion)
{
    EXPECT_EQ(RegCloseKey(nullptr), ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds however often it is done, and the root stays usable,
    // unlike an ordinary handle.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(QueryDword(nullptr, u"x"_s, &value), ERROR_INVALID_HANDLE);

    HKEY first = Create(HKEY_CURRENT_USER, u"Software\\Handles"_s);
    HKEY second = Create(HKEY_CURRENT_USER, u"Software\\Handles"_s);
    // Two opens of one key must give two handles, or closing the first would also end the second.
    ASSERT_NE(first, second);
    ASSERT_EQ(SetDword(first, u"v"_s, 7), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(first), ERROR_SUCCESS);
    // Nothing is opened between the close and these checks, so the old handle value cannot have
    // been given out again and made valid.
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
    EXPECT_EQ(QueryDword(first, u"v"_s, &value), ERROR_INVALID_HANDLE);
    EXPECT_EQ(QueryDword(second, u"v"_s, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);

    HKEY child = Create(second, u"Child\\Grandchild"_s);
    HKEY software = Create(HKEY_CURRENT_USER, u"Software"_s);
    // The deletion goes through the parent's handle and another spelling of the name. The open
    // handles must notice it all the same, including the one two levels further down.
    ASSERT_EQ(RegDeleteTree(software, u"handles"_s), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(second, u"v"_s, &value), ERROR_KEY_DELETED);
    EXPECT_EQ(SetDword(child, u"v"_s, 1), ERROR_KEY_DELETED);
    QString name;
    EXPECT_EQ(RegEnumKeyEx(second, 0, &name), ERROR_KEY_DELETED);
    HKEY other = nullptr;
    EXPECT_EQ(RegOpenKeyEx(second, u"Child"_s, KEY_READ, &other), ERROR_KEY_DELETED);

    // A key created again under the same name is a new key for the old handles.
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Handles\\Child\\Grandchild"_s));
    EXPECT_EQ(QueryDword(second, u"v"_s, &value), ERROR_KEY_DELETED);
    // A handle to a deleted key remains a handle: it can and must still be closed.
    EXPECT_EQ(RegCloseKey(second), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
    RegCloseKey(software);
}

TEST_F(Registry, HandleRightsAndPathsAreChecked)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Rights"_s));
    HKEY reader = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Rights"_s, KEY_READ, &reader), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(reader, u"v"_s, 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(reader, u"v"_s), ERROR_ACCESS_DENIED);
    HKEY created = nullptr;
    // Refused although only reading is asked for the new key, because making a subkey needs write
    // access on the parent handle.
    EXPECT_EQ(RegCreateKeyEx(reader, u"New"_s, KEY_READ, &created), ERROR_ACCESS_DENIED);
    HKEY writer = nullptr;
    // Write access does not bring read access with it: the value just stored cannot be queried
    // through the same handle.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Rights"_s, KEY_WRITE, &writer), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(writer, u"v"_s, 1), ERROR_SUCCESS);
    DWORD value = 0;
    EXPECT_EQ(QueryDword(writer, u"v"_s, &value), ERROR_ACCESS_DENIED);
    QString name;
    EXPECT_EQ(RegEnumKeyEx(writer, 0, &name), ERROR_ACCESS_DENIED);
    RegCloseKey(reader);
    RegCloseKey(writer);

    struct SCase
    {
        QString path;
        DWORD result;
    };
    // A leading, doubled or lone backslash makes a bad path, while a bad name gives an invalid
    // parameter. The last row and the 256 row mark the limit: a name of 255 characters is
    // accepted, one more is not.
    const SCase cases[] = {
        {u"\\Software"_s, ERROR_BAD_PATHNAME},
        {u"Software\\\\Rights"_s, ERROR_BAD_PATHNAME},
        {u"\\"_s, ERROR_BAD_PATHNAME},
        {u"Software\\"_s + QString(256, u'x'), ERROR_INVALID_PARAMETER},
        {u"Software\\Line\nBreak"_s, ERROR_INVALID_PARAMETER},
        {u"Software\\"_s + QString(255, u'x'), ERROR_SUCCESS},
    };
    for (const SCase& c : cases)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.path, KEY_ALL_ACCESS, &key), c.result)
            << c.path.toStdString();
        // In the refused cases the handle is null, and closing that only returns an error, which
        // is ignored here.
        RegCloseKey(key);
    }
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"x"_s, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    HKEY root = nullptr;
    // An empty path on a root returns the predefined handle itself, not a new one.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, QString(), KEY_READ, &root), ERROR_SUCCESS);
    EXPECT_EQ(root, HKEY_CURRENT_USER);

    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Rights"_s);
    EXPECT_EQ(SetDword(key, u"bad\nname"_s, 1), ERROR_INVALID_PARAMETER);
    // Null data is refused only when the size claims there are bytes to read. With size 0 it
    // stores an empty value.
    EXPECT_EQ(RegSetValueEx(key, u"null"_s, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueEx(key, u"empty"_s, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, TypedValuesStoreTheWindowsLayouts)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Typed"_s);

    // The letter outside ASCII and the quotes must survive the quoted text of the hive file, as
    // must the backslash in the next value.
    ASSERT_EQ(SetString(key, u"Text"_s, u"Ümlaut \"q\""_s), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, u"Path"_s, u"%HOME%\\x"_s, REG_EXPAND_SZ), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Number"_s, 0x12345678), ERROR_SUCCESS);
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    ASSERT_EQ(SetBinary(key, u"Blob"_s, QByteArray("\x00\x01\xff", 3)), ERROR_SUCCESS);
    ASSERT_EQ(SetBinary(key, u"Big"_s, QByteArray("\x01\x00\x00\x00\x00\x00\x00\x02", 8), REG_QWORD),
              ERROR_SUCCESS);
    ASSERT_EQ(SetMultiString(key, u"List"_s, {u"a"_s, u"bc"_s}), ERROR_SUCCESS);
    ASSERT_EQ(SetMultiString(key, u"None"_s, {}), ERROR_SUCCESS);

    struct SCase
    {
        QString name;
        DWORD type;
        QByteArray data;
    };
    // Numbers are stored low byte first, so 0x12345678 becomes 78 56 34 12. In a list each string
    // has its own terminator and one more ends the list: 2 + 3 + 1 = 6 characters, or 12 bytes. An
    // empty list is that last terminator alone.
    const SCase cases[] = {
        {u"Text"_s, REG_SZ, Utf16zValue(u"Ümlaut \"q\"")},
        {u"Path"_s, REG_EXPAND_SZ, Utf16zValue(u"%HOME%\\x")},
        {u"Number"_s, REG_DWORD, QByteArray("\x78\x56\x34\x12", 4)},
        {u"Blob"_s, REG_BINARY, QByteArray("\x00\x01\xff", 3)},
        {u"Big"_s, REG_QWORD, QByteArray("\x01\x00\x00\x00\x00\x00\x00\x02", 8)},
        {u"List"_s, REG_MULTI_SZ, QByteArray("a\0\0\0b\0c\0\0\0\0\0", 12)},
        {u"None"_s, REG_MULTI_SZ, QByteArray("\0\0", 2)},
    };
    ResetForTests(); // read back from the file
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Typed"_s, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const SCase& c : cases)
    {
        QByteArray data;
        DWORD type = 0;
        EXPECT_EQ(QueryBinary(key, c.name, &data, &type), ERROR_SUCCESS) << c.name.toStdString();
        EXPECT_EQ(type, c.type) << c.name.toStdString();
        EXPECT_EQ(data, c.data) << c.name.toStdString();
    }

    QString text;
    EXPECT_EQ(QueryString(key, u"Path"_s, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"%HOME%\\x"_s) << "not expanded";
    DWORD number = 0;
    EXPECT_EQ(QueryDword(key, u"Number"_s, &number), ERROR_SUCCESS);
    EXPECT_EQ(number, 0x12345678u);
    QStringList list;
    EXPECT_EQ(QueryMultiString(key, u"List"_s, &list), ERROR_SUCCESS);
    EXPECT_EQ(list, (QStringList{u"a"_s, u"bc"_s}));
    EXPECT_EQ(QueryMultiString(key, u"None"_s, &list), ERROR_SUCCESS);
    EXPECT_TRUE(list.isEmpty());

    // Wrong types and shapes.
    EXPECT_EQ(QueryString(key, u"Number"_s, &text), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(QueryDword(key, u"Text"_s, &number), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(QueryMultiString(key, u"Text"_s, &list), ERROR_UNSUPPORTED_TYPE);
    // Raw storing does not compare the length with the type, so two bytes can be kept as a DWORD.
    // The typed read finds the right type but the wrong size, and so reports invalid data, not an
    // unsupported type.
    ASSERT_EQ(SetBinary(key, u"Short"_s, QByteArray("\x01\x02", 2), REG_DWORD), ERROR_SUCCESS);
    EXPECT_EQ(QueryDword(key, u"Short"_s, &number), ERROR_INVALID_DATA);
    // An empty string inside a list would look like the list's end and hide "b", so the whole list
    // is refused.
    EXPECT_EQ(SetMultiString(key, u"Gap"_s, {u"a"_s, QString(), u"b"_s}), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetString(key, u"Bad"_s, u"x"_s, REG_BINARY), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(QueryString(key, u"Missing"_s, &text), ERROR_FILE_NOT_FOUND);

    // A text read ends at its first NUL, whatever the writer stored after it; a text with no terminator
    // reads whole.
    ASSERT_EQ(SetBinary(key, u"Raw"_s, QByteArray("a\0b\0\0\0c\0", 8), REG_SZ), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key, u"Raw"_s, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"ab"_s);
    ASSERT_EQ(SetBinary(key, u"Bare"_s, QByteArray("x\0y\0", 4), REG_SZ), ERROR_SUCCESS);
    EXPECT_EQ(QueryString(key, u"Bare"_s, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"xy"_s);
    RegCloseKey(key);
}

TEST_F(Registry, ClassesRootMergesUserOverMachine)
{
    // {A} is put in both hives, {C} only in the machine's and {B} only in the user's, so the
    // merged view can be checked for all three situations.
    HKEY machine = Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{A}\\InprocServer32"_s);
    ASSERT_EQ(SetString(machine, QString(), u"machine.so"_s), ERROR_SUCCESS);
    ASSERT_EQ(SetString(machine, u"ThreadingModel"_s, u"Both"_s), ERROR_SUCCESS);
    RegCloseKey(machine);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{C}"_s));
    HKEY user = Create(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{A}\\InprocServer32"_s);
    ASSERT_EQ(SetString(user, QString(), u"user.so"_s), ERROR_SUCCESS);
    RegCloseKey(user);
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Classes\\clsid\\{B}"_s));

    HKEY classes = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID\\{A}\\InprocServer32"_s, KEY_READ, &classes),
              ERROR_SUCCESS);
    QString text;
    EXPECT_EQ(QueryString(classes, QString(), &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"user.so"_s) << "the per-user value wins";
    EXPECT_EQ(QueryString(classes, u"ThreadingModel"_s, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"Both"_s) << "machine values show beneath";
    // The default value is in both hives but counts once, beside ThreadingModel.
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKey(classes, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, 2u);
    RegCloseKey(classes);

    HKEY clsid = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID"_s, KEY_READ, &clsid), ERROR_SUCCESS);
    QStringList names;
    QString name;
    for (DWORD i = 0; RegEnumKeyEx(clsid, i, &name) == ERROR_SUCCESS; ++i)
        names.append(name);
    // The user's keys lie under "clsid" in lower case and still merge with the machine's "CLSID".
    // {A} is listed once.
    EXPECT_EQ(names, (QStringList{u"{A}"_s, u"{B}"_s, u"{C}"_s}));
    RegCloseKey(clsid);

    // Values go where the key lives per user, else to the machine; a new top-level class key goes to the
    // machine part, a new key below a per-user key stays per user.
    HKEY b = Create(HKEY_CLASSES_ROOT, u"CLSID\\{B}"_s);
    ASSERT_EQ(SetString(b, u"Where"_s, u"user"_s), ERROR_SUCCESS);
    RegCloseKey(Create(b, u"Sub"_s));
    RegCloseKey(b);
    // The lower-case path finds the existing {C}, which only the machine hive has, so the value
    // lands there.
    HKEY c = Create(HKEY_CLASSES_ROOT, u"clsid\\{c}"_s);
    ASSERT_EQ(SetString(c, u"Where"_s, u"machine"_s), ERROR_SUCCESS);
    RegCloseKey(c);
    RegCloseKey(Create(HKEY_CLASSES_ROOT, u".zvx"_s));

    HKEY probe = nullptr;
    // The probes open the two underlying hives directly, since the merged view would show the key
    // whichever hive held it.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{B}\\Sub"_s, KEY_READ, &probe),
              ERROR_SUCCESS);
    RegCloseKey(probe);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.zvx"_s, KEY_READ, &probe),
              ERROR_SUCCESS);
    RegCloseKey(probe);
    EXPECT_TRUE(HiveText(u"HKEY_CURRENT_USER"_s).contains("\"Where\"=\"user\""));
    EXPECT_TRUE(HiveText(u"HKEY_LOCAL_MACHINE"_s).contains("\"Where\"=\"machine\""));
    // The user hive was just seen to contain other text, so this absence is not that of an
    // unreadable file.
    EXPECT_FALSE(HiveText(u"HKEY_CURRENT_USER"_s).contains(".zvx"));

    // Deleting the per-user copy uncovers the machine's.
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, u"CLSID\\{A}"_s), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"CLSID\\{A}\\InprocServer32"_s, KEY_READ, &classes),
              ERROR_SUCCESS);
    EXPECT_EQ(QueryString(classes, QString(), &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"machine.so"_s);
    RegCloseKey(classes);
}

TEST_F(Registry, MachineHiveIsReadOnlyWithoutAdministratorRights)
{
    // Opened with full access while writing is still allowed, so that the write after the switch
    // tests the check made at the time of writing, not the one at opening.
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"Software\\Pellmark\\Zelvane\\Settings"_s);
    ASSERT_EQ(SetString(key, u"Help"_s, u"help.html"_s), ERROR_SUCCESS);
    RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{M}"_s));
    RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{U}"_s));

    // Takes effect without a reset, so handles already open stay valid and meet the new rule.
    qputenv("PELLMARK_REGISTRY_MACHINE_READONLY", "1");
    EXPECT_EQ(SetString(key, u"Help"_s, u"other"_s), ERROR_ACCESS_DENIED) << "a handle opened earlier";
    RegCloseKey(key);

    EXPECT_EQ(
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Pellmark\\Zelvane\\Settings"_s, KEY_ALL_ACCESS, &key),
        ERROR_ACCESS_DENIED);
    // The variable held the closed handle before, so null shows that a failed open overwrites its
    // result.
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Pellmark\\Zelvane\\Settings"_s, KEY_ALL_ACCESS, &key),
        ERROR_ACCESS_DENIED);
    // Even read access is refused here, because the key does not exist and would have to be made.
    // The same call on an existing key succeeds further down.
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Pellmark\\New"_s, KEY_READ, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, u"Software\\Pellmark\\Zelvane\\Settings"_s),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, u"Software\\Pellmark"_s), ERROR_ACCESS_DENIED);

    // The settings stores' fallback: create with all access fails, open for reading works.
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\Pellmark\\Zelvane\\Settings"_s, KEY_READ, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    QString text;
    EXPECT_EQ(QueryString(key, u"Help"_s, &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"help.html"_s);
    RegCloseKey(key);

    // Classes: the machine part is closed, the per-user part open.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, u"CLSID\\{M}"_s, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, u"NewTopLevel"_s, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    // {U} is a per-user key, so the new key below it goes to the user hive and needs no machine
    // rights.
    key = Create(HKEY_CLASSES_ROOT, u"CLSID\\{U}\\InprocServer32"_s);
    EXPECT_EQ(SetString(key, QString(), u"user.so"_s), ERROR_SUCCESS);
    RegCloseKey(key);

    key = Create(HKEY_CURRENT_USER, u"Software\\Pellmark"_s);
    EXPECT_EQ(SetDword(key, u"still"_s, 1), ERROR_SUCCESS) << "the user hive stays writable";
    RegCloseKey(key);
    // The refused write of "other" must not have reached the file.
    EXPECT_TRUE(HiveText(u"HKEY_LOCAL_MACHINE"_s).contains("\"Help\"=\"help.html\""));
}

TEST_F(Registry, ThreadsWritingAtOnceKeepEveryValue)
{
    constexpr int kThreads = 4;
    constexpr int kValues = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // The thread number is captured by value, because the loop changes it while the threads
        // run.
        threads.emplace_back(
            [t]
            {
                // Every thread creates or opens the same key with a handle of its own, so the
                // creation itself is raced as well. A thread that fails returns quietly, and the
                // count at the end then comes out short.
                HKEY key = nullptr;
                if (RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Threads"_s, KEY_ALL_ACCESS, &key) !=
                    ERROR_SUCCESS)
                    return;
                for (int i = 0; i < kValues; ++i)
                    SetDword(key, u"t%1-%2"_s.arg(t).arg(i), static_cast<DWORD>(i));
                RegCloseKey(key);
            });
    }
    // All writers must be done before the reset and the count below.
    for (std::thread& thread : threads)
        thread.join();

    // The count is taken from the file, so a value that reached only memory is missed. The names
    // run from t0-0 to t3-24 without repeats, so 4 threads with 25 values each must leave exactly
    // 100.
    ResetForTests();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Threads"_s, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKey(key, nullptr, nullptr, &values, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(values, static_cast<DWORD>(kThreads * kValues));
    RegCloseKey(key);
}
} // namespace
