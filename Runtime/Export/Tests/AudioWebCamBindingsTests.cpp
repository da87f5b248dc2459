#include <gtest/gtest.h>

#include <algorithm>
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
#include "Runtime/Video/WebCamTexture.bindings.h"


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
    bool HasAudioSystem() override { return present; }
    bool IsAudioDisabled() override { return disabled; }
    int32_t OutputSampleRate() override { return 48000; }
    bool FindRecordingDevice(const core::string& name, int32_t* deviceID) override
    {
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
    dynamic_array<ExtensionProperty>* ExtensionProperties(Object* object) override { return &properties[object]; }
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
        m_AudioSeam.Install(&m_Audio);
    }
    void TearDown() override
    {
        for (TestAsset* asset : m_Assets)
            Object::DeleteInstance(asset);
        ScriptingManagerTest::TearDown();
    }
    ScriptingObjectRef NewNative(TestAsset** native = nullptr)
    {
        TestAsset* asset = CreateObjectFromCode<TestAsset>();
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
            if (className != nullptr)
                *className = e.GetException()->GetClass()->GetFullName().c_str();
            return Utf8(e.GetException()->GetMessage().Get());
        }
        return "(nothing raised)";
    }
    static ScriptingStringRef Text(const char* text) { return NewScriptingStringFromUTF8(text); }

    FakeAudio m_Audio;
    Seam<AudioCallServices>::ScopedOverride m_AudioSeam;
    std::vector<TestAsset*> m_Assets;
};

TEST_F(AudioWebCamBindingsTest, MicrophoneStartChecksTheDeviceThenTheLengthThenTheFrequency)
{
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
    EXPECT_EQ(Raised([&] { Microphone_Start(Text("Mic").Get(), true, 3600, 48000); }), "(nothing raised)");
    ASSERT_EQ(m_Audio.recordings.size(), 1u);
    EXPECT_EQ(m_Audio.recordings[0].device, 7);
    EXPECT_EQ(m_Audio.recordings[0].length, 3600);
    EXPECT_EQ(Microphone_GetPosition(Text("Nobody").Get()), 0);
}

TEST_F(AudioWebCamBindingsTest, DelayedPlayWarnsAndPlaysAfterTheDelayInSeconds)
{
    TestAsset* native = nullptr;
    ScriptingObjectRef source = NewNative(&native);
    LogCapture log;
    AudioSource_Play(source.Get(), 44100);
    AudioSource_Play(source.Get(), 0);
    const std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(records[0].type, kLogTypeWarning);
    EXPECT_EQ(records[0].instanceID, native->GetInstanceID());
    ASSERT_EQ(m_Audio.plays.size(), 2u);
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
    EXPECT_EQ(m_Audio.stops.size(), 1u);
    EXPECT_EQ(AudioSource_get_clip(sourceObject.Get()).Get(), clip.Get());
    AudioSource_set_clip(sourceObject.Get(), nullptr);
    EXPECT_EQ(m_Audio.stops.size(), 2u);
    EXPECT_FALSE(AudioSource_get_clip(sourceObject.Get()));
}

TEST_F(AudioWebCamBindingsTest, ClearingExtensionPropertiesRemovesEveryCopyOfTheId)
{
    TestAsset* native = nullptr;
    ScriptingObjectRef listener = NewNative(&native);
    m_Audio.properties[native] = {};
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
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int32_t>{6, 8}));
    int32_t outside = -1;
    AudioListener_INTERNAL_CALL_ReadExtensionPropertyName(listener.Get(), 2, &outside);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(AudioSource_ReadExtensionPropertyValue(listener.Get(), -1), 0.0f);
}

TEST_F(AudioWebCamBindingsTest, ANullReceiverRaisesAnEmptyNullReferenceException)
{
    std::string className;
    EXPECT_EQ(Raised([] { AudioSource_Stop(nullptr); }, &className), "");
    EXPECT_EQ(className, "System.NullReferenceException");
    EXPECT_EQ(Raised([] { AudioClip_get_length(nullptr); }, &className), "");
    EXPECT_EQ(Raised([] { WebCamTexture_INTERNAL_CALL_Play(nullptr); }, &className), "");
    EXPECT_EQ(className, "System.NullReferenceException");
}

TEST_F(AudioWebCamBindingsTest, WithoutAnAudioSystemQueriesAnswerNothingAndLogOnlyWhenDisabled)
{
    m_Audio.present = false;
    LogCapture log;
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    int32_t length = -1;
    int32_t buffers = -1;
    AudioSettings_GetDSPBufferSize(&length, &buffers);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(Utf8(AudioSettings_GetSpatializerPluginName().Get()), "");
    EXPECT_FALSE(AudioExtensionManager_GetAudioListener());
    EXPECT_TRUE(log.Records().empty());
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
    none.Install(nullptr);
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    EXPECT_EQ(log.Records().size(), 2u);
}

// One camera "Cam" and one virtual device; textures are test assets.
class FakeWebCams : public WebCamTextureServices
{
public:
    std::vector<Device> CaptureDevices() override { return cameras; }
    std::vector<VirtualDevice> VirtualDevices() override { return virtualDevices; }
    Object* CreateTexture(const core::string& virtualName) override
    {
        createdFor.push_back(virtualName.c_str());
        return texture;
    }
    void SetDeviceName(Object*, const core::string& name) override { deviceName = name.c_str(); }
    void DataSize(Object*, int32_t* width, int32_t* height) override
    {
        *width = 2;
        *height = 3;
    }
    bool IsCapturing(Object*) override { return capturing; }
    void ReadPixelsRGBA32(Object*, uint8_t* destination, int32_t width, int32_t height) override
    {
        for (int32_t i = 0; i < width * height * 4; ++i)
            destination[i] = 0xAB;
    }

    std::vector<Device> cameras;
    std::vector<VirtualDevice> virtualDevices;
    Object* texture = nullptr;
    std::vector<std::string> createdFor;
    std::string deviceName;
    bool capturing = false;
};

class WebCamBindingsTest : public AudioWebCamBindingsTest
{
protected:
    void SetUp() override
    {
        AudioWebCamBindingsTest::SetUp();
        m_WebCamSeam.Install(&m_WebCams);
        scriptingtest::CoreRecordForTests().color32 = managed::ClassOf<int32_t>::Get();
    }
    void TearDown() override
    {
        scriptingtest::CoreRecordForTests().color32 = nullptr;
        AudioWebCamBindingsTest::TearDown();
    }
    FakeWebCams m_WebCams;
    Seam<WebCamTextureServices>::ScopedOverride m_WebCamSeam;
};

TEST_F(WebCamBindingsTest, TheDeviceListHasAVirtualDeviceOnce)
{
    m_WebCams.cameras = {{"Cam", 1, 1, {640, 480}, {}}, {"Virtual", 0, 2, {}, {}}};
    m_WebCams.virtualDevices = {{"Virtual", 4}, {"Other", 8}};
    const std::vector<WebCamTextureServices::Device> devices = CollectWebCamDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[1].name, "Virtual");
    EXPECT_EQ(devices[1].kind, 2) << "the camera's own record";
    EXPECT_EQ(devices[2].name, "Other");
    EXPECT_EQ(devices[2].flags, 8);
    EXPECT_EQ(devices[2].kind, 1);
    EXPECT_TRUE(devices[2].resolutions.empty());
    // Without the managed WebCamDevice class there is no array to fill.
    EXPECT_FALSE(WebCamTexture_get_devices());
}

TEST_F(WebCamBindingsTest, AnEmptyNameWithoutACameraIsNoCameraAvailable)
{
    TestAsset* native = CreateObjectFromCode<TestAsset>();
    m_Assets.push_back(native);
    m_WebCams.texture = native;
    ScriptingObjectRef managedTexture = NewScriptingObject(scriptingtest::EngineTestAsset::StaticClass());
    WebCamTexture_Internal_CreateWebCamTexture(managedTexture.Get(), Text("").Get(), 1280, 720, 30);
    EXPECT_EQ(m_WebCams.deviceName, "no camera available.");
    EXPECT_EQ(m_WebCams.createdFor, (std::vector<std::string>{""}));
    m_WebCams.cameras = {{"Cam", 0, 1, {}, {}}};
    m_WebCams.virtualDevices = {{"Virtual", 0}};
    WebCamTexture_Internal_CreateWebCamTexture(managedTexture.Get(), Text("").Get(), 1280, 720, 30);
    EXPECT_EQ(m_WebCams.deviceName, "Cam");
    WebCamTexture_Internal_CreateWebCamTexture(managedTexture.Get(), Text("Virtual").Get(), 1280, 720, 30);
    EXPECT_EQ(m_WebCams.createdFor.back(), "Virtual") << "the virtual device's factory";
    EXPECT_EQ(m_WebCams.deviceName, "Virtual");
}

TEST_F(WebCamBindingsTest, GetPixels32ChecksTheLengthAndTheCapture)
{
    ScriptingObjectRef texture = NewNative();
    LogCapture log;
    ScriptingArrayRef wrong = NewScriptingArray(managed::ClassOf<int32_t>::Get(), 4, 5);
    EXPECT_FALSE(WebCamTexture_GetPixels32(texture.Get(), wrong.Get()));
    ScriptingArrayRef made = WebCamTexture_GetPixels32(texture.Get(), nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(GetScriptingArrayLength(made.Get()), 6);
    std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "Input color array length needs to match width * height, but 5 != 2 * 3");
    EXPECT_EQ(records[1].message, "Cannot get pixels when webcam is not running");
    m_WebCams.capturing = true;
    ScriptingArrayRef read = WebCamTexture_GetPixels32(texture.Get(), made.Get());
    EXPECT_EQ(read.Get(), made.Get());
    EXPECT_EQ(static_cast<uint8_t*>(made->GetData())[23], 0xAB);
    EXPECT_EQ(log.Records().size(), 2u);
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
    EXPECT_EQ(rows, 47u);
    // None is left in the bindings module's manifest.
    size_t count = 0;
    const InternalCallManifestEntry* entries = GetInternalCallManifest(count);
    for (size_t i = 0; i < count; ++i)
        for (const char* prefix : {"VeltoEngine.Audio", "VeltoEngine.Microphone::", "VeltoEngine.WebCamTexture::"})
            EXPECT_NE(std::string(entries[i].name).rfind(prefix, 0), 0u) << entries[i].name;
}
} // namespace
