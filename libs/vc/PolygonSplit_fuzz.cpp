// Bytes decoded into a ring with holes, then cut both ways: no crash and no endless loop; every part
// either cut returns names existing vertices, and the grid cut's parts have positive area.
#include "vc/SplitFuzzInput.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vc::testing::SSplitInput input = vc::testing::DecodeSplitInput(data, size);
    const auto valid = [](const vc::CPolygon& polygon, const vc::CPolygon::SPart& part)
    {
        for (std::int32_t v : part.vertices)
            if (v < 0 || static_cast<std::size_t>(v) >= polygon.GetVertices().size())
                return false;
        return !part.vertices.empty();
    };
    {
        // The perimeter alone, as the area assembly loads a ring before it knows its role.
        vc::CPolygon ring;
        const auto& rings = input.polygon.GetRings();
        if (!rings.empty())
        {
            for (std::int32_t k = 0; k < rings[0].count; ++k)
                ring.AddPoint(input.polygon.GetVertices()[static_cast<std::size_t>(k)].Position(), 0);
            std::vector<vc::CPolygon::SPart> parts;
            if (ring.SplitAtSelfIntersections(parts, nullptr, nullptr))
                for (const auto& part : parts)
                    if (!valid(ring, part))
                        std::abort();
        }
    }
    std::vector<vc::CPolygon::SPart> parts;
    input.polygon.Split(parts, input.lonSpacing, input.latSpacing, nullptr, nullptr);
    for (auto& part : parts)
    {
        if (!valid(input.polygon, part))
            std::abort();
        // Grid parts carry their positive area; the refusal's perimeter part has none computed.
        if (part.area < 0)
            std::abort();
    }
    return 0;
}
