/*
 * Drives the internal calls behind the managed audio, microphone and webcam classes against real
 * native objects, and checks results, managed exceptions and log entries. A shared base fixture
 * binds managed objects to native ones and turns managed exceptions into strings. The audio
 * fixture adds a manager whose memory output is mixed block by block on request, so sound and
 * recording positions can be checked exactly when a test asks. The webcam fixture replaces the
 * capture functions with a fake that counts open controllers and delivers tiny frames. The last
 * test looks at the call manifests rather than at behaviour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Modules/Audio/Clips/AudioClip.bindings.h"
#include "Modules/Audio/Manager/AudioSettings.bindings.h"
#include "Modules/Audio/Manager/Microphone.bindings.h"
#include "Modules/Audio/Sources/AudioListener.bindings.h"
#include "Modules/Audio/Sources/AudioSource.bindings.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Modules/Video/BaseVideoTexture.h"
#include "Modules/Video/Tests/VideoTestSupport.h"
#include "Modules/Video/WebCamCapture.h"
#include "Modules/Video/WebCamTexture.bindings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/Tests/ScriptingManagerTestSupport.h"

VELTO_MODULE_INTERNAL_CALLS(VeltoAudio)
VELTO_MODULE_INTERNAL_CALLS(VeltoVideo)

namespace
{
using scriptingtest::Utf8;

// Test assets stand for objects of other classes; each has its managed
// object.
class AudioWebCamBindingsTest : public scriptingtest::ScriptingManagerTest
{
protected:
    void TearDown() override
    {
        // The fixture owns the assets that NewNative makes; tests must not delete them themselves.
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
    // A new managed object bound to the native one.
    static ScriptingObjectRef Bind(Object* native)
    {
        // The managed class is the same whatever the native object is, so the tests tell receivers
        // apart by their native object alone.
        ScriptingObjectRef wrapper = NewScriptingObject(scriptingtest::EngineTestAsset::StaticClass());
        return BindScriptingWrapper(wrapper.Get(), native);
    }
    // The message of the managed exception the call raises ("" for none).
    template <class F> std::string Raised(F call, std::string* className = nullptr)
    {
        // Only managed exceptions are caught; any other one leaves the helper and fails the test.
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
        // Differs from the empty string so that a call that raised nothing cannot pass for one
        // that raised an exception without a message. The class name is left as it was in this
        // case.
        return "(nothing raised)";
    }
    static ScriptingStringRef Text(const char* text) { return NewScriptingStringFromUTF8(text); }

    std::vector<TestAsset*> m_Assets;
};

// The memory output with one recording driver, "Mic".
struct MicrophoneOutput : MemoryOutput
{
    void PrepareSystem(audiokit::System& system) override
    {
        MemoryOutput::PrepareSystem(system);
        const char* const names[] = {"Mic"};
        const uint32_t caps[] = {audiokit::kRecordCapsPCM16 | audiokit::kRecordCapsPCMFloat};
        // The only driver has index 0, the index the tests pass to IsRecording and EndMicrophone.
        system.SetSyntheticRecordDrivers(1, names, caps);
    }
};

// The audio module's own objects: a started manager on the memory output, a
// source playing a clip of a constant signal and a listener, each on an
// active game object, and a second clip; the world plays. Each native object
// has its managed object.
class AudioBindingsTest : public AudioWebCamBindingsTest
{
protected:
    void SetUp() override
    {
        // The audio classes must be known before any manager, clip or component is created below.
        EnsureAudioClassesForTests();
        AudioWebCamBindingsTest::SetUp();
        SetIsWorldPlaying(true);
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        // A failed ASSERT here skips the test body, but googletest still runs TearDown, which is
        // why TearDown has to cope with null members.
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        m_Wav = std::make_unique<ConstantWavFile>("/tmp/velto-bindings-XXXXXX");
        ASSERT_TRUE(m_Wav->IsWritten());
        SampleClip::Settings settings = m_Wav->ClipSettings();
        // Both clips share the same settings and differ only in identity, so a test that swaps
        // them sees the effect of another object and not of other content.
        for (AudioClip** clip : {&m_Clip, &m_OtherClip})
        {
            *clip = CreateObjectFromCode<AudioClip>();
            (*clip)->SetSettings(settings);
        }
        const char* const speaker[] = {"Transform", "AudioSource", nullptr};
        m_Speaker = CreateGameObjectWithHideFlags("Speaker", false, 0, speaker);
        ASSERT_NE(m_Speaker, nullptr);
        m_Source = m_Speaker->QueryComponent<AudioSource>();
        // The clip is set before activation. Tests rely on this: after one manager update they
        // find the source playing without having called Play.
        m_Source->SetAudioClip(m_Clip);
        m_Speaker->Activate();
        const char* const ear[] = {"Transform", "AudioListener", nullptr};
        m_Ear = CreateGameObjectWithHideFlags("Ear", false, 0, ear);
        ASSERT_NE(m_Ear, nullptr);
        m_Listener = m_Ear->QueryComponent<AudioListener>();
        m_Ear->Activate();
        m_SourceObject = Bind(m_Source);
        m_ListenerObject = Bind(m_Listener);
        m_ClipObject = Bind(m_Clip);
        m_OtherClipObject = Bind(m_OtherClip);
    }
    void TearDown() override
    {
        // Take-down runs from users to what they use: managed references, game objects, clips, the
        // manager, and last the wave file behind the clips.
        m_SourceObject = nullptr;
        m_ListenerObject = nullptr;
        m_ClipObject = nullptr;
        m_OtherClipObject = nullptr;
        for (GameObject* object : {m_Speaker, m_Ear})
            if (object != nullptr)
                DestroyObjectImmediate(object);
        // The clips the test made besides the two, then the two.
        dynamic_array<Object*> clips(kMemTempAlloc);
        // Clips are found by type because some calls, such as Microphone_Start, make native clips
        // to which the fixture holds no pointer.
        Object::FindAllObjectsOfType(TypeOf<AudioClip>(), clips);
        for (Object* clip : clips)
            Object::DeleteInstance(clip);
        if (m_Manager != nullptr)
            Object::DeleteInstance(m_Manager);
        SetIsWorldPlaying(false);
        m_Wav.reset();
        AudioWebCamBindingsTest::TearDown();
    }
    // The largest magnitude in the next mixed block.
    float MixPeak()
    {
        // Nothing is mixed until asked for, so each call moves the audio forward by exactly one
        // block.
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->MixBlocks(1));
        const float* samples = nullptr;
        uint32_t frames = 0;
        int channels = 0;
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->GetMixedBlock(&samples, &frames, &channels));
        float peak = 0.0f;
        // The block holds one sample per channel and frame, so two channels of 512 frames would be
        // 1024 values.
        for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }
    static size_t ClipCount()
    {
        dynamic_array<Object*> clips(kMemTempAlloc);
        Object::FindAllObjectsOfType(TypeOf<AudioClip>(), clips);
        return clips.size();
    }

    // Declared before the override that points to it: members are destroyed in reverse order, so
    // the override ends while the output still exists. Both are in place before SetUp starts the
    // manager.
    MicrophoneOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    AudioManager* m_Manager = nullptr;
    AudioClip* m_Clip = nullptr;
    AudioClip* m_OtherClip = nullptr;
    GameObject* m_Speaker = nullptr;
    GameObject* m_Ear = nullptr;
    AudioSource* m_Source = nullptr;
    AudioListener* m_Listener = nullptr;
    ScriptingObjectRef m_SourceObject, m_ListenerObject, m_ClipObject, m_OtherClipObject;
    std::unique_ptr<ConstantWavFile> m_Wav;
};

TEST_F(AudioBindingsTest, MicrophoneStartChecksTheDeviceThenTheLengthThenTheFrequency)
{
    // The first row breaks every rule at once, with an unknown device, -5 seconds and 0 Hz, and
    // still reports the device, which shows that this check comes first. Each other row breaks a
    // single rule.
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
        EXPECT_FALSE(m_Manager->IsRecording(0)) << "nothing started: " << test.message;
    }
    const size_t clips = ClipCount();
    // Recording at the mixer's own rate lets one mixed block advance the recording by as many
    // samples as the DSP buffer has frames, which the position check below counts on.
    const int32_t rate = m_Manager->GetOutputSampleRate();
    EXPECT_EQ(Raised([&] { Microphone_Start(Text("Mic").Get(), true, 2, rate); }), "(nothing raised)");
    EXPECT_TRUE(m_Manager->IsRecording(0)) << "the driver of that name records";
    EXPECT_EQ(ClipCount(), clips + 1) << "into a new clip";
    ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->MixBlocks(1));
    EXPECT_EQ(Microphone_GetPosition(Text("Mic").Get()), m_Manager->GetDSPBufferLength());
    // Unlike Microphone_Start, the position query answers an unknown device with 0 and raises
    // nothing.
    EXPECT_EQ(Microphone_GetPosition(Text("Nobody").Get()), 0);
    // Ends the recording before TearDown deletes the clip it writes into.
    m_Manager->EndMicrophone(0);
}

TEST_F(AudioBindingsTest, DelayedPlayWarnsAndPlaysAfterTheDelayInSeconds)
{
    m_Manager->Update();
    // Silences what the fixture started. Otherwise the zero peak below would not show that the
    // delay works.
    m_Source->Stop(true);
    LogCapture log;
    // The argument counts samples: 44100 make one second, kept as -1.0, where the negative sign
    // marks a delay from now rather than a fixed time.
    AudioSource_Play(m_SourceObject.Get(), 44100);
    EXPECT_EQ(m_Source->scheduledDelay, -1.0) << "a second after now";
    m_Manager->Update();
    EXPECT_TRUE(m_Source->HasScheduledStartDelay());
    EXPECT_EQ(MixPeak(), 0.0f) << "not heard yet";
    m_Source->Stop(true);
    AudioSource_Play(m_SourceObject.Get(), 0);
    EXPECT_EQ(m_Source->scheduledDelay, 0.0);
    m_Manager->Update();
    EXPECT_GT(MixPeak(), 0.25f) << "heard at once";
    const std::vector<LogCapture::Entry> records = log.Records();
    // One entry for two Play calls: only the call with a delay other than 0 warns.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    EXPECT_EQ(records[0].type, kLogTypeWarning);
    EXPECT_EQ(records[0].instanceID, m_Source->GetInstanceID());
}

TEST_F(AudioBindingsTest, SettingTheSameClipAgainDoesNotStopTheSource)
{
    // The first update gets the source going; the ASSERT makes sure that there is playback for the
    // clip changes to stop.
    m_Manager->Update();
    ASSERT_TRUE(AudioSource_get_isPlaying(m_SourceObject.Get()));
    EXPECT_EQ(AudioSource_get_clip(m_SourceObject.Get()).Get(), m_ClipObject.Get());
    AudioSource_set_clip(m_SourceObject.Get(), m_ClipObject.Get());
    EXPECT_TRUE(AudioSource_get_isPlaying(m_SourceObject.Get())) << "the same clip";
    AudioSource_set_clip(m_SourceObject.Get(), m_OtherClipObject.Get());
    EXPECT_FALSE(AudioSource_get_isPlaying(m_SourceObject.Get())) << "another clip stops the main channel";
    EXPECT_EQ(m_Source->GetAudioClip(), m_OtherClip);
    EXPECT_EQ(AudioSource_get_clip(m_SourceObject.Get()).Get(), m_OtherClipObject.Get());
    // Starts the other clip so that assigning null also has a playing source to stop.
    AudioSource_Play(m_SourceObject.Get(), 0);
    AudioSource_set_clip(m_SourceObject.Get(), nullptr);
    EXPECT_FALSE(AudioSource_get_isPlaying(m_SourceObject.Get()));
    EXPECT_EQ(m_Source->GetAudioClip(), nullptr);
    EXPECT_FALSE(AudioSource_get_clip(m_SourceObject.Get()));
}

TEST_F(AudioBindingsTest, ClearingExtensionPropertiesRemovesEveryCopyOfTheId)
{
    // Id 5 occurs three times, twice in a row. The neighbours matter: a loop that steps on after
    // each removal would skip the entry that moved into the gap.
    for (int32_t id : {5, 6, 5, 5, 8})
        m_Listener->AppendExtensionProperty({id, id * 10, id * 0.5f});
    int32_t five = 5;
    AudioListener_INTERNAL_CALL_ClearExtensionProperties(m_ListenerObject.Get(), &five);
    ASSERT_EQ(AudioListener_GetNumExtensionProperties(m_ListenerObject.Get()), 2);
    ASSERT_EQ(m_Listener->GetExtensionProperties().size(), 2u);
    std::vector<int32_t> left;
    for (int32_t i = 0; i < 2; ++i)
    {
        int32_t name = 0;
        AudioListener_INTERNAL_CALL_ReadExtensionName(m_ListenerObject.Get(), i, &name);
        left.push_back(name);
    }
    // Sorted before comparing because removal does not keep the order, as the value check below
    // shows.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int32_t>{6, 8}));
    int32_t outside = -1;
    // Index 2 is the first one past the two entries left. The -1 set beforehand proves that the
    // call writes 0 rather than leaving the argument alone.
    AudioListener_INTERNAL_CALL_ReadExtensionPropertyName(m_ListenerObject.Get(), 2, &outside);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(AudioSource_ReadExtensionPropertyValue(m_ListenerObject.Get(), -1), 0.0f);
    // 3.0 is 6 * 0.5, so id 6 is at index 1 and 8 has moved to index 0, as when the last entry
    // fills a gap.
    EXPECT_EQ(AudioSource_ReadExtensionPropertyValue(m_ListenerObject.Get(), 1), 3.0f) << "the source's call reads a listener too";
    EXPECT_EQ(AudioSource_GetNumExtensionProperties(m_SourceObject.Get()), 0) << "the source's own list";
}

// The calls read and change the clips, sources and listeners themselves; an
// object of another class answers 0, false and null and changes nothing.
TEST_F(AudioBindingsTest, TheCallsReachTheClipsSourcesAndListenersThemselves)
{
    EXPECT_EQ(AudioClip_get_length(m_ClipObject.Get()), 1.0f);
    EXPECT_FALSE(AudioClip_get_ambisonic(m_ClipObject.Get()));
    m_Manager->Update();
    EXPECT_TRUE(AudioClip_get_isReadyToPlay(m_ClipObject.Get()));
    m_Manager->SetDisableAudio(true);
    EXPECT_FALSE(AudioClip_get_isReadyToPlay(m_ClipObject.Get())) << "not while audio is disabled in the settings";
    // Switched back on because the playback checks that follow need working audio.
    m_Manager->SetDisableAudio(false);
    EXPECT_TRUE(AudioSource_get_isPlaying(m_SourceObject.Get()));
    AudioSource_Stop(m_SourceObject.Get());
    EXPECT_FALSE(m_Source->IsPlaying());
    AudioSource_set_time(m_SourceObject.Get(), 0.5f);
    // Half of the one-second clip at 44100 Hz is sample 22050. The position is set while the
    // source is stopped and must survive until Play.
    EXPECT_EQ(m_Source->GetSamplePosition(), 22050u);
    AudioSource_Play(m_SourceObject.Get(), 0);
    EXPECT_TRUE(m_Source->IsPlaying());
    EXPECT_EQ(AudioSource_get_time(m_SourceObject.Get()), 0.5f) << "the channel starts there";
    AudioSource_set_timeSamples(m_SourceObject.Get(), -5);
    EXPECT_EQ(m_Source->GetSamplePosition(), 0u) << "a negative position is the start";
    AudioSource_set_volume(m_SourceObject.Get(), 2.0f);
    // Volumes above 1 are clamped: 2.0 is stored as 1.0.
    EXPECT_EQ(m_Source->GetVolume(), 1.0f);
    AudioSource_set_mute(m_SourceObject.Get(), true);
    EXPECT_TRUE(m_Source->GetMute());
    EXPECT_TRUE(AudioSource_get_mute(m_SourceObject.Get()));
    AudioSource_set_loop(m_SourceObject.Get(), true);
    EXPECT_TRUE(m_Source->GetLoop());
    AudioSource_set_playOnAwake(m_SourceObject.Get(), false);
    EXPECT_FALSE(m_Source->GetPlayOnAwake());
    // Compared with the native getter, as the test itself sets no value for this property.
    EXPECT_EQ(AudioSource_get_spatializeInternal(m_SourceObject.Get()), m_Source->GetSpatialize());
    EXPECT_EQ(AudioExtensionManager_GetAudioListener().Get(), m_ListenerObject.Get()) << "the active listener";
    const size_t clips = ClipCount();
    // The test keeps no reference to the new clip; TearDown finds it by type and deletes it.
    AudioClip_Construct_Internal();
    EXPECT_EQ(ClipCount(), clips + 1) << "a new native clip";

    // Objects of other classes.
    ScriptingObjectRef asset = NewNative();
    // The wrong receivers include real audio objects, such as a source given to a clip call, so
    // being some audio class is not enough to be accepted.
    EXPECT_EQ(AudioClip_get_length(m_SourceObject.Get()), 0.0f);
    EXPECT_FALSE(AudioClip_get_isReadyToPlay(asset.Get()));
    EXPECT_EQ(AudioSource_GetNumExtensionProperties(m_ClipObject.Get()), 0);
    EXPECT_FALSE(AudioSource_get_isPlaying(m_ListenerObject.Get()));
    EXPECT_EQ(AudioSource_get_time(asset.Get()), 0.0f);
    AudioSource_set_clip(asset.Get(), m_OtherClipObject.Get());
    EXPECT_FALSE(AudioSource_get_clip(asset.Get()));
    AudioSource_Play(asset.Get(), 0);
    EXPECT_FALSE(AudioSource_get_isPlaying(asset.Get()));
    // Guards against a call on the wrong receiver reaching the scene's real source.
    EXPECT_EQ(m_Source->GetAudioClip(), m_Clip) << "the source is untouched";
}

TEST_F(AudioWebCamBindingsTest, ANullReceiverRaisesAnEmptyNullReferenceException)
{
    // The plain fixture suffices: a null receiver is reported although there is neither an audio
    // manager nor a capture.
    std::string className;
    EXPECT_EQ(Raised([] { AudioSource_Stop(nullptr); }, &className), "");
    EXPECT_EQ(className, "System.NullReferenceException");
    EXPECT_EQ(Raised([] { AudioClip_get_length(nullptr); }, &className), "");
    EXPECT_EQ(Raised([] { WebCamTexture_INTERNAL_CALL_Play(nullptr); }, &className), "");
    EXPECT_EQ(className, "System.NullReferenceException");
}

// Without a manager there is no audio system: the queries answer nothing
// and log nothing; a manager with audio disabled in the project's settings
// has no system either, and the two queries say so.
TEST_F(AudioBindingsTest, WithoutAnAudioSystemQueriesAnswerNothingAndLogOnlyWhenDisabled)
{
    DestroyObjectImmediate(m_Speaker);
    DestroyObjectImmediate(m_Ear);
    // Cleared so that TearDown does not destroy the objects a second time; the manager is cleared
    // below for the same reason.
    m_Speaker = m_Ear = nullptr;
    Object::DeleteInstance(m_Manager);
    m_Manager = nullptr;
    ASSERT_EQ(GetAudioManager(), nullptr);
    LogCapture log;
    EXPECT_EQ(AudioSettings_get_speakerMode(), 0);
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    // Start values no query would give, so a length that is still -1 shows that the call wrote
    // nothing.
    int32_t length = -1;
    int32_t buffers = -1;
    AudioSettings_GetDSPBufferSize(&length, &buffers);
    EXPECT_EQ(length, -1);
    EXPECT_EQ(Utf8(AudioSettings_GetSpatializerPluginName().Get()), "");
    EXPECT_EQ(Utf8(AudioSettings_GetAmbisonicDecoderPluginName().Get()), "");
    EXPECT_FALSE(AudioExtensionManager_GetAudioListener());
    EXPECT_EQ(Microphone_GetPosition(Text("Mic").Get()), 0);
    // With no system to list drivers, even the name that the output offers is reported as an
    // unknown device.
    EXPECT_EQ(Raised([&] { Microphone_Start(Text("Mic").Get(), true, 1, 44100); }), "Couldn't acquire device ID for device name Mic");
    EXPECT_TRUE(log.Records().empty());

    m_Manager = CreateObjectFromCode<AudioManager>();
    // Must precede the awakening, which is where the manager would otherwise get its system.
    m_Manager->SetDisableAudio(true);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_EQ(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(AudioSettings_get_outputSampleRate(), 0);
    AudioSettings_GetDSPBufferSize(&length, &buffers);
    EXPECT_EQ(length, -1);
    EXPECT_FALSE(AudioClip_get_isReadyToPlay(m_ClipObject.Get())) << "no clip is ready while audio is off";
    const std::vector<LogCapture::Entry> records = log.Records();
    // One entry for each of the two settings queries; the clip's readiness query answers false
    // without logging.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message,
              "Audio system is disabled, so AudioSettings.outputSampleRate cannot be queried. Please check the audio project settings.");
    EXPECT_EQ(records[1].message,
              "Audio system is disabled, so AudioSettings.GetDSPBufferSize cannot be called. Please check the audio project settings.");
}

// The shell's capture as the webcam textures drive it: the cameras the test
// lists; a controller hands out frames of 2 x 3 pixels, every byte 0xAB.
struct FakeCapture
{
    std::vector<std::string> cameras;
    // Raised by init and lowered by stop. Anything but 0 after the textures are gone means a
    // capture was left open or stopped twice.
    int openControllers = 0;
    // The pointer the latest init received. Tests pass it to WebCamCaptureFrameArrived to announce
    // a frame for that texture.
    void* record = nullptr;
};
// The capture table holds plain function pointers, whose lambdas cannot capture the fixture, so
// they reach its state through this pointer. It is valid only between SetUp and TearDown.
FakeCapture* s_Capture = nullptr;

const WebCamCaptureFunctions kFakeCapture = {
    .enumDevices =
        [](void* userData, WebCamCaptureFunctions::DeviceCallback callback)
    {
        const int32_t resolutions[] = {640, 480};
        for (const std::string& name : s_Capture->cameras)
            callback(userData, name.c_str(), 1, 0, 1, resolutions, 1);
    },
    .init = [](int, int, int, int, bool, void* record) -> void*
    {
        ++s_Capture->openControllers;
        s_Capture->record = record;
        // Any pointer that is not null serves as the controller, because the other functions
        // ignore the one they are given.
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

// Real webcam textures over the fake capture, each bound to its managed
// object and destroyed when the test ends.
class WebCamBindingsTest : public AudioWebCamBindingsTest
{
protected:
    void SetUp() override
    {
        EnsureVideoClassesForTests();
        AudioWebCamBindingsTest::SetUp();
        s_Capture = &m_Capture;
        m_CaptureSeam.Install(kFakeCapture);
        // An int32 element has four bytes, as a 32-bit colour does, so integer arrays can be
        // passed as pixel arrays.
        scriptingtest::CoreRecordForTests().color32 = managed::ClassOf<int32_t>::Get();
    }
    void TearDown() override
    {
        // The textures go while s_Capture is still set, since deleting one that plays calls the
        // fake's stop. Only then can the count of open controllers be checked.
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
        ScriptingObjectRef managedTexture = NewScriptingObject(scriptingtest::EngineTestAsset::StaticClass());
        // The requested 1280 x 720 differs from the 2 x 3 the fake delivers, so a test can tell
        // the requested size from the real one.
        WebCamTexture_Internal_CreateWebCamTexture(managedTexture.Get(), Text(deviceName).Get(), 1280, 720, 30);
        // Finds the native texture through the managed object, which also proves that the
        // constructor call bound the two.
        ScriptingObjectPtr bound = managedTexture.Get();
        *native = dynamic_cast<WebCamTexture*>(ScriptingObjectToNativeOrThrow(&bound));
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
    NewWebCam("", &alone);
    ASSERT_NE(alone, nullptr) << "a native webcam texture is bound to the managed object";
    EXPECT_EQ(alone->GetDeviceName(), "no camera available.");
    EXPECT_EQ(alone->GetRequestedFPS(), 30.0f);

    // The list is filled only after the first texture was made, so the same empty device name now
    // resolves to the first camera.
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
    // One full round of play, frame and update gives the texture its 2 x 3 size; stopping then
    // leaves a sized texture that no longer captures.
    WebCamTexture_INTERNAL_CALL_Play(texture.Get());
    WebCamCaptureFrameArrived(7, m_Capture.record);
    native->Update();
    WebCamTexture_INTERNAL_CALL_Stop(texture.Get());

    LogCapture log;
    // Five elements where 2 * 3 needs six. The webcam is stopped as well, yet only the length is
    // logged, so the length is checked first.
    ScriptingArrayRef wrong = NewScriptingArray(managed::ClassOf<int32_t>::Get(), 4, 5);
    EXPECT_FALSE(WebCamTexture_GetPixels32(texture.Get(), wrong.Get()));
    // Without an array the call makes one of the right length and returns it even though the
    // stopped webcam only earns a log entry.
    ScriptingArrayRef made = WebCamTexture_GetPixels32(texture.Get(), nullptr);
    ASSERT_TRUE(made);
    EXPECT_EQ(GetScriptingArrayLength(made.Get()), 6);
    std::vector<LogCapture::Entry> records = log.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "Input color array length needs to match width * height, but 5 != 2 * 3");
    EXPECT_EQ(records[1].message, "Cannot get pixels when webcam is not running");

    // Playing again needs a new frame and an update before there are pixels to read. The record is
    // taken from the fake afresh, because this Play may have passed another one.
    WebCamTexture_INTERNAL_CALL_Play(texture.Get());
    WebCamCaptureFrameArrived(8, m_Capture.record);
    native->Update();
    EXPECT_TRUE(WebCamTexture_get_didUpdateThisFrame(texture.Get()));
    ScriptingArrayRef read = WebCamTexture_GetPixels32(texture.Get(), made.Get());
    // An array of the right length is filled in place and handed back, not replaced.
    EXPECT_EQ(read.Get(), made.Get());
    // Six pixels of four bytes make 24, so index 23 is the last byte and shows that the copy
    // reached the end of the frame.
    EXPECT_EQ(static_cast<uint8_t*>(made->GetData())[23], 0xAB);
    EXPECT_EQ(log.Records().size(), 2u);
    WebCamTexture_INTERNAL_CALL_Stop(texture.Get());
}

// A receiver that is not a webcam texture answers 0 and false.
TEST_F(WebCamBindingsTest, AnotherObjectAsTheReceiverAnswersNothing)
{
    ScriptingObjectRef asset = NewNative();
    // Play has no result to check, so the query after it has to show that nothing started.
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
    // Goes through the manifest functions of both modules with the same checks; each reports its
    // number of rows through the argument.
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
                    // The prefixes end in the class separator and differ from one another, so a
                    // row matches at most one of them and is counted once.
                    ++rows;
                    EXPECT_NE(entries[i].registerCall, nullptr) << name;
                }
        }
    }
    // Pins the total over both modules. Adding or removing a call of these classes means changing
    // this number, while a lost row cannot go unnoticed.
    EXPECT_EQ(rows, 47u);
    // None is left in the bindings module's manifest.
    size_t count = 0;
    const InternalCallManifestEntry* entries = GetInternalCallManifest(count);
    // The shorter audio prefix has no separator, so it covers every class whose name begins that
    // way, including ones not listed above.
    for (size_t i = 0; i < count; ++i)
        for (const char* prefix : {"VeltoEngine.Audio", "VeltoEngine.Microphone::", "VeltoEngine.WebCamTexture::"})
            EXPECT_NE(std::string(entries[i].name).rfind(prefix, 0), 0u) << entries[i].name;
}
} // namespace
