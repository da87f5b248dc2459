/*
 * Checks that resizes split over many threads give the same bytes as resizes done in one band.
 * Reference images are made first, with the processor count at one. The count then goes to eight,
 * and the test thread and a second thread scale fresh seeded sources and count the differences.
 * The two threads share the references, which neither writes, and keep separate counters. The
 * second thread is joined before its counter is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "App/Frames/FramesKit.h"
#include "App/Frames/TextureResampler.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/Thread.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// Resizes whose bands run on eight threads, on two threads at once, while
// collections stop the world: every result must equal the one-band result,
// and the sanitizers must stay quiet.

namespace
{
using Frames::IResizableTexture;
using Frames::TextureResampler;
using managed::Array;
using managed::New;
using managed::Ref;
using VeltoEngine::Color;

// Written while no other thread of the test is running: a resize joins its workers before it
// returns, and the second thread starts after the last write. A plain int is therefore enough.
int s_StressProcessors = 8;

int32_t StressProcessorCount()
{
    return s_StressProcessors;
}

class StressTexture : public managed::Object, public IResizableTexture
{
    MANAGED_CLASS(StressTexture, managed::Object)

public:
    int32_t GetWidth() override { return m_Width; }
    int32_t GetHeight() override { return m_Height; }
    Ref<Array<Color>> GetPixels() override { return m_Pixels; }
    // Changes the size alone, so m_Pixels keeps its old length until SetPixels brings the new
    // array.
    bool Resize(int32_t width, int32_t height) override
    {
        m_Width = width;
        m_Height = height;
        return true;
    }
    void SetPixels(Array<Color>* colors) override { m_Pixels = colors; }
    void Apply() override {}

    Ref<Array<Color>> m_Pixels;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};

void StressTexture::Describe(managed::ClassBuilder<StressTexture>& d)
{
    d.Name("FramesStress", "StressTexture", "FramesStress.dll").Implements<IResizableTexture>();
    d.Field("m_Pixels", &StressTexture::m_Pixels, managed::kFieldPublic);
    d.Field("m_Width", &StressTexture::m_Width, managed::kFieldPublic);
    d.Field("m_Height", &StressTexture::m_Height, managed::kFieldPublic);
}
MANAGED_CLASS_DEFINE(StressTexture)

Ref<StressTexture> StressSource(int32_t seed)
{
    Ref<StressTexture> texture = New<StressTexture>();
    texture->m_Width = 33;
    texture->m_Height = 29;
    texture->m_Pixels = managed::NewArray<Color>(33 * 29);
    // The seed shifts the pattern, so the two sources differ at the same place: pixel 0 is (0.25,
    // 0, 1, 1) for seed 1 and (0.5, 1, 2, 1) for seed 2.
    int32_t i = seed;
    for (Color& pixel : *texture->m_Pixels)
    {
        pixel = Color(static_cast<float>(i % 7) * 0.25f, static_cast<float>(i % 5) - 1.0f, static_cast<float>(i % 3), 1.0f);
        ++i;
    }
    return texture;
}

bool SamePixels(const StressTexture& a, const StressTexture& b)
{
    // Lengths are compared first so that memcmp stays inside both arrays. The comparison is by
    // bits: 0.0 and -0.0 count as different.
    return a.m_Pixels->GetLength() == b.m_Pixels->GetLength() &&
           std::memcmp(a.m_Pixels->Data(), b.m_Pixels->Data(), sizeof(Color) * a.m_Pixels->GetLength()) == 0;
}

// Resizes one texture again and again and checks each result against the
// expected one.
void ResizeRepeatedly(int32_t seed, const StressTexture& expectedNearest, const StressTexture& expectedBilinear, int& mismatches)
{
    for (int round = 0; round < 12; ++round)
    {
        // A resize replaces the pixels, so both filters need a new source in each round. At eight
        // processors the 41 rows make seven bands of 5 and a last one of 6.
        Ref<StressTexture> nearest = StressSource(seed);
        TextureResampler::ScaleNearest(nearest.Get(), 47, 41);
        Ref<StressTexture> bilinear = StressSource(seed);
        TextureResampler::ScaleBilinear(bilinear.Get(), 47, 41);
        mismatches += SamePixels(*nearest, expectedNearest) ? 0 : 1;
        mismatches += SamePixels(*bilinear, expectedBilinear) ? 0 : 1;
    }
}

TEST(TextureResamplerStress, BandsOnManyThreadsGiveTheOneBandResult)
{
    managed::InitializeRuntime();
    managed::LoadAssembly(VeltoEngine::kSharedInternalsModuleRegistration);
    managed::LoadAssembly(VeltoEngine::kCoreModuleRegistration);
    managed::LoadAssembly(Frames::kFramesAssembly);
    managed::AddInternalCall("VeltoEngine.SystemInfo::GetProcessorCount()", &StressProcessorCount);

    s_StressProcessors = 1;
    Ref<StressTexture> expectedNearest[2] = {StressSource(1), StressSource(2)};
    Ref<StressTexture> expectedBilinear[2] = {StressSource(1), StressSource(2)};
    for (int k = 0; k < 2; ++k)
    {
        TextureResampler::ScaleNearest(expectedNearest[k].Get(), 47, 41);
        TextureResampler::ScaleBilinear(expectedBilinear[k].Get(), 47, 41);
    }
    s_StressProcessors = 8;

    int otherMismatches = 0;
    StressTexture* otherNearest = expectedNearest[1].Get();
    StressTexture* otherBilinear = expectedBilinear[1].Get();
    std::thread other(
        [&]
        {
            // The runtime did not create this thread, so it is attached before its first managed
            // allocation.
            managed::ThreadAttachScope attach;
            ResizeRepeatedly(2, *otherNearest, *otherBilinear, otherMismatches);
        });
    int mismatches = 0;
    ResizeRepeatedly(1, *expectedNearest[0], *expectedBilinear[0], mismatches);
    for (int c = 0; c < 10; ++c)
        managed::CollectGarbage();
    {
        // While blocked in join this thread reaches no safe point. The scope marks it as being in
        // native code, so a collection begun by the other thread need not wait for it.
        managed::NativeCodeScope native;
        other.join();
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(otherMismatches, 0);
}
} // namespace
