#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "Runtime/Animation/Data/BlobVector.h"

// Four-component arithmetic on 16-byte vector slots, and the quaternion
// conventions of the blending steps: (x, y, z, w) with w the scalar part,
// Hamilton products, one hemisphere by the sign of the 4-component dot.
namespace gestalo::blobmath
{
inline float4 Add(const float4& a, const float4& b)
{
    return float4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline float4 Sub(const float4& a, const float4& b)
{
    return float4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline float4 Mul(const float4& a, float t)
{
    return float4(a.x * t, a.y * t, a.z * t, a.w * t);
}
inline float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// -1 when the dot product has its sign bit set (negative or -0), else +1.
inline float Sign(const float4& a, const float4& b)
{
    const float dot = Dot(a, b);
    uint32_t bits;
    std::memcpy(&bits, &dot, 4);
    return (bits & 0x80000000u) != 0 ? -1.0f : 1.0f;
}
inline float4 Conjugate(const float4& q)
{
    return float4(-q.x, -q.y, -q.z, q.w);
}
// Hamilton product a ⊗ b.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return float4(a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
                  a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z));
}

// The reciprocal square root: the processor's estimate refined by two Newton
// steps.
inline float ReciprocalSqrt(float value)
{
#if defined(__SSE__)
    float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(value)));
#else
    float estimate = 1.0f / __builtin_sqrtf(value);
#endif
    estimate = estimate * (1.5f - 0.5f * value * estimate * estimate);
    estimate = estimate * (1.5f - 0.5f * value * estimate * estimate);
    return estimate;
}

// Unit length when the squared length exceeds 1e-30, else the identity.
inline float4 Normalize(const float4& q)
{
    const float lengthSquared = Dot(q, q);
    if (!(lengthSquared > 1e-30f))
        return float4(0.0f, 0.0f, 0.0f, 1.0f);
    return Mul(q, ReciprocalSqrt(lengthSquared));
}

// The rotation scaled by a weight: x, y, z times t, w kept, normalised.
inline float4 ScaleRotation(const float4& q, float t)
{
    return Normalize(float4(q.x * t, q.y * t, q.z * t, q.w));
}
} // namespace gestalo::blobmath
