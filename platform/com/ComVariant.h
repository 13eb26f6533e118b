/*
 * Ties a VARIANT's initialisation, copying and clearing to the object's lifetime, so holders by
 * value need no explicit cleanup.
 */
#pragma once
// A VARIANT that clears itself.

#include "com/Automation.h"

namespace com
{
class CComVariant : public VARIANT
{
public:
    CComVariant() noexcept { VariantInit(this); }
    // Initialises first, because VariantCopy clears its destination.
    CComVariant(const CComVariant& other) : CComVariant() { VariantCopy(this, &other); }
    CComVariant& operator=(const CComVariant& other)
    {
        if (this != &other)
            VariantCopy(this, &other);
        return *this;
    }
    ~CComVariant() { VariantClear(this); }

    HRESULT Clear() noexcept { return VariantClear(this); }
};
} // namespace com
