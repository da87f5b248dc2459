#pragma once

#include <cstdint>

class Matrix4x4f;

// Bone influences of one vertex. One bone per vertex is a bare int32 index.
struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];
};

static_assert(sizeof(BoneWeights2) == 16, "two-bone influences are 16 bytes per vertex");
static_assert(sizeof(BoneWeights4) == 32, "four-bone influences are 32 bytes per vertex");

// Packed vertex layouts the skinning loops read and write (the same layout in
// and out): position (3 floats), normal (3 floats), tangent (4 floats).
enum SkinVertexLayout
{
    kSkinPositionNormal = 0,        // stride 24
    kSkinPositionNormalTangent = 1, // stride 40
    kSkinPosition = 2,              // stride 12
    kSkinVertexLayoutCount = 3,
};

int GetSkinVertexStride(SkinVertexLayout layout);

// Skins every vertex of [source, sourceEnd) into output. The blended matrix is
// the sum of the influencing skin matrices times their weights (one bone: the
// matrix itself, weights are not read); the position is multiplied with w = 1,
// the normal and the tangent's xyz by its 3x3 part, the tangent's w is copied;
// nothing is renormalised. Vertices are counted as floor((sourceEnd - source) /
// stride). Influences: an int32 per vertex (1 bone), BoneWeights2 (2 bones) or
// BoneWeights4 (4 bones). Bone indices are not range-checked here: callers
// verify them against the skin matrix count before skinning. The output must not
// overlap the source.
typedef void (*SkinVerticesFunc)(const Matrix4x4f* skinMatrices, const void* source, const void* sourceEnd, const void* influences,
                                 void* output);

struct SkinVerticesKernels
{
    // [0] one, [1] two, [2] four bones per vertex; then by SkinVertexLayout.
    SkinVerticesFunc m_Kernels[3][kSkinVertexLayoutCount];

    // Null for a bone count other than 1, 2 or 4.
    SkinVerticesFunc Get(int bonesPerVertex, SkinVertexLayout layout) const;
};

// The loops the engine uses: the SSE forms on x86-64, the portable ones elsewhere.
const SkinVerticesKernels& GetSkinVerticesKernels();
// The portable loops: the reference every SIMD form matches bit for bit.
const SkinVerticesKernels& GetPortableSkinVerticesKernels();
// The SIMD loops, or null when this build has none.
const SkinVerticesKernels* GetSIMDSkinVerticesKernels();
