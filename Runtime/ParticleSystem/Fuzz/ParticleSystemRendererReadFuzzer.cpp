// Fuzz target of the stored particle renderer: a ParticleSystemRenderer read
// from every input by the type-converting reader (when the input's tree is
// read, older versions' conversions included) and by the binary reader, then
// its consistency check, its mesh table and its vertex layout rebuilt, and
// the settings copy a geometry job takes.
//
// Input: an object stored with its tree (TreeAndBytesInput.h's form).
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/BaseClasses/Fuzz/ObjectFuzzSupport.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/ParticleSystem/Renderer/ParticleSystemRenderer.h"

namespace
{
void WriteRendererSeeds(const char* folder)
{
    ParticleSystemRenderer* plain = CreateObjectFromCode<ParticleSystemRenderer>();
    WriteObjectTreeAndBytesSeeds(folder, "particle-renderer-default", *plain);
    Object::DeleteInstance(plain);

    // Custom streams of every size, mesh mode with references, a mask.
    ParticleSystemRenderer* custom = CreateObjectFromCode<ParticleSystemRenderer>();
    const uint8_t streams[] = {
        kParticleStreamPosition,     kParticleStreamColor, kParticleStreamTexCoord0,   kParticleStreamCenter,
        kParticleStreamSize1,        kParticleStreamSize2, kParticleStreamSeedRandom4, kParticleStreamAccumulatedNoise3,
        kParticleStreamCurrentNoise1};
    custom->SetVertexStreams(streams, static_cast<int>(sizeof(streams)));
    custom->SetUseCustomVertexStreams(true);
    custom->SetRenderMode(kParticleRenderMesh);
    custom->SetMaskInteraction(kMaskInteractionInsideMask);
    custom->SetPivot(Vector3f(1.0f, 2.0f, 3.0f));
    custom->SetFlip(Vector3f(-0.5f, 0.5f, 7.0f));
    WriteObjectTreeAndBytesSeeds(folder, "particle-renderer-custom", *custom);
    // The same bytes under the trees of stored versions 1 to 5, for the
    // conversions (the old stream mask is absent and taken as 27).
    TypeTree* trees[5] = {};
    MakeObjectTreesAtVersions(*custom, trees, 5);
    for (int version = 1; version <= 5; ++version)
        WriteFuzzSeed(folder, "particle-renderer-version" + std::to_string(version),
                      MakeTreeAndBytesSeed(0, *trees[version - 1], StoredObjectBytes(*custom)));
    for (TypeTree* tree : trees)
        delete tree;
    Object::DeleteInstance(custom);
}

void UseLoadedRenderer(ParticleSystemRenderer& renderer)
{
    renderer.CheckConsistency();
    const uint8_t* ids = renderer.GetVertexStreams();
    int count = 0;
    while (count < kParticleActiveStreamBytes && ids[count] != kParticleStreamListEnd)
        ++count;
    if (count > kParticleVertexStreamCount)
        std::abort();
    if (!(renderer.GetMinParticleSize() >= 0.0f) || !(renderer.GetMaxParticleSize() >= renderer.GetMinParticleSize()) ||
        !(renderer.GetNormalDirection() >= 0.0f && renderer.GetNormalDirection() <= 1.0f))
        std::abort();
    renderer.UpdateCachedMeshes();
    uint16_t formats[kParticleVertexChannelCount] = {};
    renderer.UpdateVertexStreamLayout(true, formats);
    // 45 streams of at most 16 bytes each, plus the fixed channels.
    if (renderer.GetLayout().stride > 45 * 16 + 44)
        std::abort();
    ParticleRendererSettings settings{};
    renderer.CopyParticleRenderSettings(settings);
    (void)renderer.GetMeshCount();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartObjectFuzzTypes({&RegisterClass_Mesh, &RegisterClass_Renderer, &RegisterClass_ParticleSystemRenderer});
    GetMessageHandler().Initialize();
    ParticleSystemRenderer::InitializeClass();
    GetMessageHandler().BuildSupportTable();
    WriteFuzzSeedsAndExitWhenAsked(&WriteRendererSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadObjectTreeAndBytesInput<ParticleSystemRenderer>(data, size, &UseLoadedRenderer);
    return 0;
}
