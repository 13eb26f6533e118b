/*
 * Checks the record writer by comparing whole plain texts, so that field order, scaling,
 * separators and padding are all covered by one string. Further tests cover the length of the
 * enciphered form, the inputs that must throw, and a JSON description that has to give the same
 * text as the equivalent calls.
 */
#include "recordwriter/RecordWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>

using recordwriter::CRecordWriter;
using recordwriter::SDate;
using recordwriter::SEvent;

namespace
{
TEST(RecordWriter, WritesFieldsInTheRecordAlphabet)
{
    CRecordWriter w(17, "AB");
    // The terms are given out of order and without number 1, so the expected text shows both the
    // sorting by position and the zero pair in the gap. Type 17 appears as 'H'.
    w.Constituents(1, {{2, 0.5, 180.0}, {0, 1.0, 90.0}}).Level(7, 1.2e-8).TimeZone(-60).Choice(1);
    // Positions without a term are zeros; reals take the shortest form with a capital exponent.
    EXPECT_EQ(w.PlainText(), "0HAB,T1,1000,900,0,0,500,1800,T7,1.2E-05,T9,-60,T33,0,");
}

TEST(RecordWriter, HeaderFieldEvensTheBody)
{
    CRecordWriter odd(1);
    odd.TimeZone(10);
    EXPECT_EQ(odd.PlainText(), "01000,T9,10,");
    CRecordWriter even(1);
    even.TimeZone(0);
    EXPECT_EQ(even.PlainText(), "0100,T9,0,");
    // Each pair of symbols is enciphered into another pair, so both forms must have equal length,
    // with the padding character and without it.
    for (const CRecordWriter* w : {&odd, &even})
        EXPECT_EQ(w->Enciphered(1, 1, u"1").size(), static_cast<qsizetype>(w->PlainText().size()));
}

TEST(RecordWriter, EventTableEncoding)
{
    CRecordWriter w(17);
    // The last high is expected at 100 + 2 * 744 = 1588 and comes at 1587, one minute early and 1
    // cm higher: 8 + 4 + 1 = 13, then 1. The lows fit their step exactly, so only their height
    // differences are nonzero.
    const SEvent events[] = {
        {100, 300, true}, {480, 50, false}, {850, 288, true}, {1222, 57, false}, {1587, 301, true}};
    w.EventTable(SDate{2025, 1, 1, 0, 0}, events);
    // First times 100 and 480, steps 744 (743.5 rounded) and 742, base heights 300 and 50; then per event
    // flags (minutes x 8, 4 earlier, 2 lower, 1 high) and the height difference.
    EXPECT_EQ(w.PlainText(), "0H00,T35,2025,1,1,0,0,100,480,744,742,300,50,1,0,0,0,51,12,0,7,13,1,");
}

TEST(RecordWriter, RefusesWhatTheRecordCannotHold)
{
    // Each case gets a new writer, so fields left by one refused call cannot affect the next.
    const auto fails = [](auto&& write)
    {
        CRecordWriter w(1);
        EXPECT_THROW(write(w), std::invalid_argument);
    };
    EXPECT_THROW(CRecordWriter(36), std::invalid_argument);
    EXPECT_THROW(CRecordWriter(1, "0"), std::invalid_argument);
    fails([](CRecordWriter& w) { w.Level(9, 1.0); });
    fails([](CRecordWriter& w) { w.Level(3, std::numeric_limits<double>::infinity()); });
    fails([](CRecordWriter& w) { w.Constituents(1, {{3, 1, 0}, {3, 2, 0}}); });
    fails([](CRecordWriter& w) { w.Constituents(7, {}); });
    fails([](CRecordWriter& w) { w.MonthlyLevels(std::vector<double>(11)); });
    fails([](CRecordWriter& w) { w.Bearings(18, std::vector<double>(13)); });
    fails([](CRecordWriter& w) { w.Choice(0); });
    // 33.0 metres scales to 33000, beyond the 32767 that an hourly value may reach.
    fails([](CRecordWriter& w) { w.HourlySeries({}, std::vector<double>{33.0}); });
    fails(
        [](CRecordWriter& w)
        {
            // The mean step is 10100 / 2 = 5050, so the second event lies 10000 - 5050 = 4950
            // minutes off, more than the 4095 allowed. The step itself fits 16 bits, so it is the
            // check on the single event that throws.
            const SEvent events[] = {{0, 0, true}, {10000, 0, true}, {10100, 0, true}};
            w.EventTable({}, events);
        });
    // Raw fields go out as given, but only characters of the alphabet can be enciphered.
    CRecordWriter raw(1);
    raw.Raw(7, {"inf"});
    EXPECT_EQ(raw.PlainText(), "0100,T7,inf,");
    EXPECT_THROW(raw.Enciphered(1, 1, u"1"), std::invalid_argument);
}

TEST(RecordWriter, JsonDescriptionMatchesTheCalls)
{
    const QByteArray json = R"({"type": 4, "header": "07", "records": [
        {"tag": 50, "terms": [[51, 1.2, 33.3]]},
        {"tag": 3, "metres": 4.5}, {"tag": 8, "knots": 1.5}, {"tag": 9, "bias_minutes": 300},
        {"tag": 11, "minutes": [30, null]}, {"tag": 12, "minutes": [0, 360, 120, 480]},
        {"tag": 21, "flag": true}, {"tag": 22}, {"tag": 23, "days": 3},
        {"tag": 34, "kind": 3, "time1_hours": 8, "time2_hours": 1.5},
        {"tag": 35, "base": [2025, 1, 1, 0, 0], "events": [[100, 300, 1], [480, 50, 0]]},
        {"tag": 36, "metres": [0.3, -0.2]},
        {"tag": 39, "base": [2025, 1, 1, 0, 0], "metres": [0.1, 0.2]},
        {"tag": 7, "raw": ["12x", "3"]}
    ]})";
    CRecordWriter expected(4, "07");
    expected.Constituents(50, {{51, 1.2, 33.3}}).Level(3, 4.5).Rate(8, 1.5).TimeZone(300);
    const std::optional<int> differences[] = {30, std::nullopt};
    const int reference[] = {0, 360, 120, 480};
    expected.TimeDifferences(differences).ReferenceTimes(reference).Flag(true).Marker().DaysToSprings(3);
    // Kind 3 writes two times only, so the members left at zero here and the keys left out of the
    // JSON do not show in either text.
    expected.Curve({3, 8, 1.5});
    // With one event of each kind both steps are 0 and the events match their own first time and
    // height exactly.
    const SEvent events[] = {{100, 300, true}, {480, 50, false}};
    expected.EventTable({2025, 1, 1, 0, 0}, events).LevelPair(0.3, -0.2);
    const double hourly[] = {0.1, 0.2};
    expected.HourlySeries({2025, 1, 1, 0, 0}, hourly).Raw(7, {"12x", "3"});
    EXPECT_EQ(recordwriter::FromJson(json).PlainText(), expected.PlainText());

    // In turn: broken JSON, no type, tag 7 with neither knots nor metres, a tag without a known
    // value layout, and a fraction where an integer is required.
    EXPECT_THROW(recordwriter::FromJson("{"), std::invalid_argument);
    EXPECT_THROW(recordwriter::FromJson(R"({"records": []})"), std::invalid_argument);
    EXPECT_THROW(recordwriter::FromJson(R"({"type": 1, "records": [{"tag": 7}]})"), std::invalid_argument);
    EXPECT_THROW(recordwriter::FromJson(R"({"type": 1, "records": [{"tag": 40}]})"), std::invalid_argument);
    EXPECT_THROW(recordwriter::FromJson(R"({"type": 1, "records": [{"tag": 9, "bias_minutes": 1.5}]})"),
                 std::invalid_argument);
}
} // namespace
