/*
 * Checks how a render target clear chooses between a device clear, a scissored device clear and a
 * drawn one, and what the full-screen quad holds. ClearTargetState answers the device's queries
 * through hooks and follows its scissor calls, so a test can set the starting state directly and
 * inspect what is left afterwards. The log supplies the order of calls, which the final state
 * alone cannot show. The quad test uses its own device with a test vertex buffer instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/Tests/TestDynamicVBO.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"

namespace
{
// A device model of the viewport, the scissor state and one active target.
struct ClearTargetState
{
    RenderSurfaceBase target{};
    RectInt viewport{0, 0, 64, 32};
    RectInt scissor{0, 0, 0, 0};
    bool scissorOn = false;

    // Copies raw bytes, so T has to be exactly the type the hooked call returns; a different size
    // would leave the result partly written or write past it.
    template <class T> static void Answer(void* result, const T& value) { std::memcpy(result, &value, sizeof(T)); }

    // The hooks keep a pointer to this object, so it must stay at its address for as long as the
    // device may call them.
    void Install(RecordingGfxDevice& device)
    {
        target.isColor = true;
        target.width = 64;
        target.height = 32;
        device.SetHook(kGfxOpGetActiveRenderColorSurface,
                       [](void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
                       {
                           // Answer needs the pointer itself as its value, not the surface it
                           // points to, hence the local variable.
                           RenderSurfaceBase* surface = &static_cast<ClearTargetState*>(self)->target;
                           Answer(result, surface);
                       },
                       this);
        device.SetHook(kGfxOpGetViewport, [](void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
                       { Answer(result, static_cast<ClearTargetState*>(self)->viewport); }, this);
        device.SetHook(kGfxOpIsScissorEnabled, [](void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
                       { Answer(result, static_cast<ClearTargetState*>(self)->scissorOn); }, this);
        device.SetHook(kGfxOpGetScissorRect, [](void* self, RecordingGfxDevice&, const GfxRecordedCall&, void* result)
                       { Answer(result, static_cast<ClearTargetState*>(self)->scissor); }, this);
        device.SetHook(kGfxOpSetScissorRect,
                       [](void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
                       {
                           auto* state = static_cast<ClearTargetState*>(self);
                           state->scissor = call.Get<const RectInt&>(0);
                           // Setting a rectangle also enables the scissor in this model, so
                           // restoring a disabled scissor takes a separate call.
                           state->scissorOn = true;
                       },
                       this);
        // Only the switch changes; the last rectangle stays, which the partial clear test relies
        // on.
        device.SetHook(kGfxOpDisableScissor, [](void* self, RecordingGfxDevice&, const GfxRecordedCall&, void*)
                       { static_cast<ClearTargetState*>(self)->scissorOn = false; }, this);
    }
};

class RenderTargetClearTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        m_State.Install(m_Device);
    }
    void TearDown() override { SetGfxDevice(nullptr); }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    ClearTargetState m_State;
};
} // namespace

TEST_F(RenderTargetClearTest, ACoveringViewportIsOneDeviceClear)
{
    // The default viewport matches the 64 x 32 target, so no scissor is needed to limit the clear.
    ClearRenderTarget(kClearTargetColor | kClearTargetDepth, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, nullptr);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpClear), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetScissorRect), 0);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDisableScissor), 0);
}

TEST_F(RenderTargetClearTest, APartialClearLeavesTheScissorStateAsItWas)
{
    // Covers only part of the target, so a plain device clear would reach too far.
    m_State.viewport = RectInt(8, 4, 16, 8);
    for (const bool startOn : {false, true})
    {
        // Written straight into the model, so the starting state leaves no calls in the log.
        m_State.scissorOn = startOn;
        m_State.scissor = RectInt(1, 2, 3, 4);
        m_Device.ClearLog();
        ClearRenderTarget(kClearTargetColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0, nullptr);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpClear), 1);
        EXPECT_EQ(m_State.scissorOn, startOn);
        // If the scissor was on, its rectangle must come back. If it was off, switching it off
        // again is enough and the viewport's rectangle remains.
        EXPECT_EQ(m_State.scissor, startOn ? RectInt(1, 2, 3, 4) : RectInt(8, 4, 16, 8));
        // The clear itself ran inside the viewport.
        bool scissoredFirst = false;
        // The search stops at the clear, so a scissor set only afterwards does not count.
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            if (call.GetOperation() == kGfxOpSetScissorRect && call.Get<const RectInt&>(0) == RectInt(8, 4, 16, 8))
                scissoredFirst = true;
            if (call.GetOperation() == kGfxOpClear)
                break;
        }
        EXPECT_TRUE(scissoredFirst) << startOn;
    }
}

TEST_F(RenderTargetClearTest, ClearsTheDeviceCannotDoAreDrawnAndNothingIsDrawnWithoutTheClearShader)
{
    const struct
    {
        bool partialClears;
        bool noDeviceClear;
        RectInt viewport;
    } cases[] = {{false, false, RectInt(0, 0, 32, 32)}, {true, true, RectInt(0, 0, 64, 32)}};
    // The first case has a partial viewport on a device without partial clears; the second has a
    // covering viewport but device clears ruled out. Both must go the drawing way.
    for (const auto& c : cases)
    {
        GetGraphicsCaps().hasPartialViewportClear = c.partialClears;
        GetGraphicsCaps().noDeviceClear = c.noDeviceClear;
        m_State.viewport = c.viewport;
        m_Device.ClearLog();
        ClearRenderTarget(kClearTargetColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0, nullptr);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpClear), 0);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpImmediateBegin), 0);
        // No clear shader is set up here, so the drawn clear has to give up before it changes any
        // matrix.
        EXPECT_EQ(m_Device.CountCalls(kGfxOpSetProjectionMatrix), 0);
    }
}

TEST_F(RenderTargetClearTest, TheFlippedQuadExchangesOnlyV)
{
    TestDynamicVBO::ScopedMaker gfxDeviceServicesSeam;
    TestDynamicVBO::Install(gfxDeviceServicesSeam);
    // Created after the test maker is installed; the fixture's own device already existed by then.
    RecordingGfxDevice device;
    // Five packed floats, 20 bytes, matching the stride checked below; the memcpy depends on this
    // layout.
    struct Vertex
    {
        float x, y, z, u, v;
    };
    std::vector<Vertex> quads[2];
    for (const bool flip : {false, true})
    {
        ASSERT_TRUE(DrawFullScreenQuadBegin(device, flip, Rectf(0.25f, 0.5f, 0.5f, 0.25f)));
        DrawFullScreenQuadEnd(device, 17);
        const TestDynamicVBO::Draw& draw = TestDynamicVBO::Of(device).draws.back();
        // Stops the test before the copy if fewer than 4 vertices were recorded.
        ASSERT_EQ(draw.vertexCount, 4u);
        EXPECT_EQ(draw.vertexStride, 20u);
        EXPECT_EQ(draw.topology, 2);
        quads[flip ? 1 : 0].resize(4);
        std::memcpy(quads[flip ? 1 : 0].data(), draw.vertices.data(), 4 * sizeof(Vertex));
    }
    // The rectangle starts at 0.25, 0.5 with size 0.5 x 0.25, so u runs from 0.25 to 0.75 and v
    // from 0.5 to 0.75. Positions span 0 to 1.
    const float expected[4][5] = {{0, 0, 0.1f, 0.25f, 0.5f}, {0, 1, 0.1f, 0.25f, 0.75f}, {1, 1, 0.1f, 0.75f, 0.75f}, {1, 0, 0.1f, 0.75f, 0.5f}};
    for (int i = 0; i < 4; ++i)
    {
        const Vertex& plain = quads[0][i];
        const Vertex& flipped = quads[1][i];
        EXPECT_EQ((std::vector<float>{plain.x, plain.y, plain.z, plain.u, plain.v}),
                  (std::vector<float>{expected[i][0], expected[i][1], expected[i][2], expected[i][3], expected[i][4]}));
        EXPECT_EQ((std::vector<float>{flipped.x, flipped.y, flipped.z, flipped.u}), (std::vector<float>{plain.x, plain.y, plain.z, plain.u}));
        // i ^ 1 pairs vertex 0 with 1 and 2 with 3, the two ends of each vertical edge. Flipped
        // vertex 0 therefore has v = 0.75 instead of 0.5.
        EXPECT_EQ(flipped.v, expected[i ^ 1][4]);
    }

    // When no vertex memory can be had, begin returns false and the matching end is not called.
    TestDynamicVBO::Of(device).failChunks = true;
    EXPECT_FALSE(DrawFullScreenQuadBegin(device, false, Rectf(0, 0, 1, 1)));
}
