/*
 * Exercises recording from end to end: listing the drivers, recording into a user-created sound
 * and playing that sound back. Each test gets a fresh system from the fixture, with drivers chosen
 * by an environment variable or by SetSyntheticRecordDrivers. The tests advance a recording by
 * calling MixBlocks, so the expected positions are exact frame counts, not timings.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Host/AudioKit/AudioKit.h"

namespace audiokit
{
namespace
{
// A mono memory output at 16 kHz in blocks of 256 frames.
class KitRecordTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(kOk, System::Create(&m_System));
        ASSERT_EQ(kOk, m_System->SetOutput(kOutputMemory));
        ASSERT_EQ(kOk, m_System->SetSpeakerMode(kSpeakerMono));
        // The rate and the block size fix the arithmetic of the tests: 256 frames at 16000 Hz last
        // 16 ms, which is 128 frames of an 8000 Hz recording.
        ASSERT_EQ(kOk, m_System->SetSoftwareFormat(m_OutputRate, kFormatPCMFloat, 0, 8, 0));
        ASSERT_EQ(kOk, m_System->SetDSPBufferSize(256, 4));
        ASSERT_EQ(kOk, m_System->Init(8, 0, nullptr));
    }
    void TearDown() override { EXPECT_EQ(kOk, m_System->Release()); }

    // A user-created mono 16-bit sound of that many frames, as the engine
    // makes one for a recording.
    Sound* RecordSound(uint32_t frames, int frequency)
    {
        CreateSoundInfo info{};
        info.size = sizeof(info);
        // The length is in bytes, two for each mono 16-bit frame: 512 frames need 1024.
        info.length = frames * 2;
        info.numChannels = 1;
        info.defaultFrequency = frequency;
        info.format = kFormatPCM16;
        Sound* sound = nullptr;
        // EXPECT, because ASSERT cannot be used in a function that returns a value; a failure is
        // reported and the test goes on. The caller releases the sound.
        EXPECT_EQ(kOk, m_System->CreateSound(nullptr, kModeOpenUser | kModeSoftware | kMode3D, &info, &sound));
        return sound;
    }
    uint32_t Position(int driver = 0)
    {
        uint32_t position = 0;
        EXPECT_EQ(kOk, m_System->GetRecordPosition(driver, &position));
        return position;
    }
    bool Recording(int driver = 0)
    {
        bool recording = false;
        EXPECT_EQ(kOk, m_System->IsRecording(driver, &recording));
        return recording;
    }

    // Read by SetUp before a test body runs, so changing it inside a body does not change the
    // output.
    int m_OutputRate = 16000;
    System* m_System = nullptr;
};

TEST_F(KitRecordTest, TheHostSettingChoosesTheSyntheticDriver)
{
    setenv("VELTO_RECORD_DRIVER", "synthetic", 1);
    int count = 0;
    ASSERT_EQ(kOk, m_System->GetRecordNumDrivers(&count));
    char name[512] = {};
    uint8_t guid[16] = {};
    ASSERT_EQ(kOk, m_System->GetRecordDriverInfo(0, name, sizeof(name), guid));
    uint32_t caps = 0;
    int lowest = 0;
    int highest = 0;
    ASSERT_EQ(kOk, m_System->GetRecordDriverCaps(0, &caps, &lowest, &highest));
    // Index 1 is one past the single driver. The call gets the second half of the buffer, so the
    // name of driver 0 stays intact for the comparison below.
    const Result past = m_System->GetRecordDriverInfo(1, name + 256, 256, nullptr);
    // The environment is shared by the whole process, so the variable is removed once the answers
    // are collected; the comparisons need only the locals.
    unsetenv("VELTO_RECORD_DRIVER");
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(name, kSyntheticRecordDriverName);
    EXPECT_EQ(caps, kRecordCapsPCM16 | kRecordCapsPCMFloat);
    EXPECT_EQ(lowest, 8000);
    EXPECT_EQ(highest, 192000);
    EXPECT_EQ(past, kErrInvalidParam);
}

TEST_F(KitRecordTest, DriversSetByATestAreListedWithTheirNamesAndCapabilities)
{
    const char* names[] = {"Mic", "Mic", "Float Mic"};
    const uint32_t caps[] = {kRecordCapsPCM16, kRecordCapsPCM8 | kRecordCapsPCM24, kRecordCapsPCMFloat};
    ASSERT_EQ(kOk, m_System->SetSyntheticRecordDrivers(3, names, caps));
    int count = 0;
    ASSERT_EQ(kOk, m_System->GetRecordNumDrivers(&count));
    ASSERT_EQ(count, 3);
    uint8_t first[16] = {};
    uint8_t second[16] = {};
    for (int i = 0; i < 3; ++i)
    {
        char name[512] = {};
        uint32_t driverCaps = 0;
        ASSERT_EQ(kOk, m_System->GetRecordDriverInfo(i, name, sizeof(name), i == 0 ? first : second));
        // The rate range is optional: null for both limits still gives kOk.
        ASSERT_EQ(kOk, m_System->GetRecordDriverCaps(i, &driverCaps, nullptr, nullptr));
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(driverCaps, caps[i]);
    }
    EXPECT_NE(std::string(reinterpret_cast<char*>(first), 16), std::string(reinterpret_cast<char*>(second), 16))
        << "two drivers of one name keep their own GUIDs";
    // Null names are refused for a count of one, while a count of zero takes null arrays and
    // empties the list.
    EXPECT_EQ(kErrInvalidParam, m_System->SetSyntheticRecordDrivers(1, nullptr, caps));
    ASSERT_EQ(kOk, m_System->SetSyntheticRecordDrivers(0, nullptr, nullptr));
    ASSERT_EQ(kOk, m_System->GetRecordNumDrivers(&count));
    EXPECT_EQ(count, 0);
    Sound* sound = RecordSound(1000, 16000);
    EXPECT_EQ(kErrInvalidParam, m_System->RecordStart(0, sound, false)) << "no driver to record from";
    sound->Release();
}

// The synthetic driver writes the frames of each mixed block's duration at
// the recording's frequency: the 440 Hz sine from the recording's start.
TEST_F(KitRecordTest, ASyntheticRecordingFollowsTheMixAndHoldsTheSignal)
{
    const char* names[] = {kSyntheticRecordDriverName};
    const uint32_t caps[] = {kRecordCapsPCM16 | kRecordCapsPCMFloat};
    ASSERT_EQ(kOk, m_System->SetSyntheticRecordDrivers(1, names, caps));
    Sound* sound = RecordSound(1600, 8000);
    ASSERT_EQ(kOk, m_System->RecordStart(0, sound, true));
    EXPECT_TRUE(Recording());
    EXPECT_EQ(Position(), 0u);
    ASSERT_EQ(kOk, m_System->MixBlocks(3));
    EXPECT_EQ(Position(), 384u) << "768 output frames at 16 kHz are 384 at 8 kHz";
    // Thirteen blocks in all: 3328 output frames are 1664 recorded ones, 64 past the sound's 1600,
    // so the position reads 64.
    ASSERT_EQ(kOk, m_System->MixBlocks(10));
    EXPECT_EQ(Position(), 1664u % 1600u) << "a looping recording wraps";
    EXPECT_TRUE(Recording());
    ASSERT_EQ(kOk, m_System->RecordStop(0));
    EXPECT_FALSE(Recording());

    // A new recording without loop ends at the sound's end and holds the
    // signal from frame 0; played back at 8 kHz on the 16 kHz output, every
    // second output frame is a recorded one.
    Sound* once = RecordSound(512, 8000);
    ASSERT_EQ(kOk, m_System->RecordStart(0, once, false));
    // Five blocks last as long as 640 frames at 8 kHz; the sound's 512 are full after four.
    ASSERT_EQ(kOk, m_System->MixBlocks(5));
    EXPECT_FALSE(Recording()) << "1280 frames were due, the sound holds 512";
    Channel* channel = nullptr;
    ASSERT_EQ(kOk, m_System->PlaySound(-1, once, false, &channel));
    ASSERT_EQ(kOk, m_System->MixBlocks(1));
    const float* mixed = nullptr;
    ASSERT_EQ(kOk, m_System->GetMixedBlock(&mixed, nullptr, nullptr));
    // The index is doubled for the rate, not for channels: the 256 mono output frames of one block
    // cover 128 recorded ones. The odd frames between them are not checked.
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR(mixed[2 * i], SyntheticRecordSample(static_cast<uint64_t>(i), 8000), 1e-5f) << i;
    // At 8800 Hz one period of 440 Hz is 20 frames, so frame 5 is the peak and shows the
    // amplitude, 0.5. Frame 20 must be exactly 0, which a floating-point sine of two pi would miss
    // slightly.
    EXPECT_NEAR(SyntheticRecordSample(5, 8800), 0.5f, 1e-6f) << "a quarter period of 440 Hz";
    EXPECT_EQ(SyntheticRecordSample(20, 8800), 0.0f) << "exact after whole periods";
    sound->Release();
    once->Release();
}
} // namespace
} // namespace audiokit
