#include "Runtime/Math/TransformVerticesKernels.h"

#if defined(__SSE2__)

#include <cstdint>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernelShared.h"
#include "Runtime/Math/VertexKernelsSSE.h"

// SSE2 forms of the vertex transform routines, bit for bit the portable results.
// Positions and normals are read and written as whole 16-byte vectors; the
// fourth lane of a load belongs to the next field or vertex and the fourth lane
// of a store is overwritten by the next field or vertex. The last vertex goes
// through stack copies, so no access leaves the caller's vertices.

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

template <bool kNormals, bool kTangents, int kExtraWords>
void TransformVerticesSSE(const void* source, const void* sourceEnd, const void* extra, const Matrix4x4f& matrix, void* output,
                          int sourceStride, uint32_t)
{
    constexpr int kReadBytes = kTangents ? 40 : (kNormals ? 24 : 12);
    constexpr int kOutputBytes = kReadBytes + 4 * kExtraWords;
    const size_t count = CountKernelVertices(source, sourceEnd, sourceStride, kReadBytes);
    if (count == 0 || !CheckKernelExtraData(extra, kExtraWords))
        return;

    const SSEColumns m = LoadSSEColumns(matrix);
    const SSEBroadcastColumns b = LoadSSEBroadcastColumns(matrix);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* ext = static_cast<const uint8_t*>(extra);
    uint8_t* out = static_cast<uint8_t*>(output);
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
