// Fuzz target of the stored mesh reads, followed by what reads a loaded
// mesh's geometry: bounds, triangles, an upload to the null device, the CPU
// blend shapes and the bone influences.
//
// Input: a mesh stored with its tree (TreeAndBytesInput.h's form). A tree
// that is read drives the type-converting reader; the bytes are also read by
// the binary reader. Whatever each read leaves (a mesh, or a cleared one) has
// its bounds recalculated, its triangles listed and its buffers uploaded.
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/BlendShapeDeform.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTransferTestSupport.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteMeshReadSeeds(const char* folder)
{
    Mesh* mesh = CreateObjectFromCode<Mesh>();
    mesh->SetName("Seed");
    FillMeshWithEverything(*mesh, 6);
    TypeTree tree;
    GenerateTypeTree(*mesh, tree, kNoTransferFlags);
    const std::vector<uint8_t> bytes = WriteMeshBytes(*mesh);
    WriteFuzzSeed(folder, "mesh", MakeTreeAndBytesSeed(0, tree, bytes));
    WriteFuzzSeed(folder, "mesh-swapped", MakeTreeAndBytesSeed(1, tree, bytes));
    for (uint8_t level : {1, 3})
    {
        mesh->SetMeshCompression(level);
        WriteFuzzSeed(folder, "mesh-compressed-" + std::to_string(level), MakeTreeAndBytesSeed(0, tree, WriteMeshBytes(*mesh)));
    }
    mesh->SetMeshCompression(0);
    // Older stored versions take the per-channel and skin-weight paths.
    for (int version : {5, 8})
    {
        TypeTree older = tree;
        older.GetNode(0).m_Version = version;
        WriteFuzzSeed(folder, "mesh-version-" + std::to_string(version), MakeTreeAndBytesSeed(0, older, bytes));
    }

    const uint32_t strip[5] = {0, 1, 2, 3, 1};
    const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    Mesh* wideMesh = CreateObjectFromCode<Mesh>();
    wideMesh->SetVertices(positions, 4);
    wideMesh->GetSharedMeshData().m_IndexFormat = kIndexFormatUInt32;
    wideMesh->SetIndices(strip, 5, 0, kPrimitiveTriangleStrip, true, 0);
    TypeTree wideTree;
    GenerateTypeTree(*wideMesh, wideTree, kNoTransferFlags);
    WriteFuzzSeed(folder, "mesh-32-bit-strip", MakeTreeAndBytesSeed(0, wideTree, WriteMeshBytes(*wideMesh)));
    Object::DeleteInstance(wideMesh);
    Object::DeleteInstance(mesh);
}

// The CPU blend of every channel at its full weight over the positions, into
// a buffer of exactly the vertices' size, and the same for four vertices.
void BlendLoadedMesh(Mesh& mesh)
{
    const uint32_t count = mesh.GetVertexCount();
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    // Without stored positions the count is only a number from the input:
    // nothing is there to blend, and buffers of its size would be the
    // harness's own allocation, not the engine's.
    const VertexData& vertices = mesh.GetVertexData();
    if (count == 0 || shapes.channels.empty() || !vertices.HasChannel(kVertexChannelPosition) || vertices.GetData() == nullptr)
        return;
    std::vector<Vector3f> positions(count, Vector3f::zero);
    mesh.ExtractVertexArray(positions.data());
    std::vector<float> weights(shapes.channels.size(), 100.0f);
    BlendShapeDeformation deformation;
    deformation.sourceVertices = positions.data();
    deformation.vertexCount = count;
    deformation.stride = sizeof(Vector3f);
    deformation.blendShapes = &shapes;
    deformation.weights = weights.data();
    deformation.weightCount = static_cast<uint32_t>(weights.size());
    deformation.minWeight = -std::numeric_limits<float>::infinity();
    deformation.maxWeight = std::numeric_limits<float>::infinity();
    deformation.meshName = mesh.GetName();
    deformation.meshInstanceID = mesh.GetInstanceID();
    std::unique_ptr<Vector3f[]> blended(new Vector3f[count]);
    ApplyBlendShapes(deformation, blended.get());
    const uint32_t four[4] = {0, count - 1, count / 2, count};
    float px[4] = {}, py[4] = {}, pz[4] = {}, nx[4] = {}, ny[4] = {}, nz[4] = {};
    ApplyBlendShapesToFourVertices(deformation, four, px, py, pz, nx, ny, nz);
}

void UseLoadedMesh(Mesh& mesh)
{
    mesh.RecalculateBounds();
    dynamic_array<int32_t> triangles(kMemTempAlloc);
    mesh.GetTriangles(triangles);
    mesh.UploadMeshData();
    BlendLoadedMesh(mesh);
    for (int bones : {1, 2, 4})
        (void)mesh.GetBoneInfluences(bones);
}

void ReadMeshBothWays(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesWith(
        data, size, false,
        [](SafeReader& reader)
        {
            Mesh* object = CreateObjectFromCode<Mesh>();
            object->DispatchTransferSafeRead(reader);
            UseLoadedMesh(*object);
            Object::DeleteInstance(object);
        },
        [](StreamBinaryReader& binary)
        {
            Mesh* object = CreateObjectFromCode<Mesh>();
            object->DispatchTransferRead(binary);
            UseLoadedMesh(*object);
            Object::DeleteInstance(object);
        });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterObjectModelClasses();
    RegisterClass_Mesh("Core");
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    SetGfxDevice(CreateNullGfxDevice());
    InstallMeshGpuUpload();
    WriteFuzzSeedsAndExitWhenAsked(&WriteMeshReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadMeshBothWays(data, size);
    return 0;
}
