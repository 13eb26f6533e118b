/*
 * Builds an in-memory description of a COM type library: one enum, one record, the interfaces and
 * the coclasses that offer them. The small helpers turn short literals into element types,
 * parameters and functions; Interface and CoClass wrap those into types, and Build appends the
 * types in library order. Types refer to each other by name, for bases, user-defined parameters
 * and coclass interfaces alike, so a renamed type has to be renamed in each string that mentions
 * it. ZvkespContract runs Build on the first call and hands out the same object afterwards.
 */
#include "api/ZvkespContract.h"

#include "api/ZvkespLib.h"

using namespace com;
using namespace Qt::Literals::StringLiterals;

namespace
{
// Parameter and field types.
SElemType Base(VARTYPE vt, BYTE indirection = 0)
{
    // Built-in types carry no type name. The indirection counts pointer levels, so VT_R8 with 1
    // describes a double*.
    return {vt, indirection, {}};
}
SElemType User(const char16_t* name, BYTE indirection)
{
    // VT_USERDEFINED does not tell which type is meant, so the name carries it: IArea with an
    // indirection of 2 stands for IArea**. The name has to match a type that Build adds.
    return {VT_USERDEFINED, indirection, QString::fromUtf16(name)};
}

SParamData In(const char16_t* name, SElemType type)
{
    return {QString::fromUtf16(name), PARAMFLAG_FIN, std::move(type)};
}
// The callee writes through a pointer, so the types passed here have an indirection of at least 1.
SParamData Out(const char16_t* name, SElemType type)
{
    return {QString::fromUtf16(name), PARAMFLAG_FOUT, std::move(type)};
}
// The retval flag marks the parameter that automation clients receive as the value of the call. It
// goes together with the out flag and belongs on the last parameter.
SParamData RetVal(const char16_t* name, SElemType type)
{
    return {QString::fromUtf16(name), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, std::move(type)};
}
// The outcome travels as a trailing retval, apart from the data: PredictedHeight returns its
// height through the out parameter before it and its tagResultCode here.
SParamData Result()
{
    return RetVal(u"result", User(u"tagResultCode", 1));
}

// Shared by the method tables below. They are filled during static initialisation, so
// ZvkespContract must not be called from a static initialiser in another source file, which could
// run before them.
const SElemType Date = Base(VT_DATE);
const SElemType Double = Base(VT_R8);
const SElemType DoubleOut = Base(VT_R8, 1);
const SElemType DateOut = Base(VT_DATE, 1);
const SElemType VariantOut = Base(VT_VARIANT, 1);
const SElemType BoolOut = Base(VT_BOOL, 1);

SFuncData Method(const char16_t* name, DISPID id, const char16_t* help, std::vector<SParamData> params)
{
    // The two zeros are the flags and the slot. Interface numbers the slots later, and Build sets
    // the flags of _NewEnum itself. A null help text becomes an empty string, which
    // ReferenceMethods uses.
    return {QString::fromUtf16(name), id, INVOKE_FUNC, 0, 0, help ? QString::fromUtf16(help) : QString(),
            std::move(params)};
}
// Takes the property name without a get_ prefix; the invoke kind is what marks the entry as a
// property read.
SFuncData Get(const char16_t* name, DISPID id, const char16_t* help, std::vector<SParamData> params)
{
    SFuncData f = Method(name, id, help, std::move(params));
    f.invokeKind = INVOKE_PROPERTYGET;
    return f;
}

// One table serves IPort, IPort2 and IPort3, because each later interface repeats the earlier one
// and adds a method at the end. The order is the slot order, so new methods go last and the
// existing member identifiers stay as they are.
std::vector<SFuncData> PortMethods(std::size_t count)
{
    std::vector<SFuncData> all{
        Method(u"PredictedHeight", 1, u"Height at a specified time",
               {In(u"dateUTC", Date), Out(u"height_metres", DoubleOut), Result()}),
        Method(u"PredictedHWLW", 2, u"Events in a specified time range",
               {In(u"dateUTC", Date), In(u"duration_days", Double), Out(u"times_days", VariantOut),
                Out(u"heights_metres", VariantOut), Out(u"flags", VariantOut)}),
        Get(u"ZoneTime", 3, u"Zone Time in days", {RetVal(u"offset_days", DoubleOut)}),
        Method(u"HighestHW", 4, u"Mean Highest High Water in metres", {Out(u"height_metres", DoubleOut), Result()}),
        Method(u"LowestHW", 5, u"Mean Lowest High Water in metres", {Out(u"height_metres", DoubleOut), Result()}),
        Method(u"HighestLW", 6, u"Mean Highest Low Water in metres", {Out(u"height_metres", DoubleOut), Result()}),
        Method(u"LowestLW", 7, u"Mean Lowest Low Water in metres", {Out(u"height_metres", DoubleOut), Result()}),
        Get(u"TideType", 8, u"Diurnal or semidiurnal", {RetVal(u"TideType", Base(VT_INT, 1))}),
        Get(u"HeightAvailable", 9, u"Height available", {RetVal(u"HeightAvailable", BoolOut)}),
        Get(u"HWLWAvailable", 10, u"Events available", {RetVal(u"HWLWAvailable", BoolOut)}),
        Get(u"LevelsAvailable", 11, u"Mean Levels available", {RetVal(u"LevelsAvailable", BoolOut)}),
        Method(u"MeanSeaLevel", 12, u"Mean Sea Level in metres", {Out(u"height_metres", DoubleOut), Result()}),
        Get(u"DaysToSprings", 13, u"Days after the day of new or full moon to the day of spring tide",
            {RetVal(u"pNumDays", DoubleOut)}),
        Get(u"HWLWApproximate", 14, u"Events may be approximate", {RetVal(u"approxHWLW", BoolOut)}),
        Method(u"HighestAstronomicalTide", 15, u"Highest Astronomical Tide in metres",
               {Out(u"height_metres", DoubleOut), Result()}),
        Method(u"LowestAstronomicalTide", 16, u"Lowest Astronomical Tide in metres",
               {Out(u"height_metres", DoubleOut), Result()}),
    };
    // Cuts the table to the version asked for: 14 ends with HWLWApproximate, 15 adds
    // HighestAstronomicalTide and 16 adds LowestAstronomicalTide. The count must not exceed the
    // table, as resize would then append blank functions.
    all.resize(count);
    return all;
}

// Works like PortMethods for the two stream interfaces: a count of 4 ends with ZoneTime, and 5
// adds DaysToSprings.
std::vector<SFuncData> StreamMethods(std::size_t count)
{
    std::vector<SFuncData> all{
        Method(u"PredictedVelocity", 1, u"Velocity at a specified time",
               {In(u"dateUTC", Date), Out(u"rate_mps", DoubleOut), Out(u"bearing_degrees", DoubleOut), Result()}),
        Method(u"PredictedMaxEbbFlood", 2, u"Maximum rate events in a specified time range",
               {In(u"dateUTC", Date), In(u"duration_days", Double), Out(u"times_days", VariantOut),
                Out(u"rates_mps", VariantOut), Out(u"bearings_degrees", VariantOut)}),
        Method(u"PredictedSlackWater", 3, u"Zero rate events in a specified time range",
               {In(u"dateUTC", Date), In(u"duration_days", Double), Out(u"times_days", VariantOut)}),
        Get(u"ZoneTime", 4, u"Zone Time in days", {RetVal(u"offset_days", DoubleOut)}),
        Get(u"DaysToSprings", 5, u"Days after the day of new or full moon to the day of spring tide",
            {RetVal(u"pNumDays", DoubleOut)}),
    };
    all.resize(count);
    return all;
}

// Parameters common to the load methods. The names of the data and number strings differ between
// ports and streams, so the caller supplies them.
std::vector<SParamData> LoadParams(const char16_t* data, const char16_t* number, const char16_t* reference)
{
    std::vector<SParamData> params{In(u"nDAV", Base(VT_I2)), In(u"nArea", Base(VT_I2)), In(data, Base(VT_BSTR)),
                                   In(number, Base(VT_BSTR))};
    // Harmonic types pass null and get four parameters. Non-harmonic types also need a port to
    // refer to and get a fifth, a pointer to the named interface.
    if (reference)
        params.push_back(In(u"pReferencePort", User(reference, 1)));
    return params;
}

// The member identifier is 21 in all port interfaces, while the slot moves with the length of the
// base: 21, 22 or 23.
SFuncData PortLoad(const char16_t* reference)
{
    return Method(u"Load", 21, u"Initialise from hvarea data",
                  LoadParams(u"bstrEncryptedPortData", u"bstrPortNumber", reference));
}

// Name and identifier are arguments because IStreamNonHarmonic2 has two load methods, Load as 22
// and Load_NonHarmonic as 23, which differ in the type of their reference port.
SFuncData StreamLoad(const char16_t* name, DISPID id, const char16_t* reference)
{
    return Method(name, id, u"Initialise from hvarea data",
                  LoadParams(u"bstrEncryptedStreamData", u"bstrStreamNumber", reference));
}

SFuncData DiamondData()
{
    return Method(u"TidalDiamondData", 21, u"Tidal diamond data, as displayed on a Ostrel chart",
                  {Out(u"timesDifferences_days", VariantOut), Out(u"bearings_degrees", VariantOut),
                   Out(u"springRates_mps", VariantOut), Out(u"neapRates_mps", VariantOut),
                   Out(u"centredAroundLW", BoolOut)});
}

// Shared by IReferencePort and IReferencePort_NonHarmonic, which differ in name and IID but not in
// methods.
std::vector<SFuncData> ReferenceMethods()
{
    // These interfaces derive from IUnknown and are called through the table, not by identifier,
    // so the entries have no member identifier and no help. Property reads are plain functions
    // here, which is why get_ is spelled out in their names.
    const auto plain = [](const char16_t* name, std::vector<SParamData> params)
    { return Method(name, DISPID_UNKNOWN, nullptr, std::move(params)); };
    return {
        plain(u"ApproxTimeOfNearestSpringAndNeap",
              {In(u"date", Date), Out(u"dateSpring", DateOut), Out(u"dateNeap", DateOut)}),
        plain(u"ReferenceInformation", {Out(u"pData", User(u"ReferenceInformationStruct", 1))}),
        plain(u"ReferenceHeight", {In(u"dateUTC", Date), Out(u"pHeightInMetres", DoubleOut)}),
        plain(u"ReferenceHWLW", {In(u"dateUTC", Date), In(u"duration_days", Double), Out(u"times", VariantOut),
                                 Out(u"heights", VariantOut), Out(u"flags", VariantOut)}),
        plain(u"get_ZoneTime", {Out(u"pVal", DoubleOut)}),
        plain(u"ApproxTimeOfNearestSpringAndNeap2",
              {In(u"date", Date), Out(u"dateSpring", DateOut), Out(u"dRangeSpringMetres", DoubleOut),
               Out(u"dateNeap", DateOut), Out(u"dRangeNeapMetres", DoubleOut)}),
        plain(u"get_TideType", {Out(u"pVal", Base(VT_INT, 1))}),
    };
}

// Flags of the interfaces that can be called both through the table and through IDispatch::Invoke.
constexpr WORD kDual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

// An interface with its own methods; slots continue from the base's.
STypeData Interface(const char16_t* name, const IID& iid, WORD flags, const char16_t* base, WORD baseSlots,
                    std::vector<SFuncData> funcs, bool versioned, bool dual)
{
    STypeData t;
    // A dual interface is recorded under its dispatch kind; the dual flag in its flags says that
    // it has table slots as well.
    t.kind = dual ? TKIND_DISPATCH : TKIND_INTERFACE;
    t.name = QString::fromUtf16(name);
    t.guid = iid;
    t.flags = flags;
    if (dual)
        t.help = t.name + u" Interface"_s;
    // Unversioned interfaces, such as IArea, keep the default version of STypeData.
    if (versioned)
    {
        t.majorVersion = 3;
        t.minorVersion = 0;
    }
    // Kept as a name and not resolved here. IDispatch and IUnknown are not types of this library,
    // so a search for a base ends there.
    t.base = QString::fromUtf16(base);
    t.funcs = std::move(funcs);
    // baseSlots is the number of slots the whole base chain occupies, and has to agree with the
    // base named above. With 21 for IPort, the first own method gets slot 21, the next 22.
    for (std::size_t i = 0; i < t.funcs.size(); ++i)
        t.funcs[i].slot = static_cast<WORD>(baseSlots + i);
    return t;
}

// The order of impls matters: the first interface becomes the default one that clients get for the
// class. Callers therefore list the newest version first.
STypeData CoClass(const char16_t* name, const CLSID& clsid, bool hidden, std::vector<const char16_t*> impls)
{
    STypeData t;
    t.kind = TKIND_COCLASS;
    t.name = QString::fromUtf16(name);
    t.guid = clsid;
    // Hidden classes can still be created by their CLSID; they are left out of type browsers and
    // get no help text.
    t.flags = TYPEFLAG_FCANCREATE | (hidden ? TYPEFLAG_FHIDDEN : 0);
    if (!hidden)
        t.help = t.name + u" Class"_s;
    for (std::size_t i = 0; i < impls.size(); ++i)
        t.impls.push_back({QString::fromUtf16(impls[i]), static_cast<WORD>(i == 0 ? IMPLTYPEFLAG_FDEFAULT : 0)});
    return t;
}

STypeData ResultCodes()
{
    STypeData t;
    t.kind = TKIND_ENUM;
    t.name = u"tagResultCode"_s;
    // The values come from the enum in the header, so the description follows it when a value
    // changes. The zero is the array count, as an enum member is a single value.
    const auto member = [](const char16_t* name, LONGLONG value, const char16_t* help)
    { return SVarData{QString::fromUtf16(name), value, Base(VT_I4), 0, QString::fromUtf16(help)}; };
    t.vars = {member(u"Result_Success", Result_Success, u"Success"),
              member(u"Result_NotInitialised", Result_NotInitialised, u"Not initialised"),
              member(u"Result_NotAvailable", Result_NotAvailable, u"Not available"),
              member(u"Result_FailedReferencePort", Result_FailedReferencePort, u"Failed reference port")};
    return t;
}

STypeData ReferenceRecord()
{
    STypeData t;
    t.kind = TKIND_RECORD;
    t.name = u"ReferenceInformationStruct"_s;
    t.flags = TYPEFLAG_FHIDDEN;
    // For a record, the value holds the byte offset of the field. A count of 0 means a single
    // double, any other count an array of that length.
    const auto field = [](const char16_t* name, LONGLONG offset, WORD count = 0)
    { return SVarData{QString::fromUtf16(name), offset, Base(VT_R8), count, {}}; };
    using R = ReferenceInformationStruct;
    // Taking the offsets with offsetof ties them to the real struct layout. Twelve doubles fill
    // bytes 0 to 95, so dHighestHigh lies at 96 and dMeanSeaLevel at 128.
    t.vars = {field(u"adSeasonalML", offsetof(R, adSeasonalML), 12), field(u"dHighestHigh", offsetof(R, dHighestHigh)),
              field(u"dLowestHigh", offsetof(R, dLowestHigh)), field(u"dHighestLow", offsetof(R, dHighestLow)),
              field(u"dLowestLow", offsetof(R, dLowestLow)), field(u"dMeanSeaLevel", offsetof(R, dMeanSeaLevel))};
    return t;
}

STypeLibData Build()
{
    // IUnknown has three methods and IDispatch adds four, so the first own method of a dispatch
    // interface has slot 7.
    constexpr WORD kDispatchSlots = 7;
    constexpr WORD kUnknownSlots = 3;
    // The port and stream base interfaces can be dispatched but are not dual themselves; the
    // interfaces derived from them carry the dual flags.
    const WORD port = TYPEFLAG_FDISPATCHABLE;
    STypeLibData lib;
    lib.libid = LIBID_ZvkespLib;
    lib.majorVersion = ZvkespLibMajorVersion;
    lib.minorVersion = ZvkespLibMinorVersion;
    lib.lcid = 0x409;
    lib.name = u"ZvkespLib"_s;
    lib.help = u"Pellmark Zelvane Server 3.0 Type Library"_s;

    auto& t = lib.types;
    // The order of the calls from here on is the order of the types in the library. Append or move
    // types with care, since the tests compare the whole sequence.
    t.push_back(ResultCodes());
    t.push_back(Interface(u"IArea", IArea::iid, kDual, u"IDispatch", kDispatchSlots,
                          {Get(u"CanPredictAt", 2, u"Can predictions be made at this date?",
                               {In(u"date", Date), RetVal(u"pVal", BoolOut)}),
                           Get(u"Description", 4, u"Description", {RetVal(u"pVal", Base(VT_BSTR, 1))}),
                           Get(u"Number", 6, u"Area Number", {RetVal(u"pVal", Base(VT_I4, 1))})},
                          false, true));
    // Built apart from the list because Get has no argument for function flags. DISPID_NEWENUM is
    // the identifier by which automation clients find the enumerator for a For Each loop.
    SFuncData newEnum = Get(u"_NewEnum", DISPID_NEWENUM, u"Used to implement 'For Each'",
                            {RetVal(u"pVal", Base(VT_UNKNOWN, 1))});
    newEnum.flags = FUNCFLAG_FRESTRICTED;
    // Item has identifier 0, the default member, so a script can index the collection directly.
    // The identifiers are independent of the slots: _NewEnum comes third and gets slot 9, Area
    // gets 10.
    t.push_back(Interface(u"IAreas", IAreas::iid, kDual, u"IDispatch", kDispatchSlots,
                          {Get(u"Item", 0, u"Search for an Item",
                               {In(u"Index", Base(VT_VARIANT)), RetVal(u"pItem", User(u"IArea", 2))}),
                           Get(u"Count", 1, u"Item Count", {RetVal(u"pVal", Base(VT_I4, 1))}), newEnum,
                           Method(u"Area", 2, u"Search for an Item",
                                  {In(u"AreaNumber", Base(VT_INT)), RetVal(u"pItem", User(u"IArea", 2))})},
                          false, true));
    // The counts 14, 15 and 16 return in p1, p2 and p3 below; change both together or the derived
    // interfaces get wrong slots.
    t.push_back(Interface(u"IPort", IPort::iid, port, u"IDispatch", kDispatchSlots, PortMethods(14), true, false));
    t.push_back(Interface(u"IPort2", IPort2::iid, port, u"IDispatch", kDispatchSlots, PortMethods(15), true, false));
    t.push_back(Interface(u"IPort3", IPort3::iid, port, u"IDispatch", kDispatchSlots, PortMethods(16), true, false));
    t.push_back(Interface(u"ITidalStream", ITidalStream::iid, port, u"IDispatch", kDispatchSlots,
                          StreamMethods(4), true, false));
    t.push_back(Interface(u"ITidalStream2", ITidalStream2::iid, port, u"IDispatch", kDispatchSlots,
                          StreamMethods(5), true, false));
    t.push_back(ReferenceRecord());
    t.push_back(Interface(u"IReferencePort", IReferencePort::iid, TYPEFLAG_FHIDDEN, u"IUnknown", kUnknownSlots,
                          ReferenceMethods(), false, false));
    t.push_back(Interface(u"IReferencePort_NonHarmonic", IReferencePort_NonHarmonic::iid, TYPEFLAG_FHIDDEN,
                          u"IUnknown", kUnknownSlots, ReferenceMethods(), false, false));
    // Slots taken by IDispatch plus each port base: 21, 22 and 23, where the Load of the derived
    // interface goes.
    const WORD p1 = kDispatchSlots + 14;
    const WORD p2 = kDispatchSlots + 15;
    const WORD p3 = kDispatchSlots + 16;
    t.push_back(Interface(u"IPortHarmonic", IPortHarmonic::iid, kDual, u"IPort", p1, {PortLoad(nullptr)}, true, true));
    t.push_back(Interface(u"IPortHarmonic2", IPortHarmonic2::iid, kDual, u"IPort2", p2, {PortLoad(nullptr)}, true, true));
    t.push_back(Interface(u"IPortHarmonic3", IPortHarmonic3::iid, kDual, u"IPort3", p3, {PortLoad(nullptr)}, true, true));
    t.push_back(Interface(u"IPortNonHarmonic", IPortNonHarmonic::iid, kDual, u"IPort", p1,
                          {PortLoad(u"IPortHarmonic")}, true, true));
    t.push_back(Interface(u"IPortNonHarmonic2", IPortNonHarmonic2::iid, kDual, u"IPort2", p2,
                          {PortLoad(u"IPortHarmonic")}, true, true));
    t.push_back(Interface(u"IPortNonHarmonic3", IPortNonHarmonic3::iid, kDual, u"IPort3", p3,
                          {PortLoad(u"IPortHarmonic")}, true, true));
    // The same for the stream bases with 4 and 5 methods: 11 and 12.
    const WORD s1 = kDispatchSlots + 4;
    const WORD s2 = kDispatchSlots + 5;
    t.push_back(Interface(u"IStreamHarmonic", IStreamHarmonic::iid, kDual, u"ITidalStream", s1,
                          {StreamLoad(u"Load", 22, nullptr)}, true, true));
    t.push_back(Interface(u"IStreamHarmonic2", IStreamHarmonic2::iid, kDual, u"ITidalStream2", s2,
                          {StreamLoad(u"Load", 22, nullptr)}, true, true));
    t.push_back(Interface(u"IStreamNonHarmonic", IStreamNonHarmonic::iid, kDual, u"ITidalStream", s1,
                          {DiamondData(), StreamLoad(u"Load", 22, u"IPortHarmonic")}, true, true));
    // With a base of 12 slots, TidalDiamondData gets 12, Load 13 and Load_NonHarmonic 14.
    t.push_back(Interface(u"IStreamNonHarmonic2", IStreamNonHarmonic2::iid, kDual, u"ITidalStream2", s2,
                          {DiamondData(), StreamLoad(u"Load", 22, u"IPortHarmonic"),
                           StreamLoad(u"Load_NonHarmonic", 23, u"IPortNonHarmonic")},
                          true, true));

    t.push_back(CoClass(u"Area", CLSID_Area, true, {u"IArea"}));
    t.push_back(CoClass(u"Areas", CLSID_Areas, false, {u"IAreas"}));
    t.push_back(CoClass(u"PortHarmonic", CLSID_PortHarmonic, false,
                        {u"IPortHarmonic3", u"IPortHarmonic2", u"IPortHarmonic"}));
    t.push_back(CoClass(u"PortNonHarmonic", CLSID_PortNonHarmonic, false,
                        {u"IPortNonHarmonic3", u"IPortNonHarmonic2", u"IPortNonHarmonic"}));
    // This class offers no IPortHarmonic3, so its default interface is IPortHarmonic2.
    t.push_back(CoClass(u"PortHarmonicZv", CLSID_PortHarmonicZv, true, {u"IPortHarmonic2", u"IPortHarmonic"}));
    t.push_back(CoClass(u"StreamHarmonic", CLSID_StreamHarmonic, false, {u"IStreamHarmonic2", u"IStreamHarmonic"}));
    t.push_back(CoClass(u"StreamNonHarmonic", CLSID_StreamNonHarmonic, false,
                        {u"IStreamNonHarmonic2", u"IStreamNonHarmonic"}));
    return lib;
}
} // namespace

const STypeLibData& ZvkespContract()
{
    // Initialised once, on the first call, even when several threads arrive together. The
    // reference stays valid until static objects are destroyed at exit, so callers may keep
    // pointers into it.
    static const STypeLibData contract = Build();
    return contract;
}
