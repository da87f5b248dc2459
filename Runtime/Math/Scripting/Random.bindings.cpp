/*
 * Turns words of the shared global generator into floats, ranges and sphere points. Draws advance
 * that one state, so their number and order decide what later callers get: a point on the sphere
 * takes two floats, a point inside it three.
 */
#include "Runtime/Math/Scripting/Random.bindings.h"

#include <cmath>

#include "Runtime/Math/GlobalRandom.h"

namespace
{
float NextGlobalRandomFloat()
{
    return RandomWordToFloat(GlobalRandomNext());
}

// z and the angle from the first two floats, as every sphere point is made.
Vector3f NextPointOnUnitSphere()
{
    // Bands of equal height on a sphere have equal area, so an even z with an even angle spreads
    // points evenly.
    const float z = 1.0f - 2.0f * NextGlobalRandomFloat();
    const float angle = (1.0f - NextGlobalRandomFloat()) * 6.2831855f;
    const float r = std::sqrt(1.0f - z * z);
    return Vector3f(r * std::cos(angle), r * std::sin(angle), z);
}
} // namespace

float RandomWordToFloat(uint32_t word)
{
    return static_cast<float>(word & 0x7FFFFFu) * 1.1920930e-7f;
}

float Random_get_value()
{
    return NextGlobalRandomFloat();
}

float Random_Range(float min, float max)
{
    const float f = NextGlobalRandomFloat();
    // The float weighs min, not max: on the range 0 to 10, f = 0.25 gives 7.5.
    return f * min + (1.0f - f) * max;
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    GlobalRandomGenerator generator;
    return RandomRangeIntFromGenerator(generator, min, max);
}

void Random_get_insideUnitSphere_Injected(Vector3f* result)
{
    const Vector3f onSphere = NextPointOnUnitSphere();
    // Volume grows with the cube of the radius, so the cube root keeps points from crowding the
    // centre: 0.125 becomes radius 0.5.
    const float s = std::pow(NextGlobalRandomFloat(), 0.33333334f);
    *result = Vector3f(onSphere.x * s, onSphere.y * s, onSphere.z * s);
}

void Random_get_onUnitSphere_Injected(Vector3f* result)
{
    *result = NextPointOnUnitSphere();
}
