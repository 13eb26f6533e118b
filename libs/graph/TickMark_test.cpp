#include "graph/TickMark.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace graph;

namespace
{
std::vector<float> Values(const CTickMarkList& list)
{
    std::vector<float> values;
    for (const CTickMark& mark : list)
        values.push_back(mark.value);
    return values;
}

struct CBuildCase
{
    const char* name;
    double lo, span;
    int maxCount;
    double minStep;
    std::vector<float> marks;
};
} // namespace

TEST(TickMarkList, BuildPlacesMarksOnOneTwoOrFiveTimesAPowerOfTen)
{
    const float kTenth = 0.1f;
    const CBuildCase cases[] = {
        // 4 intervals: raw step 2.175, so 2 does not fit and 5 does.
        {"fits 5", 0, 8.7, 5, 0, {0, 5}},
        {"fits 2", 0, 10, 6, 0, {0, 2, 4, 6, 8, 10}},
        {"minimum step wins over span / intervals", 0, 1, 6, 0.5, {0, 0.5f, 1}},
        // Mirrored to 2 .. 8 with first 2 and step 2.
        {"below zero is mirrored", -8, 6, 5, 0, {-8, -6, -4, -2}},
        // The first tick, -0.3 less a rounding error, lies below the range and is dropped.
        {"steps across zero", -0.3, 0.6, 7, 0, {-0.2f, -kTenth, 0, kTenth, 0.2f}},
        // 4 intervals of 1 reach only 4 < 4.7; the second attempt fits 8 intervals of 1 and doubles the step.
        {"second attempt doubles the step", 0.9, 3.8, 5, 0, {2, 4}},
        // Its mirror below zero: 6 intervals of 1 from 0 cover 0.9 .. 3.8, mirrored to first -6, step 2.
        {"second attempt below zero", -3.8, 2.9, 4, 0, {-2}},
        // m is at least one interval.
        {"count 1 still one interval", 0, 10, 1, 0, {0, 10}},
        {"count 0 no marks", 0, 10, 0, 0, {}},
        {"zero span no marks", 3, 0, 5, 0, {}},
        {"negative span no marks", 3, -1, 5, 0, {}},
        {"NaN low end no marks", std::nan(""), 1, 5, 0, {}},
        {"infinite span no marks", 0, std::numeric_limits<double>::infinity(), 5, 0, {}},
    };
    for (const CBuildCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CTickMarkList list;
        list.Build(c.lo, c.span, c.maxCount, c.minStep);
        const std::vector<float> values = Values(list);
        ASSERT_EQ(values.size(), c.marks.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ(values[i], c.marks[i]) << i;
        for (const CTickMark& mark : list)
            EXPECT_TRUE(mark.label.isEmpty() && mark.position == 0);
    }
}

TEST(TickMarkList, AnAccumulatedValueNearZeroIsExactlyZero)
{
    CTickMarkList list;
    list.Build(-0.3, 0.6, 7, 0);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list[2].value, 0.0f);
    EXPECT_FALSE(std::signbit(list[2].value));
}

TEST(TickMarkList, RangesBeyondDoublePrecisionStopInsteadOfLooping)
{
    // A step below the precision of the values, and a step as large as the largest double.
    CTickMarkList list;
    list.Build(1e20, 1e5, 1000, 0);
    EXPECT_LE(list.GetCount(), 4 * 1001);
    list.Build(-1e308, 1.7e308, 5, 0);
    EXPECT_LE(list.GetCount(), 6);
    list.Build(0, 1e-320, 5, 0);
    EXPECT_LE(list.GetCount(), 6);
}

TEST(TickMarkList, ChooseStepTable)
{
    struct CCase
    {
        const char* name;
        double lo, hi;
        int maxCount;
        double minStep;
        double first, step;
        bool success;
    } cases[] = {
        {"swapped ends", 8.7, 0, 5, 0, 0, 5, true},
        {"equal zero ends become 0 .. 1", 0, 0, 3, 0, 0, 0.5, true},
        // hi = lo + |lo| / 10: 5 .. 5.5.
        {"equal ends widen by a tenth", 5, 5, 3, 0, 5, 0.5, true},
        {"mirrored back", -8, -2, 5, 0, -10, 2, true},
        // A range ending at zero is mirrored too: 0 .. 5, first 0, four steps of 2.
        {"high end zero is mirrored", -5, 0, 5, 0, -8, 2, true},
        // Fits at k = 8: step 1 times 8 / 4.
        {"second attempt", 0.9, 4.7, 5, 0, 0, 2, true},
        // With one interval only the third attempt (k = 4) fits: step 10 from -10, times 4 / 1.
        {"third attempt", -1.07, -1.07 + 19.19, 1, 0, -10, 40, true},
        {"NaN end fails", std::nan(""), 1, 5, 0, 0, 0, false},
    };
    const std::vector<int> steps{10, 20, 50, 100};
    for (const CCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SStepChoice choice = CTickMarkList::ChooseStep(c.lo, c.hi, c.maxCount, steps, c.minStep);
        EXPECT_EQ(choice.success, c.success);
        EXPECT_DOUBLE_EQ(choice.first, c.first);
        EXPECT_DOUBLE_EQ(choice.step, c.step);
    }
}

TEST(TickMarkList, StepTableIsTenTwentyFiftyHundred)
{
    EXPECT_EQ(CTickMarkList().GetStepTable(), (std::vector<int>{10, 20, 50, 100}));
}

TEST(TickMarkList, LabelsUseTheFormatAndTheLongestIsMeasured)
{
    CTickMarkList list;
    EXPECT_EQ(list.GetMaxLabelLength(), 0);
    EXPECT_EQ(list.FormatLabels(CFormatRealSimple(MakeLabelFormat(6))), 0);
    list.AddTail({0.1f, 0, {}});
    list.AddTail({-1234.5f, 0, {}});
    list.AddTail({1e7f, 0, {}});
    EXPECT_EQ(list.FormatLabels(CFormatRealSimple(MakeLabelFormat(6))), 3);
    // The float 0.1 widened to double still reads 0.1 with six digits.
    EXPECT_EQ(list[0].label, u"0.1");
    EXPECT_EQ(list[1].label, u"-1234.5");
    EXPECT_EQ(list[2].label, u"1e+07");
    EXPECT_EQ(list.GetMaxLabelLength(), 7);
    EXPECT_EQ(MakeLabelFormat(6), u"%.6g");
}
