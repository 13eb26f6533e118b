/*
 * Converts between a bearing with speed and east/north components; bearings run clockwise from
 * north, so east takes the sine and atan2 gets east first.
 */
#include "pvc/Velocity.h"

#include <cmath>

namespace pvc
{
CVelocity CVelocity::FromBrgAndSpeed(const CBrg& bearing, double speed) noexcept
{
    return CVelocity(bearing.GetSin() * speed, speed * bearing.GetCos());
}

CSpeed CVelocity::GetSpeed() const noexcept
{
    return CSpeed(std::sqrt(m_east * m_east + m_north * m_north), CSpeed::MetresPerSecond);
}

CBrg CVelocity::GetDirection() const noexcept
{
    return CBrg(std::atan2(m_east, m_north) * 57.29577951308232, CAngle::Degrees);
}
} // namespace pvc
