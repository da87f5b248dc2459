/*
 * Tests WebCamTexture against a fake capture layer, in which cameras and controllers are plain
 * data that the test sets and reads. Play opens a FakeController through the installed function
 * table, DeliverFrame announces a frame to the texture's capture record, Update takes that frame,
 * and GetImageBuffer copies its pixels from the controller when they are asked for. The table's
 * functions reach the current fixture through s_Capture, which therefore has to be set for as long
 * as a texture can call them. The last tests follow which outside texture each texture id stands
 * for, and read pixels as RGBA.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Modules/Video/Tests/VideoTestSupport.h"
#include "Modules/Video/WebCamCapture.h"
#include "Modules/Video/WebCamTexture.bindings.h"
#include "Modules/Video/WebCamTexture.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A capture layer of cameras the test names, whose controllers hand out
// frames of the size the test sets and count the reads.
struct FakeCamera
{
    std::string name;
    int frontFacing = 0;
    int autoFocus = 0;
    // Handed on to the device list as it is. The tests give 3 to a camera that must also answer to
    // a depth name.
    int kind = 1;
};
// One open capture. The table's open function allocates it and its close function deletes it, so a
// reference from ControllerOf is dead once the texture is stopped.
struct FakeController
{
    int index = 0;
    bool depth = false;
    void* record = nullptr;
    // Copied from FakeCapture when the controller opens; a test changes them here afterwards to
    // make the next frame another size.
    int width = 0;
    int height = 0;
    int reads = 0;
    int starts = 0;
    int takes = 0;
    // The answer given to a focus request; false plays a device that rejects the point.
    bool acceptsFocus = true;
    std::vector<std::pair<float, float>> focusPoints;
};
struct FakeCapture
{
    std::vector<FakeCamera> cameras;
    // The controllers open right now, for counting only: the close function removes and deletes
    // each, and TearDown expects none to be left.
    std::vector<FakeController*> controllers;
    // Makes the open function return null, as when a device cannot be opened.
    bool refuseOpen = false;
    int frameWidth = 64;
    int frameHeight = 32;
};
// The lambdas below are stored as plain function pointers and can capture nothing, so they find
// the running test's data here.
FakeCapture* s_Capture = nullptr;

FakeController& Of(void* controller)
{
    return *static_cast<FakeController*>(controller);
}

// The entries fill the struct by position, so their order must follow its fields: list, open,
// start, a call that does nothing here, close, size, read, rotation, mirroring, focus. No take
// function is given, so a frame comes from the texture it arrived with unless a test adds one.
const WebCamCaptureFunctions kFakeFunctions = {
    [](void* userData, WebCamCaptureFunctions::DeviceCallback callback)
    {
        // Width and height alternate, and the last callback argument counts pairs: 2 stands for
        // these four numbers.
        const int32_t resolutions[] = {640, 480, 1280, 720};
        for (const FakeCamera& camera : s_Capture->cameras)
            callback(userData, camera.name.c_str(), camera.frontFacing, camera.autoFocus, camera.kind, resolutions, 2);
    },
    [](int index, int, int, int, bool depth, void* record) -> void*
    {
        // Returns before anything is allocated or listed, so a refused open leaves nothing to
        // close.
        if (s_Capture->refuseOpen)
            return nullptr;
        FakeController* controller = new FakeController();
        controller->index = index;
        controller->depth = depth;
        controller->record = record;
        controller->width = s_Capture->frameWidth;
        controller->height = s_Capture->frameHeight;
        s_Capture->controllers.push_back(controller);
        return controller;
    },
    [](void* controller) { ++Of(controller).starts; },
    [](void*) {},
    [](void* controller)
    {
        // Leaves the list before its memory is freed, so the list never holds a dead pointer.
        std::erase(s_Capture->controllers, &Of(controller));
        delete &Of(controller);
    },
    [](void* controller, int* width, int* height)
    {
        *width = Of(controller).width;
        *height = Of(controller).height;
    },
    [](void* controller, void* destination, int width, int height)
    {
        // Lets a test tell a fresh copy from a buffer that was handed out again.
        ++Of(controller).reads;
        // Every pixel B, G, R, A = 10, 20, 30, 255.
        uint8_t* bytes = static_cast<uint8_t*>(destination);
        // Depth frames have one 16-bit value per pixel, matching the kTexFormatRHalf buffer;
        // writing 4 bytes each would run past its end.
        const int size = Of(controller).depth ? 2 : 4;
        for (int i = 0; i < width * height; ++i)
            if (size == 4)
            {
                bytes[4 * i] = 10;
                bytes[4 * i + 1] = 20;
                bytes[4 * i + 2] = 30;
                bytes[4 * i + 3] = 255;
            }
            else
                std::memset(bytes + 2 * i, 0, 2);
    },
    [](void*) { return 90; },
    [](void*) { return true; },
    [](void* controller, float x, float y)
    {
        // Recorded before the answer, so the list includes rejected points.
        Of(controller).focusPoints.push_back({x, y});
        return Of(controller).acceptsFocus;
    },
};

class WebCamTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureVideoClassesForTests();
        SetGfxDevice(&m_Device);
        s_Capture = &m_Capture;
        m_CaptureSeam.Install(kFakeFunctions);
    }
    void TearDown() override
    {
        // Deleting a texture that still captures calls the close function, which uses s_Capture,
        // so both it and the device stay set until the loop is done.
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        EXPECT_TRUE(m_Capture.controllers.empty()) << "every controller is stopped";
        s_Capture = nullptr;
        SetGfxDevice(nullptr);
    }
    // The texture comes back awake and named but not playing; the fixture deletes it. An empty
    // name asks for no particular camera.
    WebCamTexture& NewTexture(const char* deviceName = "")
    {
        WebCamTexture* texture = CreateObjectFromCode<WebCamTexture>();
        // Puts the texture in the static list, without which UpdateVideoTextures would not reach
        // it.
        texture->AwakeAfterLoad(kAwakeCreatedFromCode);
        texture->SetDeviceName(deviceName);
        m_Objects.push_back(texture);
        return *texture;
    }
    // Only for a texture that is capturing: otherwise the record is null. The cast is needed
    // because the getter returns a const record, while the arrival call takes a writable one.
    void DeliverFrame(WebCamTexture& texture, uintptr_t nativeTexture = 7)
    {
        WebCamCaptureFrameArrived(nativeTexture, const_cast<WebCamTexture::CaptureRecord*>(texture.GetCaptureRecord()));
    }
    // Follows the capture record without a check, so the texture must have an open controller.
    FakeController& ControllerOf(WebCamTexture& texture) { return Of(texture.GetCaptureRecord()->controller); }
    // Keeps error records only, so a test can compare the full list without minding warnings or
    // plain messages.
    std::vector<std::string> Errors(const LogCapture& log)
    {
        std::vector<std::string> errors;
        for (const LogCapture::Entry& entry : log.Records())
            if (entry.type == kLogTypeError)
                errors.push_back(entry.message);
        return errors;
    }

    Seam<WebCamCaptureFunctions>::ScopedOverride m_CaptureSeam;
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    FakeCapture m_Capture;
    std::vector<Object*> m_Objects;
};

// A suffix is added to the name tried last, not to the original. For the third camera "Camera" is
// taken, then "Camera 1" is taken, and adding 2 to that gives "Camera 1 2".
TEST_F(WebCamTextureTest, CamerasOfOneNameGetAccumulatingSuffixes)
{
    m_Capture.cameras = {{"Camera"}, {"Camera"}, {"Camera"}, {"Back Camera", 1, 2, 2}};
    const std::vector<WebCamDeviceEntry> list = BuildWebCamDeviceList();
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ("Camera", list[0].name);
    EXPECT_EQ("Camera 1", list[1].name);
    EXPECT_EQ("Camera 1 2", list[2].name);
    EXPECT_EQ("Back Camera", list[3].name);
    // Front facing 1 and auto focus 2 combine to 3.
    EXPECT_EQ(3, list[3].flags);
    EXPECT_EQ(2, list[3].kind);
    EXPECT_EQ((std::vector<int32_t>{640, 480, 1280, 720}), list[3].resolutions);
    EXPECT_TRUE(list[0].depthCameraName.empty());
}

TEST_F(WebCamTextureTest, AColourAndDepthCameraAlsoAnswersToItsDepthName)
{
    // The second camera is of kind 3 and gains the extra name "Dual Camera DepthData". The third
    // really has that name, so it is the one that is renamed.
    m_Capture.cameras = {{"Back Camera"}, {"Dual Camera", 0, 0, 3}, {"Dual Camera DepthData"}};
    const std::vector<WebCamDeviceEntry> list = BuildWebCamDeviceList();
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("Dual Camera DepthData", list[1].depthCameraName);
    // A camera called as another's depth name is made unique too.
    EXPECT_EQ("Dual Camera DepthData 1", list[2].name);

    WebCamTexture& texture = NewTexture("Dual Camera DepthData");
    texture.Play();
    ASSERT_TRUE(texture.IsCapturing());
    // The depth name leads to the dual camera at index 1, not to the camera at index 2 that came
    // with the same name.
    EXPECT_EQ(1, ControllerOf(texture).index);
    EXPECT_TRUE(ControllerOf(texture).depth);
    EXPECT_EQ(kTexFormatRHalf, texture.GetBufferTextureFormat());

    // The same camera under its plain name: a second controller opens beside the first, this time
    // for colour.
    WebCamTexture& colour = NewTexture("Dual Camera");
    colour.Play();
    EXPECT_FALSE(ControllerOf(colour).depth);
    EXPECT_EQ(kTexFormatBGRA32, colour.GetBufferTextureFormat());
}

TEST_F(WebCamTextureTest, WithoutCamerasTheDefaultNameIsNoCameraAvailable)
{
    WebCamTexture& texture = NewTexture();
    EXPECT_EQ("no camera available.", texture.GetDefaultDeviceName());
    // Stores the placeholder as if it were a camera's name, so Play searches for it and fails with
    // the named error.
    texture.SetDeviceName(texture.GetDefaultDeviceName());
    LogCapture log;
    texture.Play();
    // The two periods are right: the placeholder ends in one and the message adds its own.
    EXPECT_EQ((std::vector<std::string>{"Cannot find webcam device no camera available.."}), Errors(log));
    // Play marks the texture as playing even when no camera opens; IsCapturing tells the two
    // states apart.
    EXPECT_TRUE(texture.IsPlaying());
    EXPECT_FALSE(texture.IsCapturing());

    // With no name set, Play has nothing to search for and logs the general error instead.
    WebCamTexture& unnamed = NewTexture();
    LogCapture second;
    unnamed.Play();
    EXPECT_EQ((std::vector<std::string>{"No available webcams are found. Either there is no webcam connected, or they are all in use by "
                                        "other applications (like Skype)."}),
              Errors(second));
    EXPECT_TRUE(unnamed.IsPlaying());

    // A camera added now is found at once, so the earlier empty answer was not kept.
    m_Capture.cameras = {{"Front Camera"}};
    EXPECT_EQ("Front Camera", NewTexture().GetDefaultDeviceName());
}

TEST_F(WebCamTextureTest, AControllerThatCannotBeMadeLeavesTheTexturePlayingWithoutCapture)
{
    m_Capture.cameras = {{"Camera"}};
    m_Capture.refuseOpen = true;
    WebCamTexture& texture = NewTexture("Camera");
    texture.Play();
    EXPECT_TRUE(texture.IsPlaying());
    EXPECT_FALSE(texture.IsCapturing());
    // No record remains after a refused open, so DeliverFrame and ControllerOf cannot be used in
    // this state.
    EXPECT_EQ(nullptr, texture.GetCaptureRecord());
}

TEST_F(WebCamTextureTest, TwoPixelReadsBeforeTheNextFrameCopyOnce)
{
    m_Capture.cameras = {{"Camera"}};
    WebCamTexture& texture = NewTexture("Camera");
    texture.Play();
    DeliverFrame(texture);
    // The update takes the frame's size from the controller, here 64 x 32, but copies no pixels:
    // the read count stays 0 until GetImageBuffer.
    texture.Update();
    ASSERT_EQ(64, texture.GetDataWidth());
    ASSERT_EQ(32, texture.GetDataHeight());

    uint32_t* first = texture.GetImageBuffer();
    uint32_t* second = texture.GetImageBuffer();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    // The second call returned the same pointer without asking the controller again.
    EXPECT_EQ(1, ControllerOf(texture).reads);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(first);
    EXPECT_EQ(10, bytes[0]);
    // Byte 4 * 64 * 32 - 1 = 8191 is the alpha of the last pixel, so the copy reached the end.
    EXPECT_EQ(255, bytes[4 * 64 * 32 - 1]);

    // An arrival alone makes the buffer stale: the read after it copies again, even before an
    // update.
    DeliverFrame(texture);
    texture.GetImageBuffer();
    EXPECT_EQ(2, ControllerOf(texture).reads);
    // The update takes the new frame: the next read copies it.
    texture.Update();
    texture.GetImageBuffer();
    texture.GetImageBuffer();
    // Five reads made three copies: one after the first update, one after the second arrival and
    // one after the second update.
    EXPECT_EQ(3, ControllerOf(texture).reads);
}

TEST_F(WebCamTextureTest, AFrameOfANewSizeFreesTheBufferAndTheNextReadAllocatesIt)
{
    m_Capture.cameras = {{"Camera"}};
    WebCamTexture& texture = NewTexture("Camera");
    texture.Play();
    DeliverFrame(texture);
    texture.Update();
    ASSERT_NE(nullptr, texture.GetImageBuffer());

    // Changes the open controller, so the next size query answers 128 x 96 while the texture still
    // has a 64 x 32 buffer.
    ControllerOf(texture).width = 128;
    ControllerOf(texture).height = 96;
    DeliverFrame(texture);
    // Until the update takes the new size, the buffer stays as it is.
    texture.GetImageBuffer();
    // No copy may happen here: a 128 x 96 frame is 49152 bytes and the old buffer has room for
    // 8192.
    EXPECT_EQ(1, ControllerOf(texture).reads);
    texture.Update();
    EXPECT_EQ(128, texture.GetDataWidth());
    EXPECT_FLOAT_EQ(1.0f / 96.0f, texture.GetTexelSize().y);
    uint32_t* resized = texture.GetImageBuffer();
    ASSERT_NE(nullptr, resized);
    // The first copy of the new size, made into a buffer of that size.
    EXPECT_EQ(2, ControllerOf(texture).reads);
    // The whole new frame is writable (the address sanitizer checks).
    EXPECT_EQ(255, reinterpret_cast<const uint8_t*>(resized)[4 * 128 * 96 - 1]);
}

TEST_F(WebCamTextureTest, TheUpdateTakesTheFrameOnlyWhenANewOneArrived)
{
    m_Capture.cameras = {{"Camera"}};
    WebCamTexture& texture = NewTexture("Camera");
    texture.Play();
    // Capture runs but no frame has arrived, so playing alone does not set the flag.
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture.DidUpdateThisFrame());

    // Drops what was recorded until now, so the counts below belong to this one frame.
    m_Device.ClearLog();
    DeliverFrame(texture, 42);
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(texture.DidUpdateThisFrame());
    int registered = 0;
    int bound = 0;
    int sampled = 0;
    for (const GfxRecordedCall& call : m_Device.GetLog())
    {
        registered += call.GetOperation() == kGfxOpRegisterNativeTexture ? 1 : 0;
        bound += call.GetOperation() == kGfxOpSetTextures ? 1 : 0;
        sampled += call.GetOperation() == kGfxOpSetTextureParams ? 1 : 0;
    }
    // One frame costs one registration of the native texture, one bind and one setting of its
    // sampling parameters.
    EXPECT_EQ(1, registered);
    EXPECT_EQ(1, bound);
    EXPECT_EQ(1, sampled);

    // The frame was already taken, so a further update must not report it again.
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture.DidUpdateThisFrame());
}

// The texture shows the image its update took: frames that arrive between
// two updates leave the GPU texture as it is, and the next update takes the
// newest of them, from the capture's take when it has one.
TEST_F(WebCamTextureTest, TheUpdateShowsTheNewestFrameAndArrivalsLeaveTheShownOne)
{
    m_Capture.cameras = {{"Camera"}};
    for (const bool captureTakes : {false, true})
    {
        SCOPED_TRACE(captureTakes ? "the capture's take" : "the arrived texture");
        // A copy, because the shared table is const and the other tests rely on its having no take
        // function.
        WebCamCaptureFunctions functions = kFakeFunctions;
        // Returns 1001, 1002 and so on, which cannot be mistaken for the arrived textures 41 to
        // 43.
        if (captureTakes)
            functions.takeFrame = [](void* controller) -> uintptr_t { return 1000u + static_cast<uintptr_t>(++Of(controller).takes); };
        // Installed before the texture is made, so its whole capture runs on this table.
        m_CaptureSeam.Install(functions);
        WebCamTexture& texture = NewTexture("Camera");
        texture.Play();
        // Collects, in order, the native textures registered since the last ClearLog; the native
        // texture is argument 1 of the recorded call.
        const auto registrations = [this]
        {
            std::vector<uintptr_t> textures;
            for (const GfxRecordedCall& call : m_Device.GetLog())
                if (call.GetOperation() == kGfxOpRegisterNativeTexture)
                    textures.push_back(reinterpret_cast<uintptr_t>(call.Get<void*>(1)));
            return textures;
        };
        m_Device.ClearLog();
        DeliverFrame(texture, 41);
        DeliverFrame(texture, 42);
        EXPECT_TRUE(registrations().empty()) << "arrivals register nothing";
        BaseVideoTexture::UpdateVideoTextures();
        EXPECT_TRUE(texture.DidUpdateThisFrame());
        // Two arrivals give a single registration. Without a take it is 42, the newest, and 41 is
        // never shown; with one it is the take's 1001 and the arrived numbers are not used.
        EXPECT_EQ(registrations(), std::vector<uintptr_t>{captureTakes ? 1001u : 42u});

        m_Device.ClearLog();
        DeliverFrame(texture, 43);
        EXPECT_TRUE(registrations().empty());
        BaseVideoTexture::UpdateVideoTextures();
        EXPECT_EQ(registrations(), std::vector<uintptr_t>{captureTakes ? 1002u : 43u});
        BaseVideoTexture::UpdateVideoTextures();
        EXPECT_FALSE(texture.DidUpdateThisFrame());
        // Three frames arrived and three updates ran, but only two updates found something new:
        // the first covered both 41 and 42, and the last had nothing to take.
        EXPECT_EQ(ControllerOf(texture).takes, captureTakes ? 2 : 0) << "one take per new frame";
        // The texture lives until TearDown. Once stopped, it is skipped by the frame updates of
        // the next round.
        texture.Stop();
    }
}

TEST_F(WebCamTextureTest, RotationAndMirroringBeforeCaptureLogAndAnswerTheDefaults)
{
    m_Capture.cameras = {{"Camera"}};
    WebCamTexture& texture = NewTexture("Camera");
    {
        // The capture ends with this block, so it holds just the two messages from before Play.
        LogCapture log;
        // There is no controller to ask yet, so the getter logs an error and answers 0.
        EXPECT_EQ(0, texture.GetVideoRotationAngle());
        EXPECT_FALSE(texture.IsVideoVerticallyMirrored());
        ASSERT_EQ(2u, log.Records().size());
        EXPECT_EQ("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0", log.Records()[0].message);
        EXPECT_EQ("Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false", log.Records()[1].message);
        // The message carries the texture's instance ID, which ties it to the object that was
        // asked.
        EXPECT_EQ(texture.GetInstanceID(), log.Records()[0].instanceID);
        EXPECT_EQ(kLogTypeError, log.Records()[0].type);
    }
    texture.Play();
    // An open controller is enough: no frame has been delivered, and the answers are already the
    // controller's own.
    EXPECT_EQ(90, texture.GetVideoRotationAngle());
    EXPECT_TRUE(texture.IsVideoVerticallyMirrored());
}

TEST_F(WebCamTextureTest, FocusPointsOutsideTheUnitSquareAreStoredAsNone)
{
    m_Capture.cameras = {{"Camera"}};
    WebCamTexture& texture = NewTexture("Camera");
    // One coordinate outside the range rejects the pair: y is valid at 0.5 and is still stored as
    // -1.
    texture.SetAutoFocusPoint(1.5f, 0.5f);
    EXPECT_FLOAT_EQ(-1.0f, texture.GetFocusPointX());
    EXPECT_FLOAT_EQ(-1.0f, texture.GetFocusPointY());
    // With no controller open the point is only stored; Play passes it on, which makes the one
    // recorded request below.
    texture.SetAutoFocusPoint(0.25f, 0.75f);
    texture.Play();
    ASSERT_EQ(1u, ControllerOf(texture).focusPoints.size());
    EXPECT_FLOAT_EQ(0.25f, ControllerOf(texture).focusPoints[0].first);
    EXPECT_FLOAT_EQ(0.25f, texture.GetFocusPointX());

    // A rejected point while capturing keeps the stored one.
    ControllerOf(texture).acceptsFocus = false;
    // A valid point, so the refusal comes from the controller, and the stored 0.25 stays.
    texture.SetAutoFocusPoint(0.5f, 0.5f);
    EXPECT_FLOAT_EQ(0.25f, texture.GetFocusPointX());
    // Rejected at Play: the stored point becomes none.
    texture.Pause();
    // Pause kept the controller, which still refuses. Play sends the stored point again, and this
    // time the refusal clears it to -1.
    texture.Play();
    EXPECT_FLOAT_EQ(-1.0f, texture.GetFocusPointX());
}

TEST_F(WebCamTextureTest, StopReleasesTheControllerAndTheBufferAndPlayStartsANewCapture)
{
    m_Capture.cameras = {{"Camera"}};
    WebCamTexture& texture = NewTexture("Camera");
    texture.Play();
    texture.Pause();
    EXPECT_FALSE(texture.IsPlaying());
    EXPECT_TRUE(texture.IsCapturing());
    texture.Play();
    // Two starts on one controller show that Pause kept it open; a newly opened one would have
    // counted 1.
    EXPECT_EQ(2, ControllerOf(texture).starts);
    DeliverFrame(texture);
    texture.Update();
    texture.GetImageBuffer();
    texture.Stop();
    EXPECT_FALSE(texture.IsPlaying());
    EXPECT_FALSE(texture.IsCapturing());
    // Stop, unlike Pause, closes the controller, which deletes it.
    EXPECT_TRUE(m_Capture.controllers.empty());
    texture.Play();
    // This capture is left running on purpose of the fixture's check: TearDown deletes the texture
    // and expects its controller to be closed.
    EXPECT_EQ(1u, m_Capture.controllers.size());
}

// The shell owns each frame's texture and deletes it itself (at the next take
// or when capture stops). The device here keeps, as the OpenGL ES device
// does, the outside texture each id was registered with; deleting such an id
// deletes the shell's texture (or another that reused its name).
struct ShellTextureNames
{
    // Engine texture id to the outside texture it currently stands for.
    std::map<uint32_t, uintptr_t> registered;
    std::vector<uintptr_t> deletedByTheEngine;

    // The hooks keep a pointer to this object and nothing here takes them off again, so textures
    // must be deleted while it is alive.
    explicit ShellTextureNames(RecordingGfxDevice& device)
    {
        device.SetHook(kGfxOpRegisterNativeTexture, &Register, this);
        device.SetHook(kGfxOpUnregisterNativeTexture, &Unregister, this);
        device.SetHook(kGfxOpDeleteTexture, &Delete, this);
    }
    static ShellTextureNames& Of(void* self) { return *static_cast<ShellTextureNames*>(self); }
    static void Register(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        // Registering an id again replaces its entry, so the map holds the outside texture that
        // was given last.
        Of(self).registered[call.Get<TextureID>(0).m_ID] = reinterpret_cast<uintptr_t>(call.Get<void*>(1));
    }
    static void Unregister(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        // From here on, deleting the id no longer touches an outside texture.
        Of(self).registered.erase(call.Get<TextureID>(0).m_ID);
    }
    static void Delete(void* self, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
    {
        const auto found = Of(self).registered.find(call.Get<TextureID>(0).m_ID);
        // An id that stands for no outside texture is the engine's own, and deleting it is fine.
        if (found == Of(self).registered.end())
            return;
        // The value is copied out first, because the erase below invalidates the iterator.
        Of(self).deletedByTheEngine.push_back(found->second);
        Of(self).registered.erase(found);
    }
};

// Each GL name has one owner: a stopped webcam texture's id refers to no
// texture of the shell's, and destroying a webcam texture, stopped, playing
// again or still capturing, deletes none of them.
TEST_F(WebCamTextureTest, TheShellsFrameTexturesAreNeverDeletedThroughTheTexturesId)
{
    m_Capture.cameras = {{"Camera"}};
    enum class Before
    {
        kStop,
        kStopAndPlayAgain,
        kNothing
    };
    for (const Before before : {Before::kStop, Before::kStopAndPlayAgain, Before::kNothing})
    {
        SCOPED_TRACE(static_cast<int>(before));
        ShellTextureNames names(m_Device);
        // Not made with NewTexture: the test deletes it itself while the names object of this
        // round is still alive to record the calls.
        WebCamTexture* texture = CreateObjectFromCode<WebCamTexture>();
        texture->AwakeAfterLoad(kAwakeCreatedFromCode);
        texture->SetDeviceName("Camera");
        // Kept apart because the last check needs the id after the texture is gone.
        const uint32_t id = texture->GetTextureID().m_ID;
        texture->Play();
        DeliverFrame(*texture, 41);
        texture->Update();
        // Asserted before the lookup below, since operator[] would insert an entry for a missing
        // id and spoil the later counts.
        ASSERT_EQ(names.registered.count(id), 1u);
        EXPECT_EQ(names.registered[id], 41u);
        if (before != Before::kNothing)
        {
            texture->Stop();
            EXPECT_EQ(names.registered.count(id), 0u) << "the stopped capture's texture is the shell's to delete";
        }
        if (before == Before::kStopAndPlayAgain)
        {
            texture->Play();
            DeliverFrame(*texture, 42);
            texture->Update();
            EXPECT_EQ(names.registered[id], 42u);
        }
        // For kNothing the capture is still running here, so destruction itself has to unregister
        // the id before deleting it.
        Object::DeleteInstance(texture);
        // The streamed front() is evaluated only when the expectation fails, and then the vector
        // is not empty.
        EXPECT_TRUE(names.deletedByTheEngine.empty()) << "deleted the shell's texture " << names.deletedByTheEngine.front();
        EXPECT_EQ(names.registered.count(id), 0u);
    }
}

// The internal calls' pixel read: the frame as RGBA 8-bit rows, and nothing
// for a size other than the frame's.
TEST_F(WebCamTextureTest, TheInternalCallsReadTheFrameAsRGBA)
{
    // Front facing, no auto focus and of kind 3, so the flags are 1 and a depth name is expected.
    m_Capture.cameras = {{"Dual Camera", 1, 0, 3}};
    const std::vector<WebCamDeviceEntry> devices = BuildWebCamDeviceListWithVirtualDevices();
    ASSERT_EQ(1u, devices.size());
    EXPECT_EQ("Dual Camera DepthData", devices[0].depthCameraName);
    EXPECT_EQ(1, devices[0].flags);

    WebCamTexture& texture = NewTexture();
    texture.SetDeviceName(texture.GetDefaultDeviceName());
    // The default is the camera's plain name, not its depth name, so the capture below is in
    // colour.
    EXPECT_EQ("Dual Camera", texture.GetDeviceName());
    texture.Play();
    ASSERT_NE(nullptr, texture.GetCaptureRecord());
    DeliverFrame(texture);
    texture.Update();
    const int32_t width = texture.GetDataWidth();
    const int32_t height = texture.GetDataHeight();
    ASSERT_GT(width * height, 0);
    std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
    ReadWebCamPixelsRGBA32(texture, rgba.data(), width, height);
    // The controller wrote B, G, R, A = 10, 20, 30, 255; red and blue change places, giving 30,
    // 20, 10, 255.
    EXPECT_EQ(30, rgba[0]);
    EXPECT_EQ(20, rgba[1]);
    EXPECT_EQ(10, rgba[2]);
    EXPECT_EQ(255, rgba[3]);
    // Sized for the width asked for, 65 instead of 64, so even a full read would stay inside it.
    // Zero filled, so any byte written shows, as alpha would be 255.
    std::vector<uint8_t> other(static_cast<size_t>((width + 1) * height * 4), 0);
    ReadWebCamPixelsRGBA32(texture, other.data(), width + 1, height);
    EXPECT_EQ(std::count(other.begin(), other.end(), 0), static_cast<std::ptrdiff_t>(other.size()))
        << "a frame of another size is not read";
    texture.Stop();
    EXPECT_FALSE(texture.IsPlaying());
}
} // namespace
