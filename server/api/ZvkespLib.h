/*
 * Fixes the vtable layouts, identifiers and plain records through which a client creates port,
 * tidal-stream and area objects and asks them for predictions. An object is made from its class
 * identifier and given its data by Load; secondary ports and tidal diamonds also receive a pointer
 * to a reference port there. Newer interface generations repeat the methods of the older ones in
 * the same order instead of deriving from them, so moving between generations takes a
 * QueryInterface. The code is declarations throughout, and both sides must be built with the same
 * slot orders, numbers and record layout.
 */
#pragma once
// The contract between the program and the prediction server: the type library ZvkespLib 3.0, its
// interfaces in slot order, the result codes, the reference-information record and the class
// identifiers. Both sides include this header; nothing else passes between them.
//
// Property reads are the methods named get_<Property>. Times are DATE in UTC, heights metres, rates
// metres per second, bearings degrees, durations and zone offsets days.

#include "com/Automation.h"
#include "com/ComPtr.h"
#include "com/Guid.h"
#include "com/Interfaces.h"

#include <cstdint>

using com::BSTR;
using com::DATE;
using com::VARIANT;
using com::VARIANT_BOOL;

// The soft outcome of a prediction call.
enum tagResultCode : std::int32_t
{
    // Comes back through a result parameter, apart from the HRESULT, so a caller of such a method
    // has two outcomes to test.
    Result_Success = 0,             // "Success"
    Result_NotInitialised = 1,      // "Not initialised"
    // The values skip 2. They cross the interface as 32-bit integers, so renumbering would change
    // their meaning for a client that is already built.
    Result_NotAvailable = 3,        // "Not available"
    Result_FailedReferencePort = 4, // "Failed reference port"
};

// Levels of a reference port, all metres.
struct ReferenceInformationStruct
{
    // Month m, counted from 1, is at index m - 1: March is [2] and December is [11].
    double adSeasonalML[12]; // seasonal change of mean level, January first
    // Springs widen the tide and neaps narrow it, so the spring range is dHighestHigh - dLowestLow
    // and the neap range dLowestHigh - dHighestLow. With levels of 5.0, 4.0, 2.0 and 1.0 these are
    // 4.0 and 2.0 metres.
    double dHighestHigh;     // mean high water springs
    double dLowestHigh;      // mean high water neaps
    double dHighestLow;      // mean low water neaps
    double dLowestLow;       // mean low water springs
    double dMeanSeaLevel;
};
// Seventeen doubles of 8 bytes make 136, with no padding. The callee fills a record the caller
// allocated, so a size that differed between the two sides would make it write past the end or
// leave fields unset.
static_assert(sizeof(ReferenceInformationStruct) == 136);

// Names the library's key below TypeLib in the registry; the version numbers that follow give the
// subkey, "3.0".
inline constexpr com::GUID LIBID_ZvkespLib = com::MakeGuid("{25b0988a-fa62-11d7-8b4e-00b0d0f70bcb}");
constexpr WORD ZvkespLibMajorVersion = 3;
constexpr WORD ZvkespLibMinorVersion = 0;

// Identifies the class, but the server neither registers it nor offers a class object for it. A
// client gets its IArea pointers from IAreas.
inline constexpr com::CLSID CLSID_Area = com::MakeGuid("{25b0988c-fa62-11d7-8b4e-00b0d0f70bcb}");
inline constexpr com::CLSID CLSID_Areas = com::MakeGuid("{25b0988d-fa62-11d7-8b4e-00b0d0f70bcb}");
inline constexpr com::CLSID CLSID_PortHarmonic = com::MakeGuid("{25b0988e-fa62-11d7-8b4e-00b0d0f70bcb}");
inline constexpr com::CLSID CLSID_PortNonHarmonic = com::MakeGuid("{25b0988f-fa62-11d7-8b4e-00b0d0f70bcb}");
// Answers the same interfaces as CLSID_PortHarmonic but is registered with the Apartment threading
// model, where that class is registered as Both.
inline constexpr com::CLSID CLSID_PortHarmonicZv = com::MakeGuid("{25b09890-fa62-11d7-8b4e-00b0d0f70bcb}");
inline constexpr com::CLSID CLSID_StreamHarmonic = com::MakeGuid("{25b09891-fa62-11d7-8b4e-00b0d0f70bcb}");
inline constexpr com::CLSID CLSID_StreamNonHarmonic = com::MakeGuid("{25b09892-fa62-11d7-8b4e-00b0d0f70bcb}");

// Port methods; IPort has the first fourteen, IPort2 fifteen, IPort3 all sixteen.
struct IPort : com::IDispatch
{
    // Stands for exactly the slot order below. Adding, removing or moving a method would break
    // clients that were built against this identifier, so a changed set of methods gets a new
    // interface with its own iid, as in IPort2 and IPort3.
    static constexpr com::IID iid = com::MakeGuid("{25b09885-fa62-11d7-8b4e-00b0d0f70bcb}");

    virtual HRESULT PredictedHeight(DATE dateUTC, double* height_metres, tagResultCode* result) = 0;
    // Has no tagResultCode, so the HRESULT alone reports the outcome. The duration is in days like
    // the DATE: six hours is 0.25, a week 7.0.
    virtual HRESULT PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days,
                                  VARIANT* heights_metres, VARIANT* flags) = 0;
    // A fraction of a day: an offset of one hour is 1/24, about 0.0417, and one of five and a half
    // hours about 0.229.
    virtual HRESULT get_ZoneTime(double* offset_days) = 0;
    virtual HRESULT HighestHW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT LowestHW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT HighestLW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT LowestLW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT get_TideType(int* TideType) = 0;
    // VARIANT_BOOL holds true as -1, so compare the answer with zero and not with 1. The same goes
    // for the other flags here.
    virtual HRESULT get_HeightAvailable(VARIANT_BOOL* HeightAvailable) = 0;
    virtual HRESULT get_HWLWAvailable(VARIANT_BOOL* HWLWAvailable) = 0;
    virtual HRESULT get_LevelsAvailable(VARIANT_BOOL* LevelsAvailable) = 0;
    virtual HRESULT MeanSeaLevel(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT get_DaysToSprings(double* pNumDays) = 0;
    virtual HRESULT get_HWLWApproximate(VARIANT_BOOL* approxHWLW) = 0;

protected:
    // Protected, so that nobody can delete an object through an interface pointer; its life is
    // governed by AddRef and Release. It is not virtual, because a virtual destructor would take
    // slots in the table and shift the methods behind it.
    ~IPort() = default;
};

// Unrelated to IPort as a C++ type although the first fourteen methods match, so an IPort2 pointer
// does not convert to an IPort pointer. Ask the object with QueryInterface. A change to a shared
// method has to be made in all three generations.
struct IPort2 : com::IDispatch
{
    static constexpr com::IID iid = com::MakeGuid("{25b09887-fa62-11d7-8b4e-00b0d0f70bcb}");

    virtual HRESULT PredictedHeight(DATE dateUTC, double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days,
                                  VARIANT* heights_metres, VARIANT* flags) = 0;
    virtual HRESULT get_ZoneTime(double* offset_days) = 0;
    virtual HRESULT HighestHW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT LowestHW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT HighestLW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT LowestLW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT get_TideType(int* TideType) = 0;
    virtual HRESULT get_HeightAvailable(VARIANT_BOOL* HeightAvailable) = 0;
    virtual HRESULT get_HWLWAvailable(VARIANT_BOOL* HWLWAvailable) = 0;
    virtual HRESULT get_LevelsAvailable(VARIANT_BOOL* LevelsAvailable) = 0;
    virtual HRESULT MeanSeaLevel(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT get_DaysToSprings(double* pNumDays) = 0;
    virtual HRESULT get_HWLWApproximate(VARIANT_BOOL* approxHWLW) = 0;
    // Appended behind the fourteen older methods, which therefore keep the positions they have in
    // IPort.
    virtual HRESULT HighestAstronomicalTide(double* height_metres, tagResultCode* result) = 0;

protected:
    ~IPort2() = default;
};

struct IPort3 : com::IDispatch
{
    // Follows the same scheme as IPort2: the fifteen methods of that interface in their order,
    // then one more at the end.
    static constexpr com::IID iid = com::MakeGuid("{25b09893-fa62-11d7-8b4e-00b0d0f70bcb}");

    virtual HRESULT PredictedHeight(DATE dateUTC, double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT PredictedHWLW(DATE dateUTC, double duration_days, VARIANT* times_days,
                                  VARIANT* heights_metres, VARIANT* flags) = 0;
    virtual HRESULT get_ZoneTime(double* offset_days) = 0;
    virtual HRESULT HighestHW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT LowestHW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT HighestLW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT LowestLW(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT get_TideType(int* TideType) = 0;
    virtual HRESULT get_HeightAvailable(VARIANT_BOOL* HeightAvailable) = 0;
    virtual HRESULT get_HWLWAvailable(VARIANT_BOOL* HWLWAvailable) = 0;
    virtual HRESULT get_LevelsAvailable(VARIANT_BOOL* LevelsAvailable) = 0;
    virtual HRESULT MeanSeaLevel(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT get_DaysToSprings(double* pNumDays) = 0;
    virtual HRESULT get_HWLWApproximate(VARIANT_BOOL* approxHWLW) = 0;
    virtual HRESULT HighestAstronomicalTide(double* height_metres, tagResultCode* result) = 0;
    virtual HRESULT LowestAstronomicalTide(double* height_metres, tagResultCode* result) = 0;

protected:
    ~IPort3() = default;
};

// Tidal-stream methods; ITidalStream has the first four, ITidalStream2 all five.
struct ITidalStream : com::IDispatch
{
    static constexpr com::IID iid = com::MakeGuid("{25b09886-fa62-11d7-8b4e-00b0d0f70bcb}");

    // Speed and direction come back separately. A knot is about 0.514 metres per second, so a
    // stream of two knots reads as about 1.03.
    virtual HRESULT PredictedVelocity(DATE dateUTC, double* rate_mps, double* bearing_degrees,
                                      tagResultCode* result) = 0;
    virtual HRESULT PredictedMaxEbbFlood(DATE dateUTC, double duration_days, VARIANT* times_days,
                                         VARIANT* rates_mps, VARIANT* bearings_degrees) = 0;
    // Gives times alone, where PredictedMaxEbbFlood gives rates and bearings as well.
    virtual HRESULT PredictedSlackWater(DATE dateUTC, double duration_days, VARIANT* times_days) = 0;
    virtual HRESULT get_ZoneTime(double* offset_days) = 0;

protected:
    ~ITidalStream() = default;
};

// Repeats the four methods of ITidalStream and appends get_DaysToSprings as the fifth, again
// without deriving from the older interface.
struct ITidalStream2 : com::IDispatch
{
    static constexpr com::IID iid = com::MakeGuid("{25b09896-fa62-11d7-8b4e-00b0d0f70bcb}");

    virtual HRESULT PredictedVelocity(DATE dateUTC, double* rate_mps, double* bearing_degrees,
                                      tagResultCode* result) = 0;
    virtual HRESULT PredictedMaxEbbFlood(DATE dateUTC, double duration_days, VARIANT* times_days,
                                         VARIANT* rates_mps, VARIANT* bearings_degrees) = 0;
    virtual HRESULT PredictedSlackWater(DATE dateUTC, double duration_days, VARIANT* times_days) = 0;
    virtual HRESULT get_ZoneTime(double* offset_days) = 0;
    virtual HRESULT get_DaysToSprings(double* pNumDays) = 0;

protected:
    ~ITidalStream2() = default;
};

// Hidden: how secondary ports and tidal diamonds read their reference port inside the server.
struct IReferencePort : com::IUnknown
{
    // Derives from IUnknown and not from IDispatch, so it can be called through its table only and
    // not by name from a scripting client.
    static constexpr com::IID iid = com::MakeGuid("{25b0987f-fa62-11d7-8b4e-00b0d0f70bcb}");

    virtual HRESULT ApproxTimeOfNearestSpringAndNeap(DATE date, DATE* dateSpring, DATE* dateNeap) = 0;
    virtual HRESULT ReferenceInformation(ReferenceInformationStruct* pData) = 0;
    // Reports through the HRESULT alone; there is no tagResultCode as in IPort::PredictedHeight.
    virtual HRESULT ReferenceHeight(DATE dateUTC, double* pHeightInMetres) = 0;
    virtual HRESULT ReferenceHWLW(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                                  VARIANT* flags) = 0;
    virtual HRESULT get_ZoneTime(double* pVal) = 0;
    // Asks the same question as ApproxTimeOfNearestSpringAndNeap and adds the two ranges. It has a
    // slot of its own further down, so the slot of the shorter method is undisturbed.
    virtual HRESULT ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* dateSpring, double* dRangeSpringMetres,
                                                      DATE* dateNeap, double* dRangeNeapMetres) = 0;
    virtual HRESULT get_TideType(int* pVal) = 0;

protected:
    ~IReferencePort() = default;
};

// Has the methods of IReferencePort in the same order under another iid, so the identifier tells
// the two kinds of reference port apart. Harmonic ports answer IReferencePort and refuse this one;
// secondary ports do the reverse.
struct IReferencePort_NonHarmonic : com::IUnknown
{
    static constexpr com::IID iid = com::MakeGuid("{84a28922-684a-4277-b110-78b7e510e1a7}");

    virtual HRESULT ApproxTimeOfNearestSpringAndNeap(DATE date, DATE* dateSpring, DATE* dateNeap) = 0;
    virtual HRESULT ReferenceInformation(ReferenceInformationStruct* pData) = 0;
    virtual HRESULT ReferenceHeight(DATE dateUTC, double* pHeightInMetres) = 0;
    virtual HRESULT ReferenceHWLW(DATE dateUTC, double duration_days, VARIANT* times, VARIANT* heights,
                                  VARIANT* flags) = 0;
    virtual HRESULT get_ZoneTime(double* pVal) = 0;
    virtual HRESULT ApproxTimeOfNearestSpringAndNeap2(DATE date, DATE* dateSpring, double* dRangeSpringMetres,
                                                      DATE* dateNeap, double* dRangeNeapMetres) = 0;
    virtual HRESULT get_TideType(int* pVal) = 0;

protected:
    ~IReferencePort_NonHarmonic() = default;
};

// Harmonic ports: "Initialise from hvarea data".
struct IPortHarmonic : IPort
{
    static constexpr com::IID iid = com::MakeGuid("{25b09880-fa62-11d7-8b4e-00b0d0f70bcb}");
    // Takes the slot after the fourteen IPort methods. The server refuses a null record and number
    // with E_INVALIDARG.
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) = 0;

protected:
    ~IPortHarmonic() = default;
};

// Load comes after the fifteen methods of IPort2 here, so it is the sixteenth, while in
// IPortHarmonic it is the fifteenth and in IPortHarmonic3 the seventeenth. Casting a pointer from
// one generation to another would therefore call the wrong method.
struct IPortHarmonic2 : IPort2
{
    static constexpr com::IID iid = com::MakeGuid("{25b09888-fa62-11d7-8b4e-00b0d0f70bcb}");
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) = 0;

protected:
    ~IPortHarmonic2() = default;
};

struct IPortHarmonic3 : IPort3
{
    static constexpr com::IID iid = com::MakeGuid("{25b09894-fa62-11d7-8b4e-00b0d0f70bcb}");
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber) = 0;

protected:
    ~IPortHarmonic3() = default;
};

// Secondary ports, loaded against their reference port's harmonic object.
struct IPortNonHarmonic : IPort
{
    static constexpr com::IID iid = com::MakeGuid("{25b09881-fa62-11d7-8b4e-00b0d0f70bcb}");
    // Wants the first-generation interface of the reference port, and so do the Load methods of
    // the two newer generations. A caller that holds an IPortHarmonic3 pointer has to query it for
    // IPortHarmonic first.
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber,
                         IPortHarmonic* pReferencePort) = 0;

protected:
    ~IPortNonHarmonic() = default;
};

struct IPortNonHarmonic2 : IPort2
{
    static constexpr com::IID iid = com::MakeGuid("{25b09889-fa62-11d7-8b4e-00b0d0f70bcb}");
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber,
                         IPortHarmonic* pReferencePort) = 0;

protected:
    ~IPortNonHarmonic2() = default;
};

struct IPortNonHarmonic3 : IPort3
{
    static constexpr com::IID iid = com::MakeGuid("{25b09895-fa62-11d7-8b4e-00b0d0f70bcb}");
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedPortData, BSTR bstrPortNumber,
                         IPortHarmonic* pReferencePort) = 0;

protected:
    ~IPortNonHarmonic3() = default;
};

struct IStreamHarmonic : ITidalStream
{
    static constexpr com::IID iid = com::MakeGuid("{25b09883-fa62-11d7-8b4e-00b0d0f70bcb}");
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedStreamData, BSTR bstrStreamNumber) = 0;

protected:
    ~IStreamHarmonic() = default;
};

// With the extra method of ITidalStream2 in front, Load is the sixth method here and the fifth in
// IStreamHarmonic.
struct IStreamHarmonic2 : ITidalStream2
{
    static constexpr com::IID iid = com::MakeGuid("{25b09897-fa62-11d7-8b4e-00b0d0f70bcb}");
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedStreamData, BSTR bstrStreamNumber) = 0;

protected:
    ~IStreamHarmonic2() = default;
};

struct IStreamNonHarmonic : ITidalStream
{
    static constexpr com::IID iid = com::MakeGuid("{25b09884-fa62-11d7-8b4e-00b0d0f70bcb}");
    // "Tidal diamond data, as displayed on a Ostrel chart"
    virtual HRESULT TidalDiamondData(VARIANT* timesDifferences_days, VARIANT* bearings_degrees,
                                     VARIANT* springRates_mps, VARIANT* neapRates_mps,
                                     VARIANT_BOOL* centredAroundLW) = 0;
    // Stands behind TidalDiamondData, so it is the sixth method here and the seventh in
    // IStreamNonHarmonic2.
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedStreamData, BSTR bstrStreamNumber,
                         IPortHarmonic* pReferencePort) = 0;

protected:
    ~IStreamNonHarmonic() = default;
};

struct IStreamNonHarmonic2 : ITidalStream2
{
    static constexpr com::IID iid = com::MakeGuid("{25b09898-fa62-11d7-8b4e-00b0d0f70bcb}");
    virtual HRESULT TidalDiamondData(VARIANT* timesDifferences_days, VARIANT* bearings_degrees,
                                     VARIANT* springRates_mps, VARIANT* neapRates_mps,
                                     VARIANT_BOOL* centredAroundLW) = 0;
    virtual HRESULT Load(short nDAV, short nArea, BSTR bstrEncryptedStreamData, BSTR bstrStreamNumber,
                         IPortHarmonic* pReferencePort) = 0;
    // Lets a tidal diamond use a secondary port as its reference, which Load cannot accept because
    // IPortNonHarmonic and IPortHarmonic are unrelated types. IStreamNonHarmonic has no
    // counterpart, so a client needs this generation for it.
    virtual HRESULT Load_NonHarmonic(short nDAV, short nArea, BSTR bstrEncryptedStreamData,
                                     BSTR bstrStreamNumber, IPortNonHarmonic* pReferencePort) = 0;

protected:
    ~IStreamNonHarmonic2() = default;
};

struct IArea : com::IDispatch
{
    static constexpr com::IID iid = com::MakeGuid("{25b0987c-fa62-11d7-8b4e-00b0d0f70bcb}");

    virtual HRESULT get_CanPredictAt(DATE date, VARIANT_BOOL* pVal) = 0;
    // By the COM rule for out parameters the string belongs to the caller, who frees it with
    // SysFreeString.
    virtual HRESULT get_Description(BSTR* pVal) = 0;
    virtual HRESULT get_Number(LONG* pVal) = 0;

protected:
    ~IArea() = default;
};

struct IAreas : com::IDispatch
{
    static constexpr com::IID iid = com::MakeGuid("{25b0987d-fa62-11d7-8b4e-00b0d0f70bcb}");

    // Hands out a reference which, by the COM rule, the caller must release. Area does the same
    // but takes a plain int in place of a VARIANT.
    virtual HRESULT get_Item(VARIANT Index, IArea** pItem) = 0;
    virtual HRESULT get_Count(LONG* pVal) = 0;
    // The double underscore is right: the property is called _NewEnum, the name by which
    // automation clients find a collection's enumerator for a For Each loop.
    virtual HRESULT get__NewEnum(com::IUnknown** pVal) = 0;
    virtual HRESULT Area(int AreaNumber, IArea** pItem) = 0;

protected:
    ~IAreas() = default;
};

// The client's throwing smart pointers.
using IPortPtr = com::CComSmartPtr<IPort>;
using IPort2Ptr = com::CComSmartPtr<IPort2>;
using IPort3Ptr = com::CComSmartPtr<IPort3>;
using ITidalStreamPtr = com::CComSmartPtr<ITidalStream>;
using ITidalStream2Ptr = com::CComSmartPtr<ITidalStream2>;
using IPortHarmonicPtr = com::CComSmartPtr<IPortHarmonic>;
using IPortHarmonic2Ptr = com::CComSmartPtr<IPortHarmonic2>;
using IPortHarmonic3Ptr = com::CComSmartPtr<IPortHarmonic3>;
using IPortNonHarmonicPtr = com::CComSmartPtr<IPortNonHarmonic>;
using IPortNonHarmonic2Ptr = com::CComSmartPtr<IPortNonHarmonic2>;
using IPortNonHarmonic3Ptr = com::CComSmartPtr<IPortNonHarmonic3>;
using IStreamHarmonicPtr = com::CComSmartPtr<IStreamHarmonic>;
using IStreamHarmonic2Ptr = com::CComSmartPtr<IStreamHarmonic2>;
using IStreamNonHarmonicPtr = com::CComSmartPtr<IStreamNonHarmonic>;
using IStreamNonHarmonic2Ptr = com::CComSmartPtr<IStreamNonHarmonic2>;
using IAreaPtr = com::CComSmartPtr<IArea>;
using IAreasPtr = com::CComSmartPtr<IAreas>;
