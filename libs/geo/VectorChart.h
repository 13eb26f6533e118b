#pragma once
// The read-only views through which a projection draws a chart line or area without knowing how the
// chart holds it: each hands out an enumerator of its vertices, clipped to what the caller will draw.
// A result stays valid until the next GetVertexEnumerator on the same object or its destruction.
#include "geo/CylRect.h"

namespace geo
{
class CVectorChartLine
{
public:
    class CVertexEnumerator
    {
    public:
        virtual bool Next(SCylPoint& out) = 0;
        virtual ~CVertexEnumerator() = default;
    };
    struct SResult
    {
        CVertexEnumerator* enumerator = nullptr;
        int vertexCount = 0;
    };
    // Null when nothing of the line meets the clip rectangle.
    virtual const SResult* GetVertexEnumerator(const SCylRect& clip) = 0;
    virtual ~CVectorChartLine() = default;
};

class CVectorChartArea
{
public:
    class CVertexEnumerator
    {
    public:
        virtual bool Next(SCylPoint& out) = 0;
        virtual ~CVertexEnumerator() = default;
    };
    struct SResult
    {
        CVertexEnumerator* enumerator = nullptr;
        // An upper bound of the vertices the enumerator yields.
        int vertexCount = 0;
        // The area covers the whole window.
        bool covers = false;
    };
    // Null when the area does not meet the visibility rectangle; stretches of boundary outside the clip
    // rectangle come as single segments.
    virtual const SResult* GetVertexEnumerator(const SCylRect& window, const SCylRect& visibility,
                                               const SCylRect& clip) = 0;
    virtual ~CVectorChartArea() = default;
};
} // namespace geo
