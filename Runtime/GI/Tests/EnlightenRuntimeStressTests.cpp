#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "Host/GIKit/GIAlbedoBuffers.h"

#include "Runtime/GI/Tests/EnlightenRuntimeManagerTestSupport.h"

using namespace gi_runtime_test;

namespace
{
std::vector<float> g_CopiedProbes;
int g_ProbeCopies = 0;

// The light probes copy the coefficients each time they are handed over,
// as the lighting data's record does.
bool CopyCoefficients(const float* coefficients, int32_t count)
{
    if (coefficients != nullptr)
    {
        g_CopiedProbes.assign(coefficients, coefficients + static_cast<size_t>(count) * 27);
        ++g_ProbeCopies;
    }
    return true;
}

// Scenes of GI systems come and go while the kit's workers solve: the main
// thread syncs the kit with a changing set of systems and probe sets and
// runs the frame's GI update, which starts kit updates, uploads the outputs
// they changed and copies the probe output into the light probes, and
// copies a system's input lighting through the kit.
TEST_F(EnlightenRuntimeManagerTest, ScenesComeAndGoWhileTheWorkersSolve)
{
    Seam<GILightProbeServices>::ScopedOverride copying{GILightProbeServices{&TestRanges, &CopyCoefficients}};
    g_ProbeCopies = 0;
    for (uint64_t i = 0; i < 2; ++i)
        AddSystem(Input(i + 1), Data(i + 1), static_cast<int32_t>(i), true);
    AddProbeSet(Data(7));
    g_HasLightProbes = true;
    g_Ranges.probeCount = kProbes;
    g_Ranges.ranges.push_back({Data(7), 0});
    const EnlightenSceneMapping full = Mapping();
    Manager().SetProcessorCount(4);
    LoadAndSync();
    HLRTManager* kit = Manager().FindUpdateManager();
    ASSERT_NE(kit, nullptr);

    for (int round = 0; round < 40; ++round)
    {
        for (int update = 0; update < 3; ++update)
            Manager().UpdateRealtimeGI();
        // The visualisation's copy of a system's input lighting, between updates.
        if (const GISystemData* data = Manager().FindSystemData(Data(1)))
        {
            std::vector<uint8_t> lighting(static_cast<size_t>(std::max(Enlighten::CalcAlbedoBufferSize(data->inputWorkspace), 0)));
            Manager().CopySystemInputLighting(Data(1), lighting.data(), static_cast<int32_t>(lighting.size()));
        }
        // A scene with one system less (or without probes) loads while the
        // updates run; the next round brings everything back.
        Mapping() = full;
        if (round % 2 == 1)
        {
            Mapping().GetSystems().erase(Mapping().GetSystems().begin() + round % 4 / 2);
            Mapping().GetProbesets().clear();
        }
        LoadAndSync(static_cast<SceneHandle>(3 + round % 2));
        ASSERT_EQ(kit, Manager().FindUpdateManager());
    }
    kit->Flush();
    Mapping() = full;
    LoadAndSync();
    EXPECT_EQ(Manager().GetRegisteredSystems().size(), 2u);
    EXPECT_NE(Manager().FindProbeSetByDataHash(Data(7)), nullptr);
    EXPECT_GT(Manager().GetOutputUploadCount(), 0);
    EXPECT_GT(g_ProbeCopies, 40);
}

// The device reads every byte of an uploaded texture, as a driver's copy
// does: a whole upload, or an update in place of a texture whose size and
// format hold.
uint64_t g_UploadedByteSum = 0;
void SumUploadedBytes(const uint8_t* data, uint32_t size)
{
    if (data != nullptr)
        for (uint32_t i = 0; i < size; ++i)
            g_UploadedByteSum += data[i];
}
void ReadUploadedPixels(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    SumUploadedBytes(call.Get<const uint8_t*>(2), call.Get<uint32_t>(3));
}
void ReadUpdatedPixels(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    SumUploadedBytes(call.Get<const uint8_t*>(1), call.Get<uint32_t>(2));
}

// The kit's workers write a system's output into its atlas texture while the
// main thread's GI update uploads the atlas textures of earlier updates: a
// texture is never read for its upload while a worker writes into it (the
// thread sanitizer sees the device's reads of the pixels).
TEST_F(EnlightenRuntimeManagerTest, OutputsUploadWhileTheWorkersWriteTheNextSolveIntoThem)
{
    g_UploadedByteSum = 0;
    device.SetHook(kGfxOpUploadTexture2D, &ReadUploadedPixels, nullptr);
    device.SetHook(kGfxOpUploadTextureSubData2D, &ReadUpdatedPixels, nullptr);
    for (uint64_t i = 0; i < 2; ++i)
        AddSystem(Input(i + 1), Data(i + 1), static_cast<int32_t>(i), true);
    Manager().SetProcessorCount(4);
    LoadAndSync();
    HLRTManager* kit = Manager().FindUpdateManager();
    ASSERT_NE(kit, nullptr);
    const int32_t uploadsBefore = Manager().GetOutputUploadCount();
    // Frames as fast as they come; a frame finding the kit busy does
    // nothing. The solution changes for 16 updates after the load, each of
    // them writing the outputs the next idle frame uploads.
    const auto start = std::chrono::steady_clock::now();
    while (Manager().GetKitUpdateCount() < 24 && std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
    {
        Manager().UpdateRealtimeGI();
        std::this_thread::yield();
    }
    kit->Flush();
    EXPECT_GE(Manager().GetKitUpdateCount(), 24u);
    EXPECT_GT(Manager().GetOutputUploadCount(), uploadsBefore + 4);
    EXPECT_GT(g_UploadedByteSum, 0u);
    device.SetHook(kGfxOpUploadTexture2D, nullptr, nullptr);
    device.SetHook(kGfxOpUploadTextureSubData2D, nullptr, nullptr);
}
} // namespace
