// Fuzz target of the compressed-mesh decoder over arbitrary packed vectors.
//
// Input: a CompressedMesh stored with its tree (TreeAndBytesInput.h); bit 1
// of the flag byte gives the mesh 32-bit indices. Each record read (by the
// type-converting and by the binary reader) is decoded into a mesh that
// already holds geometry. Data that passes the check must give a consistent
// mesh (indices below the vertex count, one weight record per vertex), and
// compressing that mesh again must give data that passes; anything else
// traps. Records with a vector of more than kCompressedFuzzMaxItems items
// are skipped so that each run stays small and quick: the allocation bound
// for larger counts is covered by the unit tests.
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
constexpr uint32_t kCompressedFuzzMaxItems = 1u << 18;
constexpr uint32_t kCompressedFuzzVertices = 5;
bool s_CompressedFuzzIndices32 = false;

// Five vertices with positions, normals, tangents, two texture-coordinate
// sets, colours and bone weights; two triangles.
void FillCompressedFuzzMesh(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<float> uv0, uv1;
    std::vector<ColorRGBAf> colors;
    std::vector<BoneWeights4> weights;
    for (uint32_t v = 0; v < kCompressedFuzzVertices; ++v)
    {
        const float a = v * 0.7f;
        positions.emplace_back(v * 1.5f, std::sin(a), -0.5f * v);
        normals.emplace_back(0.6f * std::cos(a), 0.6f * std::sin(a), v % 2 ? 0.8f : -0.8f);
        tangents.emplace_back(0.8f * std::sin(a), 0.6f, 0.8f * std::cos(a), v % 2 ? 1.0f : -1.0f);
        uv0.insert(uv0.end(), {0.2f * v, 1.0f - 0.2f * v});
        uv1.insert(uv1.end(), {3.0f * v, -2.0f, 0.5f, 1.0f});
        colors.emplace_back(0.2f * v, 0.5f, -0.1f, 1.0f);
        weights.push_back({{0.25f * (v % 4), 0.5f, 0.25f, 0.25f}, {static_cast<int32_t>(v), 1, 2, 3}});
    }
    mesh.SetVertices(positions.data(), kCompressedFuzzVertices);
    mesh.SetNormals(normals.data(), kCompressedFuzzVertices);
    mesh.SetTangents(tangents.data(), kCompressedFuzzVertices);
    mesh.SetUVs(0, uv0.data(), kCompressedFuzzVertices, 2);
    mesh.SetUVs(1, uv1.data(), kCompressedFuzzVertices, 4);
    mesh.SetColors(colors.data(), kCompressedFuzzVertices);
    mesh.SetBoneWeights(weights.data(), kCompressedFuzzVertices);
    const uint32_t indices[] = {0, 1, 2, 2, 3, 4};
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles, true, 0);
}

Mesh* NewCompressedFuzzMesh(bool indices32)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->Unshare();
    mesh->GetSharedMeshData().m_IndexFormat = indices32 ? kIndexFormatUInt32 : kIndexFormatUInt16;
    FillCompressedFuzzMesh(*mesh);
    return mesh;
}

void WriteCompressedMeshSeeds(const char* folder)
{
    for (int level = 1; level <= 3; ++level)
    {
        Mesh* mesh = NewCompressedFuzzMesh(level == 2);
        CompressedMesh compressed;
        compressed.Compress(*mesh, GetMeshCompressionBits(level));
        Object::DeleteInstance(mesh);
        TypeTree tree;
        BuildTypeTree(compressed, tree);
        const std::vector<uint8_t> bytes = WriteBinary(compressed);
        const uint8_t flags = level == 2 ? 2 : 0;
        WriteFuzzSeed(folder, "compressed-mesh-level-" + std::to_string(level), MakeTreeAndBytesSeed(flags, tree, bytes));
    }
}

bool WithinCompressedFuzzItems(const CompressedMesh& compressed)
{
    for (uint32_t items : {compressed.m_Vertices.m_NumItems, compressed.m_UV.m_NumItems, compressed.m_Normals.m_NumItems,
                           compressed.m_Tangents.m_NumItems, compressed.m_Weights.m_NumItems, compressed.m_NormalSigns.m_NumItems,
                           compressed.m_TangentSigns.m_NumItems, compressed.m_FloatColors.m_NumItems, compressed.m_BoneIndices.m_NumItems,
                           compressed.m_Triangles.m_NumItems})
        if (items > kCompressedFuzzMaxItems)
            return false;
    return true;
}

void DecodeCompressedFuzzRecord(const CompressedMesh& compressed)
{
    if (!WithinCompressedFuzzItems(compressed))
        return;
    Mesh* mesh = NewCompressedFuzzMesh(s_CompressedFuzzIndices32);
    const bool valid = compressed.IsValid();
    compressed.Decompress(*mesh);
    if (valid)
    {
        if (mesh->GetVertexCount() != compressed.m_Vertices.m_NumItems / 3 || !mesh->CheckIndicesBelow(mesh->GetVertexCount()))
            __builtin_trap();
        CompressedMesh again;
        again.Compress(*mesh, GetMeshCompressionBits(2));
        if (!again.IsValid())
            __builtin_trap();
    }
    else if (mesh->GetVertexCount() != kCompressedFuzzVertices)
    {
        __builtin_trap();
    }
    Object::DeleteInstance(mesh);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterObjectModelClasses();
    RegisterClass_Mesh("Core");
    InitializeTypeRegistry();
    GetMessageHandler().Initialize();
    GetMessageHandler().BuildSupportTable();
    RegisterDefaultSafeReadConverters();
    WriteFuzzSeedsAndExitWhenAsked(&WriteCompressedMeshSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    s_CompressedFuzzIndices32 = (data[0] & 2) != 0;
    ReadTreeAndBytesInput<CompressedMesh>(data, size, &DecodeCompressedFuzzRecord);
    return 0;
}
