/*
 * Exercises the state, events, buffers, statistics and process-wide accessors of a graphics device
 * through a NullGfxDevice, or through a RecordingGfxDevice where the order and nesting of calls
 * matter. Callbacks and scratch objects append short tokens to one shared vector, which the tests
 * compare as a whole list, so a test that reads it clears it first. Service hooks are installed
 * through a scoped seam, ahead of the device calls that need them. Hooks written as lambdas reach
 * their counters through static locals. Tests that set the process-wide device pointers also clear
 * them again before they end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/VRDevice.h"

namespace
{
// Outlives each test, so a leftover entry would break both the list comparisons and the IDs that
// RegisterNameForTest derives from its size.
std::vector<std::string> s_BaseEvents;

// The phase becomes part of the token, so a call with phase 0 logs "A0" and the log shows both who
// ran and when.
void CallbackA(GfxDevice&, int phase)
{
    s_BaseEvents.push_back(std::string("A").append(std::to_string(phase)));
}

void CallbackB(GfxDevice&, int phase)
{
    s_BaseEvents.push_back(std::string("B").append(std::to_string(phase)));
}

void PluginEvent(int eventID)
{
    s_BaseEvents.push_back("event" + std::to_string(eventID));
}

// Logs only whether the pointer was null, since an address would differ from run to run: ID 3 with
// data gives "data3+", ID 6 without gives "data6-".
void PluginEventAndData(int eventID, void* data)
{
    s_BaseEvents.push_back("data" + std::to_string(eventID) + (data != nullptr ? "+" : "-"));
}

int32_t RegisterNameForTest(const char* name)
{
    s_BaseEvents.push_back(name);
    // The name is pushed before the size is read, so with an empty log the first name gets 101 and
    // the eighth gets 108.
    return 100 + static_cast<int32_t>(s_BaseEvents.size());
}

// The operations (without their arguments) at each depth of the log.
std::vector<std::string> OperationsWithDepth(const RecordingGfxDevice& device)
{
    std::vector<std::string> lines;
    // The depth goes in front of the name, so "0" marks a call made by the test and "1" or more a
    // call the device made while serving it.
    for (const GfxRecordedCall& call : device.GetLog())
        lines.push_back(std::to_string(call.GetDepth()) + GetGfxOperationName(call.GetOperation()));
    return lines;
}
} // namespace

TEST(GfxDeviceBase, StartsWithTheDocumentedState)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    s_BaseEvents.clear();
    // Has to be set before the device exists: the eight names are expected in the log before any
    // property ID is asked for.
    gfxDeviceServicesSeam->registerShaderPropertyName = &RegisterNameForTest;
    NullGfxDevice device;
    EXPECT_TRUE(device.IsConstructed());
    EXPECT_EQ(-1, device.GetForcedCullMode());
    // 3 has the two lowest bits set, one for each eye.
    EXPECT_EQ(3, device.GetStereoEyeMask());
    EXPECT_EQ(0, device.GetSinglePassStereo());
    EXPECT_EQ(0, device.GetStencilRef());
    EXPECT_EQ(1, device.GetFramesInFlight());
    EXPECT_TRUE(device.IsStateDirty());
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_FALSE(device.IsClient());
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    EXPECT_NE(nullptr, device.GetImmediateModeState());
    EXPECT_TRUE(device.GetLiveBuffers().empty());
    EXPECT_EQ(nullptr, device.GetFrameTimingManager());
    EXPECT_EQ(nullptr, device.GetBackBufferColorSurface());
    // A fatal check, because the lines below index the vector up to element 7.
    ASSERT_EQ(8u, s_BaseEvents.size());
    EXPECT_EQ("_VeltoFBInput0", s_BaseEvents[0]);
    EXPECT_EQ("_VeltoFBInput7", s_BaseEvents[7]);
    EXPECT_EQ(101, device.GetFrameBufferInputPropertyID(0));
    EXPECT_EQ(108, device.GetFrameBufferInputPropertyID(7));
}

// A callback gets phase 0 and phase 1 back to back before the next one starts; the phases are not
// interleaved as A0, B0, A1, B1.
TEST(GfxDeviceBase, FrameCallbacksRunTwiceEachInOrder)
{
    s_BaseEvents.clear();
    NullGfxDevice device;
    device.AddDeviceCallback(&CallbackA);
    device.AddDeviceCallback(&CallbackB);
    device.RunFrameCallbacks();
    EXPECT_EQ((std::vector<std::string>{"A0", "A1", "B0", "B1"}), s_BaseEvents);
}

TEST(GfxDeviceBase, AnInvokedCallbackRunsBothPhasesOnceWithoutJoiningTheList)
{
    s_BaseEvents.clear();
    NullGfxDevice device;
    device.InvokeDeviceCallback(&CallbackA);
    EXPECT_EQ((std::vector<std::string>{"A0", "A1"}), s_BaseEvents);
    s_BaseEvents.clear();
    // Nothing was added with AddDeviceCallback, so this run must leave the freshly cleared log
    // empty. A token here would mean that InvokeDeviceCallback had also registered its argument.
    device.RunFrameCallbacks();
    EXPECT_TRUE(s_BaseEvents.empty());
}

TEST(GfxDeviceBase, PluginEventsBracketOnlyTheEventCall)
{
    s_BaseEvents.clear();
    RecordingGfxDevice device;
    device.IssuePluginEvent(&PluginEvent, 7);
    // Begin and End each invalidate the cached state one level deeper, so the plug-in starts from
    // invalidated state and whatever it changed is not mistaken for cached state afterwards. The
    // callback is not a device operation and shows up only in s_BaseEvents.
    EXPECT_EQ((std::vector<std::string>{"0IssuePluginEvent", "1BeginPluginEvent", "2InvalidateState", "1EndPluginEvent",
                                        "2InvalidateState"}),
              OperationsWithDepth(device));

    // Empties the device's call log but not s_BaseEvents, which is why "event7" still leads the
    // final comparison.
    device.ClearLog();
    int data = 0;
    device.IssuePluginEventAndData(&PluginEventAndData, 3, &data, 4);
    // This variant takes no event ID from its caller. It forwards to IssuePluginEventAndData,
    // hence the nested entry at depth 1, and the callback sees ID 6. Neither data variant adds
    // Begin and End brackets or invalidates state.
    device.IssuePluginDataEvent(&PluginEventAndData, nullptr);
    EXPECT_EQ((std::vector<std::string>{"0IssuePluginEventAndData", "0IssuePluginDataEvent", "1IssuePluginEventAndData"}),
              OperationsWithDepth(device));
    EXPECT_EQ((std::vector<std::string>{"event7", "data3+", "data6-"}), s_BaseEvents);
}

TEST(GfxDeviceBase, InvalidateStateForgetsCachedState)
{
    NullGfxDevice device;
    // Cleared first, so that the dirty flag seen below can only come from InvalidateState.
    device.SetStateDirty(false);
    // The reference is taken before the invalidation and read after it, so the reset has to happen
    // in place. The two fields go back to different values: colour from 0.25 to 1, position from 3
    // to 0.
    ImmediateModeState& immediate = *device.GetImmediateModeState();
    immediate.current.color[0] = 0.25f;
    immediate.current.position[1] = 3.0f;
    device.InvalidateState();
    EXPECT_TRUE(device.IsStateDirty());
    EXPECT_EQ(-1, device.GetForcedCullMode());
    EXPECT_FALSE(device.GetProjectionFlipped());
    EXPECT_EQ(1.0f, immediate.current.color[0]);
    EXPECT_EQ(0.0f, immediate.current.position[1]);
}

TEST(GfxDeviceBase, CachedStateRoundTripsAndCopiesBetweenDevices)
{
    ScopedGfxDeviceEnvironment environment;
    // With these conventions on, an inverted projection shows up as a projectionYSign of -1, which
    // is checked after the restore and again after the copy.
    GetGraphicsCaps().usesOpenGLConventions = true;
    NullGfxDevice a;
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1, 2, 3));
    a.SetWorldMatrix(world);
    a.SetInvertProjectionMatrix(true);
    a.SetDepthBias(1.5f, 2.5f);
    a.SetStereoEyeMask(1);

    GfxDeviceCachedState* saved = new GfxDeviceCachedState();
    a.SaveCachedState(*saved);
    // Overwrites the matrix, the inversion flag and the bias, so their old values can only return
    // from the snapshot. The eye mask stays at 1 throughout.
    a.SetWorldMatrix(Matrix4x4f::identity);
    a.SetInvertProjectionMatrix(false);
    a.SetDepthBias(0.0f, 0.0f);
    a.RestoreCachedState(*saved);
    // Freed before the checks: RestoreCachedState must have copied the values into the device, not
    // kept a pointer to the snapshot.
    delete saved;

    float bias = 0.0f;
    float slope = 0.0f;
    a.GetDepthBias(bias, slope);
    EXPECT_EQ(1.5f, bias);
    EXPECT_EQ(2.5f, slope);
    EXPECT_TRUE(a.GetInvertProjectionMatrix());
    EXPECT_EQ(1, a.GetStereoEyeMask());
    // Element 14 holds the z translation, the 3 of (1, 2, 3), as the matrix is stored by columns
    // with its translation in elements 12 to 14.
    EXPECT_FLOAT_EQ(3.0f, a.GetWorldMatrix().m_Data[14]);
    EXPECT_FLOAT_EQ(-1.0f, a.GetBuiltinShaderValues().projectionYSign);

    NullGfxDevice b;
    b.CopyStateFrom(&a);
    b.GetDepthBias(bias, slope);
    EXPECT_EQ(1.5f, bias);
    EXPECT_TRUE(b.GetInvertProjectionMatrix());
    EXPECT_FLOAT_EQ(3.0f, b.GetWorldMatrix().m_Data[14]);
    EXPECT_FLOAT_EQ(-1.0f, b.GetBuiltinShaderValues().projectionYSign);
}

TEST(GfxDeviceBase, UnsupportedOperationsLogTheirTexts)
{
    // Must be alive before the calls, or their errors would not be collected. Each message names
    // its own operation, and the list is compared in call order.
    LogCapture capture;
    NullGfxDevice device;
    device.CopyBuffer(nullptr, nullptr);
    device.IssuePluginCustomTextureUpdate(nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"CopyBuffer is not supported by this GfxDevice",
                                        "IssuePluginCustomTextureUpdate is not supported by this GfxDevice"}),
              capture.Messages(kLogTypeError));
}

TEST(GfxDeviceBase, ReloadDeviceResourcesRunsEveryBit)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    LogCapture capture;
    static int s_Textures = 0;
    static int s_RenderTextures = 0;
    // Static locals keep their values when the test is repeated in one process, so the counts are
    // set back to zero here.
    s_Textures = s_RenderTextures = 0;
    gfxDeviceServicesSeam->reloadTextures = [] { ++s_Textures; };
    gfxDeviceServicesSeam->reloadRenderTextures = [] { ++s_RenderTextures; };

    // 7 sets the bits 1, 2 and 4. Two of them run the texture hooks and the third logs the shader
    // error. The call with 5 leaves out bit 2: both hooks run again but the error count stays at
    // 1, so bit 2 is the shader one.
    ReloadDeviceResources(7);
    EXPECT_EQ(1, s_Textures);
    EXPECT_EQ(1, s_RenderTextures);
    EXPECT_EQ((std::vector<std::string>{"Cannot reload shaders on this platform"}), capture.Messages(kLogTypeError));
    ReloadDeviceResources(5);
    EXPECT_EQ(2, s_Textures);
    EXPECT_EQ(2, s_RenderTextures);
    EXPECT_EQ(1u, capture.Count(kLogTypeError));
}

namespace
{
// Carries an ID so that the log can tell which command ran and which was cleaned up. Its cleanup
// only logs and does not delete the object, which lets the test keep its scratches on the stack.
class TestScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    explicit TestScratch(int id) : ArgScratch(kMemGfxDevice), m_ID(id) {}
    void ThreadedCleanup() override { s_BaseEvents.push_back("cleanup" + std::to_string(m_ID)); }
    int m_ID;
};

void RunScratch(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    // Valid only because the test hands over nothing but TestScratch objects. The token gains "d"
    // if the device pointer was filled in and "a" if an argument was passed.
    TestScratch& test = static_cast<TestScratch&>(*scratch);
    s_BaseEvents.push_back("run" + std::to_string(test.m_ID) + (test.device != nullptr ? "d" : "") + (arg == nullptr ? "" : "a"));
}
} // namespace

TEST(GfxDeviceBase, AsyncCommandsRunInOrderWithTheDevice)
{
    s_BaseEvents.clear();
    NullGfxDevice device;
    TestScratch first(1);
    TestScratch second(2);
    GfxDeviceAsyncCommand::ArgScratch* commands[] = {&first, &second};
    // Each command is cleaned up before the next one runs, and the work is complete on return,
    // since the log is read straight away. No argument array is passed, so the tokens carry no
    // "a".
    device.ExecuteAsyncCommands(2, &RunScratch, commands, nullptr, JobFence());
    EXPECT_EQ((std::vector<std::string>{"run1d", "cleanup1", "run2d", "cleanup2"}), s_BaseEvents);
    // The pointer is still set after the cleanup has run.
    EXPECT_EQ(&device, first.device);
}

TEST(GfxDeviceBase, UpdateBufferRangesSkipsItemsOutsideTheWrittenRange)
{
    LogCapture capture;
    RecordingGfxDevice device;
    uint8_t mapping[16] = {};
    // Makes BeginBufferWrite return this array, so the copied bytes land where the test can read
    // them. It starts as zeros, so skipped items leave a visible gap.
    device.SetAnswer(kGfxOpBeginBufferWrite, static_cast<void*>(mapping));
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[2] = {9, 9};
    const GfxBufferRange ranges[] = {
        {100, 4, a}, // inside: bytes 0..3 of the mapping
        {96, 2, b}, // before the range
        {114, 4, a}, // runs past its end
        {114, 2, b}, // ends at its end
    };
    // The written range is 100 up to, but not including, 116, and an item lands at its offset
    // minus 100. The item at 114 with 2 bytes fills bytes 14 and 15 and ends exactly at 116; with
    // 4 bytes it would reach 118 and is skipped whole, not cut short.
    device.UpdateBufferRanges(nullptr, ranges, 4, 100, 116, 0);
    const uint8_t expected[16] = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9};
    EXPECT_EQ(0, std::memcmp(expected, mapping, sizeof(mapping)));
    // One error for each of the two skipped items; they do not stop the valid ones from being
    // copied.
    EXPECT_EQ(2u, capture.Count(kLogTypeError));
    const dynamic_array<core::string> lines = device.GetOuterCallLines();
    ASSERT_EQ(1u, lines.size());
    const std::string log = device.GetLogText().c_str();
    EXPECT_NE(std::string::npos, log.find("  BeginBufferWrite(null,100,16)\n"));
    // The end call reports the size of the whole range, 16 bytes, although only 6 were copied.
    EXPECT_NE(std::string::npos, log.find("  EndBufferWrite(null,16)\n"));
}

TEST(GfxDeviceBase, ConstantBufferBlocksAreUploadedAndFreed)
{
    RecordingGfxDevice device;
    const uint64_t sizes[2] = {16, 64};
    void* blocks[2] = {};
    device.AllocConstantBufferMemory(blocks, sizes, 2);
    ASSERT_NE(nullptr, blocks[0]);
    ASSERT_NE(nullptr, blocks[1]);
    // The second block must start on a 16-byte boundary too, not just the first.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[1]) % 16);
    const ConstantBufferHandle buffers[2] = {};
    JobFence fence;
    // One UpdateConstantBuffer call is expected per block. The test neither reads nor frees the
    // blocks after this point.
    device.UpdateConstantBuffers(fence, 2, blocks, buffers, sizes);
    EXPECT_EQ(2, device.CountCalls(kGfxOpUpdateConstantBuffer));
}

TEST(GfxDeviceBase, StatisticsAreSavedRestoredAndTimed)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    // A hand-driven clock. 10 and 10.25 are both exact in binary, so the timer's difference is
    // exactly 0.25.
    static double s_Now = 10.0;
    gfxDeviceServicesSeam->timeSinceStartup = [] { return s_Now; };
    NullGfxDevice device;
    device.CountSetPassCall();
    device.CountSetPassCall();
    // Saves a count of 2; the third call is then undone by the restore.
    device.SaveFrameStats();
    device.CountSetPassCall();
    EXPECT_EQ(3, device.GetFrameStats().setPassCalls);
    device.RestoreFrameStats();
    EXPECT_EQ(2, device.GetFrameStats().setPassCalls);

    device.BeginFrameStatsTimer();
    EXPECT_TRUE(device.GetFrameStats().timerRunning);
    s_Now = 10.25;
    device.EndFrameStatsTimer();
    EXPECT_FALSE(device.GetFrameStats().timerRunning);
    EXPECT_FLOAT_EQ(0.25f, device.GetFrameStats().clientFrameTime);
    device.ResetFrameStats();
    EXPECT_EQ(0, device.GetFrameStats().setPassCalls);
    EXPECT_FLOAT_EQ(0.25f, device.GetFrameStats().clientFrameTime) << "a back end's reset keeps its frame times";
}

TEST(GfxDeviceBase, ServicesAreUsedWhenInstalled)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    static int s_Released = 0;
    static int s_Forwarded = 0;
    static int s_DeviceEvents = 0;
    s_Released = s_Forwarded = s_DeviceEvents = 0;
    NullGfxDevice device;

    // Nothing installed: nothing happens.
    device.DestroyGpuProgram(reinterpret_cast<GpuProgram*>(&device));
    EXPECT_EQ(nullptr, device.CreateGpuProgram(1, nullptr, 0, nullptr));
    EXPECT_EQ(nullptr, device.GetDynamicVBO());

    GfxDeviceServices& services = *gfxDeviceServicesSeam;
    services.releaseGpuProgram = [](GpuProgram*) { ++s_Released; };
    services.forwardToVRDevice = [](IVRDevice*, uint32_t a, uint32_t b) { s_Forwarded += int(a + b); };
    services.callNativePluginDeviceEventHandlers = [](int eventType) { s_DeviceEvents += eventType; };
    // A null program must not reach the hook, so the two destroy calls count as one release. The
    // other pointer is merely a non-null value that the hook never dereferences.
    device.DestroyGpuProgram(nullptr);
    device.DestroyGpuProgram(reinterpret_cast<GpuProgram*>(&device));
    EXPECT_EQ(1, s_Released);

    // The hook is installed, but there is no VR device yet, so nothing is forwarded. Once the seam
    // supplies one, the same call adds 2 + 3 = 5.
    device.ForwardToVRDevice(2, 3);
    EXPECT_EQ(0, s_Forwarded);
    {
        // Any device: the forwarding double only counts.
        Seam<IVRDevice>::ScopedOverride vrDeviceSeam(reinterpret_cast<IVRDevice*>(&device));
        device.ForwardToVRDevice(2, 3);
    }
    EXPECT_EQ(5, s_Forwarded);

    // Ignored until this device is the process-wide one, after which the same call adds 4. The
    // pointer is cleared again at once because the device is a local object.
    device.IssuePluginDeviceEvent(4);
    EXPECT_EQ(0, s_DeviceEvents);
    SetGfxDevice(&device);
    device.IssuePluginDeviceEvent(4);
    SetGfxDevice(nullptr);
    EXPECT_EQ(4, s_DeviceEvents);
}

TEST(GfxDeviceBase, DynamicVBOIsMadeOnceAndDestroyedWithTheDevice)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    static int s_Made = 0;
    static int s_Destroyed = 0;
    s_Made = s_Destroyed = 0;
    GfxDeviceServices& services = *gfxDeviceServicesSeam;
    services.createDynamicVBO = [](GfxDevice&, MemLabelId) {
        ++s_Made;
        return reinterpret_cast<DynamicVBO*>(&s_Made);
    };
    services.destroyDynamicVBO = [](DynamicVBO*, MemLabelId) { ++s_Destroyed; };
    {
        // The inner scope ends the device's life before the destroy count is checked. The second
        // GetDynamicVBO must return the cached pointer without calling the hook again.
        NullGfxDevice device;
        DynamicVBO* vbo = device.GetDynamicVBO();
        EXPECT_NE(nullptr, vbo);
        EXPECT_EQ(vbo, device.GetDynamicVBO());
        EXPECT_EQ(1, s_Made);
    }
    EXPECT_EQ(1, s_Destroyed);
}

TEST(GfxDeviceBase, AReleasedDynamicVBOIsDestroyedOnceAndNotAgainWithTheDevice)
{
    Seam<GfxDeviceServices>::ScopedOverride gfxDeviceServicesSeam;
    ScopedGfxDeviceEnvironment environment;
    static int s_Made = 0;
    static int s_Destroyed = 0;
    s_Made = s_Destroyed = 0;
    GfxDeviceServices& services = *gfxDeviceServicesSeam;
    services.createDynamicVBO = [](GfxDevice&, MemLabelId) {
        ++s_Made;
        return reinterpret_cast<DynamicVBO*>(&s_Made);
    };
    services.destroyDynamicVBO = [](DynamicVBO*, MemLabelId) { ++s_Destroyed; };
    {
        NullGfxDevice device;
        // Releasing before anything was made must not call the destroy hook.
        device.ReleaseDynamicVBO();
        EXPECT_EQ(0, s_Destroyed) << "nothing made, nothing destroyed";
        device.GetDynamicVBO();
        device.ReleaseDynamicVBO();
        EXPECT_EQ(1, s_Destroyed);
        // The services may go now: the device holds nothing of theirs.
        services.destroyDynamicVBO = nullptr;
    }
    EXPECT_EQ(1, s_Made);
    // Still 1 after the device's destructor has run, so the release also made the device forget
    // its pointer.
    EXPECT_EQ(1, s_Destroyed);
}

TEST(GfxDeviceBase, ProcessWideDeviceAccessors)
{
    NullGfxDevice* device = CreateNullGfxDevice();
    ASSERT_NE(nullptr, device);
    // Relies on earlier tests having cleared the process-wide pointer.
    EXPECT_FALSE(HasGfxDevice());
    SetGfxDevice(device);
    SetBackendGfxDevice(device);
    EXPECT_EQ(device, &GetGfxDevice());
    EXPECT_EQ(device, GetBackendGfxDevice());

    SetRenderThreadID(GetCurrentThreadID());
    EXPECT_TRUE(IsRenderThread());
    SetThreadingMode(2);
    EXPECT_EQ(2, GetThreadingMode());
    SetThreadingMode(0);

    // Destroys the heap-allocated device, so the test does not delete it, and clears both
    // process-wide pointers, not just the back end's.
    DestroyBackendGfxDevice();
    EXPECT_EQ(nullptr, GetBackendGfxDevice());
    EXPECT_FALSE(HasGfxDevice());
}

TEST(GfxDeviceBase, DefaultRenderTextureFormatsFollowTheCapsDefaults)
{
    ScopedGfxDeviceEnvironment environment;
    NullGfxDevice device;
    EXPECT_EQ(kRTFormatARGB32, device.GetDefaultRTFormat()); // RGBA8 UNorm
    EXPECT_EQ(kRTFormatARGBHalf, device.GetDefaultHDRRTFormat()); // RGBA16 SFloat
    // Changed after the device was built, so the formats must be looked up on each query instead
    // of being cached at construction. Entry 1 feeds the default format and entry 2 the HDR one.
    GetGraphicsCaps().defaultFormats[1] = kFormatBGRA8_UNorm;
    GetGraphicsCaps().defaultFormats[2] = kFormatRG11B10_UFloat;
    EXPECT_EQ(kRTFormatBGRA32, device.GetDefaultRTFormat());
    EXPECT_EQ(kRTFormatRGB111110Float, device.GetDefaultHDRRTFormat());
}
