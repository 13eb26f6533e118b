#pragma once
// The port coclasses: harmonic (PortHarmonic), Zv harmonic (PortHarmonicZv) and secondary
// (PortNonHarmonic). They share one shape: three interface generations served by one set of method
// bodies, IDispatch from the newest, ISupportErrorInfo for the first generation, and a hidden reference
// interface. A port whose engine is not part of this build yet answers E_NOTIMPL to every method; the
// harmonic port is in module/PortHarmonic.h, the Zv harmonic port in module/PortHarmonicZv.h, the
// secondary port in module/PortNonHarmonic.h.

#include "api/ZvkespLib.h"
#include "module/ServerObject.h"

namespace tide
{
template <class I3, class I2, class I1, class IRef> class CPortObject : public CServerObject<I3, I2, I1, IRef>
{
public:
    com::IUnknown* FindInterface(com::REFIID iid) noexcept
    {
        if (iid == com::IUnknown::iid || iid == I3::iid || iid == IPort3::iid || iid == com::IDispatch::iid)
            return static_cast<I3*>(this);
        if (iid == I2::iid || iid == IPort2::iid)
            return static_cast<I2*>(this);
        if (iid == I1::iid || iid == IPort::iid)
            return static_cast<I1*>(this);
        if (iid == com::ISupportErrorInfo::iid)
            return static_cast<com::ISupportErrorInfo*>(this);
        if (iid == IRef::iid)
            return static_cast<IRef*>(this);
        return nullptr;
    }

    HRESULT InterfaceSupportsErrorInfo(com::REFIID iid) noexcept override
    {
        return iid == I1::iid || iid == IPort::iid ? S_OK : S_FALSE;
    }

    HRESULT PredictedHeight(DATE, double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }
    HRESULT PredictedHWLW(DATE, double, VARIANT*, VARIANT*, VARIANT*) noexcept override { return E_NOTIMPL; }
    HRESULT get_ZoneTime(double*) noexcept override { return E_NOTIMPL; }
    HRESULT HighestHW(double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }
    HRESULT LowestHW(double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }
    HRESULT HighestLW(double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }
    HRESULT LowestLW(double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }
    HRESULT get_TideType(int*) noexcept override { return E_NOTIMPL; }
    HRESULT get_HeightAvailable(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    HRESULT get_HWLWAvailable(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    HRESULT get_LevelsAvailable(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    HRESULT MeanSeaLevel(double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }
    HRESULT get_DaysToSprings(double*) noexcept override { return E_NOTIMPL; }
    HRESULT get_HWLWApproximate(VARIANT_BOOL*) noexcept override { return E_NOTIMPL; }
    HRESULT HighestAstronomicalTide(double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }
    HRESULT LowestAstronomicalTide(double*, ::tagResultCode*) noexcept override { return E_NOTIMPL; }

    HRESULT ApproxTimeOfNearestSpringAndNeap(DATE, DATE*, DATE*) noexcept override { return E_NOTIMPL; }
    HRESULT ReferenceInformation(ReferenceInformationStruct*) noexcept override { return E_NOTIMPL; }
    HRESULT ReferenceHeight(DATE, double*) noexcept override { return E_NOTIMPL; }
    HRESULT ReferenceHWLW(DATE, double, VARIANT*, VARIANT*, VARIANT*) noexcept override { return E_NOTIMPL; }
    HRESULT ApproxTimeOfNearestSpringAndNeap2(DATE, DATE*, double*, DATE*, double*) noexcept override
    {
        return E_NOTIMPL;
    }
};
} // namespace tide
