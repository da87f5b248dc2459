/*
 * Checks the render target setup helpers, partly on bare setups and partly through a
 * RecordingGfxDevice. One test corrects a setup directly and reads the captured log, one binds
 * surfaces and reads the resulting setup back from the device's call log, and one uses hooks to
 * feed the device a target and a viewport. The hooks hold the address of a ViewportAnswers record,
 * so changing its fields between calls changes the later answers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetSetupHelpers.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
RenderSurfaceBase MakeSurface(bool color, uint16_t width, uint16_t height, uint32_t flags = 0)
{
    RenderSurfaceBase surface{};
    surface.isColor = color;
    surface.width = width;
    surface.height = height;
    surface.flags = flags;
    return surface;
}

// Walks the whole log and lets each later match overwrite the earlier one, so the last bind wins.
// Without a bind the value-initialised setup comes back, and the caller's expectations have to
// notice that.
RenderTargetSetup LastBoundSetup(const RecordingGfxDevice& device)
{
    RenderTargetSetup setup{};
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpSetRenderTargets)
            setup = call.Get<const RenderTargetSetup&>(0);
    return setup;
}

struct ViewportAnswers
{
    RenderSurfaceBase* target;
    RectInt viewport;
};

// Gives the target for argument 0 and null for other indices. The result is an untyped buffer, so
// the pointer itself is copied into it, not the surface it points to.
void AnswerTarget(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    RenderSurfaceBase* target = call.Get<int>(0) == 0 ? static_cast<ViewportAnswers*>(self)->target : nullptr;
    std::memcpy(result, &target, sizeof(target));
}

void AnswerViewport(void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
{
    std::memcpy(result, &static_cast<ViewportAnswers*>(self)->viewport, sizeof(RectInt));
}
} // namespace

TEST(RenderTargetSetupHelpers, MemorylessActionsAreCorrectedEveryTimeAndWarnedOnce)
{
    RenderSurfaceBase color = MakeSurface(true, 16, 16, kSurfaceMemoryless);
    RenderSurfaceBase depth = MakeSurface(false, 16, 16, kSurfaceMemoryless);
    // Compared as a whole vector, so the order counts: color before depth, and load before store.
    const std::vector<std::string> expected = {
        "Ignoring color surface load action as it is memoryless", "Ignoring color surface store action as it is memoryless",
        "Ignoring depth surface load action as it is memoryless", "Ignoring depth surface store action as it is memoryless"};
    // Setup and log capture are new in each round, so the silence expected in round 1 has to come
    // from state kept between calls, while the actions must still be corrected.
    for (int round = 0; round < 2; ++round)
    {
        RenderTargetSetup setup{};
        setup.colorCount = 1;
        setup.color[0] = &color;
        setup.depth = &depth;
        LogCapture log;
        FixMemorylessLoadStoreActions(setup);
        EXPECT_EQ(setup.colorLoadAction[0], kLoadActionDontCare);
        EXPECT_EQ(setup.colorStoreAction[0], kStoreActionDontCare);
        EXPECT_EQ(setup.depthLoadAction, kLoadActionDontCare);
        EXPECT_EQ(setup.depthStoreAction, kStoreActionDontCare);
        EXPECT_EQ(log.Messages(), round == 0 ? expected : std::vector<std::string>{});
    }

    // Clear on load and a resolve store stay, without a message.
    RenderTargetSetup setup{};
    setup.colorCount = 1;
    setup.color[0] = &color;
    setup.colorLoadAction[0] = kLoadActionClear;
    setup.colorStoreAction[0] = kStoreActionResolve;
    LogCapture log;
    FixMemorylessLoadStoreActions(setup);
    EXPECT_EQ(setup.colorLoadAction[0], kLoadActionClear);
    EXPECT_EQ(setup.colorStoreAction[0], kStoreActionResolve);
    EXPECT_TRUE(log.Messages().empty());
}

TEST(RenderTargetSetupHelpers, PendingActionsAreTakenExceptFromMemorylessSurfaces)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    RenderSurfaceBase plain = MakeSurface(true, 8, 8);
    RenderSurfaceBase memoryless = MakeSurface(true, 8, 8, kSurfaceMemoryless);
    RenderSurfaceBase depth = MakeSurface(false, 8, 8);
    plain.loadAction = kLoadActionClear;
    plain.storeAction = kStoreActionDontCare;
    memoryless.loadAction = kLoadActionClear;
    memoryless.storeAction = kStoreActionDontCare;
    depth.loadAction = kLoadActionDontCare;
    RenderSurfaceBase* colors[] = {&plain, &memoryless};
    SetRenderTargetsFromSurfaces(device, 2, colors, &depth, 1, -1, 0, 0x10);

    const RenderTargetSetup setup = LastBoundSetup(device);
    EXPECT_EQ(setup.colorCount, 2);
    EXPECT_EQ(setup.colorLoadAction[0], kLoadActionClear);
    EXPECT_EQ(setup.colorStoreAction[0], kStoreActionDontCare);
    EXPECT_EQ(setup.depthLoadAction, kLoadActionDontCare);
    EXPECT_EQ(setup.mipLevel, 1);
    EXPECT_EQ(setup.flags, 0x10);
    // Taking an action resets it on the surface, so a clear requested once is not requested again
    // by the next bind. The memoryless surface has to keep both of its actions.
    EXPECT_EQ(plain.loadAction, 0);
    EXPECT_EQ(plain.storeAction, 0);
    EXPECT_EQ(depth.loadAction, 0);
    EXPECT_EQ(memoryless.loadAction, kLoadActionClear);
    EXPECT_EQ(memoryless.storeAction, kStoreActionDontCare);
    EXPECT_EQ(device.GetActiveRenderTargetSelection(1), 1);
}

TEST(RenderTargetSetupHelpers, ViewportCoveringOverMipsAndTinyTargets)
{
    ScopedGfxDeviceEnvironment environment;
    RecordingGfxDevice device;
    RenderSurfaceBase large = MakeSurface(true, 256, 128);
    RenderSurfaceBase tiny = MakeSurface(true, 2, 2);
    ViewportAnswers answers{&large, {}};
    device.SetHook(kGfxOpGetActiveRenderColorSurface, &AnswerTarget, &answers);
    device.SetHook(kGfxOpGetViewport, &AnswerViewport, &answers);
    // A mip's size is the target's size shifted right by the level, but at least 1. For 256 x 128
    // at mip 2 that is 64 x 32, so a 64 x 31 viewport misses one row. The viewport at x = 1 with
    // width 255 reaches the right edge but leaves column 0 uncovered. A 2 x 2 target at mip 3
    // would shift to 0 and counts as 1 x 1.
    const struct
    {
        RenderSurfaceBase* target;
        int mip;
        RectInt viewport;
        bool covers;
    } cases[] = {
        {&large, 2, {0, 0, 64, 32}, true},  {&large, 2, {0, 0, 64, 31}, false}, {&large, 0, {0, 0, 256, 128}, true},
        {&large, 0, {1, 0, 255, 128}, false}, {&tiny, 3, {0, 0, 1, 1}, true},   {&tiny, 0, {0, 0, 1, 1}, false},
    };
    for (const auto& c : cases)
    {
        answers.target = c.target;
        answers.viewport = c.viewport;
        RenderTargetSetup setup{};
        setup.colorCount = 1;
        setup.color[0] = c.target;
        setup.mipLevel = c.mip;
        // The hooks answer for the target and the viewport but not for the mip level. The level
        // reaches the device through this call, which therefore has to come before the check.
        device.ValidateRenderTargets(setup);
        EXPECT_EQ(IsViewportCoveringTarget(device), c.covers) << c.viewport.width << "x" << c.viewport.height << " mip " << c.mip;
    }
}
