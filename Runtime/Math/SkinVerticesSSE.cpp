#include "Runtime/Math/SkinVertices.h"

#if defined(__SSE2__)

#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernelShared.h"
#include "Runtime/Math/VertexKernelsSSE.h"

// SSE2 skinning loops, bit for bit the portable results: the blended columns sum
// the weighted matrices in influence order, ((m0 * w0 + m1 * w1) + m2 * w2) + m3 * w3.
// Vertices are read and written as whole 16-byte vectors; the fourth lane of a
// load belongs to the next field or vertex, the fourth lane of a store is
// overwritten by the next field or vertex. All vertices but the last run in
// place; the last one goes through stack copies, so no access leaves the
// caller's vertices.

namespace
{
inline __m128 Lane(__m128 v, int lane)
{
    switch (lane)
    {
    case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}

template <int kBones> inline SSEColumns BlendColumns(const Matrix4x4f* skin, const uint8_t* influence)
{
    if constexpr (kBones == 1)
    {
        int32_t index;
        memcpy(&index, influence, 4);
        return LoadSSEColumns(skin[index]);
    }

    int32_t index[kBones];
    memcpy(index, influence + 4 * kBones, 4 * kBones);
    const __m128 weights = kBones == 4 ? SSELoad(influence) : _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(influence)));
    __m128 columns[4];
    for (int c = 0; c < 4; ++c)
    {
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(skin[index[0]].m_Data + 4 * c), Lane(weights, 0));
        for (int b = 1; b < kBones; ++b)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(skin[index[b]].m_Data + 4 * c), Lane(weights, b)));
        columns[c] = sum;
    }
    return SSEColumns{columns[0], columns[1], columns[2], columns[3]};
}

template <SkinVertexLayout kLayout> inline void SkinVertex(const SSEColumns& m, const uint8_t* src, uint8_t* out)
{
    SSEStore(out, SSETransformPoint(m, SSELoad(src)));
    if constexpr (kLayout != kSkinPosition)
        SSEStore(out + 12, SSETransformDirection(m, SSELoad(src + 12)));
    if constexpr (kLayout == kSkinPositionNormalTangent)
    {
        const __m128 t = SSELoad(src + 24);
        SSEStore(out + 24, SSESelectW(SSETransformDirection(m, t), t));
    }
}

template <int kBones, SkinVertexLayout kLayout>
void SkinVerticesSSE(const Matrix4x4f* skinMatrices, const void* source, const void* sourceEnd, const void* influences, void* output)
{
    constexpr int kStride = kLayout == kSkinPositionNormalTangent ? 40 : (kLayout == kSkinPositionNormal ? 24 : 12);
    constexpr int kInfluenceBytes = kBones == 1 ? 4 : 8 * kBones;
    const size_t count = CountKernelVertices(source, sourceEnd, kStride, kStride);
    if (count == 0)
        return;

    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* out = static_cast<uint8_t*>(output);
    for (size_t i = 1; i < count; ++i, src += kStride, out += kStride, influence += kInfluenceBytes)
        SkinVertex<kLayout>(BlendColumns<kBones>(skinMatrices, influence), src, out);

    alignas(16) uint8_t srcCopy[kStride + 16] = {};
    alignas(16) uint8_t outCopy[kStride + 16];
    memcpy(srcCopy, src, kStride);
    SkinVertex<kLayout>(BlendColumns<kBones>(skinMatrices, influence), srcCopy, outCopy);
    memcpy(out, outCopy, kStride);
}

const SkinVerticesKernels kSSESkinKernels = {{
    {SkinVerticesSSE<1, kSkinPositionNormal>, SkinVerticesSSE<1, kSkinPositionNormalTangent>, SkinVerticesSSE<1, kSkinPosition>},
    {SkinVerticesSSE<2, kSkinPositionNormal>, SkinVerticesSSE<2, kSkinPositionNormalTangent>, SkinVerticesSSE<2, kSkinPosition>},
    {SkinVerticesSSE<4, kSkinPositionNormal>, SkinVerticesSSE<4, kSkinPositionNormalTangent>, SkinVerticesSSE<4, kSkinPosition>},
}};
} // namespace

const SkinVerticesKernels* GetSIMDSkinVerticesKernels()
{
    return &kSSESkinKernels;
}

#endif
