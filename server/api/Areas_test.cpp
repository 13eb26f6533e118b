// The area collection through COM, as the program walks it.

#include "api/ClientFixture.h"
#include "com/ComBSTR.h"
#include "com/ComVariant.h"

#include <vector>

using namespace Qt::StringLiterals;
using com::CComPtr;

namespace
{
class AreasClient : public zvtest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        ASSERT_EQ(m_areas.CoCreateInstance(CLSID_Areas), S_OK);
    }
    void TearDown() override
    {
        // The collection goes before the base fixture frees unused libraries and uninitialises COM
        // on this thread.
        m_areas.Release();
        ClientFixture::TearDown();
    }

    static LONG Number(IArea* area)
    {
        // No area has the number -1, so a getter that writes nothing shows up in the caller's
        // comparison.
        LONG n = -1;
        EXPECT_EQ(area->get_Number(&n), S_OK);
        return n;
    }

    // The area Item gives for the index, or -1 with the error's description in error.
    LONG Item(const VARIANT& index, QString* error = nullptr)
    {
        CComPtr<IArea> area;
        const HRESULT hr = m_areas->get_Item(index, &area);
        if (FAILED(hr))
        {
            EXPECT_EQ(hr, E_INVALIDARG);
            EXPECT_EQ(area.p, nullptr);
            // Taking the error also removes it from the thread, so one refused call cannot lend
            // its text to the next.
            const com::CComError e = TakeError(hr);
            EXPECT_EQ(e.Guid(), IAreas::iid);
            if (error)
                *error = e.Description();
            return -1;
        }
        return Number(area);
    }
    LONG Item(LONG index, QString* error = nullptr)
    {
        com::CComVariant v;
        v.vt = com::VT_I4;
        v.lVal = index;
        return Item(v, error);
    }
    LONG Item(const QString& text, QString* error = nullptr)
    {
        com::CComVariant v;
        v.vt = com::VT_BSTR;
        // The variant owns the new string and frees it on leaving this scope.
        v.bstrVal = com::AllocBstr(text);
        return Item(v, error);
    }

    CComPtr<IAreas> m_areas;
};

// Area numbers by position, which is not numeric order: index i, counted from 1, is kOrder[i - 1],
// so index 2 gives area 3 and index 7 gives area 2.
const LONG kOrder[] = {1, 3, 4, 5, 6, 7, 2, 14, 15};

TEST_F(AreasClient, ItemsByIndexInThePublishedOrder)
{
    LONG count = 0;
    ASSERT_EQ(m_areas->get_Count(&count), S_OK);
    EXPECT_EQ(count, 9);
    for (LONG i = 1; i <= count; ++i)
        EXPECT_EQ(Item(i), kOrder[i - 1]) << i;

    // The positions just outside both ends, a negative one, and the largest LONG, where adding one
    // before the range check would overflow.
    for (const LONG bad : {0L, 10L, -1L, 0x7fffffffL})
    {
        QString error;
        EXPECT_EQ(Item(bad, &error), -1) << bad;
        EXPECT_EQ(error, u"Invalid area index"_s);
    }

    // Other numeric types are indexes too, and so is a text that reads as a number: "3" is the third area.
    com::CComVariant real;
    // kOrder[1] is 3 and kOrder[2] is 4, so these answers also show that the value is taken as a
    // position and not as an area number.
    real.vt = com::VT_R8;
    real.dblVal = 2.0;
    EXPECT_EQ(Item(real), 3);
    EXPECT_EQ(Item(u"3"_s), 4);
}

TEST_F(AreasClient, ItemsByTitleOrShortNameInAnyCase)
{
    struct SCase
    {
        QString text;
        LONG area;
    };
    // Digits inside a name are not the area's number: "Area 10" is area 2, and "7. Australia &
    // Borneo" is area 5.
    const SCase cases[] = {
        {u"7. Australia & Borneo"_s, 5},
        {u"7. AUSTRALIA & borneo"_s, 5},
        {u"Area 10"_s, 2},
        {u"areas 1-4"_s, 1},
        {u"Sample data"_s, 14},
        {u"Area 15"_s, 15},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Item(c.text), c.area) << c.text.toStdString();

    // "Australia" is part of a real title, so this also shows that a partial match is refused.
    for (const QString& bad : {u"Area 11"_s, u"Unknown"_s, u""_s, u"Australia"_s})
    {
        QString error;
        EXPECT_EQ(Item(bad, &error), -1) << bad.toStdString();
        EXPECT_EQ(error, u"Invalid Area Description"_s);
    }

    // An index that is neither a number nor a text.
    com::CComVariant object;
    object.vt = com::VT_UNKNOWN;
    object.punkVal = nullptr;
    QString error;
    EXPECT_EQ(Item(object, &error), -1);
    EXPECT_EQ(error, u"Invalid Area Index Type"_s);
}

TEST_F(AreasClient, ItemLeavesTheCallersVariantAlone)
{
    com::CComVariant text;
    text.vt = com::VT_BSTR;
    text.bstrVal = com::AllocBstr(u"4");
    // A conversion of the variant in place would change its type and free this string. Comparing
    // the pointer as well as the text catches a string replaced by an equal one.
    const BSTR held = text.bstrVal;
    EXPECT_EQ(Item(text), 5);
    EXPECT_EQ(text.vt, com::VT_BSTR);
    EXPECT_EQ(text.bstrVal, held);
    EXPECT_EQ(com::ToQString(text.bstrVal), u"4"_s);
}

TEST_F(AreasClient, AreaByNumber)
{
    // Here the argument is the area's own number: Area(2) gives area 2, while Item(2) gives area
    // 3.
    for (const LONG n : kOrder)
    {
        CComPtr<IArea> area;
        ASSERT_EQ(m_areas->Area(int(n), &area), S_OK) << n;
        EXPECT_EQ(Number(area), n);
    }
    // Values below the first area, in the gap between 7 and 14, and beyond 15.
    for (const int bad : {0, 8, 13, 16, 17, -1})
    {
        CComPtr<IArea> area;
        EXPECT_EQ(m_areas->Area(bad, &area), E_INVALIDARG) << bad;
        EXPECT_EQ(area.p, nullptr);
        EXPECT_EQ(TakeError(E_INVALIDARG).Description(), u"Invalid area number"_s);
    }
}

TEST_F(AreasClient, AnAreaTellsItsTitleAndPredictsAtAnyDate)
{
    CComPtr<IArea> area;
    ASSERT_EQ(m_areas->Area(14, &area), S_OK);
    com::CComBSTR title;
    ASSERT_EQ(area->get_Description(&title), S_OK);
    EXPECT_EQ(title.ToQString(), u"Sample data"_s);
    ASSERT_EQ(m_areas->Area(1, &area), S_OK);
    ASSERT_EQ(area->get_Description(&title), S_OK);
    EXPECT_EQ(title.ToQString(), u"1-4. Europe, Northern Waters & Mediterranean"_s);

    // DATE counts days from 1899-12-30, so the dates run from long before that day to 9999-12-31
    // (2958465), with one at noon between them.
    for (const DATE date : {-700000.0, 0.0, 45000.5, 2958465.0})
    {
        VARIANT_BOOL can = com::VARIANT_FALSE;
        EXPECT_EQ(area->get_CanPredictAt(date, &can), S_OK);
        EXPECT_EQ(can, com::VARIANT_TRUE);
    }

    // Area is a dual interface with error information of its own, and nothing else.
    CComPtr<com::ISupportErrorInfo> support;
    ASSERT_EQ(area.QueryInterface(&support), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IArea::iid), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IAreas::iid), S_FALSE);
    CComPtr<com::IDispatch> dispatch;
    EXPECT_EQ(area.QueryInterface(&dispatch), S_OK);
    CComPtr<IAreas> areas;
    EXPECT_EQ(area.QueryInterface(&areas), E_NOINTERFACE);
}

TEST_F(AreasClient, EnumeratingGivesEveryAreaOnce)
{
    CComPtr<com::IUnknown> unknown;
    ASSERT_EQ(m_areas->get__NewEnum(&unknown), S_OK);
    CComPtr<com::IEnumVARIANT> e;
    ASSERT_EQ(unknown.QueryInterface(&e), S_OK);

    // Reads from the enumerator's present place to its end, step elements at a time. The last call
    // may return S_FALSE together with a short batch, so the fetched elements are read before the
    // loop tests hr: seven left at step 4 come as 4 and then 3.
    auto numbers = [](com::IEnumVARIANT* from, ULONG step)
    {
        std::vector<LONG> out;
        std::vector<com::CComVariant> batch(step);
        ULONG fetched = 0;
        HRESULT hr = S_OK;
        do
        {
            hr = from->Next(step, batch.data(), &fetched);
            EXPECT_TRUE(hr == S_OK || hr == S_FALSE);
            for (ULONG i = 0; i < fetched; ++i)
            {
                EXPECT_EQ(batch[i].vt, com::VT_DISPATCH);
                CComPtr<IArea> area;
                EXPECT_EQ(batch[i].pdispVal->QueryInterface(IArea::iid, reinterpret_cast<void**>(&area)),
                          S_OK);
                out.push_back(Number(area));
                // The batch goes back to Next as fresh output, so the reference held here has to
                // be released first.
                batch[i].Clear();
            }
        } while (hr == S_OK);
        return out;
    };
    const std::vector<LONG> expected(std::begin(kOrder), std::end(kOrder));
    EXPECT_EQ(numbers(e, 1), expected);
    // The first pass left the enumerator at its end, and it does not rewind by itself.
    EXPECT_EQ(numbers(e, 1), std::vector<LONG>());

    // Reset, Skip and Clone keep their places.
    ASSERT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    CComPtr<com::IEnumVARIANT> clone;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    EXPECT_EQ(numbers(e, 4), std::vector<LONG>(expected.begin() + 2, expected.end()));
    // The clone was taken at offset 2 and keeps its own place, although e has since been read to
    // the end.
    EXPECT_EQ(numbers(clone, 9), std::vector<LONG>(expected.begin() + 2, expected.end()));
    ASSERT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(clone->Skip(20), S_FALSE);
    com::CComVariant none;
    // The count pointer may be null just when a single element is asked for.
    EXPECT_EQ(clone->Next(2, &none, nullptr), E_POINTER);

    // The enumerator lives on its own: the collection may go first.
    m_areas.Release();
    ASSERT_EQ(e->Reset(), S_OK);
    // Nine divides by 3, so three full batches return S_OK and a fourth call ends the loop with
    // nothing fetched.
    EXPECT_EQ(numbers(e, 3), expected);
}
} // namespace
