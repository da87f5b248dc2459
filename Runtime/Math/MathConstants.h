#pragma once

// Angle constants and conversions shared by the math routines.
inline constexpr float kPI = 3.14159265358979323846f;
inline constexpr float kTwoPI = 6.28318530717958647692f;
inline constexpr float kHalfPI = 1.57079632679489661923f;

inline constexpr float Deg2Rad(float degrees)
{
    return degrees * (kPI / 180.0f);
}
inline constexpr float Rad2Deg(float radians)
{
    return radians * (180.0f / kPI);
}
