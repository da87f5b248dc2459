/*
 * Drives the example behaviours (the record button, the webcam preview with its recorder, and the
 * screen recorder) on real game objects, frame by frame. A capture rate of 20 moves the game clock
 * by 0.05 s a frame, while the real-time clock is set by hand, so waits can be checked without
 * waiting. The webcam and microphone interfaces are replaced through seams by doubles that the
 * test steers; a few tests take the double out to run the default services. What reaches the
 * recorder is read from the native double's call list. Doubles must be installed before the
 * behaviours run and stay until these are destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/RecordingExamples.h"
#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecorderTestSupport.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Modules/Audio/Effects/AudioCustomFilter.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Modules/Video/WebCamCapture.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/Camera.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::RecordButton;
using Recording::ScreenRecorderExample;
using Recording::WebcamPreview;
using Recording::WebcamRecorder;
namespace ve = VeltoEngine;

// The example behaviours on game objects of their own, on a virtual clock of
// 20 frames per second.
class RecordingExampleTest : public RecorderTest
{
protected:
    static constexpr float kFrameSeconds = 0.05f;

    void SetUp() override
    {
        RecorderTest::SetUp();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        // With a fixed capture rate a frame advances the clock by 1/20 s however long it really
        // takes, so frame counts in the tests stand for times: 60 frames are 3 s.
        m_Time->SetCaptureFrameRate(20);
        // This clock is separate from the one above and stands still until a test sets it; the
        // screen recorder's wait for the microphone is measured on it.
        SetRealtimeSinceStartup(0.0f);
    }
    void TearDown() override
    {
        // Objects are looked up by id because a test may have destroyed some already, as
        // MakePreview does with its previous holder; those are skipped.
        for (int32_t id : m_Made)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                DestroyObjectImmediate(object);
        m_Made.clear();
        RunDelayedDestroys();
        RecorderTest::TearDown();
        // The clock is deleted after the base tear-down, which still ends frames to finish a
        // recording.
        Object::DeleteInstance(m_Time);
        m_Time = nullptr;
        // The helper's end-of-frame wait was entered on this test's clock,
        // seconds ahead of the next test's: its loop starts again at time 0.
        if (Ref<Recording::DispatchHelper> helper = Recording::DispatchHelper::get_Instance())
        {
            helper->StopAllCoroutines();
            helper->StartCoroutine(helper->FrameEndLoop().Get());
        }
    }

    GameObject& MakeGameObject(const char* name)
    {
        GameObject* gameObject = CreateObjectFromCode<GameObject>();
        gameObject->SetName(name);
        gameObject->AddComponentInternal(CreateObjectFromCode<RectTransform>());
        // Activated before the behaviours are added, so these join an active object. The id noted
        // next is what lets TearDown destroy it.
        gameObject->Activate();
        m_Made.push_back(gameObject->GetInstanceID());
        return *gameObject;
    }
    // Returns the managed instance behind the new native component, so tests can set its fields
    // before the next frame.
    template <class T> Ref<T> Add(GameObject& gameObject)
    {
        MonoBehaviour& behaviour = AddScriptComponentForTests(gameObject, managed::ClassOf<T>::Get());
        return Ref<T>::FromObject(behaviour.GetInstance().Get());
    }
    // The main camera, on a game object of its own.
    Ref<ve::Camera> MakeMainCamera()
    {
        Ref<ve::GameObject> holder = ve::GameObject::Create(managed::String::Create("Main Camera").Get());
        Ref<ve::Camera> camera = holder->AddComponent<ve::Camera>();
        auto* native = static_cast<GameObject*>(holder->GetCachedPtr());
        native->SetTag(TagManager::kMainCameraTag);
        m_Made.push_back(native->GetInstanceID());
        return camera;
    }
    void Frame() { PlayerLoopFrame(*m_Time); }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The native recorder's start lines.
    static std::vector<std::string> Starts()
    {
        std::vector<std::string> starts;
        for (const std::string& call : NativeRecorderDouble::Get().Calls())
            if (call.rfind("start ", 0) == 0)
                starts.push_back(call);
        return starts;
    }

    TimeManager* m_Time = nullptr;

private:
    // Instance ids and not pointers, since an object can be gone before the tear-down and a
    // pointer to it would dangle.
    std::vector<int32_t> m_Made;
};

// An event that counts its raises.
Ref<ve::Events::VeltoEvent<>> CountingEvent(int& raises)
{
    Ref<ve::Events::VeltoEvent<>> event = managed::New<ve::Events::VeltoEvent<>>();
    // The callback keeps a reference to the caller's counter, so the counter must live for as long
    // as the event can be raised.
    event->AddListener(ve::Events::EventCallback<>::Create([&raises] { ++raises; }).Get());
    return event;
}

class RecordButtonTest : public RecordingExampleTest
{
protected:
    void SetUp() override
    {
        RecordingExampleTest::SetUp();
        GameObject& holder = MakeGameObject("Record Button");
        m_Button = Add<RecordButton>(holder);
        m_Button->buttonImage = Add<ve::UI::Image>(MakeGameObject("Button Image"));
        m_Button->countdownImage = Add<ve::UI::Image>(MakeGameObject("Countdown Ring"));
        m_Button->onPressed = CountingEvent(m_Pressed);
        m_Button->onReleased = CountingEvent(m_Released);
        // Both fills start at a half, a value that neither the idle nor the finished state has, so
        // the first test can tell that the button's start really set them to 1 and 0.
        m_Button->buttonImage->set_fillAmount(0.5f);
        m_Button->countdownImage->set_fillAmount(0.5f);
        // The first frame runs the button's start, which the tests take as done.
        Frame();
    }
    float ButtonFill() { return m_Button->buttonImage->get_fillAmount(); }
    float RingFill() { return m_Button->countdownImage->get_fillAmount(); }

    Ref<RecordButton> m_Button;
    int m_Pressed = 0;
    int m_Released = 0;
};

// Two frames are 0.1 s, shorter than the 0.2 s tap wait, so the press still counts as a tap. The
// ten frames after it, 0.5 s, give a late event time to show itself.
TEST_F(RecordButtonTest, StartResetsTheImagesAndATapRaisesNothing)
{
    EXPECT_EQ(ButtonFill(), 1.0f);
    EXPECT_EQ(RingFill(), 0.0f);
    m_Button->OnPointerDown(nullptr);
    Frames(2);
    m_Button->OnPointerUp(nullptr);
    Frames(10);
    EXPECT_EQ(m_Pressed, 0);
    EXPECT_EQ(m_Released, 0);
    EXPECT_EQ(RingFill(), 0.0f);
    EXPECT_FALSE(m_Button->countingDown);
}

// The hold lasts 240 frames of 0.05 s, 12 s in all, so it runs past the ten-second limit with the
// finger still down.
TEST_F(RecordButtonTest, AHoldFillsTheRingAndEndsAfterTenSecondsEvenWhenStillHeld)
{
    m_Button->OnPointerDown(nullptr);
    float ringBefore = 0.0f;
    // Twelve seconds held.
    for (int frame = 0; frame < 240; ++frame)
    {
        Frame();
        // While nothing is released the two images must add up to 1. The values are read before
        // the branch below changes the count, so ringBefore keeps the last fill seen before the
        // release.
        if (m_Released == 0)
        {
            ringBefore = RingFill();
            EXPECT_NEAR(ButtonFill(), 1.0f - ringBefore, 1e-5f);
        }
        else if (m_Released == 1 && frame < 220)
        {
            // Released at the ten-second mark (after the 0.2 s tap wait).
            EXPECT_NEAR(m_Time->GetCurTime(), 10.2, 0.2) << "frame " << frame;
            // Setting the count to 2 marks the release as checked, so this branch runs once. A
            // second release would make it 3, and one later than frame 220 (11 s) would leave it
            // at 1; either way the check for 2 at the end fails.
            m_Released = 2;
        }
    }
    // The finger goes up after the countdown has ended by itself, which must not raise a second
    // release.
    m_Button->OnPointerUp(nullptr);
    Frames(2);
    EXPECT_EQ(m_Pressed, 1);
    EXPECT_EQ(m_Released, 2) << "one release, at ten seconds";
    // Ten seconds at 0.05 s a frame are 200 steps of about 0.005, so the last reading before the
    // release lies just under 1 and well over 0.98.
    EXPECT_GT(ringBefore, 0.98f) << "the ring was full before the release";
    EXPECT_EQ(RingFill(), 0.0f);
    EXPECT_EQ(ButtonFill(), 1.0f);
}

// Three frames are 0.15 s, inside the 0.2 s tap wait. Up and down follow with no frame between
// them, so the waiting countdown finds the button held and goes on; a second countdown would raise
// a second press.
TEST_F(RecordButtonTest, AnEarlyReleaseEndsTheRecordingAndASecondPressStartsNoSecondCountdown)
{
    m_Button->OnPointerDown(nullptr);
    Frames(3);
    m_Button->OnPointerUp(nullptr);
    // Pressed again inside the tap wait: the running countdown takes the hold.
    m_Button->OnPointerDown(nullptr);
    Frames(60);
    EXPECT_EQ(m_Pressed, 1);
    EXPECT_EQ(m_Released, 0);
    // Of the 63 frames, 3.15 s, about 0.2 s went to the tap wait, which leaves a ring fill near
    // 0.29.
    EXPECT_GT(RingFill(), 0.2f);
    m_Button->OnPointerUp(nullptr);
    Frames(10);
    EXPECT_EQ(m_Pressed, 1);
    EXPECT_EQ(m_Released, 1);
    EXPECT_EQ(RingFill(), 0.0f);
    EXPECT_EQ(ButtonFill(), 1.0f);
}

TEST_F(RecordButtonTest, AButtonTurnedOffDuringItsCountdownCountsDownAgainWhenPressedLater)
{
    GameObject& holder = *static_cast<GameObject*>(m_Button->get_gameObject()->GetCachedPtr());
    m_Button->OnPointerDown(nullptr);
    Frames(2);
    // Turning the object off cuts the countdown after 0.1 s, before it can reach its own end. The
    // button must not go on believing that it counts down, or the press below would be ignored.
    holder.Deactivate(kNormalDeactivate);
    holder.Activate();
    m_Button->OnPointerUp(nullptr);
    m_Button->OnPointerDown(nullptr);
    // Half a second is longer than the tap wait, so the new press has been raised by now.
    Frames(10);
    EXPECT_EQ(m_Pressed, 1) << "the new press counts down";
    m_Button->OnPointerUp(nullptr);
    Frames(2);
    EXPECT_EQ(m_Released, 1);
}

// A webcam double: two cameras, the back one first; a camera reports 16 x 16
// until it has been played for two frames.
class TestWebcams final : public MovieKit::WebcamDevices
{
public:
    std::vector<Device> Devices() override
    {
        if (!present)
            return {};
        return {{managed::String::Create("Back Camera"), false}, {managed::String::Create("Front Camera"), true}};
    }
    Ref<managed::Object> Create(managed::String* deviceName, int32_t width, int32_t height, int32_t) override
    {
        created.push_back((deviceName != nullptr ? std::string(managed::String::ToUTF8(deviceName).c_str()) : std::string("(default)")) + " " +
                          std::to_string(width) + "x" + std::to_string(height));
        // The 8 x 8 size means nothing; the texture serves as an identity to compare, and the
        // camera's size comes from Width and Height.
        Ref<ve::Texture2D> made = managed::New<ve::Texture2D>();
        made->Construct(8, 8);
        texture = made;
        return made;
    }
    // Counts instead of setting a flag, so a camera started twice is noticed.
    void Play(managed::Object*) override { ++plays; }
    bool DidUpdateThisFrame(managed::Object*) override { return updated; }
    // The real size needs both a play and `firstImage`, which the test sets itself. Until then the
    // camera reports 16 x 16, and the preview must not show it.
    int32_t Width(managed::Object*) override { return plays > 0 && firstImage ? width : 16; }
    int32_t Height(managed::Object*) override { return plays > 0 && firstImage ? height : 16; }
    int32_t VideoRotationAngle(managed::Object*) override { return rotation; }
    bool VideoVerticallyMirrored(managed::Object*) override { return mirrored; }

    bool present = true;
    std::vector<std::string> created;
    Ref<ve::Texture> texture;
    int plays = 0;
    bool firstImage = false;
    int32_t width = 1280;
    int32_t height = 720;
    int32_t rotation = 0;
    bool mirrored = false;
    bool updated = false;
};

class WebcamExampleTest : public RecordingExampleTest
{
protected:
    void SetUp() override
    {
        RecordingExampleTest::SetUp();
        m_Installed.emplace(&m_Webcams);
    }
    // The game objects are destroyed while the double is still installed, so a preview that turns
    // to its camera on the way out reaches the double and not the default webcams.
    void TearDown() override
    {
        RecordingExampleTest::TearDown();
        m_Installed.reset();
    }
    // A preview with its raw image and fitter, and a recorder beside it, in
    // place of the previous ones.
    void MakePreview(bool useFrontCamera)
    {
        // Removes the holder of the previous case, so that two previews do not use the one double
        // at the same time.
        if (Object* previous = m_Holder != nullptr ? InstanceIDToObjectIfLoaded(m_Holder->GetInstanceID()) : nullptr)
            DestroyObjectImmediate(previous);
        GameObject& holder = MakeGameObject("Webcam Preview");
        m_Holder = &holder;
        m_RawImage = Add<ve::UI::RawImage>(holder);
        m_Fitter = Add<ve::UI::AspectRatioFitter>(holder);
        m_Preview = Add<WebcamPreview>(holder);
        // Set before the first frame, because the preview picks its camera when it starts.
        m_Preview->useFrontCamera = useFrontCamera;
        m_Recorder = Add<WebcamRecorder>(holder);
        m_Recorder->rawImage = m_RawImage;
        m_Recorder->preview = m_Preview;
    }
    // Until the camera runs and has given its first image.
    void RunCamera()
    {
        // Three frames let the preview start and play its camera, still at 16 x 16. The first
        // image is then switched on, and one more frame lets the preview take it over.
        Frames(3);
        m_Webcams.firstImage = true;
        Frame();
    }

    TestWebcams m_Webcams;
    std::optional<Seam<MovieKit::WebcamDevices>::ScopedOverride> m_Installed;
    GameObject* m_Holder = nullptr;
    Ref<ve::UI::RawImage> m_RawImage;
    Ref<ve::UI::AspectRatioFitter> m_Fitter;
    Ref<WebcamPreview> m_Preview;
    Ref<WebcamRecorder> m_Recorder;
};

TEST_F(WebcamExampleTest, ThePreviewShowsTheChosenCameraInItsProportionsOnceItsFirstImageCame)
{
    struct Case
    {
        const char* name;
        bool useFront;
        int32_t rotation;
        const char* created;
        // A quarter or three-quarter turn swaps the sides: 1280 / 720 is about 1.78 upright, and
        // 720 / 1280 = 0.5625 when turned by 90 or 270.
        float ratio;
    };
    const Case cases[] = {
        {"default camera, upright", false, 0, "(default) 1280x720", 1280.0f / 720.0f},
        {"front camera, turned a quarter", true, 90, "Front Camera 1280x720", 720.0f / 1280.0f},
        {"default camera, turned three quarters", false, 270, "(default) 1280x720", 720.0f / 1280.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Assigned in place, since the seam holds the address of this member; the installed double
        // is thereby reset for the new case.
        m_Webcams = TestWebcams();
        m_Webcams.rotation = c.rotation;
        MakePreview(c.useFront);
        LogCapture log;
        Frames(3);
        EXPECT_EQ(m_Webcams.created, std::vector<std::string>{c.created});
        EXPECT_EQ(m_Webcams.plays, 1);
        EXPECT_FALSE(m_RawImage->get_texture()) << "not shown before the first image";
        m_Webcams.firstImage = true;
        Frame();
        EXPECT_EQ(m_RawImage->get_texture().Get(), m_Webcams.texture.Get());
        EXPECT_EQ(m_Preview->webcamTexture.Get(), m_Webcams.texture.Get());
        EXPECT_EQ(static_cast<int32_t>(m_Fitter->get_aspectMode()), 2);
        EXPECT_FLOAT_EQ(m_Fitter->get_aspectRatio(), c.ratio);
        // This engine's data has no preview shader: the image is shown as it
        // comes, with the error.
        EXPECT_EQ(std::count(log.errors.begin(), log.errors.end(), std::string(Recording::Messages::kPreviewNoShader)), 1);
    }
}

// The app's preview shader, listed under its name with its three float
// properties.
class PreviewShader
{
public:
    // Builds a shader with one pass and the three float properties, then enters it in a script
    // mapper. The name index is rebuilt after the entry is made, as it would not know the new name
    // otherwise. The object must exist before a preview looks for the shader.
    PreviewShader()
    {
        SerializedShader parsed = MakeParsedShader(Recording::kWebcamPreviewShader, {MakeSubShader({MakePass("P", nullptr)})});
        for (const char* name : {Recording::kWebcamRotationProperty, Recording::kWebcamMirrorProperty, Recording::kWebcamBlendProperty})
        {
            parsed.m_Props.emplace_back();
            parsed.m_Props.back().m_Name = name;
            parsed.m_Props.back().m_Type = kSerializedPropertyFloat;
        }
        m_Mapper = CreateObjectFromCode<ScriptMapper>();
        m_Shader = CreateObjectFromCode<Shader>();
        BuildShaderFromParsedForm(m_Shader, parsed);
        m_Mapper->GetShaders().m_ObjectToName[PPtr<Shader>(m_Shader)] = Recording::kWebcamPreviewShader;
        m_Mapper->GetShaders().RebuildNameIndex();
    }
    // The mapper goes first, so no name still leads to the shader when that is destroyed.
    ~PreviewShader()
    {
        Object::DeleteInstance(m_Mapper);
        DestroyObjectImmediate(m_Shader);
    }
    // A copy would own the same two engine objects and destroy them a second time.
    PreviewShader(const PreviewShader&) = delete;
    PreviewShader& operator=(const PreviewShader&) = delete;

    Shader* m_Shader = nullptr;

private:
    ScriptMapper* m_Mapper = nullptr;
};

TEST_F(WebcamExampleTest, ThePreviewsMaterialTurnsAndMirrorsTheCameraAndTheRecorderMovesItsBlend)
{
    ::LogCapture quiet;
    PreviewShader shader;
    struct Case
    {
        int32_t rotation;
        bool mirrored;
        float radians, mirror;
    };
    // The angle is handed over in radians: 90 degrees are 1.5707964 and 270 are 4.712389. A
    // mirrored camera gives -1, an unmirrored one 1.
    for (const Case& c : {Case{90, true, 1.5707964f, -1.0f}, Case{0, false, 0.0f, 1.0f}, Case{270, false, 4.712389f, 1.0f}})
    {
        SCOPED_TRACE(c.rotation);
        m_Webcams = TestWebcams();
        m_Webcams.rotation = c.rotation;
        m_Webcams.mirrored = c.mirrored;
        MakePreview(false);
        RunCamera();
        Ref<ve::Material> material = m_RawImage->get_material();
        ASSERT_TRUE(material);
        EXPECT_EQ(material->get_shader()->GetCachedPtr(), shader.m_Shader);
        EXPECT_FLOAT_EQ(material->GetFloat(managed::String::Create(Recording::kWebcamRotationProperty).Get()), c.radians);
        EXPECT_EQ(material->GetFloat(managed::String::Create(Recording::kWebcamMirrorProperty).Get()), c.mirror);
    }
    // Three times the frame time of the way to the target each frame.
    const Ref<managed::String> blend = managed::String::Create(Recording::kWebcamBlendProperty);
    // The material and the recorder are those of the last case, since MakePreview replaced the
    // earlier ones.
    Ref<ve::Material> material = m_RawImage->get_material();
    m_Recorder->targetBlend = 1.0f;
    Frame();
    // A frame of 0.05 s moves the blend by 3 * 0.05 = 0.15 of what is left: from 0 to 0.15, then
    // by 0.15 of the remaining 0.85 to 0.2775.
    EXPECT_NEAR(material->GetFloat(blend.Get()), 0.15f, 1e-5f);
    Frame();
    EXPECT_NEAR(material->GetFloat(blend.Get()), 0.15f + 0.85f * 0.15f, 1e-5f);
    m_Recorder->targetBlend = 0.0f;
    // Each frame keeps 0.85 of the distance, so the blend nears 0 without a fixed arrival time;
    // after 100 frames it is far below the tolerance.
    Frames(100);
    EXPECT_NEAR(material->GetFloat(blend.Get()), 0.0f, 1e-3f);
}

TEST_F(WebcamExampleTest, WithoutPermissionOrCameraThePreviewMakesNothing)
{
    struct Case
    {
        const char* name;
        bool authorized;
        bool present;
        const char* warning;
    };
    for (const Case& c : {Case{"no permission", false, true, Recording::Messages::kPreviewNoPermission},
                          Case{"no camera", true, false, Recording::Messages::kPreviewNoCamera}})
    {
        SCOPED_TRACE(c.name);
        m_Webcams = TestWebcams();
        m_Webcams.present = c.present;
        // Set before the preview starts, which is when it asks. The second case switches the
        // permission on again, so it is on when the loop ends.
        SetUserAuthorized(c.authorized);
        MakePreview(false);
        LogCapture log;
        Frames(3);
        EXPECT_TRUE(m_Webcams.created.empty());
        EXPECT_FALSE(m_Preview->webcamTexture);
        EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), std::string(c.warning)), log.messages.end());
    }
}

// The movie kit's default webcam interface asks the engine through the
// managed webcam texture: the device list comes through the internal calls
// (here over a shell capture that lists two cameras), and a name that
// is not listed makes no camera.
TEST_F(WebcamExampleTest, TheDefaultWebcamsListTheEnginesCamerasThroughTheManagedTexture)
{
    WebCamCaptureFunctions cameras;
    cameras.enumDevices = [](void* userData, WebCamCaptureFunctions::DeviceCallback callback)
    {
        callback(userData, "Front Camera", 1, 1, 1, nullptr, 0);
        callback(userData, "Back Camera", 0, 1, 3, nullptr, 0);
    };
    Seam<WebCamCaptureFunctions>::ScopedOverride camerasSeam(cameras);
    // The audio module's class record, as the audio manager's first update
    // makes it in the player.
    ASSERT_NE(GetAudioScriptingClasses().webCamDevice, nullptr);
    // Without the override GetWebcamDevices gives the default interface, which is the one under
    // test here.
    m_Installed.reset();
    MovieKit::WebcamDevices& webcams = MovieKit::GetWebcamDevices();
    const std::vector<MovieKit::WebcamDevices::Device> devices = webcams.Devices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(managed::String::ToUTF8(devices[0].name.Get()), "Front Camera");
    EXPECT_TRUE(devices[0].isFrontFacing);
    EXPECT_EQ(managed::String::ToUTF8(devices[1].name.Get()), "Back Camera");
    EXPECT_FALSE(devices[1].isFrontFacing) << "bit 0 alone";
    // The list holds a front and a back camera, so this name matches neither. The refusal comes as
    // a managed exception, caught here as text.
    const std::string raised = managedtest::CatchManaged([&] { webcams.Create(managed::String::Create("Side Camera").Get(), 0, 0, 0); });
    EXPECT_NE(raised.find("No camera \"Side Camera\": this system has no webcam."), std::string::npos) << raised;
    const Ref<managed::Object> notACamera = managed::New<managed::Object>();
    // An object that is no webcam texture is answered with false and 0 instead of an exception.
    EXPECT_FALSE(webcams.IsAlive(notACamera.Get()));
    EXPECT_EQ(webcams.Width(notACamera.Get()), 0);
}

TEST_F(WebcamExampleTest, TheRecorderTakesTheCamerasSizeTurnedAndOneFramePerNewImage)
{
    struct Case
    {
        const char* name;
        int32_t rotation;
        const char* start;
    };
    for (const Case& c : {Case{"upright", 0, "start 1280x720 30 fps 5909760 bit/s key 3 no audio 0 0 0"},
                          Case{"turned a quarter", 90, "start 720x1280 30 fps 5909760 bit/s key 3 no audio 0 0 0"}})
    {
        SCOPED_TRACE(c.name);
        m_Webcams = TestWebcams();
        m_Webcams.rotation = c.rotation;
        MakePreview(false);
        RunCamera();
        ASSERT_TRUE(m_Preview->webcamTexture);
        // The call list and the list of played movies outlive a case, so both are emptied before
        // the recording starts.
        NativeRecorderDouble::Get().Reset();
        PlayedMovies().clear();
        m_Recorder->StartRecording();
        EXPECT_EQ(m_Recorder->targetBlend, 1.0f);
        EXPECT_EQ(Starts(), std::vector<std::string>{c.start});
        // One frame without a new image and two with one: three frames pass, and two may reach the
        // recorder.
        m_Webcams.updated = false;
        Frame();
        m_Webcams.updated = true;
        Frames(2);
        int frames = 0;
        for (const std::string& call : NativeRecorderDouble::Get().Calls())
            frames += call.rfind("frame ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(frames, 2) << "a frame for each new camera image";
        m_Recorder->StopRecording();
        EXPECT_EQ(m_Recorder->targetBlend, 0.0f);
        // The movie is played some frame ends after the stop. The loop leaves as soon as it is
        // there and gives up after five, so a missing movie fails the check below instead of
        // hanging.
        for (int frame = 0; frame < 5 && PlayedMovies().empty(); ++frame)
            EndFrame();
        EXPECT_EQ(PlayedMovies(), std::vector<std::string>{std::string("file://") + NativeRecorderDouble::kFinishedPath +
                                                           " on 0.000000,0.000000,0.000000 control 0 scaling 1"})
            << "the finished movie is played full screen";
    }
}

// A microphone double that writes down what it is asked; its position stays
// 0 until `position` is set.
class TestMicrophone final : public Recording::MicrophoneServices
{
public:
    Ref<managed::Object> Start(managed::String* deviceName, bool loop, int32_t lengthSeconds, int32_t frequency) override
    {
        calls.push_back(std::string("start ") + (deviceName == nullptr ? "default" : "named") + (loop ? " looping " : " once ") +
                        std::to_string(lengthSeconds) + " s " + std::to_string(frequency) + " Hz");
        // A plain object is enough, because SetClip just compares it with the clip it is given.
        clip = managed::New<managed::Object>();
        return clip;
    }
    int32_t GetPosition(managed::String*) override { return position; }
    // Null until a clip is set, which sends the example to the microphone: a source that already
    // holds a clip is played without one.
    Ref<managed::Object> GetClip(ve::Component*) override { return sourceClip; }
    void SetClip(ve::Component*, managed::Object* value) override
    {
        sourceClip = Ref<managed::Object>(value);
        calls.push_back(value == clip.Get() ? "clip set" : "other clip set");
    }
    void SetTimeSamples(ve::Component*, int32_t samples) override { calls.push_back("time " + std::to_string(samples)); }
    void SetLoop(ve::Component*, bool loop) override { calls.push_back(loop ? "loop on" : "loop off"); }
    void Play(ve::Component*) override { calls.push_back("play"); }
    void Stop(ve::Component*) override { calls.push_back("stop"); }

    std::vector<std::string> calls;
    Ref<managed::Object> clip;
    Ref<managed::Object> sourceClip;
    int32_t position = 0;
};

class ScreenRecorderExampleTest : public RecordingExampleTest
{
protected:
    void SetUp() override
    {
        RecordingExampleTest::SetUp();
        m_Installed.emplace(&m_Microphone);
        m_Camera = MakeMainCamera();
        GameObject& holder = MakeGameObject("Screen Recorder");
        m_Example = Add<ScreenRecorderExample>(holder);
        // A raw image will do as the source, because the double ignores which component it is
        // given.
        m_Example->microphoneSource = Add<ve::UI::RawImage>(MakeGameObject("Microphone Source"));
        Frame();
    }
    void TearDown() override
    {
        RecordingExampleTest::TearDown();
        m_Installed.reset();
    }

    TestMicrophone m_Microphone;
    std::optional<Seam<Recording::MicrophoneServices>::ScopedOverride> m_Installed;
    Ref<ve::Camera> m_Camera;
    Ref<ScreenRecorderExample> m_Example;
};

// Two thirds of 1080 x 1920 are exactly 720 x 1280. A screen without a target rate gives 30 frames
// per second.
TEST_F(ScreenRecorderExampleTest, TheScreenIsRecordedAtTwoThirdsTruncated)
{
    SetScreen(1080, 1920, -1);
    m_Example->StartRecording();
    EXPECT_EQ(Starts(), std::vector<std::string>{"start 720x1280 30 fps 5909760 bit/s key 3 no audio 0 0 0"});
    EXPECT_TRUE(Recording::VideoRecorder::get_CameraRecorder());
    m_Example->StopRecording();
    EXPECT_TRUE(m_Microphone.calls.empty()) << "no microphone unless asked";
}

TEST_F(ScreenRecorderExampleTest, TheMicrophoneIsPlayedFromItsFirstSampleBeforeTheRecordingStarts)
{
    SetScreen(900, 600, -1);
    m_Example->recordMicrophone = true;
    m_Example->StartRecording();
    Frames(3);
    EXPECT_TRUE(Starts().empty()) << "waiting for the first sample";
    // The first position above 0 ends the wait. The source is then set to that same position, 480,
    // before it plays, and the recording starts in the same frame.
    m_Microphone.position = 480;
    LogCapture log;
    Frame();
    EXPECT_EQ(m_Microphone.calls, (std::vector<std::string>{"start default looping 60 s 48000 Hz", "clip set", "time 480", "loop on", "play"}));
    // The source form of the start; this engine's mixer has no output, so the
    // movie has video alone.
    EXPECT_EQ(Starts(), std::vector<std::string>{"start 600x400 30 fps 5909760 bit/s key 3 no audio 0 0 0"});
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), std::string(Recording::Messages::kNoMixerOutput)), log.messages.end());
    m_Example->StopRecording();
    EXPECT_EQ(m_Microphone.calls.back(), "stop");
}

TEST_F(ScreenRecorderExampleTest, WithoutASampleTheRecordingStartsWithoutAudioAfterTheBoundAndAStopWhileWaitingStartsNothing)
{
    m_Example->recordMicrophone = true;
    // Set before the start, so the wait is measured from 5.0 s and its two-second bound falls at
    // 7.0 s.
    SetRealtimeSinceStartup(5.0f);
    m_Example->StartRecording();
    LogCapture log;
    // Real time runs up to just under 6.9 s in steps of 0.1 s. The game clock gains just 0.05 s a
    // frame, about one second in all, so the start at 7.0 s shows that the bound follows real
    // time.
    for (float t = 5.0f; t < 6.9f; t += 0.1f)
    {
        SetRealtimeSinceStartup(t);
        Frame();
    }
    EXPECT_TRUE(Starts().empty()) << "still inside the two seconds";
    SetRealtimeSinceStartup(7.0f);
    Frame();
    // The screen is 1024 x 768 here: 1024 * 2 / 3 = 682.67 is cut to 682, and 768 * 2 / 3 is 512.
    EXPECT_EQ(Starts(), std::vector<std::string>{"start 682x512 30 fps 5909760 bit/s key 3 no audio 0 0 0"});
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), std::string(Recording::Messages::kMicrophoneNoSample)), log.messages.end());
    EXPECT_EQ(std::count(m_Microphone.calls.begin(), m_Microphone.calls.end(), std::string("play")), 0);
    m_Example->StopRecording();
    // Lets the first recording deliver its file, so the second start meets an idle recorder.
    EndFrame();
    EndFrame();

    // A second start while the microphone still gives nothing, stopped
    // before the bound.
    NativeRecorderDouble::Get().Reset();
    // A clip left on the source by the first start would let the second one begin at once, without
    // the wait this part is about.
    m_Microphone.sourceClip = nullptr;
    m_Example->StartRecording();
    Frames(2);
    m_Example->StopRecording();
    // Far past any bound counted from the second start, so a wait that survived the stop would
    // start a recording in the frames below.
    SetRealtimeSinceStartup(20.0f);
    Frames(3);
    EXPECT_TRUE(Starts().empty()) << "a stopped start never records";
}

// Without a microphone the default services still play the source through
// the engine's audio source: one that already holds a clip plays it looping
// from the start while the recording runs, and the stop stops it; a
// component that is no audio source has no clip and is left alone.
TEST_F(ScreenRecorderExampleTest, WithoutAMicrophoneASourceHoldingAClipPlaysItThroughTheAudioSource)
{
    m_Installed.reset();
    Recording::MicrophoneServices& microphone = Recording::GetMicrophoneServices();
    EXPECT_FALSE(microphone.Start(nullptr, true, 60, 48000)) << "no microphone";
    EXPECT_EQ(microphone.GetPosition(nullptr), 0);
    ve::Component* notASource = m_Example->microphoneSource.Get();
    EXPECT_FALSE(microphone.GetClip(notASource));
    // Neither call has anything to act on; they must return without an exception.
    microphone.Play(notASource);
    microphone.Stop(notASource);

    MemoryOutput output;
    Seam<AudioOutputServices>::ScopedOverride outputSeam(&output);
    Seam<ScriptComponentModules>::ScopedOverride filterSlots;
    InstallAudioFilterSlots();
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    const ConstantWavFile wav("/tmp/velto-microphone-source-XXXXXX");
    ASSERT_TRUE(wav.IsWritten());
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    SampleClip::Settings settings = wav.ClipSettings();
    clip->SetSettings(settings);
    ::GameObject* speaker = CreateGameObject("Speaker", "Transform", nullptr);
    auto* native = static_cast<AudioSource*>(AddComponentByName(*speaker, "AudioSource", nullptr));
    ASSERT_NE(native, nullptr);
    native->SetAudioClip(clip);
    const Ref<ve::Component> source = managed::Cast<ve::Component>(GetOrCreateScriptingWrapper(native).Get());
    ASSERT_TRUE(source);

    EXPECT_EQ(microphone.GetClip(source.Get()).Get(), GetOrCreateScriptingWrapper(clip).Get());
    // An object of the wrong kind is ignored, whereas null, near the end of the test, clears the
    // clip.
    microphone.SetClip(source.Get(), managed::New<managed::Object>().Get());
    EXPECT_EQ(native->GetAudioClip(), clip) << "an object that is no clip changes nothing";

    m_Example->microphoneSource = source;
    m_Example->recordMicrophone = true;
    SetScreen(900, 600, -1);
    m_Example->StartRecording();
    // No frame is run between the start and this check, so the recording began inside the call
    // itself.
    EXPECT_EQ(Starts().size(), 1u) << "a source with a clip needs no microphone sample";
    manager->Update();
    EXPECT_TRUE(native->IsPlaying());
    EXPECT_TRUE(native->GetLoop());
    EXPECT_EQ(native->GetAudioClip(), clip);
    m_Example->StopRecording();
    EXPECT_FALSE(native->IsPlaying());
    // The recording is brought to its end while the audio manager, the source and the clip still
    // exist; they are destroyed further down.
    RunDelayedDestroys();
    NativeRecorderDouble::Get().ReportFinished(NativeRecorderDouble::kFinishedPath);
    EndFrame();

    microphone.SetClip(source.Get(), nullptr);
    EXPECT_EQ(native->GetAudioClip(), nullptr);
    // The example lets go of the source before its game object is destroyed. The clip follows the
    // source that used it, and the manager goes last.
    m_Example->microphoneSource = nullptr;
    DestroyObjectImmediate(speaker);
    Object::DeleteInstance(clip);
    Object::DeleteInstance(manager);
}

// The default services record from the audio module's devices through the
// managed microphone: the kit's synthetic microphone gives a clip whose
// position advances as the mixer runs.
TEST_F(ScreenRecorderExampleTest, TheDefaultMicrophoneRecordsFromTheAudioModulesDevice)
{
    m_Installed.reset();
    struct SyntheticMicrophoneOutput : MemoryOutput
    {
        void PrepareSystem(audiokit::System& system) override
        {
            // The base prepares the system first; the synthetic record driver is then added as the
            // one device, before the manager's system is used.
            MemoryOutput::PrepareSystem(system);
            const char* const names[] = {audiokit::kSyntheticRecordDriverName};
            const uint32_t caps[] = {0xFFFFFFFFu};
            system.SetSyntheticRecordDrivers(1, names, caps);
        }
    } output;
    Seam<AudioOutputServices>::ScopedOverride outputSeam(&output);
    Seam<ScriptComponentModules>::ScopedOverride filterSlots;
    InstallAudioFilterSlots();
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);

    Recording::MicrophoneServices& microphone = Recording::GetMicrophoneServices();
    const managed::Ref<managed::Object> clip = microphone.Start(nullptr, true, 2, 48000);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(managed::Cast<VeltoEngine::AudioClip>(clip.Get()));
    // The position moves with the mixer and not with time, so one mixed block is needed before it
    // can be above 0.
    ASSERT_EQ(audiokit::kOk, manager->GetFMODSystem()->MixBlocks(1));
    EXPECT_GT(microphone.GetPosition(nullptr), 0);
    EXPECT_EQ(microphone.GetPosition(managed::String::Create("No Such Microphone").Get()), 0);
    EXPECT_FALSE(microphone.Start(managed::String::Create("No Such Microphone").Get(), true, 2, 48000)) << "an unknown device records nothing";

    // Recording is ended before the clip it writes into is deleted, and the manager that owns the
    // sound system goes after both.
    manager->EndMicrophone(0);
    Object::DeleteInstance(static_cast<Object*>(managed::Cast<ve::Object>(clip.Get())->GetCachedPtr()));
    Object::DeleteInstance(manager);
}

TEST_F(ScreenRecorderExampleTest, AStartCutOffByTurningTheRecorderOffCanBeMadeAgain)
{
    m_Example->recordMicrophone = true;
    m_Example->StartRecording();
    Frames(2);
    GameObject& holder = *static_cast<GameObject*>(m_Example->get_gameObject()->GetCachedPtr());
    // Cuts the start off while it waits for a sample. The example must not stay marked as
    // starting, or the second start would be refused.
    holder.Deactivate(kNormalDeactivate);
    holder.Activate();
    // With a sample at hand the second start records in the next frame. The check for one start
    // line also shows that the first wait did not come back to life.
    m_Microphone.position = 100;
    m_Example->StartRecording();
    Frame();
    EXPECT_EQ(Starts(), std::vector<std::string>{"start 682x512 30 fps 5909760 bit/s key 3 no audio 0 0 0"});
    m_Example->StopRecording();
}
} // namespace
} // namespace recordingtest
