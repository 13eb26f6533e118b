/*
 * Passes the details of a failed call from server to client through the calling thread's error
 * slot. ReportError fills an error object and stores it there; ErrorFrom asks the called object
 * whether it supplies details before TakeErrorInfo moves them into a CComError. The client
 * therefore has to read on the thread that made the report.
 */
#include "com/ErrorInfo.h"

#include "com/Automation.h"
#include "com/ComBSTR.h"
#include "com/ComPtr.h"
#include "registry/Registry.h"

namespace com
{
namespace
{
// The ProgID that the class's registration names, if any.
QString ProgIdOf(REFCLSID clsid)
{
    reg::HKEY key = nullptr;
    if (reg::RegOpenKeyEx(reg::HKEY_CLASSES_ROOT,
                          QStringLiteral("CLSID\\") + FormatGuid(clsid) + QStringLiteral("\\ProgID"),
                          reg::KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return QString();
    QString progId;
    // A failed read ends in the same empty result as a missing key, which ReportError takes as "no
    // source".
    if (reg::QueryString(key, QString(), &progId) != ERROR_SUCCESS)
        progId.clear();
    reg::RegCloseKey(key);
    return progId;
}
} // namespace

HRESULT ReportError(REFCLSID clsid, const QString& description, REFIID iid, HRESULT hr) noexcept
{
    try
    {
        CComPtr<ICreateErrorInfo> create;
        if (FAILED(CreateErrorInfo(&create)))
            return hr;
        create->SetGUID(iid);
        const QString source = ProgIdOf(clsid);
        // Without a ProgID the source stays unset, and the client reads an empty one.
        if (!source.isEmpty())
            create->SetSource(const_cast<LPOLESTR>(reinterpret_cast<const char16_t*>(source.utf16())));
        create->SetDescription(const_cast<LPOLESTR>(reinterpret_cast<const char16_t*>(description.utf16())));
        CComPtr<IErrorInfo> info;
        if (SUCCEEDED(create.QueryInterface(&info)))
            SetErrorInfo(0, info);
    }
    catch (...)
    {
        // Error information is an extra: the caller still gets hr.
    }
    return hr;
}

CComError TakeErrorInfo(HRESULT hr)
{
    CComPtr<IErrorInfo> info;
    // An empty slot answers S_FALSE, which is a success code, so FAILED would not catch it.
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return CComError(hr);
    CComBSTR description, source;
    GUID guid;
    // Each getter falls back on its own: a failing source, for example, still leaves the
    // description and GUID usable.
    if (FAILED(info->GetDescription(&description)))
        description.Empty();
    if (FAILED(info->GetSource(&source)))
        source.Empty();
    if (FAILED(info->GetGUID(&guid)))
        guid = GUID_NULL;
    return CComError(hr, description.ToQString(), source.ToQString(), guid);
}

CComError ErrorFrom(HRESULT hr, IUnknown* object, REFIID iid)
{
    if (object)
    {
        CComPtr<ISupportErrorInfo> support;
        // The comparison with S_OK matters, because a refusal is S_FALSE and would pass SUCCEEDED.
        // After a refusal the thread's slot is left untouched.
        if (SUCCEEDED(object->QueryInterface(ISupportErrorInfo::iid, reinterpret_cast<void**>(&support))) &&
            support && support->InterfaceSupportsErrorInfo(iid) == S_OK)
            return TakeErrorInfo(hr);
    }
    return CComError(hr);
}

void IssueError(HRESULT hr)
{
    throw CComError(hr);
}

void IssueErrorEx(HRESULT hr, IUnknown* object, REFIID iid)
{
    throw ErrorFrom(hr, object, iid);
}
} // namespace com
