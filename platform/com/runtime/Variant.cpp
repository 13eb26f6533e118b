// Variants: clearing, copying and converting between the scalar types the interfaces use.
#include "com/runtime/RuntimeShared.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace com
{
namespace
{
using namespace runtime;

// VT_EMPTY and VT_NULL have no element size and so are named here. VT_VARIANT passes too, because
// arrays can hold it, though the final switch in Convert has no case for it.
bool IsKnownScalar(VARTYPE vt)
{
    return vt == VT_EMPTY || vt == VT_NULL || ElementSize(vt) != 0;
}

// A number on its way between two types, kept exactly when it is an integer.
struct SNumber
{
    enum Kind
    {
        Signed,
        Unsigned,
        Real
    } kind = Signed;
    // Just the member that matches kind is set. The others stay 0, which the VT_BOOL case in
    // Convert relies on when it tests i and u together.
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
};

SNumber Signed(std::int64_t v)
{
    SNumber n;
    n.kind = SNumber::Signed;
    n.i = v;
    return n;
}
SNumber Unsigned(std::uint64_t v)
{
    SNumber n;
    n.kind = SNumber::Unsigned;
    n.u = v;
    return n;
}
SNumber Real(double v)
{
    SNumber n;
    n.kind = SNumber::Real;
    n.d = v;
    return n;
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// A text as a number: blanks around it allowed, a leading + or -, decimal or exponent form.
HRESULT ParseNumber(BSTR text, SNumber* out)
{
    // The length comes from SysStringLen and not from a terminator, so a zero character inside the
    // text is seen, and refused by the character check below.
    std::u16string_view view(text ? text : u"", text ? SysStringLen(text) : 0);
    while (!view.empty() && IsBlank(view.front()))
        view.remove_prefix(1);
    while (!view.empty() && IsBlank(view.back()))
        view.remove_suffix(1);
    std::string ascii;
    ascii.reserve(view.size());
    for (char16_t c : view)
    {
        if (c > 0x7F)
            return DISP_E_TYPEMISMATCH;
        ascii.push_back(static_cast<char>(c));
    }
    std::string_view s(ascii);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    // Digits, one sign, a point and an exponent only: no "inf", "nan" or hexadecimal forms.
    if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string_view::npos || s.front() == '+')
        return DISP_E_TYPEMISMATCH;
    // Tried from the narrowest exact form to the widest: "42" is Signed, "9223372036854775808" is
    // one too large for that and becomes Unsigned, and "1.5" stops the integer parsers at the
    // point and becomes Real. A parse counts just when it uses up the whole text.
    const char* end = s.data() + s.size();
    std::int64_t i = 0;
    auto [pi, ei] = std::from_chars(s.data(), end, i);
    if (ei == std::errc() && pi == end)
    {
        *out = Signed(i);
        return S_OK;
    }
    std::uint64_t u = 0;
    auto [pu, eu] = std::from_chars(s.data(), end, u);
    if (eu == std::errc() && pu == end)
    {
        *out = Unsigned(u);
        return S_OK;
    }
    double d = 0;
    auto [pd, ed] = std::from_chars(s.data(), end, d);
    // Checked before the range error, because from_chars also moves its pointer past a number it
    // cannot represent: "1e999" is an overflow, while "1e999-" is no number at all.
    if (pd != end)
        return DISP_E_TYPEMISMATCH;
    if (ed == std::errc::result_out_of_range)
        return DISP_E_OVERFLOW;
    if (ed != std::errc())
        return DISP_E_TYPEMISMATCH;
    *out = Real(d);
    return S_OK;
}

// Folds the letters A to Z alone, which is enough for the words "true" and "false" it is used
// with.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k)
    {
        char16_t x = a[k], y = b[k];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

// Local date pictures need a locale this layer does not have; the one text form taken is ISO 8601 with
// a date, an optional time and an optional offset (none means UTC), as late-binding clients send.
HRESULT DateFromIsoText(BSTR text, VARIANT* dest)
{
    const QString iso = QString::fromUtf16(text ? text : u"").trimmed();
    QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid())
        return DISP_E_TYPEMISMATCH;
    // Local time here means that the text had no offset. Setting the zone keeps the clock reading
    // and calls it UTC; converting instead would shift it by the machine's offset.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeZone(QTimeZone::utc());
    // Day 0 of VT_DATE. The result is in days with the time as the fraction: 1900-01-01T12:00 lies
    // two and a half days later and gives 2.5.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc());
    dest->vt = VT_DATE;
    dest->date = static_cast<double>(epoch.msecsTo(when)) / 86400000.0;
    return S_OK;
}

// The numeric value of a scalar variant (VT_EMPTY is 0, VT_BOOL is -1 or 0, VT_DATE its days).
HRESULT NumberOf(const VARIANT& v, SNumber* out)
{
    switch (v.vt)
    {
    case VT_EMPTY:
        *out = Signed(0);
        return S_OK;
    case VT_I1:
        *out = Signed(v.cVal);
        return S_OK;
    // Every integer type up to 32 bits, signed or not, fits a signed 64-bit value, so VT_UI8 is
    // the one case below that needs Unsigned.
    case VT_UI1:
        *out = Signed(v.bVal);
        return S_OK;
    case VT_I2:
        *out = Signed(v.iVal);
        return S_OK;
    case VT_UI2:
        *out = Signed(v.uiVal);
        return S_OK;
    case VT_I4:
        *out = Signed(v.lVal);
        return S_OK;
    case VT_INT:
        *out = Signed(v.intVal);
        return S_OK;
    case VT_UI4:
        *out = Signed(v.ulVal);
        return S_OK;
    case VT_UINT:
        *out = Signed(v.uintVal);
        return S_OK;
    case VT_I8:
        *out = Signed(v.llVal);
        return S_OK;
    case VT_UI8:
        *out = Unsigned(v.ullVal);
        return S_OK;
    case VT_R4:
        *out = Real(v.fltVal);
        return S_OK;
    case VT_R8:
        *out = Real(v.dblVal);
        return S_OK;
    case VT_DATE:
        *out = Real(v.date);
        return S_OK;
    case VT_BOOL:
        *out = Signed(v.boolVal ? -1 : 0);
        return S_OK;
    case VT_BSTR:
    {
        // The two words are tried before the digits, with surrounding blanks ignored as
        // ParseNumber does. "True" gives -1, the same number as a VT_BOOL that is true.
        std::u16string_view text(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
        while (!text.empty() && IsBlank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && IsBlank(text.back()))
            text.remove_suffix(1);
        if (EqualsNoCase(text, u"true"))
        {
            *out = Signed(-1);
            return S_OK;
        }
        if (EqualsNoCase(text, u"false"))
        {
            *out = Signed(0);
            return S_OK;
        }
        return ParseNumber(v.bstrVal, out);
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Half to even, as automation rounds.
double RoundHalfEven(double x)
{
    const double r = std::round(x);
    // Just an exact half needs the even rule. Halving, rounding and doubling lands on the even
    // neighbour: 2.5 gives 1.25, 1, then 2, and 3.5 gives 1.75, 2, then 4.
    if (std::fabs(x - std::trunc(x)) == 0.5)
        return 2.0 * std::round(x / 2.0);
    return r;
}

// Narrows a number to T, or gives DISP_E_OVERFLOW and leaves *out alone. Integers are compared as
// integers, so no digits are lost on the way through a double.
template <class T> HRESULT ToInteger(const SNumber& n, T* out)
{
    using L = std::numeric_limits<T>;
    switch (n.kind)
    {
    case SNumber::Signed:
        if constexpr (std::is_signed_v<T>)
        {
            if (n.i < std::int64_t(L::min()) || n.i > std::int64_t(L::max()))
                return DISP_E_OVERFLOW;
        }
        else
        {
            // The sign is tested first, since a negative value cast to unsigned would turn into a
            // huge positive one.
            if (n.i < 0 || std::uint64_t(n.i) > std::uint64_t(L::max()))
                return DISP_E_OVERFLOW;
        }
        *out = static_cast<T>(n.i);
        return S_OK;
    case SNumber::Unsigned:
        if (n.u > std::uint64_t(L::max()))
            return DISP_E_OVERFLOW;
        *out = static_cast<T>(n.u);
        return S_OK;
    case SNumber::Real:
    {
        // Rounded before the range check, so 127.4 fits an 8-bit signed type as 127, while 127.5
        // rounds to 128 and overflows.
        const double r = RoundHalfEven(n.d);
        // 2^63 and 2^64 are exact doubles; the largest integers of 64 bits are not.
        const double lo = std::is_signed_v<T> ? double(L::min()) : 0.0;
        const double hiExclusive =
            sizeof(T) == 8 ? (std::is_signed_v<T> ? 9223372036854775808.0 : 18446744073709551616.0)
                           : double(L::max()) + 1.0;
        // Written as a negated test so that NaN, for which both comparisons are false, is an
        // overflow and does not reach the cast.
        if (!(r >= lo && r < hiExclusive))
            return DISP_E_OVERFLOW;
        *out = static_cast<T>(r);
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

// Integers beyond 2^53 may lose their low digits here, as a double has 53 bits of precision.
double ToDouble(const SNumber& n)
{
    switch (n.kind)
    {
    case SNumber::Signed:
        return double(n.i);
    case SNumber::Unsigned:
        return double(n.u);
    case SNumber::Real:
        return n.d;
    }
    return 0;
}

// Widens character by character, which is correct because the callers pass ASCII that
// std::to_chars wrote.
BSTR TextOf(std::string_view ascii)
{
    std::u16string wide(ascii.begin(), ascii.end());
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

// std::to_chars ignores the locale and writes a double in the shortest form that reads back to the
// same value, so 0.1 is "0.1". Its longest result fits well within the buffer.
HRESULT NumberText(const SNumber& n, BSTR* out)
{
    char buffer[64];
    std::to_chars_result r{};
    switch (n.kind)
    {
    case SNumber::Signed:
        r = std::to_chars(buffer, buffer + sizeof buffer, n.i);
        break;
    case SNumber::Unsigned:
        r = std::to_chars(buffer, buffer + sizeof buffer, n.u);
        break;
    case SNumber::Real:
        r = std::to_chars(buffer, buffer + sizeof buffer, n.d);
        break;
    }
    *out = TextOf(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Converts a scalar (not by reference) into a fresh variant of type vt.
HRESULT Convert(VARIANT* dest, const VARIANT& src, USHORT flags, VARTYPE vt)
{
    VariantInit(dest);
    // Comes before the refusals below, so that VT_NULL to VT_NULL and VT_ERROR to VT_ERROR still
    // succeed as copies.
    if (src.vt == vt)
        return VariantCopy(dest, &src);
    if (src.vt == VT_NULL || vt == VT_NULL || src.vt == VT_ERROR || vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;
    // Any source that got this far becomes empty, and dest already is.
    if (vt == VT_EMPTY)
        return S_OK;

    // Between the two interface types the object itself is asked. QueryInterface adds the
    // reference that dest then owns, and a null pointer stays null under the new type.
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
    {
        if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        if (!src.punkVal)
        {
            dest->vt = vt;
            dest->punkVal = nullptr;
            return S_OK;
        }
        void* p = nullptr;
        const HRESULT hr = src.punkVal->QueryInterface(vt == VT_UNKNOWN ? IUnknown::iid : IDispatch::iid, &p);
        if (FAILED(hr))
            return hr == E_NOINTERFACE ? DISP_E_TYPEMISMATCH : hr;
        dest->vt = vt;
        dest->punkVal = static_cast<IUnknown*>(p);
        return S_OK;
    }
    // An object's default value is not fetched here.
    if (src.vt == VT_UNKNOWN || src.vt == VT_DISPATCH)
        return DISP_E_TYPEMISMATCH;

    if (vt == VT_BSTR)
    {
        BSTR text = nullptr;
        // An empty variant becomes a string of length 0, not a null pointer, so that null can
        // stand for lack of memory further down.
        if (src.vt == VT_EMPTY)
            text = SysAllocStringLen(nullptr, 0);
        else if (src.vt == VT_BOOL)
            text = (flags & VARIANT_ALPHABOOL) ? SysAllocString(src.boolVal ? u"True" : u"False")
                                               : SysAllocString(src.boolVal ? u"-1" : u"0");
        else if (src.vt == VT_DATE) // dates as text depend on a locale this layer does not have
            return DISP_E_TYPEMISMATCH;
        else
        {
            SNumber n;
            HRESULT hr = NumberOf(src, &n);
            if (FAILED(hr))
                return hr;
            // Formatted as a float: 0.1f gives "0.1", whereas its value widened to a double, as
            // NumberOf returns it, would give "0.10000000149011612".
            if (src.vt == VT_R4)
            {
                char buffer[64];
                auto r = std::to_chars(buffer, buffer + sizeof buffer, src.fltVal);
                text = TextOf(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
            }
            else if (FAILED(hr = NumberText(n, &text)))
                return hr;
        }
        if (!text)
            return E_OUTOFMEMORY;
        // The type is set once the string exists, so on a failure dest is still empty and owns
        // nothing.
        dest->vt = VT_BSTR;
        dest->bstrVal = text;
        return S_OK;
    }

    if (vt == VT_DATE && src.vt == VT_BSTR)
        return DateFromIsoText(src.bstrVal, dest);

    SNumber n;
    HRESULT hr = NumberOf(src, &n);
    if (FAILED(hr))
        return hr;
    // Built aside and assigned at the end, so an overflow leaves dest empty.
    VARIANT out;
    VariantInit(&out);
    switch (vt)
    {
    case VT_I1:
    {
        std::int8_t x;
        hr = ToInteger(n, &x);
        out.cVal = static_cast<char>(x);
        break;
    }
    case VT_UI1:
        hr = ToInteger(n, &out.bVal);
        break;
    case VT_I2:
        hr = ToInteger(n, &out.iVal);
        break;
    case VT_UI2:
        hr = ToInteger(n, &out.uiVal);
        break;
    case VT_I4:
        hr = ToInteger(n, &out.lVal);
        break;
    case VT_INT:
        hr = ToInteger(n, &out.intVal);
        break;
    case VT_UI4:
        hr = ToInteger(n, &out.ulVal);
        break;
    case VT_UINT:
        hr = ToInteger(n, &out.uintVal);
        break;
    case VT_I8:
        hr = ToInteger(n, &out.llVal);
        break;
    case VT_UI8:
        hr = ToInteger(n, &out.ullVal);
        break;
    case VT_R4:
    {
        const double d = ToDouble(n);
        // Finite values too large for a float are refused, but an infinity passes through as an
        // infinity.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
            hr = DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8:
        out.dblVal = ToDouble(n);
        break;
    case VT_DATE:
        out.date = ToDouble(n);
        break;
    case VT_BOOL:
        // Any number other than 0 is true, so the text "0.5" converts to VARIANT_TRUE.
        out.boolVal =
            (n.kind == SNumber::Real ? n.d != 0 : (n.i != 0 || n.u != 0)) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr))
        return hr;
    out.vt = vt;
    *dest = out;
    return S_OK;
}
} // namespace

// Overwrites without releasing, so it suits new storage or a variant whose contents have been
// handed on; VariantClear is for one that still owns something.
void VariantInit(VARIANT* pvarg)
{
    if (!pvarg)
        return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
}

// The variant must have been initialised, since its type decides what gets released. On failure it
// keeps its type and contents.
HRESULT VariantClear(VARIANT* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    // Tested first because a reference to an array has both flags set. What a reference points at
    // belongs to someone else, so just the type is checked and nothing is freed.
    if (vt & VT_BYREF)
    {
        if (!IsKnownScalar(vt & VT_TYPEMASK) && (vt & VT_TYPEMASK) != VT_VARIANT)
            return DISP_E_BADVARTYPE;
    }
    else if (vt & VT_ARRAY)
    {
        // Fails while the array is locked, and the variant then still holds it.
        const HRESULT hr = SafeArrayDestroy(pvarg->parray);
        if (FAILED(hr))
            return hr;
    }
    else if (vt == VT_BSTR)
        SysFreeString(pvarg->bstrVal);
    else if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
    {
        if (pvarg->punkVal)
            pvarg->punkVal->Release();
    }
    else if (!IsKnownScalar(vt))
        return DISP_E_BADVARTYPE;
    VariantInit(pvarg);
    return S_OK;
}

// Makes the duplicate in a local first and clears the destination afterwards. If copying fails the
// destination is unchanged, and the source may even lie in an array the destination owns.
HRESULT VariantCopy(VARIANT* pvargDest, const VARIANT* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (pvargDest == pvargSrc)
        return S_OK;
    const VARTYPE vt = pvargSrc->vt;
    if (!(vt & (VT_BYREF | VT_ARRAY)) && !IsKnownScalar(vt))
        return DISP_E_BADVARTYPE;
    VARIANT copy = *pvargSrc;
    // A reference is copied as the bare pointer, so both variants then refer to the same storage.
    if (!(vt & VT_BYREF))
    {
        if (vt & VT_ARRAY)
        {
            const HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
            if (FAILED(hr))
                return hr;
        }
        else if (vt == VT_BSTR)
        {
            copy.bstrVal = CopyBstr(pvargSrc->bstrVal);
            if (pvargSrc->bstrVal && !copy.bstrVal)
                return E_OUTOFMEMORY;
        }
        else if ((vt == VT_UNKNOWN || vt == VT_DISPATCH) && copy.punkVal)
            copy.punkVal->AddRef();
    }
    // Can fail, for instance when the destination holds a locked array; the duplicate is then
    // released and the destination keeps its contents.
    const HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr))
    {
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

// Works in three steps: follow a reference, copy arrays whole or convert a scalar, then replace
// the destination. The result is complete before the old contents go, so a variant can be
// converted in place: a "12" turned into VT_I4 is read before its string is freed.
HRESULT VariantChangeType(VARIANT* pvargDest, const VARIANT* pvarSrc, USHORT wFlags, VARTYPE vt)
{
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    VARIANT value = *pvarSrc; // a shallow view; Convert copies what it keeps
    if (value.vt & VT_BYREF)
    {
        const VARTYPE base = value.vt & VT_TYPEMASK;
        if (!value.byref)
            return E_INVALIDARG;
        if (value.vt & VT_ARRAY)
        {
            // The reference leads to the pointer to the array, so one step through it leaves an
            // ordinary array variant, still owned by the source.
            value.vt = value.vt & ~VT_BYREF;
            value.parray = *value.pparray;
        }
        else if (base == VT_VARIANT)
            value = *value.pvarVal;
        else
        {
            // A VT_VARIANT went the other way above, so what remains is at most eight bytes and
            // fits the space of llVal.
            const ULONG size = ElementSize(base);
            if (size == 0)
                return DISP_E_BADVARTYPE;
            // Saved first, because VariantInit zeroes the union that byref is part of. The union's
            // members share one address, so the bytes land in the right member for base.
            void* from = value.byref;
            VariantInit(&value);
            std::memcpy(&value.llVal, from, size);
            value.vt = base;
        }
    }
    // Arrays are not converted element by element: they can just be copied to exactly their own
    // type.
    if ((value.vt & VT_ARRAY) || (vt & (VT_ARRAY | VT_BYREF)))
    {
        if (value.vt != vt)
            return DISP_E_TYPEMISMATCH;
        VARIANT out;
        VariantInit(&out);
        const HRESULT hr = VariantCopy(&out, &value);
        if (FAILED(hr))
            return hr;
        VariantClear(pvargDest);
        *pvargDest = out;
        return S_OK;
    }
    if (!IsKnownScalar(value.vt) || !IsKnownScalar(vt))
        return DISP_E_BADVARTYPE;
    VARIANT out;
    const HRESULT hr = Convert(&out, value, wFlags, vt);
    if (FAILED(hr))
        return hr;
    const HRESULT cleared = VariantClear(pvargDest);
    if (FAILED(cleared))
    {
        // The converted value has no owner yet, so it is released here.
        VariantClear(&out);
        return cleared;
    }
    *pvargDest = out;
    return S_OK;
}
} // namespace com
