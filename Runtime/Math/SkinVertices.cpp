/*
 * Skins packed vertices with one, two or four bone matrices each and picks the loop to do it.
 * Templates stamp out one portable loop per bone count and layout, and these fill a table that Get
 * indexes. Each loop walks source, influences and output in step, forms a matrix per vertex and
 * applies it to the fields the layout holds. GetSkinVerticesKernels prefers the SIMD table and
 * falls back to the portable one.
 */
#include "Runtime/Math/SkinVertices.h"

#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VertexKernelShared.h"

// The SIMD loops repeat every sum below lane by lane in the same order, and the
// kernel sources are compiled without contraction into fused multiply-adds, so
// both round identically. Blended element: ((m0 * w0 + m1 * w1) + m2 * w2) + m3 * w3;
// transformed position: ((b0 * x + b4 * y) + b8 * z) + b12.

int GetSkinVertexStride(SkinVertexLayout layout)
{
    switch (layout)
    {
    case kSkinPositionNormal:
        return 24;
    case kSkinPositionNormalTangent:
        return 40;
    case kSkinPosition:
        return 12;
    default:
        return 0;
    }
}

SkinVerticesFunc SkinVerticesKernels::Get(int bonesPerVertex, SkinVertexLayout layout) const
{
    // The layout is used as a column index below, so it must be within the table first.
    if (layout < 0 || layout >= kSkinVertexLayoutCount)
        return nullptr;
    // Bone counts 1, 2 and 4 map to rows 0, 1 and 2; a count of 3 has no row and gives null.
    switch (bonesPerVertex)
    {
    case 1:
        return m_Kernels[0][layout];
    case 2:
        return m_Kernels[1][layout];
    case 4:
        return m_Kernels[2][layout];
    default:
        return nullptr;
    }
}

namespace
{
// The blended matrix, column-major as in Matrix4x4f (element row + 4 x column);
// only rows 0-2 are filled, the bottom row is never read.
struct Blended
{
    float m[16];
};

inline void BlendMatrix(const Matrix4x4f* skin, const int32_t* index, const float* weight, int bones, Blended& out)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            // Column 3, row 1 is element 13, the y translation.
            const int e = column * 4 + row;
            // The sum starts from the first product, not from zero, since 0 + -0 would lose the
            // sign of a negative zero and differ from the SIMD result. Elements 2 and 4 with
            // weights 0.75 and 0.25 give 2.5.
            float sum = skin[index[0]].m_Data[e] * weight[0];
            for (int b = 1; b < bones; ++b)
                sum = sum + skin[index[b]].m_Data[e] * weight[b];
            out.m[e] = sum;
        }
    }
}

// The returned pointer leads either into the skin array or into blended, so blended must outlive
// its use.
template <int kBones> inline const float* BlendForVertex(const Matrix4x4f* skin, const uint8_t* influence, Blended& blended)
{
    if constexpr (kBones == 1)
    {
        // A single bone uses its matrix in place; blended stays unwritten.
        int32_t index;
        memcpy(&index, influence, 4);
        return skin[index].m_Data;
    }
    float weight[kBones];
    int32_t index[kBones];
    // All weights come before all indices, so with four bones the indices start at byte 16.
    // Copying the bytes puts no alignment demand on the influence stream.
    memcpy(weight, influence, 4 * kBones);
    memcpy(index, influence + 4 * kBones, 4 * kBones);
    BlendMatrix(skin, index, weight, kBones, blended);
    return blended.m;
}

template <int kBones, SkinVertexLayout kLayout>
void SkinVerticesPortable(const Matrix4x4f* skinMatrices, const void* source, const void* sourceEnd, const void* influences, void* output)
{
    // These strides must agree with GetSkinVertexStride and with the SSE loops, or callers would
    // size their buffers wrongly.
    constexpr int kStride = kLayout == kSkinPositionNormalTangent ? 40 : (kLayout == kSkinPositionNormal ? 24 : 12);
    constexpr int kInfluenceBytes = kBones == 1 ? 4 : 8 * kBones;
    const size_t count = CountKernelVertices(source, sourceEnd, kStride, kStride);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    const uint8_t* influence = static_cast<const uint8_t*>(influences);
    uint8_t* out = static_cast<uint8_t*>(output);
    for (size_t i = 0; i < count; ++i, src += kStride, out += kStride, influence += kInfluenceBytes)
    {
        Blended blended;
        const float* m = BlendForVertex<kBones>(skinMatrices, influence, blended);
        float in[3];
        float result[3];
        memcpy(in, src, 12);
        PortableTransformPoint(m, in, result);
        memcpy(out, result, 12);
        if constexpr (kLayout != kSkinPosition)
        {
            memcpy(in, src + 12, 12);
            PortableTransformDirection(m, in, result);
            memcpy(out + 12, result, 12);
        }
        if constexpr (kLayout == kSkinPositionNormalTangent)
        {
            memcpy(in, src + 24, 12);
            PortableTransformDirection(m, in, result);
            memcpy(out + 24, result, 12);
            // The tangent's fourth float is copied as bytes, so its exact bit pattern survives.
            memcpy(out + 36, src + 36, 4);
        }
    }
}

// Rows must follow the bone order in Get and columns the enum values, because nothing but position
// ties an entry to its meaning.
const SkinVerticesKernels kPortableSkinKernels = {{
    {SkinVerticesPortable<1, kSkinPositionNormal>, SkinVerticesPortable<1, kSkinPositionNormalTangent>,
     SkinVerticesPortable<1, kSkinPosition>},
    {SkinVerticesPortable<2, kSkinPositionNormal>, SkinVerticesPortable<2, kSkinPositionNormalTangent>,
     SkinVerticesPortable<2, kSkinPosition>},
    {SkinVerticesPortable<4, kSkinPositionNormal>, SkinVerticesPortable<4, kSkinPositionNormalTangent>,
     SkinVerticesPortable<4, kSkinPosition>},
}};
} // namespace

const SkinVerticesKernels& GetPortableSkinVerticesKernels()
{
    return kPortableSkinKernels;
}

#if !defined(__SSE2__)
// The SSE source defines this function under the opposite condition, so a build gets exactly one
// definition.
const SkinVerticesKernels* GetSIMDSkinVerticesKernels()
{
    return nullptr;
}
#endif

const SkinVerticesKernels& GetSkinVerticesKernels()
{
    const SkinVerticesKernels* simd = GetSIMDSkinVerticesKernels();
    return simd != nullptr ? *simd : kPortableSkinKernels;
}
