/*
 * Serves a set of areas to COM callers as a collection that can be counted, indexed by position or
 * name, looked up by area number and enumerated. Item, number and enumerator requests each build
 * the list of numbers afresh through ServedAreas, then CreateArea turns a chosen number into a new
 * object. An area object works from that number, fetching its description when asked. Enumeration
 * makes the objects up front and leaves them in a list that CVariantEnumerator copies from. A
 * lookup that matches nothing leaves an error text through ReportAreasError.
 */
#include "module/Areas.h"

#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "com/ErrorInfo.h"
#include "core/AreaNumber.h"
#include "core/AreaSet.h"

#include <QString>

#include <memory>
#include <new>
#include <vector>

using namespace Qt::StringLiterals;

namespace tide
{
namespace
{
// The areas served, in iteration order.
std::vector<int> ServedAreas()
{
    std::vector<int> numbers;
    // The order met here fixes the 1-based positions that get_Item accepts.
    hv::CAreaSet::CIterator it(hv::CAreaSet::AllAreas());
    while (it.Next())
        numbers.push_back(it.GetArea().GetNumber());
    return numbers;
}

// Returns the result of ReportError, so a caller can report and return in one statement. The text
// is filed under IAreas, the interface for which InterfaceSupportsErrorInfo answers S_OK.
HRESULT ReportAreasError(const QString& text)
{
    return com::ReportError(CLSID_Areas, text, IAreas::iid, E_INVALIDARG);
}

// A new Area object for the number, handed out as interface iid.
HRESULT CreateArea(int number, com::REFIID iid, void** out)
{
    HRESULT hr = S_OK;
    com::CComObject<CArea>* area = com::CComObject<CArea>::Create(&hr);
    if (!area)
        return hr;
    area->SetNumber(number);
    hr = area->QueryInterface(iid, out);
    // Gives up the reference held since Create. After a successful QueryInterface the caller's
    // reference keeps the object alive; after a failed one this frees it.
    area->Release();
    return hr;
}

// An enumerator over its own copy of a list of VARIANTs; clones share the copy.
class CVariantEnumerator : public com::CComObjectRoot, public com::IEnumVARIANT
{
public:
    using Items = std::vector<com::CComVariant>;

    // An enumerator holds a module lock for its whole life. Copying is deleted so that each Lock
    // keeps exactly one matching Unlock.
    CVariantEnumerator() { Module().Lock(); }
    CVariantEnumerator(const CVariantEnumerator&) = delete;
    CVariantEnumerator& operator=(const CVariantEnumerator&) = delete;
    ~CVariantEnumerator() { Module().Unlock(); }

    com::IUnknown* FindInterface(com::REFIID iid) noexcept
    {
        if (iid == com::IUnknown::iid || iid == com::IEnumVARIANT::iid)
            return static_cast<com::IEnumVARIANT*>(this);
        return nullptr;
    }

    // A new enumerator at the position; its one reference goes to *out.
    static HRESULT Create(std::shared_ptr<const Items> items, std::size_t position, com::IEnumVARIANT** out)
    {
        HRESULT hr = S_OK;
        com::CComObject<CVariantEnumerator>* e = com::CComObject<CVariantEnumerator>::Create(&hr);
        if (!e)
            return hr;
        e->m_items = std::move(items);
        e->m_position = position;
        *out = e;
        return S_OK;
    }

    // Hands out up to celt elements from the current position, with S_FALSE when fewer were left.
    // With 5 items at position 3, a request for 4 gives 2 elements, S_FALSE and position 5; a
    // request for 0 gives S_OK.
    HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) noexcept override
    {
        if (pCeltFetched)
            *pCeltFetched = 0;
        // Without a count the caller can ask for one element at most, since then S_OK or S_FALSE
        // alone tells whether it came.
        if (!rgVar || (celt > 1 && !pCeltFetched))
            return E_POINTER;
        ULONG fetched = 0;
        while (fetched < celt && m_position < m_items->size())
        {
            VARIANT* out = &rgVar[fetched];
            // The caller's array may be uninitialised, and VariantCopy clears its destination
            // first, so each slot must be made empty beforehand.
            com::VariantInit(out);
            const HRESULT hr = com::VariantCopy(out, &(*m_items)[m_position]);
            if (FAILED(hr))
            {
                // Nothing half-handed out: the caller owns either every element or none.
                for (ULONG i = 0; i < fetched; ++i)
                    com::VariantClear(&rgVar[i]);
                // Puts the position back where the call began, so the same elements can be asked
                // for again. The reported count is still the 0 set at the start.
                m_position -= fetched;
                return hr;
            }
            ++fetched;
            ++m_position;
        }
        if (pCeltFetched)
            *pCeltFetched = fetched;
        return fetched == celt ? S_OK : S_FALSE;
    }

    HRESULT Skip(ULONG celt) noexcept override
    {
        // The position never passes the end, so this cannot wrap. Comparing celt with what is left
        // also avoids an overflowing sum: with 5 items at position 3, Skip(4) stops at 5 and
        // returns S_FALSE.
        const std::size_t left = m_items->size() - m_position;
        const bool all = celt <= left;
        m_position += all ? celt : left;
        return all ? S_OK : S_FALSE;
    }

    HRESULT Reset() noexcept override
    {
        m_position = 0;
        return S_OK;
    }

    HRESULT Clone(com::IEnumVARIANT** ppEnum) noexcept override
    {
        if (!ppEnum)
            return E_POINTER;
        *ppEnum = nullptr;
        // The clone starts at the present position and then moves independently; the shared list
        // is const, so neither can disturb the other.
        return Create(m_items, m_position, ppEnum);
    }

private:
    std::shared_ptr<const Items> m_items;
    std::size_t m_position = 0;
};
} // namespace

com::IUnknown* CArea::FindInterface(com::REFIID iid) noexcept
{
    // IUnknown and IDispatch are both answered through the IArea base, so a query for IUnknown
    // gives the same pointer each time, as COM identity requires.
    if (iid == com::IUnknown::iid || iid == IArea::iid || iid == com::IDispatch::iid)
        return static_cast<IArea*>(this);
    if (iid == com::ISupportErrorInfo::iid)
        return static_cast<com::ISupportErrorInfo*>(this);
    return nullptr;
}

HRESULT CArea::InterfaceSupportsErrorInfo(com::REFIID iid) noexcept
{
    return iid == IArea::iid ? S_OK : S_FALSE;
}

// The date is ignored: the answer is true for every time.
HRESULT CArea::get_CanPredictAt(DATE, VARIANT_BOOL* pVal) noexcept
{
    if (!pVal)
        return E_POINTER;
    *pVal = com::VARIANT_TRUE;
    return S_OK;
}

HRESULT CArea::get_Description(BSTR* pVal) noexcept
{
    if (!pVal)
        return E_POINTER;
    *pVal = nullptr;
    try
    {
        *pVal = com::AllocBstr(hv::CAreaNumber::GetLongName(m_number));
    }
    catch (const std::bad_alloc&)
    {
    }
    // A null string covers both ways of failing, an allocation that throws and one that returns
    // null.
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT CArea::get_Number(LONG* pVal) noexcept
{
    if (!pVal)
        return E_POINTER;
    *pVal = m_number;
    return S_OK;
}

com::IUnknown* CAreas::FindInterface(com::REFIID iid) noexcept
{
    if (iid == com::IUnknown::iid || iid == IAreas::iid || iid == com::IDispatch::iid)
        return static_cast<IAreas*>(this);
    if (iid == com::ISupportErrorInfo::iid)
        return static_cast<com::ISupportErrorInfo*>(this);
    return nullptr;
}

HRESULT CAreas::InterfaceSupportsErrorInfo(com::REFIID iid) noexcept
{
    return iid == IAreas::iid ? S_OK : S_FALSE;
}

// Accepts a 1-based position or a name. The number conversion is tried first, so an index that
// converts to a number is never compared with the names, even when its position is out of range.
HRESULT CAreas::get_Item(VARIANT Index, IArea** pItem) noexcept
{
    if (!pItem)
        return E_POINTER;
    *pItem = nullptr;
    try
    {
        const std::vector<int> areas = ServedAreas();
        // Conversions go into copies: the caller's VARIANT stays as it is and stays the caller's.
        com::CComVariant number;
        if (SUCCEEDED(com::VariantChangeType(&number, &Index, 0, com::VT_I4)))
        {
            const LONG n = number.lVal;
            // Position 1 is areas[0]. Refusing 0 and below keeps n - 1 from going negative before
            // it is cast to an unsigned index.
            if (n < 1 || static_cast<std::size_t>(n) > areas.size())
                return ReportAreasError(u"Invalid area index"_s);
            return CreateArea(areas[static_cast<std::size_t>(n - 1)], IArea::iid,
                              reinterpret_cast<void**>(pItem));
        }
        com::CComVariant text;
        if (FAILED(com::VariantChangeType(&text, &Index, 0, com::VT_BSTR)))
            return ReportAreasError(u"Invalid Area Index Type"_s);
        const QString name = com::ToQString(text.bstrVal);
        // Long and short names both match, ignoring case, and the first area in list order wins.
        for (const int area : areas)
        {
            if (name.compare(hv::CAreaNumber::GetLongName(area), Qt::CaseInsensitive) == 0 ||
                name.compare(hv::CAreaNumber::GetShortName(area), Qt::CaseInsensitive) == 0)
                return CreateArea(area, IArea::iid, reinterpret_cast<void**>(pItem));
        }
        return ReportAreasError(u"Invalid Area Description"_s);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

HRESULT CAreas::get_Count(LONG* pVal) noexcept
{
    if (!pVal)
        return E_POINTER;
    *pVal = hv::CAreaSet::AllAreas().GetCount();
    return S_OK;
}

HRESULT CAreas::get__NewEnum(com::IUnknown** pVal) noexcept
{
    if (!pVal)
        return E_POINTER;
    *pVal = nullptr;
    try
    {
        const std::vector<int> areas = ServedAreas();
        // An area whose object cannot be made leaves its place empty, at the end.
        auto items = std::make_shared<CVariantEnumerator::Items>(areas.size());
        // Counts the filled places and advances only on success. If the second of three areas
        // fails, the first and third fill places 0 and 1, and place 2 stays empty.
        std::size_t made = 0;
        for (const int area : areas)
        {
            com::IDispatch* dispatch = nullptr;
            if (FAILED(CreateArea(area, com::IDispatch::iid, reinterpret_cast<void**>(&dispatch))))
                continue;
            // The reference from CreateArea passes to the VARIANT, hence no AddRef or Release
            // here.
            VARIANT& item = (*items)[made++];
            item.vt = com::VT_DISPATCH;
            item.pdispVal = dispatch;
        }
        com::IEnumVARIANT* enumerator = nullptr;
        const HRESULT hr = CVariantEnumerator::Create(std::move(items), 0, &enumerator);
        if (FAILED(hr))
            return hr;
        *pVal = enumerator;
        return S_OK;
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}

// Takes the area's own number, not its position as get_Item does. If the list were 3, 7, then
// Area(7) and get_Item(2) would both give area 7, while Area(2) would be refused.
HRESULT CAreas::Area(int AreaNumber, IArea** pItem) noexcept
{
    if (!pItem)
        return E_POINTER;
    *pItem = nullptr;
    try
    {
        for (const int area : ServedAreas())
        {
            if (area == AreaNumber)
                return CreateArea(area, IArea::iid, reinterpret_cast<void**>(pItem));
        }
        return ReportAreasError(u"Invalid area number"_s);
    }
    catch (const std::bad_alloc&)
    {
        return E_OUTOFMEMORY;
    }
}
} // namespace tide
