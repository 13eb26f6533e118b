// Late binding: the server's objects called by name through IDispatch with VARIANT arguments, as a
// script client would, against the same calls through the method tables.

#include "api/ClientArrays.h"
#include "api/ClientFixture.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "com/TypeInfo.h"
#include "recordwriter/RecordWriter.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using com::CComPtr;
using com::CComVariant;
using recordwriter::CRecordWriter;

namespace
{
using zvtest::Elements;
using zvtest::kArea;
using zvtest::kDAV;

// The fraction of a DATE is the time of day, so + 0.25 in the tests below means 06:00.
const DATE kDispatchMarch2006 = 38777.0; // 2006-03-01 00:00 UTC

// The small harmonic record for tests that need some port with predictions, but not a particular
// station.
CRecordWriter DispatchSimple()
{
    CRecordWriter w(2);
    w.Constituents(52, {{51, 1.2, 110.0}, {60, 0.4, 150.0}, {19, 0.1, 200.0}, {10, 0.08, 190.0}});
    w.Level(7, 2.5).TimeZone(0).Level(3, 3.9).Level(6, 1.1);
    return w;
}

// A tidal diamond centred on low water; row i: bearing 10 i + 5 degrees, spring rate 1 + 0.1 i knots, neap
// rate 0.5 + 0.05 i.
CRecordWriter DispatchDiamond(int type)
{
    std::vector<double> bearings, springs, neaps;
    // Thirteen rows: bearings run from 5 to 125 degrees and spring rates from 1.0 to 2.2 knots,
    // with each neap rate half its spring rate.
    for (int i = 0; i < 13; ++i)
    {
        bearings.push_back(10.0 * i + 5);
        springs.push_back(1.0 + 0.1 * i);
        neaps.push_back(0.5 + 0.05 * i);
    }
    CRecordWriter w(type);
    // The flag and the two days to springs are read back by the diamond test, as VARIANT_TRUE and
    // 2.0, so a change here has to be made there too.
    w.Bearings(15, bearings).Rates(16, springs).Rates(17, neaps).Flag(true).DaysToSprings(2);
    return w;
}

// Serves for VT_DATE as well: a DATE is a double and shares its storage in the variant, so the tag
// alone tells them apart.
CComVariant Double(double v, com::VARTYPE vt = com::VT_R8)
{
    CComVariant r;
    r.vt = vt;
    r.dblVal = v;
    return r;
}
CComVariant Text(const QString& text)
{
    CComVariant r;
    r.vt = com::VT_BSTR;
    // Copies the text by its length into a string that the variant then owns and frees.
    r.bstrVal =
        com::SysAllocStringLen(reinterpret_cast<const com::OLECHAR*>(text.utf16()), UINT(text.size()));
    return r;
}
CComVariant Long(LONG v)
{
    CComVariant r;
    r.vt = com::VT_I4;
    r.lVal = v;
    return r;
}
// An object made by CLSID, as a script client holds it.
CComPtr<com::IDispatch> Create(const com::CLSID& clsid)
{
    // Stays null when activation fails. The EXPECT below does not stop the test, so callers assert
    // on the pointer before they use it.
    CComPtr<com::IDispatch> object;
    EXPECT_EQ(
        com::CoCreateInstance(clsid, nullptr, 1, com::IDispatch::iid, reinterpret_cast<void**>(&object)),
        S_OK);
    return object;
}
// An object argument, as a script passes one.
CComVariant Reference(com::IDispatch* object)
{
    CComVariant r;
    r.vt = com::VT_DISPATCH;
    r.pdispVal = object;
    // The variant releases its pointer when it is cleared, so it needs a reference of its own;
    // without this the caller's object would be released once too often.
    object->AddRef();
    return r;
}
// An [out] argument. The variant merely points at the target, which must outlive the call, and
// clearing it frees nothing. The type has to match the target: VT_R8 for a double, or VT_VARIANT
// for a variant that can receive a value of another type.
template <class T> CComVariant Ref(com::VARTYPE vt, T* target)
{
    CComVariant r;
    r.vt = com::VT_BYREF | vt;
    r.byref = target;
    return r;
}

struct SOutcome
{
    // Starts as a failure, and argErr starts at 99, which is no argument's index in these calls,
    // so an answer that was never written does not look like a good one.
    HRESULT hr = E_FAIL;
    CComVariant result;
    com::EXCEPINFO excep{};
    UINT argErr = 99;

    SOutcome() = default;
    // A copy would free the same three strings a second time.
    SOutcome(const SOutcome&) = delete;
    ~SOutcome()
    {
        // The caller of Invoke owns the strings in EXCEPINFO. SysFreeString accepts null, so a
        // call that raised nothing needs no separate path.
        com::SysFreeString(excep.bstrSource);
        com::SysFreeString(excep.bstrDescription);
        com::SysFreeString(excep.bstrHelpFile);
    }
    QString Description() const { return QString::fromUtf16(excep.bstrDescription); }
};

com::DISPID IdOf(com::IDispatch* d, const char16_t* name)
{
    // GetIDsOfNames takes pointers to writable text, so the literal is copied first.
    std::u16string n(name);
    com::LPOLESTR names[] = {n.data()};
    com::DISPID id = 12345;
    EXPECT_EQ(d->GetIDsOfNames(com::GUID_NULL, names, 1, 0x409, &id), S_OK)
        << QString::fromUtf16(name).toStdString();
    return id;
}

// Arguments in the method's order; rgvarg takes them last first.
void InvokeId(com::IDispatch* d, com::DISPID id, std::vector<VARIANT> args, SOutcome& out,
              WORD flags = com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET,
              std::vector<com::DISPID> named = {})
{
    // A method (a, b) travels as {b, a}, so argErr counts from the last argument: 0 is the last
    // one, and the first of four is 3. These are plain copies that own nothing; the strings and
    // objects belong to the caller's CComVariants, which must live until the call returns.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    com::DISPPARAMS params{reversed.data(), named.data(), UINT(reversed.size()), UINT(named.size())};
    // By default the call is flagged as both a method and a property read, so the same helper
    // serves members of either kind.
    out.hr = d->Invoke(id, com::GUID_NULL, 0x409, flags, &params, &out.result, &out.excep, &out.argErr);
}
void Invoke(com::IDispatch* d, const char16_t* name, std::vector<VARIANT> args, SOutcome& out)
{
    InvokeId(d, IdOf(d, name), std::move(args), out);
}

class DispatchClient : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_EQ(m_port.CoCreateInstance(CLSID_PortHarmonic), S_OK);
        // The same object as m_port, so a record loaded by name through m_dispatch is what the
        // table calls on m_port answer from.
        ASSERT_EQ(m_port->QueryInterface(com::IDispatch::iid, reinterpret_cast<void**>(&m_dispatch)), S_OK);
    }
    void TearDown() override
    {
        // Both references go before the base fixture uninitialises COM.
        m_dispatch.Release();
        m_port.Release();
        ClientFixture::TearDown();
    }

    void LoadByName(const CRecordWriter& writer)
    {
        // The data version, area and identifier used to encipher the record are the same ones
        // passed to Load, as in the other loads here that must succeed.
        SOutcome out;
        // nDAV as a long and nArea as text: both convert to the short the method takes.
        Invoke(m_dispatch, u"Load",
               {Long(kDAV), Text(u"1"_s), Text(writer.Enciphered(kDAV, kArea, u"0123")), Text(u"0123"_s)},
               out);
        ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
    }

    CComPtr<IPortHarmonic3> m_port;
    CComPtr<com::IDispatch> m_dispatch;
};
} // namespace

TEST_F(DispatchClient, TypeInformationOfTheNewestInterface)
{
    // An object offers a single description, at index 0, which is why index 1 is refused further
    // down.
    UINT count = 0;
    EXPECT_EQ(m_dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    CComPtr<com::ITypeInfo> info;
    ASSERT_EQ(m_dispatch->GetTypeInfo(0, 0x409, &info), S_OK);
    com::TYPEATTR attr{};
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr.guid, IPortHarmonic3::iid);
    EXPECT_TRUE(attr.wTypeFlags & com::TYPEFLAG_FDUAL);
    EXPECT_EQ(m_dispatch->GetTypeInfo(1, 0x409, &info), DISP_E_BADINDEX);

    // The library as registered: hidden things stay hidden.
    CComPtr<com::ITypeLib> lib;
    ASSERT_EQ(com::LoadRegTypeLib(LIBID_ZvkespLib, 3, 0, 0x409, &lib), S_OK);
    // Interfaces and classes are looked up alike by their GUID, and each carries a hidden flag of
    // its own.
    for (const com::GUID& guid :
         {IReferencePort::iid, IReferencePort_NonHarmonic::iid, CLSID_PortHarmonicZv, CLSID_Area})
    {
        CComPtr<com::ITypeInfo> hidden;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(guid, &hidden), S_OK);
        ASSERT_EQ(hidden->GetTypeAttr(&attr), S_OK);
        EXPECT_TRUE(attr.wTypeFlags & com::TYPEFLAG_FHIDDEN) << com::FormatGuid(guid).toStdString();
    }
    // The counter-check: without a visible class, the loop above would also pass if the library
    // marked everything as hidden.
    CComPtr<com::ITypeInfo> visible;
    ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_PortHarmonic, &visible), S_OK);
    ASSERT_EQ(visible->GetTypeAttr(&attr), S_OK);
    EXPECT_FALSE(attr.wTypeFlags & com::TYPEFLAG_FHIDDEN);
    com::CComBSTR help;
    // Index -1 asks for the documentation of the library itself instead of one of its types; nulls
    // stand for the parts that are not wanted.
    ASSERT_EQ(lib->GetDocumentation(-1, nullptr, help.operator&(), nullptr, nullptr), S_OK);
    EXPECT_EQ(QString::fromUtf16(help), u"Pellmark Zelvane Server 3.0 Type Library"_s);
}

namespace
{
// Every method of the port interfaces, by name and by DISPID, answers as the method table does.
void ExpectEveryPortMethodMatchesTheTableCall(IPort3* port, com::IDispatch* dispatch)
{
    // Starts from a code other than success, so the check below passes only if the call wrote its
    // result.
    tagResultCode result = Result_NotInitialised;

    double expected = 0;
    // The table call sets the yardstick. Success is required of it first, since two equal failures
    // would otherwise pass as agreement.
    ASSERT_EQ(port->PredictedHeight(kDispatchMarch2006 + 0.25, &expected, &result), S_OK);
    ASSERT_EQ(result, Result_Success);
    {
        double height = -1;
        SOutcome out;
        // The lower-case name shows that lookup ignores case. The table method's last parameter,
        // the result code, is not an argument here; it comes back as the value of the call, a
        // VT_I4.
        Invoke(dispatch, u"predictedheight",
               {Double(kDispatchMarch2006 + 0.25, com::VT_DATE), Ref(com::VT_R8, &height)}, out);
        ASSERT_EQ(out.hr, S_OK);
        EXPECT_EQ(height, expected);
        EXPECT_EQ(out.result.vt, com::VT_I4);
        EXPECT_EQ(out.result.lVal, Result_Success);
    }
    {
        // The same by DISPID, with the date as text and the height into a variant.
        CComVariant height;
        SOutcome out;
        // 06:00Z is the same moment as + 0.25 above, so the date converted from text must give
        // exactly the same height. The variant starts empty and takes its type from the call.
        InvokeId(dispatch, 1,
                 {Text(u"2006-03-01T06:00Z"_s), Ref(com::VT_VARIANT, static_cast<VARIANT*>(&height))}, out);
        ASSERT_EQ(out.hr, S_OK);
        EXPECT_EQ(height.vt, com::VT_R8);
        EXPECT_EQ(height.dblVal, expected);
    }

    using Level = HRESULT (IPort3::*)(double*, tagResultCode*);
    const struct
    {
        const char16_t* name;
        Level method;
    } levels[] = {{u"HighestHW", &IPort3::HighestHW},
                  {u"LowestHW", &IPort3::LowestHW},
                  {u"HighestLW", &IPort3::HighestLW},
                  {u"LowestLW", &IPort3::LowestLW},
                  {u"MeanSeaLevel", &IPort3::MeanSeaLevel},
                  {u"HighestAstronomicalTide", &IPort3::HighestAstronomicalTide},
                  {u"LowestAstronomicalTide", &IPort3::LowestAstronomicalTide}};
    // The result code is compared but not required to be success, because records whose levels are
    // not available come through here too. The heights must agree even then.
    for (const auto& l : levels)
    {
        // Differs from the starting value of got below, so a height that neither call writes shows
        // up as a mismatch.
        double want = -7;
        tagResultCode wantResult = Result_Success;
        ASSERT_EQ((port->*l.method)(&want, &wantResult), S_OK);
        double got = -9;
        SOutcome out;
        Invoke(dispatch, l.name, {Ref(com::VT_R8, &got)}, out);
        ASSERT_EQ(out.hr, S_OK) << QString::fromUtf16(l.name).toStdString();
        EXPECT_EQ(got, want) << QString::fromUtf16(l.name).toStdString();
        EXPECT_EQ(out.result.lVal, wantResult) << QString::fromUtf16(l.name).toStdString();
    }

    // The getters run while this table is built, so the expected values are already fixed when the
    // calls by name begin.
    const struct
    {
        const char16_t* name;
        double value;
    } doubles[] = {{u"ZoneTime",
                    [&]
                    {
                        double v;
                        port->get_ZoneTime(&v);
                        return v;
                    }()},
                   {u"DaysToSprings", [&]
                    {
                        double v;
                        port->get_DaysToSprings(&v);
                        return v;
                    }()}};
    for (const auto& d : doubles)
    {
        SOutcome out;
        Invoke(dispatch, d.name, {}, out);
        ASSERT_EQ(out.hr, S_OK);
        EXPECT_EQ(out.result.vt, com::VT_R8);
        EXPECT_EQ(out.result.dblVal, d.value);
    }
    int tideType = -1;
    ASSERT_EQ(port->get_TideType(&tideType), S_OK);
    {
        SOutcome out;
        Invoke(dispatch, u"TideType", {}, out);
        ASSERT_EQ(out.hr, S_OK);
        // The table getter writes an int, which is carried in a variant as a VT_I4.
        EXPECT_EQ(out.result.vt, com::VT_I4);
        EXPECT_EQ(out.result.lVal, tideType);
    }
    using Flag = HRESULT (IPort3::*)(VARIANT_BOOL*);
    const struct
    {
        const char16_t* name;
        Flag method;
    } flags[] = {{u"HeightAvailable", &IPort3::get_HeightAvailable},
                 {u"HWLWAvailable", &IPort3::get_HWLWAvailable},
                 {u"LevelsAvailable", &IPort3::get_LevelsAvailable},
                 {u"HWLWApproximate", &IPort3::get_HWLWApproximate}};
    for (const auto& f : flags)
    {
        // 5 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that leaves it
        // untouched cannot match the call by name.
        VARIANT_BOOL want = 5;
        ASSERT_EQ((port->*f.method)(&want), S_OK);
        SOutcome out;
        Invoke(dispatch, f.name, {}, out);
        ASSERT_EQ(out.hr, S_OK);
        EXPECT_EQ(out.result.vt, com::VT_BOOL);
        EXPECT_EQ(out.result.boolVal, want) << QString::fromUtf16(f.name).toStdString();
    }

    // Event arrays come back in the caller's variants, as from the table call.
    CComVariant t1, h1, f1, t2, h2, f2;
    ASSERT_EQ(port->PredictedHWLW(kDispatchMarch2006, 2.0, &t1, &h1, &f1), S_OK);
    SOutcome out;
    // The length goes in as a long where the table call takes the double 2.0, so its conversion is
    // tested as well.
    Invoke(
        dispatch, u"PredictedHWLW",
        {Double(kDispatchMarch2006, com::VT_DATE), Long(2), Ref(com::VT_VARIANT, static_cast<VARIANT*>(&t2)),
         Ref(com::VT_VARIANT, static_cast<VARIANT*>(&h2)), Ref(com::VT_VARIANT, static_cast<VARIANT*>(&f2))},
        out);
    ASSERT_EQ(out.hr, S_OK);
    ASSERT_EQ(t2.vt, com::VT_ARRAY | com::VT_DATE);
    const std::vector<DATE> times = Elements<DATE>(t1, com::VT_DATE);
    // Keeps the comparisons below from passing on empty arrays.
    EXPECT_GT(times.size(), 2u);
    EXPECT_EQ(Elements<DATE>(t2, com::VT_DATE), times);
    EXPECT_EQ(Elements<double>(h2, com::VT_R8), Elements<double>(h1, com::VT_R8));
    EXPECT_EQ(Elements<std::int16_t>(f2, com::VT_I2), Elements<std::int16_t>(f1, com::VT_I2));
}
// The stream methods every tidal stream object has, by name and by DISPID, against the table calls; the
// count of maxima found.
void ExpectEveryStreamMethodMatchesTheTableCall(ITidalStream2* stream, com::IDispatch* dispatch,
                                                std::size_t* maxima)
{
    const DATE at = kDispatchMarch2006 + 0.3;
    double rate = 0, bearing = 0;
    tagResultCode result = Result_NotInitialised;
    ASSERT_EQ(stream->PredictedVelocity(at, &rate, &bearing, &result), S_OK);
    {
        // Other starting values than those of the table call, so an output left unwritten by the
        // call by name cannot match by accident.
        double gotRate = -1, gotBearing = -1;
        SOutcome out;
        Invoke(dispatch, u"PredictedVelocity",
               {Double(at, com::VT_DATE), Ref(com::VT_R8, &gotRate), Ref(com::VT_R8, &gotBearing)}, out);
        ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
        EXPECT_EQ(gotRate, rate);
        EXPECT_EQ(gotBearing, bearing);
        // The code has to be the same, not necessarily success.
        EXPECT_EQ(out.result.lVal, result);
    }
    {
        CComVariant times, rates, bearings;
        ASSERT_EQ(stream->PredictedMaxEbbFlood(kDispatchMarch2006, 2.0, &times, &rates, &bearings), S_OK);
        // Separate empty variants for the call by name, so its arrays cannot be those that the
        // table call returned. The number of maxima goes back to the caller, because the expected
        // count depends on the object: some for a harmonic stream, none for a diamond.
        CComVariant t, r, b;
        SOutcome out;
        Invoke(dispatch, u"PredictedMaxEbbFlood",
               {Double(kDispatchMarch2006, com::VT_DATE), Double(2.0),
                Ref(com::VT_VARIANT, static_cast<VARIANT*>(&t)),
                Ref(com::VT_VARIANT, static_cast<VARIANT*>(&r)),
                Ref(com::VT_VARIANT, static_cast<VARIANT*>(&b))},
               out);
        ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
        EXPECT_EQ(zvtest::Elements<DATE>(t, com::VT_DATE), zvtest::Elements<DATE>(times, com::VT_DATE));
        EXPECT_EQ(zvtest::Elements<double>(r, com::VT_R8), zvtest::Elements<double>(rates, com::VT_R8));
        EXPECT_EQ(zvtest::Elements<double>(b, com::VT_R8), zvtest::Elements<double>(bearings, com::VT_R8));
        *maxima = zvtest::Elements<DATE>(t, com::VT_DATE).size();
    }
    {
        CComVariant times;
        ASSERT_EQ(stream->PredictedSlackWater(kDispatchMarch2006, 2.0, &times), S_OK);
        CComVariant t;
        SOutcome out;
        Invoke(dispatch, u"PredictedSlackWater",
               {Double(kDispatchMarch2006, com::VT_DATE), Double(2.0),
                Ref(com::VT_VARIANT, static_cast<VARIANT*>(&t))},
               out);
        ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
        // Elements also checks the array type, so an answer of another type fails here even when
        // both arrays are empty.
        EXPECT_EQ(zvtest::Elements<DATE>(t, com::VT_DATE), zvtest::Elements<DATE>(times, com::VT_DATE));
    }
    // The two properties come back as the call's result.
    double zone = 99, days = 99;
    ASSERT_EQ(stream->get_ZoneTime(&zone), S_OK);
    ASSERT_EQ(stream->get_DaysToSprings(&days), S_OK);
    for (const auto& [name, expected] : {std::pair{u"ZoneTime", zone}, std::pair{u"DaysToSprings", days}})
    {
        SOutcome out;
        // Flagged as a property read alone, unlike InvokeId's default, so the members have to
        // answer to the strict form too.
        InvokeId(dispatch, IdOf(dispatch, name), {}, out, com::DISPATCH_PROPERTYGET);
        ASSERT_EQ(out.hr, S_OK) << QString::fromUtf16(name).toStdString();
        EXPECT_EQ(out.result.vt, com::VT_R8);
        EXPECT_EQ(out.result.dblVal, expected);
    }
}

} // namespace

TEST_F(DispatchClient, EveryPortMethodByNameMatchesTheTableCall)
{
    LoadByName(DispatchSimple());
    // Both arguments are the same object, seen through its method table and through IDispatch.
    ExpectEveryPortMethodMatchesTheTableCall(m_port, m_dispatch);
}

// The secondary port, loaded by name with its reference as an IDispatch argument: both kinds of record
// (time and height differences on the reference's events; constant differences, whose levels are not
// available) answer by name as through the table.
TEST_F(DispatchClient, EverySecondaryPortMethodByNameMatchesTheTableCall)
{
    // The harmonic port is loaded first, because each secondary below takes it as its reference.
    LoadByName(recordwriter::FromJson(zvtest::StationJson("boston")));
    for (const CRecordWriter& record : {zvtest::SecondaryOnBoston(4), zvtest::ConstantOnBoston()})
    {
        // A new object for each record, so nothing kept from the first load can answer for the
        // second.
        CComPtr<IPortNonHarmonic3> secondary;
        ASSERT_EQ(secondary.CoCreateInstance(CLSID_PortNonHarmonic), S_OK);
        CComPtr<com::IDispatch> dispatch;
        ASSERT_EQ(secondary->QueryInterface(com::IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);
        SOutcome out;
        // One argument more than the harmonic port's Load: the reference comes last, as an object.
        Invoke(dispatch, u"Load",
               {Long(kDAV), Long(kArea), Text(record.Enciphered(kDAV, kArea, u"0456")), Text(u"0456"_s),
                Reference(m_dispatch)},
               out);
        ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
        ExpectEveryPortMethodMatchesTheTableCall(secondary, dispatch);
    }
}

TEST_F(DispatchClient, NamedArgumentsInAnyOrder)
{
    LoadByName(DispatchSimple());
    // The member's name comes first and its parameters' names follow, here in the opposite order
    // to the method's own.
    std::u16string names[] = {u"PredictedHeight", u"height_metres", u"dateUTC"};
    com::LPOLESTR raw[] = {names[0].data(), names[1].data(), names[2].data()};
    com::DISPID ids[3] = {};
    ASSERT_EQ(m_dispatch->GetIDsOfNames(com::GUID_NULL, raw, 3, 0x409, ids), S_OK);
    // The two ones differ in meaning: the first is the member's DISPID, the second the position of
    // height_metres in the parameter list. dateUTC is at position 0.
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);
    double expected = 0;
    tagResultCode result{};
    m_port->PredictedHeight(kDispatchMarch2006 + 0.1, &expected, &result);
    double height = 0;
    // Named arguments are given in rgvarg order: the height first, then the date.
    std::vector<VARIANT> args{Ref(com::VT_R8, &height), Double(kDispatchMarch2006 + 0.1, com::VT_DATE)};
    // Each entry names the argument at the same place in args, so the two arrays must be kept in
    // step. The CComVariants copied into args are already gone; that works because a reference and
    // a double own nothing, but a text argument would not survive it.
    std::vector<com::DISPID> named{ids[1], ids[2]};
    // Two arguments, both of them named. The call goes straight to Invoke because InvokeId would
    // reverse args and leave the names as they are.
    com::DISPPARAMS params{args.data(), named.data(), 2, 2};
    CComVariant r;
    // Also shows that a caller may pass null for the exception record and the argument index.
    ASSERT_EQ(
        m_dispatch->Invoke(1, com::GUID_NULL, 0x409, com::DISPATCH_METHOD, &params, &r, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(height, expected);
}

TEST_F(DispatchClient, RefusedCallsSayWhy)
{
    {
        std::u16string name = u"NoSuchMethod";
        std::u16string param = u"nope";
        com::LPOLESTR raw[] = {name.data(), param.data()};
        // Starts from 7, so DISPID_UNKNOWN in both places can come only from the call.
        com::DISPID ids[2] = {7, 7};
        EXPECT_EQ(m_dispatch->GetIDsOfNames(com::GUID_NULL, raw, 2, 0x409, ids), DISP_E_UNKNOWNNAME);
        EXPECT_EQ(ids[0], com::DISPID_UNKNOWN);
        EXPECT_EQ(ids[1], com::DISPID_UNKNOWN);
    }
    {
        // An unknown parameter name still gives the member's identifier.
        std::u16string name = u"PredictedHeight";
        std::u16string param = u"when";
        com::LPOLESTR raw[] = {name.data(), param.data()};
        com::DISPID ids[2] = {};
        EXPECT_EQ(m_dispatch->GetIDsOfNames(com::GUID_NULL, raw, 2, 0x409, ids), DISP_E_UNKNOWNNAME);
        EXPECT_EQ(ids[0], 1);
        EXPECT_EQ(ids[1], com::DISPID_UNKNOWN);
    }
    double height = 0;
    {
        SOutcome out;
        // One argument where the method takes two; the height is not optional.
        InvokeId(m_dispatch, 1, {Double(kDispatchMarch2006)}, out);
        EXPECT_EQ(out.hr, DISP_E_BADPARAMCOUNT);
    }
    {
        SOutcome out;
        InvokeId(m_dispatch, 1, {Text(u"not a date"_s), Ref(com::VT_R8, &height)}, out);
        EXPECT_EQ(out.hr, DISP_E_TYPEMISMATCH);
        EXPECT_EQ(out.argErr, 1u); // the date is last in rgvarg
    }
    {
        SOutcome out;
        // The height is last in the method and so at index 0. A plain double gives the call
        // nowhere to store its output.
        InvokeId(m_dispatch, 1, {Double(kDispatchMarch2006), Double(2.0)}, out); // an [out] passed by value
        EXPECT_EQ(out.hr, DISP_E_TYPEMISMATCH);
        EXPECT_EQ(out.argErr, 0u);
    }
    {
        SOutcome out;
        // No member has this identifier. InvokeId goes past the lookup by name, so Invoke itself
        // has to refuse it.
        InvokeId(m_dispatch, 99, {}, out);
        EXPECT_EQ(out.hr, DISP_E_MEMBERNOTFOUND);
    }
    {
        SOutcome out;
        Invoke(m_dispatch, u"Load", {Long(kDAV), Long(kArea), Text(u"garbage"_s), Text(u"0999"_s)}, out);
        // The arguments converted and the method itself failed, so Invoke answers with the general
        // code, while the method's own HRESULT travels in scode beside its description.
        EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(out.excep.scode, E_INVALIDARG);
        EXPECT_EQ(out.Description(),
                  u"Unable to load port 0999 : One or more of the parameters are invalid."_s);
    }
    {
        SOutcome out;
        // 100000 is beyond 32767, the largest short. The conversion fails before the method runs,
        // so the call reports the argument and raises no exception. The first of four arguments is
        // index 3 in rgvarg.
        Invoke(m_dispatch, u"Load", {Long(100000), Long(kArea), Text(u""_s), Text(u""_s)}, out);
        EXPECT_EQ(out.hr, DISP_E_OVERFLOW);
        EXPECT_EQ(out.argErr, 3u);
    }
}

// A secondary port takes its reference port as an IDispatch argument.
TEST_F(DispatchClient, InterfaceArgumentsAndOtherObjects)
{
    LoadByName(DispatchSimple());
    CComPtr<com::IDispatch> secondary = Create(CLSID_PortNonHarmonic);
    ASSERT_NE(secondary.p, nullptr);
    const CComVariant reference = Reference(m_dispatch);
    SOutcome out;
    // An exception, not a type mismatch, shows that the reference was accepted as an object and
    // that Load ran; what it refused is the record.
    Invoke(secondary, u"Load", {Long(kDAV), Long(kArea), Text(u"garbage"_s), Text(u"7"_s), reference}, out);
    EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(out.Description(), u"Unable to load port 7 : One or more of the parameters are invalid."_s);
    // A new outcome for the next call: SOutcome frees its strings only when it is destroyed, so
    // using out again would lose the description it holds.
    SOutcome notAPort;
    Invoke(secondary, u"Load", {Long(kDAV), Long(kArea), Text(u""_s), Text(u"7"_s), Text(u"x"_s)}, notAPort);
    // A text where the reference object belongs. It is the last argument, so its index is 0.
    EXPECT_EQ(notAPort.hr, DISP_E_TYPEMISMATCH);
    EXPECT_EQ(notAPort.argErr, 0u);

    CComPtr<IAreas> areas;
    ASSERT_EQ(areas.CoCreateInstance(CLSID_Areas), S_OK);
    CComPtr<com::IDispatch> areasDispatch;
    ASSERT_EQ(areas->QueryInterface(com::IDispatch::iid, reinterpret_cast<void**>(&areasDispatch)), S_OK);
    LONG count = 0;
    ASSERT_EQ(areas->get_Count(&count), S_OK);
    SOutcome countOut;
    Invoke(areasDispatch, u"Count", {}, countOut);
    ASSERT_EQ(countOut.hr, S_OK);
    EXPECT_EQ(countOut.result.lVal, count);
    SOutcome item;
    // DISPID_VALUE is the default member, the one a script reaches with areas(1); here it answers
    // as Item does.
    InvokeId(areasDispatch, com::DISPID_VALUE, {Long(1)}, item);
    ASSERT_EQ(item.hr, S_OK);
    ASSERT_EQ(item.result.vt, com::VT_DISPATCH);
    SOutcome number;
    // The item comes back as an IDispatch, so the chain can go on by name without asking for
    // IArea.
    Invoke(item.result.pdispVal, u"Number", {}, number);
    ASSERT_EQ(number.hr, S_OK);
    CComPtr<IArea> first;
    ASSERT_EQ(areas->get_Item(Long(1), &first), S_OK);
    LONG want = 0;
    first->get_Number(&want);
    EXPECT_EQ(number.result.lVal, want);

    com::CComBSTR description;
    ASSERT_EQ(first->get_Description(description.operator&()), S_OK);
    SOutcome text;
    Invoke(item.result.pdispVal, u"Description", {}, text);
    ASSERT_EQ(text.hr, S_OK);
    ASSERT_EQ(text.result.vt, com::VT_BSTR);
    EXPECT_EQ(QString::fromUtf16(text.result.bstrVal), QString::fromUtf16(description));
    // Neither of the two boolean values, so a getter that writes nothing cannot match the call by
    // name.
    VARIANT_BOOL can = 7;
    ASSERT_EQ(first->get_CanPredictAt(kDispatchMarch2006, &can), S_OK);
    SOutcome predict;
    Invoke(item.result.pdispVal, u"CanPredictAt", {Double(kDispatchMarch2006, com::VT_DATE)}, predict);
    ASSERT_EQ(predict.hr, S_OK);
    EXPECT_EQ(predict.result.boolVal, can);

    SOutcome byNumber;
    // want is the area's own number, as Area expects, and not its position in the collection.
    Invoke(areasDispatch, u"Area", {Long(want)}, byNumber);
    ASSERT_EQ(byNumber.hr, S_OK);
    ASSERT_EQ(byNumber.result.vt, com::VT_DISPATCH);
    SOutcome enumerator;
    // The reserved identifier through which a script's For Each gets its enumerator. The answer is
    // an IUnknown, so IEnumVARIANT still has to be asked for.
    InvokeId(areasDispatch, com::DISPID_NEWENUM, {}, enumerator);
    ASSERT_EQ(enumerator.hr, S_OK);
    ASSERT_EQ(enumerator.result.vt, com::VT_UNKNOWN);
    CComPtr<com::IEnumVARIANT> items;
    EXPECT_EQ(
        enumerator.result.punkVal->QueryInterface(com::IEnumVARIANT::iid, reinterpret_cast<void**>(&items)),
        S_OK);
}

// The harmonic tidal stream by name: every method of its newest interface against the table call.
TEST_F(DispatchClient, EveryStreamMethodByNameMatchesTheTableCall)
{
    CComPtr<IStreamHarmonic2> stream;
    ASSERT_EQ(stream.CoCreateInstance(CLSID_StreamHarmonic), S_OK);
    CComPtr<com::IDispatch> dispatch;
    ASSERT_EQ(stream->QueryInterface(com::IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);

    const CRecordWriter charleston = recordwriter::FromJson(zvtest::StationJson("charleston_stream"));
    {
        SOutcome out;
        // The diamond's Load takes a reference port as a fifth argument; a harmonic stream is
        // loaded from its own record alone.
        Invoke(dispatch, u"Load",
               {Long(kDAV), Long(kArea), Text(charleston.Enciphered(kDAV, kArea, u"S042")), Text(u"S042"_s)},
               out);
        ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
    }

    std::size_t maxima = 0;
    ExpectEveryStreamMethodMatchesTheTableCall(stream, dispatch, &maxima);
    // Shows that the arrays compared inside the helper held something.
    EXPECT_GT(maxima, 0u);
}

// The tidal diamond by name, loaded against a harmonic reference (Load) and a secondary one
// (Load_NonHarmonic), each passed as an object argument: its table, velocities and the stream methods it
// shares answer as through the method table.
TEST_F(DispatchClient, EveryDiamondMethodByNameMatchesTheTableCall)
{
    LoadByName(recordwriter::FromJson(zvtest::StationJson("boston")));
    // The objects form a chain: this secondary takes the harmonic port as its reference, and the
    // second diamond below takes this secondary as its own. Each is loaded before it is passed on.
    CComPtr<com::IDispatch> secondary = Create(CLSID_PortNonHarmonic);
    ASSERT_NE(secondary.p, nullptr);
    {
        SOutcome out;
        Invoke(secondary, u"Load",
               {Long(kDAV), Long(kArea), Text(zvtest::SecondaryOnBoston(4).Enciphered(kDAV, kArea, u"0456")),
                Text(u"0456"_s), Reference(m_dispatch)},
               out);
        ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
    }

    // Each way of loading goes with its own record type and kind of reference. The pointers are
    // borrowed, and their owners, m_dispatch and secondary, outlive the loop.
    const struct
    {
        const char16_t* load;
        int type;
        com::IDispatch* reference;
    } cases[] = {{u"Load", 7, m_dispatch}, {u"Load_NonHarmonic", 22, secondary}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(QString::fromUtf16(c.load).toStdString());
        // A new diamond for each case, so the second cannot answer from the first one's table.
        CComPtr<IStreamNonHarmonic2> diamond;
        ASSERT_EQ(diamond.CoCreateInstance(CLSID_StreamNonHarmonic), S_OK);
        CComPtr<com::IDispatch> dispatch;
        ASSERT_EQ(diamond->QueryInterface(com::IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);
        {
            SOutcome out;
            Invoke(dispatch, c.load,
                   {Long(kDAV), Long(kArea), Text(DispatchDiamond(c.type).Enciphered(kDAV, kArea, u"D7")),
                    Text(u"D7"_s), Reference(c.reference)},
                   out);
            ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
        }

        // The table, by name with the flag into a VARIANT_BOOL and by DISPID with it into a variant.
        CComVariant offsets, bearings, springs, neaps;
        VARIANT_BOOL centred = com::VARIANT_FALSE;
        ASSERT_EQ(diamond->TidalDiamondData(&offsets, &bearings, &springs, &neaps, &centred), S_OK);
        // Checked against what DispatchDiamond wrote, before the table call serves as the
        // yardstick for both passes below.
        EXPECT_EQ(centred, com::VARIANT_TRUE);
        ASSERT_EQ(Elements<double>(bearings, com::VT_R8).size(), 13u);
        for (const bool byName : {true, false})
        {
            CComVariant o, b, s, n, flag;
            VARIANT_BOOL flagValue = com::VARIANT_FALSE;
            std::vector<VARIANT> args{Ref(com::VT_VARIANT, static_cast<VARIANT*>(&o)),
                                      Ref(com::VT_VARIANT, static_cast<VARIANT*>(&b)),
                                      Ref(com::VT_VARIANT, static_cast<VARIANT*>(&s)),
                                      Ref(com::VT_VARIANT, static_cast<VARIANT*>(&n)),
                                      byName ? Ref(com::VT_BOOL, &flagValue)
                                             : Ref(com::VT_VARIANT, static_cast<VARIANT*>(&flag))};
            // args may outlive the CComVariants it was copied from, because all of its entries are
            // references and own nothing.
            SOutcome out;
            if (byName)
                Invoke(dispatch, u"TidalDiamondData", std::move(args), out);
            else
                InvokeId(dispatch, 21, std::move(args), out);
            ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
            // This method gives no result code, so the result stays empty, unlike that of
            // PredictedVelocity.
            EXPECT_EQ(out.result.vt, com::VT_EMPTY);
            EXPECT_EQ(Elements<double>(o, com::VT_R8), Elements<double>(offsets, com::VT_R8));
            EXPECT_EQ(Elements<double>(b, com::VT_R8), Elements<double>(bearings, com::VT_R8));
            EXPECT_EQ(Elements<double>(s, com::VT_R8), Elements<double>(springs, com::VT_R8));
            EXPECT_EQ(Elements<double>(n, com::VT_R8), Elements<double>(neaps, com::VT_R8));
            if (byName)
                EXPECT_EQ(flagValue, centred);
            else
            {
                // Given a variant in place of a VARIANT_BOOL, the call sets the type as well as
                // the value.
                EXPECT_EQ(flag.vt, com::VT_BOOL);
                EXPECT_EQ(flag.boolVal, centred);
            }
        }

        int answered = 0;
        // h runs from 0 to 24 in steps of 1.5, which makes 17 times. 1.5 is exact in binary, so
        // the count cannot drift.
        for (double h = 0; h < 25; h += 1.5)
        {
            const DATE at = kDispatchMarch2006 + h / 24;
            double rate = 0, bearing = 0;
            tagResultCode result = Result_NotInitialised;
            ASSERT_EQ(diamond->PredictedVelocity(at, &rate, &bearing, &result), S_OK);
            // Adds one for each success. The check after the loop wants 17, so the diamond has to
            // answer at every one of these times; equal refusals would not do.
            answered += result == Result_Success;
            double gotRate = -1, gotBearing = -1;
            SOutcome out;
            Invoke(dispatch, u"PredictedVelocity",
                   {Double(at, com::VT_DATE), Ref(com::VT_R8, &gotRate), Ref(com::VT_R8, &gotBearing)}, out);
            ASSERT_EQ(out.hr, S_OK) << out.Description().toStdString();
            EXPECT_EQ(gotRate, rate) << h;
            EXPECT_EQ(gotBearing, bearing) << h;
            EXPECT_EQ(out.result.lVal, result) << h;
        }
        EXPECT_EQ(answered, 17);

        // No maxima or slack waters of its own: empty arrays either way.
        std::size_t maxima = 99;
        // maxima starts at 99, so the zero checked next must have been written by the helper.
        ExpectEveryStreamMethodMatchesTheTableCall(diamond, dispatch, &maxima);
        EXPECT_EQ(maxima, 0u);
        double days = 99;
        ASSERT_EQ(diamond->get_DaysToSprings(&days), S_OK);
        // The value that DispatchDiamond put in the record.
        EXPECT_EQ(days, 2.0);
    }

    // A harmonic port where a secondary one is asked for: the argument does not convert.
    CComPtr<com::IDispatch> diamond = Create(CLSID_StreamNonHarmonic);
    ASSERT_NE(diamond.p, nullptr);
    SOutcome wrong;
    // The record is of the type that goes with this method, so the reference is the one thing
    // wrong. Being an IDispatch is not enough: the object must also offer the interface that the
    // parameter asks for.
    Invoke(diamond, u"Load_NonHarmonic",
           {Long(kDAV), Long(kArea), Text(DispatchDiamond(22).Enciphered(kDAV, kArea, u"D7")), Text(u"D7"_s),
            Reference(m_dispatch)},
           wrong);
    EXPECT_EQ(wrong.hr, DISP_E_TYPEMISMATCH);
    // The reference is the last argument, so it is first in rgvarg.
    EXPECT_EQ(wrong.argErr, 0u);
}
