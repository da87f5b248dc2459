/*
 * Drives the audio, microphone and webcam internal calls against fakes, without real devices. The
 * first fixture installs a fake audio service that records what the calls ask for, and the second
 * adds a fake capture table beneath real webcam textures. Tests call the bindings as managed code
 * would, with wrapped objects and managed strings, then compare return values, raised exceptions,
 * captured log records and the fakes' records. Both fixtures destroy their native objects before
 * the base teardown. The last test walks the registration manifests instead of calling the
 * bindings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Modules/Audio/Public/AudioCallServices.h"
#include "Modules/Audio/Public/AudioClip.bindings.h"
#include "Modules/Audio/Public/AudioListener.bindings.h"
#include "Modules/Audio/Public/AudioSettings.bindings.h"
#include "Modules/Audio/Public/AudioSource.bindings.h"
#include "Modules/Audio/Public/Microphone.bindings.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/Tests/ScriptingManagerTestSupport.h"
#include "Runtime/2D/Common/Tests/SpriteTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Video/BaseVideoTexture.h"
#include "Runtime/Video/WebCamCapture.h"
#include "Runtime/Video/WebCamTexture.bindings.h"


// Declares each module's manifest functions in a namespace of its own, so the two do not clash
// with the bindings module's GetInternalCallManifest, which the last test also calls.
VELTO_MODULE_INTERNAL_CALLS(VeltoAudio)
VELTO_MODULE_INTERNAL_CALLS(VeltoVideo)

namespace
{
using scriptingtest::Utf8;

// An audio system with one recording device "Mic" (id 7) and property lists
// and clips kept per native object.
class FakeAudio : public AudioCallServices
{
public:
    // Presence and the disabled flag are separate answers, which lets a test tell a silent missing
    // system from one that is reported as disabled.
    bool HasAudioSystem() override { return present; }
    bool IsAudioDisabled() override { return disabled; }
    int32_t OutputSampleRate() override { return 48000; }
    bool FindRecordingDevice(const core::string& name, int32_t* deviceID) override
    {
        // The id is written only on success; an unknown name leaves the caller's variable alone.
        if (!present || name != "Mic")
            return false;
        *deviceID = 7;
        return true;
    }
    int32_t StartRecording(int32_t deviceID, bool loop, int32_t lengthSeconds, int32_t frequency) override
    {
        recordings.push_back({deviceID, loop, lengthSeconds, frequency});
        return 0;
    }
    // The first request for an object creates its empty list. Map elements keep their address when
    // others are added, so the returned pointer stays valid.
    dynamic_array<ExtensionProperty>* ExtensionProperties(Object* object) override { return &properties[object]; }
    // An object without a clip gets a null entry here, which reads as no clip.
    Object* Clip(Object* source) override { return clips[source]; }
    void StopMainChannel(Object* source) override { stops.push_back(source); }
    void SetClip(Object* source, Object* clip) override { clips[source] = clip; }
    void Play(Object* source, double time) override { plays.emplace_back(source, time); }

    struct Recording
    {
        int32_t device;
        bool loop;
        int32_t length, frequency;
    };
    bool present = true;
    bool disabled = false;
    std::vector<Recording> recordings;
    std::map<Object*, dynamic_array<ExtensionProperty>> properties;
    std::map<Object*, Object*> clips;
    std::vector<Object*> stops;
    std::vector<std::pair<Object*, double>> plays;
};

// Test assets stand for the native audio objects and webcam textures; each
// has its managed object.
class AudioWebCamBindingsTest : public scriptingtest::ScriptingManagerTest
{
protected:
    void SetUp() override
    {
        ScriptingManagerTest::SetUp();
        // The bindings reach the fake through this seam. The override is declared after m_Audio
        // and is therefore destroyed before the fake it points to.
        m_AudioSeam.Install(&m_Audio);
    }
    void TearDown() override
    {
        // The natives are owned by the test, not by their managed wrappers, and go while the
        // scripting manager is still up.
        for (TestAsset* asset : m_Assets)
            Object::DeleteInstance(asset);
        ScriptingManagerTest::TearDown();
    }
    ScriptingObjectRef NewNative(TestAsset** native = nullptr)
    {
        TestAsset* asset = CreateObjectFromCode<TestAsset>();
        // Recorded for deletion in TearDown, so a test never deletes the asset itself.
        m_Assets.push_back(asset);
        if (native != nullptr)
            *native = asset;
        return GetOrCreateScriptingWrapper(asset);
    }
    // The message of the managed exception the call raises ("" for none).
    template <class F> std::string Raised(F call, std::string* className = nullptr)
    {
        try
        {
            call();
        }
        catch (const managed::ManagedException& e)
        {
            // Written only when something was raised; otherwise the caller's string keeps its
            // earlier value.
            if (className != nullptr)
                *className = e.GetException()->GetClass()->GetFullName().c_str();
            return Utf8(e.GetException()->GetMessage().Get());
        }
        // A text of its own keeps a call that raised nothing apart from an exception whose message
        // is empty, which the null receiver test depends on.
        return "(nothing raised)";
    }
    // The returned reference lives until the end of the full expression, so Text(...).Get() may be
    // passed straight to a call but must not be stored as a bare pointer.
    static ScriptingStringRef Text(const char* text) { return NewScriptingStringFromUTF8(text); }

    FakeAudio m_Audio;
    Seam<AudioCallServices>::ScopedOverride m_AudioSeam;
    std::vector<TestAsset*> m_Assets;
};

TEST_F(AudioWebCamBindingsTest, MicrophoneStartChecksTheDeviceThenTheLengthThenTheFrequency)
{
    // The first row breaks all three rules and must report the device, which proves that check
    // comes first. Each later row breaks one rule only: 0 seconds, 3601 seconds, then 0 Hz.
    const struct
    {
        const char* device;
        int32_t length, frequency;
        const char* message;
    } cases[] = {
        {"Nobody", -5, 0, "Couldn't acquire device ID for device name Nobody"},
        {"Mic", 0, 44100, "Length of recording must be greater than zero seconds (was: 0 seconds)"},
        {"Mic", 3601, 44100, "Length of recording must be less than one hour (was: 3601 seconds)"},
        {"Mic", 10, 0, "Frequency of recording must be greater than zero (was: 0 Hz)"},
    };
    for (const auto& test : cases)
    {
        std::string className;
        EXPECT_EQ(Raised([&] { Microphone_Start(Text(test.device).Get(), true, test.length, test.frequency); }, &className), test.message);
        EXPECT_EQ(className, "System.ArgumentException");
    }
    EXPECT_TRUE(m_Audio.recordings.empty()) << "nothing started";
    // 3600 seconds is the longest accepted length, one below the rejected 3601.
    EXPECT_EQ(Raised([&] { Microphone_Start(Text("Mic").Get(), true, 3600, 48000); }), "(nothing raised)");
    ASSERT_EQ(m_Audio.recordings.size(), 1u);
    EXPECT_EQ(m_Audio.recordings[0].device, 7);
    EXPECT_EQ(m_Audio.recordings[0].length, 3600);
    // Asking for the position of an unknown device gives 0 and raises nothing, unlike starting a
    // recording on it.
    EXPECT_EQ(Microphone_GetPosition(Text("Nobody").Get()), 0);
}

TEST_F(AudioWebCamBindingsTest, DelayedPlayWarnsAndPlaysAfterTheDelayInSeconds)
{
    TestAsset* native = nullptr;
    ScriptingObjectRef source = NewNative(&native);
    LogCapture log;
    // The delay is given in samples at 44100 per second, so 44100 means one second.
    AudioSource_Play(source.Get(), 44100);
    AudioSource_Play(source.Get(), 0);
    const std::vector<LogCapture::Entry> records = log.Records();
    // One record for two calls: a delay of 0 does not warn.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(records[0].type, kLogTypeWarning);
    EXPECT_EQ(records[0].instanceID, native->GetInstanceID());
    ASSERT_EQ(m_Audio.plays.size(), 2u);
    // A delay reaches the service as a negative time: 44100 / 44100 = 1 second gives -1.0.
    // Dividing by the fake's output rate of 48000 would give -0.91875 instead.
    EXPECT_EQ(m_Audio.plays[0].second, -1.0);
    EXPECT_EQ(m_Audio.plays[1].second, 0.0);
}

TEST_F(AudioWebCamBindingsTest, SettingTheSameClipAgainDoesNotStopTheSource)
{
    TestAsset* source = nullptr;
    ScriptingObjectRef sourceObject = NewNative(&source);
    ScriptingObjectRef clip = NewNative();
    AudioSource_set_clip(sourceObject.Get(), clip.Get());
    AudioSource_set_clip(sourceObject.Get(), clip.Get());
    // The first call changes the clip from none and stops the source once; the second finds the
    // same clip and leaves the channel alone.
    EXPECT_EQ(m_Audio.stops.size(), 1u);
    EXPECT_EQ(AudioSource_get_clip(sourceObject.Get()).Get(), clip.Get());
    AudioSource_set_clip(sourceObject.Get(), nullptr);
    // Clearing the clip counts as a change, hence the second stop.
    EXPECT_EQ(m_Audio.stops.size(), 2u);
    EXPECT_FALSE(AudioSource_get_clip(sourceObject.Get()));
}

TEST_F(AudioWebCamBindingsTest, ClearingExtensionPropertiesRemovesEveryCopyOfTheId)
{
    TestAsset* native = nullptr;
    ScriptingObjectRef listener = NewNative(&native);
    m_Audio.properties[native] = {};
    // Id 5 sits at positions 0, 2 and 3. The neighbouring pair matters: a loop that removes an
    // entry and then steps on would skip the one that moved into its place.
    for (int32_t id : {5, 6, 5, 5, 8})
        m_Audio.properties[native].push_back({id, id * 10, id * 0.5f});
    int32_t five = 5;
    AudioListener_INTERNAL_CALL_ClearExtensionProperties(listener.Get(), &five);
    ASSERT_EQ(AudioListener_GetNumExtensionProperties(listener.Get()), 2);
    std::vector<int32_t> left;
    for (int32_t i = 0; i < 2; ++i)
    {
        int32_t name = 0;
        AudioListener_INTERNAL_CALL_ReadExtensionName(listener.Get(), i, &name);
        left.push_back(name);
    }
    // Sorted because the test fixes which ids survive, not their order.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int32_t>{6, 8}));
    int32_t outside = -1;
    // Two entries are left, so index 2 is just past the end. The -1 set before shows that the call
    // writes 0 rather than leaving the output untouched.
    AudioListener_INTERNAL_CALL_ReadExtensionPropertyName(listener.Get(), 2, &outside);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(AudioSource_ReadExtensionPropertyValue(listener.Get(), -1), 0.0f);
}

TEST_F(AudioWebCamBindingsTest, ANullReceiverRaisesAnEmptyNullReferenceException)
{
    std::string className;
    // The expected empty text means an exception with an empty message; a call that raised nothing
    // would give "(nothing raised)" and fail.
    EXPECT_EQ(Raised([] { AudioSource_Stop(nullptr); }, &className), "");
    EXPECT_EQ(className, "System.NullReferenceException");
    EXPECT_EQ(Raised([] { AudioClip_get_length(nullptr); }, &className), "");
    EXPECT_EQ(Raised([] { WebCamTexture_INTERNAL_CALL_Play(nullptr); }, &className), "");
    EXPECT_EQ(className, "System.NullReferenceException");
}

TEST_F(AudioWebCamBindingsTest, WithoutAnAudioSystemQueriesAnswerNothingAndLogOnlyWhenDisabled)
{
    // The system is missing but not disabled, so the queries below must stay silent.
    m_Audio.present = false;
    LogCapture log;
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    int32_t length = -1;
    int32_t buffers = -1;
    AudioSettings_GetDSPBufferSize(&length, &buffers);
    // The output keeps its starting -1, because the call writes nothing without an audio system.
    EXPECT_EQ(length, -1);
    EXPECT_EQ(Utf8(AudioSettings_GetSpatializerPluginName().Get()), "");
    EXPECT_FALSE(AudioExtensionManager_GetAudioListener());
    EXPECT_TRUE(log.Records().empty());
    // The same queries now log one error each, giving the two records checked below.
    m_Audio.disabled = true;
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    AudioSettings_GetDSPBufferSize(&length, &buffers);
    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message,
              "Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project settings.");
    EXPECT_EQ(records[1].message,
              "Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project settings.");
    // The null services: no audio system, silent.
    Seam<AudioCallServices>::ScopedOverride none;
    // With null services the disabled flag of the fake can no longer be seen, so the query adds no
    // record and the count stays at 2.
    none.Install(nullptr);
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    EXPECT_EQ(log.Records().size(), 2u);
}

// The shell's capture as the webcam textures drive it: the cameras the test
// lists; a controller hands out frames of 2 x 3 pixels, every byte 0xAB.
struct FakeCapture
{
    std::vector<std::string> cameras;
    int openControllers = 0;
    void* record = nullptr;
};
// The table's functions are lambdas without captures and cannot hold a fake themselves, so they
// reach the current test's one through this pointer. It is set only between the fixture's SetUp
// and TearDown.
FakeCapture* s_Capture = nullptr;

const WebCamCaptureFunctions kFakeCapture = {
    .enumDevices =
        [](void* userData, WebCamCaptureFunctions::DeviceCallback callback)
        {
            // One width and height pair, matching the count of 1 passed as the last argument.
            const int32_t resolutions[] = {640, 480};
            for (const std::string& name : s_Capture->cameras)
                callback(userData, name.c_str(), 1, 0, 1, resolutions, 1);
        },
    .init = [](int, int, int, int, bool, void* record) -> void*
    {
        ++s_Capture->openControllers;
        // Kept so that a test can announce a new frame for the texture that opened the capture.
        s_Capture->record = record;
        return s_Capture;
    },
    .stop = [](void*) { --s_Capture->openControllers; },
    .frameSize =
        [](void*, int* width, int* height)
        {
            *width = 2;
            *height = 3;
        },
    .readToMemory = [](void*, void* destination, int width, int height)
    { std::memset(destination, 0xAB, static_cast<size_t>(width) * static_cast<size_t>(height) * 4); },
};

// The webcam texture's classes beside the texture classes the sprite tests
// of this program register.
void EnsureWebCamClassesForTests()
{
    // A function-local static runs the registration once per process, however many tests ask for
    // it. The type registry is initialised after the classes have been added.
    static const bool registered = []
    {
        EnsureSpriteClassesForTests();
        RegisterClass_BaseVideoTexture("Audio");
        RegisterClass_WebCamTexture("Audio");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// Real webcam textures over the fake capture, each bound to its managed
// object and destroyed when the test ends.
class WebCamBindingsTest : public AudioWebCamBindingsTest
{
protected:
    void SetUp() override
    {
        EnsureWebCamClassesForTests();
        AudioWebCamBindingsTest::SetUp();
        Texture::InitializeClass();
        BaseVideoTexture::InitializeClass();
        s_Capture = &m_Capture;
        m_CaptureSeam.Install(kFakeCapture);
        // The pixel arrays need an element class for colours; a 32-bit integer has the four bytes
        // one pixel takes.
        scriptingtest::CoreRecordForTests().color32 = managed::ClassOf<int32_t>::Get();
    }
    void TearDown() override
    {
        // Deleting a texture may still stop its capture, so this has to happen while s_Capture is
        // set. The count checked next then shows that each opened controller was closed.
        for (WebCamTexture* texture : m_Textures)
            Object::DeleteInstance(texture);
        EXPECT_EQ(m_Capture.openControllers, 0) << "every capture is stopped";
        s_Capture = nullptr;
        scriptingtest::CoreRecordForTests().color32 = nullptr;
        AudioWebCamBindingsTest::TearDown();
    }
    // A managed WebCamTexture made by its constructor's internal call.
    ScriptingObjectRef NewWebCam(const char* deviceName, WebCamTexture** native)
    {
        // Only the managed object is made here; the internal call below creates the native texture
        // and binds the two, as the managed constructor would.
        ScriptingObjectRef managedTexture = NewScriptingObject(scriptingtest::EngineTestAsset::StaticClass());
        WebCamTexture_Internal_CreateWebCamTexture(managedTexture.Get(), Text(deviceName).Get(), 1280, 720, 30);
        // The look-up takes the address of an object pointer, so the pointer needs a variable of
        // its own; managedTexture keeps the object referenced meanwhile.
        ScriptingObjectPtr bound = managedTexture.Get();
        *native = dynamic_cast<WebCamTexture*>(ScriptingObjectToNativeOrThrow(&bound));
        // A failed cast leaves null for the test to report, and null is not put on the deletion
        // list.
        if (*native != nullptr)
            m_Textures.push_back(*native);
        return managedTexture;
    }

    FakeCapture m_Capture;
    Seam<WebCamCaptureFunctions>::ScopedOverride m_CaptureSeam;
    std::vector<WebCamTexture*> m_Textures;
};

TEST_F(WebCamBindingsTest, TheConstructorNamesTheFirstCameraOrNoCameraAvailable)
{
    WebCamTexture* alone = nullptr;
    // The managed object is dropped at once, but the native texture stays usable because the
    // fixture owns it until TearDown.
    NewWebCam("", &alone);
    ASSERT_NE(alone, nullptr) << "a native webcam texture is bound to the managed object";
    EXPECT_EQ(alone->GetDeviceName(), "no camera available.");
    EXPECT_EQ(alone->GetRequestedFPS(), 30.0f);

    // Cameras added now affect only textures made later. With an empty name the first in the list,
    // "Cam", is chosen, while "Back" below is taken by name although it is second.
    m_Capture.cameras = {"Cam", "Back"};
    WebCamTexture* first = nullptr;
    ScriptingObjectRef managedFirst = NewWebCam("", &first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetDeviceName(), "Cam");
    EXPECT_NE(first, alone) << "each texture is a new native object";
    WebCamTexture* named = nullptr;
    NewWebCam("Back", &named);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetDeviceName(), "Back");

    // The calls reach the texture itself.
    WebCamTexture_INTERNAL_CALL_Play(managedFirst.Get());
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_TRUE(WebCamTexture_get_isPlaying(managedFirst.Get()));
    // Play opens one controller and Stop closes it, so the count goes from 0 to 1 and back.
    EXPECT_EQ(m_Capture.openControllers, 1);
    WebCamTexture_INTERNAL_CALL_Stop(managedFirst.Get());
    EXPECT_FALSE(WebCamTexture_get_isPlaying(managedFirst.Get()));
    EXPECT_EQ(m_Capture.openControllers, 0);
    // Without the managed WebCamDevice class there is no array to fill.
    EXPECT_FALSE(WebCamTexture_get_devices());
}

TEST_F(WebCamBindingsTest, GetPixels32ChecksTheLengthAndTheCapture)
{
    m_Capture.cameras = {"Cam"};
    WebCamTexture* native = nullptr;
    ScriptingObjectRef texture = NewWebCam("", &native);
    ASSERT_NE(native, nullptr);
    WebCamTexture_INTERNAL_CALL_Play(texture.Get());
    // A frame has to arrive and Update has to run before the texture takes the capture's size of 2
    // x 3, which the length checks below rely on.
    WebCamCaptureFrameArrived(7, m_Capture.record);
    native->Update();
    WebCamTexture_INTERNAL_CALL_Stop(texture.Get());

    LogCapture log;
    // Five elements against the required 2 * 3 = 6. The capture is stopped as well, yet the length
    // message is logged, so the length is checked first.
    ScriptingArrayRef wrong = NewScriptingArray(managed::ClassOf<int32_t>::Get(), 4, 5);
    EXPECT_FALSE(WebCamTexture_GetPixels32(texture.Get(), wrong.Get()));
    // With null the call makes an array of the right length and returns it even though the stopped
    // capture gives no pixels; that case logs the second message.
    ScriptingArrayRef made = WebCamTexture_GetPixels32(texture.Get(), nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(GetScriptingArrayLength(made.Get()), 6);
    std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "Input color array length needs to match width * height, but 5 != 2 * 3");
    EXPECT_EQ(records[1].message, "Cannot get pixels when webcam is not running");

    WebCamTexture_INTERNAL_CALL_Play(texture.Get());
    WebCamCaptureFrameArrived(8, m_Capture.record);
    native->Update();
    EXPECT_TRUE(WebCamTexture_get_didUpdateThisFrame(texture.Get()));
    ScriptingArrayRef read = WebCamTexture_GetPixels32(texture.Get(), made.Get());
    // A fitting array is filled in place and handed back, not replaced.
    EXPECT_EQ(read.Get(), made.Get());
    // Index 23 is the last of the 24 bytes, so a match shows that the copy reached the end.
    EXPECT_EQ(static_cast<uint8_t*>(made->GetData())[23], 0xAB);
    // Still the two earlier records: a successful read logs nothing.
    EXPECT_EQ(log.Records().size(), 2u);
    WebCamTexture_INTERNAL_CALL_Stop(texture.Get());
}

// A receiver that is not a webcam texture answers 0 and false.
TEST_F(WebCamBindingsTest, AnotherObjectAsTheReceiverAnswersNothing)
{
    // A plain test asset has a valid native object, so the calls get past the null check and must
    // notice the wrong type themselves.
    ScriptingObjectRef asset = NewNative();
    WebCamTexture_INTERNAL_CALL_Play(asset.Get());
    EXPECT_FALSE(WebCamTexture_get_isPlaying(asset.Get()));
    EXPECT_EQ(WebCamTexture_get_requestedFPS(asset.Get()), 0.0f);
    EXPECT_FALSE(WebCamTexture_get_didUpdateThisFrame(asset.Get()));
    LogCapture log;
    EXPECT_EQ(WebCamTexture_get_videoRotationAngle(asset.Get()), 0);
    EXPECT_FALSE(WebCamTexture_get_videoVerticallyMirrored(asset.Get()));
}

// The rows live in the audio and video modules' own manifests.
TEST_F(AudioWebCamBindingsTest, EveryAudioMicrophoneAndWebcamRowOfTheModulesManifestsHasItsFunction)
{
    size_t rows = 0;
    for (const InternalCallManifestEntry* (*manifest)(size_t&) :
         {&velto_module_calls_VeltoAudio::GetInternalCallManifest, &velto_module_calls_VeltoVideo::GetInternalCallManifest})
    {
        size_t count = 0;
        const InternalCallManifestEntry* entries = manifest(count);
        for (size_t i = 0; i < count; ++i)
        {
            const std::string name = entries[i].name;
            for (const char* prefix :
                 {"VeltoEngine.AudioSettings::", "VeltoEngine.AudioExtensionManager::", "VeltoEngine.AudioClip::",
                  "VeltoEngine.AudioListener::", "VeltoEngine.AudioSource::", "VeltoEngine.Microphone::", "VeltoEngine.WebCamTexture::"})
                if (name.rfind(prefix, 0) == 0)
                {
                    ++rows;
                    EXPECT_NE(entries[i].registerCall, nullptr) << name;
                }
        }
    }
    // The fixed total catches a row that vanished from a manifest, which the null check above
    // could not notice. Adding or removing a call in these classes means changing it.
    EXPECT_EQ(rows, 47u);
    // None is left in the bindings module's manifest.
    size_t count = 0;
    const InternalCallManifestEntry* entries = GetInternalCallManifest(count);
    // "VeltoEngine.Audio" has no "::" here, so it covers every class whose name starts that way. A
    // row left in both manifests would fail this check.
    for (size_t i = 0; i < count; ++i)
        for (const char* prefix : {"VeltoEngine.Audio", "VeltoEngine.Microphone::", "VeltoEngine.WebCamTexture::"})
            EXPECT_NE(std::string(entries[i].name).rfind(prefix, 0), 0u) << entries[i].name;
}
} // namespace
