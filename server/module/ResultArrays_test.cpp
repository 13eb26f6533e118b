/*
 * Tests the event arrays as a COM caller sees them: flag words, replacement of earlier contents,
 * empty results and refusal of unsuitable VARIANTs. All but the flag word test go through
 * PackEventArrays with a lambda as the source, which records what it was asked or whether it was
 * asked, so no station data is needed. Elements copies a returned array into a vector for
 * comparison.
 */
#include "module/ResultArrays.h"

#include "com/ComBSTR.h"
#include "com/ComVariant.h"
#include "com/ErrorInfo.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tide;
using namespace Qt::StringLiterals;

namespace
{
const com::CLSID kClsid = CLSID_PortHarmonic;

// Builds an event from plain numbers. The days are a pvc::CDateTime day count and not a DATE, so
// callers must start from a converted value; high and approximate are 0 or 1.
SEvent Event(double days, double metres, int high, int approximate)
{
    return {pvc::CDateTime(days), pvc::CDistance(metres, pvc::CDistance::Metres), std::uint8_t(high),
            std::uint8_t(approximate)};
}

// Copies a one-dimensional array into a vector. T must match the array's element type, since
// pvData is cast without a check.
template <class T> std::vector<T> Elements(const VARIANT& v)
{
    std::vector<T> out;
    // These starting bounds describe an empty range, so the loop does not run unless the calls
    // below supply real ones.
    LONG lower = 0, upper = -1;
    com::SafeArrayGetLBound(v.parray, 1, &lower);
    com::SafeArrayGetUBound(v.parray, 1, &upper);
    // Bounds are inclusive, while pvData starts at the first element whatever the lower bound is,
    // hence the subtraction.
    for (LONG i = lower; i <= upper; ++i)
        out.push_back(static_cast<const T*>(v.parray->pvData)[i - lower]);
    return out;
}

TEST(ResultArrays, FlagWordsOfHarmonicEvents)
{
    EXPECT_EQ(EventFlagWord(Event(1, 0, 0, 0)), 10);
    EXPECT_EQ(EventFlagWord(Event(1, 0, 1, 0)), 11);
    EXPECT_EQ(EventFlagWord(Event(1, 0, 0, 1)), 42);
    EXPECT_EQ(EventFlagWord(Event(1, 0, 1, 1)), 43);
}

TEST(ResultArrays, PackReplacesWhatTheVariantsHeldByTheSourcesEvents)
{
    // 2025-03-01 00:00 UTC as a DATE and as a day count.
    const DATE start = 45717.0;
    // The source below builds its events on this scale: DATE 45717 becomes day count 45717 +
    // 693960 = 739677.
    const double day = FromDateUtc(start).GetValue();
    EXPECT_NEAR(day - 693960.0, start, 1e-9);

    com::CComVariant times, heights, flags;
    // Arrays of the right types already there are freed and replaced.
    times.vt = com::VT_ARRAY | com::VT_DATE;
    // Five elements against the two events to come, so an array left in place would fail the size
    // check. The flags VARIANT stays empty, which covers the other accepted starting state.
    times.parray = com::SafeArrayCreateVector(com::VT_DATE, 0, 5);
    heights.vt = com::VT_ARRAY | com::VT_R8;
    heights.parray = com::SafeArrayCreateVector(com::VT_R8, 0, 5);

    pvc::CDateTime askedStart;
    pvc::CDateTimeSpan askedDuration;
    const EventSource source =
        [&](std::vector<SEvent>& events, const pvc::CDateTime& s, const pvc::CDateTimeSpan& d)
    {
        askedStart = s;
        askedDuration = d;
        // A plain high water and an approximate low water, so the expected flag words are 10 + 1 =
        // 11 and 10 + 32 = 42.
        events = {Event(day + 0.25, 3.5, 1, 0), Event(day + 0.5, 0.4, 0, 1)};
    };
    ASSERT_EQ(PackEventArrays(kClsid, start, 1.5, &times, &heights, &flags, source), S_OK);
    // Exact equality is fair here, because day came from the same conversion of the same DATE. The
    // returned times below have been converted back, so they get a tolerance.
    EXPECT_EQ(askedStart.GetValue(), day);
    EXPECT_EQ(askedDuration.GetValue(), 1.5);

    ASSERT_EQ(times.vt, com::VT_ARRAY | com::VT_DATE);
    ASSERT_EQ(heights.vt, com::VT_ARRAY | com::VT_R8);
    ASSERT_EQ(flags.vt, com::VT_ARRAY | com::VT_I2);
    const auto t = Elements<DATE>(times);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_NEAR(t[0], start + 0.25, 1e-9);
    EXPECT_NEAR(t[1], start + 0.5, 1e-9);
    EXPECT_EQ(Elements<double>(heights), (std::vector<double>{3.5, 0.4}));
    EXPECT_EQ(Elements<std::int16_t>(flags), (std::vector<std::int16_t>{11, 42}));
    // Starts at a wrong value, so that the 0 expected below must come from the array itself.
    LONG lower = -1;
    com::SafeArrayGetLBound(flags.parray, 1, &lower);
    EXPECT_EQ(lower, 0);
}

TEST(ResultArrays, NothingToAskGivesThreeEmptyArrays)
{
    // Counts calls over all the cases together; it is checked once, after the loop.
    int asked = 0;
    const EventSource counting = [&](std::vector<SEvent>&, const pvc::CDateTime&, const pvc::CDateTimeSpan&)
    { ++asked; };
    struct SCase
    {
        const char* name;
        double duration;
        bool withSource;
    };
    // The first case has a good duration but no source; the other three have a source but a
    // duration that must keep it from being called.
    for (const SCase& c : {SCase{"no station", 1.0, false}, SCase{"negative", -1.0, true},
                           SCase{"not a number", std::nan(""), true}, SCase{"endless", INFINITY, true}})
    {
        SCOPED_TRACE(c.name);
        com::CComVariant times, heights, flags;
        ASSERT_EQ(PackEventArrays(kClsid, 45717.0, c.duration, &times, &heights, &flags,
                                  c.withSource ? counting : EventSource()),
                  S_OK);
        for (const VARIANT* v : {&times, &heights, &flags})
        {
            ASSERT_TRUE(v->vt & com::VT_ARRAY);
            // An empty vector with lower bound 0 has upper bound 0 + 0 - 1 = -1. Starting from 0
            // makes sure that value was really read.
            LONG upper = 0;
            com::SafeArrayGetUBound(v->parray, 1, &upper);
            EXPECT_EQ(upper, -1);
        }
    }
    EXPECT_EQ(asked, 0);
}

TEST(ResultArrays, MalformedVariantsAreRefusedWithTheirTextBeforeAnythingIsPredicted)
{
    struct SCase
    {
        const char* name;
        int bad; // 0 times, 1 heights, 2 flags
        com::VARTYPE vt;
        const char16_t* text;
    };
    const SCase cases[] = {
        {"times holding a string", 0, com::VT_BSTR, u"Times parameter should be an array of DATE."},
        {"times by reference", 0, com::VT_BYREF | com::VT_ARRAY | com::VT_DATE,
         u"Times parameter should be an array of DATE."},
        {"times as doubles", 0, com::VT_ARRAY | com::VT_R8, u"Times parameter should be an array of DATE."},
        {"heights as floats", 1, com::VT_ARRAY | com::VT_R4,
         u"Heights parameter should be an array of REAL."},
        {"heights as one double", 1, com::VT_R8, u"Heights parameter should be an array of REAL."},
        {"flags as longs", 2, com::VT_ARRAY | com::VT_I4,
         u"Flags parameter should be an array of short integers."},
        {"flags null", 2, com::VT_NULL, u"Flags parameter should be an array of short integers."},
    };
    // Only one VARIANT is spoiled in each round. The other two stay VT_EMPTY, which is accepted,
    // so the refusal and its text can only come from the spoiled one.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        com::CComVariant v[3];
        // The union member has to suit the type set afterwards, because the CComVariant destructor
        // frees by that type. VT_BYREF is tested before VT_ARRAY since the by-reference case
        // carries both bits. The single double and the null need no content.
        if (c.vt == com::VT_BSTR)
            v[c.bad].bstrVal = com::SysAllocString(u"x");
        else if (c.vt & com::VT_BYREF)
            v[c.bad].byref = nullptr;
        else if (c.vt & com::VT_ARRAY)
            v[c.bad].parray = com::SafeArrayCreateVector(c.vt & com::VT_TYPEMASK, 0, 1);
        v[c.bad].vt = c.vt;
        bool asked = false;
        const HRESULT hr = PackEventArrays(
            kClsid, 45717.0, 1.0, &v[0], &v[1], &v[2],
            [&](std::vector<SEvent>&, const pvc::CDateTime&, const pvc::CDateTimeSpan&) { asked = true; });
        EXPECT_EQ(hr, E_INVALIDARG);
        // Shows that the arguments are checked before the source is called.
        EXPECT_FALSE(asked);
        const com::CComError error = com::TakeErrorInfo(hr);
        EXPECT_EQ(error.Description(), QString::fromUtf16(c.text));
        EXPECT_EQ(error.Guid(), com::GUID_NULL);
        // Nothing was changed.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v[i].vt, i == c.bad ? c.vt : com::VARTYPE(com::VT_EMPTY)) << i;
        if (c.vt & com::VT_BYREF)
            v[c.bad].vt = com::VT_EMPTY; // nothing of ours to free
    }

    // A missing VARIANT is no crash.
    com::CComVariant times, heights;
    // The two VARIANTs given are empty and pass their checks, so the null flags pointer is what
    // decides the result.
    EXPECT_EQ(PackEventArrays(kClsid, 45717.0, 1.0, &times, &heights, nullptr, EventSource()), E_POINTER);
    EXPECT_EQ(times.vt, com::VT_EMPTY);
}
} // namespace
