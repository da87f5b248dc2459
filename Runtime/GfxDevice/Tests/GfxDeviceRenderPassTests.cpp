#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A colour or depth record of the size given, owned by the test.
struct TestSurface
{
    RenderSurfaceBase record = {};

    TestSurface(bool color, int width, int height, int samples = 1)
    {
        record.isColor = color;
        record.width = static_cast<uint16_t>(width);
        record.height = static_cast<uint16_t>(height);
        record.samples = static_cast<uint8_t>(samples);
    }
};

RenderPassAttachment Attachment(TestSurface& surface, int load = kLoadActionLoad, int store = kStoreActionStore)
{
    RenderPassAttachment attachment;
    attachment.surface = &surface.record;
    attachment.loadAction = load;
    attachment.storeAction = store;
    return attachment;
}

SubPassDesc SubPass(std::vector<int32_t> colors, std::vector<int32_t> inputs = {}, bool readOnlyDepth = false)
{
    SubPassDesc subPass;
    for (int32_t c : colors)
        subPass.colors.push_back(c);
    for (int32_t i : inputs)
        subPass.inputs.push_back(i);
    subPass.readOnlyDepth = readOnlyDepth;
    return subPass;
}

std::vector<RenderTargetSetup> SetUpsOf(const RecordingGfxDevice& device)
{
    std::vector<RenderTargetSetup> setups;
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpSetRenderTargets)
            setups.push_back(call.Get<const RenderTargetSetup&>(0));
    return setups;
}

// Makes the recording device the main-thread device for the test's length.
class ScopedMainDevice
{
public:
    explicit ScopedMainDevice(GfxDevice& device) { SetGfxDevice(&device); }
    ~ScopedMainDevice() { SetGfxDevice(nullptr); }
    ScopedMainDevice(const ScopedMainDevice&) = delete;
    ScopedMainDevice& operator=(const ScopedMainDevice&) = delete;
};
} // namespace

TEST(RenderSurfaces, MipCountFlagsAndTheFirstActionsFollowTheDescription)
{
    RecordingGfxDevice device;
    device.SetAnswer(kGfxOpCreateColorSurfaceResources, true);
    device.SetAnswer(kGfxOpCreateDepthSurfaceResources, true);
    RenderSurfaceBase* flat = device.CreateRenderColorSurface(TextureID(20), 300, 40, 1, 64, kTexDim2D, kFormatR8_SInt, kSurfaceHasMipMaps);
    RenderSurfaceBase* volume = device.CreateRenderColorSurface(TextureID(21), 16, 8, 1, 64, kTexDim3D, kFormatR8_SInt, kSurfaceHasMipMaps);
    RenderSurfaceBase* memoryless = device.CreateRenderDepthSurface(TextureID(22), 8, 8, 4, 1, kTexDim2D, kFormatR8_SInt, kSurfaceMemoryless);
    EXPECT_EQ(9, flat->mipCount); // 300 -> floor(log2) + 1
    EXPECT_EQ(7, volume->mipCount); // the depth of 64 counts for 3D
    EXPECT_EQ(300, flat->scaledWidth);
    EXPECT_EQ(40, flat->scaledHeight);
    EXPECT_TRUE(flat->isColor);
    EXPECT_FALSE(memoryless->isColor);
    EXPECT_EQ(4, memoryless->samples);
    EXPECT_EQ(0, memoryless->mipCount);
    EXPECT_EQ(kLoadActionDontCare, memoryless->loadAction);
    EXPECT_EQ(kStoreActionDontCare, memoryless->storeAction);
    EXPECT_EQ(kLoadActionDontCare, flat->loadAction);
    EXPECT_EQ(0u, flat->flags & kSurfaceNoBackendObject);
    device.DestroyRenderSurface(flat);
    device.DestroyRenderSurface(volume);
    device.DestroyRenderSurface(memoryless);
    EXPECT_EQ(nullptr, flat);
    EXPECT_EQ(3, device.CountCalls(kGfxOpDestroySurfaceResources));
}

// With the threaded client installed, a back end destroys its surfaces on the
// render thread: the jobs it waits for are its own, never the installed
// client's, whose job list belongs to the main thread.
TEST(RenderSurfaces, ADestroyWaitsForTheJobsOfTheDeviceThatDestroysAndNotOfTheInstalledOne)
{
    RecordingGfxDevice installed;
    RecordingGfxDevice backend;
    ScopedMainDevice main(installed);
    RenderSurfaceBase* surface = backend.CreateRenderColorSurface(TextureID(20), 8, 8, 1, 1, kTexDim2D, kFormatR8_SInt, 0);
    ASSERT_NE(surface, nullptr);
    installed.ClearLog();
    backend.ClearLog();
    backend.DestroyRenderSurface(surface);
    EXPECT_EQ(surface, nullptr);
    EXPECT_EQ(1, backend.CountCalls(kGfxOpWaitForPendingJobs));
    EXPECT_EQ(1, backend.CountCalls(kGfxOpDestroySurfaceResources));
    EXPECT_EQ(0, installed.GetCallCount()) << installed.GetLogText().c_str();
}

TEST(RenderSurfaces, AFailingHookMarksTheRecordWhichStillDestroys)
{
    RecordingGfxDevice device;
    RenderSurfaceBase* surface = device.CreateRenderColorSurface(TextureID(20), 8, 8, 1, 1, kTexDim2D, kFormatR8_SInt, kSurfaceDynamicallyScaled);
    EXPECT_EQ(kSurfaceNoBackendObject, surface->flags & kSurfaceNoBackendObject);
    EXPECT_FALSE(GetDynamicResolutionRegistry().IsRegistered(surface));
    device.DestroyRenderSurface(surface);
    EXPECT_EQ(nullptr, surface);
    EXPECT_EQ(1, device.CountCalls(kGfxOpDeallocRenderSurface));
}

TEST(RenderSurfaces, RegistryMembershipFollowsScalingBackendAndDepthBits)
{
    RecordingGfxDevice device;
    device.SetAnswer(kGfxOpCreateColorSurfaceResources, true);
    device.SetAnswer(kGfxOpCreateDepthSurfaceResources, true);
    struct Case
    {
        bool color;
        uint32_t flags;
        bool registered;
    } cases[] = {
        {true, kSurfaceDynamicallyScaled, true},
        {true, 0, false},
        {true, kSurfaceDynamicallyScaled | kSurfaceNoDynamicResolutionDepth, true},
        {false, kSurfaceDynamicallyScaled, true},
        {false, kSurfaceDynamicallyScaled | kSurfaceNoDynamicResolutionDepth, false},
    };
    DynamicResolutionRegistry& registry = GetDynamicResolutionRegistry();
    const size_t before = registry.GetSurfaceCount();
    for (const Case& c : cases)
    {
        RenderSurfaceBase* surface = c.color ? device.CreateRenderColorSurface(TextureID(30), 8, 8, 1, 1, kTexDim2D, kFormatR8_SInt, c.flags)
                                             : device.CreateRenderDepthSurface(TextureID(30), 8, 8, 1, 1, kTexDim2D, kFormatR8_SInt, c.flags);
        EXPECT_EQ(c.registered, registry.IsRegistered(surface)) << c.color << " " << c.flags;
        RenderSurfaceBase* alias = device.CreateRenderSurfaceAlias(TextureID(31), *surface);
        EXPECT_EQ(c.registered, registry.IsRegistered(alias));
        device.DestroyRenderSurface(alias);
        device.DestroyRenderSurface(surface);
        EXPECT_EQ(before, registry.GetSurfaceCount());
    }
}

TEST(RenderSurfaces, DestroyIgnoresNullAndBackBuffersAndWaitsForPendingJobsFirst)
{
    RecordingGfxDevice device;
    ScopedMainDevice main(device);
    RenderSurfaceBase* none = nullptr;
    device.DestroyRenderSurface(none);
    TestSurface backBuffer(true, 8, 8);
    backBuffer.record.isBackBuffer = true;
    RenderSurfaceBase* backBufferRecord = &backBuffer.record;
    device.DestroyRenderSurface(backBufferRecord);
    EXPECT_EQ(&backBuffer.record, backBufferRecord);
    EXPECT_EQ(0, device.CountCalls(kGfxOpDestroySurfaceResources));
    EXPECT_EQ(0, device.CountCalls(kGfxOpWaitForPendingJobs));

    static std::atomic<bool> s_JobDone{false};
    static bool s_DoneBeforeHook = false;
    s_JobDone = false;
    s_DoneBeforeHook = false;
    device.SetHook(
        kGfxOpDestroySurfaceResources, [](void*, RecordingGfxDevice&, const GfxRecordedCall&, void*) { s_DoneBeforeHook = s_JobDone.load(); },
        nullptr);
    JobFence fence;
    ScheduleJob(fence, [](void*) { s_JobDone = true; }, nullptr);
    device.AddPendingJobFence(fence);
    RenderSurfaceBase* surface = device.CreateRenderColorSurface(TextureID(20), 8, 8, 1, 1, kTexDim2D, kFormatR8_SInt, 0);
    device.ClearLog();
    device.DestroyRenderSurface(surface);
    EXPECT_TRUE(s_DoneBeforeHook);
    const std::string log = device.GetLogText().c_str();
    EXPECT_LT(log.find("WaitForPendingJobs"), log.find("DestroySurfaceResources"));
}

TEST(RenderSurfaces, AnAliasHasTheNewIdAndTheBackEndRegistersIt)
{
    RecordingGfxDevice device;
    device.SetAnswer(kGfxOpCreateColorSurfaceResources, true);
    RenderSurfaceBase* surface = device.CreateRenderColorSurface(TextureID(40), 64, 32, 2, 1, kTexDim2D, kFormatR8_SInt, kSurfaceSRGB);
    device.ClearLog();
    RenderSurfaceBase* alias = device.CreateRenderSurfaceAlias(TextureID(41), *surface);
    EXPECT_NE(surface, alias);
    EXPECT_EQ(TextureID(41), alias->textureID);
    EXPECT_EQ(64, alias->width);
    EXPECT_EQ(2, alias->samples);
    EXPECT_EQ(kSurfaceSRGB, alias->flags);
    ASSERT_EQ(1, device.CountCalls(kGfxOpSetRenderSurfaceTextureID));
    for (const GfxRecordedCall& call : device.GetLog())
        if (call.GetOperation() == kGfxOpSetRenderSurfaceTextureID)
        {
            EXPECT_EQ(alias, call.Get<RenderSurfaceBase*>(0));
            EXPECT_EQ(TextureID(41), call.Get<TextureID>(1));
        }
    device.DestroyRenderSurface(alias);
    device.DestroyRenderSurface(surface);
}

TEST(RenderSurfaces, BackBufferRecordsAreCopiesAndTheQueriesReadActiveSurfaceZero)
{
    RecordingGfxDevice device;
    TestSurface color(true, 320, 200);
    TestSurface depth(false, 320, 200);
    device.SetBackBufferSurfaces(&color.record, &depth.record);
    RenderSurfaceBase* kept = device.GetBackBufferColorSurface();
    ASSERT_NE(nullptr, kept);
    EXPECT_NE(&color.record, kept);
    EXPECT_TRUE(kept->isBackBuffer);
    EXPECT_TRUE(device.GetBackBufferDepthSurface()->isBackBuffer);
    EXPECT_FALSE(color.record.isBackBuffer);
    EXPECT_EQ(320, kept->width);

    device.SetAnswer(kGfxOpGetActiveRenderColorSurface, kept);
    EXPECT_EQ(320, device.GetActiveRenderTargetWidth());
    EXPECT_EQ(200, device.GetActiveRenderTargetHeight());
    EXPECT_TRUE(device.IsActiveRenderTargetBackBuffer());
    device.SetAnswer(kGfxOpGetActiveRenderColorSurface, static_cast<RenderSurfaceBase*>(nullptr));
    EXPECT_EQ(0, device.GetActiveRenderTargetWidth());
    EXPECT_FALSE(device.IsActiveRenderTargetBackBuffer());
}

TEST(RenderTargets, WrongKindsAreRefusedAndAValidSetUpIsStored)
{
    LogCapture capture;
    RecordingGfxDevice device;
    TestSurface color(true, 8, 8);
    TestSurface depth(false, 8, 8);
    RenderTargetSetup setup = {};
    setup.colorCount = 1;
    setup.color[0] = &depth.record;
    setup.cubemapFace = 3;
    setup.mipLevel = 2;
    setup.depthSlice = 5;
    device.SetStateDirty(false);
    device.ValidateRenderTargets(setup);
    setup.color[0] = &color.record;
    setup.depth = &color.record;
    device.ValidateRenderTargets(setup);
    EXPECT_EQ((std::vector<std::string>{"SetRenderTargets: Cannot set a depth surface as a color render target",
                                        "SetRenderTargets: Cannot set a color surface as a depth render target"}),
              capture.Messages(kLogTypeError));
    EXPECT_EQ(-1, device.GetActiveRenderTargetSelection(0));
    EXPECT_EQ(0, device.GetActiveRenderTargetSelection(1));
    EXPECT_FALSE(device.IsStateDirty());
    EXPECT_EQ(0, device.CountCalls(kGfxOpSetRenderTargets));

    setup.depth = &depth.record;
    device.ValidateRenderTargets(setup);
    EXPECT_EQ(3, device.GetActiveRenderTargetSelection(0));
    EXPECT_EQ(2, device.GetActiveRenderTargetSelection(1));
    EXPECT_EQ(5, device.GetActiveRenderTargetSelection(2));
    EXPECT_TRUE(device.IsStateDirty());
    EXPECT_EQ(1, device.CountCalls(kGfxOpSetRenderTargets));
}

TEST(RenderPasses, InvalidDescriptionsAreRefusedWithTheirTexts)
{
    TestSurface color(true, 512, 256);
    TestSurface other(true, 256, 256);
    TestSurface multisampled(true, 512, 256, 4);
    TestSurface depth(false, 512, 256);
    TestSurface empty(true, 0, 0);
    struct Case
    {
        const char* message;
        std::vector<TestSurface*> attachments;
        std::vector<SubPassDesc> subPasses;
        int32_t depthIndex;
    };
    std::vector<SubPassDesc> one;
    one.push_back(SubPass({0}));
    std::vector<SubPassDesc> nine;
    nine.push_back(SubPass({0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<SubPassDesc> colorOutside;
    colorOutside.push_back(SubPass({0}));
    colorOutside.push_back(SubPass({2}));
    std::vector<SubPassDesc> inputOutside;
    inputOutside.push_back(SubPass({0}, {-1}));
    std::vector<SubPassDesc> depthAsColor;
    depthAsColor.push_back(SubPass({1}));
    const Case cases[] = {
        {"BeginRenderPass: No attachments specified", {}, one, -1},
        {"BeginRenderPass: No subpasses specified", {&color}, {}, -1},
        {"BeginRenderPass: Attachment surface == NULL", {&color, nullptr}, one, -1},
        {"BeginRenderPass: Attachment resolutions must match: (512x256) vs (256x256) in attachment 1", {&color, &other}, one, -1},
        {"BeginRenderPass: Attachment resolutions must match: (512x256) vs (256x256) in attachment 2", {&empty, &color, &other}, one, -1},
        {"BeginRenderPass: Attachment AA sample counts must match", {&color, &multisampled}, one, -1},
        {"BeginRenderPass: Cannot use color surface as depth attachment", {&color, &color}, one, 1},
        {"BeginRenderPass: Cannot use depth surface as color attachment", {&color, &depth}, depthAsColor, 1},
        {"BeginRenderPass: Attachment index 2 out of range in subpass 1", {&color, &depth}, colorOutside, 1},
        {"BeginRenderPass: Attachment index -1 out of range in subpass 0", {&color}, inputOutside, -1},
        {"BeginRenderPass: Attachment index 3 out of range in subpass 0", {&color}, one, 3},
        {"BeginRenderPass: Too many color attachments (9) in subpass 0", {&color}, nine, -1},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        RecordingGfxDevice device;
        RenderPassSetup setup;
        for (TestSurface* surface : c.attachments)
        {
            RenderPassAttachment attachment;
            attachment.surface = surface != nullptr ? &surface->record : nullptr;
            setup.attachments.push_back(attachment);
        }
        for (const SubPassDesc& subPass : c.subPasses)
            setup.subPasses.push_back(subPass);
        setup.depthAttachmentIndex = c.depthIndex;
        device.BeginRenderPass(setup);
        EXPECT_EQ((std::vector<std::string>{c.message}), capture.Messages(kLogTypeError));
        EXPECT_EQ(-1, device.GetCurrentSubPassIndex()) << c.message;
        EXPECT_EQ(0u, device.GetRenderPass().attachments.size()) << c.message;
        EXPECT_EQ(0, device.CountCalls(kGfxOpBeginRenderPassImpl)) << c.message;
    }
}

TEST(RenderPasses, ZeroSizedAttachmentsAreNotComparedAndSubpassCallsAreChecked)
{
    LogCapture capture;
    RecordingGfxDevice device;
    TestSurface empty(true, 0, 0);
    TestSurface color(true, 64, 64);
    TestSurface later(true, 0, 0, 8);
    RenderPassSetup setup;
    setup.attachments.push_back(Attachment(empty));
    setup.attachments.push_back(Attachment(color));
    setup.attachments.push_back(Attachment(later));
    setup.subPasses.push_back(SubPass({1}));
    setup.subPasses.push_back(SubPass({1}));

    device.NextSubPass();
    device.EndRenderPass(0);
    device.BeginRenderPass(setup);
    EXPECT_EQ(0, device.GetCurrentSubPassIndex());
    device.NextSubPass();
    EXPECT_EQ(1, device.GetCurrentSubPassIndex());
    device.NextSubPass();
    EXPECT_EQ(1, device.GetCurrentSubPassIndex());
    device.EndRenderPass(7);
    EXPECT_EQ(-1, device.GetCurrentSubPassIndex());
    EXPECT_EQ((std::vector<std::string>{"NextSubPass: Not inside a renderpass", "EndRenderPass: Not inside a renderpass",
                                        "NextSubPass: Already at the last subpass"}),
              capture.Messages(kLogTypeError));
    EXPECT_EQ(1, device.CountCalls(kGfxOpBeginRenderPassImpl));
    EXPECT_EQ(2, device.CountCalls(kGfxOpNextSubPassImpl)); // subpass 0 from the begin, subpass 1
    EXPECT_EQ(1, device.CountCalls(kGfxOpEndRenderPassImpl));
}

TEST(RenderPasses, EmulatedActionsFollowFirstAndLastUse)
{
    // (attachment load, store, subpasses writing it, read as input in, subpass
    // count) -> per subpass the load and store of its use.
    struct Case
    {
        int load;
        int store;
        std::vector<int> writes;
        int inputIn;
        int subPassCount;
        std::vector<std::pair<int, int>> actions; // one per write, in order
    } cases[] = {
        {kLoadActionClear, kStoreActionStore, {0, 1}, -1, 2, {{kLoadActionClear, kStoreActionStore}, {kLoadActionLoad, kStoreActionStore}}},
        // Not needed, but written again later: stored by the first subpass.
        {kLoadActionClear, kStoreActionDontCare, {0, 1}, -1, 2, {{kLoadActionClear, kStoreActionStore}, {kLoadActionLoad, kStoreActionStore}}},
        {kLoadActionDontCare, kStoreActionDontCare, {0}, -1, 1, {{kLoadActionDontCare, kStoreActionDontCare}}},
        {kLoadActionDontCare, kStoreActionDontCare, {0, 2}, -1, 3, {{kLoadActionDontCare, kStoreActionStore}, {kLoadActionLoad, kStoreActionStore}}},
        {kLoadActionDontCare, kStoreActionDontCare, {1}, 2, 3, {{kLoadActionDontCare, kStoreActionStore}}},
        {kLoadActionLoad, kStoreActionResolve, {0}, -1, 1, {{kLoadActionLoad, kStoreActionStore}}},
        {kLoadActionClear, kStoreActionStoreAndResolve, {1}, -1, 2, {{kLoadActionClear, kStoreActionStore}}},
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        TestSurface color(true, 16, 16);
        TestSurface other(true, 16, 16);
        RenderPassSetup setup;
        setup.attachments.push_back(Attachment(color, c.load, c.store));
        setup.attachments.push_back(Attachment(other));
        for (int j = 0; j < c.subPassCount; ++j)
        {
            const bool writes = std::find(c.writes.begin(), c.writes.end(), j) != c.writes.end();
            setup.subPasses.push_back(SubPass(writes ? std::vector<int32_t>{0} : std::vector<int32_t>{1},
                                              j == c.inputIn ? std::vector<int32_t>{0} : std::vector<int32_t>{}));
        }
        device.BeginRenderPass(setup);
        const dynamic_array<SubPassActions>& actions = device.GetSubPassActions();
        ASSERT_EQ(static_cast<size_t>(c.subPassCount), actions.size());
        for (size_t w = 0; w < c.writes.size(); ++w)
        {
            const SubPassActions& subPass = actions[c.writes[w]];
            EXPECT_EQ(c.actions[w].first, subPass.colorLoad[0]) << "load " << c.load << " subpass " << c.writes[w];
            EXPECT_EQ(c.actions[w].second, subPass.colorStore[0]) << "store " << c.store << " subpass " << c.writes[w];
        }
    }
}

TEST(RenderPasses, EachSubpassBecomesATargetSetUpWithItsClearsAndInputs)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    static std::vector<std::pair<int32_t, Texture*>> s_Inputs;
    s_Inputs.clear();
    gfxDeviceServicesSeam->registerShaderPropertyName = [](const char* name) { return name[13] == '0' ? 100 : 101; };
    gfxDeviceServicesSeam->findTextureByID = [](TextureID id) { return reinterpret_cast<Texture*>(uintptr_t(id.m_ID) * 16); };
    gfxDeviceServicesSeam->setGlobalShaderTexture = [](int32_t property, Texture* texture, uint32_t) {
        s_Inputs.emplace_back(property, texture);
    };
    RecordingGfxDevice device;
    TestSurface albedo(true, 32, 32);
    TestSurface normals(true, 32, 32);
    TestSurface depth(false, 32, 32);
    albedo.record.textureID = TextureID(7);
    normals.record.textureID = TextureID(8);
    RenderPassSetup setup;
    setup.attachments.push_back(Attachment(albedo, kLoadActionClear, kStoreActionStore));
    setup.attachments.back().clearValue[0] = 0.25f;
    setup.attachments.back().targetSelection = MakeRenderTargetSelection(4, 3, -1);
    setup.attachments.push_back(Attachment(normals, kLoadActionClear, kStoreActionDontCare));
    setup.attachments.back().clearValue[1] = 0.5f;
    setup.attachments.push_back(Attachment(depth, kLoadActionClear, kStoreActionDontCare));
    setup.attachments.back().SetClearDepthStencil(0.75f, 9);
    setup.depthAttachmentIndex = 2;
    setup.subPasses.push_back(SubPass({0, 1}));
    setup.subPasses.push_back(SubPass({0}, {0, 1}, true));

    device.BeginRenderPass(setup);
    device.NextSubPass();
    const std::vector<RenderTargetSetup> setups = SetUpsOf(device);
    ASSERT_EQ(2u, setups.size());
    EXPECT_EQ(2, setups[0].colorCount);
    EXPECT_EQ(&albedo.record, setups[0].color[0]);
    EXPECT_EQ(&depth.record, setups[0].depth);
    EXPECT_EQ(kRenderTargetFromSubPass, setups[0].flags);
    EXPECT_EQ(kRenderTargetFromSubPass | kRenderTargetReadOnlyDepth, setups[1].flags);
    EXPECT_EQ(4, setups[0].cubemapFace);
    EXPECT_EQ(3, setups[0].mipLevel);
    EXPECT_EQ(-1, setups[0].depthSlice);
    EXPECT_EQ(kLoadActionClear, setups[0].colorLoadAction[0]);
    EXPECT_EQ(kStoreActionStore, setups[0].colorStoreAction[0]);
    // Read as an input later: stored although not needed.
    EXPECT_EQ(kStoreActionStore, setups[0].colorStoreAction[1]);
    EXPECT_EQ(kLoadActionLoad, setups[1].colorLoadAction[0]);
    EXPECT_EQ(kLoadActionClear, setups[0].depthLoadAction);
    EXPECT_EQ(kLoadActionLoad, setups[1].depthLoadAction);

    int clears = 0;
    for (const GfxRecordedCall& call : device.GetLog())
    {
        if (call.GetOperation() != kGfxOpClear)
            continue;
        ++clears;
        EXPECT_EQ(7u, call.Get<uint32_t>(0));
        const ColorRGBAf& color = call.Get<const ColorRGBAf&>(1);
        EXPECT_EQ(0.0f, color.r); // the last clearing colour attachment's
        EXPECT_EQ(0.5f, color.g);
        EXPECT_EQ(0.75f, call.Get<float>(2));
        EXPECT_EQ(9u, call.Get<uint32_t>(3));
    }
    EXPECT_EQ(1, clears);
    EXPECT_EQ((std::vector<std::pair<int32_t, Texture*>>{{100, reinterpret_cast<Texture*>(7 * 16)}, {101, reinterpret_cast<Texture*>(8 * 16)}}),
              s_Inputs);
}

TEST(RenderPasses, ResolveProblemsAreLoggedPerAttachmentAndTheOthersResolve)
{
    LogCapture capture;
    RecordingGfxDevice device;
    // Zero-sized attachments are not compared, so a single-sampled one can
    // join a multisampled pass.
    TestSurface single(true, 0, 0);
    TestSurface target(true, 16, 16);
    TestSurface multisampled(true, 16, 16, 4);
    TestSurface noTarget(true, 16, 16, 4);
    TestSurface depth(false, 16, 16, 4);
    TestSurface depthTarget(false, 16, 16);
    single.record.resolveTarget = &target.record;
    multisampled.record.resolveTarget = &target.record;
    depth.record.resolveTarget = &depthTarget.record;
    RenderPassSetup setup;
    setup.attachments.push_back(Attachment(multisampled, kLoadActionLoad, kStoreActionResolve));
    setup.attachments.push_back(Attachment(noTarget, kLoadActionLoad, kStoreActionStoreAndResolve));
    setup.attachments.push_back(Attachment(single, kLoadActionLoad, kStoreActionResolve));
    setup.attachments.push_back(Attachment(depth, kLoadActionLoad, kStoreActionResolve));
    setup.depthAttachmentIndex = 3;
    setup.subPasses.push_back(SubPass({0, 1, 2}));
    device.BeginRenderPass(setup);
    device.ClearLog();
    device.EndRenderPass(0);
    EXPECT_EQ((std::vector<std::string>{"Error: Attempting to resolve render surface with no resolve target specified.",
                                        "Error: Attempting to resolve a render surface that isn't antialiased."}),
              capture.Messages(kLogTypeError));
    ASSERT_EQ(1, device.CountCalls(kGfxOpResolveColorSurface));
    ASSERT_EQ(1, device.CountCalls(kGfxOpResolveDepthIntoTexture));
    for (const GfxRecordedCall& call : device.GetLog())
    {
        if (call.GetOperation() == kGfxOpResolveColorSurface)
        {
            EXPECT_EQ(&multisampled.record, call.Get<RenderSurfaceBase*>(0));
            EXPECT_EQ(&target.record, call.Get<RenderSurfaceBase*>(1));
        }
        if (call.GetOperation() == kGfxOpResolveDepthIntoTexture)
        {
            EXPECT_EQ(&depthTarget.record, call.Get<RenderSurfaceBase*>(1));
        }
    }
}

TEST(RenderSurfaces, FlipRectForSurface)
{
    TestSurface plain(true, 100, 100);
    TestSurface backBuffer(true, 100, 100);
    backBuffer.record.isBackBuffer = true;
    TestSurface topRows(true, 50, 100);
    topRows.record.flags = kSurfaceRowsFromTop;
    struct Case
    {
        const RenderSurfaceBase* surface;
        RectInt in;
        RectInt out;
    } cases[] = {
        {nullptr, {0, 10, 50, 20}, {0, 10, 50, 20}},
        {&plain.record, {0, 10, 50, 20}, {0, 10, 50, 20}},
        {&backBuffer.record, {0, 10, 50, 20}, {0, 70, 50, 20}},
        {&topRows.record, {5, 0, 7, 100}, {5, 0, 7, 100}},
        // Past the top edge and past the bottom edge: never negative.
        {&backBuffer.record, {0, 90, 10, 30}, {0, 0, 10, 10}},
        {&backBuffer.record, {0, -20, 10, 30}, {0, 90, 10, 30}},
        {&backBuffer.record, {0, 150, 10, 20}, {0, 0, 10, 0}},
        {&backBuffer.record, {0, 10, 10, -30}, {0, 90, 10, 30}},
    };
    for (const Case& c : cases)
    {
        RectInt rect = c.in;
        FlipRectForSurface(c.surface, rect);
        EXPECT_EQ(c.out, rect) << c.in.x << "," << c.in.y << "," << c.in.width << "," << c.in.height << " -> " << rect.x << "," << rect.y
                               << "," << rect.width << "," << rect.height;
    }
}

TEST(RenderSurfaces, TargetSelectionWordsRoundTrip)
{
    const uint32_t every = MakeRenderTargetSelection(-1, 255, -1);
    EXPECT_EQ(0xFFFFFFFFu, every);
    EXPECT_EQ(-1, GetSelectionCubeFace(every));
    EXPECT_EQ(255, GetSelectionMipLevel(every));
    EXPECT_EQ(-1, GetSelectionDepthSlice(every));
    const uint32_t word = MakeRenderTargetSelection(5, 2, 524287);
    EXPECT_EQ(5, GetSelectionCubeFace(word));
    EXPECT_EQ(2, GetSelectionMipLevel(word));
    EXPECT_EQ(524287, GetSelectionDepthSlice(word));
    EXPECT_EQ(-3, GetSelectionDepthSlice(MakeRenderTargetSelection(0, 0, -3)));
}
