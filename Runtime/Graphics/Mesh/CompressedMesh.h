#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/Mesh/PackedBitVector.h"

class Mesh;

// Bit sizes of a mesh compression level; -1 everywhere is no compression.
struct MeshCompressionBits
{
    int positions;
    int normals; // normals and tangents
    int uvs;
    int colors;
};

// Levels 1 to 3 (low, medium, high); any other level is no compression.
MeshCompressionBits GetMeshCompressionBits(int level);

// A mesh's geometry quantised into packed vectors: the stored form of a mesh
// whose compression level is not 0.
class CompressedMesh
{
public:
    PackedBitVectorFloat m_Vertices;     // 3 per vertex
    PackedBitVectorFloat m_UV;           // every present set, one after another
    PackedBitVectorFloat m_Normals;      // x and y per vertex
    PackedBitVectorFloat m_Tangents;     // x and y per vertex
    PackedBitVectorInt m_Weights;        // in 31sts, 1 to 3 per vertex
    PackedBitVectorInt m_NormalSigns;    // 1 when z > 0
    PackedBitVectorInt m_TangentSigns;   // z > 0, then w > 0
    PackedBitVectorFloat m_FloatColors;  // RGBA per vertex
    PackedBitVectorInt m_BoneIndices;    // one per weight, plus an implied fourth
    PackedBitVectorInt m_Triangles;      // the index buffer's values
    uint32_t m_UVInfo = 0;               // set k at bits 4k..4k+3: 4 = present, low 2 = dimension - 1

    static const char* GetTypeString() { return "CompressedMesh"; }
    static constexpr size_t kSerializedMinimumSize = 5 * 20 + 5 * 12 + 4;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
        transfer.Transfer(m_Normals, "m_Normals");
        transfer.Transfer(m_Tangents, "m_Tangents");
        transfer.Transfer(m_Weights, "m_Weights");
        transfer.Transfer(m_NormalSigns, "m_NormalSigns");
        transfer.Transfer(m_TangentSigns, "m_TangentSigns");
        transfer.Transfer(m_FloatColors, "m_FloatColors");
        transfer.Transfer(m_BoneIndices, "m_BoneIndices");
        transfer.Transfer(m_Triangles, "m_Triangles");
        transfer.Transfer(m_UVInfo, "m_UVInfo");
    }

    // Packs the mesh's geometry with the bit sizes of a level.
    void Compress(const Mesh& mesh, const MeshCompressionBits& bits);
    // Rebuilds the mesh's index buffer and vertex data through its own
    // operations. Data that fails IsValid logs "Corrupt compressed mesh" and
    // leaves the mesh untouched.
    void Decompress(Mesh& mesh) const;
    // Whether decoding reads only inside the vectors and makes a consistent
    // mesh within the mesh-data array bound; allocates nothing.
    bool IsValid() const;
};
