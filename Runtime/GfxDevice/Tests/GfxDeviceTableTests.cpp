/*
 * Drives a recording device and a null device through their calls and checks what they log and
 * answer. A call made on the recording device becomes a log entry with its arguments and depth,
 * which can be printed as a text line or dispatched onto a second device. The replay test rests on
 * that path: it fills one log, replays it, and compares the two logs entry by entry. Slot numbers
 * tie the parts together, as they select an operation's name, its set answer and its call count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Raised once on each run of the plugin callback. The replay test expects the total 2, so no other
// test may issue this callback.
int s_TablePluginEvents = 0;

void CountTablePluginEvent(int)
{
    ++s_TablePluginEvents;
}

// Has an empty body because the replay test needs just a function address to record and pass on.
void RenderThreadProbe(GfxDevice&, bool)
{
}
} // namespace

// Slots 0 and 1 both carry the destructor's name. The last named slot is 280, so 281 and -1 check
// that a number on either side of the table gives null instead of a read out of bounds.
TEST(GfxDeviceTable, NamesTheOperationsBySlot)
{
    EXPECT_STREQ("SetViewport", GetGfxOperationName(49));
    EXPECT_STREQ("SetRenderTargets", GetGfxOperationName(273));
    EXPECT_STREQ("EndRenderPassImpl", GetGfxOperationName(278));
    EXPECT_STREQ("InvalidateState", GetGfxOperationName(2));
    EXPECT_STREQ("~GfxDevice", GetGfxOperationName(0));
    EXPECT_STREQ("~GfxDevice", GetGfxOperationName(1));
    EXPECT_STREQ("OnCreatedByClient", GetGfxOperationName(279));
    EXPECT_STREQ("SetShadersThreadable", GetGfxOperationName(280));
    EXPECT_EQ(nullptr, GetGfxOperationName(281));
    EXPECT_EQ(nullptr, GetGfxOperationName(-1));
    EXPECT_EQ(49, kGfxOpSetViewport);
    EXPECT_EQ(273, kGfxOpSetRenderTargets);
    EXPECT_EQ(278, kGfxOpEndRenderPassImpl);
}

TEST(GfxDeviceTable, RecordsACallAsATextLine)
{
    RecordingGfxDevice device;
    device.SetViewport(RectInt(0, 0, 64, 32));
    device.SetInvertProjectionMatrix(true);
    // The last argument needs more than 32 bits: 0x123456789 prints as 4886718345, while a value
    // cut to 32 bits would print as 591751049.
    device.LinkObjectsByID(1, 2, 3, 0x123456789ull);
    // A null name has to be printed as the word null, not read as a string.
    device.SetTextureName(TextureID(12), nullptr);

    const dynamic_array<core::string> lines = device.GetOuterCallLines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_STREQ("SetViewport(0,0,64,32)", lines[0].c_str());
    EXPECT_STREQ("SetInvertProjectionMatrix(true)", lines[1].c_str());
    EXPECT_STREQ("LinkObjectsByID(1,2,3,4886718345)", lines[2].c_str());
    EXPECT_STREQ("SetTextureName(12,null)", lines[3].c_str());
}

TEST(GfxDeviceTable, ReplayedCallsGiveAnEqualLog)
{
    ScopedGfxDeviceEnvironment environment;
    LogCapture capture;
    RecordingGfxDevice first;
    RecordingGfxDevice second;

    Matrix4x4f world;
    world.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    Matrix4x4f inPlace = Matrix4x4f::identity;
    // The log keeps the addresses of out-parameters such as these, so they must stay alive until
    // the replay loop has finished.
    float bias = 0.0f;
    float slopeBias = 0.0f;
    GfxTextureParam textures[2] = {{0, 0, 0, TextureID(11)}, {1, -1, 0, TextureID(12)}};
    TextureSamplerState sampler = {};
    sampler.filterMode = 1;
    sampler.mipBias = 0.25f;
    RenderTargetSetup setup = {};
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    ComputeProgramHandle program = nullptr;
    JobFence fence;

    first.SetViewport(RectInt(0, 0, 64, 32));
    first.SetWorldMatrix(world);
    first.Clear(7, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f), 1.0f, 3);
    first.LinkObjectsByID(1, 2, 3, 0xFFFFFFFF00000001ull);
    // Must come before GetDepthBias, on the first device and in the replay alike, as the values 2
    // and 3 set here are the ones read back into bias and slopeBias.
    first.SetDepthBias(2.0f, 3.0f);
    first.GetDepthBias(bias, slopeBias);
    first.SetTextures(1, 2, textures);
    first.SetTextureParams(TextureID(11), sampler);
    first.SetInvertProjectionMatrix(true);
    first.UploadTexture2D(TextureID(13), static_cast<TextureDimension>(2), nullptr, 64, 4, 4, static_cast<GraphicsFormat>(8), 1, 0, 0);
    first.CopyTextureRegion(TextureID(1), 0, 1, 2, 3, 4, 5, TextureID(2), 0, 1, 6, 7);
    first.SetRenderTargets(setup);
    first.DrawBuffersIndirect(nullptr, nullptr, 0, nullptr, 3, ComputeBufferID(9), 16);
    first.IssuePluginEvent(&CountTablePluginEvent, 5);
    first.CalculateDeviceProjection(inPlace, false, true);
    first.DestroyComputeProgram(program);
    first.ExecuteAsyncCommands(0, nullptr, nullptr, nullptr, fence);
    first.ExecuteOnRenderThread(&RenderThreadProbe);
    first.OnCreatedByClient(true);
    first.GetStereoMatrix(0, 1, inPlace);

    for (const GfxRecordedCall& call : first.GetLog())
    {
        // Just the outermost calls are replayed. The second device has to produce the deeper ones
        // itself while it runs them; dispatching those too would log them twice and break the
        // equal counts below.
        if (call.GetDepth() == 0)
            DispatchRecordedCall(second, call);
    }

    // Stops the test on a mismatch, since the loop below indexes both logs with the first one's
    // count.
    ASSERT_EQ(first.GetCallCount(), second.GetCallCount());
    for (size_t i = 0; i < first.GetCallCount(); ++i)
    {
        EXPECT_TRUE(first.GetCall(i) == second.GetCall(i)) << first.GetCall(i).ToText().c_str();
    }
    EXPECT_STREQ(first.GetLogText().c_str(), second.GetLogText().c_str());
    // One run comes from the direct IssuePluginEvent call and one from its replay.
    EXPECT_EQ(2, s_TablePluginEvents);
    // The out-parameters were written through the recorded addresses.
    EXPECT_EQ(2.0f, bias);
    EXPECT_EQ(3.0f, slopeBias);
}

TEST(GfxDeviceTable, RecordingDeviceAnswersZeroOrTheSetAnswer)
{
    RecordingGfxDevice device;
    EXPECT_EQ(nullptr, device.CreateBuffer(GfxBufferDesc()));
    EXPECT_EQ(RectInt(0, 0, 0, 0), device.GetViewport());
    device.SetAnswer(kGfxOpGetViewport, RectInt(1, 2, 3, 4));
    EXPECT_EQ(RectInt(1, 2, 3, 4), device.GetViewport());
    // No answer was set for this call, yet it returns the rectangle set for GetViewport.
    EXPECT_EQ(RectInt(1, 2, 3, 4), device.GetViewportCopy());
    // The base behaviour runs unless an answer replaces it.
    EXPECT_EQ(128, device.GetRenderJobBatchSize());
    device.SetAnswer(kGfxOpGetRenderJobBatchSize, 7);
    EXPECT_EQ(7, device.GetRenderJobBatchSize());
    // Both calls count: the one that ran the base behaviour and gave 128, and the one answered
    // with 7.
    EXPECT_EQ(2, device.CountCalls(kGfxOpGetRenderJobBatchSize));
}

TEST(NullGfxDevice, AnswersNothingAndIsRenderer4)
{
    LogCapture capture;
    // The test owns this raw pointer until DeleteGfxDevice. The checks after the null test are
    // EXPECTs, which do not leave the function, so a failed one still reaches the delete.
    NullGfxDevice* device = CreateNullGfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(kGfxRendererNull, device->GetRenderer());
    EXPECT_TRUE(device->IsThreadable());
    EXPECT_EQ(nullptr, device->CreateBuffer(GfxBufferDesc()));
    EXPECT_EQ(RectInt(0, 0, 0, 0), device->GetViewport());
    EXPECT_FALSE(device->IsValidFrame());
    EXPECT_FALSE(device->GetSRGBWrite());
    EXPECT_EQ(0u, device->GetRenderSurfaceSize(true));
    EXPECT_FALSE(device->ReadbackImage(0, 0, 1, 1, nullptr));
    EXPECT_TRUE(device->IsDeviceUsable());
    EXPECT_EQ(1, device->GetRenderJobCount(100));

    // The capture has to exist before this call, as the refusal on a threadable device is seen
    // through the logged message.
    device->SetShadersMainThread(nullptr, nullptr, nullptr);
    EXPECT_TRUE(capture.Contains("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
    DeleteGfxDevice(device);
}
