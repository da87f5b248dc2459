#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Providers/AudioSampleProvider.h"
#include "Modules/Audio/Providers/AudioSampleProviderChannel.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A started audio manager on the memory output and a stereo provider at
// its output rate.
class AudioSampleProviderChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClassesForTests();
        SetIsWorldPlaying(true);
        m_Manager = CreateObjectFromCode<AudioManager>();
        m_Manager->AwakeAfterLoad(kAwakeCreated);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        m_Rate = static_cast<uint32_t>(m_Manager->GetOutputSampleRate());
        m_ProviderId = AudioSampleProvider::Create(2, m_Rate);
        ASSERT_TRUE(AudioSampleProvider::Acquire(m_ProviderId, m_Provider));
    }
    void TearDown() override
    {
        AudioSampleProviderChannel::Destroy(m_Channel);
        if (m_Provider != nullptr)
            m_Provider->Release();
        Object::DeleteInstance(m_Manager);
        SetIsWorldPlaying(false);
    }

    // The largest magnitude in the last of count mixed blocks.
    float MixPeak(int count)
    {
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->MixBlocks(count));
        const float* samples = nullptr;
        uint32_t frames = 0;
        int channels = 0;
        EXPECT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->GetMixedBlock(&samples, &frames, &channels));
        float peak = 0.0f;
        for (uint32_t i = 0; i < frames * static_cast<uint32_t>(channels); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }

    MemoryOutput m_Output;
    Seam<AudioOutputServices>::ScopedOverride m_OutputSeam{&m_Output};
    LogCapture m_Log;
    AudioManager* m_Manager = nullptr;
    uint32_t m_Rate = 0;
    uint32_t m_ProviderId = 0;
    AudioSampleProvider* m_Provider = nullptr;
    AudioSampleProviderChannel* m_Channel = nullptr;
};

TEST_F(AudioSampleProviderChannelTest, AStereoProviderPlaysOnATwoChannelUnitAtItsRate)
{
    m_Channel = AudioSampleProviderChannel::Create(m_ProviderId);
    ASSERT_NE(m_Channel, nullptr);
    int channels = 0;
    ASSERT_EQ(m_Channel->GetDSP()->GetInfo(nullptr, nullptr, &channels), audiokit::kOk);
    EXPECT_EQ(channels, 2);
    SoundChannelInstance* instance = m_Channel->GetChannel().GetInstance();
    ASSERT_NE(instance, nullptr);
    float frequency = 0.0f;
    ASSERT_EQ(instance->GetFMODChannel()->GetFrequency(&frequency), audiokit::kOk);
    EXPECT_EQ(frequency, static_cast<float>(m_Rate));

    // Dry: silence. Then the queued frames are heard until they run out.
    EXPECT_EQ(MixPeak(1), 0.0f);
    std::vector<float> samples(4096 * 2, 0.25f);
    m_Provider->QueueSampleFrames(samples.data(), 4096);
    MixPeak(1);
    EXPECT_NEAR(MixPeak(1), 0.25f, 0.05f);
    EXPECT_EQ(MixPeak(8), 0.0f) << "run dry, padded with silence";
}

// A provider at 44.1 kHz on a 48 kHz output: the unit's frames are
// resampled to the output rate, so a 441 Hz tone keeps its pitch, a period
// of 48000 / 441 output frames (played at the output rate it would be 100).
class AudioSampleProviderChannelAtAnotherRateTest : public AudioSampleProviderChannelTest
{
protected:
    void SetUp() override
    {
        m_Output.driverRate = 48000;
        AudioSampleProviderChannelTest::SetUp();
    }
};

TEST_F(AudioSampleProviderChannelAtAnotherRateTest, AToneFromAProviderAtItsOwnRateKeepsItsPeriod)
{
    ASSERT_EQ(m_Rate, 48000u);
    const uint32_t providerId = AudioSampleProvider::Create(2, 44100);
    AudioSampleProvider* provider = nullptr;
    ASSERT_TRUE(AudioSampleProvider::Acquire(providerId, provider));
    m_Channel = AudioSampleProviderChannel::Create(providerId);
    ASSERT_NE(m_Channel, nullptr);
    float frequency = 0.0f;
    ASSERT_EQ(m_Channel->GetChannel().GetInstance()->GetFMODChannel()->GetFrequency(&frequency), audiokit::kOk);
    EXPECT_EQ(frequency, 44100.0f);

    // Half a second of a 441 Hz sine, both channels alike.
    constexpr uint32_t kFrames = 22050;
    std::vector<float> tone(kFrames * 2);
    for (uint32_t i = 0; i < kFrames; ++i)
        tone[2 * i] = tone[2 * i + 1] = 0.5f * std::sin(2.0 * 3.14159265358979323846 * 441.0 * i / 44100.0);
    ASSERT_EQ(provider->QueueSampleFrames(tone.data(), kFrames), kFrames);

    // The left channel of the blocks mixed while the tone lasts (a third of
    // a second of output, past the fade in).
    std::vector<float> left;
    while (left.size() < 16000)
    {
        ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->MixBlocks(1));
        const float* samples = nullptr;
        uint32_t frames = 0;
        int channels = 0;
        ASSERT_EQ(audiokit::kOk, m_Manager->GetFMODSystem()->GetMixedBlock(&samples, &frames, &channels));
        ASSERT_GT(frames, 0u);
        for (uint32_t f = 0; f < frames; ++f)
            left.push_back(samples[f * static_cast<uint32_t>(channels)]);
    }
    // Rising zero crossings, placed between their two samples.
    std::vector<double> crossings;
    for (size_t i = 256; i + 1 < left.size(); ++i)
        if (left[i] < 0.0f && left[i + 1] >= 0.0f)
            crossings.push_back(static_cast<double>(i) + left[i] / (left[i] - left[i + 1]));
    ASSERT_GE(crossings.size(), 100u) << "the tone is heard";
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    EXPECT_NEAR(period, 48000.0 / 441.0, 0.05) << "output frames per period of the tone";
    RecordProperty("period", std::to_string(period));
    AudioSampleProviderChannel::Destroy(m_Channel);
    m_Channel = nullptr;
    provider->Release();
}

TEST_F(AudioSampleProviderChannelTest, NoProviderOfTheIdGivesNoChannel)
{
    EXPECT_EQ(AudioSampleProviderChannel::Create(0), nullptr);
}

// A source routes a provider channel through its groups; when the kit
// closes every live provider channel loses its unit and channel.
TEST_F(AudioSampleProviderChannelTest, ASourceMixesItsProviderChannelAndAKitCloseReleasesIt)
{
    m_Channel = AudioSampleProviderChannel::Create(m_ProviderId);
    ASSERT_NE(m_Channel, nullptr);
    const char* const classes[] = {"Transform", "AudioSource", nullptr};
    GameObject* speaker = CreateGameObjectWithHideFlags("Speaker", false, 0, classes);
    ASSERT_NE(speaker, nullptr);
    AudioSource* source = speaker->QueryComponent<AudioSource>();
    source->SetPlayOnAwake(false);
    speaker->Activate();
    source->AddProviderChannel(m_Channel->GetChannel());
    ASSERT_EQ(source->GetProviderChannels().size(), 1u);
    std::vector<float> samples(4096 * 2, 0.5f);
    m_Provider->QueueSampleFrames(samples.data(), 4096);
    m_Manager->Update();
    MixPeak(1);
    EXPECT_NEAR(MixPeak(1), 0.5f, 0.1f) << "through the source's groups";

    m_Manager->CloseSoundSystem();
    EXPECT_EQ(m_Channel->GetDSP(), nullptr);
    EXPECT_TRUE(m_Channel->GetChannel().IsNull());
    DestroyObjectImmediate(speaker);
}
} // namespace
