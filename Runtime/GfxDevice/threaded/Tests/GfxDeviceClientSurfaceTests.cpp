#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/threaded/Tests/GfxDeviceWorkerTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/StringFormat.h"

// The client's surface records: made, described and bound on the main thread
// at once, their back-end records made and used by the thread that performs
// the back end.
namespace
{
std::string SurfacePointer(const void* pointer)
{
    return Format("%p", pointer).c_str();
}

class GfxDeviceClientSurfaceTest : public GfxDeviceWorkerTest
{
protected:
    void TearDown() override
    {
        GetDynamicResolutionRegistry().SetScaleFactors(1.0f, 1.0f);
        GfxDeviceWorkerTest::TearDown();
    }

    // Performs everything written so far.
    void RunAll()
    {
        Stream().WriteSubmitData();
        while (Stream().GetReadPosition() != Stream().GetWritePosition())
            m_Worker->RunCommand(Stream());
        GfxDeviceWorker::PublishReadPosition(Stream());
    }

    ClientRenderSurface* Alloc(bool color)
    {
        RenderSurfaceBase* surface = m_Client->AllocRenderSurface(color);
        RunAll();
        return ClientSurfaceOf(surface);
    }
};

RenderSurfaceBase s_SurfaceBackColor{};
RenderSurfaceBase s_SurfaceBackDepth{};
std::vector<std::string> s_SurfaceSeen;

void SeeSurfaceTargets(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const RenderTargetSetup& setup = call.Get<const RenderTargetSetup&>(0);
    const RenderSurfaceBase* color = setup.color[0];
    s_SurfaceSeen.push_back(SurfacePointer(color) + " " + SurfacePointer(setup.depth) + " " + SurfacePointer(color != nullptr ? color->resolveTarget : nullptr));
}

void SeeSurfaceDiscard(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    s_SurfaceSeen.push_back(SurfacePointer(call.Get<RenderSurfaceBase*&>(0)));
}

// The pass the back end starts: each attachment's surface and load action,
// each subpass's indices and flag, the depth index.
void SeeRenderPass(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    const RenderPassSetup* setup = call.Get<const RenderPassSetup*>(0);
    std::string text;
    for (const RenderPassAttachment& attachment : setup->attachments)
        text += SurfacePointer(attachment.surface) + Format(":%d:%g ", attachment.loadAction, attachment.clearValue[0]).c_str();
    for (const SubPassDesc& subPass : setup->subPasses)
    {
        text += "[";
        for (int32_t input : subPass.inputs)
            text += Format("i%d", input).c_str();
        for (int32_t color : subPass.colors)
            text += Format("c%d", color).c_str();
        text += subPass.readOnlyDepth ? " ro] " : "] ";
    }
    s_SurfaceSeen.push_back(text + Format("d%d", setup->depthAttachmentIndex).c_str());
}

void FailSurfaceCreation(void*, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
{
    *static_cast<bool*>(result) = false;
}
} // namespace

// A new record is the client's, with the described defaults; the back end's
// record is made by the render thread, which also frees both.
TEST_F(GfxDeviceClientSurfaceTest, RecordsAreMadeAtOnceAndTheirBackEndRecordsByTheRenderThread)
{
    RenderSurfaceBase* surface = m_Client->AllocRenderSurface(true);
    ClientRenderSurface* client = ClientSurfaceOf(surface);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->backingSurface, nullptr);
    EXPECT_EQ(client->samples, 1);
    EXPECT_EQ(client->mipCount, 1);
    EXPECT_EQ(client->dimension, kTexDim2D);
    EXPECT_TRUE(client->isColor);
    EXPECT_FALSE(client->isBackBuffer);
    EXPECT_EQ(client->loadState, 0u);
    EXPECT_EQ(m_Client->GetRenderSurfaceSize(true), sizeof(ClientRenderSurface));
    EXPECT_EQ(m_Client->GetRenderSurfaceSize(false), sizeof(ClientRenderSurface));
    RunAll();
    ASSERT_NE(client->backingSurface, nullptr);
    EXPECT_FALSE(client->backingSurface->isProxy);
    EXPECT_EQ(Calls(), std::vector<std::string>{"AllocRenderSurface(true)"});

    // The description goes to the back end's record when its resources are
    // made, not before.
    client->width = 40;
    client->height = 20;
    client->textureID = TextureID(77);
    m_Backend->ClearLog();
    EXPECT_TRUE(m_Client->CreateColorSurfaceResources(surface, kFormatRGBA8_UNorm));
    EXPECT_EQ(client->backingSurface->width, 0);
    RunAll();
    EXPECT_EQ(client->backingSurface->width, 40);
    EXPECT_EQ(client->backingSurface->height, 20);
    EXPECT_EQ(client->backingSurface->textureID.m_ID, 77u);
    EXPECT_FALSE(client->backingSurface->isProxy);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpCreateColorSurfaceResources), 1);
    // One sample: the back end is not asked for a second texture.
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpEnsureSurfaceTextureID), 0);

    m_Backend->ClearLog();
    RenderSurfaceBase* backend = client->backingSurface;
    m_Client->DeallocRenderSurface(surface);
    RunAll();
    EXPECT_EQ(Calls(), std::vector<std::string>{"DeallocRenderSurface(" + SurfacePointer(backend) + ")"});
}

// A failed creation marks the back end's record on the render thread; the
// client record, the main thread's, is marked only when the caller has the
// answer (forwarded).
TEST_F(GfxDeviceClientSurfaceTest, AFailedCreationMarksTheBackEndRecord)
{
    m_Backend->SetHook(kGfxOpCreateDepthSurfaceResources, &FailSurfaceCreation, nullptr);
    ClientRenderSurface* recorded = Alloc(false);
    EXPECT_TRUE(m_Client->CreateDepthSurfaceResources(recorded, kFormatD32_SFloat));
    RunAll();
    EXPECT_EQ(recorded->flags & kSurfaceNoBackendObject, 0u);
    EXPECT_NE(recorded->backingSurface->flags & kSurfaceNoBackendObject, 0u);
    m_Client->DeallocRenderSurface(recorded);
    RunAll();

    m_Client->BeginThreadAccess();
    RunAll();
    RenderSurfaceBase* forwarded = m_Client->CreateRenderDepthSurface(TextureID(3), 4, 4, 1, 1, kTexDim2D, kFormatD32_SFloat, 0);
    EXPECT_NE(forwarded->flags & kSurfaceNoBackendObject, 0u);
    EXPECT_NE(BackendSurfaceOf(forwarded)->flags & kSurfaceNoBackendObject, 0u);
    m_Client->DestroyRenderSurface(forwarded);
    EXPECT_EQ(forwarded, nullptr);
    m_Client->EndThreadAccess();
    RunAll();
}

// Without the render thread holding the device the back end's record is made
// and used at once.
TEST_F(GfxDeviceClientSurfaceTest, WhileThisThreadHoldsTheDeviceRecordsAreForwarded)
{
    m_Client->BeginThreadAccess();
    RunAll();
    ClientRenderSurface* client = ClientSurfaceOf(m_Client->AllocRenderSurface(true));
    ASSERT_NE(client, nullptr);
    ASSERT_NE(client->backingSurface, nullptr);
    client->width = 8;
    EXPECT_FALSE(m_Client->CreateColorSurfaceResources(client, kFormatRGBA8_UNorm)); // the recording device's answer
    EXPECT_EQ(client->backingSurface->width, 8);
    m_Backend->ClearLog();
    m_Client->UpdateColorSurfaceSetting(client, true);
    EXPECT_EQ(Calls(), std::vector<std::string>{"UpdateColorSurfaceSetting(" + SurfacePointer(client->backingSurface) + ",true)"});
    m_Client->DeallocRenderSurface(client);
    m_Client->EndThreadAccess();
    RunAll();
}

// Copies take the description and the two values, not the back-end record;
// the back end copies its own records.
TEST_F(GfxDeviceClientSurfaceTest, CopiesKeepTheirBackEndRecords)
{
    ClientRenderSurface* source = Alloc(true);
    ClientRenderSurface* destination = Alloc(true);
    source->width = 33;
    source->setting = 4;
    source->loadState = 2;
    RenderSurfaceBase* destinationBackend = destination->backingSurface;
    m_Backend->ClearLog();
    m_Client->CopyRenderSurfaceRecord(destination, source);
    EXPECT_EQ(destination->width, 33);
    EXPECT_EQ(destination->setting, 4u);
    EXPECT_EQ(destination->loadState, 2u);
    EXPECT_EQ(destination->backingSurface, destinationBackend);
    RunAll();
    EXPECT_EQ(Calls(), std::vector<std::string>{"CopyRenderSurfaceRecord(" + SurfacePointer(destinationBackend) + "," +
                                                SurfacePointer(source->backingSurface) + ")"});
    m_Client->DeallocRenderSurface(source);
    m_Client->DeallocRenderSurface(destination);
    RunAll();
}

// A set-up of client records binds their back-end records, the resolve
// target mirrored; null entries and records without a back-end record bind
// the back end's back buffer.
TEST_F(GfxDeviceClientSurfaceTest, TargetsBindTheBackEndRecords)
{
    s_SurfaceBackColor.isColor = true;
    m_Backend->SetAnswer(kGfxOpGetBackBufferColorSurface, &s_SurfaceBackColor);
    m_Backend->SetAnswer(kGfxOpGetBackBufferDepthSurface, &s_SurfaceBackDepth);
    m_Backend->SetHook(kGfxOpSetRenderTargets, &SeeSurfaceTargets, nullptr);
    s_SurfaceSeen.clear();
    ClientRenderSurface* color = Alloc(true);
    ClientRenderSurface* resolved = Alloc(true);
    ClientRenderSurface* depth = Alloc(false);
    color->width = depth->width = resolved->width = 16;
    color->height = depth->height = resolved->height = 16;
    color->resolveTarget = resolved;
    RenderTargetSetup setup = MakeEmptyRenderTargetSetup();
    setup.colorCount = 1;
    setup.color[0] = color;
    setup.depth = depth;
    m_Client->SetRenderTargets(setup);
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), color);
    setup.color[0] = nullptr;
    setup.depth = nullptr;
    m_Client->SetRenderTargets(setup);
    // A record whose back-end record is not made yet.
    ClientRenderSurface pending;
    InitClientRenderSurface(pending, false);
    setup.depth = &pending;
    m_Client->SetRenderTargets(setup);
    RunAll();
    EXPECT_EQ(s_SurfaceSeen, (std::vector<std::string>{
                          SurfacePointer(color->backingSurface) + " " + SurfacePointer(depth->backingSurface) + " " + SurfacePointer(resolved->backingSurface),
                          SurfacePointer(&s_SurfaceBackColor) + " " + SurfacePointer(&s_SurfaceBackDepth) + " " + SurfacePointer(nullptr),
                          SurfacePointer(&s_SurfaceBackColor) + " " + SurfacePointer(&s_SurfaceBackDepth) + " " + SurfacePointer(nullptr)}));
    for (ClientRenderSurface* surface : {color, resolved, depth})
        m_Client->DeallocRenderSurface(surface);
    RunAll();
}

// The active target's size: the client record's, its back-end record's when
// the client's is 0, scaled up (ceiling) when the surface follows dynamic
// resolution.
TEST_F(GfxDeviceClientSurfaceTest, ActiveTargetSizesComeFromTheClientRecord)
{
    ClientRenderSurface* surface = Alloc(true);
    surface->backingSurface->width = 77;
    surface->backingSurface->height = 55;
    struct Case
    {
        uint16_t width;
        bool scaled;
        float scale;
        int expected;
    };
    const Case cases[] = {
        {100, false, 0.5f, 100}, {100, true, 1.0f, 100}, {100, true, 0.5f, 50}, {100, true, 0.333f, 34}, {0, false, 1.0f, 77},
    };
    RenderTargetSetup setup = MakeEmptyRenderTargetSetup();
    m_Client->SetRenderTargets(setup);
    EXPECT_EQ(m_Client->GetActiveRenderTargetWidth(), 0);
    EXPECT_EQ(m_Client->GetActiveRenderTargetHeight(), 0);
    EXPECT_FALSE(m_Client->IsActiveRenderTargetBackBuffer());
    setup.colorCount = 1;
    setup.color[0] = surface;
    m_Client->SetRenderTargets(setup);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Format("%d %d %g", c.width, c.scaled, c.scale).c_str());
        surface->width = c.width;
        surface->flags = c.scaled ? kSurfaceDynamicallyScaled : 0u;
        GetDynamicResolutionRegistry().SetScaleFactors(c.scale, 1.0f);
        EXPECT_EQ(m_Client->GetActiveRenderTargetWidth(), c.expected);
    }
    surface->height = 0;
    EXPECT_EQ(m_Client->GetActiveRenderTargetHeight(), 55);
    EXPECT_FALSE(m_Client->IsActiveRenderTargetBackBuffer());
    setup.color[0] = m_Client->GetBackBufferColorSurface();
    m_Client->SetRenderTargets(setup);
    EXPECT_TRUE(m_Client->IsActiveRenderTargetBackBuffer());
    RunAll();
    m_Client->DeallocRenderSurface(surface);
    RunAll();
}

// Discarding: nothing for a null surface; otherwise the record needs no load
// and the back end discards its own record.
TEST_F(GfxDeviceClientSurfaceTest, DiscardingMarksTheRecordAndDiscardsTheBackEndRecord)
{
    m_Backend->SetHook(kGfxOpDiscardSurfaceContents, &SeeSurfaceDiscard, nullptr);
    s_SurfaceSeen.clear();
    ClientRenderSurface* client = Alloc(true);
    RenderSurfaceBase* none = nullptr;
    const uint32_t before = Stream().GetWritePosition();
    m_Client->DiscardSurfaceContents(none);
    EXPECT_EQ(Stream().GetWritePosition(), before);
    client->loadState = 1;
    RenderSurfaceBase* surface = client;
    m_Client->DiscardSurfaceContents(surface);
    EXPECT_EQ(client->loadState, 0u);
    EXPECT_EQ(client->loadAction, kLoadActionDontCare);
    RunAll();
    EXPECT_EQ(s_SurfaceSeen, std::vector<std::string>{SurfacePointer(client->backingSurface)});
    m_Client->DeallocRenderSurface(client);
    RunAll();
}

// While the frame timing is open: clears mark targets cleared, draws mark
// them drawn, a target left behind with contents is marked so; the frame's
// start and finish reset the back buffer's records.
TEST_F(GfxDeviceClientSurfaceTest, LoadStatesFollowTheFrameWhileItsTimingIsOpen)
{
    ClientRenderSurface* color = Alloc(true);
    ClientRenderSurface* depth = Alloc(false);
    ClientRenderSurface* back = ClientSurfaceOf(m_Client->GetBackBufferColorSurface());
    ASSERT_NE(back, nullptr);
    RenderTargetSetup setup = MakeEmptyRenderTargetSetup();
    setup.colorCount = 1;
    setup.color[0] = color;
    setup.depth = depth;
    m_Client->SetRenderTargets(setup);
    // Timing closed: nothing is marked.
    m_Client->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    m_Client->SetBuiltinPerDrawConstants();
    EXPECT_EQ(color->loadState, 0u);

    m_Client->BeginFrameStatsTimer();
    m_Client->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    EXPECT_EQ(color->loadState, 1u);
    EXPECT_EQ(depth->loadState, 0u);
    m_Client->Clear(2, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    EXPECT_EQ(depth->loadState, 1u);
    m_Client->SetBuiltinPerDrawConstants();
    EXPECT_EQ(color->loadState, 2u);
    EXPECT_EQ(depth->loadState, 2u);
    // The colour stays a target, the depth is left.
    setup.depth = nullptr;
    m_Client->SetRenderTargets(setup);
    EXPECT_EQ(color->loadState, 2u);
    EXPECT_EQ(depth->loadState, 3u);
    m_Client->ClearLoadFlagOfSurface(nullptr);
    m_Client->ClearLoadFlagOfActiveTargets();
    EXPECT_EQ(color->loadState, 0u);
    EXPECT_EQ(depth->loadState, 3u);
    m_Client->ClearLoadFlagOfSurface(depth);
    EXPECT_EQ(depth->loadState, 0u);

    setup.color[0] = back;
    m_Client->SetRenderTargets(setup);
    m_Client->SetBuiltinPerDrawConstants();
    EXPECT_EQ(back->loadState, 2u);
    m_Client->FinishRendering();
    EXPECT_EQ(back->loadState, 0u);
    m_Client->SetBuiltinPerDrawConstants();
    m_Client->BeginFrameStatsTimer();
    EXPECT_EQ(back->loadState, 0u);
    m_Client->EndFrameStatsTimer();
    RunAll();
    m_Client->DeallocRenderSurface(color);
    m_Client->DeallocRenderSurface(depth);
    RunAll();
}

// The back buffer's records are the client's; the back end's records behind
// them follow its back-buffer changes.
TEST_F(GfxDeviceClientSurfaceTest, BackBufferRecordsFollowTheBackEnd)
{
    RenderSurfaceBase* color = m_Client->GetBackBufferColorSurface();
    RenderSurfaceBase* depth = m_Client->GetBackBufferDepthSurface();
    ASSERT_NE(ClientSurfaceOf(color), nullptr);
    ASSERT_NE(ClientSurfaceOf(depth), nullptr);
    EXPECT_TRUE(color->isBackBuffer);
    EXPECT_TRUE(color->isColor);
    EXPECT_FALSE(depth->isColor);
    EXPECT_EQ(color->width, 0);
    EXPECT_EQ(ClientSurfaceOf(color)->backingSurface, nullptr); // the recording device has none

    m_Backend->SetAnswer(kGfxOpGetBackBufferColorSurface, &s_SurfaceBackColor);
    m_Backend->SetAnswer(kGfxOpGetBackBufferDepthSurface, &s_SurfaceBackDepth);
    m_Client->OnBackBufferSurfacesChanged(reinterpret_cast<void*>(uintptr_t(0x500)));
    EXPECT_EQ(ClientSurfaceOf(color)->backingSurface, nullptr);
    RunAll();
    EXPECT_EQ(ClientSurfaceOf(color)->backingSurface, &s_SurfaceBackColor);
    EXPECT_EQ(ClientSurfaceOf(depth)->backingSurface, &s_SurfaceBackDepth);

    RenderSurfaceBase other{};
    m_Backend->SetAnswer(kGfxOpGetBackBufferColorSurface, &other);
    EXPECT_EQ(m_Client->QueryBackBufferState(1), 1);
    RunAll();
    EXPECT_EQ(ClientSurfaceOf(color)->backingSurface, &other);
    EXPECT_EQ(m_Client->GetBackBufferColorSurface(), color);

    // New back-buffer surfaces: the client record takes the description and
    // keeps its back-end record, which takes the given one's.
    ClientRenderSurface* given = Alloc(true);
    given->width = 320;
    given->backingSurface->width = 320;
    m_Backend->ClearLog();
    m_Client->SetBackBufferSurfaces(given, nullptr);
    EXPECT_EQ(color->width, 320);
    EXPECT_TRUE(color->isBackBuffer);
    EXPECT_TRUE(color->isProxy);
    EXPECT_EQ(ClientSurfaceOf(color)->backingSurface, &other);
    RunAll();
    EXPECT_EQ(other.width, 320);
    EXPECT_TRUE(other.isBackBuffer);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpSetBackBufferSurfaces), 1);
    m_Client->DeallocRenderSurface(given);
    RunAll();
}

// The engine reads a target's size and pending actions from the client's
// records (whether a clear covers the back buffer, the actions of its first
// binding): the back buffer's records take the back end's description when
// the back end is handed over and after a back-buffer change it waits for,
// and stay the client's proxies with their own roles.
TEST_F(GfxDeviceClientSurfaceTest, BackBufferRecordsTakeTheBackEndsDescription)
{
    static RenderSurfaceBase s_Color{}, s_Depth{}, s_Resolve{};
    for (RenderSurfaceBase* record : {&s_Color, &s_Depth})
    {
        record->width = record->scaledWidth = 320;
        record->height = record->scaledHeight = 240;
        record->samples = 1;
        record->mipCount = 1;
        record->dimension = kTexDim2D;
        record->loadAction = kLoadActionClear;
        record->storeAction = kStoreActionStore;
        record->isBackBuffer = true;
    }
    s_Color.isColor = true;
    s_Color.resolveTarget = &s_Resolve;
    m_Backend->SetAnswer(kGfxOpGetBackBufferColorSurface, &s_Color);
    m_Backend->SetAnswer(kGfxOpGetBackBufferDepthSurface, &s_Depth);
    m_Client->SetRealGfxDevice(m_Backend);

    RenderSurfaceBase* color = m_Client->GetBackBufferColorSurface();
    RenderSurfaceBase* depth = m_Client->GetBackBufferDepthSurface();
    ASSERT_NE(color, &s_Color);
    ASSERT_NE(ClientSurfaceOf(color), nullptr);
    ASSERT_NE(ClientSurfaceOf(depth), nullptr);
    EXPECT_EQ(ClientSurfaceOf(color)->backingSurface, &s_Color);
    EXPECT_EQ(ClientSurfaceOf(depth)->backingSurface, &s_Depth);
    struct Case
    {
        const char* name;
        const RenderSurfaceBase* record;
        bool isColor;
    };
    for (const Case& c : {Case{"color", color, true}, Case{"depth", depth, false}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.record->width, 320);
        EXPECT_EQ(c.record->height, 240);
        EXPECT_EQ(c.record->scaledWidth, 320);
        EXPECT_EQ(c.record->scaledHeight, 240);
        EXPECT_EQ(c.record->loadAction, kLoadActionClear);
        EXPECT_EQ(c.record->isColor, c.isColor);
        EXPECT_TRUE(c.record->isBackBuffer);
        EXPECT_TRUE(c.record->isProxy);
        EXPECT_EQ(c.record->resolveTarget, nullptr);
    }
    EXPECT_FALSE(s_Color.isProxy);

    // Bound, the back buffer is answered at its size from the client's record.
    RenderTargetSetup setup{};
    setup.colorCount = 1;
    setup.color[0] = color;
    setup.depth = depth;
    m_Client->SetRenderTargets(setup);
    EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0)->width, 320);

    // The back end's back buffer changes size; the change is waited for and
    // the records follow it.
    s_Color.width = s_Color.scaledWidth = s_Depth.width = s_Depth.scaledWidth = 640;
    m_Client->OnBackBufferSurfacesChanged(nullptr);
    RunAll();
    EXPECT_EQ(color->width, 640);
    EXPECT_EQ(depth->scaledWidth, 640);
    EXPECT_EQ(color->height, 240);
    EXPECT_TRUE(color->isColor);
    EXPECT_EQ(color->resolveTarget, nullptr);
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpOnBackBufferSurfacesChanged), 1);
}

// Resource proxies are client records that stand for another record.
TEST_F(GfxDeviceClientSurfaceTest, ResourceProxiesStandForTheirSource)
{
    RenderSurfaceBase* proxy = m_Client->CreateResourceProxy();
    ClientRenderSurface* record = ClientSurfaceOf(proxy);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->isColor);
    EXPECT_EQ(record->samples, 1);
    EXPECT_EQ(record->backingSurface, nullptr);
    RenderSurfaceBase source{};
    source.width = 12;
    source.isColor = true;
    record->loadState = 2;
    m_Client->CopyResourceProxy(proxy, &source, 9);
    EXPECT_EQ(record->width, 12);
    EXPECT_TRUE(record->isProxy);
    EXPECT_EQ(record->backingSurface, &source);
    EXPECT_EQ(record->setting, 9u);
    EXPECT_EQ(record->loadState, 0u);
    EXPECT_EQ(ResolveRenderSurfaceProxy(proxy), &source);
    m_Client->ReleaseResourceProxy(proxy);
    EXPECT_EQ(proxy, nullptr);
    EXPECT_EQ(Stream().GetWritePosition(), Stream().GetReadPosition());
}

namespace
{
RenderSurfaceBase* s_PluginSurface = nullptr;

void SeePluginSurface(int, void* data)
{
    std::memcpy(&s_PluginSurface, static_cast<const uint8_t*>(data) + 8, sizeof(s_PluginSurface));
}
} // namespace

// A plug-in data event's surface reaches the callback as the back end's
// record, recorded or forwarded.
TEST_F(GfxDeviceClientSurfaceTest, PluginDataEventsCarryTheBackEndRecord)
{
    ClientRenderSurface* surface = Alloc(true);
    uint8_t record[32] = {};
    RenderSurfaceBase* field = surface;
    std::memcpy(record + 8, &field, sizeof(field));
    s_PluginSurface = nullptr;
    m_Client->IssuePluginDataEvent(&SeePluginSurface, record);
    RunAll();
    EXPECT_EQ(s_PluginSurface, surface->backingSurface);
    s_PluginSurface = nullptr;
    m_Client->BeginThreadAccess();
    RunAll();
    m_Client->IssuePluginDataEvent(&SeePluginSurface, record);
    m_Client->EndThreadAccess();
    EXPECT_EQ(s_PluginSurface, surface->backingSurface);
    m_Client->DeallocRenderSurface(surface);
    RunAll();
}

// Texture ids come from the pool on the calling thread, a loading thread
// too: nothing is written for the render thread and the back end is not
// asked (a round trip from a second thread would write into the main
// thread's stream).
TEST_F(GfxDeviceClientSurfaceTest, TextureIdsComeFromThePoolOnTheCallingThread)
{
    const uint32_t before = Stream().GetWritePosition();
    TextureID fromLoader;
    std::thread loader([&] { fromLoader = m_Client->CreateTextureID(); });
    loader.join();
    const TextureID fromMain = m_Client->CreateTextureID();
    EXPECT_NE(fromLoader.m_ID, 0u);
    EXPECT_NE(fromMain.m_ID, fromLoader.m_ID);
    m_Client->FreeTextureID(fromLoader);
    m_Client->FreeTextureID(fromMain);
    RenderSurfaceBase* surface = nullptr;
    m_Client->EnsureSurfaceTextureID(surface, kFormatRGBA8_UNorm);
    EXPECT_EQ(Stream().GetWritePosition(), before);
    EXPECT_TRUE(Calls().empty());
}

// The back end's record takes the description the client record had when the
// operation was called, though the main thread changes the record before the
// render thread performs it (an alias takes its new id right after).
TEST_F(GfxDeviceClientSurfaceTest, TheBackEndRecordTakesTheDescriptionAtTheCall)
{
    ClientRenderSurface* surface = Alloc(true);
    surface->textureID = TextureID(21);
    surface->width = 16;
    m_Client->SetRenderSurfaceTextureID(surface, TextureID(22));
    surface->textureID = TextureID(22);
    m_Client->CreateColorSurfaceResources(surface, kFormatRGBA8_UNorm);
    surface->width = 99;
    surface->loadAction = kLoadActionDontCare;
    std::vector<uint32_t> seen;
    m_Backend->SetHook(
        kGfxOpSetRenderSurfaceTextureID,
        [](void* userData, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
        {
            static_cast<std::vector<uint32_t>*>(userData)->push_back(call.Get<RenderSurfaceBase*>(0)->textureID.m_ID);
            static_cast<std::vector<uint32_t>*>(userData)->push_back(call.Get<TextureID>(1).m_ID);
        },
        &seen);
    RunAll();
    EXPECT_EQ(seen, (std::vector<uint32_t>{21, 22}));
    EXPECT_EQ(surface->backingSurface->textureID.m_ID, 22u);
    EXPECT_EQ(surface->backingSurface->width, 16);
    EXPECT_EQ(surface->backingSurface->loadAction, kLoadActionLoad);
    m_Client->DeallocRenderSurface(surface);
    RunAll();
}

// With native passes the pass travels as one command, its subpasses' index
// arrays nested in it, and the back end starts it on its own records; the
// next subpass and the end follow as commands. Forwarded (this thread holding
// the device) the back end gets the same description.
TEST_F(GfxDeviceClientSurfaceTest, NativeRenderPassesAreRecordedWithTheBackEndRecords)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedNative = caps.hasNativeRenderPass;
    caps.hasNativeRenderPass = true;
    m_Backend->SetHook(kGfxOpBeginRenderPassImpl, &SeeRenderPass, nullptr);
    ClientRenderSurface* color = Alloc(true);
    ClientRenderSurface* gbuffer = Alloc(true);
    ClientRenderSurface* depth = Alloc(false);
    for (ClientRenderSurface* surface : {color, gbuffer, depth})
    {
        surface->width = surface->backingSurface->width = 16;
        surface->height = surface->backingSurface->height = 8;
        surface->samples = surface->backingSurface->samples = 1;
        surface->backingSurface->isColor = surface->isColor;
    }
    RenderPassSetup pass;
    for (ClientRenderSurface* surface : {depth, color, gbuffer})
    {
        RenderPassAttachment& attachment = pass.attachments.emplace_back();
        attachment.surface = surface;
        attachment.loadAction = kLoadActionClear;
        attachment.clearValue[0] = surface == depth ? 1.0f : 0.25f;
    }
    pass.depthAttachmentIndex = 0;
    SubPassDesc& first = pass.subPasses.emplace_back();
    first.colors.push_back(2);
    SubPassDesc& second = pass.subPasses.emplace_back();
    second.inputs.push_back(2);
    second.inputs.push_back(0);
    second.colors.push_back(1);
    second.readOnlyDepth = true;
    const std::string expected = SurfacePointer(depth->backingSurface) + ":1:1 " + SurfacePointer(color->backingSurface) + ":1:0.25 " +
                                 SurfacePointer(gbuffer->backingSurface) + ":1:0.25 [c2] [i2i0c1 ro] d0";

    struct Case
    {
        const char* name;
        bool forwarded;
    };
    for (const Case& c : {Case{"recorded", false}, Case{"forwarded", true}})
    {
        SCOPED_TRACE(c.name);
        s_SurfaceSeen.clear();
        if (c.forwarded)
        {
            m_Client->BeginThreadAccess();
            RunAll();
        }
        m_Backend->ClearLog();
        const uint32_t before = Stream().GetWritePosition();
        m_Client->BeginRenderPass(pass);
        if (!c.forwarded)
        {
            // The marks give the command's bytes, the nested arrays included.
            const uint8_t* command = Stream().GetRingBase() + before;
            EXPECT_EQ(GetGfxCommandBytes(kGfxCommandBeginRenderPass, command, before, Stream().GetBlockLimit()),
                      Stream().GetWritePosition() - before);
            EXPECT_TRUE(Calls().empty());
        }
        EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), gbuffer);
        m_Client->NextSubPass();
        EXPECT_EQ(m_Client->GetActiveRenderColorSurface(0), color);
        EXPECT_EQ(m_Client->GetActiveRenderColorSurface(1), nullptr);
        m_Client->EndRenderPass(0);
        if (c.forwarded)
            m_Client->EndThreadAccess();
        RunAll();
        EXPECT_EQ(s_SurfaceSeen, std::vector<std::string>{expected});
        EXPECT_EQ(m_Backend->CountCalls(kGfxOpBeginRenderPassImpl), 1);
        EXPECT_EQ(m_Backend->CountCalls(kGfxOpNextSubPassImpl), 1);
        EXPECT_EQ(m_Backend->CountCalls(kGfxOpEndRenderPassImpl), 1);
        // Nothing of the pass binds targets on the client's side.
        EXPECT_EQ(m_Backend->CountCalls(kGfxOpSetRenderTargets), 0);
    }
    // Ending a pass that is not open is refused before anything is recorded.
    m_Backend->ClearLog();
    {
        LogCapture log;
        m_Client->EndRenderPass(0);
        RunAll();
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"EndRenderPass: Not inside a renderpass"});
    }
    EXPECT_EQ(m_Backend->CountCalls(kGfxOpEndRenderPassImpl), 0);
    for (ClientRenderSurface* surface : {color, gbuffer, depth})
        m_Client->DeallocRenderSurface(surface);
    RunAll();
    caps.hasNativeRenderPass = savedNative;
}

// Before a surface's resources are made the back end may give it a second
// texture: a multisampled surface is handed to it on this thread, inside a
// round trip while the render thread holds the device; a surface of one
// sample only when the call is forwarded anyway.
TEST_F(GfxDeviceClientSurfaceTest, OnlyMultisampledSurfacesCostARoundTripBeforeTheirResources)
{
    struct Case
    {
        int samples;
        bool holdDevice;
        int backendCalls;
        int roundTrips;
    };
    const Case cases[] = {{1, false, 0, 0}, {4, false, 1, 1}, {1, true, 1, 0}, {4, true, 1, 0}};
    for (const Case& c : cases)
    {
        ClientRenderSurface* surface = Alloc(true);
        RunAll();
        surface->samples = c.samples;
        if (c.holdDevice)
        {
            m_Client->BeginThreadAccess();
            RunAll();
        }
        m_Backend->ClearLog();
        const uint32_t before = Stream().GetWritePosition();
        m_Client->CreateColorSurfaceResources(surface, kFormatRGBA8_UNorm);
        EXPECT_EQ(m_Backend->CountCalls(kGfxOpEnsureSurfaceTextureID), c.backendCalls) << c.samples << c.holdDevice;
        // A round trip writes the two hand-over commands before the creation.
        EXPECT_EQ(m_Backend->CountCalls(kGfxOpBeginThreadAccess), c.roundTrips) << c.samples << c.holdDevice;
        if (c.holdDevice)
        {
            m_Client->EndThreadAccess();
        }
        else
        {
            EXPECT_GT(Stream().GetWritePosition(), before);
        }
        RunAll();
        m_Client->DeallocRenderSurface(surface);
        RunAll();
    }
}
