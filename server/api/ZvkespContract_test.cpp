// The header's declarations against the contract description: every method of every interface, in
// slot order, with parameter types that the description's types allow.
#include "api/ZvkespContract.h"
#include "api/ZvkespLib.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>
#include <vector>

using namespace com;
using namespace Qt::Literals::StringLiterals;

namespace
{
// The description types a C++ parameter type may stand for (DATE is a double, VARIANT_BOOL a short).
template <class T> struct TypeOf;
// The primary template has no definition, so a header method with a parameter type not listed here
// fails to compile instead of going unchecked. Where C++ cannot tell two automation types apart,
// the list has both: a double passes for VT_R8 and for VT_DATE.
template <> struct TypeOf<double> { static std::vector<SElemType> Get() { return {{VT_R8, 0, {}}, {VT_DATE, 0, {}}}; } };
template <> struct TypeOf<double*> { static std::vector<SElemType> Get() { return {{VT_R8, 1, {}}, {VT_DATE, 1, {}}}; } };
template <> struct TypeOf<short> { static std::vector<SElemType> Get() { return {{VT_I2, 0, {}}}; } };
// A short by value stands for VT_I2, but a short* is accepted as VT_BOOL alone, since the
// interfaces use it for VARIANT_BOOL results.
template <> struct TypeOf<short*> { static std::vector<SElemType> Get() { return {{VT_BOOL, 1, {}}}; } };
template <> struct TypeOf<int> { static std::vector<SElemType> Get() { return {{VT_INT, 0, {}}, {VT_I4, 0, {}}}; } };
template <> struct TypeOf<int*> { static std::vector<SElemType> Get() { return {{VT_INT, 1, {}}, {VT_I4, 1, {}}}; } };
template <> struct TypeOf<BSTR> { static std::vector<SElemType> Get() { return {{VT_BSTR, 0, {}}}; } };
template <> struct TypeOf<BSTR*> { static std::vector<SElemType> Get() { return {{VT_BSTR, 1, {}}}; } };
template <> struct TypeOf<VARIANT> { static std::vector<SElemType> Get() { return {{VT_VARIANT, 0, {}}}; } };
template <> struct TypeOf<VARIANT*> { static std::vector<SElemType> Get() { return {{VT_VARIANT, 1, {}}}; } };
// VT_UNKNOWN already denotes a pointer, so IUnknown** counts one level. A user-defined interface
// denotes the object itself, so IArea** below counts two.
template <> struct TypeOf<IUnknown**> { static std::vector<SElemType> Get() { return {{VT_UNKNOWN, 1, {}}}; } };
template <> struct TypeOf<tagResultCode*> { static std::vector<SElemType> Get() { return {{VT_USERDEFINED, 1, u"tagResultCode"_s}}; } };
template <> struct TypeOf<ReferenceInformationStruct*> { static std::vector<SElemType> Get() { return {{VT_USERDEFINED, 1, u"ReferenceInformationStruct"_s}}; } };
template <> struct TypeOf<IPortHarmonic*> { static std::vector<SElemType> Get() { return {{VT_USERDEFINED, 1, u"IPortHarmonic"_s}}; } };
template <> struct TypeOf<IPortNonHarmonic*> { static std::vector<SElemType> Get() { return {{VT_USERDEFINED, 1, u"IPortNonHarmonic"_s}}; } };
template <> struct TypeOf<IArea**> { static std::vector<SElemType> Get() { return {{VT_USERDEFINED, 2, u"IArea"_s}}; } };

// One method as the compiler sees it in the header, for comparison with an SFuncData of the
// description.
struct SDeclared
{
    QString name;
    std::size_t slot;
    // One entry per parameter, each a list of the description types that would be right for it.
    std::vector<std::vector<SElemType>> params;
};

// The table slot of a virtual method: the Itanium ABI keeps 1 + its byte offset in the table.
template <class I, class... A> std::size_t SlotOf(HRESULT (I::*method)(A...))
{
    // Mirrors the two words of a member function pointer in that ABI, so that the first can be
    // read as a number.
    struct
    {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } raw{};
    static_assert(sizeof(method) == sizeof(raw));
    // Copying the bytes avoids a cast, which the language does not allow from a member pointer to
    // an integer.
    std::memcpy(&raw, &method, sizeof(raw));
    // A non-virtual function would have its address here, normally an even number. EXPECT is used
    // because ASSERT returns without a value and does not compile in a function that returns one.
    EXPECT_EQ(raw.ptr & 1, 1u) << "not virtual";
    // With 8-byte pointers, the method in slot 21 lies at byte 168 and is stored as 169;
    // subtracting 1 and dividing by 8 gives 21 again.
    return (raw.ptr - 1) / sizeof(void*);
}

template <class I, class... A> SDeclared Declared(const char16_t* name, HRESULT (I::*method)(A...))
{
    return {QString::fromUtf16(name), SlotOf(method), {TypeOf<A>::Get()...}};
}
// The empty u literal joins with the stringised name and makes the whole a UTF-16 literal.
#define ZV_DECLARED(I, M) Declared(u"" #M, &I::M)

// The description names property reads without the get_ of the header.
QString HeaderName(const SFuncData& f)
{
    // For _NewEnum this gives get__NewEnum, with two underscores.
    return f.invokeKind == INVOKE_PROPERTYGET ? u"get_"_s + f.name : f.name;
}

// Own and inherited methods of a description interface, in slot order.
std::vector<const SFuncData*> AllMethods(const STypeLibData& lib, const STypeData& type)
{
    std::vector<const SFuncData*> all;
    // The base's methods come first because they hold the lower slots. The recursion ends at
    // IDispatch or IUnknown, which the library does not contain, so their own methods are missing
    // from the result.
    if (const STypeData* base = lib.Find(type.base))
        all = AllMethods(lib, *base);
    for (const SFuncData& f : type.funcs)
        all.push_back(&f);
    return all;
}

// Compares one interface pairwise, so the declared list must be in slot order. A failed ASSERT
// leaves this function but not the test, and the remaining interfaces are still checked.
void ExpectMatches(const QString& interfaceName, const std::vector<SDeclared>& declared)
{
    const STypeLibData& lib = ZvkespContract();
    const STypeData* type = lib.Find(interfaceName);
    ASSERT_TRUE(type) << interfaceName.toStdString();
    const auto described = AllMethods(lib, *type);
    // Has to stop on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(described.size(), declared.size()) << interfaceName.toStdString();
    for (std::size_t i = 0; i < declared.size(); ++i)
    {
        const SFuncData& f = *described[i];
        const SDeclared& d = declared[i];
        SCOPED_TRACE((interfaceName + u"::"_s + d.name).toStdString());
        EXPECT_EQ(HeaderName(f) == d.name || (interfaceName.startsWith(u"IReferencePort") && f.name == d.name), true)
            << f.name.toStdString();
        // Compares the slot computed by Interface with the one the compiler assigned; this catches
        // a wrong base count as well as a method out of order.
        EXPECT_EQ(f.slot, d.slot);
        ASSERT_EQ(f.params.size(), d.params.size());
        for (std::size_t p = 0; p < d.params.size(); ++p)
        {
            // Type name and indirection count too, so a pointer to the wrong interface is
            // reported. Parameter names and directions are not compared, as a C++ declaration does
            // not carry them.
            const auto& allowed = d.params[p];
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), f.params[p].type), allowed.end())
                << f.params[p].name.toStdString();
        }
    }
}

// The 14 methods of IPort in slot order. Each is named through the derived interface, which shows
// that the interface really inherits it; methods added by later versions follow in the tests.
#define ZV_PORT_METHODS(I)                                                                                   \
    ZV_DECLARED(I, PredictedHeight), ZV_DECLARED(I, PredictedHWLW), ZV_DECLARED(I, get_ZoneTime),            \
        ZV_DECLARED(I, HighestHW), ZV_DECLARED(I, LowestHW), ZV_DECLARED(I, HighestLW),                     \
        ZV_DECLARED(I, LowestLW), ZV_DECLARED(I, get_TideType), ZV_DECLARED(I, get_HeightAvailable),       \
        ZV_DECLARED(I, get_HWLWAvailable), ZV_DECLARED(I, get_LevelsAvailable), ZV_DECLARED(I, MeanSeaLevel), \
        ZV_DECLARED(I, get_DaysToSprings), ZV_DECLARED(I, get_HWLWApproximate)
#define ZV_STREAM_METHODS(I)                                                                                 \
    ZV_DECLARED(I, PredictedVelocity), ZV_DECLARED(I, PredictedMaxEbbFlood), ZV_DECLARED(I, PredictedSlackWater), \
        ZV_DECLARED(I, get_ZoneTime)
#define ZV_REFERENCE_METHODS(I)                                                                              \
    ZV_DECLARED(I, ApproxTimeOfNearestSpringAndNeap), ZV_DECLARED(I, ReferenceInformation),                 \
        ZV_DECLARED(I, ReferenceHeight), ZV_DECLARED(I, ReferenceHWLW), ZV_DECLARED(I, get_ZoneTime),        \
        ZV_DECLARED(I, ApproxTimeOfNearestSpringAndNeap2), ZV_DECLARED(I, get_TideType)
} // namespace

// The port and stream base interfaces have no list of their own. Their methods are covered through
// the interfaces derived from them, since AllMethods includes inherited ones.
TEST(ZvkespContract, HeaderDeclarationsFollowTheDescription)
{
    ExpectMatches(u"IPortHarmonic"_s, {ZV_PORT_METHODS(IPortHarmonic), ZV_DECLARED(IPortHarmonic, Load)});
    ExpectMatches(u"IPortHarmonic2"_s, {ZV_PORT_METHODS(IPortHarmonic2), ZV_DECLARED(IPortHarmonic2, HighestAstronomicalTide),
                                        ZV_DECLARED(IPortHarmonic2, Load)});
    // Two methods more than in IPortHarmonic push Load from slot 21 to 23.
    ExpectMatches(u"IPortHarmonic3"_s, {ZV_PORT_METHODS(IPortHarmonic3), ZV_DECLARED(IPortHarmonic3, HighestAstronomicalTide),
                                        ZV_DECLARED(IPortHarmonic3, LowestAstronomicalTide), ZV_DECLARED(IPortHarmonic3, Load)});
    ExpectMatches(u"IPortNonHarmonic"_s, {ZV_PORT_METHODS(IPortNonHarmonic), ZV_DECLARED(IPortNonHarmonic, Load)});
    ExpectMatches(u"IPortNonHarmonic2"_s,
                  {ZV_PORT_METHODS(IPortNonHarmonic2), ZV_DECLARED(IPortNonHarmonic2, HighestAstronomicalTide),
                   ZV_DECLARED(IPortNonHarmonic2, Load)});
    ExpectMatches(u"IPortNonHarmonic3"_s,
                  {ZV_PORT_METHODS(IPortNonHarmonic3), ZV_DECLARED(IPortNonHarmonic3, HighestAstronomicalTide),
                   ZV_DECLARED(IPortNonHarmonic3, LowestAstronomicalTide), ZV_DECLARED(IPortNonHarmonic3, Load)});
    ExpectMatches(u"IStreamHarmonic"_s, {ZV_STREAM_METHODS(IStreamHarmonic), ZV_DECLARED(IStreamHarmonic, Load)});
    ExpectMatches(u"IStreamHarmonic2"_s, {ZV_STREAM_METHODS(IStreamHarmonic2), ZV_DECLARED(IStreamHarmonic2, get_DaysToSprings),
                                          ZV_DECLARED(IStreamHarmonic2, Load)});
    ExpectMatches(u"IStreamNonHarmonic"_s, {ZV_STREAM_METHODS(IStreamNonHarmonic), ZV_DECLARED(IStreamNonHarmonic, TidalDiamondData),
                                            ZV_DECLARED(IStreamNonHarmonic, Load)});
    // The longest stream list: five inherited methods in slots 7 to 11, then three own ones in 12
    // to 14.
    ExpectMatches(u"IStreamNonHarmonic2"_s,
                  {ZV_STREAM_METHODS(IStreamNonHarmonic2), ZV_DECLARED(IStreamNonHarmonic2, get_DaysToSprings),
                   ZV_DECLARED(IStreamNonHarmonic2, TidalDiamondData), ZV_DECLARED(IStreamNonHarmonic2, Load),
                   ZV_DECLARED(IStreamNonHarmonic2, Load_NonHarmonic)});
    ExpectMatches(u"IArea"_s, {ZV_DECLARED(IArea, get_CanPredictAt), ZV_DECLARED(IArea, get_Description),
                               ZV_DECLARED(IArea, get_Number)});
    ExpectMatches(u"IAreas"_s, {ZV_DECLARED(IAreas, get_Item), ZV_DECLARED(IAreas, get_Count),
                                ZV_DECLARED(IAreas, get__NewEnum), ZV_DECLARED(IAreas, Area)});
    // These derive from IUnknown, so the seven methods lie in slots 3 to 9.
    ExpectMatches(u"IReferencePort"_s, {ZV_REFERENCE_METHODS(IReferencePort)});
    ExpectMatches(u"IReferencePort_NonHarmonic"_s, {ZV_REFERENCE_METHODS(IReferencePort_NonHarmonic)});
}

TEST(ZvkespContract, IdentifiersOrderAndFlags)
{
    const STypeLibData& lib = ZvkespContract();
    QStringList order;
    for (const STypeData& t : lib.types)
        order << t.name;
    // Comparing one joined string shows the full sequence on failure, so a missing, extra or moved
    // type is easy to spot.
    EXPECT_EQ(order.join(u' '),
              u"tagResultCode IArea IAreas IPort IPort2 IPort3 ITidalStream ITidalStream2 ReferenceInformationStruct "
              "IReferencePort IReferencePort_NonHarmonic IPortHarmonic IPortHarmonic2 IPortHarmonic3 "
              "IPortNonHarmonic IPortNonHarmonic2 IPortNonHarmonic3 IStreamHarmonic IStreamHarmonic2 "
              "IStreamNonHarmonic IStreamNonHarmonic2 Area Areas PortHarmonic PortNonHarmonic PortHarmonicZv "
              "StreamHarmonic StreamNonHarmonic"_s);
    // What the program must never see by browsing the library.
    for (const char16_t* hidden : {u"IReferencePort", u"IReferencePort_NonHarmonic", u"ReferenceInformationStruct",
                                   u"Area", u"PortHarmonicZv"})
        EXPECT_TRUE(lib.Find(QString::fromUtf16(hidden))->flags & TYPEFLAG_FHIDDEN) << QString::fromUtf16(hidden).toStdString();
    EXPECT_FALSE(lib.Find(u"PortHarmonic"_s)->flags & TYPEFLAG_FHIDDEN);
    EXPECT_EQ(lib.Find(u"IPortHarmonic3"_s)->flags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
    EXPECT_EQ(lib.Find(u"IPortHarmonic3"_s)->help, u"IPortHarmonic3 Interface"_s);
    EXPECT_EQ(lib.Find(u"IPort3"_s)->majorVersion, 3);
    // IArea is built without a version, unlike the port interfaces, which carry 3.0.
    EXPECT_EQ(lib.Find(u"IArea"_s)->majorVersion, 0);
    EXPECT_EQ(lib.Find(IPort3::iid)->name, u"IPort3"_s);
    // The sixth field follows 16 doubles, twelve in the array and four single ones: 16 times 8 is
    // 128.
    EXPECT_EQ(lib.Find(u"ReferenceInformationStruct"_s)->vars[5].value, 128);
    const auto& zv = lib.Find(u"PortHarmonicZv"_s)->impls;
    // Stops the test before the elements are indexed.
    ASSERT_EQ(zv.size(), 2u);
    EXPECT_EQ(zv[0].name, u"IPortHarmonic2"_s);
    EXPECT_EQ(zv[0].flags, IMPLTYPEFLAG_FDEFAULT);
    // Index 2 is the place of _NewEnum after Item and Count; a method inserted before it would
    // shift it.
    const SFuncData& newEnum = lib.Find(u"IAreas"_s)->funcs[2];
    EXPECT_EQ(newEnum.memberId, DISPID_NEWENUM);
    EXPECT_EQ(newEnum.flags, FUNCFLAG_FRESTRICTED);
}

// Round trip through the binary form: a detail that the writer drops or the reader misplaces makes
// the two descriptions differ.
TEST(ZvkespContract, WrittenLibraryReadsBackWhole)
{
    const QByteArray bytes = WriteTypeLib(ZvkespContract());
    QString reason;
    const auto read = ReadTypeLib(bytes, &reason);
    // Must be fatal, since the result is dereferenced next; the reason tells why reading failed.
    ASSERT_TRUE(read) << reason.toStdString();
    EXPECT_EQ(*read, ZvkespContract());
}
