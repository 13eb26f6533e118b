/*
 * Serves fixed lists of positions through the chart line and chart area interfaces, ignoring the
 * rectangles asked for. A call to GetVertexEnumerator rewinds the object's single enumerator and
 * returns a pointer to a member, so a second call restarts a walk still under way, and the result
 * lasts only as long as the object.
 */
#pragma once
// Test-only chart line and chart area over lists of positions.
#include "geo/VectorChart.h"

#include <vector>

namespace vctest
{
class CListChartLine final : public geo::CVectorChartLine
{
public:
    explicit CListChartLine(std::vector<geo::SCylPoint> points) : m_points(std::move(points))
    {
        // Set only here, so the object must stay where it was built: a copy would still read the
        // first one's list.
        m_enumerator.points = &m_points;
    }
    const SResult* GetVertexEnumerator(const geo::SCylRect&) override
    {
        m_enumerator.next = 0;
        m_result = {&m_enumerator, static_cast<int>(m_points.size())};
        // An empty line answers null, whereas the area below answers a result with a count of 0.
        return m_points.empty() ? nullptr : &m_result;
    }

private:
    struct CEnumerator final : CVertexEnumerator
    {
        const std::vector<geo::SCylPoint>* points = nullptr;
        std::size_t next = 0;
        bool Next(geo::SCylPoint& out) override
        {
            if (next >= points->size())
                return false;
            out = (*points)[next++];
            return true;
        }
    };
    std::vector<geo::SCylPoint> m_points;
    CEnumerator m_enumerator;
    SResult m_result;
};
class CListChartArea final : public geo::CVectorChartArea
{
public:
    CListChartArea(std::vector<geo::SCylPoint> points, bool covers) : m_points(std::move(points)), m_covers(covers) {}
    const SResult* GetVertexEnumerator(const geo::SCylRect&, const geo::SCylRect&, const geo::SCylRect&) override
    {
        m_enumerator.points = &m_points;
        m_enumerator.next = 0;
        // The covers flag is passed on as given, not worked out from the positions.
        m_result = {&m_enumerator, static_cast<int>(m_points.size()), m_covers};
        return &m_result;
    }

private:
    struct CEnumerator final : CVertexEnumerator
    {
        const std::vector<geo::SCylPoint>* points = nullptr;
        std::size_t next = 0;
        bool Next(geo::SCylPoint& out) override
        {
            if (next >= points->size())
                return false;
            out = (*points)[next++];
            return true;
        }
    };
    std::vector<geo::SCylPoint> m_points;
    bool m_covers = false;
    CEnumerator m_enumerator;
    SResult m_result;
};
} // namespace vctest
