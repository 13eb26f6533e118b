#pragma once
// An owning BSTR, and the conversions between BSTR and QString at the COM boundary.

#include "com/Automation.h"

#include <QString>
#include <utility>

namespace com
{
// The text of a BSTR (a null BSTR is empty). Embedded NULs are kept.
inline QString ToQString(BSTR text)
{
    return text ? QString::fromUtf16(text, static_cast<qsizetype>(SysStringLen(text))) : QString();
}

// A new BSTR of the text; null only when memory runs out (an empty text gives an empty, non-null BSTR).
inline BSTR AllocBstr(QStringView text)
{
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<UINT>(text.size()));
}

class CComBSTR
{
public:
    CComBSTR() noexcept = default;
    explicit CComBSTR(const OLECHAR* text) : m_str(SysAllocString(text)) {}
    explicit CComBSTR(QStringView text) : m_str(AllocBstr(text)) {}
    CComBSTR(const CComBSTR& other) : m_str(other.Copy()) {}
    CComBSTR(CComBSTR&& other) noexcept : m_str(std::exchange(other.m_str, nullptr)) {}
    ~CComBSTR() { SysFreeString(m_str); }

    CComBSTR& operator=(CComBSTR other) noexcept
    {
        std::swap(m_str, other.m_str);
        return *this;
    }

    operator BSTR() const noexcept { return m_str; }
    // For out-parameters: whatever was held is freed first.
    BSTR* operator&() noexcept
    {
        Empty();
        return &m_str;
    }
    void Empty() noexcept { SysFreeString(std::exchange(m_str, nullptr)); }
    BSTR Copy() const
    {
        return m_str ? SysAllocStringByteLen(reinterpret_cast<const char*>(m_str), SysStringByteLen(m_str))
                     : nullptr;
    }
    BSTR Detach() noexcept { return std::exchange(m_str, nullptr); }
    void Attach(BSTR text) noexcept
    {
        Empty();
        m_str = text;
    }
    UINT Length() const noexcept { return SysStringLen(m_str); }
    QString ToQString() const { return com::ToQString(m_str); }

private:
    BSTR m_str = nullptr;
};
} // namespace com
