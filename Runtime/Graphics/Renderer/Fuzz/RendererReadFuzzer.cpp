// Fuzz target of the stored renderer reads (the Renderer component's fields
// under a mesh renderer), followed by what reads a loaded renderer's
// material list and sorting data: the consistency check that bounds the
// static batch record by the material count, every material slot and the
// slots just outside the list, a grown and a shrunk list, and the sorting
// key and layer id.
//
// Input: a renderer stored with its tree (TreeAndBytesInput.h's form). A tree
// that is read drives the type-converting reader; the bytes are also read by
// the binary reader. VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus
// there and exits.

#include <cstdint>
#include <cstdlib>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
void WriteRendererReadSeeds(const char* folder)
{
    MeshRenderer* plain = CreateObjectFromCode<MeshRenderer>();
    WriteObjectTreeAndBytesSeeds(folder, "renderer-default", *plain);
    Object::DeleteInstance(plain);

    // Several materials (one slot empty), a static batch record over two of
    // them, lightmap and sorting values away from their defaults.
    MeshRenderer* batched = CreateObjectFromCode<MeshRenderer>();
    batched->SetMaterialCount(4);
    for (int32_t slot : {0, 1, 3})
        batched->SetMaterial(100 + slot, slot);
    RendererData& data = batched->GetRendererData();
    data.staticBatchInfo = StaticBatchInfo{1, 2};
    data.lightmapIndex = 3;
    data.lightmapST = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    data.renderingLayerMask = 0x81;
    data.rendererPriority = -2;
    batched->SetSortingLayer(2);
    batched->SetSortingOrder(-7);
    WriteObjectTreeAndBytesSeeds(folder, "renderer-materials-batch", *batched);
    Object::DeleteInstance(batched);
}

void UseLoadedRenderer(MeshRenderer& renderer)
{
    renderer.CheckConsistency();
    const int32_t count = renderer.GetMaterialCount();
    const StaticBatchInfo& batch = renderer.GetRendererData().staticBatchInfo;
    if (batch.subMeshCount > static_cast<uint32_t>(count))
        std::abort();
    InstanceID seen = kInstanceIDNone;
    for (int32_t slot = -1; slot <= count; ++slot)
        seen ^= renderer.GetMaterial(slot);
    (void)seen;
    (void)renderer.IsStaticBatched();
    (void)renderer.GetStaticBatchMeshID();
    renderer.UpdateSortingData();
    (void)renderer.GetSortingLayerID();
    if (count < 64)
    {
        renderer.SetMaterialCount(count + 1);
        renderer.SetMaterial(kInstanceIDNone, count);
    }
    renderer.SetMaterialCount(count / 2);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_Mesh, &RegisterClass_Renderer, &RegisterClass_MeshRenderer});
    WriteFuzzSeedsAndExitWhenAsked(&WriteRendererReadSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<MeshRenderer>(data, size, &UseLoadedRenderer);
    return 0;
}
