/*
 * Exercises the BSTR, SAFEARRAY and VARIANT functions through their results and the memory they
 * leave. A stack object with a visible reference count shows whether arrays and variants take and
 * give back references, while unequal pointers show that strings and arrays are copied. Most
 * conversions run from tables: small makers build the source variants, VariantChangeType fills
 * another variant, and the loop then clears the source.
 */
#include "com/Automation.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace com;

namespace
{
// An object that only counts its references.
class CCounted final : public IUnknown
{
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = iid == IUnknown::iid ? this : nullptr;
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Never deletes, since the object lives on the stack. refs starts at 1 for the test itself, so
    // 1 at the end means each reference taken was given back.
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(Bstr, LengthPrefixTerminatorAndEmbeddedNul)
{
    CComBSTR text(u"abc");
    ASSERT_NE(static_cast<BSTR>(text), nullptr);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(SysStringByteLen(text), 6u);
    std::uint32_t prefix = 0;
    // The BSTR points at its first character and the byte count lies 4 bytes before it: 3
    // characters of 2 bytes make 6.
    std::memcpy(&prefix, reinterpret_cast<const char*>(static_cast<BSTR>(text)) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(static_cast<BSTR>(text)[3], u'\0');

    // The length is passed because the text has a NUL inside; measured to the NUL it would be 1.
    CComBSTR withNul(QStringView(u"a\0b", 3));
    EXPECT_EQ(withNul.Length(), 3u);
    EXPECT_EQ(withNul.ToQString(), QStringView(u"a\0b", 3).toString()); // kept whole, not cut at the NUL

    CComBSTR zeros;
    zeros.Attach(SysAllocStringLen(nullptr, 2));
    EXPECT_EQ(zeros.Length(), 2u);
    EXPECT_EQ(static_cast<BSTR>(zeros)[0], u'\0');

    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
    EXPECT_TRUE(ToQString(nullptr).isEmpty());
    // SysAllocString turns null into null, but this path goes by length and allocates even for 0
    // characters.
    CComBSTR empty(QStringView{});
    EXPECT_NE(static_cast<BSTR>(empty), nullptr) << "an empty text is an empty BSTR, not a null one";
}

TEST(SafeArray, VectorBoundsAccessAndLocks)
{
    // Three elements from lower bound 5 have indices 5, 6 and 7, so the upper bound is 5 + 3 - 1 =
    // 7.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 5, 3);
    ASSERT_NE(psa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(psa), 8u);
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &upper), S_OK);
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(upper, 7);
    EXPECT_EQ(SafeArrayGetUBound(psa, 2, &upper), DISP_E_BADINDEX);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
    EXPECT_EQ(vt, VT_R8);

    double* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
    EXPECT_EQ(data[0], 0.0) << "elements start zeroed";
    // The raw pointer counts from 0 whatever the lower bound: data[2] is the element at index 5 +
    // 2 = 7, read back below.
    data[2] = 2.5;
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED) << "no array is freed under a reader";
    EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
    LONG index = 7;
    double value = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, &index, &value), S_OK);
    EXPECT_EQ(value, 2.5);
    index = 8;
    EXPECT_EQ(SafeArrayGetElement(psa, &index, &value), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

    SAFEARRAY* empty = SafeArrayCreateVector(VT_I2, 0, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SafeArrayGetUBound(empty, 1, &upper), S_OK);
    // No elements: 0 + 0 - 1 = -1, so a loop from lower to upper bound runs zero times.
    EXPECT_EQ(upper, -1);
    EXPECT_EQ(SafeArrayDestroy(empty), S_OK);

    EXPECT_EQ(SafeArrayCreateVector(VT_EMPTY, 0, 1), nullptr);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
}

TEST(SafeArray, OwnsItsStringsAndReferences)
{
    CCounted object;
    SAFEARRAY* objects = SafeArrayCreateVector(VT_UNKNOWN, 0, 2);
    ASSERT_NE(objects, nullptr);
    LONG i = 1;
    // An interface goes in as the pointer itself, not its address, and the array adds its own
    // reference: 1 becomes 2, and the copy makes it 3. Element 0 stays null, so copying and
    // destroying also meet an empty slot.
    ASSERT_EQ(SafeArrayPutElement(objects, &i, static_cast<IUnknown*>(&object)), S_OK);
    EXPECT_EQ(object.refs, 2u);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(objects, &copy), S_OK);
    EXPECT_EQ(object.refs, 3u);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(objects), S_OK);
    EXPECT_EQ(object.refs, 1u);

    SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 1);
    CComBSTR text(u"x");
    i = 0;
    ASSERT_EQ(SafeArrayPutElement(texts, &i, static_cast<BSTR>(text)), S_OK);
    BSTR out = nullptr;
    // Reading goes through the address of a BSTR, and the caller owns the copy and must free it.
    ASSERT_EQ(SafeArrayGetElement(texts, &i, &out), S_OK);
    EXPECT_NE(out, static_cast<BSTR>(text)) << "elements are copied in and out";
    EXPECT_EQ(ToQString(out), u"x");
    SysFreeString(out);
    EXPECT_EQ(SafeArrayDestroy(texts), S_OK);
}

TEST(Variant, CopyIsDeepAndClearFrees)
{
    CCounted object;
    {
        CComVariant a;
        a.vt = VT_UNKNOWN;
        a.punkVal = &object;
        // The fields are set by hand, so the reference the variant will release has to be added by
        // hand: 1 for the test, 1 for a, 1 for b.
        object.AddRef();
        CComVariant b(a);
        EXPECT_EQ(object.refs, 3u);
    }
    EXPECT_EQ(object.refs, 1u);

    CComVariant text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"tide");
    CComVariant copy(text);
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(ToQString(copy.bstrVal), u"tide");

    CComVariant array;
    array.vt = VT_ARRAY | VT_DATE;
    array.parray = SafeArrayCreateVector(VT_DATE, 0, 2);
    CComVariant arrayCopy(array);
    EXPECT_NE(arrayCopy.parray, array.parray);
    EXPECT_EQ(arrayCopy.vt, VT_ARRAY | VT_DATE);

    VARIANT odd;
    VariantInit(&odd);
    odd.vt = 0x0FFE;
    EXPECT_EQ(VariantClear(&odd), DISP_E_BADVARTYPE);
    EXPECT_EQ(odd.vt, 0x0FFE) << "a variant of unknown type is left alone";
}

// The result owns its string, so the caller must VariantClear it; the makers below hold plain
// numbers and need no freeing.
VARIANT Bstr(const char16_t* text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
VARIANT Real(double d)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}
VARIANT Long(LONG l)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = l;
    return v;
}

TEST(Variant, ChangeTypeToLong)
{
    struct SCase
    {
        const char* what;
        VARIANT source;
        HRESULT hr;
        LONG value;
    };
    VARIANT empty;
    VariantInit(&empty);
    VARIANT null;
    VariantInit(&null);
    null.vt = VT_NULL;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. "True" gives -1, the
    // value of VARIANT_TRUE. A text that is no number is a type mismatch, one too large is an
    // overflow, and a real NaN counts as overflow.
    SCase cases[] = {
        {"text", Bstr(u" 3 "), S_OK, 3},
        {"text with plus", Bstr(u"+7"), S_OK, 7},
        {"text half to even", Bstr(u"2.5"), S_OK, 2},
        {"text half up", Bstr(u"3.5"), S_OK, 4},
        {"negative half", Bstr(u"-2.5"), S_OK, -2},
        {"exponent", Bstr(u"1e3"), S_OK, 1000},
        {"word", Bstr(u"abc"), DISP_E_TYPEMISMATCH, 0},
        {"infinity", Bstr(u"inf"), DISP_E_TYPEMISMATCH, 0},
        {"empty text", Bstr(u""), DISP_E_TYPEMISMATCH, 0},
        {"too big", Bstr(u"99999999999"), DISP_E_OVERFLOW, 0},
        {"true", Bstr(u"True"), S_OK, -1},
        {"real", Real(-0.5), S_OK, 0},
        {"real too big", Real(3e9), DISP_E_OVERFLOW, 0},
        {"not a number", Real(std::nan("")), DISP_E_OVERFLOW, 0},
        {"empty", empty, S_OK, 0},
        {"null", null, DISP_E_TYPEMISMATCH, 0},
    };
    for (SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // New for each case, so that after a failure VT_EMPTY shows nothing was left in it.
        CComVariant out;
        EXPECT_EQ(VariantChangeType(&out, &c.source, 0, VT_I4), c.hr);
        if (c.hr == S_OK)
        {
            EXPECT_EQ(out.vt, VT_I4);
            EXPECT_EQ(out.lVal, c.value);
        }
        else
            EXPECT_EQ(out.vt, VT_EMPTY);
        VariantClear(&c.source);
    }
}

TEST(Variant, ChangeTypeRangesTextsAndInPlace)
{
    CComVariant out;
    VARIANT big = Long(40000);
    // 40000 is above the 32767 a signed 16-bit value can hold, and the -1 below lies under the 0
    // of an unsigned byte.
    EXPECT_EQ(VariantChangeType(&out, &big, 0, VT_I2), DISP_E_OVERFLOW);
    VARIANT minus = Long(-1);
    EXPECT_EQ(VariantChangeType(&out, &minus, 0, VT_UI1), DISP_E_OVERFLOW);

    VARIANT tenth = Real(0.1);
    ASSERT_EQ(VariantChangeType(&out, &tenth, 0, VT_BSTR), S_OK);
    EXPECT_EQ(ToQString(out.bstrVal), u"0.1") << "shortest exact text, no locale";
    VARIANT flag;
    VariantInit(&flag);
    flag.vt = VT_BOOL;
    flag.boolVal = VARIANT_TRUE;
    ASSERT_EQ(VariantChangeType(&out, &flag, 0, VT_BSTR), S_OK);
    EXPECT_EQ(ToQString(out.bstrVal), u"-1");
    ASSERT_EQ(VariantChangeType(&out, &flag, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(ToQString(out.bstrVal), u"True");

    // By reference, and into the source itself (whose text is freed).
    LONG target = -12;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &target;
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(ToQString(out.bstrVal), u"-12");
    // The text "-12" has to be read before out gives it up to take the number.
    ASSERT_EQ(VariantChangeType(&out, &out, 0, VT_R8), S_OK);
    EXPECT_EQ(out.vt, VT_R8);
    EXPECT_EQ(out.dblVal, -12.0);

    // Arrays convert only to themselves.
    CComVariant array;
    array.vt = VT_ARRAY | VT_R8;
    array.parray = SafeArrayCreateVector(VT_R8, 0, 1);
    // Both types hold 8-byte doubles, yet the element type must match exactly.
    EXPECT_EQ(VariantChangeType(&out, &array, 0, VT_ARRAY | VT_DATE), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&out, &array, 0, VT_ARRAY | VT_R8), S_OK);
    EXPECT_NE(out.parray, array.parray);
}

TEST(Variant, DatesFromIsoTextOnly)
{
    // Days count from 1899-12-30. 06:00 is 6/24 = 0.25 of a day, and 08:00 at +02:00 is the same
    // moment. Noon on 1899-12-29 is -1 + 0.5 = -0.5.
    const struct
    {
        const char16_t* text;
        HRESULT hr;
        double days;
    } cases[] = {
        {u"1899-12-30", S_OK, 0.0},
        {u"2027-01-01T06:00Z", S_OK, 46388.25},
        {u"2027-01-01T06:00", S_OK, 46388.25}, // no offset: UTC, not the machine's zone
        {u"2027-01-01T08:00+02:00", S_OK, 46388.25},
        {u" 1899-12-29T12:00Z ", S_OK, -0.5},
        {u"46388.25", DISP_E_TYPEMISMATCH, 0.0}, // numbers are not dates
        {u"01/02/2027", DISP_E_TYPEMISMATCH, 0.0},
        {u"2027-13-01", DISP_E_TYPEMISMATCH, 0.0},
        {u"", DISP_E_TYPEMISMATCH, 0.0},
    };
    for (const auto& c : cases)
    {
        VARIANT text = Bstr(c.text);
        CComVariant out;
        EXPECT_EQ(VariantChangeType(&out, &text, 0, VT_DATE), c.hr) << ToQString(text.bstrVal).toStdString();
        if (c.hr == S_OK)
        {
            EXPECT_EQ(out.vt, VT_DATE);
            EXPECT_DOUBLE_EQ(out.date, c.days) << ToQString(text.bstrVal).toStdString();
        }
        VariantClear(&text);
    }
}
} // namespace
