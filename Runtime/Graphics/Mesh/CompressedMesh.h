#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/PackedBitVector.h"
#include "Runtime/Serialize/SerializeTraits.h"

// A mesh's geometry quantised into bit-packed vectors: the stored form of a
// mesh with compression. A new one is empty (every count 0).
class CompressedMesh
{
public:
    PackedBitVectorFloat m_Vertices;     // positions, 3 per vertex
    PackedBitVectorFloat m_UV;           // every texture-coordinate set, one after another
    PackedBitVectorFloat m_Normals;      // x and y of each normal
    PackedBitVectorFloat m_Tangents;     // x and y of each tangent
    PackedBitVectorInt m_Weights;        // skin weights in 31sts
    PackedBitVectorInt m_NormalSigns;    // 1 when the normal's z is positive
    PackedBitVectorInt m_TangentSigns;   // per vertex: z positive, then w positive
    PackedBitVectorFloat m_FloatColors;  // RGBA per vertex
    PackedBitVectorInt m_BoneIndices;    // matching the weights
    PackedBitVectorInt m_Triangles;      // the index buffer
    uint32_t m_UVInfo = 0;               // 4 bits per set: bit 2 present, bits 0-1 dimension - 1

    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr size_t kSerializedMinimumSize = 5 * 20 + 5 * 12 + 4;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Vertices);
        TRANSFER(m_UV);
        TRANSFER(m_Normals);
        TRANSFER(m_Tangents);
        TRANSFER(m_Weights);
        TRANSFER(m_NormalSigns);
        TRANSFER(m_TangentSigns);
        TRANSFER(m_FloatColors);
        TRANSFER(m_BoneIndices);
        TRANSFER(m_Triangles);
        TRANSFER(m_UVInfo);
    }
};
