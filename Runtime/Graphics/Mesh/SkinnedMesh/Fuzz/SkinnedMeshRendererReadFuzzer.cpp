// Fuzz target of the stored skinned mesh renderer reads (the Renderer
// component's fields, then the skinned renderer's: quality, flags, mesh,
// bones, blend-shape weights, root bone, bounds), followed by what reads a
// loaded renderer's own fields: its weights in and past the list, the active
// count, the bones per vertex and a refused weight.
//
// Input: a renderer stored with its tree (TreeAndBytesInput.h's form). A tree
// that is read drives the type-converting reader; the bytes are also read by
// the binary reader. VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus
// there and exits.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/FieldRenamingTable.h"
#include "Runtime/Serialize/Fuzz/TreeAndBytesInput.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

namespace
{
void WriteSkinnedSeed(const char* folder, const std::string& name, SkinnedMeshRenderer& renderer)
{
    TypeTree tree;
    GenerateTypeTree(renderer, tree, kNoTransferFlags);
    for (uint8_t swapped : {0, 1})
    {
        const TransferFlags flags = swapped != 0 ? kSwapEndianess : kNoTransferFlags;
        const std::vector<uint8_t> bytes =
            WriteBinaryWith([&renderer](StreamBinaryWriter& writer) { renderer.DispatchTransferWrite(writer); }, flags);
        WriteFuzzSeed(folder, swapped != 0 ? name + "-swapped" : name, MakeTreeAndBytesSeed(swapped, tree, bytes));
    }
}

void WriteSkinnedReadSeeds(const char* folder)
{
    SkinnedMeshRenderer* plain = CreateObjectFromCode<SkinnedMeshRenderer>();
    WriteSkinnedSeed(folder, "skinned-default", *plain);
    Object::DeleteInstance(plain);

    // Bones (one missing), weights, a root bone and bounds away from their
    // defaults.
    SkinnedMeshRenderer* posed = CreateObjectFromCode<SkinnedMeshRenderer>();
    const PPtr<Transform> bones[3] = {PPtr<Transform>::FromInstanceID(-12), PPtr<Transform>(), PPtr<Transform>::FromInstanceID(-14)};
    posed->SetBones(bones, 3);
    posed->SetQuality(2);
    posed->SetSkinnedMotionVectors(false);
    posed->SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f)));
    WriteSkinnedSeed(folder, "skinned-bones-bounds", *posed);
    Object::DeleteInstance(posed);
}

void UseLoadedRenderer(SkinnedMeshRenderer& renderer)
{
    const uint32_t weights = static_cast<uint32_t>(renderer.GetBlendShapeWeights().size());
    float sum = 0.0f;
    for (uint32_t i = 0; i <= weights && i < 1024; ++i)
        sum += renderer.GetBlendShapeWeight(i);
    (void)sum;
    if (renderer.GetActiveBlendShapeCount() != 0)
        std::abort();
    if (renderer.GetBonesPerVertex(false) != 0)
        std::abort();
    renderer.SetBlendShapeWeight(weights, 1.0f);
    (void)renderer.GetBones().size();
    (void)renderer.GetLocalBounds();
    (void)renderer.GetRootBoneReference();
}

void ReadSkinnedBothWays(const uint8_t* data, size_t size)
{
    ReadTreeAndBytesWith(
        data, size, true,
        [](SafeReader& reader)
        {
            SkinnedMeshRenderer* object = CreateObjectFromCode<SkinnedMeshRenderer>();
            object->DispatchTransferSafeRead(reader);
            UseLoadedRenderer(*object);
            Object::DeleteInstance(object);
        },
        [](StreamBinaryReader& binary)
        {
            SkinnedMeshRenderer* object = CreateObjectFromCode<SkinnedMeshRenderer>();
            object->DispatchTransferRead(binary);
            UseLoadedRenderer(*object);
            Object::DeleteInstance(object);
        });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterObjectModelClasses();
    RegisterClass_Mesh("Core");
    RegisterClass_Renderer("Core");
    RegisterClass_SkinnedMeshRenderer("Core");
    InitializeTypeRegistry();
    RegisterDefaultSafeReadConverters();
    // The older name the class's initialisation registers.
    RegisterFieldRenaming("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    WriteFuzzSeedsAndExitWhenAsked(&WriteSkinnedReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadSkinnedBothWays(data, size);
    return 0;
}
