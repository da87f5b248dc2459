#pragma once

// SSE2 helpers shared by the SIMD vertex kernels (private to Runtime/Math).
// Each lane repeats the portable sums in the same order,
// ((c0 * x + c1 * y) + c2 * z) + c3, so the results match bit for bit as long
// as the sources are compiled without fused multiply-adds.

#if defined(__SSE2__)

#include <cstdint>
#include <emmintrin.h>

#include "Runtime/Math/Matrix4x4.h"

struct SSEColumns
{
    __m128 c0, c1, c2, c3;
};

inline SSEColumns LoadSSEColumns(const Matrix4x4f& matrix)
{
    const float* m = matrix.GetPtr();
    return SSEColumns{_mm_loadu_ps(m), _mm_loadu_ps(m + 4), _mm_loadu_ps(m + 8), _mm_loadu_ps(m + 12)};
}

inline __m128 SSETransformDirection(const SSEColumns& m, __m128 v)
{
    const __m128 x = _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 r = _mm_add_ps(_mm_mul_ps(m.c0, x), _mm_mul_ps(m.c1, y));
    return _mm_add_ps(r, _mm_mul_ps(m.c2, z));
}

inline __m128 SSETransformPoint(const SSEColumns& m, __m128 p)
{
    return _mm_add_ps(SSETransformDirection(m, p), m.c3);
}

// Lanes 0-2 of xyz and lane 3 of w, bit for bit.
inline __m128 SSESelectW(__m128 xyz, __m128 w)
{
    const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    return _mm_or_ps(_mm_andnot_ps(mask, xyz), _mm_and_ps(mask, w));
}

// The matrix's upper three rows as broadcast elements, for four vertices at a time.
struct SSEBroadcastColumns
{
    __m128 m[4][3]; // [column][row]
};

inline SSEBroadcastColumns LoadSSEBroadcastColumns(const Matrix4x4f& matrix)
{
    SSEBroadcastColumns b;
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
            b.m[column][row] = _mm_set1_ps(matrix.m_Data[column * 4 + row]);
    }
    return b;
}

// Transforms four [x y z any] vectors in place (w = 1 for points, 0 for
// directions); each result lane sums in the same order as one vertex would.
template <bool kPoint> inline void SSETransform4(const SSEBroadcastColumns& b, __m128 (&v)[4])
{
    const __m128 t0 = _mm_unpacklo_ps(v[0], v[1]);
    const __m128 t1 = _mm_unpacklo_ps(v[2], v[3]);
    const __m128 t2 = _mm_unpackhi_ps(v[0], v[1]);
    const __m128 t3 = _mm_unpackhi_ps(v[2], v[3]);
    const __m128 x = _mm_movelh_ps(t0, t1);
    const __m128 y = _mm_movehl_ps(t1, t0);
    const __m128 z = _mm_movelh_ps(t2, t3);
    __m128 r[3];
    for (int row = 0; row < 3; ++row)
    {
        r[row] = _mm_add_ps(_mm_mul_ps(b.m[0][row], x), _mm_mul_ps(b.m[1][row], y));
        r[row] = _mm_add_ps(r[row], _mm_mul_ps(b.m[2][row], z));
        if constexpr (kPoint)
            r[row] = _mm_add_ps(r[row], b.m[3][row]);
    }
    const __m128 xy01 = _mm_unpacklo_ps(r[0], r[1]);
    const __m128 xy23 = _mm_unpackhi_ps(r[0], r[1]);
    v[0] = _mm_movelh_ps(xy01, r[2]);
    v[1] = _mm_shuffle_ps(xy01, r[2], _MM_SHUFFLE(1, 1, 3, 2));
    v[2] = _mm_shuffle_ps(xy23, r[2], _MM_SHUFFLE(3, 2, 1, 0));
    v[3] = _mm_shuffle_ps(xy23, r[2], _MM_SHUFFLE(3, 3, 3, 2));
}

inline __m128 SSELoad(const uint8_t* p)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}

inline void SSEStore(uint8_t* p, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

#endif
