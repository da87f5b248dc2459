/*
 * Sets winding, raster, stencil and depth state, clears targets and counts draw statistics, then
 * compares the fake's call log and the device's records with what each step should give. Much of
 * it concerns work left out: a repeated state sends no GL, a derived state is made once and found
 * again, and a stencil clear is skipped while its result is already there. Because the device
 * remembers what it set, a test first brings it to a known state, then clears the log and only
 * then makes the calls it counts.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Runtime/GfxDevice/opengles/Tests/GfxDeviceGLESTestSupport.h"

namespace
{
class GfxDeviceGLESStateTest : public GfxDeviceGLESFakeTest
{
};

TEST_F(GfxDeviceGLESStateTest, WindingFollowsInvertedWindingAndProjectionFlip)
{
    struct Case
    {
        bool flipped;
        bool inverted;
        GLenum face;
    };
    // The front face is counter-clockwise when exactly one of the two settings is on, and
    // clockwise when both or neither are.
    for (const Case& c : {Case{true, false, GL_CCW}, Case{true, true, GL_CW}, Case{false, true, GL_CCW}, Case{false, false, GL_CW}})
    {
        // Starting from the opposite of both values makes each setter below a real change that
        // sends one glFrontFace. For flipped and not inverted the calls are GL_CW and then GL_CCW,
        // and the last one decides.
        device->SetInvertedWinding(!c.inverted);
        device->SetProjectionFlipped(!c.flipped);
        fake->ClearLog();
        device->SetInvertedWinding(c.inverted);
        device->SetProjectionFlipped(c.flipped);
        const std::vector<fakegl::Call> faces = fake->CallsOf("glFrontFace");
        ASSERT_EQ(faces.size(), 2u);
        EXPECT_EQ(faces.back().args[0], c.face) << c.flipped << c.inverted;
        fake->ClearLog();
        device->SetProjectionFlipped(c.flipped);
        EXPECT_EQ(fake->Count("glFrontFace"), 0);
    }
}

TEST_F(GfxDeviceGLESStateTest, DepthBiasDerivesOneRasterStatePerSumAndZeroUsesTheStateAsGiven)
{
    const DeviceRasterState* raster = device->CreateRasterState(GfxRasterState{2, 1, 0.5f, 1, {}});
    DeviceStateRecordGLES& state = device->GetState();
    const size_t before = state.rasterStates.size();
    device->SetRasterState(raster);
    EXPECT_EQ(state.rasterState, raster);
    // The bias is added to that of the state: 1 + 2 = 3, and 0.5 + 1 = 1.5 for the slope. The sums
    // go into a derived state object, which the next SetRasterState makes current.
    device->SetDepthBias(2.0f, 1.0f);
    fake->ClearLog();
    device->SetRasterState(raster);
    EXPECT_EQ(state.rasterStates.size(), before + 1);
    EXPECT_NE(state.rasterState, raster);
    EXPECT_EQ(state.rasterState->sourceState.depthBias, 3);
    EXPECT_EQ(state.rasterState->sourceState.slopeScaledDepthBias, 1.5f);
    ASSERT_EQ(fake->Count("glPolygonOffset"), 1);
    // Away from the viewer: negated where depth runs reversed.
    const double away = device->GetApi().GetCaps().usesReverseZ ? -1.0 : 1.0;
    // glPolygonOffset takes the slope factor first and the constant units second, the reverse of
    // SetDepthBias.
    EXPECT_EQ(fake->CallsOf("glPolygonOffset")[0].args[0], 1.5 * away);
    EXPECT_EQ(fake->CallsOf("glPolygonOffset")[0].args[1], 3.0 * away);
    // The same sums find the derived state made before, so the list does not grow with repeated
    // calls.
    device->SetRasterState(raster);
    EXPECT_EQ(state.rasterStates.size(), before + 1);
    device->SetDepthBias(0.0f, 0.0f);
    device->SetRasterState(raster);
    EXPECT_EQ(state.rasterState, raster);
}

TEST_F(GfxDeviceGLESStateTest, TheSameStateObjectTwiceIssuesNoGL)
{
    const DeviceStencilState* stencil = device->CreateStencilState(GfxStencilState{1, 0xFF, 0x0F, 0, 3, 2, 1, 1, 8, 1, 1, 1});
    const DeviceRasterState* raster = device->CreateRasterState(GfxRasterState{1, 0, 0.0f, 1, {}});
    // An equal description returns the object made before, so the same state always has the same
    // address.
    EXPECT_EQ(device->CreateStencilState(GfxStencilState{1, 0xFF, 0x0F, 0, 3, 2, 1, 1, 8, 1, 1, 1}), stencil);
    device->SetStencilState(stencil, 4);
    device->SetRasterState(raster);
    fake->ClearLog();
    device->SetStencilState(stencil, 4);
    device->SetRasterState(raster);
    EXPECT_EQ(fake->TotalCalls(), 0);
    // The reference value is passed beside the state object, so the same object with 5 in place of
    // 4 still has to reach GL.
    device->SetStencilState(stencil, 5);
    EXPECT_GT(fake->TotalCalls(), 0);
}

TEST_F(GfxDeviceGLESStateTest, ClearWithDepthWritesOffDerivesOneWritableStateAndReusesIt)
{
    DeviceStateRecordGLES& state = device->GetState();
    // Depth writes are off and the comparison is 5. GL applies the depth mask to glClear, so depth
    // would stay untouched unless a state with writes on is set first; that state keeps the
    // comparison.
    device->SetDepthState(device->CreateDepthState(GfxDepthState{0, 5}));
    const size_t before = state.depthStates.size();
    fake->ClearLog();
    device->Clear(2, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    EXPECT_EQ(state.depthStates.size(), before + 1);
    EXPECT_EQ(state.depthState->sourceState.depthWrite, 1);
    EXPECT_EQ(state.depthState->sourceState.depthFunc, 5);
    ASSERT_EQ(fake->Count("glClear"), 1);
    EXPECT_EQ(fake->CallsOf("glClear")[0].args[0], GL_DEPTH_BUFFER_BIT);
    // The clear left the writable state current. Setting the read-only one again makes the second
    // clear need the derived state once more, and it must be found rather than added.
    device->SetDepthState(device->CreateDepthState(GfxDepthState{0, 5}));
    device->Clear(2, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    EXPECT_EQ(state.depthStates.size(), before + 1);
}

TEST_F(GfxDeviceGLESStateTest, ClearBitsForEachKind)
{
    struct Case
    {
        uint32_t flags;
        GLbitfield bits;
    };
    // Flag 1 clears colour, 2 depth and 4 stencil. They combine into a single glClear: 7 gives
    // 0x4000 | 0x100 | 0x400 = 0x4500.
    for (const Case& c : {Case{1, 0x4000}, Case{2, 0x100}, Case{4, 0x400}, Case{7, 0x4500}})
    {
        fake->ClearLog();
        device->Clear(c.flags, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 3);
        ASSERT_EQ(fake->Count("glClear"), 1) << c.flags;
        EXPECT_EQ(fake->CallsOf("glClear")[0].args[0], c.bits) << c.flags;
    }
}

// A stencil-only clear to the value a clear of the whole target left, with
// nothing since that could change a stencil value, issues no GL clear; every
// step that could change or lose the stencil's contents issues it again.
TEST_F(GfxDeviceGLESStateTest, StencilClearIsSkippedOnlyWhileTheWholeStencilHoldsItsValue)
{
    RenderSurfaceBase* color = ColorSurface(64, 32);
    RenderSurfaceBase* depth = DepthSurface(64, 32);
    RenderSurfaceBase* otherColor = ColorSurface(64, 32);
    RenderSurfaceBase* otherDepth = DepthSurface(64, 32);
    // Of these four states only replaces can change a stencil value. The operations of testsOnly
    // are all 0, masked has operations but a write mask of 0x00, and off has them with the test
    // disabled.
    const DeviceStencilState* testsOnly = device->CreateStencilState(GfxStencilState{1, 0xFF, 0xFF, 0, 3, 0, 0, 0, 3, 0, 0, 0});
    const DeviceStencilState* replaces = device->CreateStencilState(GfxStencilState{1, 0xFF, 0xFF, 0, 8, 0, 0, 0, 8, 2, 0, 0});
    const DeviceStencilState* masked = device->CreateStencilState(GfxStencilState{1, 0xFF, 0x00, 0, 8, 2, 2, 2, 8, 2, 2, 2});
    const DeviceStencilState* off = device->CreateStencilState(GfxStencilState{0, 0xFF, 0xFF, 0, 8, 2, 2, 2, 8, 2, 2, 2});
    struct Case
    {
        const char* name;
        // Runs ahead of the full clear, while between runs after it and before the stencil clear
        // that is counted. Both are std::function because the lambdas capture the test's locals.
        std::function<void()> before;
        std::function<void()> between;
        uint32_t stencil;
        int clears;
    };
    const Case cases[] = {
        {"nothing between", [] {}, [] {}, 0, 0},
        {"another value", [] {}, [] {}, 3, 1},
        {"a state that tests and keeps", [] {}, [&] { device->SetStencilState(testsOnly, 1); }, 0, 0},
        {"a state that writes nothing", [] {}, [&] { device->SetStencilState(masked, 1); }, 0, 0},
        {"the test off", [] {}, [&] { device->SetStencilState(off, 1); }, 0, 0},
        {"a state that replaces", [] {}, [&] { device->SetStencilState(replaces, 1); }, 0, 1},
        {"a scissor over part of the target", [&] { device->SetScissorRect(RectInt(0, 0, 32, 32)); }, [] {}, 0, 1},
        {"a scissor over all of it", [&] { device->SetScissorRect(RectInt(0, 0, 64, 32)); }, [] {}, 0, 0},
        {"a part cleared to another value", [] {},
         [&]
         {
             // Leaves 5 in an 8 by 8 corner and 0 elsewhere, so the stencil no longer holds one
             // value and the clear to 0 has to be issued.
             device->SetScissorRect(RectInt(0, 0, 8, 8));
             device->Clear(4, ColorRGBAf(0, 0, 0, 0), 1.0f, 5);
             device->DisableScissor();
         },
         0, 1},
        {"a part cleared to the same value", [] {},
         [&]
         {
             // The corner is cleared to the value it already had, so the whole stencil still holds
             // 0.
             device->SetScissorRect(RectInt(0, 0, 8, 8));
             device->Clear(4, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
             device->DisableScissor();
         },
         0, 0},
        {"another target drawn to and back", [] {},
         [&]
         {
             // The stencil value is not remembered across a change of targets, even though nothing
             // touched the first depth surface meanwhile.
             device->SetRenderTargets(Binding(otherColor, otherDepth));
             device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
             device->SetRenderTargets(Binding(color, depth));
         },
         0, 1},
        {"the state invalidated", [] {}, [&] { device->InvalidateState(); }, 0, 1},
        {"the frame presented", [] {}, [&] { device->PresentFrame(); }, 0, 1},
    };
    for (const Case& c : cases)
    {
        // Forgets what the previous case left, so a skipped clear can only come from the full
        // clear of this case.
        device->InvalidateState();
        device->SetRenderTargets(Binding(color, depth));
        device->SetStencilState(off, 0);
        device->DisableScissor();
        c.before();
        device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        // Lifts a scissor set by before, so the counted clear covers the whole target and only the
        // extent of the first clear differs.
        device->DisableScissor();
        // Binding the targets that are already bound must not lose the remembered value, as the
        // row with nothing between expects no clear.
        device->SetRenderTargets(Binding(color, depth));
        c.between();
        fake->ClearLog();
        device->Clear(4, ColorRGBAf(0, 0, 0, 0), 1.0f, c.stencil);
        ASSERT_EQ(fake->Count("glClear"), c.clears) << c.name;
        if (c.clears == 1)
        {
            EXPECT_EQ(fake->CallsOf("glClear")[0].args[0], GL_STENCIL_BUFFER_BIT) << c.name;
        }
    }
    // A clear of colour or depth with the stencil is never left out.
    device->InvalidateState();
    device->SetRenderTargets(Binding(color, depth));
    device->SetStencilState(off, 0);
    device->Clear(7, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    fake->ClearLog();
    // Flags 6 are depth and stencil. The stencil already holds 0, but the depth still needs its
    // clear.
    device->Clear(6, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    EXPECT_EQ(fake->Count("glClear"), 1);
    // The surfaces are unbound before they are destroyed, so the device is not left with destroyed
    // targets.
    device->SetRenderTargets(Binding(nullptr, nullptr));
    for (RenderSurfaceBase* surface : {color, depth, otherColor, otherDepth})
        device->DestroyRenderSurface(surface);
}

TEST_F(GfxDeviceGLESStateTest, DrawStatisticsByTopology)
{
    struct Case
    {
        int topology;
        int count;
        int instances;
        int64_t primitives;
        int64_t vertices;
    };
    // Columns are topology, count, instances, primitives and vertices. Zero instances count as
    // one, and a strip too short for a primitive gives 0, not a negative number. Topology 1 with 5
    // vertices and 2 instances gives (5 - 2) * 2 = 6; topology 2 gives two primitives for every 4
    // vertices.
    const Case cases[] = {{0, 9, 0, 3, 9},  {1, 1, 1, 0, 1},  {1, 5, 2, 6, 10}, {2, 8, 1, 4, 8},
                          {3, 6, 3, 9, 18}, {4, 0, 1, 0, 0},  {4, 4, 1, 3, 4},  {5, 7, 1, 7, 7}};
    for (const Case& c : cases)
    {
        device->ResetFrameStats();
        device->CountDrawStatistics(c.topology, c.count, c.instances, true);
        const GfxFrameStats& stats = device->GetFrameStats();
        EXPECT_EQ(stats.draws, 1);
        EXPECT_EQ(stats.drawOperations, 1);
        EXPECT_EQ(stats.primitives, c.primitives) << c.topology << " " << c.count;
        EXPECT_EQ(stats.vertices, c.vertices) << c.topology << " " << c.count;
    }
    device->ResetFrameStats();
    DrawBuffersRange ranges[2] = {};
    ranges[0].topology = 0;
    // 3 vertices of topology 0 make one primitive and 4 of topology 3 make two, which gives the 3
    // expected below.
    ranges[0].vertexCount = 3;
    ranges[1].topology = 3;
    ranges[1].vertexCount = 4;
    StereoDrawArguments arguments;
    arguments.ranges = ranges;
    arguments.rangeCount = 2;
    device->GetStereoState().GetImplementation()->Draw(arguments, false);
    EXPECT_EQ(device->GetFrameStats().draws, 2);
    EXPECT_EQ(device->GetFrameStats().drawOperations, 1);
    EXPECT_EQ(device->GetFrameStats().primitives, 3);

    // Three ranges are three draws of one draw operation; every primitive
    // counted is also counted as sent.
    device->ResetFrameStats();
    DrawBuffersRange three[3] = {};
    three[0].topology = 0;
    three[0].vertexCount = 6;
    three[1].topology = 2;
    // Only 8 of the 10 vertices form whole groups of 4, which gives 4 primitives, yet all 10 count
    // as vertices: 6 + 10 + 0 = 16. The empty third range adds nothing to either sum but is still
    // counted as a draw.
    three[1].vertexCount = 10;
    three[2].topology = 4;
    three[2].vertexCount = 0;
    arguments.ranges = three;
    arguments.rangeCount = 3;
    device->GetStereoState().GetImplementation()->Draw(arguments, false);
    EXPECT_EQ(device->GetFrameStats().draws, 3);
    EXPECT_EQ(device->GetFrameStats().drawOperations, 1);
    EXPECT_EQ(device->GetFrameStats().primitives, 2 + 4 + 0);
    EXPECT_EQ(device->GetFrameStats().primitivesSent, 2 + 4 + 0);
    EXPECT_EQ(device->GetFrameStats().vertices, 16);
}
} // namespace
