#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Host/AudioKit/AudioKit.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/AudioSampleProviderChannel.h"
#include "Modules/Audio/Public/AudioSource.h"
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
