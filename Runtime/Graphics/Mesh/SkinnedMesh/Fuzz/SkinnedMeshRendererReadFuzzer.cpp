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

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMesh/SkinnedMeshRenderer.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

namespace
{
void WriteSkinnedReadSeeds(const char* folder)
{
    SkinnedMeshRenderer* plain = CreateObjectFromCode<SkinnedMeshRenderer>();
    WriteObjectTreeAndBytesSeeds(folder, "skinned-default", *plain);
    Object::DeleteInstance(plain);

    // Bones (one missing), weights, a root bone and bounds away from their
    // defaults.
    SkinnedMeshRenderer* posed = CreateObjectFromCode<SkinnedMeshRenderer>();
    const PPtr<Transform> bones[3] = {PPtr<Transform>::FromInstanceID(-12), PPtr<Transform>(), PPtr<Transform>::FromInstanceID(-14)};
    posed->SetBones(bones, 3);
    posed->SetQuality(2);
    posed->SetSkinnedMotionVectors(false);
    posed->SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f)));
    WriteObjectTreeAndBytesSeeds(folder, "skinned-bones-bounds", *posed);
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
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_Mesh, &RegisterClass_Renderer, &RegisterClass_SkinnedMeshRenderer});
    // The older name the class's initialisation registers.
    RegisterFieldRenaming("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    WriteFuzzSeedsAndExitWhenAsked(&WriteSkinnedReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<SkinnedMeshRenderer>(data, size, &UseLoadedRenderer);
    return 0;
}
