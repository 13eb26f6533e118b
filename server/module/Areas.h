#pragma once
// The data areas the server predicts for, as an automation collection (Areas: Item, Count, _NewEnum, and
// lookup by number) of Area objects, each telling its number and title. The collection keeps no state:
// every call walks the area set afresh, in its published order.

#include "api/ZvkespLib.h"
#include "module/ServerObject.h"

namespace tide
{
// One area; made only by CAreas, so it has no class object.
class CArea : public CServerObject<IArea>
{
public:
    com::IUnknown* FindInterface(com::REFIID iid) noexcept;
    HRESULT InterfaceSupportsErrorInfo(com::REFIID iid) noexcept override;

    // Every date: the server predicts for all times.
    HRESULT get_CanPredictAt(DATE date, VARIANT_BOOL* pVal) noexcept override;
    // The area's long title.
    HRESULT get_Description(BSTR* pVal) noexcept override;
    HRESULT get_Number(LONG* pVal) noexcept override;

    // Set once, before the object is handed out.
    void SetNumber(int number) noexcept { m_number = number; }

private:
    int m_number = 0;
};

class CAreas : public CServerObject<IAreas>
{
public:
    com::IUnknown* FindInterface(com::REFIID iid) noexcept;
    HRESULT InterfaceSupportsErrorInfo(com::REFIID iid) noexcept override;

    // Index: a number 1..Count in iteration order, or an area's long title or short name (any case). A
    // text holding a number is an index, not an area number.
    HRESULT get_Item(VARIANT Index, IArea** pItem) noexcept override;
    HRESULT get_Count(LONG* pVal) noexcept override;
    // An IEnumVARIANT over a new Area object per area (VT_DISPATCH), in iteration order.
    HRESULT get__NewEnum(com::IUnknown** pVal) noexcept override;
    // The area of that number.
    HRESULT Area(int AreaNumber, IArea** pItem) noexcept override;
};
} // namespace tide
