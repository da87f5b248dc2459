#include "Runtime/Math/TransformVerticesKernels.h"

#if defined(__SSE2__)

#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernelShared.h"
#include "Runtime/Math/VertexKernelsSSE.h"

// SSE2 forms of the vertex transform routines, bit for bit the portable results.
// Positions and normals are read and written as whole 16-byte vectors; the
// fourth lane of a load belongs to the next field or vertex and the fourth lane
// of a store is overwritten by the next field or vertex. The last vertex goes
// through stack copies, so no access leaves the caller's vertices. Packed
// positions (stride 12, nothing else) go four at a time through whole vectors
// of their own, and eight at a time where the processor has AVX.

namespace
{
template <bool kNormals, bool kTangents, int kExtraWords>
inline void TransformVertex(const SSEColumns& m, const uint8_t* src, const uint8_t* ext, uint8_t* out)
{
    SSEStore(out, SSETransformPoint(m, SSELoad(src)));
    out += 12;
    if constexpr (kNormals)
    {
        SSEStore(out, SSETransformDirection(m, SSELoad(src + 12)));
        out += 12;
    }
    if constexpr (kTangents)
    {
        const __m128 t = SSELoad(src + 24);
        SSEStore(out, SSESelectW(SSETransformDirection(m, t), t));
        out += 16;
    }
    if constexpr (kExtraWords > 0)
        memcpy(out, ext, 4 * kExtraWords);
}

// Four vertices, none of them the last of the call.
template <bool kNormals, bool kTangents, int kExtraWords>
inline void TransformFourVertices(const SSEBroadcastColumns& b, const uint8_t* src, const uint8_t* ext, uint8_t* out, int stride)
{
    constexpr int kOutputBytes = (kTangents ? 40 : (kNormals ? 24 : 12)) + 4 * kExtraWords;
    __m128 p[4], n[4], t[4], tw[4];
    for (int i = 0; i < 4; ++i)
        p[i] = SSELoad(src + i * stride);
    SSETransform4<true>(b, p);
    if constexpr (kNormals)
    {
        for (int i = 0; i < 4; ++i)
            n[i] = SSELoad(src + i * stride + 12);
        SSETransform4<false>(b, n);
    }
    if constexpr (kTangents)
    {
        for (int i = 0; i < 4; ++i)
            t[i] = tw[i] = SSELoad(src + i * stride + 24);
        SSETransform4<false>(b, t);
    }
    for (int i = 0; i < 4; ++i, out += kOutputBytes)
    {
        SSEStore(out, p[i]);
        if constexpr (kNormals)
            SSEStore(out + 12, n[i]);
        if constexpr (kTangents)
            SSEStore(out + 24, SSESelectW(t[i], tw[i]));
        if constexpr (kExtraWords > 0)
            memcpy(out + kOutputBytes - 4 * kExtraWords, ext + i * stride, 4 * kExtraWords);
    }
}

// Four packed positions are three vectors, x0 y0 z0 x1 | y1 z1 x2 y2 |
// z2 x3 y3 z3, and so are their results. Each lane of a result is one row of
// one point, so each column is rotated to the rows that lanes hold and each
// coordinate spread to the lanes of its point; every lane then sums as the
// portable form does, and nothing is transposed.
struct PackedPositionColumnsSSE
{
    __m128 c[3][4]; // [result vector][column]
};

inline PackedPositionColumnsSSE LoadPackedPositionColumnsSSE(const SSEColumns& m)
{
    const __m128 columns[4] = {m.c0, m.c1, m.c2, m.c3};
    PackedPositionColumnsSSE packed;
    for (int k = 0; k < 4; ++k)
    {
        packed.c[0][k] = _mm_shuffle_ps(columns[k], columns[k], _MM_SHUFFLE(0, 2, 1, 0));
        packed.c[1][k] = _mm_shuffle_ps(columns[k], columns[k], _MM_SHUFFLE(1, 0, 2, 1));
        packed.c[2][k] = _mm_shuffle_ps(columns[k], columns[k], _MM_SHUFFLE(2, 1, 0, 2));
    }
    return packed;
}

inline __m128 SumPackedPositionRows(const __m128 (&c)[4], __m128 x, __m128 y, __m128 z)
{
    const __m128 r = _mm_add_ps(_mm_mul_ps(c[0], x), _mm_mul_ps(c[1], y));
    return _mm_add_ps(_mm_add_ps(r, _mm_mul_ps(c[2], z)), c[3]);
}

void TransformPackedPositionBlocksSSE2(const PackedPositionColumnsSSE& p, const uint8_t* __restrict src, uint8_t* __restrict out, size_t blocks)
{
    for (size_t block = 0; block < blocks; ++block, src += 48, out += 48)
    {
        const __m128 a = SSELoad(src);
        const __m128 b = SSELoad(src + 16);
        const __m128 c = SSELoad(src + 32);

        const __m128 ya = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
        const __m128 za = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
        SSEStore(out, SumPackedPositionRows(p.c[0], _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 0, 0)), _mm_shuffle_ps(ya, ya, _MM_SHUFFLE(2, 0, 0, 0)),
                                            _mm_shuffle_ps(za, za, _MM_SHUFFLE(2, 0, 0, 0))));

        SSEStore(out + 16, SumPackedPositionRows(p.c[1], _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 2, 3, 3)), _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 0, 0)),
                                                 _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 0, 1, 1))));

        const __m128 xc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2));
        const __m128 yc = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
        SSEStore(out + 32, SumPackedPositionRows(p.c[2], _mm_shuffle_ps(xc, xc, _MM_SHUFFLE(2, 2, 2, 0)),
                                                 _mm_shuffle_ps(yc, yc, _MM_SHUFFLE(2, 2, 2, 0)), _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 0))));
    }
}

// Two groups at once, one in each 128-bit half: the shuffles above never cross
// halves, so the same ones serve eight positions, which halves the shuffle
// work that bounds the loop. AVX without FMA, so each lane rounds exactly as
// in the SSE2 loop.
[[gnu::target("avx")]] inline __m256 LoadPackedPositionPairAVX(const uint8_t* src)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(SSELoad(src)), SSELoad(src + 48), 1);
}

[[gnu::target("avx")]] inline void StorePackedPositionPairAVX(uint8_t* out, __m256 v)
{
    SSEStore(out, _mm256_castps256_ps128(v));
    SSEStore(out + 48, _mm256_extractf128_ps(v, 1));
}

[[gnu::target("avx")]] inline __m256 SumPackedPositionRowsAVX(const __m256 (&c)[4], __m256 x, __m256 y, __m256 z)
{
    const __m256 r = _mm256_add_ps(_mm256_mul_ps(c[0], x), _mm256_mul_ps(c[1], y));
    return _mm256_add_ps(_mm256_add_ps(r, _mm256_mul_ps(c[2], z)), c[3]);
}

[[gnu::target("avx")]] void TransformPackedPositionBlockPairsAVX(const PackedPositionColumnsSSE& p, const uint8_t* __restrict src,
                                                                   uint8_t* __restrict out, size_t pairs)
{
    __m256 columns[3][4];
    for (int v = 0; v < 3; ++v)
    {
        for (int k = 0; k < 4; ++k)
            columns[v][k] = _mm256_set_m128(p.c[v][k], p.c[v][k]);
    }
    for (size_t pair = 0; pair < pairs; ++pair, src += 96, out += 96)
    {
        const __m256 a = LoadPackedPositionPairAVX(src);
        const __m256 b = LoadPackedPositionPairAVX(src + 16);
        const __m256 c = LoadPackedPositionPairAVX(src + 32);

        const __m256 ya = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1));
        const __m256 za = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
        StorePackedPositionPairAVX(out, SumPackedPositionRowsAVX(columns[0], _mm256_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 0, 0)),
                                                                 _mm256_shuffle_ps(ya, ya, _MM_SHUFFLE(2, 0, 0, 0)),
                                                                 _mm256_shuffle_ps(za, za, _MM_SHUFFLE(2, 0, 0, 0))));

        StorePackedPositionPairAVX(out + 16, SumPackedPositionRowsAVX(columns[1], _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 2, 3, 3)),
                                                                      _mm256_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 0, 0)),
                                                                      _mm256_shuffle_ps(b, c, _MM_SHUFFLE(0, 0, 1, 1))));

        const __m256 xc = _mm256_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2));
        const __m256 yc = _mm256_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3));
        StorePackedPositionPairAVX(out + 32, SumPackedPositionRowsAVX(columns[2], _mm256_shuffle_ps(xc, xc, _MM_SHUFFLE(2, 2, 2, 0)),
                                                                      _mm256_shuffle_ps(yc, yc, _MM_SHUFFLE(2, 2, 2, 0)),
                                                                      _mm256_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 0))));
    }
}

bool HasAVXForVertexKernels()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// `blocks` groups of four packed positions, eight at a time where the
// processor has AVX.
void TransformPackedPositions(const SSEColumns& m, const uint8_t* __restrict src, uint8_t* __restrict out, size_t blocks)
{
    static const bool s_HasAVX = HasAVXForVertexKernels();
    const PackedPositionColumnsSSE p = LoadPackedPositionColumnsSSE(m);
    if (s_HasAVX)
    {
        const size_t pairs = blocks / 2;
        TransformPackedPositionBlockPairsAVX(p, src, out, pairs);
        src += 96 * pairs;
        out += 96 * pairs;
        blocks -= 2 * pairs;
    }
    TransformPackedPositionBlocksSSE2(p, src, out, blocks);
}

template <bool kNormals, bool kTangents, int kExtraWords>
void TransformVerticesSSE(const void* source, const void* sourceEnd, const void* extra, const Matrix4x4f& matrix, void* output,
                          int sourceStride, uint32_t)
{
    constexpr int kReadBytes = kTangents ? 40 : (kNormals ? 24 : 12);
    constexpr int kOutputBytes = kReadBytes + 4 * kExtraWords;
    size_t count = CountKernelVertices(source, sourceEnd, sourceStride, kReadBytes);
    if (count == 0 || !CheckKernelExtraData(extra, kExtraWords))
        return;

    // The output never overlaps the source or the extra data.
    const SSEColumns m = LoadSSEColumns(matrix);
    const uint8_t* __restrict src = static_cast<const uint8_t*>(source);
    const uint8_t* __restrict ext = static_cast<const uint8_t*>(extra);
    uint8_t* __restrict out = static_cast<uint8_t*>(output);
    if constexpr (!kNormals && kExtraWords == 0)
    {
        if (sourceStride == 12)
        {
            // Whole groups of four read and write only their own 48 bytes; the
            // rest goes on below.
            const size_t packed = count & ~size_t(3);
            TransformPackedPositions(m, src, out, packed / 4);
            if (packed == count)
                return;
            src += 12 * packed;
            out += 12 * packed;
            count -= packed;
        }
    }
    const SSEBroadcastColumns b = LoadSSEBroadcastColumns(matrix);
    size_t i = 1;
    for (; i + 4 <= count; i += 4)
    {
        TransformFourVertices<kNormals, kTangents, kExtraWords>(b, src, ext, out, sourceStride);
        src += 4 * sourceStride;
        out += 4 * kOutputBytes;
        if constexpr (kExtraWords > 0)
            ext += 4 * sourceStride;
    }
    for (; i < count; ++i)
    {
        TransformVertex<kNormals, kTangents, kExtraWords>(m, src, ext, out);
        src += sourceStride;
        out += kOutputBytes;
        if constexpr (kExtraWords > 0)
            ext += sourceStride;
    }

    alignas(16) uint8_t srcCopy[kReadBytes + 16] = {};
    alignas(16) uint8_t outCopy[kOutputBytes + 16];
    memcpy(srcCopy, src, kReadBytes);
    TransformVertex<kNormals, kTangents, kExtraWords>(m, srcCopy, ext, outCopy);
    memcpy(out, outCopy, kOutputBytes);
}

template <int kChannels>
void TransformSpriteVerticesSSE(const void* source, const void* sourceEnd, const Matrix4x4f& matrix, void* output, uint32_t constant)
{
    const size_t count = CountKernelVertices(source, sourceEnd, kSpriteVertexStride, kSpriteVertexStride);
    if (count == 0)
        return;

    // A sprite vertex is 20 bytes, so its 16-byte position load stays inside it;
    // every 16-byte store is followed by a write over its fourth lane.
    const SSEColumns m = LoadSSEColumns(matrix);
    const __m128 normal = _mm_xor_ps(m.c2, _mm_set1_ps(-0.0f));
    const __m128 tangent = SSESelectW(m.c0, _mm_set1_ps(-1.0f));
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(output);
    for (size_t i = 0; i < count; ++i, src += kSpriteVertexStride)
    {
        SSEStore(out, SSETransformPoint(m, SSELoad(src)));
        out += 12;
        if constexpr (kChannels >= 1)
        {
            SSEStore(out, normal);
            out += 12;
        }
        if constexpr (kChannels >= 2)
        {
            SSEStore(out, tangent);
            out += 16;
        }
        memcpy(out, &constant, 4);
        memcpy(out + 4, src + 12, 8);
        out += 12;
    }
}

const TransformVerticesKernels kSSEKernels = {
    {TransformVerticesSSE<false, false, 0>, TransformVerticesSSE<false, false, 1>, TransformVerticesSSE<false, false, 2>,
     TransformVerticesSSE<false, false, 3>, TransformVerticesSSE<false, false, 4>, TransformVerticesSSE<false, false, 5>},
    {TransformVerticesSSE<true, false, 0>, TransformVerticesSSE<true, false, 1>, TransformVerticesSSE<true, false, 2>,
     TransformVerticesSSE<true, false, 3>, TransformVerticesSSE<true, false, 4>, TransformVerticesSSE<true, false, 5>},
    {TransformVerticesSSE<true, true, 0>, TransformVerticesSSE<true, true, 1>, TransformVerticesSSE<true, true, 2>,
     TransformVerticesSSE<true, true, 3>, TransformVerticesSSE<true, true, 4>, TransformVerticesSSE<true, true, 5>},
    {TransformSpriteVerticesSSE<0>, TransformSpriteVerticesSSE<1>, TransformSpriteVerticesSSE<2>},
};
} // namespace

const TransformVerticesKernels* GetSIMDTransformVerticesKernels()
{
    return &kSSEKernels;
}

#endif
