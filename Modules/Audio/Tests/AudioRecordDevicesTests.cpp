/*
 * Checks microphone recording through AudioManager and through the managed Microphone calls, with
 * synthetic drivers standing in for hardware. A test that needs particular drivers fills in
 * m_Output first, and Start then brings up a manager whose kit system receives them in
 * PrepareSystem. Recording moves forward as the test calls MixBlocks, so positions can be compared
 * as exact multiples of the DSP block. A recording's clip outlives EndMicrophone, so the tests
 * that make one delete it themselves. Refusals are checked by their log text as well as by their
 * return value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sound/SoundManager.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Modules/Audio/Manager/Microphone.bindings.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
constexpr uint32_t kPCM16AndFloat = audiokit::kRecordCapsPCM16 | audiokit::kRecordCapsPCMFloat;

// The messages logged from record `from` on, one a line.
std::string MessagesSince(const LogCapture& log, size_t from)
{
    // A `from` at or past the current count gives an empty string, which is how a test sees that
    // nothing was logged.
    const std::vector<std::string> messages = log.Messages();
    std::string text;
    for (size_t i = from; i < messages.size(); ++i)
        text += messages[i] + "\n";
    return text;
}

// The memory output with synthetic recording drivers of the test's names
// and capabilities.
struct RecordingOutput : MemoryOutput
{
    // names and caps run in parallel, and the count handed to the kit is that of names. A test
    // that changes one must resize the other to match, or the kit is given fewer capability
    // entries than drivers.
    std::vector<const char*> names{audiokit::kSyntheticRecordDriverName};
    std::vector<uint32_t> caps{kPCM16AndFloat};
    void PrepareSystem(audiokit::System& system) override
    {
        MemoryOutput::PrepareSystem(system);
        system.SetSyntheticRecordDrivers(static_cast<int>(names.size()), names.data(), caps.data());
    }
};

// A started manager on a mono 8 kHz memory output.
class AudioRecordDevicesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        // A recording's clip makes the manager's script buffers.
        static const bool ready = []
        {
            // The static initialiser runs once per process, while the runtime may already have
            // been started by another fixture, hence the check.
            if (!managed::IsRuntimeInitialized())
                managed::InitializeRuntime();
            InstallScriptingObjectHandles();
            return true;
        }();
        (void)ready;
    }
    void TearDown() override
    {
        // m_Manager is null when a test ended before creating one. The output override is a
        // member, so it is still in force while the manager is deleted here.
        if (m_Manager != nullptr)
            Object::DeleteInstance(m_Manager);
    }
    // Called from the test body and not from SetUp, because the drivers in m_Output must be in
    // place before AwakeAfterLoad brings the system up. Output and manager are both set to mono
    // and 8000 Hz, so a recording at 8000 Hz advances frame for frame with the mix.
    void Start()
    {
        m_Output.driverSpeakerMode = audiokit::kSpeakerMono;
        m_Output.driverRate = 8000;
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->SetSpeakerModeSetting(audiokit::kSpeakerMono);
        m_Manager->SetSampleRateSetting(8000);
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        ASSERT_EQ(m_Manager->GetOutputSampleRate(), 8000);
    }
    // An instance may keep its sound in m_FSB, which then takes precedence over m_Sound. The
    // instance itself must not be null.
    audiokit::Sound* KitSound(SoundHandle::Instance* instance) { return instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound; }

    // Must be declared before m_OutputSeam, which holds its address: members are destroyed in
    // reverse, so the override ends before the output goes.
    RecordingOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioRecordDevicesTest, DriversOfOneNameAreNumberedAndNamesMapToTheirDrivers)
{
    m_Output.names = {"Mic", "Mic", "Desk", "Mic"};
    m_Output.caps.assign(4, kPCM16AndFloat);
    Start();
    // The suffix counts earlier drivers of the same name, not the driver's index: the fourth
    // driver is the third "Mic" and so becomes "Mic 2", which maps back to index 3.
    EXPECT_EQ(m_Manager->GetRecordDevices(), (std::vector<core::string>{"Mic", "Mic 1", "Desk", "Mic 2"}));
    EXPECT_EQ(m_Manager->GetRecordDeviceIndex("Mic 2"), 3);
    EXPECT_EQ(m_Manager->GetRecordDeviceIndex("Desk"), 2);
    EXPECT_EQ(m_Manager->GetRecordDeviceIndex("Mic 3"), -1);
    EXPECT_EQ(m_Manager->GetRecordDeviceIndex(""), 0) << "a zero input GUID: the default driver";

    uint8_t guid[16] = {};
    // Asks for the GUID alone of driver 2, "Desk"; the null name buffer goes with a length of 0.
    ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->GetRecordDriverInfo(2, nullptr, 0, guid));
    m_Manager->SetInputDevice(guid);
    EXPECT_EQ(m_Manager->GetRecordDeviceIndex(""), 2) << "the input device's driver";
    const uint8_t unknown[16] = {1, 2, 3};
    m_Manager->SetInputDevice(unknown);
    EXPECT_EQ(m_Manager->GetRecordDeviceIndex(""), 0) << "no driver is the input device";
}

TEST_F(AudioRecordDevicesTest, WithoutAKitSystemThereAreNoDevicesAndNothingRecords)
{
    m_Manager = CreateObjectFromCode<AudioManager>();
    // Start is not used here because it asserts that a system exists. Audio has to be disabled
    // before AwakeAfterLoad for the manager to come up without one.
    m_Manager->SetDisableAudio(true);
    m_Manager->AwakeAfterLoad(kAwakeCreated);
    EXPECT_TRUE(m_Manager->GetRecordDevices().empty());
    EXPECT_EQ(m_Manager->GetRecordDeviceIndex(""), -1);
    EXPECT_EQ(m_Manager->StartMicrophone(0, true, 1, 8000), 0);
    EXPECT_EQ(m_Manager->GetRecordPosition(0), 0u);
    EXPECT_FALSE(m_Manager->IsRecording(0));
    // Starting from -1 shows that GetDeviceCaps writes zeros even when there is no device.
    int32_t lowest = -1;
    int32_t highest = -1;
    m_Manager->GetDeviceCaps(0, &lowest, &highest);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 0);
    EXPECT_TRUE(m_Log.Messages().empty());
}

TEST_F(AudioRecordDevicesTest, TheStartRefusesBadLengthsAndFrequenciesWithItsTexts)
{
    Start();
    struct Case
    {
        int32_t seconds;
        int32_t frequency;
        const char* error;
    };
    // The second case is bad in both values and expects the length text, which pins the order:
    // length is checked before frequency. 3599 and 3600 seconds sit on either side of the upper
    // limit.
    const Case cases[] = {
        {0, 8000, "Length of the recording must be greater than zero (0)"},
        {-3, 0, "Length of the recording must be greater than zero (0)"},
        {3600, 8000, "Length of the recording must be less than one hour"},
        {5, 0, "Frequency must be greater than zero (0)"},
        {3599, 1000, nullptr},
    };
    for (const Case& c : cases)
    {
        const size_t before = m_Log.Count();
        const int32_t clip = m_Manager->StartMicrophone(0, false, c.seconds, c.frequency);
        const std::string logged = MessagesSince(m_Log, before);
        if (c.error == nullptr)
        {
            EXPECT_NE(clip, 0) << c.seconds;
            EXPECT_EQ(logged, "");
            m_Manager->EndMicrophone(0);
            // Ending the recording leaves the clip alive. One left behind would also be counted by
            // the test below that expects exactly one AudioClip in the process.
            Object::DeleteInstance(InstanceIDToObjectIfLoaded(clip));
            continue;
        }
        EXPECT_EQ(clip, 0) << c.seconds << " s at " << c.frequency;
        EXPECT_EQ(logged, std::string(c.error) + "\n");
        EXPECT_FALSE(m_Manager->IsRecording(0));
    }
}

// The sample format is the first of 16, 8, 24, 32-bit and float the driver
// reports; the sound holds seconds x frequency samples of it.
TEST_F(AudioRecordDevicesTest, TheRecordSoundTakesTheFirstReportedFormat)
{
    struct Case
    {
        uint32_t caps;
        audiokit::SampleFormat format;
        uint32_t bytes;
    };
    // Sizes are for 10 s at 16000 Hz mono, 160000 samples: times 1, 2, 3 or 4 bytes this gives
    // 160000, 320000, 480000 or 640000. A driver that reports no format at all is recorded as
    // 16-bit.
    const Case cases[] = {
        {audiokit::kRecordCapsPCMFloat, audiokit::kFormatPCMFloat, 640000},
        {kPCM16AndFloat, audiokit::kFormatPCM16, 320000},
        {audiokit::kRecordCapsPCM8 | audiokit::kRecordCapsPCM24, audiokit::kFormatPCM8, 160000},
        {audiokit::kRecordCapsPCM24 | audiokit::kRecordCapsPCM32, audiokit::kFormatPCM24, 480000},
        {audiokit::kRecordCapsPCM32, audiokit::kFormatPCM32, 640000},
        {0, audiokit::kFormatPCM16, 320000},
    };
    m_Output.names.clear();
    m_Output.caps.clear();
    for (const Case& c : cases)
    {
        // One driver per case, so index i names both the driver and its expected row.
        m_Output.names.push_back("Mic");
        m_Output.caps.push_back(c.caps);
    }
    Start();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SoundHandle::Instance* instance = m_Manager->CreateRecordSound(static_cast<int32_t>(i), 10, 16000, nullptr);
        ASSERT_NE(instance, nullptr) << i;
        audiokit::Sound* sound = KitSound(instance);
        uint32_t bytes = 0;
        audiokit::SampleFormat format = audiokit::kFormatNone;
        int channels = 0;
        ASSERT_EQ(audiokit::kOk, sound->GetLength(&bytes, audiokit::kTimePCMBytes));
        ASSERT_EQ(audiokit::kOk, sound->GetFormat(nullptr, &format, &channels, nullptr));
        uint32_t mode = 0;
        ASSERT_EQ(audiokit::kOk, sound->GetMode(&mode));
        EXPECT_EQ(bytes, cases[i].bytes) << i;
        EXPECT_EQ(format, cases[i].format) << i;
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(mode & 0x450u, 0x450u);
        // No clip takes over the instance, so the test has to delete it.
        DeleteAudioObject(instance);
    }
    // The six cases make drivers 0 to 5, so index 7 is out of range.
    EXPECT_EQ(m_Manager->CreateRecordSound(7, 10, 16000, nullptr), nullptr) << "no such driver";
    EXPECT_TRUE(m_Log.Contains("Failed to get recording driver capabilities")) << MessagesSince(m_Log, 0);
    // Driver 0 records floats: 3599 x 400000 is 1439600000 samples, which still fits 32 bits, but
    // at 4 bytes each that is 5758400000 bytes, above the 32-bit limit of 4294967295.
    EXPECT_EQ(m_Manager->CreateRecordSound(0, 3599, 400000, nullptr), nullptr) << "more bytes than the kit's length holds";
    EXPECT_TRUE(m_Log.Contains("Failed to create sound clip for recording")) << MessagesSince(m_Log, 0);
}

TEST_F(AudioRecordDevicesTest, ARecordingAdvancesAndItsClipHoldsTheDriversSignal)
{
    Start();
    audiokit::System* kit = m_Manager->GetFMODSystem();
    const int32_t id = m_Manager->StartMicrophone(m_Manager->GetRecordDeviceIndex(""), false, 1, 8000);
    AudioClip* clip = dynamic_cast<AudioClip*>(InstanceIDToObjectIfLoaded(id));
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Microphone");
    EXPECT_TRUE(m_Manager->IsRecording(0));
    int32_t lowest = 0;
    int32_t highest = 0;
    m_Manager->GetDeviceCaps(0, &lowest, &highest);
    EXPECT_EQ(lowest, 8000);
    EXPECT_EQ(highest, 192000);

    const uint32_t block = static_cast<uint32_t>(m_Manager->GetDSPBufferLength());
    // Recording and output share the 8000 Hz rate, so each mixed block adds one block of frames to
    // the position. The three blocks mixed here must fit into the 8000 frames of the one-second
    // recording.
    ASSERT_EQ(audiokit::kOk, kit->MixBlocks(2));
    EXPECT_EQ(m_Manager->GetRecordPosition(0), 2 * block);
    ASSERT_EQ(audiokit::kOk, kit->MixBlocks(1));
    EXPECT_EQ(m_Manager->GetRecordPosition(0), 3 * block);
    m_Manager->EndMicrophone(0);
    EXPECT_FALSE(m_Manager->IsRecording(0));

    // Played back at the output's own rate, the clip gives the signal from
    // its first frame.
    audiokit::Sound* sound = KitSound(clip->GetSound().GetInstance());
    audiokit::Channel* channel = nullptr;
    ASSERT_EQ(audiokit::kOk, kit->PlaySound(-1, sound, false, &channel));
    ASSERT_EQ(audiokit::kOk, kit->MixBlocks(1));
    const float* mixed = nullptr;
    ASSERT_EQ(audiokit::kOk, kit->GetMixedBlock(&mixed, nullptr, nullptr));
    // The output is mono, so index i is also the frame number. One block is compared, well within
    // the three that were recorded.
    for (uint32_t i = 0; i < block; ++i)
        ASSERT_NEAR(mixed[i], audiokit::SyntheticRecordSample(i, 8000), 1e-4f) << i;
    // The channel plays the clip's own sound, so it is stopped before the clip is deleted.
    channel->Stop();
    Object::DeleteInstance(clip);
}

// The managed Microphone names the drivers as the manager numbers them: a
// recording starts on the driver of that name and its position is that
// driver's; a name no driver has is no device.
TEST_F(AudioRecordDevicesTest, TheInternalCallsReachTheRecordingDevices)
{
    m_Output.names = {"Mic", "Mic"};
    m_Output.caps.assign(2, kPCM16AndFloat);
    Start();
    ScriptingStringRef second = NewScriptingStringFromUTF8("Mic 1");
    ScriptingStringRef first = NewScriptingStringFromUTF8("Mic");
    ScriptingStringRef none = NewScriptingStringFromUTF8("Mic 2");
    // The returned clip is not kept, which is why it is looked up by type at the end of the test.
    Microphone_Start(second.Get(), true, 2, 8000);
    EXPECT_TRUE(m_Manager->IsRecording(1));
    EXPECT_FALSE(m_Manager->IsRecording(0));
    ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->MixBlocks(1));
    EXPECT_EQ(Microphone_GetPosition(second.Get()), m_Manager->GetDSPBufferLength());
    EXPECT_EQ(Microphone_GetPosition(first.Get()), 0);
    // An unknown name gives position 0 here without raising, whereas starting a recording on it
    // raises.
    EXPECT_EQ(Microphone_GetPosition(none.Get()), 0);
    // Stays in place if the start does not throw, so the comparison below then fails with a
    // readable text.
    std::string raised = "(nothing raised)";
    try
    {
        Microphone_Start(none.Get(), true, 2, 8000);
    }
    catch (const managed::ManagedException& e)
    {
        raised = ScriptingStringToString(e.GetException()->GetMessage().Get()).c_str();
    }
    EXPECT_EQ(raised, "Couldn't acquire device ID for device name Mic 2");
    m_Manager->EndMicrophone(1);
    // The recording's clip, the only one.
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<AudioClip>(), clips);
    // A count of one also shows that the failed start on "Mic 2" left no clip behind.
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(core::string(clips[0]->GetName()), core::string("Microphone"));
    Object::DeleteInstance(clips[0]);
}

// The managed binding takes 3600 seconds; the manager refuses them with its
// own error and the call answers no clip, raising nothing.
TEST_F(AudioRecordDevicesTest, TheManagedStartLetsAnHourThroughAndTheManagerRefusesIt)
{
    Start();
    const size_t before = m_Log.Count();
    // The empty name selects the default driver, so the refusal comes from the length and not from
    // the device.
    ScriptingObjectRef clip = Microphone_Start(NewScriptingStringFromUTF8("").Get(), false, 3600, 8000);
    EXPECT_EQ(clip.Get(), nullptr);
    EXPECT_EQ(MessagesSince(m_Log, before), "Length of the recording must be less than one hour\n");
    EXPECT_FALSE(m_Manager->IsRecording(0));
    EXPECT_EQ(Microphone_GetPosition(NewScriptingStringFromUTF8(audiokit::kSyntheticRecordDriverName).Get()), 0);
}
} // namespace
