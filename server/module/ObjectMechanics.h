#pragma once
// What the port and stream objects share around their predictors. Load deciphers the record text into a
// work buffer, builds the predictor from it, and on failure reports "Unable to load port <number> :
// <reason>." (or "stream") as error information with E_INVALIDARG, keeping the predictor it had. The
// other methods keep every exception of the engines inside the object.

#include "api/ZvkespLib.h"
#include "env/Exception.h"
#include "pvc/Distance.h"

#include "win/FrameworkException.h"

#include <QString>

#include <memory>
#include <new>
#include <optional>
#include <string>

namespace tide
{
// The plain record text of what Load received (a null text or number counts as empty), or nothing when
// the text is neither plain nor enciphered.
std::optional<std::string> DecipherStation(BSTR data, short nDAV, short nArea, BSTR number);

// "Unable to load <kind> <number> : <reason>." or, with an empty reason, "Unable to load <kind> <number> :
// One or more of the parameters are invalid."; reported for clsid under iid. Returns E_INVALIDARG.
HRESULT ReportLoadFailure(const com::CLSID& clsid, const com::IID& iid, const char16_t* kind, BSTR number,
                          const QString& reason) noexcept;

// Deciphers the text and builds a predictor with build(const char* plainText) -> std::unique_ptr<P>. The
// new predictor replaces the old one only when it was built; the old one goes after the exchange.
template <class P, class Build>
HRESULT LoadStation(std::unique_ptr<P>& predictor, const com::CLSID& clsid, const com::IID& iid,
                    const char16_t* kind, short nDAV, short nArea, BSTR data, BSTR number,
                    Build&& build) noexcept
{
    try
    {
        const std::optional<std::string> text = DecipherStation(data, nDAV, nArea, number);
        if (!text)
            return ReportLoadFailure(clsid, iid, kind, number, QString());
        std::unique_ptr<P> fresh = build(text->c_str());
        predictor.swap(fresh);
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (const win::CMemoryException&)
    {
        return E_OUTOFMEMORY;
    }
    catch (const env::CExceptionBase& e)
    {
        QString reason;
        try
        {
            reason = e.GetDescription();
        }
        catch (...)
        {
            return E_OUTOFMEMORY;
        }
        return ReportLoadFailure(clsid, iid, kind, number, reason);
    }
    catch (...)
    {
        return ReportLoadFailure(clsid, iid, kind, number, QString());
    }
}

// A flag through a VARIANT_BOOL out-parameter: E_POINTER for a null one.
inline HRESULT AnswerFlag(VARIANT_BOOL* out, bool value) noexcept
{
    if (!out)
        return E_POINTER;
    *out = value ? com::VARIANT_TRUE : com::VARIANT_FALSE;
    return S_OK;
}

// f() inside a COM method: running out of memory gives E_OUTOFMEMORY, any other exception E_UNEXPECTED.
template <class F> HRESULT Guarded(F&& f) noexcept
{
    try
    {
        return f();
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
    catch (const win::CMemoryException&)
    {
        return E_OUTOFMEMORY;
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}
} // namespace tide
