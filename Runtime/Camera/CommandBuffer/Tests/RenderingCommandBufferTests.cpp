/*
 * Writes raw rendering commands into a buffer's byte stream, runs the executor over them, and
 * checks the outcome in the recording device's call log, the pass context's property sheet and
 * keywords, and the captured log messages. One fixture holds the buffer, context and node queue,
 * so effects of one execution are still present in the next, and the stream must be cleared before
 * a different set of commands is run. Temporary textures outlive an execution when the caller
 * passes its own list, which it must then release. The compute tests extend the same fixture with
 * a hand-filled compute shader.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"

#include "Runtime/Camera/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Camera/CommandBuffer/Tests/RenderCommandWriter.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/AsyncReadback/AsyncReadbackRequests.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"

namespace
{
// A recording device, a temporary pool, a pass context and a node queue; one
// buffer named "Test buffer" to write into.
class CommandBufferTest : public TextureTest
{
    // Held as a member so that the override covers the whole life of the fixture, SetUp and
    // TearDown included.
    Seam<RenderTextureCameraServices>::ScopedOverride m_RenderTextureCameraServicesSeam;

protected:
    // The base fixture comes first because the rest builds on it. The render buffer manager must
    // exist before a buffer asks for temporaries, and TearDown undoes these steps with the base
    // fixture last.
    void SetUp() override
    {
        TextureTest::SetUp();
        EnsureRenderTextureClassForTests();
        // Every capability bit is set for every format entry, so that format support does not
        // decide the outcome of a test that creates textures.
        GraphicsCaps& caps = GetGraphicsCaps();
        for (uint32_t& bits : caps.formatCaps)
            bits = 0xFFFFFFFFu;
        caps.maxRenderTextureSize = 16384;
        caps.npotRTSupport = 2;
        CreateRenderBufferManager();
        // Some messages are logged once and then remembered. Without emptying that memory, a
        // message already logged by an earlier test would be missing from the list a later test
        // compares.
        ClearLogMessageOnceHistory();
        // The registries are reset before the two names are turned into ids, so the ids belong to
        // the registry state the test runs with.
        ShaderRegistriesTest::ResetShaderRegistries();
        m_NameA = ShaderPropertyIdFromName("_CommandBufferTestA");
        m_NameB = ShaderPropertyIdFromName("_CommandBufferTestB");
        m_Buffer = RenderingCommandBuffer::Create(kMemCommandBuffer);
        m_Buffer->name = "Test buffer";
    }
    // The buffer and the queue let go of what they hold while the render buffer manager still
    // exists; the manager goes next and the base fixture last.
    void TearDown() override
    {
        m_Buffer->Release();
        m_Queue.Clear(false);
        DestroyRenderBufferManager();
        TextureTest::TearDown();
    }

    // Without an outer list the temporaries a buffer leaves unreleased return to the pool when it
    // ends. With one they stay in the list after the call, and the test has to pass it to
    // ReleaseTempRTPairs. A queue other than the graphics queue makes the executor report commands
    // unfit for async compute.
    void Execute(uint32_t flags = 0, TempRTPairs* outer = nullptr, int32_t queue = kRenderCommandGraphicsQueue)
    {
        ExecuteRenderingCommandBuffer(*m_Buffer, m_Context, m_Queue, flags, outer, queue, nullptr);
    }
    // The value of a float of the context's sheet, NaN when absent.
    float GlobalFloat(int32_t nameID) const
    {
        // The id is already known, so it is put into the name directly instead of being looked up
        // from a string.
        FastPropertyName name;
        name.index = nameID;
        const int32_t offset = m_Context.properties.FindFloatProperty(name);
        // A negative offset means that the sheet has no such float. NaN compares unequal to every
        // number, so an absent value can never satisfy an EXPECT_EQ by accident, and tests for
        // absence use std::isnan.
        return offset < 0 ? std::numeric_limits<float>::quiet_NaN() : *m_Context.properties.GetValueAtOffset<float>(offset);
    }
    // Gives the calls in the order they were made, as "bias,slope" text. std::to_string prints six
    // decimals, so a bias of 5 and a slope of 6 read "5.000000,6.000000". The order lets a test
    // tell the command's own call from the restoring one after it.
    std::vector<std::string> DepthBiasCalls() const
    {
        std::vector<std::string> calls;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetDepthBias)
                calls.push_back(std::to_string(call.Get<float>(0)) + "," + std::to_string(call.Get<float>(1)));
        return calls;
    }
    // The number read is the pool's count of free texture keys, so it goes up when textures come
    // back, not when they are handed out. Textures of one description share a key: two returned
    // 16x16 temporaries count as 1.
    size_t InUseCount() const { return GetRenderBufferManager()->GetFreeTextureKeyCount(); }

    // The fixture holds one reference from SetUp until TearDown, so the reference counts the tests
    // expect start at 1.
    RenderingCommandBuffer* m_Buffer = nullptr;
    ShaderPassContext m_Context{kMemTempAlloc};
    RenderNodeQueue m_Queue{kMemTempAlloc};
    int32_t m_NameA = -1;
    int32_t m_NameB = -1;
};

// A readback's callback is kept alive by a strong handle the buffer holds;
// clearing the buffer frees the handle, so the callback's object is no
// longer kept, and a slot without a handle (-1) is skipped.
TEST_F(CommandBufferTest, ClearingFreesTheHandlesThatKeepReadbackCallbacksAlive)
{
    // The runtime may already be running because of another test. It is shut down at the end only
    // when this test was the one that started it.
    const bool started = !managed::IsRuntimeInitialized();
    managed::InitializeRuntime();
    {
        // The inner scope ends the life of this reference before the runtime can be shut down
        // below.
        managed::Ref<managed::String> callback = managed::String::Create("readback done");
        const size_t handlesBefore = managed::GetGCHandleCount();
        const managed::GCHandle handle = managed::NewGCHandle(callback.Get(), managed::kGCHandleStrong);
        ASSERT_NE(handle, managed::kNoGCHandle);
        // Read after the handle was made, so the count already includes the strong handle's
        // reference. That is why one less is expected once the buffer has been cleared.
        const int32_t referencesHeld = callback->GetRefCount();
        m_Buffer->callbackHandles.push_back(RenderCommandCallbackHandle{static_cast<int32_t>(handle)});
        // A default entry has no handle to free. Clearing must pass over it and still empty the
        // list.
        m_Buffer->callbackHandles.push_back(RenderCommandCallbackHandle{});
        m_Buffer->Clear();
        EXPECT_TRUE(m_Buffer->callbackHandles.empty());
        EXPECT_EQ(managed::GetGCHandleCount(), handlesBefore);
        // The local reference still keeps the string alive here, so a null target shows that the
        // handle itself was freed, not that its object died.
        EXPECT_EQ(managed::GetGCHandleTarget(handle), nullptr);
        EXPECT_EQ(callback->GetRefCount(), referencesHeld - 1) << "the handle's reference went with it";
    }
    if (started)
        managed::ShutdownRuntime();
}

// Readback commands go to the engine's request list: a texture region is
// requested from the device (which, recording, has no readback and says so)
// and waits in the list for the next update; a refused one (no texture) logs
// its message and takes nothing.
TEST_F(CommandBufferTest, ReadbackCommandsIssueRequestsThroughTheEnginesList)
{
    // The request list has to exist before the buffer runs, as the commands put their requests
    // there. It is destroyed at the end of the test.
    AsyncReadbackRequests::Create();
    Texture2D& texture = NewTexture<Texture2D>("Read");
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    // The upload comes before the command so that the texture has its device id by the time the
    // request is checked against it.
    texture.UploadTexture(false);
    RenderCommandWriter writer(*m_Buffer);
    // The same command is written twice, first with the texture and then with a null source. The
    // expected messages follow that order.
    for (const Texture* source : {static_cast<const Texture*>(&texture), static_cast<const Texture*>(nullptr)})
    {
        // The pointer leads into the stream's own storage, which can move when the stream grows.
        // It is valid only until the next command is begun, so all arguments are put in before
        // that.
        uint8_t* a = writer.Begin(kRenderCommandRequestAsyncReadbackTexture);
        RenderCommandWriter::Put(a, 0, source);
        // The region starts at x = 1 and is 3 wide, which ends exactly at the texture's width of
        // 4. The values differ from the full size, so a request that ignored the region would be
        // noticed below.
        RenderCommandWriter::Put(a, 12, uint32_t{1});
        RenderCommandWriter::Put(a, 24, uint32_t{3});
        RenderCommandWriter::Put(a, 28, uint32_t{2});
        RenderCommandWriter::Put(a, 32, uint32_t{1});
        RenderCommandWriter::Put(a, 36, static_cast<int32_t>(kFormatRGBA8_UNorm));
    }
    LogCapture log;
    Execute();
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"This GfxDevice does not support asynchronous readback", "AsyncGPUReadback - Texture is NULL"}));
    // The request of the real texture is in flight even though the device reported that it cannot
    // read back. The null one never entered the list, hence 1 and not 2.
    EXPECT_EQ(AsyncReadbackRequests::Get()->CountInFlight(), 1u);
    AsyncReadbackRequests::Get()->Update();
    // One update is enough to move the request from in flight to completed.
    EXPECT_EQ(AsyncReadbackRequests::Get()->CountCompleted(), 1u);
    std::vector<AsyncReadbackRequestDesc> requests;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpRequestAsyncReadback)
            requests.push_back(*call.Get<const AsyncReadbackRequestDesc*>(1));
    // An assertion, because the lines after it index the first element.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sourceID, texture.GetTextureID().m_ID);
    EXPECT_EQ(requests[0].kind, static_cast<uint32_t>(kAsyncReadbackTexture2D));
    EXPECT_EQ(requests[0].x, 1u);
    EXPECT_EQ(requests[0].width, 3u);
    EXPECT_EQ(requests[0].height, 2u);
    AsyncReadbackRequests::Destroy();
}

// The device log is not cleared here, so the expected count of 0 covers the set-up as well. It
// also means that an empty stream skips the state restore, which makes device calls of its own
// after a buffer that has run.
TEST_F(CommandBufferTest, AnEmptyStreamTouchesNeitherTheDeviceNorThePassContext)
{
    m_Context.applyStencil = 0;
    Execute();
    EXPECT_EQ(0u, m_Device.GetCallCount());
    EXPECT_EQ(0, m_Context.applyStencil);
}

// The stream holds a float, a depth bias, the unknown id 50 and a second float. What comes before
// the unknown id takes effect, the second float is never reached, and the state is restored as
// after a complete run.
TEST_F(CommandBufferTest, AnUnknownIdStopsTheBufferKeepsEarlierEffectsAndRestores)
{
    LogCapture log;
    // This is the state from before the buffer, which the restore must bring back. The pair
    // differs from the command's 5 and 6 so that the two calls can be told apart.
    m_Device.SetDepthBias(1.0f, 2.0f);
    m_Context.applyStencil = 0;
    RenderCommandWriter writer(*m_Buffer);
    writer.SetGlobalFloat(m_NameA, 3.0f);
    writer.SetGlobalDepthBias(5.0f, 6.0f);
    writer.Id(50);
    writer.SetGlobalFloat(m_NameB, 4.0f);
    // Drops the call that set the initial bias. The two calls left to find are the command's and
    // the restore's.
    m_Device.ClearLog();
    Execute();

    EXPECT_EQ(3.0f, GlobalFloat(m_NameA));
    EXPECT_TRUE(std::isnan(GlobalFloat(m_NameB)));
    EXPECT_EQ((std::vector<std::string>{"5.000000,6.000000", "1.000000,2.000000"}), DepthBiasCalls());
    EXPECT_EQ(0, m_Context.applyStencil);
    // The message names the command before the unknown one as well: 35 is the id of the depth bias
    // command written just ahead of it.
    EXPECT_EQ((std::vector<std::string>{"Unknown RenderingCommandBuffer command: 50 (previous command: 35) in Test buffer"}),
              log.Messages());

    // Reported once.
    Execute();
    EXPECT_EQ(1u, log.Messages().size());
}

// Each case begins with a valid float command and follows it with one whose stated or required
// size exceeds the bytes present. The first must take effect, and the second must be refused as a
// whole with a single message.
TEST_F(CommandBufferTest, ACommandRunningPastTheStreamStopsTheBufferWithoutReadingOn)
{
    struct Case
    {
        const char* what;
        int32_t id;
        size_t bytes;
        // A count of -1 writes no count at all, for the command that has none. The negative count
        // under test is therefore -2.
        int32_t count;
    };
    // A global float needs 8 bytes, a name and a value, and gets 4. The array commands have 12
    // bytes, an 8-byte header and room for one float, while their counts claim 1000 and -2
    // elements. The value command has 12 bytes of header and 4 of value but claims 64.
    const Case cases[] = {
        {"fixed arguments cut short", kRenderCommandSetGlobalFloat, 4, -1},
        {"array longer than the stream", kRenderCommandSetGlobalFloatArray, 12, 1000},
        {"negative array count", kRenderCommandSetGlobalFloatArray, 12, -2},
        {"value bytes longer than the stream", kRenderCommandSetComputeValueParam, 16, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // The second and third case use the same command, and each has to log its own message, so
        // the once-only history is emptied for every case.
        ClearLogMessageOnceHistory();
        m_Buffer->stream.clear();
        // A writer keeps only a reference to the stream and takes its position from the stream's
        // size. After the stream is cleared, it starts again at offset 0.
        RenderCommandWriter writer(*m_Buffer);
        writer.SetGlobalFloat(m_NameA, 7.0f);
        // The size is given explicitly here, overriding the command's regular one, to leave the
        // stream too short.
        uint8_t* a = writer.Begin(c.id, c.bytes);
        RenderCommandWriter::Put(a, 0, m_NameB);
        // The count sits at offset 8 in the value command, after the shader id and the name, and
        // at offset 4 in the array command, after the name alone.
        if (c.count != -1)
            RenderCommandWriter::Put(a, c.id == kRenderCommandSetComputeValueParam ? 8 : 4, c.count);
        Execute();
        EXPECT_EQ(7.0f, GlobalFloat(m_NameA));
        EXPECT_TRUE(std::isnan(GlobalFloat(m_NameB)));
        ASSERT_EQ(1u, log.Messages().size());
        EXPECT_NE(std::string::npos, log.Messages()[0].find("runs past the end of Test buffer"));
    }
}

// Getting a name twice does not replace the first texture: the list holds two pairs, in the order
// they were got. The widths 32 and 64 tell them apart.
TEST_F(CommandBufferTest, TemporariesOfOneNameStackAndTheFirstIsFoundUntilReleased)
{
    LogCapture log;
    // With a list of its own, the test can look at the pairs after the buffer has ended and carry
    // them over into the second run.
    TempRTPairs outer{kMemTempAlloc};
    RenderCommandWriter writer(*m_Buffer);
    writer.GetTemporaryRT(m_NameA, 32, 32);
    writer.GetTemporaryRT(m_NameA, 64, 64);
    writer.ReleaseTemporaryRT(m_NameB); // no pair: nothing, silently
    Execute(0, &outer);
    ASSERT_EQ(2u, outer.size());
    EXPECT_EQ(32, outer[0].texture->GetDataWidth());
    EXPECT_EQ(64, outer[1].texture->GetDataWidth());

    // A second buffer sharing the list releases the first pair; the last
    // pair takes its place and is what the name finds next.
    m_Buffer->stream.clear();
    RenderCommandWriter again(*m_Buffer);
    again.ReleaseTemporaryRT(m_NameA);
    Execute(0, &outer);
    // With the first pair gone, the 64-wide texture has moved from index 1 to index 0.
    ASSERT_EQ(1u, outer.size());
    EXPECT_EQ(64, outer[0].texture->GetDataWidth());
    EXPECT_TRUE(log.Messages().empty());
    ReleaseTempRTPairs(outer);
    EXPECT_TRUE(outer.empty());
}

// The temporary is got without random write, so neither slot may receive it. Both commands still
// reach the device with texture id 0. The message depends on the texture and not on the slot, so
// the second command adds none.
TEST_F(CommandBufferTest, ARandomWriteTargetWithoutRandomWriteIsReportedOnceAndBindsNothing)
{
    LogCapture log;
    TempRTPairs outer{kMemTempAlloc};
    RenderCommandWriter writer(*m_Buffer);
    writer.GetTemporaryRT(m_NameA, 16, 16);
    writer.SetRandomWriteTarget(2, m_NameA);
    writer.SetRandomWriteTarget(3, m_NameA);
    m_Device.ClearLog();
    Execute(0, &outer);
    ASSERT_EQ(1u, outer.size());
    RenderTexture* texture = outer[0].texture;

    // Lists the binding calls as "slot:texture id", read from the device log at the moment of the
    // call. It is used for both runs, with the log cleared before each.
    auto bound = [this]
    {
        std::vector<std::string> calls;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetRandomWriteTargetTexture)
                calls.push_back(std::to_string(call.Get<int>(0)) + ":" + std::to_string(call.Get<TextureID>(1).m_ID));
        return calls;
    };
    EXPECT_EQ((std::vector<std::string>{"2:0", "3:0"}), bound());
    const std::string expected = std::string("CommandBuffer: RenderTexture '") + texture->GetName() +
                                 "' cannot be used with SetRandomWriteTarget because it does not have random write enabled";
    EXPECT_EQ((std::vector<std::string>{expected}), log.Messages());

    // With random write the texture's own id is bound.
    texture->SetRandomWrite(true);
    m_Buffer->stream.clear();
    RenderCommandWriter again(*m_Buffer);
    again.SetRandomWriteTarget(1, m_NameA);
    m_Device.ClearLog();
    Execute(0, &outer);
    EXPECT_EQ((std::vector<std::string>{"1:" + std::to_string(texture->GetTextureID().m_ID)}), bound());
    // Still the one message from the first run: the successful binding logged nothing.
    EXPECT_EQ(1u, log.Messages().size());
    ReleaseTempRTPairs(outer);
}

// No list is passed, so the executor itself has to return both textures at the end of the buffer.
TEST_F(CommandBufferTest, UnreleasedTemporariesGoBackToThePoolAfterTheBuffer)
{
    RenderCommandWriter writer(*m_Buffer);
    writer.GetTemporaryRT(m_NameA, 16, 16);
    writer.GetTemporaryRT(m_NameB, 16, 16);
    // Writing the commands has allocated nothing yet; the textures are made when the buffer runs.
    EXPECT_EQ(0u, InUseCount());
    Execute();
    // Both went back under their one description.
    EXPECT_EQ(1u, InUseCount());
    // Two textures were created because both were in use at the same time, although their
    // descriptions are equal.
    EXPECT_EQ(2u, GetRenderBufferManager()->GetCreatedCount());
    // The pass context still names the texture the name was got as.
    FastPropertyName name;
    name.index = m_NameA;
    // Zero is a valid offset; only a negative one means that the property is missing.
    EXPECT_GE(m_Context.properties.FindTextureProperty(name), 0);
}

// Calls the lookup directly on a prepared state, without running a stream. Type 2 succeeds with a
// null texture, whereas an empty slot is a failure, so callers have to go by the returned bool and
// not by the pointer.
TEST_F(CommandBufferTest, BuiltinTypesResolveFromTheirSlots)
{
    LogCapture log;
    CommandBufferState* state = CommandBufferState::Prepare(*m_Buffer, m_Queue, nullptr, nullptr);
    // The address of the log serves as a recognizable non-null value. It makes visible whether the
    // lookup overwrote the pointer, and the test never reads through it.
    RenderTexture* texture = reinterpret_cast<RenderTexture*>(&log);
    EXPECT_TRUE(GetAndCheckRT(*state, 2, -1, "SetRenderTarget", texture));
    EXPECT_EQ(nullptr, texture);
    // These types lie within the built-in range, but their slots are empty in this state, so each
    // one fails with its own message.
    for (int type : {3, 4, 5, 19})
    {
        EXPECT_FALSE(GetAndCheckRT(*state, type, -1, "SetRenderTarget", texture)) << type;
    }
    // Outside 1..19 with no name the given texture is used as it is.
    RenderTexture* given = reinterpret_cast<RenderTexture*>(&log);
    // The type 0x7FFF lies outside the built-in range and the name is -1, so there is nothing to
    // look up and the pointer must come back unchanged.
    EXPECT_TRUE(GetAndCheckRT(*state, 0x7FFF, -1, "SetRenderTarget", given));
    EXPECT_EQ(reinterpret_cast<RenderTexture*>(&log), given);
    // An unknown temporary fails.
    EXPECT_FALSE(GetAndCheckRT(*state, 0x7FFF, m_NameA, "Blit source", given));
    EXPECT_EQ(nullptr, given);

    // Not set up: refused every time.
    state->setUp = 0;
    // Type 2 succeeded above. It fails now only because the state is marked as not set up, a check
    // that comes ahead of the lookup.
    EXPECT_FALSE(GetAndCheckRT(*state, 2, -1, "SetRenderTarget", texture));
    EXPECT_EQ(nullptr, FindTempRTPair(*state, m_NameA));
    CommandBufferState::Destroy(state);

    const std::vector<std::string> expected = {
        "CommandBuffer: built-in render texture type 3 not found while executing Test buffer (SetRenderTarget)",
        "CommandBuffer: built-in render texture type 4 not found while executing Test buffer (SetRenderTarget)",
        "CommandBuffer: built-in render texture type 5 not found while executing Test buffer (SetRenderTarget)",
        "CommandBuffer: built-in render texture type 19 not found while executing Test buffer (SetRenderTarget)",
        "CommandBuffer: temporary render texture _CommandBufferTestA not found while executing Test buffer (Blit source)",
        "CommandBufferState Test buffer GetAndCheckRT called while command buffer is not setup for execution",
        "CommandBufferState Test buffer FindTempRTPair _CommandBufferTestA called while command buffer is not setup for execution",
    };
    // Seven messages in all: four empty slots, one unknown temporary and two refusals. The
    // successful lookups log nothing.
    EXPECT_EQ(expected, log.Messages());
}

// The counterpart of the restoring runs: with the flag the command's bias is the only depth bias
// call, and the stencil field stays at the 1 that the execution gave it.
TEST_F(CommandBufferTest, WithTheNoRestoreFlagNothingIsPutBack)
{
    m_Device.SetDepthBias(1.0f, 2.0f);
    m_Context.applyStencil = 0;
    RenderCommandWriter writer(*m_Buffer);
    writer.SetGlobalDepthBias(5.0f, 6.0f);
    m_Device.ClearLog();
    Execute(kCommandBufferExecuteNoRestore);
    EXPECT_EQ((std::vector<std::string>{"5.000000,6.000000"}), DepthBiasCalls());
    EXPECT_EQ(1, m_Context.applyStencil);
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpSetProjectionMatrix));
}

// Keywords are not part of what the executor restores, even without the no-restore flag. The
// indices 3, 70 and 133 fall into three different groups of 64, so the test covers more than the
// start of the keyword set.
TEST_F(CommandBufferTest, KeywordChangesOutliveTheBuffer)
{
    // Keyword 70 is on beforehand, since switching off a keyword that was never on would prove
    // nothing.
    m_Context.keywords.Enable(70);
    RenderCommandWriter writer(*m_Buffer);
    writer.SetShaderKeyword(3, true);
    writer.SetShaderKeyword(70, false);
    writer.SetShaderKeyword(64 * 2 + 5, true);
    Execute();
    EXPECT_TRUE(m_Context.keywords.IsEnabled(3));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(70));
    EXPECT_TRUE(m_Context.keywords.IsEnabled(133));
}

// A report does not stop the buffer: the second float overwrites the first, which leaves 2. The
// two reports are separate messages because their text names a different previous command, 50 for
// the first command in the stream and 38 after the reserved one. The reserved command is not
// reported itself.
TEST_F(CommandBufferTest, NonAsyncCommandsOnAnotherQueueAreReportedOnceAndStillRun)
{
    LogCapture log;
    RenderCommandWriter writer(*m_Buffer);
    writer.SetGlobalFloat(m_NameA, 1.0f);
    writer.Id(kRenderCommandReserved38);
    writer.SetGlobalFloat(m_NameA, 2.0f);
    Execute(0, nullptr, 1);
    EXPECT_EQ(2.0f, GlobalFloat(m_NameA));
    EXPECT_EQ(
        (std::vector<std::string>{"Command buffer Test buffer contains at least one command (command type: 25) that is not suitable to be "
                                  "executed in async compute: (previous command: 50)",
                                  "Command buffer Test buffer contains at least one command (command type: 25) that is not suitable to be "
                                  "executed in async compute: (previous command: 38)"}),
        log.Messages());
}

// The elements lie one after another from the offset that is found for the name. The single float
// written after the array shows that the executor stepped over exactly the array's bytes: 8 of
// header and 12 of values.
TEST_F(CommandBufferTest, ArraysGoToTheGlobalSheet)
{
    RenderCommandWriter writer(*m_Buffer);
    writer.SetGlobalFloatArray(m_NameA, {1.0f, 2.0f, 3.0f});
    writer.SetGlobalFloat(m_NameB, 9.0f);
    Execute();
    FastPropertyName name;
    name.index = m_NameA;
    const int32_t offset = m_Context.properties.FindFloatProperty(name);
    ASSERT_GE(offset, 0);
    const float* values = m_Context.properties.GetValueAtOffset<float>(offset);
    EXPECT_EQ(1.0f, values[0]);
    EXPECT_EQ(3.0f, values[2]);
    EXPECT_EQ(9.0f, GlobalFloat(m_NameB));
}

// Two buffers are listed under one event, one matching every mask and one only masks with bit 1.
// The first replay uses 0x1, and 0x1 & 0x2 is 0, so the second buffer stays out. The full mask
// then runs both.
TEST_F(CommandBufferTest, EventListsReplayMatchingMasksAndCopyIntoDistinctBuffers)
{
    CommandBufferEventLists lists(25);
    RenderCommandWriter writer(*m_Buffer);
    writer.SetGlobalFloat(m_NameA, 1.0f);
    RenderingCommandBuffer* other = RenderingCommandBuffer::Create(kMemCommandBuffer);
    RenderCommandWriter(*other).SetGlobalFloat(m_NameB, 2.0f);
    // One flagged buffer in the lists is enough for AnyFlagged, and only this one is flagged.
    other->flags = 1;
    lists.Add(12, m_Buffer, 0xFFFFFFFFu);
    lists.Add(12, other, 0x2u);
    // Adding takes a reference of its own on top of the fixture's, so the caller still has to
    // release the one it had.
    EXPECT_EQ(2, m_Buffer->GetRefCount());
    EXPECT_EQ(2, lists.CountBuffers());
    EXPECT_TRUE(lists.AnyFlagged());

    ExecuteCommandBuffers(lists, 12, 0x1u, m_Context, m_Queue);
    EXPECT_EQ(1.0f, GlobalFloat(m_NameA));
    EXPECT_TRUE(std::isnan(GlobalFloat(m_NameB)));
    ExecuteCommandBuffers(lists, 12, 0xFFFFFFFFu, m_Context, m_Queue);
    EXPECT_EQ(2.0f, GlobalFloat(m_NameB));

    {
        CommandBufferEventLists copy(lists);
        EXPECT_EQ(2, copy.CountBuffers());
        // The copy took the originals; the source holds fresh copies.
        EXPECT_EQ(m_Buffer, copy.GetEvent(12)[0]);
        EXPECT_NE(m_Buffer, lists.GetEvent(12)[0]);
        // The fresh copy has the same amount of commands in a stream of its own, so the source
        // lists can still replay them.
        EXPECT_EQ(m_Buffer->stream.size(), lists.GetEvent(12)[0]->stream.size());
        EXPECT_EQ(0x2u, copy.GetMasks(12)[1]);
        // The source lists hold the only reference to their fresh copies.
        EXPECT_EQ(1, lists.GetEvent(12)[0]->GetRefCount());
    }
    // The copied lists took over the reference made by Add and dropped it when the scope ended.
    // What remains is the fixture's own.
    EXPECT_EQ(1, m_Buffer->GetRefCount());
    lists.ClearEvent(12);
    EXPECT_EQ(0, lists.CountBuffers());
    EXPECT_FALSE(lists.AnyFlagged());
    // Add did not take over the creating reference, so it is given back here.
    other->Release();
}

// The copy is made before the clear, to show that clearing one buffer leaves the other's sheet and
// its cleared mark alone.
TEST_F(CommandBufferTest, ClearEmptiesTheBufferAndMarksIt)
{
    RenderCommandWriter(*m_Buffer).SetGlobalFloat(m_NameA, 1.0f);
    m_Buffer->materials.push_back(5);
    m_Buffer->drawEntries.push_back(RenderCommandDrawEntry{});
    m_Buffer->propertySheets.push_back(ShaderPropertySheet::Create(kMemShader));
    RenderingCommandBuffer* copy = RenderingCommandBuffer::CreateCopy(*m_Buffer, kMemCommandBuffer);
    // Copying shares the property sheets and raises their count instead of duplicating them. The
    // buffer holds the reference from creation and the copy the second one.
    EXPECT_EQ(2, m_Buffer->propertySheets[0]->GetRefCount());
    m_Buffer->Clear();
    EXPECT_TRUE(m_Buffer->stream.empty());
    EXPECT_TRUE(m_Buffer->materials.empty());
    EXPECT_TRUE(m_Buffer->drawEntries.empty());
    EXPECT_TRUE(m_Buffer->propertySheets.empty());
    EXPECT_EQ(1, m_Buffer->cleared);
    // Clearing dropped the buffer's reference only. The sheet lives on for the copy, now its sole
    // holder.
    EXPECT_EQ(1, copy->propertySheets[0]->GetRefCount());
    EXPECT_EQ(0, copy->cleared);
    EXPECT_EQ(kRenderCommandGraphicsQueue, copy->queue);
    copy->Release();
}
} // namespace

namespace
{
// Adds up all three forms in which a copy can reach the device, so that a result of 0 rules out
// each of them.
int CopyCalls(const RecordingGfxDevice& device)
{
    return device.CountCalls(kGfxOpCopyTexture) + device.CountCalls(kGfxOpCopyTextureElement) + device.CountCalls(kGfxOpCopyTextureRegion);
}

TEST_F(CommandBufferTest, CommandsWhoseLookupsFailOrWhoseModeIsUnknownDoNothing)
{
    TestTexture& first = NewTexture("First");
    TestTexture& second = NewTexture("Second");
    // The buffer lists two real textures, so that the copy cases stop at their mode and not at an
    // empty texture list.
    m_Buffer->sourceTextures.push_back(first.GetInstanceID());
    m_Buffer->sourceTextures.push_back(second.GetInstanceID());
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; a case that
        // needed the fixture's members would not convert to it.
        void (*write)(RenderCommandWriter& writer);
    };
    const Case cases[] = {
        {"copy mode 0",
         [](RenderCommandWriter& writer)
         {
             uint8_t* a = writer.Begin(kRenderCommandCopyTexture);
             RenderCommandWriter::Put(a, 36, int32_t{1});
             RenderCommandWriter::Put(a, 64, int32_t{0});
         }},
        {"copy mode 5",
         [](RenderCommandWriter& writer)
         {
             uint8_t* a = writer.Begin(kRenderCommandCopyTexture);
             RenderCommandWriter::Put(a, 36, int32_t{1});
             RenderCommandWriter::Put(a, 64, int32_t{5});
         }},
        {"two colour targets, the second an empty built-in slot",
         [](RenderCommandWriter& writer)
         {
             // Writes the same targets as the successful test below except for the type at offset
             // 40, which is 3 (an empty slot) instead of 2. The first colour target and the depth
             // target resolve, yet one failed lookup must keep the whole set from being bound.
             uint8_t* a = writer.Begin(kRenderCommandSetRenderTargetMultiple);
             RenderCommandWriter::Put(a, 0, int32_t{2});
             RenderCommandWriter::Put(a, 4, int32_t{-1});
             RenderCommandWriter::Put(a, 8, int32_t{-1});
             RenderCommandWriter::Put(a, 36, int32_t{2});
             RenderCommandWriter::Put(a, 40, int32_t{3});
             RenderCommandWriter::Put(a, 100, int32_t{-1});
             RenderCommandWriter::Put(a, 104, int32_t{2});
         }},
        {"a single target from an unknown temporary",
         [](RenderCommandWriter& writer)
         {
             uint8_t* a = writer.Begin(kRenderCommandSetRenderTarget);
             RenderCommandWriter::Put(a, 0, int32_t{-1});
             RenderCommandWriter::Put(a, 4, int32_t{0});
             // No command in the stream gets a temporary of this name, so the lookup by name
             // fails.
             RenderCommandWriter::Put(a, 8, ShaderPropertyIdFromName("_NoSuchTemporary"));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Takes in the warnings that failed lookups log. Their text is checked in other tests and
        // not here.
        LogCapture log;
        m_Buffer->stream.clear();
        RenderCommandWriter writer(*m_Buffer);
        c.write(writer);
        m_Device.ClearLog();
        Execute();
        EXPECT_EQ(0, CopyCalls(m_Device));
        EXPECT_EQ(0, m_Device.CountCalls(kGfxOpSetRenderTargets));
    }
}

// Both colour targets and the depth target use type 2, which resolves to a null texture. That
// counts as found, so the set is bound.
TEST_F(CommandBufferTest, TargetsOfTheBackBufferAreBoundWhenEveryLookupSucceeds)
{
    RenderCommandWriter writer(*m_Buffer);
    uint8_t* a = writer.Begin(kRenderCommandSetRenderTargetMultiple);
    RenderCommandWriter::Put(a, 0, int32_t{2});
    RenderCommandWriter::Put(a, 4, int32_t{-1});
    RenderCommandWriter::Put(a, 8, int32_t{-1});
    RenderCommandWriter::Put(a, 36, int32_t{2});
    RenderCommandWriter::Put(a, 40, int32_t{2});
    RenderCommandWriter::Put(a, 100, int32_t{-1});
    RenderCommandWriter::Put(a, 104, int32_t{2});
    // The load actions begin at byte 124 and the store actions 8 bytes later, at 132. Byte 133 is
    // therefore the second target's store action, read back below as colorStoreAction[1].
    a[124] = 2;
    a[133] = 3;
    RenderTargetSetup bound{};
    // The call refers to the executor's setup by reference, so the hook copies it while the call
    // is being made rather than reading it from the log afterwards.
    m_Device.SetHook(
        kGfxOpSetRenderTargets,
        [](void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
        { *static_cast<RenderTargetSetup*>(self) = call.Get<const RenderTargetSetup&>(0); },
        &bound);
    m_Device.ClearLog();
    // Runs without the restore, so that the one call expected is the command's own and nothing
    // later overwrites the copied setup.
    Execute(kCommandBufferExecuteNoRestore);
    // The hook holds the address of a local variable and must be gone before that variable is.
    m_Device.SetHook(kGfxOpSetRenderTargets, nullptr, nullptr);
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpSetRenderTargets));
    EXPECT_EQ(2, bound.colorCount);
    EXPECT_EQ(2, bound.colorLoadAction[0]);
    EXPECT_EQ(3, bound.colorStoreAction[1]);
}
} // namespace

namespace
{
struct TextureUpdateRecord
{
    uint64_t form;
    uint64_t zero;
    uint32_t a[2];
    uint32_t b[2];
    uint64_t tail[2];
};
// The members add up to 8 + 8 + 8 + 8 + 16 = 48 bytes, so the struct has no padding. The memcmp
// below relies on this, as padding bytes could differ between equal records.
static_assert(sizeof(TextureUpdateRecord) == 48);

TEST_F(CommandBufferTest, APluginTextureUpdateGetsItsValuesLaidOutByForm)
{
    struct Case
    {
        uint8_t form;
        TextureUpdateRecord expected;
    };
    // The command carries 11 and then 22 in both cases. Form 0 puts them into the first pair in
    // reverse order, as 22 and 11. Form 3 spreads them over the two pairs, with 11 first in one
    // and 22 first in the other.
    const Case cases[] = {
        {0, {0, 0, {22, 11}, {0, 0}, {0, 0}}},
        {3, {3, 0, {11, 0}, {22, 0}, {0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.form));
        m_Buffer->stream.clear();
        RenderCommandWriter writer(*m_Buffer);
        uint8_t* a = writer.Begin(kRenderCommandIssuePluginCustomTextureUpdate);
        // The callback has to be given but does nothing. The record is read by the device hook
        // below, from the call's second argument.
        GfxPluginEventAndDataFunction callback = [](int, void*) {};
        RenderCommandWriter::Put(a, 0, callback);
        RenderCommandWriter::Put(a, 8, uint32_t{11});
        RenderCommandWriter::Put(a, 12, uint32_t{22});
        a[16] = c.form;
        TextureUpdateRecord seen{};
        m_Device.SetHook(
            kGfxOpIssuePluginCustomTextureUpdate,
            [](void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
            { std::memcpy(self, call.Get<void*>(1), sizeof(TextureUpdateRecord)); },
            &seen);
        Execute();
        // The record belongs to this round of the loop, so the hook that points to it is removed
        // before the round ends.
        m_Device.SetHook(kGfxOpIssuePluginCustomTextureUpdate, nullptr, nullptr);
        EXPECT_EQ(0, std::memcmp(&c.expected, &seen, sizeof(seen)));
    }
}

// What a plug-in's custom blit callback received, one entry a call.
struct SeenCustomBlit
{
    uint32_t sourceTexture;
    // Keeps the pointer after it on an 8-byte boundary, as in the data the callback is handed. The
    // test expects it to arrive as 0.
    uint32_t padding;
    RenderSurfaceBase* destinationSurface;
    uint32_t command;
    uint32_t userValue1;
    uint32_t userValue2;
    int32_t eventID; // not in the record: the event the callback was called with
};
// The fields before eventID take up 4 + 4 + 8 + 4 + 4 + 4 = 28 bytes. The callback copies exactly
// that many, so this has to hold for the copy to fill them all and leave eventID alone.
static_assert(offsetof(SeenCustomBlit, eventID) == 28);
// Has to be reachable from a plain function, as the callback cannot capture the test. It keeps its
// entries between executions, so a test clears it before running its buffer.
std::vector<SeenCustomBlit> s_SeenCustomBlits;

void SeeCustomBlit(int eventID, void* data)
{
    SeenCustomBlit seen{};
    // Copies 28 bytes and not sizeof(seen), which includes the event id and would read beyond the
    // fields the record shares with this struct.
    std::memcpy(&seen, data, 28);
    seen.eventID = eventID;
    s_SeenCustomBlits.push_back(seen);
}

// A custom blit reaches the plug-in through the device's plug-in data event:
// the source's texture id and the destination's colour surface, found by
// instance id or by built-in type and temporary name, with the command and its
// two values; a reference that finds nothing gives 0 (null) after the lookup's
// warning, and a buffer without a plug-in callback calls nothing and says so.
TEST_F(CommandBufferTest, APluginCustomBlitHandsItsCallbackTheSourceIdTheDestinationSurfaceAndItsValues)
{
    // The source is uploaded and checked for a non-zero id first. Otherwise a found source could
    // not be told from a missing one, which arrives as 0.
    Texture2D& source = NewTexture<Texture2D>("Blit source");
    ASSERT_TRUE(source.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    source.UploadTexture(false);
    ASSERT_NE(source.GetTextureID().m_ID, 0u);
    // Lies outside the built-in types, so a reference with this type is looked up by its temporary
    // name.
    constexpr int32_t kNotBuiltin = -4;
    // Each reference is three integers: the type, the temporary name and the instance id. At 12
    // bytes apiece they fill offsets 12 to 23 and 24 to 35. The user values are multiples of the
    // command number, so command 2 carries 22 and 44 and no two blits can be confused.
    const auto blit = [](RenderCommandWriter& writer, GfxPluginEventAndDataFunction callback, uint32_t command,
                         const std::array<int32_t, 3>& from, const std::array<int32_t, 3>& to)
    {
        uint8_t* a = writer.Begin(kRenderCommandIssuePluginCustomBlit);
        RenderCommandWriter::Put(a, 0, callback);
        RenderCommandWriter::Put(a, 8, command);
        RenderCommandWriter::Put(a, 12, from);
        RenderCommandWriter::Put(a, 24, to);
        RenderCommandWriter::Put(a, 36, uint32_t{11} * command);
        RenderCommandWriter::Put(a, 40, uint32_t{22} * command);
    };
    RenderCommandWriter writer(*m_Buffer);
    writer.GetTemporaryRT(m_NameA, 16, 16);
    // The first blit finds both ends, the source by instance id and the destination by temporary
    // name. The second finds neither: its source name was never got, and its destination names
    // nothing at all. The third is like the first but has no callback.
    blit(writer, &SeeCustomBlit, 1, {0, -1, source.GetInstanceID()}, {kNotBuiltin, m_NameA, 0});
    blit(writer, &SeeCustomBlit, 2, {kNotBuiltin, m_NameB, 0}, {0, -1, 0});
    blit(writer, nullptr, 3, {0, -1, source.GetInstanceID()}, {kNotBuiltin, m_NameA, 0});

    s_SeenCustomBlits.clear();
    // Keeps the temporary in the list after the run, so that its colour surface can still be
    // compared with the one the callback saw.
    TempRTPairs outer{kMemTempAlloc};
    LogCapture log;
    m_Device.ClearLog();
    Execute(0, &outer);
    ASSERT_EQ(outer.size(), 1u);
    RenderSurfaceBase* destination = outer[0].texture->GetColorSurface();
    ASSERT_NE(destination, nullptr);

    EXPECT_EQ(m_Device.CountCalls(kGfxOpIssuePluginDataEvent), 3) << "each blit reaches the device";
    ASSERT_EQ(s_SeenCustomBlits.size(), 2u) << "the blit without a callback calls nothing";
    const SeenCustomBlit& found = s_SeenCustomBlits[0];
    EXPECT_EQ(found.eventID, 6);
    EXPECT_EQ(found.sourceTexture, source.GetTextureID().m_ID);
    EXPECT_EQ(found.padding, 0u);
    EXPECT_EQ(found.destinationSurface, destination);
    EXPECT_EQ(found.command, 1u);
    EXPECT_EQ(found.userValue1, 11u);
    EXPECT_EQ(found.userValue2, 22u);
    const SeenCustomBlit& missing = s_SeenCustomBlits[1];
    EXPECT_EQ(missing.sourceTexture, 0u) << "an unknown temporary name: no texture";
    EXPECT_EQ(missing.destinationSurface, nullptr) << "no instance, no name: no texture";
    EXPECT_EQ(missing.command, 2u);
    EXPECT_EQ(missing.userValue1, 22u);
    EXPECT_EQ(missing.userValue2, 44u);
    // The second blit warns about its source only. A destination that names nothing is no failed
    // lookup and gives no message.
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"CommandBuffer: temporary render texture _CommandBufferTestB not found while executing Test buffer (Plugin "
                                        "Custom Blit Source)",
                                        "IssuePluginEventAndData: no callback"}));
    ReleaseTempRTPairs(outer);
}

// The executor puts back one shadow map, the last one it changed. The command sets the sampling
// mode to 1 and also turns the filter mode from 2 to 0, so restoring has to bring back both
// values.
TEST_F(CommandBufferTest, OnlyTheLastShadowSamplingTextureIsRestored)
{
    // Two shadow maps and a colour texture, each filtered trilinearly.
    RenderTexture* textures[3];
    for (int i = 0; i < 3; ++i)
    {
        textures[i] = CreateObjectFromCode<RenderTexture>();
        textures[i]->SetWidth(16);
        textures[i]->SetHeight(16);
        textures[i]->SetColorFormat(i < 2 ? kRTFormatShadowMap : 0);
        textures[i]->SetFilterMode(2);
        // The commands refer to the textures by their index in this list, so the order of the loop
        // fixes which texture is 0, 1 and 2.
        m_Buffer->targetTextures.push_back(textures[i]->GetInstanceID());
    }
    RenderCommandWriter writer(*m_Buffer);
    // The colour texture, set last, is no shadow map and leaves the second
    // shadow map the one to restore.
    for (int32_t index : {0, 1, 2})
    {
        uint8_t* a = writer.Begin(kRenderCommandSetShadowSamplingMode);
        RenderCommandWriter::Put(a, 0, index);
        RenderCommandWriter::Put(a, 4, int32_t{0});
        RenderCommandWriter::Put(a, 8, int32_t{-1});
        RenderCommandWriter::Put(a, 12, int32_t{1});
    }
    // Read before the run, as the check is that the command leaves the value as it was, whatever
    // it is.
    const int colourMode = textures[2]->GetShadowSamplingMode();
    Execute();

    EXPECT_EQ(1, textures[0]->GetShadowSamplingMode()) << "the first stays as the buffer left it";
    EXPECT_EQ(0, textures[0]->GetFilterMode());
    EXPECT_EQ(0, textures[1]->GetShadowSamplingMode()) << "the last is restored";
    EXPECT_EQ(2, textures[1]->GetFilterMode()) << "with its filter mode from before the command";
    EXPECT_EQ(colourMode, textures[2]->GetShadowSamplingMode()) << "the colour texture untouched";
    EXPECT_EQ(2, textures[2]->GetFilterMode());
    for (RenderTexture* texture : textures)
        Object::DeleteInstance(texture);
}
} // namespace

// ---- Compute commands ----

#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Camera/CommandBuffer/Tests/ComputeShaderClassForTests.h"

namespace
{
// Adds a compute shader with a single kernel, "Main", which has one constant buffer holding the
// float "Scale" and one input buffer "Data" at bind point 1. Tests address the shader by instance
// id and the kernel as index 0.
class CommandBufferComputeTest : public CommandBufferTest
{
protected:
    // Real buffer objects for the compute buffers.
    TestBufferStore m_Buffers{m_Device};

    void SetUp() override
    {
        CommandBufferTest::SetUp();
        EnsureComputeShaderClassForTests();
        GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
        // Must be the renderer that the shader variant below is made for.
        m_Device.SetRenderer(kGfxRendererMetal);
        // The recording device creates no programs, so it is given a non-null handle to answer
        // with. This has to be in place before the shader awakes.
        m_Device.SetAnswer(kGfxOpCreateComputeProgram, reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x2000)));
        m_Device.SetAnswer(kGfxOpNextComputeBufferID, ComputeBufferID(40));
        SetBackendGfxDevice(&m_Device);
        m_Shader = CreateObjectFromCode<ComputeShader>();
        m_Objects.push_back(m_Shader);
        // The references into the variant's lists stay good because nothing more is added to the
        // same list while they are in use. A second emplace_back could move the elements.
        ComputeShaderVariant& variant = m_Shader->GetVariants().emplace_back();
        variant.targetRenderer = kGfxRendererMetal;
        // The resources are filled in by hand below, so they are marked as resolved already.
        variant.resourcesResolved = true;
        ComputeShaderCB& cb = variant.constantBuffers.emplace_back();
        cb.name = FastPropertyName("Params").index;
        cb.byteSize = 16;
        ComputeShaderParam scale;
        scale.name = FastPropertyName("Scale").index;
        scale.rowCount = 1;
        scale.colCount = 1;
        cb.params.push_back(scale);
        ComputeShaderKernel& kernel = variant.kernels.emplace_back();
        kernel.name = FastPropertyName("Main").index;
        ComputeShaderResource params;
        // The kernel refers to the constant buffer by name, so the two names have to be the same.
        params.name = cb.name;
        params.bindPoint = 0;
        kernel.cbs.push_back(params);
        ComputeShaderResource data;
        data.name = FastPropertyName("Data").index;
        data.bindPoint = 1;
        kernel.inBuffers.push_back(data);
        kernel.code.push_back(1);
        // Comes last, when the variant, its constant buffer and its kernel are complete.
        m_Shader->AwakeAfterLoad(kAwakeLoadedFromDisk);
    }
    // The backend pointer is global and leads to the fixture's device, so it is reset before the
    // base fixture is torn down.
    void TearDown() override
    {
        SetBackendGfxDevice(nullptr);
        CommandBufferTest::TearDown();
    }

    int32_t ShaderID() const { return m_Shader->GetInstanceID(); }
    // Collects one argument of every logged call of an operation, in call order. T must be the
    // type the call recorded at that index. If no call was made the list is empty, so a comparison
    // fails instead of reading a missing call.
    template <class T> std::vector<T> Arguments(GfxOperation operation, int index) const
    {
        std::vector<T> values;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == operation)
                values.push_back(call.Get<T>(index));
        return values;
    }

    ComputeShader* m_Shader = nullptr;
};
} // namespace

TEST_F(CommandBufferComputeTest, ValueBufferAndDispatchCommandsReachTheShaderAndTheDevice)
{
    RenderCommandWriter writer(*m_Buffer);
    const float scale = 2.5f;
    // The size is 16 because the 12 bytes of shader id, name and byte count are followed by a
    // value of 4 bytes.
    uint8_t* a = writer.Begin(kRenderCommandSetComputeValueParam, 16);
    RenderCommandWriter::Put(a, 0, ShaderID());
    RenderCommandWriter::Put(a, 4, FastPropertyName("Scale").index);
    RenderCommandWriter::Put(a, 8, int32_t(4));
    RenderCommandWriter::Put(a, 12, scale);
    // Offset 4 stays zero, and the buffer ends up in the state of kernel 0.
    a = writer.Begin(kRenderCommandSetComputeBufferParam);
    RenderCommandWriter::Put(a, 0, ShaderID());
    RenderCommandWriter::Put(a, 8, FastPropertyName("Data").index);
    RenderCommandWriter::Put(a, 12, uint32_t(77));
    a = writer.Begin(kRenderCommandDispatchCompute);
    RenderCommandWriter::Put(a, 0, ShaderID());
    RenderCommandWriter::Put(a, 8, int32_t(4));
    RenderCommandWriter::Put(a, 12, int32_t(2));
    RenderCommandWriter::Put(a, 16, int32_t(1));
    // The group counts stay zero here. The buffer id at offset 20 makes this an indirect dispatch,
    // with the byte offset 12 into that buffer.
    a = writer.Begin(kRenderCommandDispatchCompute);
    RenderCommandWriter::Put(a, 0, ShaderID());
    RenderCommandWriter::Put(a, 20, uint32_t(88));
    RenderCommandWriter::Put(a, 24, uint32_t(12));
    // A command for an id that is no compute shader does nothing.
    a = writer.Begin(kRenderCommandDispatchCompute);
    RenderCommandWriter::Put(a, 0, int32_t(123456));
    RenderCommandWriter::Put(a, 8, int32_t(1));
    m_Device.ClearLog();
    Execute();

    float stored;
    // "Scale" is the only parameter and lies at the start of the constant data, so the first 4
    // bytes are its value.
    std::memcpy(&stored, m_Shader->GetConstantBufferData(), 4);
    EXPECT_EQ(stored, 2.5f);
    EXPECT_EQ(m_Shader->GetKernelState(0)->inBufferIds[0], ComputeBufferID(77));
    // Exactly one direct dispatch is expected, which also shows that neither the indirect command
    // nor the one for the unknown shader id led to another.
    EXPECT_EQ((std::vector<uint32_t>{4}), Arguments<uint32_t>(kGfxOpDispatchComputeProgram, 1));
    EXPECT_EQ((std::vector<uint32_t>{2}), Arguments<uint32_t>(kGfxOpDispatchComputeProgram, 2));
    EXPECT_EQ((std::vector<ComputeBufferID>{ComputeBufferID(88)}), Arguments<ComputeBufferID>(kGfxOpDispatchComputeProgramIndirect, 1));
    EXPECT_EQ((std::vector<uint32_t>{12}), Arguments<uint32_t>(kGfxOpDispatchComputeProgramIndirect, 2));
}

// Copies a counter to byte 8 of another buffer, then binds the source to slot 1 and to slot 2. The
// byte at offset 4, set for slot 2 only, keeps the counter. The device therefore sees two bindings
// but only one reset to 0.
TEST_F(CommandBufferComputeTest, CounterCommandsCopyTheCountAndResetItUnlessKept)
{
    // The commands carry the addresses of these two objects, so both have to live until the buffer
    // has run.
    ComputeBuffer source(4, 4, kComputeBufferAppend);
    ComputeBuffer destination(4, 4, kComputeBufferIndirectArguments);
    RenderCommandWriter writer(*m_Buffer);
    uint8_t* a = writer.Begin(kRenderCommandCopyCounterValue);
    RenderCommandWriter::Put(a, 0, &source);
    RenderCommandWriter::Put(a, 8, &destination);
    RenderCommandWriter::Put(a, 16, uint32_t(8));
    a = writer.Begin(kRenderCommandSetRandomWriteTargetBuffer);
    RenderCommandWriter::Put(a, 0, int32_t(1));
    RenderCommandWriter::Put(a, 8, &source);
    a = writer.Begin(kRenderCommandSetRandomWriteTargetBuffer);
    RenderCommandWriter::Put(a, 0, int32_t(2));
    a[4] = 1;
    RenderCommandWriter::Put(a, 8, &source);
    m_Device.ClearLog();
    Execute();

    EXPECT_EQ((std::vector<uint32_t>{8}), Arguments<uint32_t>(kGfxOpCopyComputeBufferCount, 2));
    EXPECT_EQ((std::vector<uint32_t>{0}), Arguments<uint32_t>(kGfxOpSetComputeBufferCounterValue, 1)) << "reset once: slot 2 keeps it";
    EXPECT_EQ((std::vector<int>{1, 2}), Arguments<int>(kGfxOpSetRandomWriteTargetBuffer, 0));
    EXPECT_EQ((std::vector<ComputeBufferID>{source.GetBufferID(), source.GetBufferID()}),
              Arguments<ComputeBufferID>(kGfxOpSetRandomWriteTargetBuffer, 1));
}

#include "Runtime/Graphics/Texture/TextureModule.h"
#include "Runtime/Misc/ModuleRegistration.h"

// A memoryless render texture has no contents a kernel could read or write:
// with the texture module started, a texture command binds nothing for it,
// neither as an input nor as a random-write target (which it could not take
// anyway, and no error says so), while an ordinary render texture is bound.
TEST_F(CommandBufferComputeTest, AMemorylessRenderTextureIsNotBoundToAKernel)
{
    // Declared before the module's functions run, so what they fill in lasts only for this test.
    Seam<ComputeShaderTextureServices>::ScopedOverride textureServices;
    ModuleRegistration registration("Core");
    RegisterTextureModule(registration);
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();

    // A shader of its own, because the fixture's kernel has no textures. "Src" is a 2D input
    // texture at bind point 0 and "Dst" an output at bind point 1.
    ComputeShader* painter = CreateObjectFromCode<ComputeShader>();
    m_Objects.push_back(painter);
    ComputeShaderVariant& variant = painter->GetVariants().emplace_back();
    variant.targetRenderer = kGfxRendererMetal;
    variant.resourcesResolved = true;
    ComputeShaderKernel& kernel = variant.kernels.emplace_back();
    kernel.name = FastPropertyName("Paint").index;
    ComputeShaderResource input;
    input.name = FastPropertyName("Src").index;
    input.bindPoint = 0;
    input.texDimension = kTexDim2D;
    kernel.textures.push_back(input);
    ComputeShaderResource output;
    output.name = FastPropertyName("Dst").index;
    output.bindPoint = 1;
    kernel.outBuffers.push_back(output);
    kernel.code.push_back(1);
    painter->AwakeAfterLoad(kAwakeLoadedFromDisk);

    const auto makeTarget = [&](bool memoryless)
    {
        RenderTexture* texture = CreateObjectFromCode<RenderTexture>();
        m_Objects.push_back(texture);
        texture->SetWidth(8);
        texture->SetHeight(8);
        texture->SetMemorylessMode(memoryless ? kRTMemorylessColor : 0);
        // An EXPECT and not an ASSERT, since a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(texture->Create());
        return texture;
    };
    RenderTexture* memoryless = makeTarget(true);
    RenderTexture* ordinary = makeTarget(false);
    // Both textures must have an id. Otherwise a memoryless texture that was not bound could
    // simply be one without an id.
    ASSERT_NE(memoryless->GetTextureID().m_ID, 0u);
    ASSERT_NE(ordinary->GetTextureID().m_ID, 0u);
    const auto bind = [&](RenderCommandWriter& writer, const char* name, const RenderTexture* texture)
    {
        uint8_t* a = writer.Begin(kRenderCommandSetComputeTextureParam);
        RenderCommandWriter::Put(a, 0, painter->GetInstanceID());
        RenderCommandWriter::Put(a, 8, FastPropertyName(name).index);
        RenderCommandWriter::Put(a, 12, texture->GetInstanceID());
    };

    LogCapture log;
    RenderCommandWriter writer(*m_Buffer);
    // The ordinary texture is bound first and the memoryless one sent to the same input after it.
    // Finding the ordinary one there afterwards shows that the second command was skipped, and did
    // not clear the input either.
    bind(writer, "Src", ordinary);
    bind(writer, "Src", memoryless);
    bind(writer, "Dst", memoryless);
    Execute();
    const ComputeKernelState& state = *painter->GetKernelState(0);
    EXPECT_EQ(state.textureIds[0], ordinary->GetTextureID()) << "the ordinary texture stays bound";
    EXPECT_EQ(state.uavTextureIds[0], TextureID()) << "no random-write texture";
    EXPECT_EQ(state.uavBindPoints[0] & ComputeKernelState::kUAVTextureBit, 0u);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();

    // Without the texture module nothing tells the shader, which binds the
    // memoryless texture as any other.
    textureServices->isMemorylessTexture = nullptr;
    // The shader's state persists between runs, so the input still holds the ordinary texture when
    // the second run starts. The new id found there must come from this command.
    m_Buffer->stream.clear();
    RenderCommandWriter again(*m_Buffer);
    bind(again, "Src", memoryless);
    Execute();
    EXPECT_EQ(painter->GetKernelState(0)->textureIds[0], memoryless->GetTextureID());
    // The module's shutdown functions run after the last execution, while the overridden services
    // are still in place.
    for (ModuleRegistration::Function shutdown : registration.GetShutdowns())
        shutdown();
}
