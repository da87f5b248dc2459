/*
 * Checks three small helpers: the vertex declaration cache, the dynamic resolution registry and
 * the boot string option. The first two run against a recording device, where counting the
 * recorded calls tells a cache hit from a miss and shows when a surface is reallocated.
 * Declarations and surfaces are made-up addresses that serve for comparison and are never
 * dereferenced here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/VertexDeclarationMRUCache.h"
#include "Runtime/Misc/BootConfig.h"

namespace
{
// Builds layouts that differ in a single field. Clearing the whole struct first, padding included,
// leaves no stray bytes that could make two layouts with the same marker differ.
VertexChannelsInfo MarkedLayout(uint8_t marker)
{
    VertexChannelsInfo layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[13].dimension = marker;
    return layout;
}

// The device answers each new layout with its own declaration address.
void AnswerDeclaration(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    const VertexChannelsInfo& layout = call.Get<const VertexChannelsInfo&>(0);
    // The address encodes the marker, so marker 3 yields 0x1003 and a test can tell which layout
    // an answer belongs to.
    VertexDeclaration* declaration = reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000) + layout.channels[13].dimension);
    std::memcpy(result, &declaration, sizeof(declaration));
}

// Values from 1 up give distinct, non-null addresses 64 bytes apart, for example 128 for 2.
RenderSurfaceBase* FakeSurface(uintptr_t value)
{
    return reinterpret_cast<RenderSurfaceBase*>(value * 64);
}
} // namespace

TEST(VertexDeclarationMRUCache, KeepsTheFourMostRecentLayouts)
{
    RecordingGfxDevice device;
    device.SetHook(kGfxOpGetVertexDeclaration, &AnswerDeclaration, nullptr);
    VertexDeclarationMRUCache cache;
    for (uint8_t i = 1; i <= 5; ++i)
        EXPECT_EQ(reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000) + i), cache.Get(device, MarkedLayout(i)));
    EXPECT_EQ(5, device.CountCalls(kGfxOpGetVertexDeclaration));
    // These four are hits, so the count stays at 5. Asking for layout 1 first would itself evict
    // one of them.
    for (uint8_t i = 2; i <= 5; ++i)
        cache.Get(device, MarkedLayout(i));
    EXPECT_EQ(5, device.CountCalls(kGfxOpGetVertexDeclaration));
    // The first was evicted.
    cache.Get(device, MarkedLayout(1));
    EXPECT_EQ(6, device.CountCalls(kGfxOpGetVertexDeclaration));
}

TEST(VertexDeclarationMRUCache, ACachedLayoutAskedAgainBecomesMostRecent)
{
    RecordingGfxDevice device;
    device.SetHook(kGfxOpGetVertexDeclaration, &AnswerDeclaration, nullptr);
    VertexDeclarationMRUCache cache;
    for (uint8_t i = 1; i <= 4; ++i)
        cache.Get(device, MarkedLayout(i));
    // Recency, newest first, goes from 4, 3, 2, 1 to 1, 4, 3, 2. Evicting by insertion order would
    // instead drop layout 1 when 5 arrives, and the count of 5 below would become 6.
    cache.Get(device, MarkedLayout(1));
    EXPECT_EQ(4, device.CountCalls(kGfxOpGetVertexDeclaration));
    // Layout 2 is now the least recently used and gives way to 5.
    cache.Get(device, MarkedLayout(5));
    cache.Get(device, MarkedLayout(1));
    EXPECT_EQ(5, device.CountCalls(kGfxOpGetVertexDeclaration));
    cache.Get(device, MarkedLayout(2));
    EXPECT_EQ(6, device.CountCalls(kGfxOpGetVertexDeclaration));
}

TEST(VertexDeclarationMRUCache, DeviceHasFourCaches)
{
    RecordingGfxDevice device;
    device.SetHook(kGfxOpGetVertexDeclaration, &AnswerDeclaration, nullptr);
    device.FindVertexDeclaration(MarkedLayout(1), 0);
    // Index 3 misses although index 0 already holds this layout, so the caches share nothing. The
    // repeated request is then a hit, which gives two device calls in total.
    device.FindVertexDeclaration(MarkedLayout(1), 3);
    device.FindVertexDeclaration(MarkedLayout(1), 3);
    EXPECT_EQ(2, device.CountCalls(kGfxOpGetVertexDeclaration));
}

TEST(DynamicResolutionRegistry, ReallocatesSurfacesOnlyOffUnitScale)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    gfxDeviceServicesSeam->currentQualityLevelValue = [] { return 3; };
    RecordingGfxDevice device;
    // Must come before the registry is built, because its constructor already sends the frame data
    // to the current device.
    SetGfxDevice(&device);
    {
        DynamicResolutionRegistry registry;
        ASSERT_EQ(1, device.CountCalls(kGfxOpSetDynamicResolutionData));
        const DynamicResolutionFrameData* frame = device.GetCall(0).Get<const DynamicResolutionFrameData*>(0);
        EXPECT_EQ(1.0f, frame->widthScale);
        EXPECT_EQ(3, frame->qualityLevelValue);

        registry.RegisterSurface(FakeSurface(2));
        registry.RegisterSurface(FakeSurface(1));
        // Registering surface 2 a second time adds nothing, so the count stays at 2.
        registry.RegisterSurface(FakeSurface(2));
        EXPECT_EQ(2u, registry.GetSurfaceCount());
        EXPECT_EQ(0, device.CountCalls(kGfxOpReallocRenderSurface));

        registry.SetScaleFactors(0.5f, 0.75f);
        registry.RegisterSurface(FakeSurface(3));
        // The single call belongs to surface 3. Changing the scale did not reallocate surfaces 1
        // and 2, which were registered before it.
        ASSERT_EQ(1, device.CountCalls(kGfxOpReallocRenderSurface));
        const GfxRecordedCall& realloc = device.GetCall(device.GetCallCount() - 1);
        EXPECT_EQ(FakeSurface(3), realloc.Get<RenderSurfaceBase*>(0));
        EXPECT_EQ(0.5f, realloc.Get<float>(1));
        EXPECT_EQ(0.75f, realloc.Get<float>(2));

        // The flag decides whether leaving the registry also reallocates the surface. Surface 1
        // goes without a call, while surface 3 is put back to scale 1, bringing the total to 2.
        registry.UnregisterSurface(FakeSurface(1), false);
        registry.UnregisterSurface(FakeSurface(3), true);
        EXPECT_EQ(2, device.CountCalls(kGfxOpReallocRenderSurface));
        EXPECT_EQ(1.0f, device.GetCall(device.GetCallCount() - 1).Get<float>(1));
        EXPECT_FALSE(registry.IsRegistered(FakeSurface(3)));
        EXPECT_TRUE(registry.IsRegistered(FakeSurface(2)));
    }
    SetGfxDevice(nullptr);
}

TEST(BootStringOption, GivesTheDefaultWithoutAValue)
{
    BootConfigData config;
    // A key present with a null value counts as having no value, so it gives the default just as
    // an absent key does.
    config.Append("gfx-jobs-sync", nullptr);
    config.Append("other", "wait-for-present");
    EXPECT_STREQ("end-of-frame", BootStringOption(config, "gfx-jobs-sync", "end-of-frame").Get());
    EXPECT_STREQ("wait-for-present", BootStringOption(config, "other", "x").Get());
    // Get takes a value index. The key has one value, at index 0, so index 1 falls back to the
    // default.
    EXPECT_STREQ("x", BootStringOption(config, "other", "x").Get(1));
    EXPECT_STREQ("x", BootStringOption(config, "absent", "x").Get());
}
