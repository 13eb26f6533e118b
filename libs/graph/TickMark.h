#pragma once
// The tick marks of one side of a graph: a step of 1, 2 or 5 times a power of ten (or two or four
// times such a step) chosen so that at most a given number of marks cover a value range, the marks
// placed on it, and their labels.
//
// Values that are not finite, a range of no width and a range too narrow for double arithmetic to step
// through give no marks (or the ones placed before the step stopped advancing), never an endless loop:
// the builder places at most a few times its maximum count of marks.

#include "graph/FormatReal.h"

#include <QString>

#include <vector>

namespace graph
{
struct CTickMark
{
    float value = 0;    // on the axis
    float position = 0; // pixel coordinate along the axis, set by the graph's layout
    QString label;
};

struct SStepChoice
{
    double first = 0; // the first tick, at or below the range's low end
    double step = 0;
    bool success = false; // false: no candidate fitted; first and step are the last one tried
};

class CTickMarkList
{
public:
    // Steps in tenths of a decade.
    CTickMarkList() : m_steps{10, 20, 50, 100} {}

    // Replaces the marks with those of [lo, lo + span] for at most maxCount marks (at least one interval),
    // no closer than minStep. No marks for maxCount <= 0, a span that is not positive or values that are
    // not finite.
    void Build(double lo, double span, int maxCount, double minStep);
    // Labels every mark with the formatter's text of its value; the number of marks.
    int FormatLabels(const CFormatReal& format);
    // Characters of the longest label; 0 without marks.
    int GetMaxLabelLength() const;

    static SStepChoice ChooseStep(double lo, double hi, int maxCount, const std::vector<int>& steps,
                                  double minStep);

    void AddTail(const CTickMark& mark) { m_marks.push_back(mark); }
    void RemoveAll() { m_marks.clear(); }
    int GetCount() const { return int(m_marks.size()); }
    bool IsEmpty() const { return m_marks.empty(); }
    CTickMark& operator[](int i) { return m_marks[std::size_t(i)]; }
    const CTickMark& operator[](int i) const { return m_marks[std::size_t(i)]; }
    auto begin() { return m_marks.begin(); }
    auto end() { return m_marks.end(); }
    auto begin() const { return m_marks.begin(); }
    auto end() const { return m_marks.end(); }

    const std::vector<int>& GetStepTable() const { return m_steps; }

private:
    std::vector<CTickMark> m_marks;
    std::vector<int> m_steps;
};
} // namespace graph
