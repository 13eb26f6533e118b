/*
 * Checks the type library format by writing a small sample library and reading it back whole,
 * damaged, inconsistent or embedded in other bytes. Small supplies a fresh sample each time, so
 * that a test can alter its copy and still compare with the untouched one. The refusal cases also
 * pin the reason text, which shows at which stage ReadTypeLib stopped.
 */
#include "com/TypeLibData.h"

#include <gtest/gtest.h>

using namespace com;
using namespace Qt::Literals::StringLiterals;

namespace
{
// One enumeration, one interface using it, one coclass.
STypeLibData Small()
{
    STypeLibData lib;
    lib.libid = MakeGuid("{11111111-2222-3333-4444-555555555555}");
    lib.majorVersion = 1;
    lib.lcid = 0x409;
    lib.name = u"SmallLib"_s;
    lib.help = u"Small Library \u00e9"_s;
    STypeData e;
    e.kind = TKIND_ENUM;
    e.name = u"Code"_s;
    e.vars = {{u"Ok"_s, 0, {VT_I4, 0, {}}, 0, u"Fine"_s}, {u"Bad"_s, -7, {VT_I4, 0, {}}, 0, {}}};
    STypeData i;
    i.kind = TKIND_DISPATCH;
    i.name = u"IThing"_s;
    i.guid = MakeGuid("{11111111-2222-3333-4444-555555555556}");
    i.flags = TYPEFLAG_FDUAL;
    i.base = u"IDispatch"_s;
    // Slot 7 is the first one after the three methods of IUnknown and the four of IDispatch.
    i.funcs = {{u"Go"_s, 3, INVOKE_FUNC, 0, 7, u"Go now"_s,
                {{u"when"_s, PARAMFLAG_FIN, {VT_DATE, 0, {}}},
                 {u"code"_s, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, {VT_USERDEFINED, 1, u"Code"_s}}}}};
    STypeData c;
    c.kind = TKIND_COCLASS;
    c.name = u"Thing"_s;
    c.guid = MakeGuid("{11111111-2222-3333-4444-555555555557}");
    c.impls = {{u"IThing"_s, IMPLTYPEFLAG_FDEFAULT}};
    lib.types = {e, i, c};
    return lib;
}
} // namespace

TEST(TypeLibData, RoundTrip)
{
    const QByteArray bytes = WriteTypeLib(Small());
    const auto read = ReadTypeLib(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, Small());
    EXPECT_EQ(read->Find(u"IThing"_s)->funcs[0].params[1].type.userType, u"Code"_s);
    EXPECT_EQ(read->Find(MakeGuid("{11111111-2222-3333-4444-555555555557}"))->name, u"Thing"_s);
    EXPECT_EQ(read->Find(GUID_NULL), nullptr); // the enumeration has no identifier to be found by
}

TEST(TypeLibData, RefusesDamagedOrInconsistentLibraries)
{
    // The dangling variants are changed before writing, so their header and checksum are valid and
    // only the name check can refuse them. The byte edits are made after writing and must fail
    // earlier.
    const QByteArray good = WriteTypeLib(Small());
    STypeLibData danglingBase = Small();
    danglingBase.types[1].base = u"IMissing"_s;
    STypeLibData danglingParam = Small();
    danglingParam.types[1].funcs[0].params[1].type.userType = u"Nope"_s;
    STypeLibData danglingImpl = Small();
    danglingImpl.types[2].impls[0].name = u"IOther"_s;
    QByteArray flipped = good;
    // Header 16, libid 16, versions 4 and lcid 4 put offset 40 at the low byte of the library
    // name's length, inside the range the checksum covers.
    flipped[40] = static_cast<char>(flipped[40] ^ 1);
    QByteArray version = good;
    version[4] = 2;
    QByteArray reserved = good;
    // Offset 6 lies in the header, outside the checksum, so only the explicit test for zero can
    // catch this.
    reserved[6] = 0x5d;
    const struct
    {
        const char* what;
        QByteArray bytes;
        const char16_t* reason;
    } cases[] = {
        {"empty", {}, u"not a type library"},
        {"header only", good.left(16), u"type library length does not match"},
        {"truncated", good.chopped(1), u"type library length does not match"},
        {"trailing byte", good + '\0', u"type library length does not match"},
        {"flipped bit", flipped, u"type library checksum does not match"},
        {"newer format", version, u"unknown type library version"},
        {"header word set", reserved, u"unknown type library version"},
        {"dangling base", WriteTypeLib(danglingBase), u"unknown base of IThing"},
        {"dangling parameter type", WriteTypeLib(danglingParam), u"bad parameter type in IThing.Go"},
        {"dangling interface", WriteTypeLib(danglingImpl), u"unknown interface of Thing"},
    };
    for (const auto& c : cases)
    {
        QString reason;
        EXPECT_FALSE(ReadTypeLib(c.bytes, &reason)) << c.what;
        EXPECT_EQ(reason, QString::fromUtf16(c.reason)) << c.what;
    }
}

TEST(TypeLibData, FoundInsideAModuleAfterADecoy)
{
    const QByteArray library = WriteTypeLib(Small());
    // The reader's own magic constant sits in a module's read-only data ahead of the resource.
    const QByteArray module = QByteArray(100, '\x7f') + "ZVTL\x01\0\0\0" + QByteArray(64, 'x') + library +
                              QByteArray(50, '\0');
    // The decoy's length field falls on the filler and reads 0x78787878, far more than the module
    // holds, so the search passes on to the real library.
    const auto found = FindTypeLib(module);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, Small());
    // The cut at 200 keeps the real library's header but not its whole payload, so its length no
    // longer fits.
    EXPECT_FALSE(FindTypeLib(module.left(200)));
}
